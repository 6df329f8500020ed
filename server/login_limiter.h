#pragma once
// Slows down password guessing: a user name from one address gets a number of log-in attempts,
// after which further log-ins for that pair are refused for a while, right password or not.

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vb::site {

class LoginLimiter {
  public:
    using Clock = std::chrono::steady_clock;

    explicit LoginLimiter(int maxAttempts = 5, Clock::duration blockTime = std::chrono::minutes(15));

    // Counts an attempt for the pair when it arrives, before the password is checked, so that
    // a burst cannot get past the limit while the hashes are still being computed. False: refused.
    bool tryAttempt(const std::string& name, const std::string& address,
                    Clock::time_point now = Clock::now());
    // A right password: the pair starts again with a clean count.
    void recordSuccess(const std::string& name, const std::string& address);

  private:
    struct Attempts {
        int count = 0;
        Clock::time_point first;
        Clock::time_point blockedUntil;
    };
    static std::string keyOf(const std::string& name, const std::string& address);
    void forgetOld(Clock::time_point now);

    const int maxAttempts_;
    const Clock::duration blockTime_;
    std::mutex mutex_;
    std::unordered_map<std::string, Attempts> attempts_;
};

}  // namespace vb::site
