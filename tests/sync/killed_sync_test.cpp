// A headless sync cut off before each write statement of its pass in turn (as a kill or a crash
// would leave it), then a pass that runs to the end: every time the computer must end with
// exactly the website's entries, nothing waiting, and its own unsent edit on the website.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "model/ids.h"
#include "support/championship.h"
#include "support/test_server.h"
#include "sync/client.h"
#include "sync/client_process.h"
#include "sync/manual_timers.h"
#include "util/wait.h"

namespace vb {
namespace {

std::string anglerOf(const CompetitionRecord& record, size_t n) {
    return record.competition.anglers.at(n).id;
}

// Saves a day 1 catch of the `n`-th angler through the engine, as the competition page does.
void saveCatch(SyncClient& client, const CompetitionRecord& record, size_t n, double kg) {
    waitFor(client.engine.saveChanges(record.id, {{"catch:1:" + anglerOf(record, n),
                                                   toJson(CatchEntry{2, kg, std::nullopt, Json::object()}),
                                                   nowIso(), client.accounts.session()->user.name()}}));
}

double weightOf(const CompetitionRecord& record, size_t n) {
    const CatchEntry* entry = record.competition.days.at(0).catches.find(anglerOf(record, n));
    return entry ? entry->weightKg : -1;
}

// A profile's client, loaded and (when `user` is given) logged in; its passes run only when
// the test starts them (the timers never fire).
std::unique_ptr<SyncClient> client(test::ManualTimers& timers, const QString& folder,
                                   const TestServer& server, const std::string& user = {}) {
    auto c = std::make_unique<SyncClient>(folder);
    c->engine.useTimers(timers);
    waitFor(c->load());
    if (!user.empty())
        waitFor(c->accounts.login(QString::fromStdString(server.url()), QString::fromStdString(user),
                                  QString::fromStdString("pw-" + user + "-1")));
    return c;
}

TEST(KilledSync, APassCutOffAtAnyWriteIsRepeatedWholeByTheNext) {
    TestServer server;
    server.addUser("ann", "scorer", "pw-ann-1");
    server.addUser("ben", "scorer", "pw-ben-1");
    QTemporaryDir annFolder, benFolder;
    test::ManualTimers timers;  // outlives the clients
    CompetitionRecord record = test::makeChampionship({.teams = 2, .seed = 3});
    record.id = newUuid();
    {
        auto ann = client(timers, annFolder.path(), server, "ann");
        waitFor(ann->engine.saveRecord(record));
        waitFor(ann->engine.syncPass());
        ASSERT_EQ(ann->engine.status().state, SyncStatus::State::idle)
            << ann->engine.status().error.value_or("");
        ASSERT_TRUE(waitFor(ann->store.syncStates()).count(record.id));
    }
    auto ben = client(timers, benFolder.path(), server, "ben");
    ASSERT_TRUE(waitFor(ben->engine.downloadRecord(record.id)));

    const QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
    int writes = 0;  // of one pass: the first n that does not cut it off, less one
    for (int n = 1; writes == 0; ++n) {
        SCOPED_TRACE("cut off before write " + std::to_string(n));
        ASSERT_LT(n, 40) << "the pass never ran to its end";
        // The website has a newer catch of Ben's, and Ann one of her own not yet sent.
        const double bensKg = 100 + n, annsKg = 1 + n;
        saveCatch(*ben, record, 1, bensKg);
        waitFor(ben->engine.syncPass());
        saveCatch(*client(timers, annFolder.path(), server), record, 0, annsKg);

        QProcessEnvironment cutOff = plain;
        cutOff.insert(kExitBeforeWriteVariable, QString::number(n));
        const test::ClientRun first = test::runClient(annFolder.path(), {"sync"}, cutOff);
        if (first.status != kExitedBeforeWrite) {
            ASSERT_EQ(first.status, 0) << first.err;
            writes = n - 1;
        }
        const test::ClientRun second = test::runClient(annFolder.path(), {"sync"}, plain);
        ASSERT_EQ(second.status, 0) << second.err;
        EXPECT_EQ((*parseJson(second.out))["pending"], 0);

        auto ann = client(timers, annFolder.path(), server);
        const auto local = waitFor(ann->store.get(record.id));
        ASSERT_TRUE(local);
        const SyncReply all = waitFor(ann->api.sync(*ann->accounts.session(), {record.id, 0, {}}));
        const EntryMap website = applyChanges(EntryMap(), entryChanges(all.items));
        EXPECT_TRUE(diffEntries(website, toEntries(*local)).empty());
        EXPECT_EQ(weightOf(*local, 0), annsKg);
        EXPECT_EQ(weightOf(*local, 1), bensKg);
        EXPECT_TRUE(waitFor(ann->store.outboxIds()).empty());
        EXPECT_EQ(waitFor(ann->store.syncStates())[record.id], all.rev);
    }
    // The website's list, the merge of the competition and the library's bookmark at least.
    EXPECT_GE(writes, 3);
}

}  // namespace
}  // namespace vb
