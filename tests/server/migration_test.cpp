// A data file of the first release opens in today's server with everything in it kept, and is
// migrated once; a PostgreSQL database takes the same steps once, however many servers start.

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "site_client.h"

namespace vb::site {
namespace {

// Reads the whole file in binary mode, so the SQL script reaches sqlite3_exec byte for byte.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs SQL on a data file with the server stopped.
void execOn(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    // ASSERT_EQ only leaves this helper on failure, so the calling test runs on; sqlite3_open also
    // creates the file when it is absent.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // sqlite3_exec runs each statement of the text in turn, so one call loads a whole dump; error,
    // when set, holds SQLite's message and is freed below.
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Every row of the tables of the first release, and the schema version, as text.
std::string contentOf(const std::string& file) {
    sqlite3* db = nullptr;
    // Opened read-only, so taking a snapshot never changes the file it describes.
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string out;
    auto dump = [&](const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        // Each row becomes its columns' text, each followed by '|', then a newline; a NULL column
        // is written as NULL, which tells it apart from an empty text.
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                auto text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                out += text ? text : "NULL";
                out += '|';
            }
            out += '\n';
        }
        sqlite3_finalize(st);
    };
    // sqlite_sequence is dumped too, so the AUTOINCREMENT counters must come through the migration
    // along with the rows.
    for (const char* table :
         {"users", "sessions", "upload_tokens", "competitions", "entries", "publications", "sqlite_sequence"})
        dump(std::string("SELECT * FROM ") + table + " ORDER BY 1, 2");
    // The version comes last, so the text ends with it: user_version 1 makes the last line "1|".
    dump("PRAGMA user_version");
    sqlite3_close(db);
    return out;
}

// The session header of a session stored in the first-release fixture.
const httplib::Headers kAnna = session("session-of-anna-from-0.1.3");

TEST(SiteMigration, AFirstReleaseDataFileKeepsEveryRowAndIsMigratedOnce) {
    TestServer server;
    server.stop();
    // The server's own data file and its WAL and shared-memory files are removed, so the fixture
    // is loaded into a fresh file holding nothing of the server's schema.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(server.dataFile() + suffix);
    execOn(server.dataFile(), readFile(VB_SOURCE_DIR "/tests/server/data/site-0.1.3.sql"));
    const std::string before = contentOf(server.dataFile());
    ASSERT_TRUE(before.ends_with("\n1|\n")) << before;  // user_version 1

    // Nothing of the first release's tables changes; only the version moves on. A second start
    // migrates nothing (it would make the history table twice) and changes nothing.
    server.start();
    // Each snapshot is taken with the server stopped, as contentOf and execOn expect.
    server.stop();
    const std::string migrated = contentOf(server.dataFile());
    // Dropping the last three characters removes "1|" and its newline; the migrated text must be
    // the same rows followed by "2|" and a newline.
    EXPECT_EQ(migrated, before.substr(0, before.size() - 3) + "2|\n");
    server.start();
    server.stop();
    EXPECT_EQ(contentOf(server.dataFile()), migrated);
    server.start();

    SiteClient site(server);
    // Sessions, passwords (a folded name too), roles and the upload token still work.
    const auto me = site.get("/api/v1/me", kAnna);
    ASSERT_EQ(me.status, 200) << me.text;
    EXPECT_EQ(me.body["user"],
              Json({{"id", "11111111-1111-4111-8111-111111111111"}, {"name", "anna"}, {"role", "admin"}}));
    EXPECT_EQ(site.get("/api/v1/me", session("session-of-vic-from-0.1.3")).body["user"]["role"], "viewer");
    EXPECT_EQ(site.login("vic", "pw-vic").status, 200);
    // Logging in as ÉLISE reaches the account stored as Élise, and the reply gives the stored
    // spelling.
    EXPECT_EQ(site.login("ÉLISE", "pw-elise").body["user"]["name"], "Élise");
    EXPECT_EQ(site.get("/api/publish.php", {{"X-Vangbord-Token", "upload-token-from-0.1.3"}}).status, 200);
    EXPECT_EQ(site.get("/c/kampioen-2025").status, 200);

    // Competitions and entries answer as that release answered them: no author or time is known.
    const auto listed = site.get("/api/v1/competitions", kAnna);
    // The deleted competition is listed too, with its deleted flag set, and each competition
    // carries its creator's id and its last editor's name.
    EXPECT_EQ(listed.body["competitions"], Json::parse(R"([
        {"id":"c-gone","name":"Oefen","updatedAt":"2025-03-02T11:00:00.000Z","rev":2,"deleted":true,
         "createdBy":"33333333-3333-4333-8333-333333333333","updatedByName":"Élise"},
        {"id":"c-2025","name":"Kampioenskappe 2025","updatedAt":"2025-03-02T10:00:00.000Z","rev":2,
         "deleted":false,"createdBy":"11111111-1111-4111-8111-111111111111","updatedByName":"anna"}])"));
    // Since revision 1, only the two entries changed after it come back, one of them with a null
    // value.
    const auto synced = site.post("/api/v1/sync", {{"competition", "c-2025"}, {"since", 1}}, kAnna);
    EXPECT_EQ(synced.text,
              R"({"ok":true,"rev":2,"items":[{"key":"catch:1:A","value":{"fish":2,"weightKg":1.25}},)"
              R"({"key":"pen:1:A","value":null}]})");
    // The deleted competition's last item is the key deleted with the value true.
    EXPECT_EQ(
        site.post("/api/v1/sync", {{"competition", "c-gone"}, {"since", 0}}, kAnna).body["items"].back(),
        Json({{"key", "deleted"}, {"value", true}}));
    EXPECT_EQ(
        site.post("/api/v1/sync", {{"competition", "_library"}, {"since", 0}}, kAnna).body["items"].size(),
        1u);

    // The history starts with the entries as they were, and goes on from there.
    const auto history = site.get("/api/v1/history?competition=c-2025", kAnna);
    ASSERT_EQ(history.status, 200) << history.text;
    // Five items start the history; the fourth is the catch entry at revision 2, with no author or
    // time.
    EXPECT_EQ(history.body["items"].size(), 5u);
    EXPECT_EQ(history.body["items"][3],
              Json({{"key", "catch:1:A"}, {"value", {{"fish", 2}, {"weightKg", 1.25}}}, {"rev", 2}}));
    // One change on top of revision 2 makes revision 3.
    ASSERT_EQ(
        site.sync("session-of-anna-from-0.1.3", "c-2025", 2, Json::array({change("pen:1:A", 1)})).status,
        200);
    // Only that new change is listed since 2, and unlike the migrated items it carries an author
    // and a time.
    const auto later = site.get("/api/v1/history?competition=c-2025&since=2", kAnna);
    EXPECT_EQ(
        later.body["items"],
        Json::parse(
            R"([{"key":"pen:1:A","value":1,"author":"anna","time":"2025-03-01T08:15:00.000Z","rev":3}])"));
}

// A user_version above the ones the server knows stops both a server start and a command-line run,
// whose error calls the file newer.
TEST(SiteMigration, ADataFileOfANewerServerIsNotOpened) {
    TestServer server;
    server.stop();
    execOn(server.dataFile(), "PRAGMA user_version = 99;");
    EXPECT_THROW(server.start(), std::runtime_error);
    const auto run = server.runCommand({"user", "list"});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("newer"), std::string::npos) << run.err;
}

