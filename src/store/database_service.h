#pragma once
// The database service: one SQLite file worked on by one worker thread of its own.
//
// The async pattern of the program (store, sync engine, pages): every operation returns a
// QFuture at once and never blocks. The future is fulfilled on the worker thread; the caller
// takes the result back onto its own (UI) thread with `on(context, future).then(…)` of
// util/chain.h, which runs nothing once the context is gone, and handles a failure at the end
// of the chain (`always`, or the chain's QFuture). Futures of this service fail with
// DatabaseError.
//
// Work runs in the order it was asked for. Every operation asked for after a failed load fails
// with the load's error.

#include <QFuture>
#include <QString>
#include <QThread>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/json.h"
#include "store/migrations.h"

namespace vb {

// Failure of a database or store operation; what() is the error text.
struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kDatabaseFileName = "vangbord.db";

// For tests that cut the program off in the middle of its writes: with this variable set to n
// when the program starts, the process ends (_exit, status kExitedBeforeWrite) just before its
// n-th write statement, as a crash or a kill would leave it.
inline constexpr const char* kExitBeforeWriteVariable = "VANGBORD_EXIT_BEFORE_WRITE";
inline constexpr int kExitedBeforeWrite = 75;

// One SQL statement with the values for its placeholders: value i binds to `$i`, and a
// placeholder may occur more than once. Values are strings, numbers or null.
struct SqlStatement {
    std::string sql;
    std::vector<Json> values;
};

struct ExecuteResult {
    std::int64_t rowsAffected = 0;
    std::int64_t lastInsertId = 0;
};

class DatabaseService {
  public:
    DatabaseService();
    // Finishes the work already asked for, closes the database and ends the worker thread.
    ~DatabaseService();
    DatabaseService(const DatabaseService&) = delete;
    DatabaseService& operator=(const DatabaseService&) = delete;

    // Opens (creating when missing) `folder`/vangbord.db and applies, in ascending version
    // order, each migration not yet recorded in the database, each whole or not at all.
    QFuture<void> load(const QString& folder, std::vector<Migration> migrations);

    // One statement; each row maps column name to value (TEXT a string, INTEGER a number,
    // NULL null), in column order.
    QFuture<std::vector<Json>> select(std::string sql, std::vector<Json> values = {});
    QFuture<ExecuteResult> execute(std::string sql, std::vector<Json> values = {});
    // The statements in order as one all-or-nothing write.
    QFuture<void> transaction(std::vector<SqlStatement> statements);

    struct Connection;  // worker-thread state

  private:
    template <class T, class Work>
    QFuture<T> post(Work work);

    std::unique_ptr<Connection> connection_;  // touched only on the worker thread
    QThread thread_;
    QObject* worker_ = nullptr;  // lives on thread_; posted work runs in its event queue
};

}  // namespace vb
