/*
 * Implements the name-column search: a case-insensitive substring test by the display locale's
 * rules, and a wrap-around walk over the grid rows that starts beside the current row and tests
 * that row last.
 */
#include "Presentation/SearchMatch.h"

#include <QLocale>
#include <QString>

#include "Presentation/SizeText.h"

namespace quarvel {

bool SearchMatches(const std::string& cellText, const std::string& searchText) {
  if (searchText.empty() || cellText.empty()) return false;
  const QLocale locale = DisplayLocale();
  // Both texts are upper-cased with the same locale, so case is ignored by that locale's rules.
  const QString cell = locale.toUpper(QString::fromStdString(cellText));
  const QString search = locale.toUpper(QString::fromStdString(searchText));
  return cell.contains(search);
}

int32_t SearchRows(int32_t rowCount, int32_t current, bool down,
                   const std::function<bool(int32_t)>& rowMatches) {
  const int32_t last = rowCount - 1;
  if (last < 1) return -1;
  // Example: rowCount 5 gives rows 1 to 4; from current 2, down tries 3, 4, then 1, 2, and up
  // tries 1, then 4, 3, 2.
  if (down) {
    for (int32_t r = current + 1; r <= last; ++r)
      if (r >= 1 && rowMatches(r)) return r;
    for (int32_t r = 1; r <= current && r <= last; ++r)
      if (rowMatches(r)) return r;
  } else {
    for (int32_t r = current - 1; r >= 1; --r)
      if (r <= last && rowMatches(r)) return r;
    for (int32_t r = last; r >= current && r >= 1; --r)
      if (rowMatches(r)) return r;
  }
  return -1;
}

}  // namespace quarvel
