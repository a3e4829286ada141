/*
 * Formats numbers without using the locale for anything but the decimal separator, which is read
 * once when the format is constructed.
 */
#include "engine/ui/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace engine {

NumberFormat::NumberFormat(const std::locale& locale)
    : decimal_(std::use_facet<std::numpunct<char>>(locale).decimal_point()) {}

const NumberFormat& NumberFormat::user() {
    static const NumberFormat format = [] {
        try {
            // The constructor of std::locale throws when the environment names an unknown locale.
            return NumberFormat(std::locale(""));
        } catch (const std::exception&) {
            return NumberFormat(std::locale::classic());
        }
    }();
    return format;
}

std::string NumberFormat::fixed(double value, int digits) const {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    digits = std::clamp(digits, 0, 15);
    // Room for the largest double: 309 digits, a sign, a point and 15 decimals make 326
    // characters.
    char buf[400];
    // to_chars ignores every locale: the separator is put in below.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits);
    std::string out(buf, res.ptr);
    if (out == "-0" || out.rfind("-0.", 0) == 0) {
        // -0.04 with one digit comes out as "-0.0" and loses its sign; "-0.5" keeps it, because
        // the 5 is found.
        if (out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);  // no "-0.0"
    }
    const size_t dot = out.find('.');
    if (dot != std::string::npos) out[dot] = decimal_;
    return out;
}

std::string NumberFormat::integer(long long value) const { return std::to_string(value); }

}  // namespace engine
