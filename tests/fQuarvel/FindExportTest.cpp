// Searching the listed names and exporting the grid, through the Tools menu and the find
// dialog as a user would.
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "fQuarvel/FindDialog.h"
#include "fQuarvel/WindowTestSupport.h"

using namespace quarvel;
using namespace quarvel::test;

namespace {

// A scanned window over 40 files; the names that the searches look for are set here.
struct ScannedWindow {
  SyntheticVolume s;
  ScriptedDialogs dialogs;
  std::unique_ptr<TForm1> w;

  // The default of 1000 leaves rows 41..1000 empty, since the volume holds 40 files (38 filled
  // plus the two below). Tests that pass 40 get a grid whose last row is the last file. TopCount
  // is set before ChooseDrive so that the first scan already lists that many positions.
  explicit ScannedWindow(int topCount = 1000) {
    FillFiles(s, 38);
    PutFile(s, {70, u"Holiday Photo.jpg", 5, 200000, 1});  // row 1: the largest
    PutFile(s, {71, u"tiny.txt", 5, 1, 1});                // the last listed row
    w = std::make_unique<TForm1>(s.platform, dialogs);
    w->TopCount = topCount;
    ChooseDrive(*w, 'C');
  }
  TForm1& operator*() { return *w; }

  // Rows are 1-based here while model indexes are 0-based: row 40 is index 39, column 0.
  void SetCurrentRow(int row) { w->grd->setCurrentIndex(w->model->index(row - 1, 0)); }
  // "&Find ...", the text and direction typed in, then "Find Next".
  void FindWithDialog(const QString& text, bool down) {
    w->Find1->trigger();
    QVERIFY(w->FindDialog1->isVisible());
    w->FindDialog1->text->setText(text);
    (down ? w->FindDialog1->down : w->FindDialog1->up)->click();
    // Clicking the radio button, rather than setting it, checks that the dialog's Down() follows
    // what the user picked.
    QCOMPARE(w->FindDialog1->Down(), down);
    w->FindDialog1->findNext->click();
  }
  // A trailing CRLF leaves an empty last piece after the split, which is dropped, so header plus
  // 1000 rows gives 1001 lines. A file that cannot be opened gives an empty list.
  QStringList ExportLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(f.readAll());
    QStringList lines = text.split("\r\n");
    if (lines.last().isEmpty()) lines.removeLast();
    return lines;
  }
};

}  // namespace

class FindExportTest : public QObject {
  Q_OBJECT

 private slots:
  // With TopCount 40, row 40 is the last row, so a search down must wrap around. The lower-case
  // "holiday" finding "Holiday Photo.jpg" also shows that the match ignores case.
  void forwardFromTheLastRowWrapsToRowOne() {
    ScannedWindow sw(40);
    TForm1& w = *sw;
    QCOMPARE(w.model->Text(0, 0), QString("C:\\Holiday Photo.jpg"));
    QCOMPARE(w.model->Text(39, 0), QString("C:\\tiny.txt"));
    sw.SetCurrentRow(40);
    sw.FindWithDialog("holiday", true);
    QCOMPARE(w.CurrentRow(), 1);
    QCOMPARE(w.StatusText(), QString("C:\\Holiday Photo.jpg"));
    QCOMPARE(sw.dialogs.beeps, 0);
  }

  void backwardFromRowOneWrapsToTheLastRow() {
    ScannedWindow sw(40);
    TForm1& w = *sw;
    sw.SetCurrentRow(1);
    sw.FindWithDialog("TINY", false);
    QCOMPARE(w.CurrentRow(), 40);
    // F3 goes on backwards and finds the file-NN rows in turn.
    w.SearchText = "file-";
    w.FindNext1->trigger();
    QVERIFY(w.model->Text(w.CurrentRow() - 1, 0).contains("file-"));
    QVERIFY(w.CurrentRow() < 40);
  }

  // "Photo" occurs only on row 1, where the search starts. It must come round to that row again
  // instead of beeping, and it moves the current cell to the name column.
  void onlyMatchIsTheCurrentRow() {
    ScannedWindow sw;
    TForm1& w = *sw;
    sw.SetCurrentRow(1);
    w.grd->setCurrentIndex(w.model->index(0, 1));  // row 1, size column
    sw.FindWithDialog("Photo", true);
    QCOMPARE(w.CurrentRow(), 1);
    QCOMPARE(w.grd->currentIndex().column(), 0);
    QCOMPARE(sw.dialogs.beeps, 0);
  }

  // The size text shown in column 1 matches nothing, so the search beeps once and leaves the
  // current row as it was.
  void onlyTheNameColumnIsSearched() {
    ScannedWindow sw;
    TForm1& w = *sw;
    QCOMPARE(w.model->Text(0, 1), QString("200,000"));
    sw.SetCurrentRow(3);
    sw.FindWithDialog("200,000", true);
    QCOMPARE(sw.dialogs.beeps, 1);
    QCOMPARE(w.CurrentRow(), 3);
  }

  // Row 10 (model index 9) is edited in place. The search reads the model's current text, not the
  // scanned name, and still ignores case.
  void editedCellsAreSearchedAsEdited() {
    ScannedWindow sw;
    TForm1& w = *sw;
    w.model->setData(w.model->index(9, 0), "renamed by hand", Qt::EditRole);
    sw.SetCurrentRow(1);
    sw.FindWithDialog("BY HAND", true);
    QCOMPARE(w.CurrentRow(), 10);
  }

