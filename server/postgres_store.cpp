/*
 * Keeps the site's users, sessions, upload tokens, competitions and publications in PostgreSQL
 * through libpq. The constructor connects and runs the schema steps. Each public method then takes
 * mutex_, gets a live connection from connected(), and sends parameterised text statements through
 * run and runWith. Where several statements must agree, they are wrapped in a Transaction. sync
 * writes entries and history under a per-competition advisory lock and announces the new revision
 * with pg_notify. setNewsFeed starts a listener thread on a second connection that forwards those
 * announcements to the NewsFeed, and the destructor stops that thread through an eventfd.
 */
#include "postgres_store.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "model/ids.h"

namespace vb::site {
namespace {

// The same numbered steps as the data file's, in PostgreSQL's words. schema_version holds one
// row per step taken.
struct Migration {
    int version;
    const char* sql;
};

// Versions must run 1, 2, 3… in array order, because migrate takes the count of steps as the
// newest version. Step 2 backfills history from entries with empty user and time fields.
constexpr Migration kMigrations[] = {
    {1, R"sql(
CREATE TABLE users (
  seq BIGSERIAL NOT NULL,
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  role TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  created_at TEXT NOT NULL);
CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  device TEXT NOT NULL,
  created_at TEXT NOT NULL);
CREATE INDEX sessions_by_user ON sessions(user_id);
CREATE TABLE upload_tokens (
  id BIGSERIAL PRIMARY KEY,
  token_hash TEXT NOT NULL UNIQUE,
  label TEXT NOT NULL,
  created_at TEXT NOT NULL);
CREATE TABLE competitions (
  id TEXT PRIMARY KEY,
  rev BIGINT NOT NULL,
  name TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted INTEGER NOT NULL,
  created_by TEXT NOT NULL,
  updated_by_name TEXT NOT NULL);
CREATE TABLE entries (
  competition TEXT NOT NULL,
  key TEXT NOT NULL,
  value TEXT,
  rev BIGINT NOT NULL,
  ord BIGINT NOT NULL,
  UNIQUE (competition, key));
CREATE INDEX entries_by_rev ON entries(competition, rev, ord);
CREATE TABLE publications (
  slug TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  document TEXT NOT NULL,
  published_at TEXT NOT NULL);
)sql"},
    {2, R"sql(
CREATE TABLE history (
  competition TEXT NOT NULL,
  rev BIGINT NOT NULL,
  ord BIGINT NOT NULL,
  key TEXT NOT NULL,
  value TEXT,
  user_id TEXT NOT NULL,
  user_name TEXT NOT NULL,
  time TEXT NOT NULL,
  taken_at TEXT NOT NULL,
  PRIMARY KEY (competition, rev, ord));
INSERT INTO history(competition, rev, ord, key, value, user_id, user_name, time, taken_at)
  SELECT competition, rev, ord, key, value, '', '', '', '' FROM entries ON CONFLICT DO NOTHING;
)sql"},
};

// Held by whoever migrates, so that servers starting at once take each step once.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7661)";

using Param = std::optional<std::string>;

// Every parameter travels as text, so integers are formatted here.
Param number(std::int64_t value) {
    return std::to_string(value);
}

// Owns one PGresult and clears it exactly once; copying is disabled so the same result is never
// cleared twice.
class Result {
  public:
    explicit Result(PGresult* result) : result_(result) {}
    ~Result() { PQclear(result_); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    int rows() const { return PQntuples(result_); }
    bool isNull(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }
    // Uses the stored length rather than a terminating zero.
    std::string text(int row, int column) const {
        return std::string(PQgetvalue(result_, row, column),
                           static_cast<std::size_t>(PQgetlength(result_, row, column)));
    }
    std::optional<std::string> optionalText(int row, int column) const {
        if (isNull(row, column)) return std::nullopt;
        return text(row, column);
    }
    std::int64_t integer(int row, int column) const { return std::stoll(text(row, column)); }
    // Rows an INSERT, UPDATE or DELETE touched.
    std::int64_t touched() const {
        // PQcmdTuples gives an empty string for commands that report no count; that reads as 0.
        const char* n = PQcmdTuples(result_);
        return *n ? std::stoll(n) : 0;
    }

  private:
    PGresult* result_;
};

// Runs a statement and throws when the database refused it. Without parameters a text may hold
// several statements (the migrations).
Result runWith(PGconn* db, const char* sql, const std::vector<const char*>& values) {
    // With no parameters PQexec may run several statements; otherwise PQexecParams lets the server
    // infer the types and returns text results. A nullptr value becomes SQL NULL.
    PGresult* result = values.empty() ? PQexec(db, sql)
                                      : PQexecParams(db, sql, static_cast<int>(values.size()), nullptr,
                                                     values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        // A null result fails the status check too, and its message then comes from the
        // connection.
        std::string message = result ? PQresultErrorMessage(result) : PQerrorMessage(db);
        PQclear(result);
        while (!message.empty() && message.back() == '\n') message.pop_back();
        throw StoreError("database: " + message);
    }
    return Result(result);
}

Result run(PGconn* db, const char* sql, std::initializer_list<Param> params = {}) {
    std::vector<const char*> values;
    // An empty Param becomes nullptr, which is sent as NULL.
    for (const Param& p : params) values.push_back(p ? p->c_str() : nullptr);
    return runWith(db, sql, values);
}

// Rolls back unless committed.
class Transaction {
  public:
    // The begin text may be kSnapshot for read-only work. An early return or an exception leaves
    // done_ false, so the destructor rolls back and releases any transaction-scoped lock.
    explicit Transaction(PGconn* db, const char* begin = "BEGIN") : db_(db) { run(db, begin); }
    ~Transaction() {
        // Errors from ROLLBACK are ignored: a destructor must not throw.
        if (!done_) PQclear(PQexec(db_, "ROLLBACK"));
    }
    void commit() {
        // done_ is set only after COMMIT succeeds; a failed COMMIT still gets the ROLLBACK.
        run(db_, "COMMIT");
        done_ = true;
    }

