/*
 * Converts a time to local calendar fields with the POSIX reentrant localtime_r.
 */
#include "reports/local_time.h"

namespace vb {

std::tm localTime(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return local;
}

}  // namespace vb
