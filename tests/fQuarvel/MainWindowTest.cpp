// The main window driven as a user drives it: the Drive menu, the scan, the grid's orders,
// units and row count, the pop-up, and what happens while a scan runs.
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStyle>

#include <functional>

#include "Platform/PosixPlatform.h"
#include "fProgress/ProgressWindow.h"
#include "fQuarvel/WindowTestSupport.h"

using namespace quarvel;
using namespace quarvel::test;

namespace {

// A fake platform that lets the test look at the window in the middle of a scan.
class ObservedPlatform : public FakePlatform {
 public:
  // std::exchange clears the hook before calling it, so it runs only on the first record fetch. A
  // fetch made during the hook does not run it again. The fetch is then passed on, so the scan
  // goes on as usual.
  std::function<void()> onFetch;
  bool NtfsFileRecord(VolumeHandle h, int64_t n, std::span<uint8_t> out) override {
    if (onFetch) std::exchange(onFetch, nullptr)();
    return FakePlatform::NtfsFileRecord(h, n, out);
  }
};

// Thousands separators are removed, so "12,000" gives 12000. Text that is not a number, such as an
// empty cell, gives 0.
int64_t SizeOf(const QString& text) {
  return QString(text).remove(QLatin1Char(',')).toLongLong();
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // D (removable) and E (whose DOS target is a folder) are left out of the Drive menu. The "&" in
  // C's label is doubled so that it shows as a literal character, and unlabelled F keeps the space
  // after its colon.
  void menuBarInOrderAndDrivesOfKindThreeOnly() {
    SyntheticVolume s;
    FillFiles(s, 3);
    s.platform.drives['C'].label = "System & Data";
    s.platform.drives['D'].type = kDriveRemovable;
    s.platform.AddNtfs('E').dosTarget = "\\??\\C:\\folder";  // substituted
    s.platform.AddNtfs('F');                                 // no label
    ScriptedDialogs dialogs;
    TForm1 w(s.platform, dialogs);

    QStringList bar;
    for (QAction* a : w.menuBar()->actions()) bar << a->text();
    QCOMPARE(bar, (QStringList{"&Drive", "&Scan!", "&Tools", "&View", "&Quit!"}));
    QStringList tools, units;
    for (QAction* a : w.ools1->actions()) tools << a->text();
    for (QAction* a : w.mnuUnit->actions()) units << a->text();
    QCOMPARE(tools, (QStringList{"E&xport...", "&Find ...", "Find &Next"}));
    QCOMPARE(units, (QStringList{"&Bytes", "&Kilobytes", "&Megabytes", "Gigabytes"}));
    QCOMPARE(w.Find1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    QCOMPARE(w.FindNext1->shortcut(), QKeySequence(Qt::Key_F3));
    QVERIFY(w.Bytes1->isChecked());

    QStringList drives;
    for (QAction* a : w.mnuDrive->actions()) drives << a->objectName() + "=" + a->text();
    QCOMPARE(drives, (QStringList{"DRIVE_C=C: System && Data", "DRIVE_F=F: "}));

    QCOMPARE(w.windowTitle(), QString("Quarvel"));
    QCOMPARE(w.model->rowCount(), 1000);
    QStringList headers;
    for (int c = 0; c < 4; ++c) headers << w.model->Header(c);
    QCOMPARE(headers, (QStringList{"Name", "Size [B]", "Fragments", "Compression"}));
    QCOMPARE(w.grd->columnWidth(1), 100);
    // The fragment column is 50 pixels or as wide as its header needs; the name column gives
    // up what it takes more.
    const int scrollBar = w.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w.grd);
    const int border = w.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w.grd);
    QVERIFY(w.grd->columnWidth(2) >= 50);
    QVERIFY(w.grd->columnWidth(2) >
            w.grd->horizontalHeader()->fontMetrics().horizontalAdvance("Fragments"));
    // The sum of the two widths does not depend on the font, so the check holds whatever width
    // column 2 ends up with.
    QCOMPARE(w.grd->columnWidth(0) + w.grd->columnWidth(2), 736 - scrollBar - border - 155 + 50);
    // The compression column is hidden, yet its text is still in the model: compressedRowIsBlue
    // reads "C" from column 3.
    QVERIFY(w.grd->isColumnHidden(3));
  }

