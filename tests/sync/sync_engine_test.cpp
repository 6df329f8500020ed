// The sync engine end to end: several profiles ("computers") against the real vangbord-server
// on 127.0.0.1, each with its own SQLite store and credentials. Where a test needs the website
// to hold a request or answer badly, a test website in front of the server does that. The
// engine's delays run on a clock each test moves by hand (ManualTimers): a scheduled pass
// starts only when the test says the time has come.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkInformation>
#include <QTemporaryDir>
#include <atomic>
#include <memory>

#include "model/ids.h"
#include "support/championship.h"
#include "support/qt_test.h"
#include "support/test_server.h"
#include "sync/client.h"
#include "sync/manual_timers.h"
#include "sync/test_website.h"
#include "util/wait.h"

namespace vb {
namespace {

const char* passwordOf(const std::string& user) {
    if (user == "admin") return "pw-admin-1";
    if (user == "ann") return "pw-ann-1";
    if (user == "ben") return "pw-ben-1";
    return "pw-vic-1";
}

// One computer: a profile folder with the whole client, logged in as `user` at `site`, its
// engine on the hand-moved clock `timers`.
class Computer {
  public:
    Computer(const std::string& site, const std::string& user) : client(folder.path()) {
        client.engine.useTimers(timers);
        client.engine.onStatusChange(&client.engine, [this](const SyncStatus& status) {
            if (status.state == SyncStatus::State::syncing) ++passesStarted;
        });
        waitFor(client.load());
        if (!user.empty()) login(site, user);
    }
    void login(const std::string& site, const std::string& user) {
        waitFor(client.accounts.login(QString::fromStdString(site), QString::fromStdString(user),
                                      passwordOf(user)));
    }

    SyncStatus pass() {
        waitFor(client.engine.syncPass());
        return client.engine.status();
    }
    // Moves the clock by `ms`, then waits for the pass a timer started, if any.
    void advance(std::int64_t ms) {
        timers.advance(ms);
        if (client.engine.status().state == SyncStatus::State::syncing) waitFor(client.engine.syncPass());
    }
    std::optional<CompetitionRecord> get(const std::string& id) { return waitFor(client.store.get(id)); }
    std::vector<OutboxEntry> outbox(const std::string& id) { return waitFor(client.store.outbox(id)); }
    std::vector<RuleSet> library() { return waitFor(client.store.listRuleSets()); }

    void create(const CompetitionRecord& record) { waitFor(client.engine.saveRecord(record)); }
    // Edits the stored competition as the competition session does: the engine gets the
    // changed entries, made now by this computer's user.
    void edit(const std::string& id, const std::function<void(CompetitionRecord&)>& change) {
        const CompetitionRecord base = *get(id);
        CompetitionRecord edited = base;
        change(edited);
        const EntryMap before = toEntries(base);
        const std::string user = client.accounts.session() ? client.accounts.session()->user.name() : "";
        std::vector<SyncEntry> entries;
        for (const EntryChange& c : diffEntries(before, toEntries(edited, before)))
            entries.push_back({c.key, c.value, nowIso(), user});
        waitFor(client.engine.saveChanges(id, std::move(entries)));
    }
    std::optional<CompetitionRecord> download(const std::string& id) {
        return waitFor(client.engine.downloadRecord(id));
    }
    // The website's list of competitions, asked directly.
    std::vector<Json> websiteList() { return waitFor(client.api.competitions(*client.accounts.session())); }

    QTemporaryDir folder;
    test::ManualTimers timers;  // outlives the engine's timers
    SyncClient client;
    int passesStarted = 0;
};

// Runs the event loop until `done` holds, or 30 s have passed.
void processEventsUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Starts a pass and runs the event loop until the website holds its sync request for
// `competition` (see TestWebsite::arrived); the caller releases it.
QFuture<void> passHeldAtSync(Computer& computer, test::TestWebsite& website, const std::string& competition) {
    website.holdNextSync(competition);
    QFuture<void> pass = computer.client.engine.syncPass();
    processEventsUntil([&] { return website.arrived(); });
    return pass;
}

// The competition as the website holds it, fetched from scratch.
EntryMap websiteEntries(Computer& computer, const std::string& id) {
    const SyncReply all = waitFor(computer.client.api.sync(*computer.client.accounts.session(), {id, 0, {}}));
    return applyChanges(EntryMap(), entryChanges(all.items));
}

// Records what the engine tells about merges, in order: "merged <id>", "removed <id>", and the
// id of every storeChanged.
struct Notices {
    explicit Notices(SyncEngine& engine) {
        QObject::connect(&engine, &SyncEngine::recordMerged, &engine,
                         [this](const std::string& id, const ChangeList& items) {
                             told.push_back("merged " + id);
                             merged = items;
                         });
        QObject::connect(&engine, &SyncEngine::recordRemoved, &engine,
                         [this](const std::string& id) { told.push_back("removed " + id); });
        QObject::connect(&engine, &SyncEngine::storeChanged, &engine,
                         [this](const std::string& id) { told.push_back(id); });
    }
    // The value the last recordMerged gave for `key`; "absent" when it named no such key.
    Json mergedValue(const std::string& key) const {
        for (const EntryChange& item : merged)
            if (item.key == key) return item.value;
        return "absent";
    }
    std::vector<std::string> told;
    ChangeList merged;  // of the last recordMerged
};

// A small competition with a fresh id (the generator always gives the same one).
CompetitionRecord newCompetition() {
    CompetitionRecord record = test::makeChampionship({.teams = 2, .seed = 7});
    record.id = newUuid();
    record.name = "Toets " + record.id.substr(0, 4);
    return record;
}

// Day 1 catch of the competition's `n`-th angler.
std::string anglerId(const CompetitionRecord& record, size_t n) {
    return record.competition.anglers.at(n).id;
}
void setWeight(CompetitionRecord& record, size_t angler, double kg) {
    record.competition.days.at(0).catches.set(anglerId(record, angler),
                                              CatchEntry{2, kg, std::nullopt, Json::object()});
}
std::string catchKey(const CompetitionRecord& record, size_t angler) {
    return "catch:1:" + anglerId(record, angler);
}
Json catchOf(double kg) {
    return toJson(CatchEntry{2, kg, std::nullopt, Json::object()});
}
double weightOf(const CompetitionRecord& record, size_t angler) {
    const CatchEntry* entry = record.competition.days.at(0).catches.find(anglerId(record, angler));
    return entry ? entry->weightKg : -1;
}

// The website's list entry of a competition; null when it is not listed.
Json websiteEntry(const std::vector<Json>& list, const std::string& id) {
    for (const Json& entry : list)
        if (entry["id"] == id) return entry;
    return nullptr;
}

class SyncEngineTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = new TestServer;
        server->addUser("admin", "admin", passwordOf("admin"));
        server->addUser("ann", "scorer", passwordOf("ann"));
        server->addUser("ben", "scorer", passwordOf("ben"));
        server->addUser("vic", "viewer", passwordOf("vic"));
    }
    static void TearDownTestSuite() { delete server; }

