/*
 * Exercises DatabaseService against a real database file in a fresh temporary folder: load creates
 * the folder and file, applies the given migrations in order and records each in
 * schema_migrations, and select, execute and transaction return futures that the tests block on
 * with waitFor, or turn into their error text with failure. Several tests close one service and
 * open a second on the same profile to check what stayed on disk. Together they pin down how
 * placeholders bind, how SQL text is refused, and that a failed load or transaction leaves no
 * partial change behind.
 */
#include "store/database_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "support/qt_test.h"
#include "util/wait.h"

namespace vb {
namespace {

using test::failure;

// Each test gets its own QTemporaryDir, removed with the fixture, so no database file carries over
// from one test to the next.
class DatabaseServiceTest : public ::testing::Test {
  protected:
    // A folder that does not exist yet, two levels below the temp dir.
    QString profile() const { return tmp.filePath("profile/nested"); }

    // SQLite's own sqlite_ entries are filtered out, so the list holds only what the migrations
    // made; ORDER BY name keeps the comparison independent of creation order.
    std::vector<Json> tableNames(DatabaseService& db) {
        return waitFor(
            db.select("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name"));
    }

    QTemporaryDir tmp;
};

// The braces destroy the first service before the second opens the same file, so the reload reads
// what was written to disk; identical schema_migrations rows afterwards show that no migration ran
// or was recorded twice.
TEST_F(DatabaseServiceTest, FirstLoadCreatesFolderFileAndSchemaAndReloadAppliesNothing) {
    std::vector<Json> recorded;
    {
        DatabaseService db;
        waitFor(db.load(profile(), vangbordMigrations()));
        EXPECT_TRUE(QFile::exists(QDir(profile()).filePath("vangbord.db")));
        std::vector<Json> expected = {
            {{"type", "table"}, {"name", "competitions"}},
            {{"type", "table"}, {"name", "conflicts"}},
            {{"type", "table"}, {"name", "entry_info"}},
            {{"type", "table"}, {"name", "outbox"}},
            {{"type", "index"}, {"name", "outbox_competition"}},
            {{"type", "table"}, {"name", "remote_competitions"}},
            {{"type", "table"}, {"name", "rule_sets"}},
            {{"type", "table"}, {"name", "schema_migrations"}},
            {{"type", "table"}, {"name", "sent_values"}},
            {{"type", "table"}, {"name", "sync_state"}},
        };
        EXPECT_EQ(tableNames(db), expected);
        recorded = waitFor(db.select("SELECT * FROM schema_migrations ORDER BY version"));
        // Five migrations are recorded, one row each, in version order; success is stored as the
        // integer 1.
        ASSERT_EQ(recorded.size(), 5u);
        EXPECT_EQ(recorded[0]["description"], "create competitions and rule sets");
        EXPECT_EQ(recorded[1]["description"], std::string("sync with ") + VB_SITE_HOST);
        EXPECT_EQ(recorded[3]["success"], 1);
    }
    DatabaseService again;
    waitFor(again.load(profile(), vangbordMigrations()));
    EXPECT_EQ(waitFor(again.select("SELECT * FROM schema_migrations ORDER BY version")), recorded);
}

// The first load applies only migration 1, and "no such table: outbox" shows that outbox comes
// from a later one; loading the full list then adds the rest while the row inserted earlier, with
// its non-ASCII name, stays as it was.
TEST_F(DatabaseServiceTest, LaterMigrationIsAppliedOnNextLoadAndRowsStay) {
    const auto& all = vangbordMigrations();
    {
        DatabaseService db;
        waitFor(db.load(profile(), {all[0]}));
        waitFor(db.execute("INSERT INTO rule_sets (id, name, updated_at, data) VALUES ($1, $2, $3, $4)",
                           {"r1", "Reëls", "2025-01-01T00:00:00.000Z", "{}"}));
        EXPECT_EQ(failure(db.select("SELECT * FROM outbox")), "no such table: outbox");
    }
    DatabaseService db;
    waitFor(db.load(profile(), all));
    EXPECT_EQ(waitFor(db.select("SELECT id, name FROM rule_sets")),
              (std::vector<Json>{{{"id", "r1"}, {"name", "Reëls"}}}));
    EXPECT_TRUE(waitFor(db.select("SELECT * FROM outbox")).empty());
}

// Migration 2 holds a valid CREATE TABLE followed by a broken one, so a partial apply would leave
// the table half behind.
TEST_F(DatabaseServiceTest, FailedMigrationLeavesNothingAndEveryOperationFailsWithItsError) {
    std::vector<Migration> migrations = {vangbordMigrations()[0],
                                         {2, "broken", "CREATE TABLE half (x TEXT); CREATE TABLE ("}};
    std::string error;
    {
        DatabaseService db;
        error = failure(db.load(profile(), migrations));
        // After a failed load, select, execute and transaction each fail with exactly the load's
        // error text rather than running against a half-migrated database.
        EXPECT_NE(error.find("migration 2 (broken)"), std::string::npos) << error;
        EXPECT_EQ(failure(db.select("SELECT 1")), error);
        EXPECT_EQ(failure(db.execute("DELETE FROM competitions")), error);
        EXPECT_EQ(failure(db.transaction({{"DELETE FROM competitions", {}}})), error);
    }
    // Migration 1 went in whole; nothing of migration 2 did, and it is not recorded.
    DatabaseService db;
    // Reopening with migration 1 alone succeeds, and only version 1 is recorded, so the failed
    // migration neither committed its first statement nor wrote its row.
    waitFor(db.load(profile(), {vangbordMigrations()[0]}));
    EXPECT_EQ(waitFor(db.select("SELECT version FROM schema_migrations")),
              (std::vector<Json>{{{"version", 1}}}));
    EXPECT_EQ(failure(db.select("SELECT * FROM half")), "no such table: half");
}

TEST_F(DatabaseServiceTest, RefusesAMigrationChangedAfterItWasApplied) {
    { waitFor(DatabaseService().load(profile(), vangbordMigrations())); }
    auto changed = vangbordMigrations();
    // Even a single trailing newline makes the text differ from the recorded migration, and that
    // is enough for the load to be refused.
    changed[0].sql += "\n";
    DatabaseService db;
    EXPECT_NE(failure(db.load(profile(), changed)).find("changed after it was applied"), std::string::npos);
}

TEST_F(DatabaseServiceTest, LoadFailsWhenTheFolderCannotBeMade) {
    // A plain file named file sits where a folder would have to be, so creating file/profile has
    // to fail.
    QFile blocker(tmp.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DatabaseService db;
    EXPECT_NE(
        failure(db.load(tmp.filePath("file/profile"), vangbordMigrations())).find("cannot create the folder"),
        std::string::npos);
}

TEST_F(DatabaseServiceTest, NumberedPlaceholdersBindValuesAndRowsCarryTheirTypes) {
    DatabaseService db;
    waitFor(db.load(profile(), vangbordMigrations()));
    // $2 twice and out of order; a text that looks like SQL stays a value.
    const std::string hostile = "x'); DROP TABLE outbox; --";
    // Placeholders are numbered: $2 binds the second value wherever it appears, here twice and
    // ahead of $1. The SQL-like text is stored as data, so outbox still exists afterwards.
    waitFor(db.execute("INSERT INTO outbox (competition_id, key, value, time) VALUES ($2, $1, NULL, $2)",
                       {"k", hostile}));
    auto rows = waitFor(db.select("SELECT seq, competition_id, key, value, time, 2.5 AS half FROM outbox"));
    ASSERT_EQ(rows.size(), 1u);
    // Comparing the JSON text rather than the Json values tells integer 1 apart from 2.5 and null,
    // so the check also covers each column's type.
    EXPECT_EQ(toJsonText(rows[0]), toJsonText(Json{{"seq", 1},
                                                   {"competition_id", hostile},
                                                   {"key", "k"},
                                                   {"value", nullptr},
                                                   {"time", hostile},
                                                   {"half", 2.5}}));
    EXPECT_EQ(waitFor(db.execute("DELETE FROM outbox WHERE seq = $1", {1})).rowsAffected, 1);

    struct Case {
        std::string sql;
        std::vector<Json> values;
        std::string error;
    };
    // Only $n placeholders with a value are accepted; ? and :name are refused, as are a missing
    // $3, an array value, a second statement and blank text, while a plain syntax error comes back
    // with SQLite's own message.
    const Case refused[] = {
        {"SELECT $1, $3", {1, 2}, "SQL parameter $3 has no value"},
        {"SELECT ?", {1}, "SQL parameter ? has no value"},
        {"SELECT :name", {1}, "SQL parameter :name has no value"},
        {"SELECT $1", {Json::array()}, "SQL parameter $1 must be a string, a number or null"},
        {"SELECT 1; DELETE FROM outbox", {}, "only one SQL statement may be given at a time"},
        {"  ", {}, "empty SQL statement"},
        {"SELEC 1", {}, "near \"SELEC\": syntax error"},
    };
    for (const auto& c : refused) EXPECT_EQ(failure(db.select(c.sql, c.values)), c.error) << c.sql;
    // Trailing semicolons and comments are no second statement.
    EXPECT_EQ(waitFor(db.select("SELECT $1 AS v; -- done", {7})), (std::vector<Json>{{{"v", 7}}}));
}

// The second row is deleted while it holds the highest seq, yet the next insert gets that seq plus
// one, so a seq is never handed out again after its row is gone.
TEST_F(DatabaseServiceTest, OutboxSequenceIsNeverReused) {
    DatabaseService db;
    waitFor(db.load(profile(), vangbordMigrations()));
    const std::string insert =
        "INSERT INTO outbox (competition_id, key, value, time) VALUES ('c', 'k', NULL, 't')";
    waitFor(db.execute(insert));
    auto second = waitFor(db.execute(insert));
    waitFor(db.execute("DELETE FROM outbox WHERE seq = $1", {second.lastInsertId}));
    EXPECT_EQ(waitFor(db.execute(insert)).lastInsertId, second.lastInsertId + 1);
}

TEST_F(DatabaseServiceTest, TransactionIsAllOrNothing) {
    DatabaseService db;
    waitFor(db.load(profile(), vangbordMigrations()));
    const std::string insert = "INSERT INTO sync_state (competition_id, rev) VALUES ($1, $2)";
    // The second statement breaks the primary key: the first must not stay.
    EXPECT_NE(
        failure(db.transaction({{insert, {"a", 1}}, {insert, {"a", 2}}})).find("UNIQUE constraint failed"),
        std::string::npos);
    // The table is empty afterwards: the first insert of the failed transaction was rolled back
    // along with the second.
    EXPECT_TRUE(waitFor(db.select("SELECT * FROM sync_state")).empty());
    waitFor(db.transaction({{insert, {"a", 1}}, {insert, {"b", 2}}}));
    EXPECT_EQ(waitFor(db.select("SELECT count(*) AS n FROM sync_state")), (std::vector<Json>{{{"n", 2}}}));
}

TEST_F(DatabaseServiceTest, ContinuationsWithAContextRunOnTheCallerThread) {
    DatabaseService db;
    waitFor(db.load(profile(), vangbordMigrations()));
    QThread* deliveredOn = nullptr;
    QObject context;
    // The continuation is given a QObject that lives on the test thread, so it must run on that
    // thread even though the query itself may run elsewhere; it returns the row count, which is 1.
    auto done = db.select("SELECT 1 AS one").then(&context, [&](std::vector<Json> rows) {
        deliveredOn = QThread::currentThread();
        return rows.size();
    });
    EXPECT_EQ(waitFor(done), 1u);
    EXPECT_EQ(deliveredOn, QThread::currentThread());
}

}  // namespace
}  // namespace vb
