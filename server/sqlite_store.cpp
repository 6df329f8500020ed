/*
 * Implements SiteStore on one SQLite connection, guarded by mutex_ within the process and by
 * SQLite's file locks between processes. The constructor creates the file owner-only, turns on WAL
 * and foreign keys, and runs migrate to reach the latest schema step. Each method takes mutex_ and
 * works through Statement, and every method that reads and then writes does so inside one
 * Transaction. sync writes each changed entry and its history row under the next revision, updates
 * the competition's listing row, reads back the entries past the bookmark, commits, and only then
 * tells the news feed.
 */
#include "sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <iterator>
#include <memory>
#include <utility>

#include "model/ids.h"

namespace vb::site {
namespace {

// The schema in numbered steps: a data file is at the step its user_version names, and each
// step it lacks runs once, in a transaction of its own. Step 1 is the schema of the first
// release, which wrote user_version 1.
struct Migration {
    // The user_version a data file holds once this step has run.
    int version;
    // One or more statements, run together by sqlite3_exec.
    const char* sql;
};

// migrate takes the number of steps as the latest version, so versions must run 1, 2, 3 … in array
// order with none skipped.
constexpr Migration kMigrations[] = {
    {1, R"sql(
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  role TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS sessions (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  device TEXT NOT NULL,
  created_at TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS sessions_by_user ON sessions(user_id);
CREATE TABLE IF NOT EXISTS upload_tokens (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  token_hash TEXT NOT NULL UNIQUE,
  label TEXT NOT NULL,
  created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS competitions (
  id TEXT PRIMARY KEY,
  rev INTEGER NOT NULL,
  name TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted INTEGER NOT NULL,
  created_by TEXT NOT NULL,
  updated_by_name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS entries (
  competition TEXT NOT NULL,
  key TEXT NOT NULL,
  value TEXT,
  rev INTEGER NOT NULL,
  ord INTEGER NOT NULL,
  UNIQUE (competition, key));
CREATE INDEX IF NOT EXISTS entries_by_rev ON entries(competition, rev, ord);
CREATE TABLE IF NOT EXISTS publications (
  slug TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  document TEXT NOT NULL,
  published_at TEXT NOT NULL);
)sql"},
    // Every change taken in, by whom and when. An entry's current row is the history row of its
    // (rev, ord). Entries from before have no author or time: they start the history as they are.
    // No index by key: one key's history is read from its competition's rows, which costs that
    // read less than a second index would cost every sync.
    {2, R"sql(
CREATE TABLE history (
  competition TEXT NOT NULL,
  rev INTEGER NOT NULL,
  ord INTEGER NOT NULL,
  key TEXT NOT NULL,
  value TEXT,
  user_id TEXT NOT NULL,
  user_name TEXT NOT NULL,
  time TEXT NOT NULL,
  taken_at TEXT NOT NULL,
  PRIMARY KEY (competition, rev, ord)) WITHOUT ROWID;
INSERT OR IGNORE INTO history(competition, rev, ord, key, value, user_id, user_name, time, taken_at)
  SELECT competition, rev, ord, key, value, '', '', '', '' FROM entries;
)sql"},
};

// Adds the connection's last error message to the text; callers use it right after a failed call,
// before anything else can change that message.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw StoreError(what + ": " + sqlite3_errmsg(db));
}

// Runs every statement of the text; the first error throws StoreError, and any statements after it
// do not run.
void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, "data file");
}

// One prepared statement with numbered parameters.
class Statement {
  public:
    // A statement that fails to prepare throws, so an invalid Statement never exists. Copies are
    // deleted because the object owns stmt_; with no move either, history keeps its statements
    // behind unique_ptr.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail(db, "data file");
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::string_view text) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary such as nowIso() may be
        // bound and destroyed before the statement steps.
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, std::int64_t value) {
        sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    // An empty optional binds SQL NULL, which is how a deleted entry's value is stored.
    Statement& bind(int index, const std::optional<std::string>& text) {
        if (text) return bind(index, std::string_view(*text));
        sqlite3_bind_null(stmt_, index);
        return *this;
    }
    // An empty optional binds NULL, so coalesce in the competitions UPDATE keeps the column's
    // stored value.
    Statement& bind(int index, std::optional<std::int64_t> value) {
        if (value) return bind(index, *value);
        sqlite3_bind_null(stmt_, index);
        return *this;
    }
    // True while there is a row to read.
    bool step() {
        // Any result other than a row or done, for example SQLITE_BUSY after the busy timeout,
        // throws StoreError.
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fail(db_, "data file");
        return false;
    }
    // For statements that return no rows; the reset keeps the bindings, so the statement can be
    // run again or rebound.
    void run() {
        step();
        sqlite3_reset(stmt_);
    }
    // Clears the bindings as well, so a parameter left unbound on the next use reads as NULL
    // rather than keeping the last value; the sync loop calls it between changes.
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    bool isNull(int column) { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    // SQL NULL yields an empty string, so callers that must tell NULL from empty ask isNull first.
    // The length comes from sqlite3_column_bytes, so the text keeps any embedded NUL bytes.
    std::string text(int column) {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    std::int64_t integer(int column) { return sqlite3_column_int64(stmt_, column); }

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Rolls back unless committed.
class Transaction {
  public:
    // A write takes the write lock at BEGIN, so two processes cannot both read the same revision
    // and then both write the next one. A read uses a deferred BEGIN, which is enough for a
    // consistent view across several queries.
    Transaction(sqlite3* db, bool write) : db_(db) { exec(db, write ? "BEGIN IMMEDIATE" : "BEGIN"); }
    ~Transaction() {
        // Without a commit it rolls back, on an early return or an exception alike; the result is
        // ignored because a destructor must not throw.
        if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // When COMMIT throws, done_ stays false and the destructor rolls back.
    void commit() {
        exec(db_, "COMMIT");
        done_ = true;
    }

  private:
    sqlite3* db_;
    bool done_ = false;
};

// Brings the data file to the last step. Reads the version inside each step's transaction, so
// a second process opening the same file at once runs nothing twice.
void migrate(sqlite3* db) {
    // A file whose user_version is above the number of steps known here is refused. For example, a
    // file at 3 opened with two steps throws instead of running on a schema it does not know.
    constexpr int latest = std::size(kMigrations);
    for (const Migration& migration : kMigrations) {
        Transaction tx(db, true);
        std::int64_t at = 0;
        {
            Statement version(db, "PRAGMA user_version");
            if (version.step()) at = version.integer(0);
        }
        if (at > latest)
            throw StoreError("the data file is of a newer version of the website (schema " +
                             std::to_string(at) + ")");
        // A step already applied leaves its transaction uncommitted, and the destructor rolls back
        // the empty transaction.
        if (at >= migration.version) continue;
        // The step and its new user_version are committed together, so after a crash a file holds
        // both or neither.
        exec(db, migration.sql);
        exec(db, ("PRAGMA user_version = " + std::to_string(migration.version)).c_str());
        tx.commit();
    }
}

// Counts the rows changed by the connection's most recent statement; callers hold mutex_, so it is
// their statement.
int changes(sqlite3* db) {
    return sqlite3_changes(db);
}

// Column 1 of a row: an entry's value as stored (NULL: deleted).
Json storedValue(Statement& row) {
    // NULL becomes JSON null through storedValue; text that does not parse throws StoreError.
    return site::storedValue(row.isNull(1) ? std::nullopt : std::optional(row.text(1)));
}

// Rows come in rowid order, which is the order the accounts were made in, as site::accountIdOf
// requires. Every user is read on each lookup.
std::optional<std::string> accountIdOf(sqlite3* db, const std::string& name) {
    Statement st(db, "SELECT id, name FROM users ORDER BY rowid");
    std::vector<std::pair<std::string, std::string>> accounts;
    while (st.step()) accounts.emplace_back(st.text(0), st.text(1));
    return site::accountIdOf(name, accounts);
}

}  // namespace

// Runs before SQLite opens the file, so a new file is created with mode 0600; O_CREAT's mode
// applies only on creation, so an existing file keeps its mode.
SqliteStore::SqliteStore(const std::string& path) {
    // The file holds password and token hashes: readable by its owner only. SQLite gives its
    // -wal and -shm files the same mode.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw StoreError("cannot open data file " + path);
    ::close(fd);
    // FULLMUTEX lets the connection be used from several threads, on top of the store's own
    // mutex_.
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // The handle can be null only when SQLite ran out of memory; otherwise it must be closed
        // even though the open failed.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw StoreError("cannot open data file " + path + ": " + message);
    }
    try {
        // A lock held by another process is waited for up to 10 seconds before SQLITE_BUSY turns
        // into a StoreError.
        sqlite3_busy_timeout(db_, 10000);
        // WAL with NORMAL: a commit survives a crash or kill of the server; only a power cut of the
        // host may lose the last moments. FULL would wait for the disk on every sync.
        exec(db_, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;");
        // A constructor that throws runs no destructor, so the catch closes the handle itself.
        migrate(db_);
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

SqliteStore::~SqliteStore() {
    sqlite3_close(db_);
}

// The names are read and the new user is inserted inside one immediate transaction, so another
// process cannot take the name in between. On a refusal, return leaves tx uncommitted and it rolls
// back.
Expected<User, std::string> SqliteStore::addUser(const std::string& name, const std::string& role,
                                                 const std::string& passwordHash) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_, true);
    {
        Statement st(db_, "SELECT name FROM users");
        std::vector<std::string> taken;
        while (st.step()) taken.push_back(st.text(0));
        if (auto refusal = nameRefusal(name, taken)) return unexpected(std::move(*refusal));
    }
    // The id comes from newUuid, and the name is stored exactly as given; only the comparison
    // folds it.
    User user{newUuid(), name, role};
    Statement(db_, "INSERT INTO users(id, name, role, password_hash, created_at) VALUES(?1, ?2, ?3, ?4, ?5)")
        .bind(1, user.id)
        .bind(2, name)
        .bind(3, role)
        .bind(4, passwordHash)
        .bind(5, nowIso())
        .run();
    tx.commit();
    return user;
}

std::optional<Account> SqliteStore::findAccount(const std::string& name) {
    std::lock_guard lock(mutex_);
    // Both the id lookup and the read see one snapshot; the transaction is never committed and is
    // rolled back when it goes, which ends a read.
    Transaction tx(db_, false);
    const auto id = accountIdOf(db_, name);
    if (!id) return std::nullopt;
    Statement st(db_, "SELECT id, name, role, password_hash, created_at FROM users WHERE id = ?1");
    st.bind(1, *id);
    if (!st.step()) return std::nullopt;
    return Account{{st.text(0), st.text(1), st.text(2)}, st.text(3), st.text(4)};
}

std::vector<Account> SqliteStore::accounts() {
    std::lock_guard lock(mutex_);
    // The name column is declared COLLATE NOCASE, so this order ignores ASCII case. The password
    // hash is left empty.
    Statement st(db_, "SELECT id, name, role, created_at FROM users ORDER BY name");
    std::vector<Account> out;
    while (st.step()) out.push_back(Account{{st.text(0), st.text(1), st.text(2)}, {}, st.text(3)});
    return out;
}

bool SqliteStore::setPassword(const std::string& name, const std::string& passwordHash) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_, true);
    const auto id = accountIdOf(db_, name);
    if (!id) return false;
    Statement(db_, "UPDATE users SET password_hash = ?2 WHERE id = ?1")
        .bind(1, *id)
        .bind(2, passwordHash)
        .run();
    // The user's sessions are deleted in the same transaction as the password change, so a session
    // token from before stops working together with the old password.
    Statement(db_, "DELETE FROM sessions WHERE user_id = ?1").bind(1, *id).run();
    tx.commit();
    return true;
}

bool SqliteStore::setRole(const std::string& name, const std::string& role) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_, true);
    const auto id = accountIdOf(db_, name);
    if (!id) return false;
    Statement(db_, "UPDATE users SET role = ?2 WHERE id = ?1").bind(1, *id).bind(2, role).run();
    tx.commit();
    return true;
}

