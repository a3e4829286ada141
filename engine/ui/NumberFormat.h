#pragma once

#include <locale>
#include <string>

namespace engine {

// Numbers written for the player, with the decimal separator of a locale (the user's by
// default, so a comma may separate the decimals). No digit grouping.
class NumberFormat {
public:
    explicit NumberFormat(const std::locale& locale);
    // The locale of the user's environment; the plain "C" one when it names a locale that
    // is not installed.
    static const NumberFormat& user();

    char decimalSeparator() const { return decimal_; }
    // Fixed-point with `digits` (0..15) after the separator, rounded: 59.94 -> "59.9".
    // NaN gives "NaN", infinities "Infinity" and "-Infinity".
    std::string fixed(double value, int digits) const;
    // Plain decimal with a minus sign when negative.
    std::string integer(long long value) const;

private:
    char decimal_ = '.';
};

}  // namespace engine