    static std::unique_ptr<Computer> computer(const std::string& user, const std::string& site = {}) {
        return std::make_unique<Computer>(site.empty() ? server->url() : site, user);
    }

    static TestServer* server;
};

TestServer* SyncEngineTest::server = nullptr;

TEST_F(SyncEngineTest, TwoScorersEditingDifferentCatchesBothEndWithBoth) {
    auto ann = computer("ann"), ben = computer("ben");
    const CompetitionRecord record = newCompetition();
    ann->create(record);
    EXPECT_EQ(waitFor(ann->client.engine.pendingCount()), 1);  // never uploaded
    EXPECT_EQ(ann->pass().state, SyncStatus::State::idle);
    EXPECT_EQ(ann->client.engine.status().pending, 0);
    EXPECT_TRUE(ann->client.engine.status().lastSync);

    auto downloaded = ben->download(record.id);
    ASSERT_TRUE(downloaded);
    EXPECT_TRUE(diffEntries(toEntries(*ann->get(record.id)), toEntries(*downloaded)).empty());

    ann->edit(record.id, [](CompetitionRecord& r) { setWeight(r, 0, 1.125); });
    ben->edit(record.id, [](CompetitionRecord& r) { setWeight(r, 1, 2.25); });
    EXPECT_EQ(ann->outbox(record.id).size(), 1u);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(ann->pass().state, SyncStatus::State::idle);
        EXPECT_EQ(ben->pass().state, SyncStatus::State::idle);
    }
    for (Computer* c : {ann.get(), ben.get()}) {
        auto merged = c->get(record.id);
        ASSERT_TRUE(merged);
        EXPECT_EQ(weightOf(*merged, 0), 1.125);
        EXPECT_EQ(weightOf(*merged, 1), 2.25);
        EXPECT_TRUE(c->outbox(record.id).empty());
    }
    const Json listed = websiteEntry(ann->websiteList(), record.id);
    EXPECT_EQ(listed["updatedByName"], "ben");
}

std::vector<Conflict> conflictsOf(Computer& computer, const std::string& id) {
    return waitFor(computer.client.engine.conflicts(id));
}

// Both type the same catch; the website keeps the last it took in (Ben's). Only Ann, whose value
// was replaced after she sent it, is told, with Ben's value, name and time. Sending hers again is
// an edit like any other: it closes her conflict and opens Ben's.
TEST_F(SyncEngineTest, TheScorerWhoseValueWasReplacedIsToldByWhomAndCanSendHersAgain) {
    auto ann = computer("ann"), ben = computer("ben");
    const CompetitionRecord record = newCompetition();
    ann->create(record);
    ann->pass();
    ASSERT_TRUE(ben->download(record.id));
    int annTold = 0, benTold = 0;
    QObject::connect(&ann->client.engine, &SyncEngine::conflictsChanged, &ann->client.engine,
                     [&](const std::string& id) { annTold += id == record.id; });
    QObject::connect(&ben->client.engine, &SyncEngine::conflictsChanged, &ben->client.engine,
                     [&](const std::string& id) { benTold += id == record.id; });

    const std::string key = catchKey(record, 0);
    ann->edit(record.id, [](CompetitionRecord& r) { setWeight(r, 0, 2.2); });
    ben->edit(record.id, [](CompetitionRecord& r) { setWeight(r, 0, 1.1); });
    const std::string benTime = ben->outbox(record.id).at(0).time;
    ann->pass();
    ben->pass();  // its own value back: no conflict
    ann->pass();
    for (Computer* c : {ann.get(), ben.get()}) EXPECT_EQ(weightOf(*c->get(record.id), 0), 1.1);
    EXPECT_EQ(conflictsOf(*ann, record.id),
              (std::vector<Conflict>{{key, catchOf(2.2), catchOf(1.1), "ben", benTime}}));
    EXPECT_EQ(annTold, 1);
    EXPECT_TRUE(conflictsOf(*ben, record.id).empty());
    EXPECT_EQ(benTold, 0);

    // Further passes bring nothing new: the conflict stays as it is.
    ann->pass();
    EXPECT_EQ(conflictsOf(*ann, record.id).size(), 1u);
    EXPECT_EQ(annTold, 1);

    ann->edit(record.id, [](CompetitionRecord& r) { setWeight(r, 0, 2.2); });
    EXPECT_TRUE(conflictsOf(*ann, record.id).empty());
    EXPECT_EQ(annTold, 2);
    const std::string annTime = ann->outbox(record.id).at(0).time;
    ann->pass();
    ben->pass();
    EXPECT_EQ(weightOf(*ben->get(record.id), 0), 2.2);
    EXPECT_EQ(conflictsOf(*ben, record.id),
              (std::vector<Conflict>{{key, catchOf(1.1), catchOf(2.2), "ann", annTime}}));
    EXPECT_EQ(benTold, 1);

    waitFor(ben->client.engine.keepTheirs(record.id, key));
    EXPECT_TRUE(conflictsOf(*ben, record.id).empty());
    EXPECT_EQ(benTold, 2);
    ben->pass();
    EXPECT_EQ(weightOf(*ben->get(record.id), 0), 2.2);
    EXPECT_TRUE(conflictsOf(*ben, record.id).empty());
}