bool SqliteStore::removeUser(const std::string& name) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_, true);
    const auto id = accountIdOf(db_, name);
    if (!id) return false;
    // The user's sessions go with it through ON DELETE CASCADE, which works only because the
    // constructor turns on foreign_keys.
    Statement(db_, "DELETE FROM users WHERE id = ?1").bind(1, *id).run();
    tx.commit();
    return true;
}

void SqliteStore::addSession(const std::string& tokenHash, const std::string& userId,
                             const std::string& device) {
    std::lock_guard lock(mutex_);
    // With foreign keys on, a user id that names no user makes the insert fail, and step throws
    // StoreError.
    Statement(db_, "INSERT INTO sessions(token_hash, user_id, device, created_at) VALUES(?1, ?2, ?3, ?4)")
        .bind(1, tokenHash)
        .bind(2, userId)
        .bind(3, device)
        .bind(4, nowIso())
        .run();
}

std::optional<User> SqliteStore::sessionUser(const std::string& tokenHash) {
    std::lock_guard lock(mutex_);
    // Joined with users, so the caller gets the current name and role; a removed user's sessions
    // are gone through the cascade.
    Statement st(db_,
                 "SELECT u.id, u.name, u.role FROM sessions s JOIN users u ON u.id = s.user_id "
                 "WHERE s.token_hash = ?1");
    st.bind(1, tokenHash);
    if (!st.step()) return std::nullopt;
    return User{st.text(0), st.text(1), st.text(2)};
}

