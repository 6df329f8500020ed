#pragma once
// The two number forms used for display, the same in both languages: decimal point ".",
// no thousands separator.

#include <string>

namespace vb {

// Points, positions and percentages: a whole number plain (7); any other value rounded to
// `decimals` places with trailing zeros and a dangling point removed (7.5, 7.33, 0.001 → 0).
std::string formatNumber(double value, int decimals = 2);

// Weights: fixed-point with exactly `decimals` places (12 with 3 → 12.000).
std::string formatWeight(double value, int decimals);

}  // namespace vb
