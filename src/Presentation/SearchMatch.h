// The search of the grid's name column: case-insensitive containment by the rules of the
// user's locale, and the order in which rows are tried (wrap-around, current row last).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quarvel {

// Whether cellText contains searchText ignoring case. An empty search text matches nothing,
// and an empty cell is matched by no text.
bool SearchMatches(const std::string& cellText, const std::string& searchText);

// Rows are 1 .. rowCount-1 (row 0 is the header). Returns the first row from `current` in
// the direction given that matches, the current row tested last; -1 when none does.
int32_t SearchRows(int32_t rowCount, int32_t current, bool down,
                   const std::function<bool(int32_t)>& rowMatches);

}  // namespace quarvel
