#pragma once
// Slows down password guessing: after a number of failed log-ins for one user name from one
// address, further log-ins for that pair are refused for a while, right password or not.

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vb::site {

class LoginLimiter {
  public:
    using Clock = std::chrono::steady_clock;

    explicit LoginLimiter(int maxFailures = 5, Clock::duration blockTime = std::chrono::minutes(15));

    bool blocked(const std::string& name, const std::string& address, Clock::time_point now = Clock::now());
    void recordFailure(const std::string& name, const std::string& address,
                       Clock::time_point now = Clock::now());
    void recordSuccess(const std::string& name, const std::string& address);

  private:
    struct Failures {
        int count = 0;
        Clock::time_point first;
        Clock::time_point blockedUntil;
    };
    static std::string keyOf(const std::string& name, const std::string& address);
    void forgetOld(Clock::time_point now);

    const int maxFailures_;
    const Clock::duration blockTime_;
    std::mutex mutex_;
    std::unordered_map<std::string, Failures> failures_;
};

}  // namespace vb::site
