/*
 * Builds the main window and drives a scan from a drive menu choice to a filled grid. Picking a
 * drive resolves its device path, switches commands off and calls ScanAndShow, which runs Scan,
 * fills the grid, can print timing figures and reports an unreadable volume. Scan frees the
 * previous orders, volume and catalogue, then enumerates files, builds paths and counts fragments
 * while a one-second timer copies Volume->Progress to the bar. A quit or close asked for during a
 * scan is deferred through quitPending_ until ScanAndShow ends.
 */
#include "fQuarvel/MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "VolumeUtils/VolumeUtils.h"
#include "fProgress/ProgressWindow.h"
#include "fQuarvel/FindDialog.h"
#include "fQuarvel/GridModel.h"

namespace quarvel {
namespace {

// Client area of the window at start.
constexpr int kClientWidth = 736;
constexpr int kClientHeight = 623;
constexpr int kStatusBarHeight = 22;

QString Q(const std::string& text) {
  return QString::fromLocal8Bit(text);
}

}  // namespace

TForm1::TForm1(Platform& platform, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), platform_(platform), dialogs_(dialogs) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Quarvel"));

  BuildMenus();

  sb = new QStatusBar(this);
  sb->setObjectName(QStringLiteral("sb"));
  sb->setFixedHeight(kStatusBarHeight);
  sb->setSizeGripEnabled(false);
  sbText = new QLabel(sb);
  sbText->setTextInteractionFlags(Qt::TextSelectableByMouse);
  sb->addWidget(sbText, 1);
  setStatusBar(sb);

  tm = new QTimer(this);
  tm->setObjectName(QStringLiteral("tm"));
  tm->setInterval(1000);
  connect(tm, &QTimer::timeout, this, &TForm1::tmTimer);

  frm_Progress = new Tfrm_Progress(this);
  FindDialog1 = new TFindDialog(this);
  connect(FindDialog1, &TFindDialog::find, this, &TForm1::FindDialog1Find);

  // The menu bar's height is added so the area below it starts at kClientHeight.
  resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
  BuildGrid();
  FormCreate();

  // Centred on the desktop when first shown.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect desktop = screen->availableGeometry();
    // rect() is the window's own rectangle, so this puts the window's centre on the desktop's
    // centre.
    move(desktop.center() - rect().center());
  }
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
  DriveRoot.clear();
  BuildDriveMenu();
  TopCount = 1000;
  SortColumn = kOrderBySize;
  // The grid starts with TopCount empty rows.
  model->SetRows({}, TopCount);
  model->SetHeader(0, QStringLiteral("Name"));
  // Column 1 gets no header here; UpdateSizeHeader runs once SizeUnit is set.
  model->SetHeader(2, QStringLiteral("Fragments"));
  model->SetHeader(3, QStringLiteral("Compression"));
  SizeUnit = 'B';
  UpdateSizeHeader();
}

void TForm1::SetStatusText(const QString& text) {
  sbText->setText(text);
}

QString TForm1::StatusText() const {
  return sbText->text();
}

void TForm1::mnusubDriveClick(QAction* item) {
  // Ignored while scanning, so a click handled during processEvents cannot start a nested scan.
  if (scanning_ || !item) return;
  const QString name = item->objectName();
  if (name.isEmpty()) return;
  // The drive letter is the last character of the action's object name, e.g. a name ending in C
  // gives "C:\".
  DriveRoot = std::string(1, name.back().toLatin1()) + ":\\";
  VolumePath = GetVolumeDevicePath(DriveRoot, platform_);
  ScanDone = false;
  // An empty device path means the drive could not be resolved: beep, forget the drive and show
  // *ERROR*.
  if (VolumePath.empty()) {
    dialogs_.Beep();
    DriveRoot.clear();
    VolumePath.clear();
    SetStatusText(QStringLiteral("*ERROR*"));
    return;
  }
  // Commands stay off from here on: the events processed now must not start another scan.
  SetScanning(true);
  QCoreApplication::processEvents();
  ScanAndShow();
}

void TForm1::mnuScanClick() {
  // Rescans the current drive; ignored with no drive chosen or while scanning.
  if (scanning_ || DriveRoot.empty()) return;
  ScanAndShow();
}

