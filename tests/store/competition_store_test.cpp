/*
 * Tests DatabaseStore on a fresh temporary folder per test. Records, rule sets, sync states, the
 * outbox, entry info, the website's competition list, conflicts and sent values are written in
 * StoreWrites batches and read back through the store's futures. Several tests use a separate
 * sqlite3 connection to plant triggers or raw rows. This makes one statement fail or one row
 * unreadable, so the tests can check that a whole batch rolls back or that only the affected
 * operation fails. Migration tests build older schemas and reopen them, and a crash test kills a
 * helper process mid-write to check that records and outbox entries stayed paired.
 */
#include "store/competition_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "support/qt_test.h"
#include "util/wait.h"

namespace vb {
namespace {

using test::failure;

// This is the largest integer a double holds exactly. It is passed as a seq bound meaning every
// seq, and stored as a sync state to check that such a value comes back unchanged.
constexpr std::int64_t kAllSeqs = 9007199254740991;  // 2^53 − 1

// Builds a record from the first built-in rule set, with one team, one angler and a single catch
// on day 0. at() throws if createCompetition made no day, so the test stops instead of indexing
// past the end. Only id and updatedAt vary, so each test can set list order and summaries.
CompetitionRecord sampleRecord(const std::string& id, const std::string& updatedAt) {
    const RuleSet& rules = builtInRuleSets().front();
    CompetitionRecord record =
        createRecord("Kampioenskap " + id, rules, createCompetition("Kampioenskap", rules));
    record.id = id;
    record.createdAt = "2025-01-01T08:00:00.000Z";
    record.updatedAt = updatedAt;
    record.competition.teams.push_back({"T", "Gauteng A", "", Json{{"colour", "blou"}}});
    Angler angler;
    angler.id = "1234";
    angler.name = "Piet";
    angler.teamId = "T";
    angler.startZone = std::string("A");
    record.competition.anglers.push_back(angler);
    record.competition.days.at(0).catches.set("1234", {3, 4.25, std::nullopt, Json::object()});
    return record;
}

// Records are compared as JSON text so a failing EXPECT_EQ prints both texts. "none" stands for an
// absent record, so absent and present never compare equal.
std::string jsonOf(const std::optional<CompetitionRecord>& record) {
    return record ? toJsonText(recordToJson(*record)) : "none";
}

// Every entry gets the same time and author, so entries differ only in key and value.
SyncEntry entry(const std::string& key, Json value) {
    return {key, std::move(value), "2025-01-01T09:00:00.000Z", "Piet"};
}

// Statements on the store's file through a connection of the test's own, as another program
// or a damaged file would leave them.
void runSql(const QString& folder, const std::string& sql) {
    sqlite3* db = nullptr;
    // On failure, ASSERT_EQ returns from this helper only, and the calling test goes on with the
    // statements not run.
    ASSERT_EQ(sqlite3_open(QDir(folder).filePath("vangbord.db").toStdString().c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // SQLite's own message is appended so a failing statement names its cause. sqlite3_free does
    // nothing when error stays null.
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Each test gets its own temporary folder and a store on it, so no test sees another's rows.
class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store = std::make_unique<DatabaseStore>(tmp.path());
        // Tests only use the store after loaded() completes, so each starts from a loaded, empty
        // store.
        waitFor(store->loaded());
    }

    // Returns keys only, in the order outbox() gives them, for checks where seqs and values don't
    // matter.
    std::vector<std::string> outboxKeys(const std::string& id) {
        std::vector<std::string> keys;
        for (const auto& e : waitFor(store->outbox(id))) keys.push_back(e.key);
        return keys;
    }

    QTemporaryDir tmp;
    std::unique_ptr<DatabaseStore> store;
};

TEST_F(StoreTest, RecordsRoundTripAndUpsertKeepsTheFirstCreatedAt) {
    // A missing id reads back as nullopt, and removing it does not fail.
    EXPECT_EQ(waitFor(store->get("nobody")), std::nullopt);
    waitFor(store->write(StoreWrites().remove("nobody")));

    CompetitionRecord record = sampleRecord("c1", "2025-01-02T00:00:00.000Z");
    // A saved record must read back as normaliseRecord gives it, not exactly as it was passed.
    waitFor(store->save(record));
    EXPECT_EQ(jsonOf(waitFor(store->get("c1"))), jsonOf(normaliseRecord(record)));

    CompetitionRecord changed = record;
    changed.name = "Hernoem";
    changed.createdAt = "2030-01-01T00:00:00.000Z";
    changed.updatedAt = "2025-01-03T00:00:00.000Z";
    changed.competition.days.at(0).catches.set("1234", {5, 6.5, std::nullopt, Json::object()});
    // A second save with the same id replaces the row but keeps the first createdAt: changed's
    // 2030 value is dropped and 2025-01-01 stays.
    waitFor(store->save(changed));
    auto stored = waitFor(store->get("c1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->createdAt, record.createdAt);
    // With createdAt set back, every other field of the update must have been stored.
    changed.createdAt = record.createdAt;
    EXPECT_EQ(jsonOf(stored), jsonOf(normaliseRecord(changed)));

    waitFor(store->write(StoreWrites().remove("c1")));
    EXPECT_EQ(waitFor(store->get("c1")), std::nullopt);
}

TEST_F(StoreTest, ListIsNewestFirst) {
    // Saving in the order old, new, mid makes the expected order differ from the order of
    // insertion.
    for (const auto& [id, time] : {std::pair{"old", "2025-01-01T00:00:00.000Z"},
                                   {"new", "2025-03-01T00:00:00.000Z"},
                                   {"mid", "2025-02-01T00:00:00.000Z"}})
        waitFor(store->save(sampleRecord(id, time)));
    // Each summary is id, name and updatedAt, and the name carries sampleRecord's "Kampioenskap "
    // prefix.
    std::vector<CompetitionSummary> expected = {{"new", "Kampioenskap new", "2025-03-01T00:00:00.000Z"},
                                                {"mid", "Kampioenskap mid", "2025-02-01T00:00:00.000Z"},
                                                {"old", "Kampioenskap old", "2025-01-01T00:00:00.000Z"}};
    EXPECT_EQ(waitFor(store->list()), expected);
}

TEST_F(StoreTest, RuleSetsAreOrderedByNameWithCapitalsFirst) {
    // Creates three rule sets with ids id-b, id-A and id-a; the last two differ only in case.
    for (const char* name : {"b", "A", "a"}) {
        RuleSet rules = builtInRuleSets().front();
        rules.set("id", std::string("id-") + name);
        rules.set("name", name);
        waitFor(store->write(StoreWrites().saveRuleSet(rules)));
    }
    RuleSet renamed = builtInRuleSets().front();
    renamed.set("id", "id-b");
    renamed.set("name", "B2");
    waitFor(store->write(StoreWrites().saveRuleSet(renamed)));  // replaces by id
    // Removing id-a leaves id-A, so removal matches the id exactly, case included.
    waitFor(store->write(StoreWrites().removeRuleSet("id-a")));
    std::vector<std::string> names;
    for (const auto& rules : waitFor(store->listRuleSets())) names.push_back(rules.name());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B2"}));
}

TEST_F(StoreTest, SyncStates) {
    // c1 is written twice, and the later value 2^53 − 1 replaces 5. A nullopt for an id with no
    // state writes nothing, while zero is kept as a real state.
    waitFor(store->write(StoreWrites().setSyncState("c1", 5)));
    waitFor(store->write(StoreWrites().setSyncState("c1", kAllSeqs)));
    waitFor(store->write(StoreWrites().setSyncState(kLibraryId, 0)));
    waitFor(store->write(StoreWrites().setSyncState("never", std::nullopt)));
    EXPECT_EQ(waitFor(store->syncStates()),
              (std::map<std::string, std::int64_t>{{"_library", 0}, {"c1", kAllSeqs}}));
    // Setting nullopt deletes an existing state.
    waitFor(store->write(StoreWrites().setSyncState("c1", std::nullopt)));
    EXPECT_EQ(waitFor(store->syncStates()), (std::map<std::string, std::int64_t>{{"_library", 0}}));
}

TEST_F(StoreTest, OutboxKeepsOrderValuesAndRemovesUpToASeq) {
    // Uses three JSON kinds (bool, null, number) to check that each survives storage unchanged.
    waitFor(store->write(StoreWrites().addOutbox(
        "c1", {entry("catch:1:a", true), entry("team:T", nullptr), entry("pen:1:a", 2.5)})));
    // A second competition whose entries c1's removals must not touch; the accented text checks
    // that non-ASCII survives.
    waitFor(store->write(StoreWrites().addOutbox("c2", {entry("meta", Json{{"name", "Één"}})})));
    auto c1 = waitFor(store->outbox("c1"));
    ASSERT_EQ(c1.size(), 3u);
    EXPECT_EQ(c1[0].value, true);
    EXPECT_TRUE(c1[1].value.is_null());
    EXPECT_EQ(c1[2].value, 2.5);
    EXPECT_EQ(c1[2].time, "2025-01-01T09:00:00.000Z");
    // Seqs grow in the order the entries were given to one addOutbox.
    EXPECT_LT(c1[0].seq, c1[1].seq);
    EXPECT_LT(c1[1].seq, c1[2].seq);
    auto ids = waitFor(store->outboxIds());
    // The order of outboxIds is not checked, so it is sorted first.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"c1", "c2"}));

    // Removal goes up to and including the given seq. With c1[1].seq, the first two entries go and
    // pen:1:a stays.
    waitFor(store->write(StoreWrites().removeOutbox("c1", c1[1].seq)));
    EXPECT_EQ(outboxKeys("c1"), std::vector<std::string>{"pen:1:a"});
    EXPECT_EQ(outboxKeys("c2"), std::vector<std::string>{"meta"});

    // c2's entry took a seq above c1[2].seq, so this new c1 entry must land above that one too, at
    // least two past c1[2].seq.
    waitFor(store->write(StoreWrites().addOutbox("c1", {entry("bonus:1:T", false)})));
    auto later = waitFor(store->outbox("c1"));
    ASSERT_EQ(later.size(), 2u);
    EXPECT_GT(later[1].seq, c1[2].seq + 1);  // above every seq before, c2's included

    // kAllSeqs clears every c1 entry, and a competition with no entries left drops out of
    // outboxIds.
    waitFor(store->write(StoreWrites().removeOutbox("c1", kAllSeqs)));
    EXPECT_TRUE(waitFor(store->outbox("c1")).empty());
    EXPECT_EQ(waitFor(store->outboxIds()), std::vector<std::string>{"c2"});
}

TEST_F(StoreTest, SaveWithOutboxIsOneTransaction) {
    // Another program's trigger refuses one of the entries: neither the record nor any entry
    // of that save may stay.
    runSql(tmp.path(),
           "CREATE TRIGGER refuse BEFORE INSERT ON outbox WHEN NEW.key = 'bad' "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    CompetitionRecord record = sampleRecord("c1", "2025-01-02T00:00:00.000Z");
    // The trigger's RAISE message comes back as the exception text. The entry before bad and the
    // record must both be rolled back.
    EXPECT_EQ(failure(store->write(
                  StoreWrites().save(record).addOutbox("c1", {entry("catch:1:1234", 1), entry("bad", 2)}))),
              "refused");
    EXPECT_EQ(waitFor(store->get("c1")), std::nullopt);
    EXPECT_TRUE(waitFor(store->outbox("c1")).empty());

    // The same batch without the refused key goes through, and its entries keep their order.
    waitFor(store->write(
        StoreWrites().save(record).addOutbox("c1", {entry("catch:1:1234", 1), entry("meta", nullptr)})));
    EXPECT_TRUE(waitFor(store->get("c1")));
    EXPECT_EQ(outboxKeys("c1"), (std::vector<std::string>{"catch:1:1234", "meta"}));
}

// Everything one step of the sync engine writes: a refusal at the last statement must leave the
// state before it whole, not just its own row.
TEST_F(StoreTest, WritesOfOneStepGoInTogetherOrNotAtAll) {
    // First step's state: the record, sync state 4, one outbox entry, entry info by Piet and one
    // remote competition at rev 4.
    CompetitionRecord before = sampleRecord("c1", "2025-01-02T00:00:00.000Z");
    StoreWrites first;
    first.save(before)
        .setSyncState("c1", 4)
        .addOutbox("c1", {entry("catch:1:1234", 1)})
        .setEntryInfo("c1", {{"catch:1:1234", {"Piet", "2025-01-02T00:00:00.000Z"}}})
        .setRemoteCompetitions({Json{{"id", "c1"}, {"rev", 4}}});
    waitFor(store->write(first));
    const auto outboxBefore = waitFor(store->outbox("c1"));

    // The trigger matches the stored text of a website entry. Only the second remote competition,
    // {"id":"refuse"}, matches, and it belongs to the batch's last write.
    runSql(tmp.path(),
           "CREATE TRIGGER refuse BEFORE INSERT ON remote_competitions WHEN NEW.entry LIKE '%refuse%' "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    CompetitionRecord after = before;
    after.name = "Nuut";
    StoreWrites merge;
    // The batch holds every kind of write, starting with a removal, so each kind's rollback is
    // checked.
    merge.removeOutbox("c1", kAllOutboxEntries)
        .setSyncState("c1", 5)
        .save(after)
        .setEntryInfo("c1", {{"catch:1:1234", {"", "2025-01-03T00:00:00.000Z"}}})
        .saveRuleSet(builtInRuleSets().front())
        .setRemoteCompetitions({Json{{"id", "c1"}}, Json{{"id", "refuse"}}});
    EXPECT_EQ(failure(store->write(merge)), "refused");
    // Every read below must still show the first step's state, not any part of the merge.
    EXPECT_EQ(jsonOf(waitFor(store->get("c1"))), jsonOf(normaliseRecord(before)));
    EXPECT_EQ(waitFor(store->syncStates()), (std::map<std::string, std::int64_t>{{"c1", 4}}));
    EXPECT_EQ(waitFor(store->outbox("c1")), outboxBefore);
    EXPECT_EQ(waitFor(store->entryInfo("c1")),
              (std::map<std::string, EntryInfo>{{"catch:1:1234", {"Piet", "2025-01-02T00:00:00.000Z"}}}));
    // saveRuleSet was in the refused batch, so no rule set may remain.
    EXPECT_TRUE(waitFor(store->listRuleSets()).empty());
    EXPECT_EQ(waitFor(store->remoteCompetitions()), (std::vector<Json>{Json{{"id", "c1"}, {"rev", 4}}}));
}

TEST_F(StoreTest, EntryInfoIsKeptPerKeyAndGoesWithItsCompetition) {
    for (const char* id : {"c1", "c2"}) waitFor(store->save(sampleRecord(id, "2025-01-02T00:00:00.000Z")));
    StoreWrites writes;
    writes
        .setEntryInfo(
            "c1",
            {{"catch:1:1234", {"Piet", "t1"}}, {"team:T", {"Ann", "t2"}}, {"catch:1:1234", {"Ann", "t3"}}})
        .setEntryInfo("c2", {{"catch:1:1234", {"", "t4"}}});
    waitFor(store->write(writes));
    EXPECT_EQ(waitFor(store->entryInfo("c1")),
              (std::map<std::string, EntryInfo>{{"catch:1:1234", {"Ann", "t3"}}, {"team:T", {"Ann", "t2"}}}));
    // An id with no rows gives an empty map, not a failure.
    EXPECT_TRUE(waitFor(store->entryInfo("nobody")).empty());

    // An outbox entry for c1 is added before its removal, to show that the removal leaves it in
    // place.
    waitFor(store->write(StoreWrites().addOutbox("c1", {entry("catch:1:1234", 1)})));
    // Removing c1 takes its entry info but leaves c2's.
    waitFor(store->write(StoreWrites().remove("c1")));
    EXPECT_TRUE(waitFor(store->entryInfo("c1")).empty());
    EXPECT_EQ(waitFor(store->entryInfo("c2")),
              (std::map<std::string, EntryInfo>{{"catch:1:1234", {"", "t4"}}}));
    EXPECT_EQ(outboxKeys("c1"), std::vector<std::string>{"catch:1:1234"});  // the engine decides about those
}

TEST_F(StoreTest, TheWebsitesListIsReplacedWholeAndKeepsItsOrder) {
    EXPECT_TRUE(waitFor(store->remoteCompetitions()).empty());
    // The ids are not sorted (b, a, c) and each object has different members, so storage must keep
    // the given order and each object whole.
    const std::vector<Json> three = {Json{{"id", "b"}, {"name", "Één"}}, Json{{"id", "a"}, {"rev", 2}},
                                     Json{{"id", "c"}, {"deleted", true}}};
    waitFor(store->write(std::move(StoreWrites().setRemoteCompetitions(three))));
    EXPECT_EQ(waitFor(store->remoteCompetitions()), three);
    // A second call replaces the list instead of appending to it: only c remains.
    waitFor(store->write(std::move(StoreWrites().setRemoteCompetitions({three[2]}))));
    EXPECT_EQ(waitFor(store->remoteCompetitions()), std::vector<Json>{three[2]});
}

// A profile from before authors were kept: its waiting changes read back with no author.
TEST(StoreMigration, OutboxRowsFromBeforeAuthorsHaveNone) {
    QTemporaryDir tmp;
    {
        // Only the first two migrations are applied, and the insert names no author.
        DatabaseService db;
        const auto& all = vangbordMigrations();
        waitFor(db.load(tmp.path(), {all[0], all[1]}));
        waitFor(
            db.execute("INSERT INTO outbox (competition_id, key, value, time) VALUES ('c', 'k', '1', 't')"));
    }
    // Reopening with DatabaseStore reads the old row with an empty author, and its text '1' as the
    // number 1.
    DatabaseStore store(tmp.path());
    auto entries = waitFor(store.outbox("c"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].author, "");
    EXPECT_EQ(entries[0].value, 1);
    // An entry added afterwards keeps its author and comes after the old row.
    waitFor(store.write(StoreWrites().addOutbox("c", {{"k2", 2, "t2", "Ann"}})));
    EXPECT_EQ(waitFor(store.outbox("c"))[1].author, "Ann");
}

// Conflicts and sent values stay over a restart, per competition and key; the later write of a
// key wins, a removal closes only its own key, and a removed record takes its own along.
TEST_F(StoreTest, ConflictsAndSentValuesAreKeptOverARestartUntilClosed) {
    for (const char* id : {"c1", "c2"}) waitFor(store->save(sampleRecord(id, "2025-01-02T00:00:00.000Z")));
    const Json mine = {{"fish", 5}, {"weightKg", 2.2}};
    const Json theirs = {{"fish", 6}, {"weightKg", 1.1}};
    const Conflict catchConflict{"catch:1:1234", mine, theirs, "Ben", "2025-01-02T10:42:00.000Z"};
    // Removed here, and a website that did not say who: null and empty texts come back as such.
    const Conflict penaltyConflict{"pen:1:1234", nullptr, 2, "", ""};
    StoreWrites writes;
    // c1 gets two conflicts on catch:1:1234, and the later one, catchConflict, replaces the first.
    // sentValues repeats catch:1:5678, and 4 replaces 3.
    writes.setConflict("c1", {"catch:1:1234", 1, 2, "Ann", "t1"})
        .setConflict("c1", catchConflict)
        .setConflict("c1", penaltyConflict)
        .setConflict("c2", {"team:T", "a", "b", "Ann", "t2"})
        .setSentValues("c1", {{"catch:1:5678", 3}, {"tpen:1:T", nullptr}, {"catch:1:5678", 4}});
    waitFor(store->write(writes));

    // Destroying the store and opening a new one on the same folder checks that everything reached
    // the file.
    store.reset();
    store = std::make_unique<DatabaseStore>(tmp.path());
    EXPECT_EQ(waitFor(store->conflicts("c1")), (std::vector<Conflict>{catchConflict, penaltyConflict}));
    // The count spans all competitions: two for c1 and one for c2.
    EXPECT_EQ(waitFor(store->conflictCount()), 3);
    EXPECT_EQ(waitFor(store->sentValues("c1")),
              (std::map<std::string, Json>{{"catch:1:5678", 4}, {"tpen:1:T", nullptr}}));
    EXPECT_TRUE(waitFor(store->sentValues("c2")).empty());

    // Removing a key with nothing stored ("nothing") is no error, and only the named keys go.
    waitFor(store->write(std::move(StoreWrites()
                                       .removeConflicts("c1", {"catch:1:1234", "nothing"})
                                       .removeSentValues("c1", {"tpen:1:T"}))));
    EXPECT_EQ(waitFor(store->conflicts("c1")), std::vector<Conflict>{penaltyConflict});
    EXPECT_EQ(waitFor(store->sentValues("c1")), (std::map<std::string, Json>{{"catch:1:5678", 4}}));

    // Removing the record removes its conflicts and sent values. c2's conflict keeps the count at
    // 1.
    waitFor(store->write(StoreWrites().remove("c1")));
    EXPECT_TRUE(waitFor(store->conflicts("c1")).empty());
    EXPECT_TRUE(waitFor(store->sentValues("c1")).empty());
    EXPECT_EQ(waitFor(store->conflictCount()), 1);
}

// A profile written before conflicts were kept (version 4) gets their tables and keeps all it had.
TEST(StoreMigration, VersionFourFileGainsConflictsAndKeepsItsRows) {
    QTemporaryDir tmp;
    const CompetitionRecord record = sampleRecord("c", "2025-01-02T00:00:00.000Z");
    {
        // Rows as the program writes them, then the file taken back to version 4: its record
        // of migration 5 and the tables that migration made gone.
        DatabaseStore old(tmp.path());
        // Written by the current store, so every kind of row that existed at version 4 is present.
        waitFor(old.write(std::move(StoreWrites()
                                        .save(record)
                                        .setSyncState("c", 7)
                                        .addOutbox("c", {entry("catch:1:1234", 1)})
                                        .setEntryInfo("c", {{"catch:1:1234", {"Piet", "t"}}})
                                        .setRemoteCompetitions({Json{{"id", "c"}}}))));
        // Deleting migration 5's row and its two tables makes the file look like version 4, so the
        // next open has to add those tables again.
        runSql(tmp.path(),
               "DELETE FROM schema_migrations WHERE version = 5; DROP TABLE conflicts; "
               "DROP TABLE sent_values");
    }
    DatabaseStore store(tmp.path());
    waitFor(store.loaded());
    EXPECT_EQ(jsonOf(waitFor(store.get("c"))), jsonOf(normaliseRecord(record)));
    EXPECT_EQ(waitFor(store.syncStates()), (std::map<std::string, std::int64_t>{{"c", 7}}));
    EXPECT_EQ(waitFor(store.outbox("c")).size(), 1u);
    EXPECT_EQ(waitFor(store.entryInfo("c")),
              (std::map<std::string, EntryInfo>{{"catch:1:1234", {"Piet", "t"}}}));
    EXPECT_EQ(waitFor(store.remoteCompetitions()), (std::vector<Json>{Json{{"id", "c"}}}));
    // The recreated conflicts table starts empty and accepts writes.
    EXPECT_TRUE(waitFor(store.conflicts("c")).empty());
    waitFor(store.write(std::move(StoreWrites().setConflict("c", {"catch:1:1234", 1, 2, "Ben", "t2"}))));
    EXPECT_EQ(waitFor(store.conflictCount()), 1);
}

TEST_F(StoreTest, UnreadableRowsFailTheirOperationWithAMessage) {
    // A good row first, to show that bad rows elsewhere leave it readable.
    waitFor(store->save(sampleRecord("good", "2025-01-02T00:00:00.000Z")));
    // 'bad' holds text that is not JSON. 'typed' holds JSON in which teams is a number, which
    // parses but cannot be read as a competition. Each error message names the id.
    runSql(tmp.path(),
           "INSERT INTO competitions VALUES ('bad', 'Bad', 't', 't', '{}', '{not json');"
           "INSERT INTO competitions VALUES ('typed', 'Typed', 't', 't', '{}', '{\"teams\": 5}');"
           "INSERT INTO rule_sets VALUES ('r', 'R', 't', '[1');"
           "INSERT INTO outbox (competition_id, key, value, time) VALUES ('c', 'k', 'nope', 't');");
    EXPECT_NE(failure(store->get("bad")).find("the stored competition bad is not valid JSON"),
              std::string::npos);
    EXPECT_NE(failure(store->get("typed")).find("the stored competition typed cannot be read"),
              std::string::npos);
    EXPECT_NE(failure(store->listRuleSets()).find("a stored rule set is not valid JSON"), std::string::npos);
    EXPECT_NE(failure(store->outbox("c")).find("outbox entry 1 of c is not valid JSON"), std::string::npos);
    // Other rows and operations are unaffected.
    EXPECT_TRUE(waitFor(store->get("good")));
    // list still counts all three rows, so the broken JSON does not fail the summary listing.
    EXPECT_EQ(waitFor(store->list()).size(), 3u);
}

TEST(StoreLoadFailure, EveryOperationFailsWithTheLoadError) {
    QTemporaryDir tmp;
    // A plain file at the path the store is given as its folder makes creating that folder fail.
    QFile blocker(tmp.filePath("profile"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DatabaseStore store(tmp.filePath("profile"));
    // The load error then becomes the error of every later operation, reads and writes alike,
    // including a batch that adds no outbox entries.
    const std::string error = failure(store.loaded());
    EXPECT_NE(error.find("cannot create the folder"), std::string::npos);
    EXPECT_EQ(failure(store.list()), error);
    EXPECT_EQ(failure(store.get("c")), error);
    EXPECT_EQ(failure(store.write(StoreWrites().save(sampleRecord("c", "t")).addOutbox("c", {}))), error);
    EXPECT_EQ(failure(store.outbox("c")), error);
    EXPECT_EQ(failure(store.write(StoreWrites().setSyncState("c", 1))), error);
}

// A real process writing records with their outbox entries is killed outright (SIGKILL; on
// Windows TerminateProcess) in the middle of its writes; afterwards every record has all its
// entries and no entry lacks its record.
TEST(StoreCrash, KilledWriterLeavesRecordsAndOutboxTogether) {
    QTemporaryDir tmp;
    QProcess writer;
    writer.start(STORE_CRASH_HELPER, {tmp.path()});
    ASSERT_TRUE(writer.waitForStarted());
    // Wait until it has committed a fair number of saves, then kill it while it writes more.
    int confirmed = 0;
    // Each line the helper prints is a number read into confirmed, and the last one read wins. The
    // loop ends at 50, or when no output arrives within 10 seconds.
    while (confirmed < 50 && writer.waitForReadyRead(10000))
        while (writer.canReadLine()) confirmed = std::stoi(writer.readLine().toStdString());
    // If there are too few, the helper's standard error is printed to show why.
    ASSERT_GE(confirmed, 50) << writer.readAllStandardError().toStdString();
    writer.kill();
    ASSERT_TRUE(writer.waitForFinished());
    // CrashExit confirms that the kill ended the process rather than a normal exit.
    ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit);

    DatabaseStore store(tmp.path());
    auto summaries = waitFor(store.list());
    auto ids = waitFor(store.outboxIds());
    // Every confirmed save must be present; more may be, from saves committed after the last line
    // was read.
    ASSERT_GE(summaries.size(), static_cast<size_t>(confirmed));  // confirmed saves are durable
    // Expects as many ids with entries as records, and all 25 entries for each record, so no save
    // left a record or its entries half-written.
    EXPECT_EQ(ids.size(), summaries.size());
    for (const auto& summary : summaries) {
        ASSERT_TRUE(waitFor(store.get(summary.id))) << summary.id;
        auto entries = waitFor(store.outbox(summary.id));
        EXPECT_EQ(entries.size(), 25u) << summary.id;
    }
    // The reverse check: no outbox id exists without a record.
    for (const auto& id : ids) EXPECT_TRUE(waitFor(store.get(id))) << "entries without record: " << id;
}

}  // namespace
}  // namespace vb
