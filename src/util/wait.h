#pragma once
// For vangbord-cli and tests, and for the desktop program only as it ends (its last writes):
// runs the event loop until a future has finished, then gives its result or rethrows its
// failure.

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QTimer>
#include <stdexcept>
#include <type_traits>

namespace vb {

template <class T>
T waitFor(QFuture<T> future, int timeoutMs = 60000) {
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished()) loop.exec();
    }
    if (!future.isFinished()) throw std::runtime_error("no answer in time");
    future.waitForFinished();  // rethrows a failure
    if (future.isCanceled()) throw std::runtime_error("the operation was cancelled");
    if constexpr (!std::is_void_v<T>) return future.result();
}

}  // namespace vb
