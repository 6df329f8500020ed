#include "text/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "model/json.h"

namespace vb {
namespace {

// Number.prototype.toFixed leaves these ranges to exponent form or to a range error.
constexpr double kFixedLimit = 1e21;
constexpr int kMaxDecimals = 100;

// |value| in fixed-point form, rounded on its exact binary value with halves away from zero
// as toFixed rounds (0.125 → 0.13, 2.5 → 3; 1.005 is really 1.00499… → 1.00).
std::string fixedMagnitude(double magnitude, int decimals) {
    // An exact half at the last kept place is an odd multiple of 2^-(decimals+1); to_chars
    // would round it to even, so move it one step up first.
    const double scaled = std::ldexp(magnitude, decimals + 1);
    if (scaled == std::floor(scaled) && std::fmod(scaled, 2.0) == 1.0)
        magnitude = std::nextafter(magnitude, std::numeric_limits<double>::infinity());
    char buffer[24 + kMaxDecimals];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

// As String(value) writes NaN and the infinities.
std::string nonFiniteText(double value) {
    if (std::isnan(value)) return "NaN";
    return value > 0 ? "Infinity" : "-Infinity";
}

}  // namespace

std::string formatWeight(double value, int decimals) {
    if (!std::isfinite(value)) return nonFiniteText(value);
    if (std::abs(value) >= kFixedLimit) return formatJsNumber(value);
    std::string text = fixedMagnitude(std::abs(value), std::clamp(decimals, 0, kMaxDecimals));
    // No "-0.000": a value that rounds to zero shows as zero.
    if (std::signbit(value) && text.find_first_not_of("0.") != std::string::npos) text.insert(0, 1, '-');
    return text;
}

std::string formatNumber(double value, int decimals) {
    if (!std::isfinite(value)) return nonFiniteText(value);
    if (value == std::trunc(value)) return formatJsNumber(value);
    std::string text = formatWeight(value, decimals);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

}  // namespace vb
