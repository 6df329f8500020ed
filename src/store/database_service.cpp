/*
 * Runs every SQLite operation on one worker thread of its own. Each public call wraps its work in
 * a lambda, and post queues that lambda on the worker object's event queue; the lambda then
 * fulfils a QPromise whose future the caller got at once. The Connection holds the sqlite3 handle,
 * the error of a failed load and a running count of write statements. load must run first: until
 * the file is open, open() throws for every call, and after a failed load it throws that load's
 * error for good. Statement prepares exactly one statement, binds JSON values to `$n` placeholders
 * and turns rows back into JSON objects.
 */
#include "store/database_service.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QPromise>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>

namespace vb {

namespace {

// Owns one prepared statement.
class Statement {
  public:
    Statement(sqlite3* db, const std::string& sql);
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(const std::vector<Json>& values);
    // Steps once; true while there is a row.
    bool step();
    Json row() const;

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

[[noreturn]] void fail(sqlite3* db, const std::string& context = {}) {
    std::string message = sqlite3_errmsg(db);
    throw DatabaseError(context.empty() ? message : context + ": " + message);
}

// Prepares the first statement, then prepares each remaining piece of text only to see whether it
// holds another statement. Trailing whitespace or comments yield no statement, and rest advances
// until tail reaches end. A further statement, or a piece that fails to prepare, finalizes the
// first statement and throws.
Statement::Statement(sqlite3* db, const std::string& sql) : db_(db) {
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, &tail) != SQLITE_OK)
        fail(db);
    // Text of only whitespace or comments prepares with SQLITE_OK but gives no statement.
    if (!stmt_) throw DatabaseError("empty SQL statement");
    // Only one statement per call: text after it could run unseen and unbound.
    const char* end = sql.data() + sql.size();
    while (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        const char* rest = nullptr;
        int rc = sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &next, &rest);
        // Finalized before the check, because the probe only tests the text; finalizing a null
        // statement does nothing in SQLite.
        sqlite3_finalize(next);
        if (rc != SQLITE_OK || next) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
            throw DatabaseError("only one SQL statement may be given at a time");
        }
        tail = rest;
    }
}

// SQLite counts each distinct parameter name once, in order of first appearance, so `$2 … $1 … $2`
// has two parameters; each name is parsed back to its number to pick the value. Example: "$3"
// binds values[2]; "?", ":a", "$0", or "$4" with three values all throw. Values that no
// placeholder names are left unused.
void Statement::bind(const std::vector<Json>& values) {
    const int count = sqlite3_bind_parameter_count(stmt_);
    for (int index = 1; index <= count; ++index) {
        const char* name = sqlite3_bind_parameter_name(stmt_, index);
        std::string_view text = name ? name : "?";
        size_t number = 0;
        bool numbered = text.size() > 1 && text[0] == '$' &&
                        std::from_chars(text.data() + 1, text.data() + text.size(), number).ptr ==
                            text.data() + text.size();
        if (!numbered || number < 1 || number > values.size())
            throw DatabaseError("SQL parameter " + std::string(text) + " has no value");
        const Json& value = values[number - 1];
        int rc = SQLITE_OK;
        switch (value.type()) {
            case Json::value_t::null:
                rc = sqlite3_bind_null(stmt_, index);
                break;
            case Json::value_t::number_integer:
                rc = sqlite3_bind_int64(stmt_, index, value.get<std::int64_t>());
                break;
            case Json::value_t::number_unsigned: {
                auto u = value.get<std::uint64_t>();
                // Unsigned values up to INT64_MAX bind as integers; larger ones, such as 2^63,
                // bind as a double and keep only 53 bits of precision.
                rc = u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                         ? sqlite3_bind_int64(stmt_, index, static_cast<std::int64_t>(u))
                         : sqlite3_bind_double(stmt_, index, static_cast<double>(u));
                break;
            }
            case Json::value_t::number_float:
                rc = sqlite3_bind_double(stmt_, index, value.get<double>());
                break;
            case Json::value_t::string: {
                const auto& s = value.get_ref<const std::string&>();
                // The values outlive the statement, so SQLite need not copy them.
                rc = sqlite3_bind_text64(stmt_, index, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
                break;
            }
            default:
                throw DatabaseError("SQL parameter " + std::string(text) +
                                    " must be a string, a number or null");
        }
        if (rc != SQLITE_OK) fail(db_);
    }
}

// Only SQLITE_ROW and SQLITE_DONE count as results. Any other code throws with the connection's
// error text, including SQLITE_BUSY once the busy timeout has run out.
bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_);
}

