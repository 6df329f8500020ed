#pragma once
// For the Qt tests (vb_test_qt): waiting for a future that must fail.

#include <QFuture>
#include <exception>
#include <string>

#include "sync/wait.h"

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

}  // namespace vb::test