void SqliteStore::removeSession(const std::string& tokenHash) {
    std::lock_guard lock(mutex_);
    Statement(db_, "DELETE FROM sessions WHERE token_hash = ?1").bind(1, tokenHash).run();
}

std::int64_t SqliteStore::addUploadToken(const std::string& tokenHash, const std::string& label) {
    std::lock_guard lock(mutex_);
    Statement(db_, "INSERT INTO upload_tokens(token_hash, label, created_at) VALUES(?1, ?2, ?3)")
        .bind(1, tokenHash)
        .bind(2, label)
        .bind(3, nowIso())
        .run();
    // Read while mutex_ is still held, so the id is this insert's. AUTOINCREMENT keeps the ids of
    // removed tokens from being given out again.
    return sqlite3_last_insert_rowid(db_);
}

bool SqliteStore::uploadTokenExists(const std::string& tokenHash) {
    std::lock_guard lock(mutex_);
    Statement st(db_, "SELECT 1 FROM upload_tokens WHERE token_hash = ?1");
    return st.bind(1, tokenHash).step();
}

std::vector<UploadToken> SqliteStore::uploadTokens() {
    std::lock_guard lock(mutex_);
    Statement st(db_, "SELECT id, label, created_at FROM upload_tokens ORDER BY id");
    std::vector<UploadToken> out;
    while (st.step()) out.push_back({st.integer(0), st.text(1), st.text(2)});
    return out;
}