Json Statement::row() const {
    Json row = Json::object();
    const int columns = sqlite3_column_count(stmt_);
    for (int c = 0; c < columns; ++c) {
        Json value;
        switch (sqlite3_column_type(stmt_, c)) {
            case SQLITE_INTEGER:
                value = static_cast<std::int64_t>(sqlite3_column_int64(stmt_, c));
                break;
            case SQLITE_FLOAT:
                value = sqlite3_column_double(stmt_, c);
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                // TEXT and BLOB both come back as strings of exactly column_bytes bytes, so
                // embedded NUL bytes survive; a zero-length value gives a null pointer, read here
                // as empty.
                auto* data = reinterpret_cast<const char*>(sqlite3_column_blob(stmt_, c));
                value = std::string(data ? data : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, c)));
                break;
            }
            default:
                break;  // NULL
        }
        // Keys are column names, so a later column with the same name replaces the earlier one's
        // value; NULL columns stay a default Json.
        row[sqlite3_column_name(stmt_, c)] = std::move(value);
    }
    return row;
}

// The write statement before which the process ends (see kExitBeforeWriteVariable); 0: none.
std::int64_t exitBeforeWrite() {
    // Read once, on the first call. A missing or non-numeric variable gives 0, which the write
    // counter never equals, because it starts counting at 1.
    static const std::int64_t n = [] {
        const char* value = std::getenv(kExitBeforeWriteVariable);
        return value ? std::strtoll(value, nullptr, 10) : 0;
    }();
    return n;
}

