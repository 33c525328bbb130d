// What the window tests share: dialogs answered by the test, a synthetic volume of known
// files on the fake platform, and helpers that act on the window as a user does.
#pragma once

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLocale>
#include <QTableView>
#include <QTest>

#include <deque>
#include <optional>
#include <vector>

#include "fQuarvel/Dialogs.h"
#include "fQuarvel/GridModel.h"
#include "fQuarvel/MainWindow.h"
#include "support/SyntheticVolume.h"

namespace quarvel::test {

// Dialogs whose answers the test sets beforehand; records what was shown.
class ScriptedDialogs : public Dialogs {
 public:
  struct Shown {
    QString text;
    QString caption;
    Icon icon;
  };
  std::deque<std::optional<QString>> inputAnswers;  // nullopt: the user cancels
  std::deque<QString> saveAnswers;                  // empty: the user cancels
  std::vector<Shown> messages;
  std::vector<QString> inputPresets;
  int beeps = 0;

  QString InputBox(QWidget*, const QString&, const QString&, const QString& preset) override {
    inputPresets.push_back(preset);
    if (inputAnswers.empty()) return preset;
    std::optional<QString> answer = inputAnswers.front();
    inputAnswers.pop_front();
    return answer ? *answer : preset;
  }
  void Message(QWidget*, const QString& text, const QString& caption, Icon icon) override {
    messages.push_back({text, caption, icon});
  }
  QString SaveFileName(QWidget*, const QString&, const QString&) override {
    if (saveAnswers.empty()) return {};
    QString answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
  }
  void Beep() override { ++beeps; }

  bool Showed(const QString& text) const {
    for (const Shown& m : messages)
      if (m.text == text) return true;
    return false;
  }
};

// A synthetic volume with record 5 as root, $Extend (11), ten directories and `files` files
// named "file-NN.dat" in them. File k has size 1000 * (k + 1) bytes and k % 4 + 1
// fragments; the sizes and fragments the test wants for particular files are set through
// `special`.
struct KnownFile {
  int64_t record;
  std::u16string name;
  int64_t parent;
  int64_t size;
  int fragments;
  bool compressed = false;
};

inline std::vector<uint8_t> Runs(int fragments) {
  // Fragments runs of one cluster each, every run 2 clusters after the previous one.
  std::vector<uint8_t> runs;
  for (int i = 0; i < fragments; ++i) runs.insert(runs.end(), {0x11, 1, uint8_t(i == 0 ? 10 : 2)});
  return runs;
}

inline void PutFile(SyntheticVolume& s, const KnownFile& f) {
  s.Put(f.record, RecordBuilder(s.recordSize)
                      .StandardInformation(f.compressed ? 0x820 : 0x20)
                      .FileName(f.name, f.parent)
                      .NonResidentData(f.size, Runs(f.fragments)));
}

inline std::u16string Two(int k) {
  return std::u16string{char16_t(u'0' + k / 10), char16_t(u'0' + k % 10)};
}

// Ten directories 16..25 (dir-0 .. dir-9 under the root) and `count` files from record 26 on.
inline std::vector<KnownFile> FillFiles(SyntheticVolume& s, int count) {
  s.Dir(5, u".", 5);
  s.Dir(11, u"$Extend", 5);
  for (int d = 0; d < 10; ++d) s.Dir(16 + d, u"dir-" + Two(d).substr(1), 5);
  std::vector<KnownFile> files;
  for (int k = 0; k < count; ++k) {
    KnownFile f{26 + k, u"file-" + Two(k) + u".dat", 16 + k % 10, 1000 * (k + 1), k % 4 + 1};
    files.push_back(f);
    PutFile(s, f);
  }
  return files;
}

inline QAction* DriveItem(TForm1& w, char letter) {
  return w.findChild<QAction*>(QStringLiteral("DRIVE_") + QLatin1Char(letter));
}

inline void ChooseDrive(TForm1& w, char letter) {
  QAction* item = DriveItem(w, letter);
  QVERIFY(item);
  item->trigger();
}

// Left release on the header row at x.
inline void ClickHeader(TForm1& w, int x) {
  QTest::mouseClick(w.grd->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(x, 4));
}

// The names of the grid's data rows up to the first empty one.
inline QStringList ListedNames(const TForm1& w) {
  QStringList names;
  for (int r = 0; r < w.model->rowCount() && !w.model->Text(r, 0).isEmpty(); ++r)
    names << w.model->Text(r, 0);
  return names;
}

// Numbers and separators of en_US, whatever the machine's locale.
inline void UseEnglishNumbers() {
  qputenv("LC_ALL", "C");
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

}  // namespace quarvel::test

// A test main for window tests: English numbers, then the QApplication.
#define QUARVEL_WINDOW_TEST_MAIN(TestClass) \
  int main(int argc, char** argv) {         \
    quarvel::test::UseEnglishNumbers();     \
    QApplication app(argc, argv);           \
    TestClass test;                         \
    return QTest::qExec(&test, argc, argv); \
  }