  // Scan! with no drive chosen opens no volume, does not beep and leaves the title alone.
  void scanBeforeAnyDriveDoesNothing() {
    SyntheticVolume s;
    FillFiles(s, 3);
    ScriptedDialogs dialogs;
    TForm1 w(s.platform, dialogs);
    w.mnuScan->trigger();
    QCOMPARE(dialogs.beeps, 0);
    QVERIFY(!w.Volume);
    QCOMPARE(w.windowTitle(), QString("Quarvel"));
    QCOMPARE(s.platform.opens, 0);
  }

  void choosingADriveListsTheLargestFilesBySize() {
    SyntheticVolume s;
    std::vector<KnownFile> files = FillFiles(s, 12);
    ScriptedDialogs dialogs;
    TForm1 w(s.platform, dialogs);
    ChooseDrive(w, 'C');

    // ChooseDrive scans at once: when it returns the scan is done and the progress window is
    // hidden again.
    QVERIFY(w.ScanDone);
    QCOMPARE(w.windowTitle(), QString("Quarvel - C:\\"));
    QVERIFY(!w.frm_Progress->isVisible());
    const QStringList names = ListedNames(w);
    // Twelve files; no directory, neither the root (5) nor $Extend (11).
    QCOMPARE(names.size(), 12);
    QCOMPARE(names.first(), QString("C:\\dir-1\\file-11.dat"));
    QCOMPARE(w.model->Text(0, 1), QString("12,000"));
    QCOMPARE(w.model->Text(0, 2), QString("4"));
    QCOMPARE(names.last(), QString("C:\\dir-0\\file-00.dat"));
    QCOMPARE(w.model->Text(11, 1), QString("1,000"));
    for (int r = 1; r < names.size(); ++r)
      QVERIFY(SizeOf(w.model->Text(r - 1, 1)) >= SizeOf(w.model->Text(r, 1)));
    // Only 12 rows hold files, but the model keeps TopCount rows; row 13 onwards is empty.
    QCOMPARE(w.model->Text(12, 0), QString());
    QCOMPARE(w.model->rowCount(), 1000);

    // Choosing it again scans again with a new volume.
    const int opens = s.platform.opens;
    ChooseDrive(w, 'C');
    QVERIFY(s.platform.opens > opens);
    QCOMPARE(ListedNames(w).size(), 12);
  }

  void directoriesAndRecordsFiveAndElevenAreNeverListed() {
    SyntheticVolume s;
    s.Metadata();  // 0..15, with 5 and 11 as directories
    for (int d = 0; d < 3; ++d) s.Dir(16 + d, u"d" + Two(d), 5);
    // Files go into directory 16 + k % 3, so f00 and f03 go into d00, f01 into d01 and f02 into
    // d02.
    for (int k = 0; k < 4; ++k) PutFile(s, {20 + k, u"f" + Two(k), 16 + k % 3, 10 + k, 1});
    ScriptedDialogs dialogs;
    TForm1 w(s.platform, dialogs);
    ChooseDrive(w, 'C');
    // FillGrid is called directly for each order, so the same scan is listed three ways.
    for (const int column : {kOrderByName, kOrderBySize, kOrderByFragments}) {
      w.SortColumn = column;
      w.FillGrid();
      const QStringList names = ListedNames(w);
      // 14 metadata files (0..15 without 5 and 11) and the four files.
      QCOMPARE(names.size(), 18);
      QVERIFY(!names.contains("C:\\"));
      QVERIFY(!names.contains("C:\\."));
      QVERIFY(!names.contains("C:\\$Extend"));
      for (const QString& n : names)
        QVERIFY2(!n.contains("\\d0") || n.count('\\') == 2, qPrintable(n));
      QVERIFY(names.contains("C:\\$MFT"));
    }
  }

