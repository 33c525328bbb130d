// The small stay-on-top window that shows a scan's progress: one bar from 0 to 100 under a
// caption naming the pass that runs.
#pragma once

#include <QWidget>

class QProgressBar;

namespace quarvel {

class Tfrm_Progress : public QWidget {
  Q_OBJECT

 public:
  explicit Tfrm_Progress(QWidget* parent = nullptr);

  void ResetProgressbar();
  // Shows the window centred over owner (not modal).
  void ShowOver(const QWidget* owner);

  QProgressBar* progress = nullptr;

 protected:
  // Double-clicking the window hides it; the scan goes on.
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void FormDblClick();
};

}  // namespace quarvel