// The rows a query answers, one line each, columns after "|".
std::string queryOn(const std::string& database, const std::string& sql) {
    // Opens a new connection for each call; each value is followed by '|' and each row by a
    // newline, so versions 1 and 2 read "1|" and "2|" on lines of their own, and commands without
    // rows, such as DROP or INSERT, give an empty text.
    PGconn* db = PQconnectdb(database.c_str());
    EXPECT_EQ(PQstatus(db), CONNECTION_OK) << PQerrorMessage(db);
    PGresult* result = PQexec(db, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) << PQresultErrorMessage(result);
    std::string out;
    for (int row = 0; row < PQntuples(result); ++row) {
        for (int column = 0; column < PQnfields(result); ++column)
            out += std::string(PQgetvalue(result, row, column)) + "|";
        out += "\n";
    }
    PQclear(result);
    PQfinish(db);
    return out;
}

TEST(PostgresSchema, ServersStartingAtOnceTakeEachStepOnce) {
    TestPostgres* postgres = TestPostgres::shared();
    if (!postgres) GTEST_SKIP() << "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/postgres)";
    const std::string database = postgres->newDatabase();
    TestServer server({}, database);
    server.stop();
    // Every table goes, schema_version included, so each of the four commands below finds a
    // database without a schema and all of them race to make it.
    queryOn(database,
            "DROP TABLE users, sessions, upload_tokens, competitions, entries, publications, history, "
            "schema_version");
    // Sized before the threads start, so each thread's reference to its own element stays valid
    // while the others write.
    std::vector<TestServer::CommandResult> runs(4);
    std::vector<std::thread> threads;
    for (auto& run : runs) threads.emplace_back([&] { run = server.runCommand({"user", "list"}); });
    for (auto& t : threads) t.join();
    for (const auto& run : runs) EXPECT_EQ(run.status, 0) << run.err;
    // Each migration step is recorded exactly once, despite four starts at the same time.
    EXPECT_EQ(queryOn(database, "SELECT version FROM schema_version ORDER BY version"), "1|\n2|\n");
}