  void headerClicksChooseTheOrder() {
    SyntheticVolume s;
    FillFiles(s, 8);
    // The most fragmented file is small, and two files share the top fragment count.
    PutFile(s, {40, u"Zeta.bin", 5, 50, 9});
    PutFile(s, {41, u"alpha.bin", 5, 60, 9});
    ScriptedDialogs dialogs;
    TForm1 w(s.platform, dialogs);
    ChooseDrive(w, 'C');
    const int w0 = w.grd->columnWidth(0);
    const int w1 = w.grd->columnWidth(1);

    ClickHeader(w, w0 + w1 + 10);  // fragments
    QCOMPARE(w.SortColumn, kOrderByFragments);
    QCOMPARE(ListedNames(w).mid(0, 2), (QStringList{"C:\\alpha.bin", "C:\\Zeta.bin"}));

    // The pixel at x = w0 still belongs to column 0, and x = w0 + 1 is the first pixel of the size
    // column.
    ClickHeader(w, w0);  // the width of column 0 itself still is the name column
    QCOMPARE(w.SortColumn, kOrderByName);
    QStringList names = ListedNames(w);
    QCOMPARE(names.first(), QString("C:\\alpha.bin"));
    QCOMPARE(names.last(), QString("C:\\Zeta.bin"));
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
      return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // The name order ignores case, so lower-case "alpha" comes before upper-case "Zeta", and the
    // whole list matches a case-insensitive sort.
    QCOMPARE(names, sorted);

    ClickHeader(w, w0 + 1);  // one pixel further: size
    QCOMPARE(w.SortColumn, kOrderBySize);
    // The two added files are small, so the largest of the eight filled files leads the size
    // order.
    QCOMPARE(ListedNames(w).first(), QString("C:\\dir-7\\file-07.dat"));
    QCOMPARE(dialogs.beeps, 0);
  }

  void eachUnitRerendersSizesAndHeader() {
    SyntheticVolume s;
    s.Dir(5, u".", 5);
    PutFile(s, {16, u"small", 5, 1536, 1});
    // 1,610,612,736 bytes = 1,572,864 K = 1,536 M = 1.5 G. The small file of 1,536 bytes is 1.5 K,
    // and it rounds to 0.0 M and 0.00 G.
    PutFile(s, {17, u"big", 5, 1610612736, 3});
    ScriptedDialogs dialogs;
    TForm1 w(s.platform, dialogs);
    ChooseDrive(w, 'C');
    struct Case {
      QAction* item;
      QString header, big, small;
    } cases[] = {
        {w.KBytes1, "Size [K]", "1,572,864.0", "1.5"},
        {w.MBytes1, "Size [M]", "1,536.0", "0.0"},
        {w.GBytes1, "Size [G]", "1.50", "0.00"},
        {w.Bytes1, "Size [B]", "1,610,612,736", "1,536"},
    };
    // K and M show one decimal and G two; the fragment column is the same in every unit. Bytes
    // comes last, so the window ends as it started.
    for (const Case& c : cases) {
      c.item->trigger();
      QVERIFY(c.item->isChecked());
      QCOMPARE(w.model->Header(1), c.header);
      QCOMPARE(w.model->Text(0, 1), c.big);
      QCOMPARE(w.model->Text(1, 1), c.small);
      QCOMPARE(w.model->Text(0, 2), QString("3"));
    }
    QCOMPARE(dialogs.beeps, 0);
  }

  // With no drive the header still changes, but there are no sizes to show again, so it beeps and
  // the grid stays empty.
  void unitBeforeAnyDriveChangesTheHeaderAndBeeps() {
    SyntheticVolume s;
    FillFiles(s, 2);
    ScriptedDialogs dialogs;
    TForm1 w(s.platform, dialogs);
    w.MBytes1->trigger();
    QCOMPARE(w.model->Header(1), QString("Size [M]"));
    QCOMPARE(dialogs.beeps, 1);
    QCOMPARE(w.model->Text(0, 0), QString());
  }

