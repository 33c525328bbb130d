// The pop-up menu's actions on the file of the selected row.
#include <QTableView>

#include "fQuarvel/GridModel.h"
#include "fQuarvel/MainWindow.h"

#ifdef _WIN32
#include "MiscUtils/ShellExecuteVerb.h"
#else
#include "MiscUtils/ShellActions.h"
#endif

namespace quarvel {

std::string TForm1::SelectedFileName() const {
  // Column 0 of the top row of the selection (the current row when nothing is selected).
  int top = grd->currentIndex().isValid() ? grd->currentIndex().row() : 0;
  const QModelIndexList selected = grd->selectionModel()->selectedIndexes();
  if (!selected.isEmpty()) {
    top = selected.first().row();
    for (const QModelIndex& index : selected) top = std::min(top, index.row());
  }
  return model->Text(top, 0).toLocal8Bit().toStdString();
}

#ifdef _WIN32

void TForm1::mnuParentClick() {
  ShowInExplorer(SelectedFileName(), reinterpret_cast<void*>(winId()));
}

void TForm1::mnuPropertiesClick() {
  ShellExecuteVerb(SelectedFileName(), "properties", reinterpret_cast<void*>(winId()));
}

void TForm1::Contig1Click() {
  RunContig(SelectedFileName(), reinterpret_cast<void*>(winId()));
}

#else

void TForm1::mnuParentClick() {
  ShowInExplorer(SelectedFileName(), shellReporter_, platform_);
}

void TForm1::mnuPropertiesClick() {
  ShellExecuteVerb(SelectedFileName(), "properties", shellReporter_, platform_);
}

void TForm1::Contig1Click() {
  RunContig(SelectedFileName(), shellReporter_, platform_);
}

#endif

}  // namespace quarvel
