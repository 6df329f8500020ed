#include "login_limiter.h"

#include <gtest/gtest.h>

namespace vb::site {
namespace {

using namespace std::chrono_literals;

TEST(LoginLimiter, FiveFailuresBlockTheNameFromThatAddressForFifteenMinutes) {
    LoginLimiter limiter;
    const auto t0 = LoginLimiter::Clock::now();
    for (int i = 0; i < 4; ++i) limiter.recordFailure("Sam", "10.0.0.1", t0 + i * 1s);
    EXPECT_FALSE(limiter.blocked("sam", "10.0.0.1", t0 + 5s));
    limiter.recordFailure("SAM", "10.0.0.1", t0 + 5s);
    EXPECT_TRUE(limiter.blocked("sam", "10.0.0.1", t0 + 6s));
    EXPECT_TRUE(limiter.blocked("sam", "10.0.0.1", t0 + 5s + 14min));
    EXPECT_FALSE(limiter.blocked("sam", "10.0.0.1", t0 + 5s + 15min));
    EXPECT_FALSE(limiter.blocked("sam", "10.0.0.2", t0 + 6s));
    EXPECT_FALSE(limiter.blocked("sue", "10.0.0.1", t0 + 6s));
}

TEST(LoginLimiter, OldFailuresAndASuccessStartTheCountAgain) {
    LoginLimiter limiter;
    const auto t0 = LoginLimiter::Clock::now();
    for (int i = 0; i < 4; ++i) limiter.recordFailure("sam", "a", t0);
    limiter.recordFailure("sam", "a", t0 + 16min);  // the first four are too old to count
    EXPECT_FALSE(limiter.blocked("sam", "a", t0 + 16min));
    for (int i = 0; i < 3; ++i) limiter.recordFailure("sam", "a", t0 + 16min);
    limiter.recordSuccess("sam", "a");
    limiter.recordFailure("sam", "a", t0 + 17min);
    EXPECT_FALSE(limiter.blocked("sam", "a", t0 + 17min));
}

}  // namespace
}  // namespace vb::site