  private:
    PGconn* db_;
    bool done_ = false;
};

// Where syncs tell of their revisions: "REV COMPETITION".
constexpr const char* kNewsChannel = "vangbord_news";

// Reading only: one snapshot for all statements, so a reply never mixes two commits.
constexpr const char* kSnapshot = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";

// Each step runs in its own transaction under the advisory lock, and the version is read again
// after the lock is held. A server that waited therefore sees the step already recorded, skips it,
// and its transaction is rolled back. For example, with the database at version 1, step 1 is
// skipped, while step 2 runs and records 2 in the same commit.
void migrate(PGconn* db) {
    constexpr int latest = std::size(kMigrations);
    for (const Migration& migration : kMigrations) {
        Transaction tx(db);
        run(db, kMigrationLock);
        run(db, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY)");
        const std::int64_t at = run(db, "SELECT coalesce(max(version), 0) FROM schema_version").integer(0, 0);
        // A version above the steps known here stops startup rather than running against an
        // unknown schema.
        if (at > latest)
            throw StoreError("the database is of a newer version of the website (schema " +
                             std::to_string(at) + ")");
        if (at >= migration.version) continue;
        run(db, migration.sql);
        run(db, "INSERT INTO schema_version(version) VALUES($1)", {number(migration.version)});
        tx.commit();
    }
}

// Passes every (id, name) pair, in creation order, to site::accountIdOf and returns its choice.
std::optional<std::string> accountIdOf(PGconn* db, const std::string& name) {
    Result rows = run(db, "SELECT id, name FROM users ORDER BY seq");
    std::vector<std::pair<std::string, std::string>> accounts;
    for (int i = 0; i < rows.rows(); ++i) accounts.emplace_back(rows.text(i, 0), rows.text(i, 1));
    return site::accountIdOf(name, accounts);
}

void ignoreNotice(void*, const char*) {}

// libpq waits for an unreachable database without end unless told; an address's own
// connect_timeout comes later and wins.
PGconn* connectTo(const std::string& address) {
    // expand_dbname is 1, so address may be a full connection string; connect_timeout is in
    // seconds.
    const char* const keys[] = {"connect_timeout", "dbname", nullptr};
    const char* const values[] = {"10", address.c_str(), nullptr};
    return PQconnectdbParams(keys, values, 1);
}

// A connection of its own that hears the syncs' news; nullptr when it cannot be made.
PGconn* listening(const std::string& address) {
    // Notices are dropped on this connection as on the main one.
    PGconn* conn = connectTo(address);
    if (PQstatus(conn) == CONNECTION_OK) {
        PQsetNoticeProcessor(conn, ignoreNotice, nullptr);
        PGresult* result = PQexec(conn, (std::string("LISTEN ") + kNewsChannel).c_str());
        const bool heard = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        if (heard) return conn;
    }
    PQfinish(conn);
    return nullptr;
}

}  // namespace

// A constructor that throws gets no destructor call, so each failure path below finishes db_
// itself.
PostgresStore::PostgresStore(const std::string& address) : address_(address) {
    db_ = connectTo(address);
    if (PQstatus(db_) != CONNECTION_OK) {
        std::string message = db_ ? PQerrorMessage(db_) : "out of memory";
        PQfinish(db_);
        while (!message.empty() && message.back() == '\n') message.pop_back();
        throw StoreError("cannot connect to the database: " + message);
    }
    // "already exists, skipping" and its like are no news to the server's log.
    PQsetNoticeProcessor(db_, ignoreNotice, nullptr);
    try {
        migrate(db_);
    } catch (...) {
        PQfinish(db_);
        throw;
    }
}

PostgresStore::~PostgresStore() {
    // The eventfd write makes the listener's poll return; a failed write is ignored and the join
    // still follows.
    if (listener_.joinable()) {
        const std::uint64_t one = 1;
        if (::write(wake_, &one, sizeof one) < 0) {
        }
        listener_.join();
    }
    if (wake_ >= 0) ::close(wake_);
    PQfinish(db_);
}

// Owns conn from here on and finishes it on exit. The eventfd is the only way out besides a poll
// error.
void PostgresStore::listen(pg_conn* conn) {
    pollfd fds[2] = {{-1, POLLIN, 0}, {wake_, POLLIN, 0}};
    while (true) {
        // Both a dropped connection and a failed reconnect (nullptr) reach this point on the next
        // pass, so reconnecting is retried once each pass.
        if (PQstatus(conn) != CONNECTION_OK) {
            // A lost connection is made again after a pause; news in between is not heard.
            PQfinish(conn);
            conn = listening(address_);
        }
        const bool up = PQstatus(conn) == CONNECTION_OK;
        fds[0].fd = up ? PQsocket(conn) : -1;
        fds[0].revents = fds[1].revents = 0;
        // While down, poll watches only the eventfd with a 1000 ms timeout, which gives one
        // reconnect try per second; EINTR just loops.
        if (::poll(fds, 2, up ? -1 : 1000) < 0 && errno != EINTR) break;
        if (fds[1].revents) break;
        if (!up || !fds[0].revents) continue;
        // A failed read leaves the status bad, so the next pass reconnects.
        if (!PQconsumeInput(conn)) continue;
        while (PGnotify* note = PQnotifies(conn)) {
            const std::string payload = note->extra;
            PQfreemem(note);
            // For the payload "12 abc" the revision is 12 and the competition is "abc"; payloads
            // without a space or with a non-numeric revision are skipped.
            const auto space = payload.find(' ');
            if (space == std::string::npos) continue;
            std::int64_t rev = 0;
            try {
                rev = std::stoll(payload.substr(0, space));
            } catch (const std::exception&) {
                continue;
            }
            // Reading news_ under newsMutex_ means setNewsFeed waits until a running revisionTaken
            // call returns.
            std::lock_guard lock(newsMutex_);
            if (news_) news_->revisionTaken(payload.substr(space + 1), rev);
        }
    }
    PQfinish(conn);
}

// One PQreset attempt per call; if the connection is still down, the call throws.
pg_conn* PostgresStore::connected() {
    if (PQstatus(db_) != CONNECTION_OK) PQreset(db_);
    if (PQstatus(db_) != CONNECTION_OK) {
        std::string message = PQerrorMessage(db_);
        while (!message.empty() && message.back() == '\n') message.pop_back();
        throw StoreError("database: " + message);
    }
    return db_;
}

Expected<User, std::string> PostgresStore::addUser(const std::string& name, const std::string& role,
                                                   const std::string& passwordHash) {
    std::lock_guard lock(mutex_);
    PGconn* db = connected();
    Transaction tx(db);
    // Two servers adding look-alike names at once would each find the other's name missing.
    run(db, "LOCK TABLE users IN SHARE ROW EXCLUSIVE MODE");
    {
        // SHARE ROW EXCLUSIVE conflicts with itself, so a second adder waits here until the first
        // commits or rolls back.
        Result rows = run(db, "SELECT name FROM users");
        std::vector<std::string> taken;
        for (int i = 0; i < rows.rows(); ++i) taken.push_back(rows.text(i, 0));
        // Returning a refusal rolls back, which also drops the table lock.
        if (auto refusal = nameRefusal(name, taken)) return unexpected(std::move(*refusal));
    }
    User user{newUuid(), name, role};
    run(db, "INSERT INTO users(id, name, role, password_hash, created_at) VALUES($1, $2, $3, $4, $5)",
        {user.id, name, role, passwordHash, nowIso()});
    tx.commit();
    return user;
}

std::optional<Account> PostgresStore::findAccount(const std::string& name) {
    std::lock_guard lock(mutex_);
    PGconn* db = connected();
    // One snapshot for the name match and the row read, so both see the same users.
    Transaction tx(db, kSnapshot);
    const auto id = accountIdOf(db, name);
    if (!id) return std::nullopt;
    Result r = run(db, "SELECT id, name, role, password_hash, created_at FROM users WHERE id = $1", {*id});
    if (r.rows() == 0) return std::nullopt;
    return Account{{r.text(0, 0), r.text(0, 1), r.text(0, 2)}, r.text(0, 3), r.text(0, 4)};
}

// translate folds only A–Z, and name in C order breaks ties: "Bob" and "bob" both fold to "bob",
// and "Bob" comes first because 'B' sorts before 'b'. The password hash is left empty.
std::vector<Account> PostgresStore::accounts() {
    std::lock_guard lock(mutex_);
    // As the data file orders them: ASCII letters without case.
    Result r = run(connected(),
                   "SELECT id, name, role, created_at FROM users "
                   "ORDER BY translate(name, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz') "
                   "COLLATE \"C\", name COLLATE \"C\"");
    std::vector<Account> out;
    for (int i = 0; i < r.rows(); ++i)
        out.push_back(Account{{r.text(i, 0), r.text(i, 1), r.text(i, 2)}, {}, r.text(i, 3)});
    return out;
}

bool PostgresStore::setPassword(const std::string& name, const std::string& passwordHash) {
    std::lock_guard lock(mutex_);
    PGconn* db = connected();
    Transaction tx(db);
    const auto id = accountIdOf(db, name);
    if (!id) return false;
    run(db, "UPDATE users SET password_hash = $2 WHERE id = $1", {*id, passwordHash});
    // Changing the password ends every session of the account in the same commit.
    run(db, "DELETE FROM sessions WHERE user_id = $1", {*id});
    tx.commit();
    return true;
}

bool PostgresStore::setRole(const std::string& name, const std::string& role) {
    std::lock_guard lock(mutex_);
    PGconn* db = connected();
    Transaction tx(db);
    const auto id = accountIdOf(db, name);
    if (!id) return false;
    run(db, "UPDATE users SET role = $2 WHERE id = $1", {*id, role});
    tx.commit();
    return true;
}

bool PostgresStore::removeUser(const std::string& name) {
    std::lock_guard lock(mutex_);
    PGconn* db = connected();
    Transaction tx(db);
    const auto id = accountIdOf(db, name);
    if (!id) return false;
    // Sessions go too, through the ON DELETE CASCADE of step 1.
    run(db, "DELETE FROM users WHERE id = $1", {*id});
    tx.commit();
    return true;
}

// A single statement runs in its own implicit transaction, so no Transaction is needed.
void PostgresStore::addSession(const std::string& tokenHash, const std::string& userId,
                               const std::string& device) {
    std::lock_guard lock(mutex_);
    run(connected(), "INSERT INTO sessions(token_hash, user_id, device, created_at) VALUES($1, $2, $3, $4)",
        {tokenHash, userId, device, nowIso()});
}

std::optional<User> PostgresStore::sessionUser(const std::string& tokenHash) {
    std::lock_guard lock(mutex_);
    Result r = run(connected(),
                   "SELECT u.id, u.name, u.role FROM sessions s JOIN users u ON u.id = s.user_id "
                   "WHERE s.token_hash = $1",
                   {tokenHash});
    if (r.rows() == 0) return std::nullopt;
    return User{r.text(0, 0), r.text(0, 1), r.text(0, 2)};
}

void PostgresStore::removeSession(const std::string& tokenHash) {
    std::lock_guard lock(mutex_);
    run(connected(), "DELETE FROM sessions WHERE token_hash = $1", {tokenHash});
}

std::int64_t PostgresStore::addUploadToken(const std::string& tokenHash, const std::string& label) {
    std::lock_guard lock(mutex_);
    return run(connected(),
               "INSERT INTO upload_tokens(token_hash, label, created_at) VALUES($1, $2, $3) RETURNING id",
               {tokenHash, label, nowIso()})
        .integer(0, 0);
}

bool PostgresStore::uploadTokenExists(const std::string& tokenHash) {
    std::lock_guard lock(mutex_);
    return run(connected(), "SELECT 1 FROM upload_tokens WHERE token_hash = $1", {tokenHash}).rows() > 0;
}

std::vector<UploadToken> PostgresStore::uploadTokens() {
    std::lock_guard lock(mutex_);
    Result r = run(connected(), "SELECT id, label, created_at FROM upload_tokens ORDER BY id");
    std::vector<UploadToken> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back({r.integer(i, 0), r.text(i, 1), r.text(i, 2)});
    return out;
}

bool PostgresStore::removeUploadToken(std::int64_t id) {
    std::lock_guard lock(mutex_);
    // The row count tells whether a token with that id existed.
    return run(connected(), "DELETE FROM upload_tokens WHERE id = $1", {number(id)}).touched() > 0;
}

Expected<SyncReply, std::string> PostgresStore::sync(const User& user, const SyncRequest& request) {
    // Refusals that need no database are checked before the lock is taken.
    if (auto refusal = syncRefusal(user, request)) return unexpected(std::move(*refusal));
    const bool sending = !request.changes.empty();

    std::lock_guard lock(mutex_);
    PGconn* db = connected();
    // A sender holds the competition's lock until it commits; each statement after it sees what
    // the sender before committed (READ COMMITTED), so the next revision is always the next.
    Transaction tx(db, sending ? "BEGIN" : kSnapshot);
    // The advisory lock is keyed on a hash of the competition id; two ids with the same hash share
    // one lock and simply take turns. The lock is held until commit or rollback.
    if (sending) run(db, "SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", {request.competition});
    std::optional<std::string> createdBy;
    std::int64_t rev = 0;
    {
        Result head =
            run(db, "SELECT rev, created_by FROM competitions WHERE id = $1", {request.competition});
        // A missing row leaves rev at 0 and createdBy empty, which marks a new competition below.
        if (head.rows() > 0) {
            rev = head.integer(0, 0);
            createdBy = head.text(0, 1);
        }
    }
    if (sending) {
        if (auto refusal = deletionRefusal(user, request, createdBy)) return unexpected(std::move(*refusal));
        const std::int64_t next = rev + 1;
        const std::string takenAt = nowIso();
        ListingChange listing;
        bool changed = false;
        for (std::size_t i = 0; i < request.changes.size(); ++i) {
            const auto& change = request.changes[i];
            Result read = run(db, "SELECT value FROM entries WHERE competition = $1 AND key = $2",
                              {request.competition, change.key});
            const std::optional<std::string> stored =
                read.rows() > 0 ? read.optionalText(0, 0) : std::optional<std::string>();
            // An unchanged value writes nothing and does not count as a change.
            if (!changesValue(stored, change.value)) continue;
            Param text;
            if (!change.value.is_null()) text = toJsonText(change.value);
            // ord is the index in the request, so skipped changes leave gaps: with changes a, b, c
            // and b unchanged, a and c are stored at the same next revision with ord 0 and 2.
            const Param ord = number(static_cast<std::int64_t>(i));
            run(db,
                "INSERT INTO entries(competition, key, value, rev, ord) VALUES($1, $2, $3, $4, $5) "
                "ON CONFLICT(competition, key) DO UPDATE SET value = excluded.value, rev = excluded.rev, "
                "ord = excluded.ord",
                {request.competition, change.key, text, number(next), ord});
            // time falls back to takenAt when the change carries none.
            run(db,
                "INSERT INTO history(competition, rev, ord, key, value, user_id, user_name, time, taken_at) "
                "VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9)",
                {request.competition, number(next), ord, change.key, text, user.id, user.name,
                 change.time.empty() ? takenAt : change.time, takenAt});
            changed = true;
            listing.take(change);
        }
        // With nothing changed, rev stays the same and no news is sent.
        if (changed) {
            rev = next;
            // coalesce keeps the stored name and deleted flag when the changes carried none; the
            // ::integer cast gives the NULL parameter a type.
            const Param deleted = listing.deleted ? number(*listing.deleted) : Param();
            if (createdBy) {
                run(db,
                    "UPDATE competitions SET rev = $2, updated_at = $3, updated_by_name = $4, "
                    "name = coalesce($5, name), deleted = coalesce($6::integer, deleted) WHERE id = $1",
                    {request.competition, number(rev), takenAt, user.name, listing.name, deleted});
            } else {
                run(db,
                    "INSERT INTO competitions(id, rev, name, updated_at, deleted, created_by, "
                    "updated_by_name) "
                    "VALUES($1, $2, $3, $4, $5, $6, $7)",
                    {request.competition, number(rev), listing.name.value_or(""), takenAt,
                     number(listing.deleted.value_or(0)), user.id, user.name});
            }
            // Heard by every server on this database once the transaction commits.
            run(db, "SELECT pg_notify($1, $2)",
                {std::string(kNewsChannel), std::to_string(rev) + " " + request.competition});
        }
    }

    // A bookmark beyond what this site holds (a site restored from a backup) gets everything.
    const std::int64_t since = request.since > rev ? 0 : request.since;
    // A bookmark of 50 against a revision of 40 reads from 0. Each key appears once, at its latest
    // revision, ordered by revision and then by request order.
    Result items = run(db,
                       "SELECT e.key, e.value, h.user_name, h.time FROM entries e LEFT JOIN history h "
                       "ON h.competition = e.competition AND h.rev = e.rev AND h.ord = e.ord "
                       "WHERE e.competition = $1 AND e.rev > $2 ORDER BY e.rev, e.ord",
                       {request.competition, number(since)});
    SyncReply reply{rev, {}};
    // A missing history row gives an empty user name and time.
    for (int i = 0; i < items.rows(); ++i)
        reply.items.push_back({items.text(i, 0), storedValue(items.optionalText(i, 1)),
                               items.isNull(i, 2) ? std::string() : items.text(i, 2),
                               items.isNull(i, 3) ? std::string() : items.text(i, 3), std::nullopt});
    // Commit also ends a read-only snapshot, and for a sender it delivers the notification.
    tx.commit();
    return reply;
}

HistoryPage PostgresStore::history(const std::string& competition, const std::optional<std::string>& key,
                                   std::int64_t since, std::int64_t limit) {
    // Both forms take the same three parameters, so select can pass them alike. Without a key $3
    // is NULL, and its cast keeps it typed while the test stays true.
    const std::string where = key ? "competition = $1 AND rev > $2 AND key = $3"
                                  : "competition = $1 AND rev > $2 AND $3::text IS NULL";
    std::lock_guard lock(mutex_);
    PGconn* db = connected();
    auto select = [&](const std::string& sql) {
        return run(db, sql.c_str(), {competition, number(since), key});
    };
    Transaction tx(db, kSnapshot);
    // The page ends before the revision of the first change past the limit, unless that is the
    // first revision of the page: a revision is never split.
    std::optional<std::int64_t> last;
    {
        // With limit 3 and revisions 5,5,6,6,6, the fourth change has revision 6; the first is 5,
        // so last becomes 5 and the page holds the two changes at 5. With 5,5,5,5,6 the fourth is
        // 5, which equals the first, so all four changes at 5 are kept.
        Result beyond = select("SELECT rev FROM history WHERE " + where +
                               " ORDER BY rev, ord LIMIT 1 OFFSET " + std::to_string(limit));
        if (beyond.rows() > 0) last = beyond.integer(0, 0);
    }
    if (last) {
        Result first = select("SELECT min(rev) FROM history WHERE " + where);
        if (first.rows() > 0 && !first.isNull(0, 0) && first.integer(0, 0) < *last) --*last;
    }
    Result rows =
        select("SELECT key, value, user_name, time, rev FROM history WHERE " + where +
               (last ? " AND rev <= " + std::to_string(*last) : std::string()) + " ORDER BY rev, ord");
    HistoryPage page;
    for (int i = 0; i < rows.rows(); ++i)
        page.items.push_back({rows.text(i, 0), storedValue(rows.optionalText(i, 1)), rows.text(i, 2),
                              rows.text(i, 3), rows.integer(i, 4)});
    // more is set only when the page was cut; it tells whether any change lies past last.
    if (last)
        page.more = select("SELECT 1 FROM history WHERE " + where + " AND rev > " + std::to_string(*last) +
                           " LIMIT 1")
                        .rows() > 0;
    tx.commit();
    return page;
}

std::map<std::string, std::int64_t> PostgresStore::revisions(const std::vector<std::string>& ids) {
    std::lock_guard lock(mutex_);
    PGconn* db = connected();
    Transaction tx(db, kSnapshot);
    std::map<std::string, std::int64_t> out;
    // Ids with no competition row are left out of the map.
    for (const std::string& id : ids) {
        Result r = run(db, "SELECT rev FROM competitions WHERE id = $1", {id});
        if (r.rows() > 0) out[id] = r.integer(0, 0);
    }
    tx.commit();
    return out;
}

void PostgresStore::takeRows(const std::vector<TableRows>& tables) {
    std::lock_guard lock(mutex_);
    PGconn* db = connected();
    Transaction tx(db);
    // The exclusive locks hold until commit, so nothing can be added between the empty check and
    // the copy.
    run(db, "LOCK TABLE users, competitions, publications IN EXCLUSIVE MODE");
    if (run(db,
            "SELECT 1 FROM users UNION ALL SELECT 1 FROM competitions UNION ALL SELECT 1 FROM publications")
            .rows() > 0)
        throw StoreError("the database holds a site already: copy into an empty one");
    for (const TableRows& table : tables) {
        std::string columns, params;
        // Two columns a and b give "INSERT INTO t(a, b) VALUES($1, $2)".
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            columns += (i ? ", " : "") + table.columns[i];
            params += (i ? ", $" : "$") + std::to_string(i + 1);
        }
        const std::string sql = "INSERT INTO " + table.table + "(" + columns + ") VALUES(" + params + ")";
        for (const auto& row : table.rows) {
            std::vector<const char*> values;
            for (const auto& value : row) values.push_back(value ? value->c_str() : nullptr);
            runWith(db, sql.c_str(), values);
        }
    }
    // New tokens go on after the copied ones.
    run(db,
        "SELECT setval(pg_get_serial_sequence('upload_tokens', 'id'), coalesce(max(id), 0) + 1, false) "
        "FROM upload_tokens");
    // With is_called false the next id is exactly the value set: a copied maximum of 7 makes the
    // next token 8, and an empty table makes it 1.
    tx.commit();
}

