/*
 * Converts a time to local calendar fields with localtime_s, which takes the result first and the
 * time second.
 */
#include "reports/local_time.h"

namespace vb {

std::tm localTime(std::time_t when) {
    std::tm local{};
    localtime_s(&local, &when);
    return local;
}

}  // namespace vb
