// The texts of the size and fragment columns: numbers with the separators of the user's
// locale, sizes in bytes, kilobytes, megabytes or gigabytes.
#pragma once

#include <cstdint>
#include <string>

#include <QLocale>

namespace quarvel {

// The locale whose separators the texts use: the user's locale, or English (United States)
// separators when the user's locale is the bare C/POSIX locale, which has none.
QLocale DisplayLocale();
// The same choice for a given system locale.
QLocale DisplayLocale(const QLocale& system);

// Fixed-point text of value rounded to `decimals` decimals, with the locale's thousands and
// decimal separators (the "%.0n", "%.1n", "%.2n" patterns).
std::string FormatNumber(double value, int decimals, const QLocale& locale);

// Size text of a byte count in unit 'B', 'K', 'M' or 'G'.
std::string SizeText(int64_t bytes, char unit, const QLocale& locale);

// Text of a fragment count.
std::string FragmentText(int32_t fragments, const QLocale& locale);

// Header of the size column: "Size [" unit "]".
std::string SizeHeader(char unit);

}  // namespace quarvel
