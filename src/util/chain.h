#pragma once
// Continuations on a context object's thread (the UI thread) that are safe when the context
// goes first. QFuture::then(context, …) of Qt 6.4 asserts (and loses the continuation) when
// its context is destroyed before the future finishes — a page closed while its load runs, a
// client shut down during a pass. Here each continuation is watched by a QFutureWatcher owned
// by the context: when the context is destroyed the continuation is simply never run and the
// futures that follow from it are cancelled.
//
//     return on(this, store_.get(id))
//         .then([this](std::optional<CompetitionRecord> record) { return store_.save(*record); })
//         .then([this] { scheduleSync(); });
//
// `then` takes the value (nothing for void) and runs only on success; a failure or a
// cancellation passes on to the end of the chain. When the function returns a QFuture or a
// Chain, the chain waits for it. `always` and `finally` run on every outcome. A Chain converts
// to the QFuture of its end.

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace vb {

// The failure of a future that was cancelled (for example because its context went).
struct CancelledError : std::runtime_error {
    CancelledError() : std::runtime_error("the operation was cancelled") {}
};

// Rethrows the failure of a finished future; a cancelled one fails with CancelledError.
template <class T>
void rethrowFailure(QFuture<T> done) {
    done.waitForFinished();
    if (done.isCanceled()) throw CancelledError();
}

template <class T>
class Chain;

namespace chain_detail {

template <class R>
struct Outcome {
    using type = R;
    static constexpr bool async = false;
};
template <class V>
struct Outcome<QFuture<V>> {
    using type = V;
    static constexpr bool async = true;
};
template <class V>
struct Outcome<Chain<V>> {
    using type = V;
    static constexpr bool async = true;
};

// Calls `handle` with the future on `context`'s thread once it has finished, unless the
// context is gone by then.
template <class T>
void watch(QObject* context, QFuture<T> future, std::function<void(QFuture<T>)> handle) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, handle = std::move(handle)] {
        watcher->deleteLater();
        handle(watcher->future());
    });
    watcher->setFuture(std::move(future));
}

template <class T, class F>
auto invoke(F& fn, const QFuture<T>& done) {
    if constexpr (std::is_void_v<T>)
        return fn();
    else
        return fn(done.result());
}

template <class T>
void settle(QPromise<T>& promise, const QFuture<T>& done) {
    try {
        rethrowFailure(done);
        if constexpr (!std::is_void_v<T>) promise.addResult(done.result());
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
}

}  // namespace chain_detail

template <class T>
class Chain {
  public:
    Chain(QObject* context, QFuture<T> future) : context_(context), future_(std::move(future)) {}

    // fn(value) after success.
    template <class F>
    auto then(F fn) const {
        using Result = decltype(chain_detail::invoke<T>(fn, future_));
        return continueWith<Result>([fn = std::move(fn)](const QFuture<T>& done) mutable {
            rethrowFailure(done);
            return chain_detail::invoke<T>(fn, done);
        });
    }

    // fn(finished future) whatever the outcome; fn reads it with rethrowFailure and result().
    template <class F>
    auto always(F fn) const {
        using Result = decltype(fn(future_));
        return continueWith<Result>(
            [fn = std::move(fn)](const QFuture<T>& done) mutable { return fn(done); });
    }

    // handle(failure) whatever the outcome (failure is null on success); the result succeeds
    // unless `handle` throws.
    template <class F>
    Chain<void> finally(F handle) const {
        return always([handle = std::move(handle)](const QFuture<T>& done) mutable {
            std::exception_ptr failure;
            try {
                rethrowFailure(done);
            } catch (...) {
                failure = std::current_exception();
            }
            handle(failure);
        });
    }

    const QFuture<T>& future() const { return future_; }
    operator QFuture<T>() const { return future_; }

  private:
    template <class Result, class Step>
    auto continueWith(Step step) const {
        using Outcome = chain_detail::Outcome<Result>;
        using V = typename Outcome::type;
        auto promise = std::make_shared<QPromise<V>>();
        promise->start();
        QObject* context = context_;
        chain_detail::watch<T>(context, future_,
                               [context, promise, step = std::move(step)](QFuture<T> done) mutable {
                                   try {
                                       if constexpr (Outcome::async) {
                                           QFuture<V> next = step(done);
                                           chain_detail::watch<V>(context, next, [promise](QFuture<V> inner) {
                                               chain_detail::settle(*promise, inner);
                                           });
                                           return;
                                       } else if constexpr (std::is_void_v<V>) {
                                           step(done);
                                       } else {
                                           promise->addResult(step(done));
                                       }
                                   } catch (...) {
                                       promise->setException(std::current_exception());
                                   }
                                   promise->finish();
                               });
        return Chain<V>(context, promise->future());
    }

    QObject* context_;
    QFuture<T> future_;
};

template <class T>
Chain<T> on(QObject* context, QFuture<T> future) {
    return Chain<T>(context, std::move(future));
}

}  // namespace vb
