#include "login_limiter.h"

#include "site_store.h"

namespace vb::site {

namespace {
// Bounds the memory a flood of made-up names can take; old entries go first.
constexpr std::size_t kPruneAbove = 10000;
}  // namespace

LoginLimiter::LoginLimiter(int maxAttempts, Clock::duration blockTime)
    : maxAttempts_(maxAttempts), blockTime_(blockTime) {}

std::string LoginLimiter::keyOf(const std::string& name, const std::string& address) {
    // Guesses in any spelling the log-in takes for the same name count alike.
    return userNameKey(name) + '\n' + address;
}

bool LoginLimiter::tryAttempt(const std::string& name, const std::string& address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (attempts_.size() > kPruneAbove) forgetOld(now);
    auto& a = attempts_[keyOf(name, address)];
    if (now < a.blockedUntil) return false;
    if (a.count == 0 || now - a.first > blockTime_) {
        a.count = 0;
        a.first = now;
    }
    if (++a.count >= maxAttempts_) {
        a.blockedUntil = now + blockTime_;
        a.count = 0;
    }
    return true;
}

void LoginLimiter::recordSuccess(const std::string& name, const std::string& address) {
    std::lock_guard lock(mutex_);
    attempts_.erase(keyOf(name, address));
}

void LoginLimiter::forgetOld(Clock::time_point now) {
    std::erase_if(attempts_, [&](const auto& item) {
        return now >= item.second.blockedUntil && now - item.second.first > blockTime_;
    });
}

}  // namespace vb::site