// Against a website that sends only keys and values the conflict has no name or time. It moves
// on with a third value and closes when a merge brings this computer's value back; a full upload
// is no edit and opens none.
TEST_F(SyncEngineTest, AConflictFollowsLaterMergesOfItsEntry) {
    test::TestWebsite website(server->url());
    website.hideAuthors();
    auto ann = computer("ann", website.url()), ben = computer("ben", website.url());
    const CompetitionRecord record = newCompetition();
    ann->create(record);
    ann->pass();
    ASSERT_TRUE(ben->download(record.id));
    ben->edit(record.id, [](CompetitionRecord& r) { r.name = "Ben se naam"; });
    ben->pass();
    ann->pass();
    EXPECT_TRUE(conflictsOf(*ann, record.id).empty());

    const std::string key = catchKey(record, 1);
    ann->edit(record.id, [](CompetitionRecord& r) { setWeight(r, 1, 3.0); });
    ann->pass();
    for (double kg : {4.0, 5.0}) {
        ben->edit(record.id, [kg](CompetitionRecord& r) { setWeight(r, 1, kg); });
        ben->pass();
        ann->pass();
        EXPECT_EQ(conflictsOf(*ann, record.id),
                  (std::vector<Conflict>{{key, catchOf(3.0), catchOf(kg), "", ""}}));
    }
    ben->edit(record.id, [](CompetitionRecord& r) { setWeight(r, 1, 3.0); });
    ben->pass();
    ann->pass();
    EXPECT_TRUE(conflictsOf(*ann, record.id).empty());
    EXPECT_TRUE(conflictsOf(*ben, record.id).empty());

    // Ann has taken that in and sent nothing since: Ben replacing it now replaces no value of hers.
    ben->edit(record.id, [](CompetitionRecord& r) { setWeight(r, 1, 6.0); });
    ben->pass();
    ann->pass();
    EXPECT_TRUE(conflictsOf(*ann, record.id).empty());

    // Deleting the competition takes its conflicts along.
    ann->edit(record.id, [](CompetitionRecord& r) { setWeight(r, 1, 7.0); });
    ann->pass();
    ben->edit(record.id, [](CompetitionRecord& r) { setWeight(r, 1, 8.0); });
    ben->pass();
    ann->pass();
    EXPECT_EQ(waitFor(ann->client.engine.conflictCount()), 1);
    waitFor(ann->client.engine.deleteRecord(record.id));
    ann->pass();
    EXPECT_TRUE(conflictsOf(*ann, record.id).empty());
    EXPECT_EQ(waitFor(ann->client.engine.conflictCount()), 0);
}

TEST_F(SyncEngineTest, EditMadeWhileTheRequestIsUnderWayWinsAndGoesUpLater) {
    test::TestWebsite website(server->url());
    auto ann = computer("ann", website.url());
    const CompetitionRecord record = newCompetition();
    ann->create(record);
    ann->pass();
    ann->edit(record.id, [](CompetitionRecord& r) { setWeight(r, 0, 1.0); });

    QFuture<void> pass = passHeldAtSync(*ann, website, record.id);
    ASSERT_TRUE(website.arrived());
    ann->edit(record.id, [](CompetitionRecord& r) { setWeight(r, 0, 2.0); });
    Notices notices(ann->client.engine);
    website.release();
    waitFor(pass);

    // The reply carried the older 1.0 of the same entry; the newer local value stays and waits.
    EXPECT_EQ(weightOf(*ann->get(record.id), 0), 2.0);
    EXPECT_EQ(notices.mergedValue(catchKey(record, 0)), "absent");
    auto waiting = ann->outbox(record.id);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].value["weightKg"], 2.0);

    ann->pass();
    EXPECT_TRUE(ann->outbox(record.id).empty());
    auto ben = computer("ben");
    EXPECT_EQ(weightOf(*ben->download(record.id), 0), 2.0);
}

TEST_F(SyncEngineTest, DeletingNeverUploadedSendsNothingAndUploadedGoesToEveryone) {
    auto ann = computer("ann"), ben = computer("ben");

    const CompetitionRecord local = newCompetition();
    ann->create(local);
    ann->edit(local.id, [](CompetitionRecord& r) { setWeight(r, 0, 3.5); });
    EXPECT_FALSE(ann->outbox(local.id).empty());
    waitFor(ann->client.engine.deleteRecord(local.id));
    EXPECT_FALSE(ann->get(local.id));
    EXPECT_TRUE(ann->outbox(local.id).empty());

    const CompetitionRecord shared = newCompetition();
    ann->create(shared);
    ann->pass();
    EXPECT_TRUE(websiteEntry(ann->websiteList(), local.id).is_null());
    ASSERT_TRUE(ben->download(shared.id));

    waitFor(ann->client.engine.deleteRecord(shared.id));
    auto queued = ann->outbox(shared.id);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].key, "deleted");
    EXPECT_EQ(queued[0].value, true);
    ann->pass();
    EXPECT_EQ(websiteEntry(ann->websiteList(), shared.id)["deleted"], true);

    Notices notices(ben->client.engine);
    EXPECT_EQ(ben->pass().state, SyncStatus::State::idle);
    EXPECT_FALSE(ben->get(shared.id));
    EXPECT_TRUE(waitFor(ben->client.store.entryInfo(shared.id)).empty());
    EXPECT_EQ(notices.told, (std::vector<std::string>{"removed " + shared.id, shared.id, ""}));
}