void PostgresStore::setNewsFeed(NewsFeed* feed) {
    std::lock_guard lock(newsMutex_);
    news_ = feed;
    // A null feed, or a listener that is already running, only swaps the target.
    if (!feed || listener_.joinable()) return;
    // Listening before this returns: no sync after it goes unheard.
    PGconn* conn = listening(address_);
    if (!conn) throw StoreError("database: cannot listen for news");
    // The eventfd is opened only with the first feed, and the destructor writes to it to stop the
    // listener.
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    if (wake_ < 0) {
        PQfinish(conn);
        throw StoreError("cannot listen for news: no event descriptor");
    }
    // The thread takes over conn; the store keeps no other handle to it.
    listener_ = std::thread([this, conn] { listen(conn); });
}

// The library's id is left out. updated_at is sorted as text, byte by byte, newest first.
std::vector<CompetitionListing> PostgresStore::competitions() {
    std::lock_guard lock(mutex_);
    Result r = run(connected(),
                   "SELECT id, name, updated_at, rev, deleted, created_by, updated_by_name FROM competitions "
                   "WHERE id <> $1 ORDER BY updated_at COLLATE \"C\" DESC",
                   {std::string(kLibraryId)});
    std::vector<CompetitionListing> list;
    for (int i = 0; i < r.rows(); ++i)
        list.push_back({r.text(i, 0), r.text(i, 1), r.text(i, 2), r.integer(i, 3), r.integer(i, 4) != 0,
                        r.text(i, 5), r.text(i, 6)});
    return list;
}