  void topN_data() {
    QTest::addColumn<QVariant>("answer");  // a text, or nothing for cancel
    QTest::addColumn<int>("topCount");
    QTest::addColumn<bool>("invalid");
    QTest::newRow("5") << QVariant("5") << 5 << false;
    // Answers below one are raised to 1, and 2500 is taken as it is.
    QTest::newRow("0") << QVariant("0") << 1 << false;
    QTest::newRow("-7") << QVariant("-7") << 1 << false;
    QTest::newRow("2500") << QVariant("2500") << 2500 << false;
    // Cancel keeps 30; a non-number keeps 30 and shows "Invalid integer!".
    QTest::newRow("cancel") << QVariant() << 30 << false;
    QTest::newRow("abc") << QVariant("abc") << 30 << true;
  }
  void topN() {
    QFETCH(QVariant, answer);
    QFETCH(int, topCount);
    QFETCH(bool, invalid);
    SyntheticVolume s;
    FillFiles(s, 12);
    ScriptedDialogs dialogs;
    TForm1 w(s.platform, dialogs);
    ChooseDrive(w, 'C');
    dialogs.inputAnswers.push_back(QString("30"));
    w.T1->trigger();
    QCOMPARE(w.TopCount, 30);
    // The cell is edited so that a refill can be seen: each answer, cancel included, must bring
    // the scanned name back.
    w.model->setData(w.model->index(0, 0), "edited", Qt::EditRole);

    dialogs.inputAnswers.push_back(answer.isValid() ? std::optional(answer.toString())
                                                    : std::nullopt);
    w.T1->trigger();
    // The dialog is offered the current count, 30, as its preset.
    QCOMPARE(dialogs.inputPresets.back(), QString("30"));
    QCOMPARE(w.TopCount, topCount);
    QCOMPARE(w.model->rowCount(), topCount);
    QCOMPARE(dialogs.Showed("Invalid integer!"), invalid);
    // Every answer refills the grid, which replaces in-place edits.
    QCOMPARE(w.model->Text(0, 0), QString("C:\\dir-1\\file-11.dat"));
    QCOMPARE(ListedNames(w).size(), std::min(12, topCount));
  }

  void topNCountsPositionsNotRows() {
    SyntheticVolume s;
    s.Dir(5, u".", 5);
    s.Dir(16, u"a-dir", 5);
    s.Dir(17, u"c-dir", 5);
    for (int k = 0; k < 4; ++k) PutFile(s, {20 + k, u"b" + Two(k), 5, 10, 1});
    ScriptedDialogs dialogs;
    TForm1 w(s.platform, dialogs);
    ChooseDrive(w, 'C');
    // x = 5 lies inside the name column, so the header click sorts by name.
    ClickHeader(w, 5);  // name order: the root, a-dir, b00, b01, b02, b03, c-dir
    dialogs.inputAnswers.push_back(QString("5"));
    // The top five positions include the root and a-dir, so only three files are listed, while
    // rowCount is still 5.
    w.T1->trigger();
    // Two directories among the first five positions: three rows, and b03 is not shown.
    QCOMPARE(ListedNames(w), (QStringList{"C:\\b00", "C:\\b01", "C:\\b02"}));
    QCOMPARE(w.model->rowCount(), 5);
    QCOMPARE(w.model->Text(3, 0), QString());
    QCOMPARE(w.model->Text(4, 0), QString());
  }

  void compressedRowIsBlue() {
    SyntheticVolume s;
    s.Dir(5, u".", 5);
    // The compressed file is the larger, so it is row 1 in size order.
    PutFile(s, {16, u"packed.bin", 5, 5000, 2, true});
    PutFile(s, {17, u"plain.bin", 5, 4000, 1});
    ScriptedDialogs dialogs;
    TForm1 w(s.platform, dialogs);
    ChooseDrive(w, 'C');
    QCOMPARE(w.model->Text(0, 0), QString("C:\\packed.bin"));
    QCOMPARE(w.model->Text(0, 3), QString("C"));
    for (int c = 0; c < 3; ++c) {
      // Compressed rows are blue (0, 0, 255) in every shown column; other rows are black.
      QCOMPARE(w.model->index(0, c).data(Qt::ForegroundRole).value<QBrush>().color(),
               QColor(0, 0, 255));
      QCOMPARE(w.model->index(1, c).data(Qt::ForegroundRole).value<QBrush>().color(),
               QColor(Qt::black));
    }
    // The painted grid shows blue text in the row.
    w.resize(736, 400);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The size and fragment cells of row 1 (the name cell is the selected current cell).
    const QRect cells(w.grd->columnViewportPosition(1), 0,
                      w.grd->columnWidth(1) + w.grd->columnWidth(2), 16);
    const QImage image = w.grd->viewport()->grab(cells).toImage();
    bool blue = false;
    for (int y = 0; y < image.height() && !blue; ++y)
      for (int x = 0; x < image.width() && !blue; ++x) {
        const QColor p = image.pixelColor(x, y);
        // Any mostly blue pixel will do, so antialiased text still passes.
        blue = p.blue() > 150 && p.red() < 100 && p.green() < 100;
      }
    QVERIFY(blue);
  }