TEST_F(SyncEngineTest, PendingDeletionIsNotUndoneByTheWebsitesDeletion) {
    test::TestWebsite website(server->url());
    auto ann = computer("ann"), admin = computer("admin", website.url());
    const CompetitionRecord record = newCompetition();
    ann->create(record);
    ann->pass();
    ASSERT_TRUE(admin->download(record.id));
    waitFor(ann->client.engine.deleteRecord(record.id));
    ann->pass();

    // The admin edits, and deletes while that edit is on its way.
    admin->edit(record.id, [](CompetitionRecord& r) { setWeight(r, 0, 4.0); });
    QFuture<void> pass = passHeldAtSync(*admin, website, record.id);
    ASSERT_TRUE(website.arrived());
    waitFor(admin->client.engine.deleteRecord(record.id));
    website.release();
    waitFor(pass);
    auto waiting = admin->outbox(record.id);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].key, "deleted");
    admin->pass();
    EXPECT_TRUE(admin->outbox(record.id).empty());
}

TEST_F(SyncEngineTest, ViewerSendsNothingAndReceivesEverything) {
    auto ann = computer("ann"), vic = computer("vic");
    const CompetitionRecord record = newCompetition();
    ann->create(record);
    ann->pass();
    ASSERT_TRUE(vic->download(record.id));
    EXPECT_FALSE(vic->client.engine.canEdit());

    vic->edit(record.id, [](CompetitionRecord& r) { setWeight(r, 0, 9.5); });
    const CompetitionRecord own = newCompetition();
    vic->create(own);
    EXPECT_EQ(waitFor(vic->client.engine.pendingCount()), 1);  // the outbox only, not the new one
    EXPECT_EQ(vic->pass().state, SyncStatus::State::idle);
    EXPECT_TRUE(vic->outbox(record.id).empty());  // dropped, never sent
    EXPECT_TRUE(websiteEntry(vic->websiteList(), own.id).is_null());

    ann->edit(record.id, [](CompetitionRecord& r) { setWeight(r, 1, 3.25); });
    ann->pass();
    EXPECT_EQ(weightOf(*ann->get(record.id), 0), weightOf(record, 0));  // the viewer's value never arrived
    vic->pass();
    EXPECT_EQ(weightOf(*vic->get(record.id), 1), 3.25);
}

RuleSet libraryRuleSet(const std::string& name) {
    RuleSet rules = builtInRuleSets().front();
    rules.set("id", "lib-" + newUuid());
    rules.set("name", name);
    return rules;
}

// Name of the library's rule set with that id; empty when there is none.
std::string nameIn(const std::vector<RuleSet>& library, const std::string& id) {
    for (const RuleSet& r : library)
        if (r.id() == id) return r.name();
    return {};
}

TEST_F(SyncEngineTest, OnlyAnAdminSendsLibraryChanges) {
    // An admin's first exchange uploads the library that was there before the log-in.
    Computer admin(server->url(), "");
    const RuleSet early = libraryRuleSet("Vroeg");
    waitFor(admin.client.engine.saveLibraryRuleSet(early));
    EXPECT_TRUE(admin.outbox(kLibraryId).empty());
    admin.login(server->url(), "admin");
    admin.pass();

    auto ann = computer("ann");
    std::vector<std::string> notified;
    ann->client.engine.onStoreChange(&ann->client.engine,
                                     [&](const std::string& id) { notified.push_back(id); });
    ann->pass();
    ASSERT_EQ(nameIn(ann->library(), early.id()), "Vroeg");
    EXPECT_NE(std::find(notified.begin(), notified.end(), kLibraryId), notified.end());

    // A scorer's edit stays on his computer, until the website sends a newer value.
    RuleSet annsEdit = early;
    annsEdit.set("name", "Ann se weergawe");
    waitFor(ann->client.engine.saveLibraryRuleSet(annsEdit));
    EXPECT_TRUE(ann->outbox(kLibraryId).empty());
    ann->pass();
    admin.pass();
    EXPECT_EQ(nameIn(admin.library(), early.id()), "Vroeg");

    RuleSet adminsEdit = early;
    adminsEdit.set("name", "Weergawe 2");
    waitFor(admin.client.engine.saveLibraryRuleSet(adminsEdit));
    admin.pass();
    ann->pass();
    EXPECT_EQ(nameIn(ann->library(), early.id()), "Weergawe 2");

    waitFor(admin.client.engine.removeLibraryRuleSet(early.id()));
    admin.pass();
    ann->pass();
    EXPECT_EQ(nameIn(ann->library(), early.id()), "");
}

TEST_F(SyncEngineTest, SessionEndedByTheWebsiteLogsOutAndKeepsTheChanges) {
    auto ann = computer("ann");
    const CompetitionRecord record = newCompetition();
    ann->create(record);
    ann->pass();
    ann->edit(record.id, [](CompetitionRecord& r) { setWeight(r, 0, 5.5); });
    waitFor(ann->client.api.logout(*ann->client.accounts.session()));  // ended elsewhere

    const SyncStatus status = ann->pass();
    EXPECT_FALSE(ann->client.accounts.session());
    EXPECT_EQ(status.state, SyncStatus::State::idle);
    EXPECT_FALSE(status.error);
    EXPECT_EQ(ann->outbox(record.id).size(), 1u);
    EXPECT_EQ(weightOf(*ann->get(record.id), 0), 5.5);

    ann->login(server->url(), "ann");
    ann->pass();
    EXPECT_TRUE(ann->outbox(record.id).empty());
    EXPECT_EQ(weightOf(*computer("ben")->download(record.id), 0), 5.5);
}

TEST_F(SyncEngineTest, RefusedChangesAreDroppedAndTheCompetitionFetchedAfresh) {
    auto ann = computer("ann"), ben = computer("ben");
    const CompetitionRecord record = newCompetition();
    ann->create(record);
    ann->pass();
    ASSERT_TRUE(ben->download(record.id));

    // Ben did not create it: the website refuses his deletion.
    waitFor(ben->client.engine.deleteRecord(record.id));
    EXPECT_EQ(ben->pass().state, SyncStatus::State::idle);
    EXPECT_TRUE(ben->outbox(record.id).empty());
    auto back = ben->get(record.id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, record.name);
    const Json listed = websiteEntry(ben->websiteList(), record.id);
    ASSERT_TRUE(listed.is_object());
    EXPECT_NE(listed["deleted"], true);
}