// Publishing to an existing slug replaces its name, document and time.
void PostgresStore::publish(const std::string& slug, const std::string& name, const std::string& document) {
    std::lock_guard lock(mutex_);
    run(connected(),
        "INSERT INTO publications(slug, name, document, published_at) VALUES($1, $2, $3, $4) "
        "ON CONFLICT(slug) DO UPDATE SET name = excluded.name, document = excluded.document, "
        "published_at = excluded.published_at",
        {slug, name, document, nowIso()});
}

std::optional<Publication> PostgresStore::publication(const std::string& slug) {
    std::lock_guard lock(mutex_);
    Result r = run(connected(), "SELECT slug, name, document, published_at FROM publications WHERE slug = $1",
                   {slug});
    if (r.rows() == 0) return std::nullopt;
    return Publication{r.text(0, 0), r.text(0, 1), r.text(0, 2), r.text(0, 3)};
}

std::vector<Publication> PostgresStore::publications() {
    std::lock_guard lock(mutex_);
    Result r =
        run(connected(),
            "SELECT slug, name, published_at FROM publications ORDER BY published_at COLLATE \"C\" DESC");
    std::vector<Publication> out;
    for (int i = 0; i < r.rows(); ++i)
        out.push_back(Publication{r.text(i, 0), r.text(i, 1), {}, r.text(i, 2)});
    return out;
}

void PostgresStore::unpublish(const std::string& slug) {
    std::lock_guard lock(mutex_);
    run(connected(), "DELETE FROM publications WHERE slug = $1", {slug});
}

}  // namespace vb::site
