// The modeless find dialog: a text, the direction Up or Down, and a button that raises find().
// Matching case and whole words are not offered; the search always ignores case.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quarvel {

class TFindDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TFindDialog(QWidget* parent = nullptr);

  QString FindText() const;
  void SetFindText(const QString& text);
  bool Down() const;
  void SetDown(bool down);

  QLineEdit* text = nullptr;
  QRadioButton* up = nullptr;
  QRadioButton* down = nullptr;
  QPushButton* findNext = nullptr;

 signals:
  // The user asked for the next match.
  void find();
};

}  // namespace quarvel
