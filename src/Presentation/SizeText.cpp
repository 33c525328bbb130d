#include "Presentation/SizeText.h"

namespace quarvel {

QLocale DisplayLocale() {
  return DisplayLocale(QLocale());
}

QLocale DisplayLocale(const QLocale& system) {
  QLocale locale = system;
  // The C locale writes numbers without group separators; such users get the English
  // (United States) separators instead.
  if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
  locale.setNumberOptions(QLocale::DefaultNumberOptions);
  return locale;
}

std::string FormatNumber(double value, int decimals, const QLocale& locale) {
  QLocale withGroups = locale;
  withGroups.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
  // A value that rounds to zero is written without a minus sign.
  if (value < 0 &&
      withGroups.toString(-value, 'f', decimals) == withGroups.toString(0.0, 'f', decimals))
    value = 0;
  return withGroups.toString(value, 'f', decimals).toStdString();
}

std::string SizeText(int64_t bytes, char unit, const QLocale& locale) {
  const double size = double(bytes);
  switch (unit) {
    case 'K':
      return FormatNumber(size / 1024, 1, locale);
    case 'M':
      return FormatNumber(size / 1024 / 1024, 1, locale);
    case 'G':
      return FormatNumber(size / 1024 / 1024 / 1024, 2, locale);
    default:
      return FormatNumber(size, 0, locale);
  }
}

std::string FragmentText(int32_t fragments, const QLocale& locale) {
  return FormatNumber(double(fragments), 0, locale);
}

std::string SizeHeader(char unit) {
  return std::string("Size [") + unit + "]";
}

}  // namespace quarvel
