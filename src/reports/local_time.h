#pragma once
// The calendar time in the computer's time zone: each platform has its own thread-safe call.

#include <ctime>

namespace vb {

std::tm localTime(std::time_t when);

}  // namespace vb
