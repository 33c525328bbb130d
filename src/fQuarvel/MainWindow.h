// The main window: the Drive, Scan!, Tools, View and Quit! menus, the result grid and the
// status bar. It owns the volume and the catalogue of the last scan and their three orders.
#pragma once

#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <string>

#include "NTFSQuery/FileIDs.h"
#include "NTFSQuery/Interfaces.h"
#include "NTFSQuery/NTFSVolume.h"
#include "Platform/Platform.h"
#include "Presentation/Orders.h"
#include "fQuarvel/Dialogs.h"
#include "fQuarvel/QtApplication.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QStatusBar;
class QTableView;
class QTimer;

namespace quarvel {

class TFindDialog;
class TGridModel;
class Tfrm_Progress;

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  // The window reads drives and volumes through platform and asks its questions through
  // dialogs; both must outlive it.
  TForm1(Platform& platform, Dialogs& dialogs, QWidget* parent = nullptr);
  ~TForm1() override;

  // --- state ---
  int32_t TopCount = 1000;
  int32_t SortColumn = kOrderBySize;
  char SizeUnit = 'B';
  std::string DriveRoot;
  std::string VolumePath;
  bool ScanDone = false;
  std::unique_ptr<TNTFSVolume> Volume;
  std::unique_ptr<TFileIDs> Files;
  CatalogueOrders Orders;
  std::string SearchText;
  bool SearchDown = false;

  // The most rows "Top n" accepts: the grid's height in pixels must stay a 32-bit number.
  static constexpr int32_t kMaxTopCount = 100'000'000;

  // --- components ---
  QMenu* mnuDrive = nullptr;
  QAction* mnuScan = nullptr;
  QMenu* ools1 = nullptr;
  QAction* Export1 = nullptr;
  QAction* Find1 = nullptr;
  QAction* FindNext1 = nullptr;
  QMenu* mnuView = nullptr;
  QMenu* mnuUnit = nullptr;
  QActionGroup* unitGroup = nullptr;
  QAction* Bytes1 = nullptr;
  QAction* KBytes1 = nullptr;
  QAction* MBytes1 = nullptr;
  QAction* GBytes1 = nullptr;
  QAction* T1 = nullptr;
  QAction* Quit1 = nullptr;
  QMenu* popup = nullptr;
  QAction* mnuParent = nullptr;
  QAction* mnuProperties = nullptr;
  QAction* Contig1 = nullptr;
  QStatusBar* sb = nullptr;
  QLabel* sbText = nullptr;  // the status bar's one text panel
  QTableView* grd = nullptr;
  TGridModel* model = nullptr;
  QTimer* tm = nullptr;
  TFindDialog* FindDialog1 = nullptr;
  Tfrm_Progress* frm_Progress = nullptr;

  // --- scan workflow (MainWindow.cpp) ---
  void mnusubDriveClick(QAction* item);
  void mnuScanClick();
  void ScanAndShow();
  void Scan();
  void tmTimer();
  void Quit1Click();
  bool Scanning() const { return scanning_; }
  // Whether Quit! was given during a scan and waits for its end.
  bool QuitPending() const { return quitPending_; }
  QtApplication& application() { return application_; }
  void SetStatusText(const QString& text);
  QString StatusText() const;

  // --- grid, orders, units (MainWindowGrid.cpp) ---
  void FillGrid();
  void RefreshView();
  void UpdateSizeHeader();
  void grdClick();
  void SetSizeUnit(char unit);
  void Bytes1Click() { SetSizeUnit('B'); }
  void KBytes1Click() { SetSizeUnit('K'); }
  void MBytes1Click() { SetSizeUnit('M'); }
  void GBytes1Click() { SetSizeUnit('G'); }
  void T1Click();
  // The grid's current row (1 is the first data row) and the text of a cell of it.
  int CurrentRow() const;
  QString CellText(int row, int column) const;

  // --- find and export (MainWindowFind.cpp) ---
  void Find1Click();
  void FindDialog1Find();
  void FindNext1Click();
  void SearchGrid();
  void Export1Click();

  // --- shell actions (MainWindowShell.cpp) ---
  void mnuParentClick();
  void mnuPropertiesClick();
  void Contig1Click();
  // Column 0 of the top row of the grid's selection.
  std::string SelectedFileName() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Shows the volume layer's messages in message boxes.
  class BoxReporter : public Reporter {
   public:
    BoxReporter(TForm1& owner, Dialogs::Icon icon) : owner_(owner), icon_(icon) {}
    void ShowMessage(const std::string& text, const std::string& caption) override;

   private:
    TForm1& owner_;
    Dialogs::Icon icon_;
  };

  void FormCreate();
  void BuildMenus();
  void BuildDriveMenu();
  void BuildGrid();
  // Enables or disables every command that reads or replaces the scan's data.
  void SetScanning(bool scanning);
  // Tells in the status bar why the last scan's volume could not be read, if it could not.
  void ReportUnreadableVolume();
  void grdMouseDown(const QPoint& position);
  void grdMouseUp(Qt::MouseButton button, const QPoint& position, const QPoint& globalPosition,
                  bool onHeader);

  Platform& platform_;
  Dialogs& dialogs_;
  QtApplication application_;
  BoxReporter volumeReporter_{*this, Dialogs::Icon::None};
  BoxReporter shellReporter_{*this, Dialogs::Icon::Error};
  bool scanning_ = false;
  bool quitPending_ = false;
};

}  // namespace quarvel
