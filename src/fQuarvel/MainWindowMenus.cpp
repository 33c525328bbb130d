// The menu bar, the Drive menu, the unit and "Top n" commands, and what is enabled while a
// scan runs.
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include "VolumeUtils/VolumeUtils.h"
#include "fQuarvel/MainWindow.h"

namespace quarvel {
namespace {

// A menu caption shows '&' only when it is doubled.
QString MenuText(const std::string& text) {
  // Without doubling, a label such as "A&B" would show as "AB" with B underlined as an
  // accelerator.
  return QString::fromLocal8Bit(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

// Creates every menu and the grid's pop-up menu, gives each object a name and connects each
// command to its handler. SetScanning and SetSizeUnit use these pointers, so this must run before
// them.
void TForm1::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));

  mnuDrive = bar->addMenu(QStringLiteral("&Drive"));
  mnuDrive->setObjectName(QStringLiteral("mnuDrive"));

  // Scan! and Quit! sit directly on the menu bar as actions, so a click runs them without opening
  // a menu.
  mnuScan = bar->addAction(QStringLiteral("&Scan!"));
  mnuScan->setObjectName(QStringLiteral("mnuScan"));
  connect(mnuScan, &QAction::triggered, this, &TForm1::mnuScanClick);

  ools1 = bar->addMenu(QStringLiteral("&Tools"));
  ools1->setObjectName(QStringLiteral("ools1"));
  Export1 = ools1->addAction(QStringLiteral("E&xport..."));
  Export1->setObjectName(QStringLiteral("Export1"));
  connect(Export1, &QAction::triggered, this, &TForm1::Export1Click);
  Find1 = ools1->addAction(QStringLiteral("&Find ..."));
  Find1->setObjectName(QStringLiteral("Find1"));
  Find1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  connect(Find1, &QAction::triggered, this, &TForm1::Find1Click);
  FindNext1 = ools1->addAction(QStringLiteral("Find &Next"));
  FindNext1->setObjectName(QStringLiteral("FindNext1"));
  FindNext1->setShortcut(QKeySequence(Qt::Key_F3));
  connect(FindNext1, &QAction::triggered, this, &TForm1::FindNext1Click);

  mnuView = bar->addMenu(QStringLiteral("&View"));
  mnuView->setObjectName(QStringLiteral("mnuView"));
  mnuUnit = mnuView->addMenu(QStringLiteral("&Unit"));
  mnuUnit->setObjectName(QStringLiteral("mnuUnit"));
  // Because the group is exclusive, checking one unit unchecks the others, so exactly one unit
  // shows a check.
  unitGroup = new QActionGroup(this);
  unitGroup->setExclusive(true);
  const auto addUnit = [this](const char* caption, const char* name, void (TForm1::*handler)()) {
    QAction* item = mnuUnit->addAction(QString::fromLatin1(caption));
    item->setObjectName(QString::fromLatin1(name));
    item->setCheckable(true);
    unitGroup->addAction(item);
    connect(item, &QAction::triggered, this, handler);
    return item;
  };
  Bytes1 = addUnit("&Bytes", "Bytes1", &TForm1::Bytes1Click);
  KBytes1 = addUnit("&Kilobytes", "KBytes1", &TForm1::KBytes1Click);
  MBytes1 = addUnit("&Megabytes", "MBytes1", &TForm1::MBytes1Click);
  GBytes1 = addUnit("Gigabytes", "GBytes1", &TForm1::GBytes1Click);
  // Bytes starts checked to match the initial SizeUnit of 'B'.
  Bytes1->setChecked(true);
  T1 = mnuView->addAction(QStringLiteral("Top n"));
  T1->setObjectName(QStringLiteral("T1"));
  connect(T1, &QAction::triggered, this, &TForm1::T1Click);

  Quit1 = bar->addAction(QStringLiteral("&Quit!"));
  Quit1->setObjectName(QStringLiteral("Quit1"));
  connect(Quit1, &QAction::triggered, this, &TForm1::Quit1Click);