bool SqliteStore::removeUploadToken(std::int64_t id) {
    std::lock_guard lock(mutex_);
    Statement(db_, "DELETE FROM upload_tokens WHERE id = ?1").bind(1, id).run();
    // False when no token has that id.
    return changes(db_) > 0;
}

Expected<SyncReply, std::string> SqliteStore::sync(const User& user, const SyncRequest& request) {
    // Checked before taking the lock, since it needs no stored data.
    if (auto refusal = syncRefusal(user, request)) return unexpected(std::move(*refusal));
    const bool sending = !request.changes.empty();

    std::lock_guard lock(mutex_);
    // A sync that sends changes takes the write lock before it reads the revision, which keeps
    // revisions strictly increasing across processes; one without changes only reads.
    Transaction tx(db_, sending);
    bool exists = false;
    std::int64_t rev = 0;
    std::string createdBy;
    {
        Statement head(db_, "SELECT rev, created_by FROM competitions WHERE id = ?1");
        head.bind(1, request.competition);
        if ((exists = head.step())) {
            rev = head.integer(0);
            createdBy = head.text(1);
        }
    }
    // Kept to tell, after the commit, whether this sync made a new revision.
    const std::int64_t revBefore = rev;

    if (sending) {
        // A competition the site does not hold yet has no creator, and anyone may create it.
        if (auto refusal = deletionRefusal(user, request, exists ? std::optional(createdBy) : std::nullopt))
            return unexpected(std::move(*refusal));

        Statement read(db_, "SELECT value FROM entries WHERE competition = ?1 AND key = ?2");
        Statement write(
            db_,
            "INSERT INTO entries(competition, key, value, rev, ord) VALUES(?1, ?2, ?3, ?4, ?5) "
            "ON CONFLICT(competition, key) DO UPDATE SET value = excluded.value, rev = excluded.rev, "
            "ord = excluded.ord");
        Statement keep(db_,
                       "INSERT INTO history(competition, rev, ord, key, value, user_id, user_name, time, "
                       "taken_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        // Every change kept from this request shares the revision next, and ord is its index in
        // the request. For example, three changes of which the second stores what is already there
        // give rows (next, 0) and (next, 2).
        const std::int64_t next = rev + 1;
        const std::string takenAt = nowIso();
        ListingChange listing;
        bool changed = false;
        for (std::size_t i = 0; i < request.changes.size(); ++i) {
            const auto& change = request.changes[i];
            read.bind(1, request.competition).bind(2, change.key);
            std::optional<std::string> stored;
            if (read.step() && !read.isNull(0)) stored = read.text(0);
            read.reset();
            // An unchanged value is written neither to entries nor to history and takes no part in
            // the listing.
            if (!changesValue(stored, change.value)) continue;
            std::optional<std::string> text;
            // A null value is stored as SQL NULL, meaning the entry is deleted.
            if (!change.value.is_null()) text = toJsonText(change.value);
            const auto ord = static_cast<std::int64_t>(i);
            write.bind(1, request.competition).bind(2, change.key).bind(3, text).bind(4, next).bind(5, ord);
            write.run();
            write.reset();
            // The history time is the change's own time, or takenAt when it has none; taken_at is
            // always the server's time.
            keep.bind(1, request.competition)
                .bind(2, next)
                .bind(3, ord)
                .bind(4, change.key)
                .bind(5, text)
                .bind(6, user.id)
                .bind(7, user.name)
                .bind(8, change.time.empty() ? takenAt : change.time)
                .bind(9, takenAt);
            keep.run();
            keep.reset();
            changed = true;
            listing.take(change);
        }
        // When nothing changed, the revision stays and no competitions row is written, so a
        // request holding only unchanged values creates no competition.
        if (changed) {
            rev = next;
            // Only name and deleted come from the changes; each stays as stored through coalesce
            // when no change of that kind was kept.
            if (exists) {
                Statement(db_,
                          "UPDATE competitions SET rev = ?2, updated_at = ?3, updated_by_name = ?4, "
                          "name = coalesce(?5, name), deleted = coalesce(?6, deleted) WHERE id = ?1")
                    .bind(1, request.competition)
                    .bind(2, rev)
                    .bind(3, takenAt)
                    .bind(4, user.name)
                    .bind(5, listing.name)
                    .bind(6, listing.deleted)
                    .run();
            } else {
                // A new competition starts with the empty name and not deleted, unless the changes
                // said otherwise, and records this user as its creator.
                Statement(db_,
                          "INSERT INTO competitions(id, rev, name, updated_at, deleted, created_by, "
                          "updated_by_name) "
                          "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)")
                    .bind(1, request.competition)
                    .bind(2, rev)
                    .bind(3, listing.name.value_or(""))
                    .bind(4, takenAt)
                    .bind(5, listing.deleted.value_or(0))
                    .bind(6, user.id)
                    .bind(7, user.name)
                    .run();
            }
        }
    }

    // A bookmark beyond what this site holds (a site restored from a backup) gets everything.
    const std::int64_t since = request.since > rev ? 0 : request.since;
    // A bookmark beyond rev is reset to 0 just above; for example, since 7 with rev 5 sends
    // everything. The LEFT JOIN keeps entries that have no history row, and their author and time
    // then come back as empty strings.
    Statement items(db_,
                    "SELECT e.key, e.value, h.user_name, h.time FROM entries e LEFT JOIN history h "
                    "ON h.competition = e.competition AND h.rev = e.rev AND h.ord = e.ord "
                    "WHERE e.competition = ?1 AND e.rev > ?2 ORDER BY e.rev, e.ord");
    items.bind(1, request.competition).bind(2, since);
    // The reply's revision is the new one after a change, else the one the site held.
    SyncReply reply{rev, {}};
    while (items.step())
        reply.items.push_back(
            {items.text(0), storedValue(items), items.text(2), items.text(3), std::nullopt});
    tx.commit();
    // Runs after the commit, so the feed never hears of a revision that could still roll back. It
    // runs while mutex_ is held, which setNewsFeed relies on.
    if (news_ && rev > revBefore) news_->revisionTaken(request.competition, rev);
    return reply;
}

HistoryPage SqliteStore::history(const std::string& competition, const std::optional<std::string>& key,
                                 std::int64_t since, std::int64_t limit) {
    // With a key the statements have a third parameter, which select binds.
    const char* const where =
        key ? "competition = ?1 AND rev > ?2 AND key = ?3" : "competition = ?1 AND rev > ?2";
    // Returns the statement behind unique_ptr because Statement can be neither copied nor moved.
    auto select = [&](const std::string& sql) {
        auto st = std::make_unique<Statement>(db_, sql.c_str());
        st->bind(1, competition).bind(2, since);
        if (key) st->bind(3, *key);
        return st;
    };
    std::lock_guard lock(mutex_);
    // One snapshot for the several queries, so a sync between them cannot split a page.
    Transaction tx(db_, false);
    // The page ends before the revision of the first change past the limit, unless that is the
    // first revision of the page: a revision is never split.
    std::optional<std::int64_t> last;
    {
        // The row at OFFSET limit is the first change past the limit. For example, with limit 3
        // and revisions 5, 5, 6, 6, 7, it is a 6.
        auto beyond = select(std::string("SELECT rev FROM history WHERE ") + where +
                             " ORDER BY rev, ord LIMIT 1 OFFSET " + std::to_string(limit));
        if (beyond->step()) last = beyond->integer(0);
    }
    if (last) {
        auto first = select(std::string("SELECT min(rev) FROM history WHERE ") + where);
        // The page stops one revision short, so that revision is not split, unless it is the
        // first. With 5, 5, 6, 6, 7, last drops to 5 and the page holds the two rows of 5. With 5,
        // 5, 5, 5, 6, last stays 5 and all four rows come, past the limit.
        if (first->step() && first->integer(0) < *last) --*last;
    }
    auto rows =
        select(std::string("SELECT key, value, user_name, time, rev FROM history WHERE ") + where +
               (last ? " AND rev <= " + std::to_string(*last) : std::string()) + " ORDER BY rev, ord");
    HistoryPage page;
    while (rows->step())
        page.items.push_back(
            {rows->text(0), storedValue(*rows), rows->text(2), rows->text(3), rows->integer(4)});
    // Releases the statement before the next query is prepared.
    rows.reset();
    if (last) {
        // more is set only when the page was cut, and is then true when any change lies past last.
        auto after = select(std::string("SELECT 1 FROM history WHERE ") + where + " AND rev > " +
                            std::to_string(*last) + " LIMIT 1");
        page.more = after->step();
    }
    tx.commit();
    return page;
}

std::map<std::string, std::int64_t> SqliteStore::revisions(const std::vector<std::string>& ids) {
    std::lock_guard lock(mutex_);
    Statement st(db_, "SELECT rev FROM competitions WHERE id = ?1");
    std::map<std::string, std::int64_t> out;
    // An id the site does not hold is left out of the map. The one statement is reset and rebound
    // for each id.
    for (const std::string& id : ids) {
        st.bind(1, id);
        if (st.step()) out[id] = st.integer(0);
        st.reset();
    }
    return out;
}

// Every table is read in one read transaction, so a copy sees a single state of the data. Table
// and column names come only from siteTables and are joined into the SQL text.
std::vector<TableRows> SqliteStore::allRows() {
    std::lock_guard lock(mutex_);
    Transaction tx(db_, false);
    std::vector<TableRows> out;
    for (const auto& [table, columns] : siteTables()) {
        std::string list;
        for (const auto& column : columns) list += (list.empty() ? "" : ", ") + column;
        // The history has no rowid; its key is the order it was made in.
        const std::string order = table == "history" ? "competition, rev, ord" : "rowid";
        Statement st(db_, ("SELECT " + list + " FROM " + table + " ORDER BY " + order).c_str());
        TableRows rows{table, columns, {}};
        while (st.step()) {
            auto& row = rows.rows.emplace_back();
            for (int i = 0; i < static_cast<int>(columns.size()); ++i)
                row.push_back(st.isNull(i) ? std::nullopt : std::optional(st.text(i)));
        }
        out.push_back(std::move(rows));
    }
    tx.commit();
    return out;
}

// Taking mutex_ waits for any sync that is telling the old feed, so once this returns the old feed
// is told nothing more.
void SqliteStore::setNewsFeed(NewsFeed* feed) {
    std::lock_guard lock(mutex_);
    news_ = feed;
}

std::vector<CompetitionListing> SqliteStore::competitions() {
    std::lock_guard lock(mutex_);
    // Deleted competitions are listed too, carrying their flag; only the library is left out.
    Statement st(db_,
                 "SELECT id, name, updated_at, rev, deleted, created_by, updated_by_name FROM competitions "
                 "WHERE id <> ?1 ORDER BY updated_at DESC");
    st.bind(1, std::string_view(kLibraryId));
    std::vector<CompetitionListing> list;
    while (st.step())
        list.push_back(
            {st.text(0), st.text(1), st.text(2), st.integer(3), st.integer(4) != 0, st.text(5), st.text(6)});
    return list;
}

void SqliteStore::publish(const std::string& slug, const std::string& name, const std::string& document) {
    std::lock_guard lock(mutex_);
    // A slug already published is replaced with the new name and document and gets a new
    // publishing time.
    Statement(db_,
              "INSERT INTO publications(slug, name, document, published_at) VALUES(?1, ?2, ?3, ?4) "
              "ON CONFLICT(slug) DO UPDATE SET name = excluded.name, document = excluded.document, "
              "published_at = excluded.published_at")
        .bind(1, slug)
        .bind(2, name)
        .bind(3, document)
        .bind(4, nowIso())
        .run();
}

std::optional<Publication> SqliteStore::publication(const std::string& slug) {
    std::lock_guard lock(mutex_);
    Statement st(db_, "SELECT slug, name, document, published_at FROM publications WHERE slug = ?1");
    st.bind(1, slug);
    if (!st.step()) return std::nullopt;
    return Publication{st.text(0), st.text(1), st.text(2), st.text(3)};
}

std::vector<Publication> SqliteStore::publications() {
    std::lock_guard lock(mutex_);
    // The document column is not read, so each Publication's document stays empty.
    Statement st(db_, "SELECT slug, name, published_at FROM publications ORDER BY published_at DESC");
    std::vector<Publication> out;
    while (st.step()) out.push_back(Publication{st.text(0), st.text(1), {}, st.text(2)});
    return out;
}

void SqliteStore::unpublish(const std::string& slug) {
    std::lock_guard lock(mutex_);
    // An unknown slug changes nothing.
    Statement(db_, "DELETE FROM publications WHERE slug = ?1").bind(1, slug).run();
}

}  // namespace vb::site
