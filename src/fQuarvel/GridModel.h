// The texts of the result grid: a header per column and TopCount data rows of four cells
// (name, size, fragments, compression mark). Rows past the last written one are empty; cells
// can be edited in place and keep the edit until the next fill.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <unordered_map>
#include <vector>

#include "Presentation/GridRows.h"

namespace quarvel {

class TGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kColumns = 4;
  static constexpr int kCompressionColumn = 3;
  using Row = std::array<QString, kColumns>;

  explicit TGridModel(QObject* parent = nullptr);

  // Replaces every data row: the written rows first, then empty rows up to rowCount.
  void SetRows(const std::vector<GridRow>& written, int rowCount);
  void SetHeader(int column, const QString& text);
  QString Header(int column) const { return headers_[size_t(column)]; }
  // Text of a data cell (rows from 0; the grid's row 1 is row 0 here).
  QString Text(int row, int column) const;
  // Whether the row belongs to a compressed file (its hidden column holds "C").
  bool IsCompressedRow(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  const Row* FindRow(int row) const;

  std::array<QString, kColumns> headers_;
  std::vector<Row> written_;                  // the rows the last fill wrote
  std::unordered_map<int, Row> editedEmpty_;  // in-place edits of rows past the written ones
  int rowCount_ = 0;
};

}  // namespace quarvel
