// Searching the listed names and exporting the grid to a text file.
#include <QSaveFile>
#include <QTableView>

#include "Presentation/ExportText.h"
#include "Presentation/SearchMatch.h"
#include "fQuarvel/FindDialog.h"
#include "fQuarvel/GridModel.h"
#include "fQuarvel/MainWindow.h"

namespace quarvel {
namespace {

// Names leave Qt in the local 8-bit encoding, so the search text, the names compared with it and
// the exported lines all share one encoding.
std::string Local8(const QString& text) {
  return text.toLocal8Bit().toStdString();
}

// Rows exported per block, so that a large "Top n" never holds the whole file in memory.
constexpr int kExportBlock = 4096;

}  // namespace

// Each opening resets the direction to downward, both in the dialog and in SearchDown, so a Find
// Next given right after opening also searches downward.
void TForm1::Find1Click() {
  FindDialog1->SetDown(true);
  SearchDown = true;
  FindDialog1->show();
  FindDialog1->raise();
  FindDialog1->activateWindow();
}

// Stores the dialog's text and direction so that later Find Next commands repeat this search
// without the dialog.
void TForm1::FindDialog1Find() {
  SearchText = Local8(FindDialog1->FindText());
  SearchDown = FindDialog1->Down();
  SearchGrid();
}

void TForm1::FindNext1Click() {
  SearchGrid();
}

void TForm1::SearchGrid() {
  // SearchRows counts rows from 1 with row 0 as the header, so a grid with 10 data rows is
  // searched as 11 rows, and its row r is model row r - 1.
  const int rowCount = model->rowCount() + 1;  // the header row counts
  const int found = SearchRows(rowCount, CurrentRow(), SearchDown, [this](int32_t row) {
    return SearchMatches(Local8(model->Text(row - 1, 0)), SearchText);
  });
  // A negative result means no name matched in the searched direction: the window beeps and the
  // current cell stays where it was.
  if (found < 0) {
    dialogs_.Beep();
    return;
  }
  const QModelIndex cell = model->index(found - 1, 0);
  grd->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
  grd->scrollTo(cell);
}

void TForm1::Export1Click() {
  // Only a finished scan of a chosen drive is exported, never one that is still running.
  if (DriveRoot.empty() || !ScanDone || scanning_) return;
  const QString fileName = dialogs_.SaveFileName(
      this, QStringLiteral("TXT files (*.txt);;All files (*)"), QStringLiteral("txt"));
  if (fileName.isEmpty()) return;

  std::array<std::string, 4> headers;
  for (int c = 0; c < TGridModel::kColumns; ++c) headers[size_t(c)] = Local8(model->Header(c));
  // The file replaces an existing one only once it is complete; a failed export leaves the
  // old file as it was.
  QSaveFile file(fileName);
  // Where the target cannot be replaced as a whole, the file is written in place instead.
  file.setDirectWriteFallback(true);
  // The error text is read before cancelWriting discards the partial output, and the message names
  // the failed step and the file.
  const auto fail = [&](const QString& step) {
    const QString reason = file.errorString();
    file.cancelWriting();
    dialogs_.Message(this, step + QStringLiteral(" ") + fileName + QStringLiteral(": ") + reason,
                     QStringLiteral("Quarvel"), Dialogs::Icon::Error);
  };
  if (!file.open(QIODevice::WriteOnly)) return fail(QStringLiteral("Cannot create"));

  // With no rows, ExportText gives just the header line, whose length is used below to strip the
  // same header from every block.
  const std::string headerLine = ExportText(headers, {});
  if (file.write(headerLine.data(), qint64(headerLine.size())) != qint64(headerLine.size()))
    return fail(QStringLiteral("Cannot write"));
  const int rows = model->rowCount();
  std::vector<ExportRow> block;
  for (int first = 0; first < rows; first += kExportBlock) {
    block.clear();
    for (int r = first; r < std::min(rows, first + kExportBlock); ++r)
      block.push_back({Local8(model->Text(r, 0)), Local8(model->Text(r, 1))});
    const std::string text = ExportText(headers, block);
    // Only the part after the repeated header is written, so the file holds the header once;
    // 10,000 rows go out as blocks of 4096, 4096 and 1808 rows.
    const qint64 length = qint64(text.size() - headerLine.size());
    if (file.write(text.data() + headerLine.size(), length) != length)
      return fail(QStringLiteral("Cannot write"));
  }
  // The target is replaced only here; if commit fails, the previous file stays.
  if (!file.commit()) {
    dialogs_.Message(
        this,
        QStringLiteral("Cannot write ") + fileName + QStringLiteral(": ") + file.errorString(),
        QStringLiteral("Quarvel"), Dialogs::Icon::Error);
    return;
  }
  dialogs_.Message(this, QStringLiteral("OK"), QStringLiteral("Quarvel"), Dialogs::Icon::None);
}

}  // namespace quarvel