  void rightButtonSelectsTheRowAndOpensThePopup() {
    SyntheticVolume s;
    FillFiles(s, 12);
    ScriptedDialogs dialogs;
    TForm1 w(s.platform, dialogs);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ChooseDrive(w, 'C');
    QWidget* viewport = w.grd->viewport();
    // Five pixels below the top of row 3 (model row 2).
    const QPoint row3(20, w.grd->rowViewportPosition(2) + 5);
    QTest::mousePress(viewport, Qt::RightButton, {}, row3);
    // The right button selects the row on press, before the release opens the pop-up.
    QCOMPARE(w.CurrentRow(), 3);
    QCOMPARE(w.StatusText(), w.model->Text(2, 0));
    QTest::mouseRelease(viewport, Qt::RightButton, {}, row3);
    QTRY_VERIFY(w.popup->isVisible());
    w.popup->hide();

    // A range over rows 2..4, right-clicked on its current row, stays selected.
    w.grd->selectionModel()->select(QItemSelection(w.model->index(1, 0), w.model->index(3, 0)),
                                    QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current index to row 4 without changing the selection of rows 2..4.
    w.grd->selectionModel()->setCurrentIndex(w.model->index(3, 0), QItemSelectionModel::NoUpdate);
    QTest::mousePress(viewport, Qt::RightButton, {}, QPoint(20, w.grd->rowViewportPosition(3) + 5));
    QCOMPARE(w.grd->selectionModel()->selectedIndexes().size(), 3);
    // The selected file name comes from the first selected row (row 2), not from the row that was
    // clicked.
    QCOMPARE(w.SelectedFileName(), w.model->Text(1, 0).toStdString());
    QTest::mouseRelease(viewport, Qt::RightButton, {},
                        QPoint(20, w.grd->rowViewportPosition(3) + 5));
    QTRY_VERIFY(w.popup->isVisible());
    w.popup->hide();
  }

  void commandsAreOffWhileAScanRuns() {
    SyntheticVolume s;
    FillFiles(s, 5);
    ObservedPlatform observed;
    observed.drives = s.platform.drives;
    ScriptedDialogs dialogs;
    TForm1 w(observed, dialogs);
    w.show();
    bool checked = false;
    // The hook runs during the first record fetch, while the scan is under way. Setting checked
    // proves that the checks really ran.
    observed.onFetch = [&] {
      checked = true;
      QVERIFY(w.Scanning());
      QVERIFY(!w.ScanDone);
      QVERIFY(w.frm_Progress->isVisible());
      QCOMPARE(w.frm_Progress->windowTitle(), QString("enumerating files"));
      for (QAction* a :
           {w.mnuScan, w.mnuDrive->menuAction(), DriveItem(w, 'C'), w.ools1->menuAction(),
            w.Export1, w.Find1, w.FindNext1, w.mnuView->menuAction(), w.Bytes1, w.T1, w.mnuParent,
            w.mnuProperties, w.Contig1})
        QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
      QVERIFY(w.Quit1->isEnabled());
      // Commands given now do nothing to the scan's data.
      w.mnuScan->trigger();
      w.T1->trigger();
      w.Quit1->trigger();
      QVERIFY(w.isVisible());
      QVERIFY(w.QuitPending());
    };
    ChooseDrive(w, 'C');
    QVERIFY(checked);
    QVERIFY(dialogs.inputPresets.empty());
    // The scan and the fill finished, then Quit! took effect.
    QCOMPARE(ListedNames(w).size(), 5);
    // Once the scan and the fill have finished, the pending quit hides the window.
    QVERIFY(!w.isVisible());
    QVERIFY(w.mnuScan->isEnabled());
    QVERIFY(w.T1->isEnabled());
  }

  void driveThatCannotBeOpenedSaysWhy() {
    SyntheticVolume s;
    FillFiles(s, 3);
    // The open fails with access denied; the status line must give that reason in words together
    // with the drive root.
    s.platform.drives['C'].openFails = true;
    s.platform.drives['C'].openError = kErrorAccessDenied;
    ScriptedDialogs dialogs;
    TForm1 w(s.platform, dialogs);
    ChooseDrive(w, 'C');
    QVERIFY(ListedNames(w).isEmpty());
    QVERIFY2(w.StatusText().contains("access denied"), qPrintable(w.StatusText()));
    QVERIFY(w.StatusText().contains("C:\\"));
  }

  void driveWithoutDevicePathBeepsAndKeepsTheGrid() {
    SyntheticVolume s;
    FillFiles(s, 3);
    // Clearing guidPath leaves D without a device path.
    s.platform.AddNtfs('D').guidPath.clear();
    ScriptedDialogs dialogs;
    TForm1 w(s.platform, dialogs);
    ChooseDrive(w, 'C');
    ChooseDrive(w, 'D');
    // The failed choice beeps, shows "*ERROR*", and clears the root and the done flag, but leaves
    // C's three rows in the grid.
    QCOMPARE(dialogs.beeps, 1);
    QCOMPARE(w.StatusText(), QString("*ERROR*"));
    QVERIFY(w.DriveRoot.empty());
    QVERIFY(!w.ScanDone);
    QCOMPARE(ListedNames(w).size(), 3);
  }

  void doubleClickHidesTheProgressWindow() {
    ScriptedDialogs dialogs;
    SyntheticVolume s;
    TForm1 w(s.platform, dialogs);
    w.frm_Progress->ShowOver(&w);
    w.frm_Progress->progress->setValue(40);
    // A double-click anywhere on the progress window hides it, even while it shows progress.
    QTest::mouseDClick(w.frm_Progress, Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(!w.frm_Progress->isVisible());
    w.frm_Progress->ResetProgressbar();
    QCOMPARE(w.frm_Progress->progress->value(), 0);
    QVERIFY(w.frm_Progress->windowFlags() & Qt::WindowStaysOnTopHint);
  }

  void realImageListsItsLargestFiles() {
    const QString image = QStringLiteral(QUARVEL_FIXTURE_DIR "/basic.img");
    // A missing file also has size 0, so the test is skipped when the image is absent or empty.
    if (!QFileInfo(image).size()) QSKIP("basic.img has not been built");
    PosixPlatform::Options options;
    // With system devices off, the image is the only source, and it is offered as drive C.
    options.systemDevices = false;
    options.sources = {image.toStdString()};
    PosixPlatform platform(options);
    ScriptedDialogs dialogs;
    TForm1 w(platform, dialogs);
    ChooseDrive(w, 'C');
    const QStringList names = ListedNames(w);
    QVERIFY(names.size() > 10);
    const int beach = names.indexOf("C:\\Media\\Photos\\Summer\\beach.jpg");
    QVERIFY(beach >= 0);
    QCOMPARE(w.model->Text(beach, 1), QString("1,500,000"));
    for (int r = 1; r < names.size(); ++r)
      QVERIFY(SizeOf(w.model->Text(r - 1, 1)) >= SizeOf(w.model->Text(r, 1)));
    // Directories such as Media and $Extend are never listed, even on a real volume.
    QVERIFY(!names.contains("C:\\Media"));
    QVERIFY(!names.contains("C:\\$Extend"));
    // The compressed file's row is blue.
    const int compressed = names.indexOf("C:\\Compressed\\text.txt");
    QVERIFY(compressed >= 0);
    QCOMPARE(w.model->Text(compressed, 3), QString("C"));
    QCOMPARE(w.model->index(compressed, 0).data(Qt::ForegroundRole).value<QBrush>().color(),
             QColor(0, 0, 255));
    // The fragment order puts the fragmented file first; the size order comes back.
    ClickHeader(w, w.grd->columnWidth(0) + w.grd->columnWidth(1) + 5);
    QCOMPARE(w.model->Text(0, 0), QString("C:\\Fragmented\\fragmented.bin"));
    QVERIFY(w.model->Text(0, 2).toInt() > 1);
    // x = column 0's width + 5 falls in the size column, and that order must give back the first
    // listing exactly.
    ClickHeader(w, w.grd->columnWidth(0) + 5);
    QCOMPARE(ListedNames(w), names);
    QVERIFY(dialogs.messages.empty());
  }
};

QUARVEL_WINDOW_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
