/*
 * Lays out the modeless find dialog: a labelled line edit, an Up/Down group that starts on Down,
 * and a vertical button box. Find Next is the default button, is enabled only while the text is
 * non-empty, and emits find() when clicked; Cancel just hides the dialog, so the text and
 * direction remain for the next showing. The accessors read and set the line edit and the radio
 * buttons directly.
 */
#include "fQuarvel/FindDialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quarvel {

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FindDialog1"));
  setWindowTitle(tr("Find"));
  setModal(false);

  auto* label = new QLabel(tr("Fi&nd what:"), this);
  text = new QLineEdit(this);
  text->setObjectName(QStringLiteral("findText"));
  label->setBuddy(text);

  auto* direction = new QGroupBox(tr("Direction"), this);
  up = new QRadioButton(tr("&Up"), direction);
  up->setObjectName(QStringLiteral("findUp"));
  down = new QRadioButton(tr("&Down"), direction);
  down->setObjectName(QStringLiteral("findDown"));
  down->setChecked(true);
  auto* directionLayout = new QHBoxLayout(direction);
  directionLayout->addWidget(up);
  directionLayout->addWidget(down);

  auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
  findNext = buttons->addButton(tr("&Find Next"), QDialogButtonBox::ActionRole);
  findNext->setObjectName(QStringLiteral("findNext"));
  findNext->setDefault(true);
  // Disabled at start because the text begins empty and textChanged fires only on a later change.
  findNext->setEnabled(false);
  QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
  connect(findNext, &QPushButton::clicked, this, &TFindDialog::find);
  // Hiding keeps the widgets and their values alive between searches.
  connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
  connect(text, &QLineEdit::textChanged, this,
          [this](const QString& t) { findNext->setEnabled(!t.isEmpty()); });

  auto* textRow = new QHBoxLayout;
  textRow->addWidget(label);
  textRow->addWidget(text);
  auto* left = new QVBoxLayout;
  left->addLayout(textRow);
  left->addWidget(direction);
  left->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addWidget(buttons);
}

QString TFindDialog::FindText() const {
  return text->text();
}

void TFindDialog::SetFindText(const QString& t) {
  text->setText(t);
}

bool TFindDialog::Down() const {
  return down->isChecked();
}

// The two radio buttons share the group box and are auto-exclusive, so checking one clears the
// other.
void TFindDialog::SetDown(bool d) {
  (d ? down : up)->setChecked(true);
}

}  // namespace quarvel
