#pragma once
// Ranking with equal positions, shared by the scoring engine and the medal count.

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

#include "model/rule_set.h"

namespace vb {

// Comparison where the higher value ranks ahead: the sign of b − a. Values that are not
// ordered (NaN) compare equal, so the next criterion decides.
inline int higherFirst(double a, double b) {
    return b > a ? 1 : (b < a ? -1 : 0);
}
inline int lowerFirst(double a, double b) {
    return higherFirst(b, a);
}

// One position per item, in the order of `items`. `compare(a, b)` is negative when a ranks
// ahead of b, positive when behind and 0 when equal. Items that stay equal share the first
// position of their run (`shared`) or get the mean of its first and last (`averaged`).
template <class T, class Compare>
std::vector<double> rankWithTies(const std::vector<T>& items, Compare compare, EqualPositions equal) {
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    auto before = [&](std::size_t a, std::size_t b) { return compare(items[a], items[b]) < 0; };
    if (order.size() <= 16) {
        // Sub-zones are small: a stable insertion sort spares stable_sort's buffer.
        for (std::size_t i = 1; i < order.size(); ++i) {
            std::size_t item = order[i];
            std::size_t j = i;
            for (; j > 0 && before(item, order[j - 1]); --j) order[j] = order[j - 1];
            order[j] = item;
        }
    } else {
        std::stable_sort(order.begin(), order.end(), before);
    }

    std::vector<double> positions(items.size());
    for (std::size_t first = 0; first < order.size();) {
        std::size_t last = first;
        while (last + 1 < order.size() && compare(items[order[first]], items[order[last + 1]]) == 0) ++last;
        double position = equal == EqualPositions::averaged ? static_cast<double>(first + last + 2) / 2
                                                            : static_cast<double>(first + 1);
        for (std::size_t k = first; k <= last; ++k) positions[order[k]] = position;
        first = last + 1;
    }
    return positions;
}

}  // namespace vb
