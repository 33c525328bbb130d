// The modal questions and signals of the main window, behind one small interface so that the
// window's logic can be driven without a person answering dialogs.
#pragma once

#include <QString>

class QWidget;

namespace quarvel {

class Dialogs {
 public:
  enum class Icon { None, Error };

  virtual ~Dialogs() = default;
  // The modal input box; returns the text entered, or preset when the user cancels.
  virtual QString InputBox(QWidget* parent, const QString& caption, const QString& prompt,
                           const QString& preset) = 0;
  // A message box with a text, a caption, an icon and an OK button.
  virtual void Message(QWidget* parent, const QString& text, const QString& caption, Icon icon) = 0;
  // The save dialog; returns the chosen file, or an empty text when the user cancels.
  virtual QString SaveFileName(QWidget* parent, const QString& filter,
                               const QString& defaultSuffix) = 0;
  // The system's default beep.
  virtual void Beep() = 0;
};

// The dialogs a person answers: QInputDialog, QMessageBox, QFileDialog, QApplication::beep().
class WidgetDialogs : public Dialogs {
 public:
  QString InputBox(QWidget* parent, const QString& caption, const QString& prompt,
                   const QString& preset) override;
  void Message(QWidget* parent, const QString& text, const QString& caption, Icon icon) override;
  QString SaveFileName(QWidget* parent, const QString& filter,
                       const QString& defaultSuffix) override;
  void Beep() override;
};

}  // namespace quarvel