  popup = new QMenu(this);
  popup->setObjectName(QStringLiteral("popup"));
  mnuParent = popup->addAction(QStringLiteral("Parent"));
  mnuParent->setObjectName(QStringLiteral("mnuParent"));
  connect(mnuParent, &QAction::triggered, this, &TForm1::mnuParentClick);
  mnuProperties = popup->addAction(QStringLiteral("Properties"));
  mnuProperties->setObjectName(QStringLiteral("mnuProperties"));
  connect(mnuProperties, &QAction::triggered, this, &TForm1::mnuPropertiesClick);
  Contig1 = popup->addAction(QStringLiteral("Contig"));
  Contig1->setObjectName(QStringLiteral("Contig1"));
  connect(Contig1, &QAction::triggered, this, &TForm1::Contig1Click);
}

void TForm1::BuildDriveMenu() {
  // Bit i of the mask stands for the drive letter 'A' + i; a mask with only bit 2 set gives only
  // C:.
  const uint32_t mask = platform_.LogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (1u << i))) continue;
    const char letter = char('A' + i);
    const std::string root = std::string(1, letter) + ":\\";
    // Local fixed drives only: no removable, network, optical, RAM or substituted drives.
    if (GetDriveKind(root, platform_) != kDriveFixed) continue;
    const std::string caption = std::string(1, letter) + ": " + ReadVolumeLabel(root, platform_);
    QAction* item = mnuDrive->addAction(MenuText(caption));
    // The object name carries the drive letter, for example DRIVE_C.
    item->setObjectName(QStringLiteral("DRIVE_") + QLatin1Char(letter));
    // Every item shares one handler; the captured item tells it which drive was chosen.
    connect(item, &QAction::triggered, this, [this, item] { mnusubDriveClick(item); });
  }
}

void TForm1::SetScanning(bool scanning) {
  scanning_ = scanning;
  // Nothing that reads, refills or replaces the scan's data may run while it is built;
  // Quit! stays available and acts when the scan has finished.
  for (QMenu* menu : {mnuDrive, ools1, mnuView, popup}) {
    // A disabled menu action greys out the menu's title so it cannot be opened. Its items are
    // disabled too, so their shortcuts, Ctrl+F and F3, stop working.
    menu->menuAction()->setEnabled(!scanning);
    for (QAction* item : menu->actions()) item->setEnabled(!scanning);
  }
  // The unit items belong to a submenu of View, so mnuView's own actions do not include them and
  // they need a pass of their own.
  for (QAction* item : mnuUnit->actions()) item->setEnabled(!scanning);
  mnuScan->setEnabled(!scanning);
}

void TForm1::SetSizeUnit(char unit) {
  SizeUnit = unit;
  // Any letter other than K, M or G checks Bytes, while SizeUnit keeps the letter it was given.
  QAction* item = unit == 'K' ? KBytes1 : unit == 'M' ? MBytes1 : unit == 'G' ? GBytes1 : Bytes1;
  item->setChecked(true);
  // RefreshView changes the size column's header to the new unit before refilling the rows.
  RefreshView();
}

void TForm1::T1Click() {
  // While a scan runs, the command returns without asking.
  if (scanning_) return;
  const QString preset = QString::number(TopCount);
  const QString answer =
      dialogs_.InputBox(this, QStringLiteral("Input"),
                        QStringLiteral("Enter maximum number of files to show"), preset);
  bool valid = false;
  // After trimming, toInt accepts only a whole decimal number within int range: " 250 " gives 250,
  // while "2.5" and "3000000000" fail.
  int32_t value = answer.trimmed().toInt(&valid, 10);
  if (!valid) {
    dialogs_.Message(this, QStringLiteral("Invalid integer!"), QStringLiteral("Quarvel"),
                     Dialogs::Icon::None);
    // An entry that is no number leaves the number of rows as it was.
    value = TopCount;
  }
  // Zero or a negative entry shows one row, and 200000000 becomes kMaxTopCount, 100000000.
  value = std::clamp(value, 1, kMaxTopCount);
  TopCount = value;
  // FillGrid is enough here: the unit, and with it the size header, is unchanged.
  FillGrid();
}

}  // namespace quarvel
