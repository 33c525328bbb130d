/*
 * Serves the result grid's texts to a view as a flat table of four columns. SetRows changes the
 * row count with the matching insert or remove notifications, copies the written rows as Qt
 * strings and drops earlier edits. Rows past the written ones take no storage until edited;
 * FindRow looks in written_ first and in editedEmpty_ after. data derives colour and alignment
 * from the texts, so editing the compression cell recolours its row.
 */
#include "fQuarvel/GridModel.h"

#include <QBrush>
#include <QColor>

namespace quarvel {
namespace {

QString CellText(const std::string& text) {
  // Cell texts are decoded with the local 8-bit encoding.
  return QString::fromLocal8Bit(text);
}

}  // namespace

TGridModel::TGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void TGridModel::SetRows(const std::vector<GridRow>& written, int rowCount) {
  // Size changes are only announced at the tail, e.g. going from 1000 to 500 rows removes rows 500
  // to 999.
  if (rowCount > rowCount_) {
    beginInsertRows({}, rowCount_, rowCount - 1);
    rowCount_ = rowCount;
    endInsertRows();
  } else if (rowCount < rowCount_) {
    beginRemoveRows({}, rowCount, rowCount_ - 1);
    rowCount_ = rowCount;
    endRemoveRows();
  }
  written_.clear();
  written_.reserve(std::min<size_t>(written.size(), size_t(rowCount)));
  for (const GridRow& r : written) {
    // Written rows beyond rowCount are never stored.
    if (int(written_.size()) == rowCount) break;
    // Rows past the last file come as empty rows; they need no storage.
    if (r.CatalogueIndex < 0 && r.Name.empty()) break;
    written_.push_back(
        {CellText(r.Name), CellText(r.Size), CellText(r.Fragments), CellText(r.Compression)});
  }
  // Edits of empty rows are lost on each fill, even when the row count stays the same.
  editedEmpty_.clear();
  // The whole table is reported as changed, since kept rows keep their indices but may hold new
  // text.
  if (rowCount_ > 0) emit dataChanged(index(0, 0), index(rowCount_ - 1, kColumns - 1));
}

void TGridModel::SetHeader(int column, const QString& text) {
  // column is not range-checked and must be 0 to 3.
  headers_[size_t(column)] = text;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

const TGridModel::Row* TGridModel::FindRow(int row) const {
  if (row < 0 || row >= rowCount_) return nullptr;
  if (size_t(row) < written_.size()) return &written_[size_t(row)];
  auto it = editedEmpty_.find(row);
  return it == editedEmpty_.end() ? nullptr : &it->second;
}

QString TGridModel::Text(int row, int column) const {
  const Row* r = FindRow(row);
  // Missing rows and out-of-range columns read as empty text.
  return r && column >= 0 && column < kColumns ? (*r)[size_t(column)] : QString();
}

bool TGridModel::IsCompressedRow(int row) const {
  // Empty rows carry no mark, so they draw black.
  return Text(row, kCompressionColumn) == QLatin1String("C");
}

int TGridModel::rowCount(const QModelIndex& parent) const {
  // Flat table: no item has children.
  return parent.isValid() ? 0 : rowCount_;
}

int TGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return Text(index.row(), index.column());
    case Qt::ForegroundRole:
      // Every cell of a compressed file's row is blue.
      return QBrush(IsCompressedRow(index.row()) ? QColor(0, 0, 255) : QColor(Qt::black));
    case Qt::BackgroundRole:
      return QBrush(Qt::white);
    case Qt::TextAlignmentRole:
      // Numbers right-aligned, names left-aligned.
      return QVariant::fromValue(
          Qt::Alignment(index.column() >= 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    default:
      return {};
  }
}

bool TGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  const int row = index.row();
  Row* r = nullptr;
  if (size_t(row) < written_.size()) {
    r = &written_[size_t(row)];
  } else {
    // operator[] creates an empty row on its first edit, and the row lives until the next SetRows.
    r = &editedEmpty_[row];
  }
  (*r)[size_t(index.column())] = value.toString();
  // A change of the compression mark recolours the whole row.
  emit dataChanged(this->index(row, 0), this->index(row, kColumns - 1));
  return true;
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
  // Headers stay left-aligned even over the right-aligned number columns.
  if (role == Qt::DisplayRole) return headers_[size_t(section)];
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
  return {};
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Every valid cell, empty rows included, can be edited.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

}  // namespace quarvel