TEST(PostgresSchema, ADatabaseOfANewerServerOrNoneAtAllIsNotOpened) {
    TestPostgres* postgres = TestPostgres::shared();
    if (!postgres) GTEST_SKIP() << "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/postgres)";
    const std::string database = postgres->newDatabase();
    TestServer server({}, database);
    server.stop();
    // A version row beyond the ones the server knows, added next to those already there.
    queryOn(database, "INSERT INTO schema_version(version) VALUES(99)");
    EXPECT_THROW(server.start(), std::runtime_error);
    const auto newer = server.runCommand({"user", "list"});
    EXPECT_NE(newer.status, 0);
    EXPECT_NE(newer.err.find("newer"), std::string::npos) << newer.err;

    // A socket folder with port 1, where no PostgreSQL listens, so connecting fails; the run must
    // exit with status 1 and say why.
    const std::string nowhere = "postgresql:///absent?host=" + server.folder() + "&port=1";
    const auto unreachable = server.runCommand({"--database", nowhere, "user", "list"});
    EXPECT_EQ(unreachable.status, 1);
    EXPECT_NE(unreachable.err.find("cannot connect to the database"), std::string::npos) << unreachable.err;
}

// A club's data file moved into PostgreSQL: the same accounts, sessions, tokens, entries with
// their history, and pages; a database that holds a site already takes nothing.
TEST(PostgresSchema, ADataFileCopiedIntoADatabaseServesTheSameSite) {
    TestPostgres* postgres = TestPostgres::shared();
    if (!postgres) GTEST_SKIP() << "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/postgres)";
    // The club runs on its own data file; its entries, history, page, users and tokens are
    // snapshotted below to compare with after the copy.
    TestServer club;
    club.addUser("Élise", "admin", "pw-elise");
    club.addUser("sam", "scorer", "pw-sam");
    const std::string uploadToken = club.createUploadToken();
    const httplib::Headers withToken = {{"X-Vangbord-Token", uploadToken}};
    SiteClient before(club);
    const std::string sam = before.sessionOf("sam", "pw-sam");
    ASSERT_EQ(
        before
            .sync(sam, "c-club", 0, {change("meta", {{"name", "Klub"}}), change("catch:1:A", {{"fish", 1}})})
            .status,
        200);
    // From revision 1 the catch is cleared with null and a team is added, which brings the
    // competition to revision 2.
    ASSERT_EQ(
        before.sync(sam, "c-club", 1, {change("catch:1:A", nullptr), change("team:T", {{"_o", 0}})}).status,
        200);
    const Json doc = {{"format", "vangbord-results"}, {"version", 1}, {"slug", "klub-1"}, {"name", "Klub"}};
    ASSERT_EQ(before.post("/api/publish.php", doc, withToken).status, 200);
    const Json items = before.sync(sam, "c-club", 0).body;
    const Json history = before.get("/api/v1/history?competition=c-club&since=0", session(sam)).body;
    const std::string page = before.get("/c/klub-1").text;
    const std::string users = club.runCommand({"user", "list"}).out;
    const std::string tokens = club.runCommand({"token", "list"}).out;
    // The club is stopped before copy-to, which then runs as a command on its data file.
    club.stop();

    const std::string database = postgres->newDatabase();
    const auto copied = club.runCommand({"copy-to", database});
    ASSERT_EQ(copied.status, 0) << copied.err;
    // A server on the PostgreSQL database alone; every check below compares it with the club's
    // snapshots.
    TestServer federation({}, database);
    SiteClient after(federation);
    EXPECT_EQ(after.get("/api/v1/me", session(sam)).status, 200);
    EXPECT_EQ(after.login("élise", "pw-elise").status, 200);
    EXPECT_EQ(after.sync(sam, "c-club", 0).body, items);
    EXPECT_EQ(after.get("/api/v1/history?competition=c-club&since=0", session(sam)).body, history);
    EXPECT_EQ(after.get("/c/klub-1").text, page);
    EXPECT_EQ(after.get("/api/publish.php", withToken).status, 200);
    EXPECT_EQ(federation.runCommand({"user", "list"}).out, users);
    EXPECT_EQ(federation.runCommand({"token", "list"}).out, tokens);
    // The next revision and the next token go on from the copied ones.
    const auto next = after.sync(sam, "c-club", 2, Json::array({change("team:T", {{"_o", 1}})}));
    // Revision 3 follows the copied revision 2, so the revision counter came across.
    EXPECT_EQ(next.body["rev"], 3) << next.text;
    ASSERT_EQ(federation.runCommand({"token", "create"}).status, 0);
    // The new listing starts with the whole old one, so the new token is listed after every copied
    // token.
    EXPECT_EQ(federation.runCommand({"token", "list"}).out.find(tokens), 0u);

    // Copying into a database that now holds a site is refused, with a message that says so.
    const auto again = club.runCommand({"copy-to", database});
    EXPECT_NE(again.status, 0);
    EXPECT_NE(again.err.find("holds a site already"), std::string::npos) << again.err;
}

}  // namespace
}  // namespace vb::site
