/*
 * Drives LoginLimiter with explicit time points, so no test waits: a name from one address gets
 * five attempts, all spellings of a name count as one, and old attempts or a recorded success
 * start the count over.
 */
#include "login_limiter.h"

#include <gtest/gtest.h>

namespace vb::site {
namespace {

using namespace std::chrono_literals;

TEST(LoginLimiter, FiveAttemptsThenTheNameFromThatAddressWaitsFifteenMinutes) {
    struct Step {
        LoginLimiter::Clock::duration at;
        const char* name;
        const char* address;
        bool allowed;
    } steps[] = {
        {0s, "Sam", "10.0.0.1", true},
        {1s, "sam", "10.0.0.1", true},
        {2s, "SAM", "10.0.0.1", true},                 // other spellings are the same name
        {3s, "\uFF53\uFF41\uFF4D", "10.0.0.1", true},  // full-width "sam"
        {4s, "sam", "10.0.0.1", true},
        {5s, "sam", "10.0.0.1", false},
        {5s, "sam", "10.0.0.2", true},  // another address
        {5s, "sue", "10.0.0.1", true},  // another name
        {4s + 15min - 1s, "sam", "10.0.0.1", false},
        {4s + 15min, "sam", "10.0.0.1", true},
    };
    // Traced through the table: the attempts at 0 to 4 s use up the five, the sixth at 5 s is
    // refused, and the block lasts fifteen minutes from the fifth, so 4 s + 15 min - 1 s is still
    // refused and 4 s + 15 min is let through.
    LoginLimiter limiter;
    const auto t0 = LoginLimiter::Clock::now();
    for (const auto& s : steps)
        EXPECT_EQ(limiter.tryAttempt(s.name, s.address, t0 + s.at), s.allowed)
            << s.name << " " << s.address << " at " << std::chrono::duration_cast<std::chrono::seconds>(s.at);
}

TEST(LoginLimiter, OldAttemptsAndASuccessStartTheCountAgain) {
    LoginLimiter limiter;
    const auto t0 = LoginLimiter::Clock::now();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(limiter.tryAttempt("sam", "a", t0));
    // The first four are too old to count: five more in the new window, then no more.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(limiter.tryAttempt("sam", "a", t0 + 16min));
    EXPECT_FALSE(limiter.tryAttempt("sam", "a", t0 + 16min));

    LoginLimiter cleared;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(cleared.tryAttempt("sam", "a", t0));
    // The success is recorded as "Sam", yet it clears the count kept for "sam".
    cleared.recordSuccess("Sam", "a");
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(cleared.tryAttempt("sam", "a", t0));
    EXPECT_FALSE(cleared.tryAttempt("sam", "a", t0));
}

}  // namespace
}  // namespace vb::site
