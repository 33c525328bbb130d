/*
 * Implements Dialogs with real Qt dialogs, each run modally so the call returns only once the user
 * has answered.
 */
#include "fQuarvel/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace quarvel {

QString WidgetDialogs::InputBox(QWidget* parent, const QString& caption, const QString& prompt,
                                const QString& preset) {
  bool accepted = false;
  const QString text =
      QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, preset, &accepted);
  // Cancel returns preset rather than an empty text, so a caller cannot tell a cancel from an
  // unchanged entry.
  return accepted ? text : preset;
}

void WidgetDialogs::Message(QWidget* parent, const QString& text, const QString& caption,
                            Icon icon) {
  // Only Icon::Error shows an icon; Icon::None maps to no icon.
  QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::NoIcon, caption, text,
                  QMessageBox::Ok, parent);
  box.exec();
}

QString WidgetDialogs::SaveFileName(QWidget* parent, const QString& filter,
                                    const QString& defaultSuffix) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Several filters in one text are separated by ";;", e.g. "CSV (*.csv);;All (*)" gives two
  // entries.
  dialog.setNameFilters(filter.split(QStringLiteral(";;")));
  dialog.setDefaultSuffix(defaultSuffix);
  // An existing file is replaced without a question.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // An empty QString means cancelled or nothing chosen.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

void WidgetDialogs::Beep() {
  QApplication::beep();
}

}  // namespace quarvel
