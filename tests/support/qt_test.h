#pragma once
// For the Qt tests (vb_test_qt): waiting for a future that must fail.

#include <QFuture>
#include <exception>
#include <stdexcept>
#include <string>

#include "util/wait.h"

namespace vb::test {

// The error text of a future that must fail.
template <class T>
std::string failure(QFuture<T> future) {
    try {
        waitFor(future);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no failure)";
}

// The error of type E that a future fails with. One that succeeds, or fails otherwise, ends
// the test with an exception.
template <class E, class T>
E failureAs(QFuture<T> future) {
    try {
        waitFor(future);
    } catch (const E& e) {
        return e;
    }
    throw std::runtime_error("the operation did not fail");
}

}  // namespace vb::test
