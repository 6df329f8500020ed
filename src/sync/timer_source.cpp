/*
 * Backs TimerSource with Qt: each timer it makes owns a QTimer, single-shot for Repeat::once and
 * repeating otherwise, whose timeout calls the given function.
 */
#include "sync/timer_source.h"

#include <QTimer>

namespace vb {
namespace {

class QtTimer final : public Timer {
  public:
    QtTimer(TimerSource::Repeat repeat, std::function<void()> timeout) {
        timer_.setSingleShot(repeat == TimerSource::Repeat::once);
        // The QTimer itself is the connection's context, so destroying the Timer also drops the
        // connection.
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(timeout));
    }
    void start(int delayMs) override { timer_.start(delayMs); }
    void stop() override { timer_.stop(); }

  private:
    QTimer timer_;
};

class QtTimerSource final : public TimerSource {
  public:
    std::unique_ptr<Timer> makeTimer(Repeat repeat, std::function<void()> timeout) override {
        return std::make_unique<QtTimer>(repeat, std::move(timeout));
    }
};

}  // namespace

TimerSource& qtTimers() {
    // Built on the first call and shared by every caller.
    static QtTimerSource source;
    return source;
}

}  // namespace vb