  // The window is shown and waited on until active, so the F3 key press goes through the grid as a
  // user's would. Nothing has been searched yet, so there is nothing to find.
  void findNextBeforeAnySearchBeeps() {
    ScannedWindow sw;
    TForm1& w = *sw;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    sw.SetCurrentRow(2);
    QTest::keyClick(w.grd, Qt::Key_F3);
    QCOMPARE(sw.dialogs.beeps, 1);
    QCOMPARE(w.CurrentRow(), 2);
  }

  // Going up from row 5 finds "file-" on row 4. Opening the dialog again checks "down" but keeps
  // the text, so F3 then finds row 5.
  void reopeningFindResetsTheDirectionToDown() {
    ScannedWindow sw(40);
    TForm1& w = *sw;
    sw.SetCurrentRow(5);
    sw.FindWithDialog("file-", false);
    const int backwards = w.CurrentRow();
    QCOMPARE(backwards, 4);
    w.FindDialog1->hide();
    w.Find1->trigger();
    QVERIFY(w.FindDialog1->down->isChecked());
    QCOMPARE(w.FindDialog1->text->text(), QString("file-"));  // the text stays
    w.FindNext1->trigger();
    QCOMPARE(w.CurrentRow(), 5);
  }

  void exportWritesHeaderAndEveryRow() {
    ScannedWindow sw;
    TForm1& w = *sw;
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    sw.dialogs.saveAnswers.push_back(path);
    w.Export1->trigger();
    QVERIFY(sw.dialogs.Showed("OK"));
    const QStringList lines = sw.ExportLines(path);
    // TopCount is 1000, so the export holds the header plus 1000 rows, whether or not they are
    // listed.
    QCOMPARE(lines.size(), 1001);
    QCOMPARE(lines[0], QString("\"Name\";\"Size [B]\";\"Fragments\";\"Compression\""));
    QCOMPARE(lines[1], QString("\"C:\\Holiday Photo.jpg\";200,000"));
    // Rows 1..40 hold the files; every later row is written as an empty quoted name and an empty
    // size.
    for (int i = 1; i <= 40; ++i) QVERIFY(lines[i] != QString("\"\";"));
    for (int i = 41; i <= 1000; ++i) QCOMPARE(lines[i], QString("\"\";"));
    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // The raw bytes still end with the last empty row and its CRLF, which ExportLines hides by
    // dropping the empty piece.
    QVERIFY(raw.readAll().endsWith("\"\";\r\n"));
  }

  void exportInMegabytesAndOverAnExistingFile() {
    ScannedWindow sw;
    TForm1& w = *sw;
    PutFile(sw.s, {72, u"disk.vhd", 5, 1610612736, 2});
    // The file is added after the first scan, so a new scan is needed for it to be listed.
    w.mnuScan->trigger();
    w.MBytes1->trigger();
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    {
      QFile old(path);
      QVERIFY(old.open(QIODevice::WriteOnly));
      // The old content is larger than the new export, so leftover "x" bytes would show that the
      // file was not truncated.
      old.write(QByteArray(200000, 'x'));
    }
    sw.dialogs.saveAnswers.push_back(path);
    w.Export1->trigger();
    const QStringList lines = sw.ExportLines(path);
    QCOMPARE(lines.size(), 1001);
    QCOMPARE(lines[0].section(';', 1, 1), QString("\"Size [M]\""));
    // 1,610,612,736 bytes / 1024 / 1024 = 1,536, shown with one decimal.
    QCOMPARE(lines[1], QString("\"C:\\disk.vhd\";1,536.0"));
    QVERIFY(!lines.join("").contains("xxx"));
  }

  void exportThatCannotWriteReportsAndNeverSaysOK() {
    ScannedWindow sw;
    TForm1& w = *sw;
    QTemporaryDir dir;
    // The first path is in a folder that does not exist; the second is the temporary directory
    // itself. Each export must give exactly one error, naming the path, and no "OK".
    for (const QString& path : {dir.filePath("missing/list.txt"), dir.path()}) {
      sw.dialogs.messages.clear();
      sw.dialogs.saveAnswers.push_back(path);
      w.Export1->trigger();
      QCOMPARE(sw.dialogs.messages.size(), size_t(1));
      QVERIFY(!sw.dialogs.Showed("OK"));
      QCOMPARE(sw.dialogs.messages[0].icon, Dialogs::Icon::Error);
      QVERIFY2(sw.dialogs.messages[0].text.contains(path), qPrintable(sw.dialogs.messages[0].text));
    }
  }

  // A save answer is queued and two exports are tried: one before any drive, and one after
  // choosing a drive whose scan never completes. The answer is never used, and no message or file
  // appears.
  void exportNeedsACompletedScan() {
    SyntheticVolume s;
    FillFiles(s, 3);
    s.platform.AddNtfs('D').guidPath.clear();
    ScriptedDialogs dialogs;
    TForm1 w(s.platform, dialogs);
    QTemporaryDir dir;
    dialogs.saveAnswers.push_back(dir.filePath("a.txt"));
    w.Export1->trigger();  // no drive chosen
    ChooseDrive(w, 'C');
    ChooseDrive(w, 'D');  // a drive without a device path
    w.Export1->trigger();
    QCOMPARE(dialogs.saveAnswers.size(), size_t(1));  // the save dialog never opened
    QVERIFY(dialogs.messages.empty());
    QVERIFY(!QFile::exists(dir.filePath("a.txt")));
  }
};

QUARVEL_WINDOW_TEST_MAIN(FindExportTest)
#include "FindExportTest.moc"
