// The result grid: its layout, the fill from the chosen order, the header row that chooses
// the order, and the mouse handling that selects a row and opens the pop-up menu.
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>

#include "Presentation/GridRows.h"
#include "Presentation/SizeText.h"
#include "fQuarvel/GridModel.h"
#include "fQuarvel/MainWindow.h"

namespace quarvel {
namespace {

// One row takes 16 pixels: 15 for the cell and one for the line.
constexpr int kRowHeight = 16;
constexpr int kSizeColumnWidth = 100;
constexpr int kFragmentColumnWidth = 50;
constexpr int kNameColumnMargin = 155;
constexpr int kHeaderPadding = 4;

// Cells with a line at their right edge only: vertical lines between all cells, no
// horizontal lines between data rows.
class CellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem cell = option;
    cell.rect.adjust(2, 0, -1, 0);
    // A cell's background fills its whole rectangle, padding included.
    painter->fillRect(option.rect, (option.state & QStyle::State_Selected)
                                       ? option.palette.highlight()
                                       : index.data(Qt::BackgroundRole).value<QBrush>());
    QStyledItemDelegate::paint(painter, cell, index);
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
  }
};

}  // namespace

void TForm1::BuildGrid() {
  grd = new QTableView(this);
  grd->setObjectName(QStringLiteral("grd"));
  model = new TGridModel(grd);
  grd->setModel(model);
  grd->setItemDelegate(new CellDelegate(grd));
  grd->setShowGrid(false);
  grd->setWordWrap(false);
  grd->setSelectionBehavior(QAbstractItemView::SelectItems);
  grd->setSelectionMode(QAbstractItemView::ContiguousSelection);
  grd->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                       QAbstractItemView::AnyKeyPressed);
  grd->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grd->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grd->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

  QHeaderView* rows = grd->verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setMinimumSectionSize(kRowHeight);
  rows->setDefaultSectionSize(kRowHeight);

  QHeaderView* header = grd->horizontalHeader();
  header->setSectionsClickable(false);
  header->setHighlightSections(false);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setStretchLastSection(false);
  header->setMinimumSectionSize(0);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  setCentralWidget(grd);
  model->SetRows({}, TopCount);

  // Widths are set once; the columns keep them when the window is resized.
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grd);
  const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, grd);
  // The fragment column is widened to show its whole header in fonts wider than the
  // classic 8-point one; the name column gives up the difference.
  const int fragmentWidth = std::max(
      kFragmentColumnWidth,
      header->fontMetrics().horizontalAdvance(QStringLiteral("Fragments")) + 2 * kHeaderPadding);
  grd->setColumnWidth(
      0, width() - scrollBar - border - kNameColumnMargin - (fragmentWidth - kFragmentColumnWidth));
  grd->setColumnWidth(1, kSizeColumnWidth);
  grd->setColumnWidth(2, fragmentWidth);
  grd->setColumnWidth(3, 0);
  grd->setColumnHidden(TGridModel::kCompressionColumn, true);
  grd->setCurrentIndex(model->index(0, 0));

  grd->viewport()->installEventFilter(this);
  header->viewport()->installEventFilter(this);
  connect(grd->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { grdClick(); });
  connect(grd, &QTableView::clicked, this, [this] { grdClick(); });
}

void TForm1::FillGrid() {
  if (DriveRoot.empty()) {
    dialogs_.Beep();
    return;
  }
  // During a scan the orders do not belong to the catalogue being built; the scan's own
  // fill follows when it ends.
  if (scanning_) return;
  setWindowTitle(QStringLiteral("Quarvel - ") + QString::fromLocal8Bit(DriveRoot));
  const std::string drivePrefix = DriveRoot.substr(0, 2);
  std::vector<GridRow> rows;
  if (Files && Orders.Source == Files.get()) {
    const TIntegerArray& order = SortColumn == kOrderByName   ? Orders.NameOrder
                                 : SortColumn == kOrderBySize ? Orders.SizeOrder
                                                              : Orders.FragmentOrder;
    // Rows past the catalogue's end are empty anyway; they need not be built.
    rows = FillGridRows(*Files, order, std::min(TopCount, Files->Count), drivePrefix, SizeUnit,
                        DisplayLocale());
  }
  model->SetRows(rows, TopCount);
}

void TForm1::RefreshView() {
  UpdateSizeHeader();
  FillGrid();
}

void TForm1::UpdateSizeHeader() {
  model->SetHeader(1, QString::fromLatin1(SizeHeader(SizeUnit)));
}

int TForm1::CurrentRow() const {
  const QModelIndex current = grd->currentIndex();
  return current.isValid() ? current.row() + 1 : 0;
}

QString TForm1::CellText(int row, int column) const {
  return model->Text(row - 1, column);
}

void TForm1::grdClick() {
  // The text of the cell at the top-left corner of the selection.
  const QModelIndexList selected = grd->selectionModel()->selectedIndexes();
  QModelIndex corner = grd->currentIndex();
  for (const QModelIndex& index : selected) {
    if (!corner.isValid() || index.row() < corner.row() ||
        (index.row() == corner.row() && index.column() < corner.column()))
      corner = index;
  }
  if (corner.isValid()) SetStatusText(model->Text(corner.row(), corner.column()));
}

void TForm1::grdMouseDown(const QPoint& position) {
  const int row = grd->rowAt(position.y());
  if (row < 0) return;  // below the last row: the current row stays
  const QModelIndex current = grd->currentIndex();
  if (current.isValid() && current.row() == row) return;  // a range selection stays too
  const int column = current.isValid() ? current.column() : 0;
  grd->selectionModel()->setCurrentIndex(model->index(row, column),
                                         QItemSelectionModel::ClearAndSelect);
}

void TForm1::grdMouseUp(Qt::MouseButton button, const QPoint& position,
                        const QPoint& globalPosition, bool onHeader) {
  if (button == Qt::RightButton) {
    popup->popup(globalPosition);
    return;
  }
  if (button != Qt::LeftButton || !onHeader) return;
  // The order is chosen by where the release falls against the columns' present widths.
  const int x = position.x();
  SortColumn = kOrderByName;
  if (x > grd->columnWidth(0)) SortColumn = kOrderBySize;
  if (x > grd->columnWidth(0) + grd->columnWidth(1)) SortColumn = kOrderByFragments;
  RefreshView();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  const bool onGrid = watched == grd->viewport();
  const bool onHeader = watched == grd->horizontalHeader()->viewport();
  if (!onGrid && !onHeader) return QMainWindow::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::RightButton) {
      if (onGrid) grdMouseDown(mouse->position().toPoint());
      return true;
    }
  } else if (event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint position = mouse->position().toPoint();
    const QPoint global = mouse->globalPosition().toPoint();
    grdMouseUp(mouse->button(), position, global, onHeader);
    // The header still finishes a drag of a column border; the right button is all ours.
    return mouse->button() == Qt::RightButton;
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace quarvel
