#include "login_limiter.h"

#include <cctype>

namespace vb::site {

namespace {
// Bounds the memory a flood of made-up names can take; old entries go first.
constexpr std::size_t kPruneAbove = 10000;
}  // namespace

LoginLimiter::LoginLimiter(int maxFailures, Clock::duration blockTime)
    : maxFailures_(maxFailures), blockTime_(blockTime) {}

std::string LoginLimiter::keyOf(const std::string& name, const std::string& address) {
    // Account names compare without ASCII case, so guesses in another case count alike.
    std::string key;
    for (char c : name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key + '\n' + address;
}

bool LoginLimiter::blocked(const std::string& name, const std::string& address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto it = failures_.find(keyOf(name, address));
    return it != failures_.end() && now < it->second.blockedUntil;
}

void LoginLimiter::recordFailure(const std::string& name, const std::string& address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (failures_.size() > kPruneAbove) forgetOld(now);
    auto& f = failures_[keyOf(name, address)];
    if (f.count == 0 || now - f.first > blockTime_) {
        f.count = 0;
        f.first = now;
    }
    if (++f.count >= maxFailures_) {
        f.blockedUntil = now + blockTime_;
        f.count = 0;
    }
}

void LoginLimiter::recordSuccess(const std::string& name, const std::string& address) {
    std::lock_guard lock(mutex_);
    failures_.erase(keyOf(name, address));
}

void LoginLimiter::forgetOld(Clock::time_point now) {
    std::erase_if(failures_, [&](const auto& item) {
        return now >= item.second.blockedUntil && now - item.second.first > blockTime_;
    });
}

}  // namespace vb::site
