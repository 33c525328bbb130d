/*
 * Builds a fixed 243 by 35 tool window holding one text-free progress bar from 0 to 100. The owner
 * sets the bar through the public progress pointer, zeroes it with ResetProgressbar and shows the
 * window centred with ShowOver; a double-click only hides the window.
 */
#include "fProgress/ProgressWindow.h"

#include <QMouseEvent>
#include <QProgressBar>

namespace quarvel {

Tfrm_Progress::Tfrm_Progress(QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frm_Progress"));
  setFixedSize(243, 35);
  progress = new QProgressBar(this);
  progress->setObjectName(QStringLiteral("progress"));
  progress->setGeometry(8, 8, 225, 17);
  progress->setRange(0, 100);
  progress->setTextVisible(false);
  // The bar passes double-clicks on to the window.
  progress->setAttribute(Qt::WA_TransparentForMouseEvents);
  ResetProgressbar();
}

void Tfrm_Progress::ResetProgressbar() {
  progress->setValue(0);
}

void Tfrm_Progress::ShowOver(const QWidget* owner) {
  if (owner) {
    const QRect area = owner->frameGeometry();
    // The window's centre is put on the owner's frame centre; with no owner it keeps its position.
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  raise();
}

void Tfrm_Progress::mouseDoubleClickEvent(QMouseEvent* event) {
  FormDblClick();
  event->accept();
}

void Tfrm_Progress::FormDblClick() {
  hide();
}

}  // namespace quarvel