TEST_F(SyncEngineTest, TooManyRequestsEndsThePassWithAnError) {
    test::TestWebsite website(server->url());
    auto ann = computer("ann", website.url());
    website.setHandler([](const httplib::Request& request, httplib::Response& response) {
        if (request.path != "/api/v1/competitions") return false;
        response.status = 429;
        response.set_content(R"({"ok":false,"error":"Slow down"})", "application/json");
        return true;
    });
    const SyncStatus status = ann->pass();
    EXPECT_EQ(status.state, SyncStatus::State::error);
    EXPECT_EQ(status.error, "Slow down");
    EXPECT_TRUE(ann->client.accounts.session());
}

TEST_F(SyncEngineTest, StoppedWebsiteIsOfflineAndLosesNothing) {
    auto ann = computer("ann");
    const CompetitionRecord record = newCompetition();
    ann->create(record);
    ann->pass();
    ann->edit(record.id, [](CompetitionRecord& r) { setWeight(r, 0, 6.5); });

    server->stop();
    const SyncStatus offline = ann->pass();
    server->start();
    EXPECT_EQ(offline.state, SyncStatus::State::offline);
    EXPECT_FALSE(offline.error);
    EXPECT_EQ(offline.pending, 1);
    EXPECT_EQ(ann->outbox(record.id).size(), 1u);
    EXPECT_TRUE(ann->client.accounts.session());

    EXPECT_EQ(ann->pass().state, SyncStatus::State::idle);
    EXPECT_TRUE(ann->outbox(record.id).empty());
    EXPECT_EQ(weightOf(*computer("ben")->download(record.id), 0), 6.5);
}

TEST_F(SyncEngineTest, CompetitionsTheWebsiteLostAreUploadedInFull) {
    auto ann = computer("ann");
    const CompetitionRecord record = newCompetition();
    ann->create(record);
    ann->pass();

    TestServer fresh;
    fresh.addUser("ann", "scorer", passwordOf("ann"));
    fresh.addUser("ben", "scorer", passwordOf("ben"));
    waitFor(ann->client.accounts.logout());
    ann->login(fresh.url(), "ann");
    EXPECT_EQ(ann->pass().state, SyncStatus::State::idle);
    auto ben = std::make_unique<Computer>(fresh.url(), "ben");
    auto copy = ben->download(record.id);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(diffEntries(toEntries(*ann->get(record.id)), toEntries(*copy)).empty());
}

TEST_F(SyncEngineTest, BadRepliesNeverCorruptTheStore) {
    test::TestWebsite website(server->url());
    auto ann = computer("ann", website.url());
    const CompetitionRecord record = newCompetition();
    ann->create(record);
    ann->pass();
    const CompetitionRecord before = *ann->get(record.id);
    const size_t libraryBefore = ann->library().size();

    RuleSet misnamed = builtInRuleSets().front();
    misnamed.set("id", "somebody-else");
    const std::string competitions =
        R"({"ok":true,"competitions":[{"id":")" + record.id + R"(","rev":999},{"id":"ghost","rev":1}]})";
    const std::string competitionItems = R"({"ok":true,"rev":1000,"items":[{"key":"meta","value":42},
        {"key":"rules","value":"x"},{"key":"team:T","value":[1]},{"key":"catch:1:zz","value":"heavy"},7]})";
    const std::string libraryItems = R"({"ok":true,"rev":5,"items":[{"key":"rs:bad","value":{"name":"x"}},
        {"key":"rs:also-bad","value":[]},{"key":"rs:somebody","value":)" +
                                     toJsonText(misnamed.json()) + "}]}";
    std::string syncReply = competitionItems;
    std::mutex replyMutex;
    website.setHandler([&](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/api/v1/competitions") {
            response.set_content(competitions, "application/json");
        } else if (request.path == "/api/v1/sync") {
            auto body = parseJson(request.body);
            std::lock_guard lock(replyMutex);
            response.set_content(body && (*body)["competition"] == kLibraryId ? libraryItems : syncReply,
                                 "application/json");
        } else {
            return false;
        }
        return true;
    });

    EXPECT_EQ(ann->pass().state, SyncStatus::State::idle);
    EXPECT_EQ(*ann->get(record.id), before);  // nothing rebuildable: nothing stored
    EXPECT_EQ(ann->library().size(), libraryBefore);
    EXPECT_FALSE(ann->download("ghost"));

    for (const char* garbage :
         {R"({"ok":true,"rev":"1001","items":[]})", "null", R"({"ok":true,"rev":1001})"}) {
        {
            std::lock_guard lock(replyMutex);
            syncReply = garbage;
        }
        ann->edit(record.id, [](CompetitionRecord& r) { setWeight(r, 1, 7.5); });
        const SyncStatus status = ann->pass();
        EXPECT_EQ(status.state, SyncStatus::State::error);
        EXPECT_TRUE(status.error);
        EXPECT_EQ(weightOf(*ann->get(record.id), 1), 7.5);
        EXPECT_FALSE(ann->outbox(record.id).empty());  // kept for the next pass
    }
}

TEST_F(SyncEngineTest, SavesInABurstLeadToOnePassAfterTheLast) {
    test::TestWebsite website(server->url());
    auto ann = computer("ann", website.url());
    const CompetitionRecord record = newCompetition();
    ann->create(record);
    ann->pass();
    ann->advance(SyncEngine::kSaveDelayMs);  // the pass the creation scheduled

    // A second request while a pass runs joins it.
    const int requestsBefore = website.requests();
    QFuture<void> first = ann->client.engine.syncPass();
    QFuture<void> second = ann->client.engine.syncPass();
    waitFor(first);
    waitFor(second);
    const int requestsOfOnePass = website.requests() - requestsBefore;
    EXPECT_EQ(requestsOfOnePass, 3);  // me, competitions, library

    const int passesBefore = ann->passesStarted;
    for (int i = 0; i < 3; ++i) {
        ann->edit(record.id, [i](CompetitionRecord& r) { setWeight(r, 0, 1.0 + i); });
        if (i < 2) ann->advance(500);
    }
    ann->advance(SyncEngine::kSaveDelayMs - 1);
    EXPECT_EQ(ann->passesStarted, passesBefore);
    ann->advance(1);
    EXPECT_EQ(ann->passesStarted, passesBefore + 1);
    EXPECT_TRUE(ann->outbox(record.id).empty());
    ann->advance(SyncEngine::kIntervalMs);  // nothing else was scheduled
    EXPECT_EQ(ann->passesStarted, passesBefore + 1);
    EXPECT_EQ(ann->timers.running(), 0);
}