// SHA-256 of the exact migration text in lowercase hex. Any byte changed, even whitespace, gives a
// different sum, and migrate then refuses the load.
std::string checksum(const std::string& sql) {
    return QCryptographicHash::hash(QByteArrayView(sql.data(), static_cast<qsizetype>(sql.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

}  // namespace

// Used only by work posted to the worker thread.
struct DatabaseService::Connection {
    sqlite3* db = nullptr;
    std::optional<std::string> loadError;
    // Counts execute calls over the whole run, including those inside transactions and the
    // migrations' bookkeeping inserts.
    std::int64_t writes = 0;

    ~Connection() { close(); }

    void close() {
        sqlite3_close_v2(db);
        db = nullptr;
    }

    // Every query passes through this check, so after a failed load each call reports that load's
    // text.
    sqlite3* open() const {
        if (loadError) throw DatabaseError(*loadError);
        if (!db) throw DatabaseError("the database is not loaded");
        return db;
    }

    // Unlike Statement, sqlite3_exec runs every statement in the text; it is used only for fixed
    // texts and migrations.
    void exec(const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db);
    }

    std::vector<Json> select(const SqlStatement& s) {
        Statement statement(open(), s.sql);
        statement.bind(s.values);
        std::vector<Json> rows;
        while (statement.step()) rows.push_back(statement.row());
        return rows;
    }

    ExecuteResult execute(const SqlStatement& s) {
        // The count rises before the statement is prepared. With the variable set to 3, the third
        // execute ends the process before touching the database.
        if (++writes == exitBeforeWrite()) std::_Exit(kExitedBeforeWrite);
        Statement statement(open(), s.sql);
        statement.bind(s.values);
        // Steps to the end so a statement that returns rows still finishes; those rows are
        // discarded.
        while (statement.step()) {
        }
        // The last insert id keeps its earlier value when this statement inserted nothing.
        return {sqlite3_changes64(db), sqlite3_last_insert_rowid(db)};
    }

    // Runs `work` between BEGIN IMMEDIATE and COMMIT; any failure rolls everything back.
    template <class Work>
    void inTransaction(Work work) {
        // IMMEDIATE takes the write lock at once, so a second process waits here, up to the busy
        // timeout, rather than failing at a later write.
        exec("BEGIN IMMEDIATE");
        try {
            work();
            exec("COMMIT");
        } catch (...) {
            // The rollback's own result is ignored, so the original exception is the one rethrown.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    void load(const QString& folder, std::vector<Migration> migrations) {
        // A second load is refused even after a failed one, because loadError stays set for the
        // connection's life.
        if (db || loadError) throw DatabaseError("the database is already loaded");
        try {
            openFile(folder);
            migrate(std::move(migrations));
        } catch (const DatabaseError& e) {
            close();
            loadError = e.what();
            throw;
        }
    }

    void openFile(const QString& folder) {
        if (!QDir().mkpath(folder)) throw DatabaseError("cannot create the folder " + folder.toStdString());
        std::string path = QDir(folder).filePath(kDatabaseFileName).toStdString();
        // On failure db may still hold a handle carrying the error text, which fail reads; load's
        // close then releases it.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK)
            fail(db, "cannot open " + path);
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 5000);  // the CLI may hold the same profile's database briefly
        // WAL: a commit appends to the log and a killed process leaves the last committed state,
        // readers never block the writer, and a commit costs one sync instead of the rollback
        // journal's several. synchronous=FULL syncs the log at every commit, so a committed save
        // also survives a power cut; on a local disk that sync is well under a millisecond.
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = FULL");
        // Debian's SQLite zeroes every freed page, so rewriting a record also wrote its whole
        // old overflow chain as zeros: twice the log writes of a save. FAST (upstream's default
        // is off) still clears deleted content inside b-tree pages; the file holds no secrets.
        exec("PRAGMA secure_delete = FAST");
    }

    void migrate(std::vector<Migration> migrations) {
        // Equal versions end up next to each other after the sort, which the duplicate check below
        // relies on.
        std::sort(migrations.begin(), migrations.end(),
                  [](const Migration& a, const Migration& b) { return a.version < b.version; });
        // Created outside any transaction; IF NOT EXISTS makes it harmless on each load.
        exec(
            "CREATE TABLE IF NOT EXISTS schema_migrations ("
            "version INTEGER PRIMARY KEY, description TEXT NOT NULL, checksum TEXT NOT NULL, "
            "success INTEGER NOT NULL, installed_on TEXT NOT NULL)");
        for (size_t i = 0; i < migrations.size(); ++i) {
            const Migration& m = migrations[i];
            if (i > 0 && migrations[i - 1].version == m.version)
                throw DatabaseError("migration " + std::to_string(m.version) + " is given twice");
            const std::string name = "migration " + std::to_string(m.version) + " (" + m.description + ")";
            const std::string sum = checksum(m.sql);
            // Checked inside the write transaction, so two processes starting on one profile
            // cannot both apply a migration.
            inTransaction([&] {
                // A recorded success with the same checksum means the migration is skipped.
                auto recorded =
                    select({"SELECT checksum FROM schema_migrations WHERE version = $1 AND success = 1",
                            {m.version}});
                if (!recorded.empty()) {
                    if (recorded[0]["checksum"] != sum)
                        throw DatabaseError(name + " was changed after it was applied");
                    return;
                }
                // Every statement of the migration text runs. SQLite's schema changes are
                // transactional, so a failure in any statement is rolled back together with the
                // earlier ones.
                if (sqlite3_exec(db, m.sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, name);
                // OR REPLACE overwrites a row for this version whose success is not 1.
                execute(
                    {"INSERT OR REPLACE INTO schema_migrations "
                     "(version, description, checksum, success, installed_on) "
                     "VALUES ($1, $2, $3, 1, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))",
                     {m.version, m.description, sum}});
            });
        }
    }
};

// worker_ has no parent so it can move to thread_; it is deleted when the thread finishes.
DatabaseService::DatabaseService() : connection_(std::make_unique<Connection>()), worker_(new QObject) {
    thread_.setObjectName("database");
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

DatabaseService::~DatabaseService() {
    // Queued behind all earlier work, so everything asked for is done before the thread ends.
    QMetaObject::invokeMethod(
        worker_,
        [this] {
            connection_->close();
            thread_.quit();
        },
        Qt::QueuedConnection);
    // Waits for the queued close and quit. connection_ is destroyed after thread_, once no work
    // can still reach it.
    thread_.wait();
}

template <class T, class Work>
QFuture<T> DatabaseService::post(Work work) {
    // Shared, because the queued lambda outlives this call and must still reach the promise when
    // it finishes on the worker.
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    QMetaObject::invokeMethod(
        worker_,
        [promise, work = std::move(work), connection = connection_.get()]() mutable {
            try {
                if constexpr (std::is_void_v<T>) {
                    work(*connection);
                } else {
                    promise->addResult(work(*connection));
                }
            } catch (const DatabaseError&) {
                promise->setException(std::current_exception());
            } catch (const std::exception& e) {
                // Other standard exceptions are rethrown as DatabaseError with the same text.
                promise->setException(std::make_exception_ptr(DatabaseError(e.what())));
            }
            // Reached after either a result or an exception, so the future always ends for the
            // caller.
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}

QFuture<void> DatabaseService::load(const QString& folder, std::vector<Migration> migrations) {
    // mutable so the migrations can be moved into load instead of copied.
    return post<void>([folder, migrations = std::move(migrations)](Connection& c) mutable {
        c.load(folder, std::move(migrations));
    });
}

QFuture<std::vector<Json>> DatabaseService::select(std::string sql, std::vector<Json> values) {
    return post<std::vector<Json>>(
        [s = SqlStatement{std::move(sql), std::move(values)}](Connection& c) { return c.select(s); });
}

QFuture<ExecuteResult> DatabaseService::execute(std::string sql, std::vector<Json> values) {
    return post<ExecuteResult>(
        [s = SqlStatement{std::move(sql), std::move(values)}](Connection& c) { return c.execute(s); });
}

QFuture<void> DatabaseService::transaction(std::vector<SqlStatement> statements) {
    return post<void>([statements = std::move(statements)](Connection& c) {
        // Checked first, so an unloaded or failed database reports its own error before BEGIN
        // runs.
        c.open();
        c.inTransaction([&] {
            // Each statement goes through execute, so each one counts toward the exit-before-write
            // counter.
            for (const auto& s : statements) c.execute(s);
        });
    });
}

}  // namespace vb