void TForm1::ScanAndShow() {
  QElapsedTimer clock;
  clock.start();
  const std::clock_t cpuStart = std::clock();
  Scan();
  FillGrid();
  // QUARVEL_SCAN_STATS=1 reports how long the scan took and how often the window was served.
  if (qEnvironmentVariableIsSet("QUARVEL_SCAN_STATS") && Files) {
    const QtApplication::Stats& stats = application_.stats();
    std::fprintf(
        stderr,
        "scan of %s: %d entries in %lld ms (%lld ms CPU); events processed %lld times in %lld "
        "calls, "
        "longest wait %lld ms, %lld ms spent processing them\n",
        DriveRoot.c_str(), Files->Count, static_cast<long long>(clock.elapsed()),
        static_cast<long long>((std::clock() - cpuStart) * 1000 / CLOCKS_PER_SEC),
        static_cast<long long>(stats.eventPasses), static_cast<long long>(stats.calls),
        static_cast<long long>(stats.longestGapMs),
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(stats.inEvents).count()));
  }
  ReportUnreadableVolume();
  // A quit asked for during the scan is carried out now that the grid is filled.
  if (quitPending_) Quit1Click();
}

void TForm1::Scan() {
  ScanDone = false;
  if (DriveRoot.empty()) {
    SetScanning(false);
    return;
  }
  SetScanning(true);
  // The orders belong to the catalogue freed here; nothing may read them any more.
  Orders = {};
  Volume.reset();
  Files.reset();
  // The volume reports its messages through volumeReporter_.
  Volume = std::make_unique<TNTFSVolume>(DriveRoot, platform_, &volumeReporter_);
  Files = std::make_unique<TFileIDs>();
  application_.Reset();
  // The timer fires every 1000 ms as long as events get processed, updating the bar.
  tm->start();

  const auto showPass = [this](const char* caption) {
    frm_Progress->setWindowTitle(QString::fromLatin1(caption));
    // Let the new caption reach the screen before a pass that processes no events.
    QCoreApplication::processEvents();
  };
  frm_Progress->setWindowTitle(Q(DriveRoot));
  // Zeroed before showing, so the bar never starts from the last scan's value.
  Volume->Progress = 0;
  frm_Progress->ResetProgressbar();
  frm_Progress->ShowOver(this);

  showPass("enumerating files");
  Volume->EnumerateFiles(*Files, application_);
  showPass("parsing directories");
  Files->BuildPaths();
  showPass("counting fragments");
  Volume->CountFragments(*Files, application_);
  // The orders are built only after fragments are counted.
  Orders = BuildOrders(*Files);

  tm->stop();
  frm_Progress->hide();
  ScanDone = true;
  SetScanning(false);
}

void TForm1::tmTimer() {
  // The timer can fire before any volume exists.
  if (!Volume) return;
  // Rounded to the nearest whole number, ties to even.
  frm_Progress->progress->setValue(int(std::nearbyint(Volume->Progress)));
}

void TForm1::ReportUnreadableVolume() {
  if (!Volume) return;
  // The enumeration says why it could not read the volume; the list is empty then.
  std::string why = Volume->Problem;
  // Problem takes precedence; a nonzero OpenError is described through the platform only when
  // Problem is empty.
  if (why.empty() && Volume->OpenError != 0)
    why = "cannot open the device: " + DescribeOpenError(platform_, Volume->OpenError);
  // With no reason found the status text is left as it was.
  if (!why.empty()) SetStatusText(Q("Cannot read " + DriveRoot + ": " + why));
}

void TForm1::Quit1Click() {
  if (scanning_) {
    // Takes effect once the scan and the grid fill have finished.
    quitPending_ = true;
    return;
  }
  quitPending_ = false;
  // closeEvent also closes the find and progress windows before the event loop is asked to quit.
  close();
  QCoreApplication::quit();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Closing during a scan is deferred the same way as Quit.
  if (scanning_) {
    quitPending_ = true;
    event->ignore();
    return;
  }
  FindDialog1->close();
  frm_Progress->close();
  event->accept();
}

void TForm1::BoxReporter::ShowMessage(const std::string& text, const std::string& caption) {
  // Messages go through the owner's Dialogs with this reporter's icon, so a replaced Dialogs
  // receives them too.
  owner_.dialogs_.Message(&owner_, Q(text), Q(caption), icon_);
}

}  // namespace quarvel