// The application's "window gained focus" (a QGuiApplication's signal).
void windowGainsFocus() {
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "applicationStateChanged",
                                          Qt::DirectConnection,
                                          Q_ARG(Qt::ApplicationState, Qt::ApplicationActive)))
        << "the tests' application object is no QGuiApplication";
}

TEST_F(SyncEngineTest, SchedulerRunsExactlyWhileLoggedIn) {
    Computer ann(server->url(), "");
    SyncEngine& engine = ann.client.engine;
    engine.runSchedulerWhileLoggedIn();
    ann.advance(2 * SyncEngine::kIntervalMs);
    EXPECT_EQ(ann.passesStarted, 0);
    EXPECT_EQ(ann.timers.running(), 0);

    for (int session = 1; session <= 2; ++session) {
        SCOPED_TRACE(session);
        ann.login(server->url(), "ann");
        // The scheduler asked the store for its count before this one, and the store answers
        // in order: once ours is in, the scheduler has scheduled its pass at once.
        waitFor(engine.pendingCount());
        const int before = ann.passesStarted;
        ann.advance(0);
        EXPECT_GT(ann.passesStarted, before);  // at once
        const int atOnce = ann.passesStarted;

        ann.advance(SyncEngine::kIntervalMs - 1);
        EXPECT_EQ(ann.passesStarted, atOnce);
        ann.advance(1);
        EXPECT_EQ(ann.passesStarted, atOnce + 1);
        ann.advance(SyncEngine::kIntervalMs);
        EXPECT_EQ(ann.passesStarted, atOnce + 2);

        windowGainsFocus();
        ann.advance(SyncEngine::kFocusDelayMs - 1);
        EXPECT_EQ(ann.passesStarted, atOnce + 2);
        ann.advance(1);
        EXPECT_EQ(ann.passesStarted, atOnce + 3);
        // The network coming back, where the platform reports reachability.
        if (QNetworkInformation* network = QNetworkInformation::instance()) {
            Q_EMIT network->reachabilityChanged(QNetworkInformation::Reachability::Online);
            ann.advance(SyncEngine::kFocusDelayMs - 1);
            EXPECT_EQ(ann.passesStarted, atOnce + 3);
            ann.advance(1);
            EXPECT_EQ(ann.passesStarted, atOnce + 4);
        }

        waitFor(ann.client.accounts.logout());
        EXPECT_EQ(ann.timers.running(), 0);  // no interval
        windowGainsFocus();
        EXPECT_EQ(ann.timers.running(), 0);  // no focus trigger
    }
}

TEST_F(SyncEngineTest, SavedChangesKeepTheirOwnTimesAndAuthors) {
    auto ann = computer("ann");
    const CompetitionRecord record = newCompetition();
    ann->create(record);
    const std::string first = catchKey(record, 0), second = catchKey(record, 1);
    const char* early = "2025-05-01T10:00:01.000Z";
    const char* late = "2025-05-01T10:00:02.000Z";
    // Made on the page before the save: the later change first, by two scorers at one table.
    waitFor(ann->client.engine.saveChanges(
        record.id, {{second, catchOf(3.25), late, "Ann"}, {first, catchOf(1.5), early, "Piet"}}));
    auto stored = ann->get(record.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(weightOf(*stored, 0), 1.5);
    EXPECT_EQ(weightOf(*stored, 1), 3.25);
    EXPECT_EQ(stored->updatedAt, late);  // the newest change's time, not the save's
    auto queued = ann->outbox(record.id);
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].key, second);
    EXPECT_EQ(queued[0].time, late);
    EXPECT_EQ(queued[0].author, "Ann");
    EXPECT_EQ(queued[1].time, early);
    EXPECT_EQ(queued[1].author, "Piet");

    const char* later = "2025-05-01T10:05:00.000Z";
    waitFor(ann->client.engine.saveChanges(record.id, {{first, nullptr, later, "Ann"}}));
    EXPECT_EQ(weightOf(*ann->get(record.id), 0), -1);  // deleted
    EXPECT_EQ(waitFor(ann->client.store.entryInfo(record.id)),
              (std::map<std::string, EntryInfo>{{first, {"Ann", later}}, {second, {"Ann", late}}}));

    // The whole competition goes up once, and the outbox is empty afterwards.
    EXPECT_EQ(ann->pass().state, SyncStatus::State::idle);
    EXPECT_TRUE(ann->outbox(record.id).empty());
    EXPECT_EQ(weightOf(*computer("ben")->download(record.id), 1), 3.25);
}

