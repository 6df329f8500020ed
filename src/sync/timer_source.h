#pragma once
// Where the sync engine's delays come from: Qt's timers in the program; in tests a clock
// that the test moves by hand, so that no test waits on the wall clock.

#include <functional>
#include <memory>

namespace vb {

// One timer. start() calls its function `delayMs` later, once or (repeating) every `delayMs`
// until stop(); starting a running timer starts it anew.
class Timer {
  public:
    virtual ~Timer() = default;
    virtual void start(int delayMs) = 0;
    virtual void stop() = 0;
};

class TimerSource {
  public:
    enum class Repeat { once, every };

    virtual ~TimerSource() = default;
    // A stopped timer that calls `timeout` on the thread that made it.
    virtual std::unique_ptr<Timer> makeTimer(Repeat repeat, std::function<void()> timeout) = 0;
};

// Qt's timers (a QTimer each); one source for the whole program.
TimerSource& qtTimers();

}  // namespace vb
