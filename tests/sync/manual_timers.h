#pragma once
// Test-only: timers on a clock that the test moves by hand, in place of the wall clock.
// advance(ms) moves the clock and fires, in time order and at their own moments, the timers
// that fall due on the way (a repeating one as often as it does); nothing fires otherwise.
//
//     timers.advance(1400);  // no pass yet
//     timers.advance(100);   // the pass 1500 ms after the save starts now

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "sync/timer_source.h"

namespace vb::test {

class ManualTimers : public TimerSource {
  public:
    ManualTimers() = default;
    ManualTimers(const ManualTimers&) = delete;
    ManualTimers& operator=(const ManualTimers&) = delete;

    std::unique_ptr<Timer> makeTimer(Repeat repeat, std::function<void()> timeout) override {
        return std::make_unique<ManualTimer>(*this, repeat, std::move(timeout));
    }

    // Moves the clock by `ms` (0 fires what is due now).
    void advance(std::int64_t ms) {
        const std::int64_t end = now_ + ms;
        // The set of timers may change in every call: look afresh each time.
        while (ManualTimer* next = nextDue(end)) {
            now_ = next->due;
            if (next->repeat == Repeat::every) {
                next->due += next->delay;
                next->sequence = ++started_;
            } else {
                next->running = false;
            }
            std::function<void()> timeout = next->timeout;  // the call may destroy the timer
            timeout();
        }
        now_ = end;
    }
    // How many timers run (started and not stopped, or repeating).
    int running() const {
        return static_cast<int>(
            std::count_if(timers_.begin(), timers_.end(), [](const ManualTimer* t) { return t->running; }));
    }

  private:
    struct ManualTimer final : Timer {
        ManualTimer(ManualTimers& clock, Repeat repeat, std::function<void()> timeout)
            : clock(clock), repeat(repeat), timeout(std::move(timeout)) {
            clock.timers_.push_back(this);
        }
        ~ManualTimer() override { std::erase(clock.timers_, this); }
        void start(int delayMs) override {
            if (repeat == Repeat::every && delayMs <= 0)
                throw std::invalid_argument("a repeating timer needs a delay");
            delay = delayMs;
            due = clock.now_ + delayMs;
            running = true;
            sequence = ++clock.started_;
        }
        void stop() override { running = false; }

        ManualTimers& clock;
        Repeat repeat;
        std::function<void()> timeout;
        bool running = false;
        std::int64_t delay = 0;
        std::int64_t due = 0;
        std::uint64_t sequence = 0;  // timers due at the same moment fire in the order they were started
    };

    // The running timer that falls due first, no later than `end`.
    ManualTimer* nextDue(std::int64_t end) const {
        ManualTimer* first = nullptr;
        for (ManualTimer* t : timers_)
            if (t->running && t->due <= end &&
                (!first || t->due < first->due || (t->due == first->due && t->sequence < first->sequence)))
                first = t;
        return first;
    }

    std::int64_t now_ = 0;
    std::uint64_t started_ = 0;
    std::vector<ManualTimer*> timers_;
};

}  // namespace vb::test