TEST_F(SyncEngineTest, AWriteByAnotherProcessOnTheProfileIsKeptByTheNextSave) {
    auto ann = computer("ann");
    const CompetitionRecord record = newCompetition();
    ann->create(record);
    const std::string first = catchKey(record, 0), second = catchKey(record, 1);
    waitFor(ann->client.engine.saveChanges(record.id, {{first, catchOf(1.5), nowIso(), "Ann"}}));
    // The command-line client on the same profile (a connection of its own) changes another catch.
    {
        SyncClient other(ann->folder.path());
        waitFor(other.load());
        waitFor(other.engine.saveChanges(record.id, {{second, catchOf(7.25), nowIso(), "Ann"}}));
    }
    waitFor(ann->client.engine.saveChanges(record.id, {{first, catchOf(2.5), nowIso(), "Ann"}}));
    const auto stored = ann->get(record.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(weightOf(*stored, 0), 2.5);
    EXPECT_EQ(weightOf(*stored, 1), 7.25);
}

// Statements on a profile's database through a connection of the test's own.
void runSql(const QString& folder, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QDir(folder).filePath(kDatabaseFileName).toStdString().c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

TEST_F(SyncEngineTest, ASaveThatFailsLeavesTheStoreAsItWas) {
    auto ann = computer("ann");
    const CompetitionRecord record = newCompetition();
    ann->create(record);
    const std::string refusedKey = catchKey(record, 1);
    // Another program's trigger refuses to record who changed one entry.
    runSql(ann->folder.path(), "CREATE TRIGGER refuse BEFORE INSERT ON entry_info WHEN NEW.key = '" +
                                   refusedKey + "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const std::string t = "2025-05-01T10:00:00.000Z";
    struct Case {
        const char* what;
        std::string id;
        std::vector<SyncEntry> changes;
        std::string error;
    };
    const Case cases[] = {
        {"unknown competition",
         "nobody",
         {{catchKey(record, 0), catchOf(1), t, "Ann"}},
         "no stored competition"},
        {"unusable meta",
         record.id,
         {{catchKey(record, 0), catchOf(1), t, "Ann"}, {"meta", nullptr, t, "Ann"}},
         "unreadable"},
        {"refused write",
         record.id,
         {{catchKey(record, 0), catchOf(1), t, "Ann"}, {refusedKey, catchOf(2), t, "Ann"}},
         "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto error = test::failureAs<DatabaseError>(ann->client.engine.saveChanges(c.id, c.changes));
        EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
        EXPECT_EQ(*ann->get(record.id), record);
        EXPECT_TRUE(ann->outbox(record.id).empty());
        EXPECT_TRUE(waitFor(ann->client.store.entryInfo(record.id)).empty());
    }
    // The next save starts from what is stored, not from the change that failed.
    waitFor(ann->client.engine.saveChanges(record.id, {{catchKey(record, 2), catchOf(3), t, "Ann"}}));
    auto stored = ann->get(record.id);
    EXPECT_EQ(weightOf(*stored, 0), weightOf(record, 0));
    EXPECT_EQ(weightOf(*stored, 1), weightOf(record, 1));
    EXPECT_EQ(weightOf(*stored, 2), 3);
}

TEST_F(SyncEngineTest, AMergeTellsExactlyWhatItAppliedBeforeTheStoreNotice) {
    auto ann = computer("ann"), ben = computer("ben");
    const CompetitionRecord record = newCompetition();
    ann->create(record);
    ann->pass();
    ASSERT_TRUE(ben->download(record.id));
    const std::string penalty = "pen:1:" + anglerId(record, 2);
    ben->edit(record.id, [&](CompetitionRecord& r) {
        setWeight(r, 1, 2.75);
        r.competition.days.at(0).anglerPenalties.set(anglerId(r, 2), 2);
    });
    ben->pass();

    ann->edit(record.id, [](CompetitionRecord& r) { setWeight(r, 0, 1.25); });
    const CompetitionRecord before = *ann->get(record.id);
    Notices notices(ann->client.engine);
    EXPECT_EQ(ann->pass().state, SyncStatus::State::idle);
    EXPECT_EQ(notices.told, (std::vector<std::string>{"merged " + record.id, record.id, ""}));
    EXPECT_EQ(notices.mergedValue(catchKey(record, 1)), catchOf(2.75));
    EXPECT_EQ(notices.mergedValue(penalty), 2);

    // A page that patches the record it showed with the items has what the store has.
    const CompetitionRecord stored = *ann->get(record.id);
    CompetitionRecord patched = before;
    ASSERT_TRUE(patchRecord(patched, notices.merged));
    patched.updatedAt = stored.updatedAt;
    EXPECT_EQ(toJsonText(recordToJson(patched)), toJsonText(recordToJson(stored)));

    // Ann's own change is still hers; what came from the website is Ben's, made when he made it.
    auto info = waitFor(ann->client.store.entryInfo(record.id));
    auto bens = waitFor(ben->client.store.entryInfo(record.id));
    EXPECT_EQ(info[catchKey(record, 0)].author, "ann");
    EXPECT_EQ(info[catchKey(record, 1)], (EntryInfo{"ben", bens[catchKey(record, 1)].time}));
    EXPECT_EQ(info[penalty], bens[penalty]);

    // Nothing new: no notice but the pass's own.
    notices.told.clear();
    ann->pass();
    EXPECT_EQ(notices.told, std::vector<std::string>{""});
}

// A website may send its items with key and value only: they merge all the same, by nobody
// known, at the time they arrived.
TEST_F(SyncEngineTest, ItemsWithoutAuthorOrTimeMergeAsBefore) {
    test::TestWebsite website(server->url());
    website.setHandler([&](const httplib::Request& request, httplib::Response& response) {
        website.passOn(request, response);
        if (request.path != "/api/v1/sync") return true;
        Json body = *parseJson(response.body);
        for (Json& item : body["items"]) {
            item.erase("author");
            item.erase("time");
        }
        response.set_content(toJsonText(body), "application/json");
        return true;
    });
    auto ann = computer("ann"), ben = computer("ben", website.url());
    const CompetitionRecord record = newCompetition();
    ann->create(record);
    ann->pass();
    ASSERT_TRUE(ben->download(record.id));
    ann->edit(record.id, [](CompetitionRecord& r) { setWeight(r, 0, 3.5); });
    ann->pass();

    const std::string before = nowIso();
    EXPECT_EQ(ben->pass().state, SyncStatus::State::idle);
    EXPECT_EQ(weightOf(*ben->get(record.id), 0), 3.5);
    const EntryInfo info = waitFor(ben->client.store.entryInfo(record.id))[catchKey(record, 0)];
    EXPECT_EQ(info.author, "");
    EXPECT_GE(info.time, before);
}

TEST_F(SyncEngineTest, AFreshFetchHoldsTheWebsitesEntriesAndTheUnsentOnesOnly) {
    test::TestWebsite website(server->url());
    auto ann = computer("ann"), ben = computer("ben", website.url());
    const CompetitionRecord record = newCompetition();
    ann->create(record);
    ann->pass();
    ASSERT_TRUE(ben->download(record.id));

    // The website refuses Ben's penalty, and holds the fresh fetch that follows; meanwhile he
    // changes a catch.
    std::atomic<bool> refuse = true;
    website.setHandler([&](const httplib::Request& request, httplib::Response& response) {
        auto body = parseJson(request.body);
        if (!refuse || request.path != "/api/v1/sync" || !body || (*body)["competition"] != record.id ||
            (*body)["changes"].empty())
            return false;
        refuse = false;
        website.holdNextSync(record.id);
        response.status = 403;
        response.set_content(R"({"ok":false,"error":"Refused"})", "application/json");
        return true;
    });
    const std::string refused = "pen:1:" + anglerId(record, 0);
    ben->edit(record.id,
              [](CompetitionRecord& r) { r.competition.days.at(0).anglerPenalties.set(anglerId(r, 0), 3); });
    QFuture<void> pass = ben->client.engine.syncPass();
    processEventsUntil([&] { return website.arrived(); });
    ASSERT_TRUE(website.arrived());
    ben->edit(record.id, [](CompetitionRecord& r) { setWeight(r, 1, 4.5); });
    Notices notices(ben->client.engine);
    website.release();
    waitFor(pass);
    EXPECT_EQ(ben->client.engine.status().state, SyncStatus::State::idle);

    auto waiting = ben->outbox(record.id);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].key, catchKey(record, 1));
    EntryMap expected =
        applyChanges(websiteEntries(*ben, record.id), {{waiting[0].key, waiting[0].value, {}, {}}});
    const CompetitionRecord local = *ben->get(record.id);
    EXPECT_TRUE(diffEntries(expected, toEntries(local)).empty());
    EXPECT_TRUE(local.competition.days.at(0).anglerPenalties.empty());
    EXPECT_EQ(notices.mergedValue(refused), nullptr);

    ben->pass();
    ann->pass();
    EXPECT_EQ(weightOf(*ann->get(record.id), 1), 4.5);
    EXPECT_TRUE(ann->get(record.id)->competition.days.at(0).anglerPenalties.empty());
}

TEST_F(SyncEngineTest, AWebsiteThatLostOurBookmarkIsTakenAsAFreshFetch) {
    test::TestWebsite website(server->url());
    auto ann = computer("ann", website.url());
    const CompetitionRecord record = newCompetition();
    ann->create(record);
    ann->pass();
    const std::string lost = "pen:1:" + anglerId(record, 0);
    ann->edit(record.id,
              [](CompetitionRecord& r) { r.competition.days.at(0).anglerPenalties.set(anglerId(r, 0), 2); });
    ann->pass();

    // Restored from a backup taken before the penalty: the website takes the changes in and
    // answers everything it holds, at a revision below the bookmark.
    website.setHandler([&](const httplib::Request& request, httplib::Response& response) {
        auto body = parseJson(request.body);
        if (request.path != "/api/v1/sync" || !body || (*body)["competition"] != record.id) return false;
        website.passOn(request, response);
        httplib::Request everything = request;
        everything.body =
            toJsonText(Json{{"competition", record.id}, {"since", 0}, {"changes", Json::array()}});
        website.passOn(everything, response);
        Json reply = *parseJson(response.body);
        Json items = Json::array();
        for (const Json& item : reply["items"])
            if (item["key"] != lost) items.push_back(item);
        response.set_content(toJsonText(Json{{"ok", true}, {"rev", 1}, {"items", items}}),
                             "application/json");
        return true;
    });
    ann->edit(record.id, [](CompetitionRecord& r) { setWeight(r, 1, 5.5); });
    EXPECT_EQ(ann->pass().state, SyncStatus::State::idle);
    const CompetitionRecord local = *ann->get(record.id);
    EXPECT_TRUE(local.competition.days.at(0).anglerPenalties.empty());
    EXPECT_EQ(weightOf(local, 1), 5.5);
    EXPECT_EQ(waitFor(ann->client.store.syncStates())[record.id], 1);
}

// A process killed while it held the settings file's lock leaves the lock file behind; Qt
// waits 30 s before it takes one it cannot read (one cut short while being made) as stale.
TEST_F(SyncEngineTest, AStaleSettingsLockHoldsNoPassUp) {
    auto ann = computer("ann");
    const CompetitionRecord record = newCompetition();
    ann->create(record);
    ann->pass();
    ann->edit(record.id, [](CompetitionRecord& r) { setWeight(r, 0, 8.5); });
    QFile lock(QDir(ann->folder.path()).filePath(QString(kSettingsFileName) + ".lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(ann->pass().state, SyncStatus::State::idle);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(ann->outbox(record.id).empty());
    EXPECT_TRUE(websiteEntry(waitFor(ann->client.store.remoteCompetitions()), record.id).is_object());

    // What the next start of the program lists, offline too: a page that listed before the
    // stored list was read is told to list again.
    SyncClient restarted(ann->folder.path());
    Notices notices(restarted.engine);
    waitFor(restarted.load());
    EXPECT_TRUE(websiteEntry(restarted.engine.remoteCompetitions(), record.id).is_object());
    EXPECT_EQ(notices.told, std::vector<std::string>{""});
}

// The competition list lets the creator delete an uploaded competition: the list must name the
// creator as soon as the upload is done, not only after the next pass.
TEST_F(SyncEngineTest, TheWebsitesListNamesTheCreatorRightAfterTheFirstUpload) {
    auto ann = computer("ann");
    const CompetitionRecord record = newCompetition();
    ann->create(record);
    EXPECT_EQ(ann->pass().state, SyncStatus::State::idle);
    const Json listed = websiteEntry(ann->client.engine.remoteCompetitions(), record.id);
    EXPECT_EQ(listed["createdBy"], ann->client.accounts.session()->user.id());
    EXPECT_EQ(websiteEntry(waitFor(ann->client.store.remoteCompetitions()), record.id), listed);
}

}  // namespace
}  // namespace vb
