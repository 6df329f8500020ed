// Live sync end to end: two profiles against the real vangbord-server on 127.0.0.1. The
// engines' pass timers run on a clock nobody moves, so only news can start a pass; a test
// website in front of the server counts the waits, or answers them as a website without the
// operation does.

#include "sync/news_watch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <atomic>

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

// One computer logged in at `site`, its pass timers never firing. A wait asks for what the
// computer holds when it starts: tests start watching once the competition is held.
struct Computer {
    Computer(const std::string& site, const std::string& user) : client(folder.path()) {
        client.engine.useTimers(timers);
        client.engine.onStatusChange(&client.engine, [this](const SyncStatus& status) {
            if (status.state == SyncStatus::State::syncing) ++passesStarted;
        });
        waitFor(client.load());
        login(site, user);
    }
    void login(const std::string& site, const std::string& user) {
        waitFor(client.accounts.login(QString::fromStdString(site), QString::fromStdString(user),
                                      QString::fromStdString("pw-" + user)));
    }
    std::optional<CompetitionRecord> get(const std::string& id) { return waitFor(client.store.get(id)); }
    void setWeight(const std::string& id, double kg) {
        const CompetitionRecord record = *get(id);
        const std::string key = "catch:1:" + record.competition.anglers.at(0).id;
        const Json value = toJson(CatchEntry{2, kg, std::nullopt, Json::object()});
        waitFor(client.engine.saveChanges(id, {{key, value, nowIso(), "x"}}));
    }

    QTemporaryDir folder;
    test::ManualTimers timers;
    SyncClient client;
    NewsWatch watch{client.store, client.accounts, client.api, client.engine};
    int passesStarted = 0;
};

double weightOf(const CompetitionRecord& record) {
    const CatchEntry* entry = record.competition.days.at(0).catches.find(record.competition.anglers.at(0).id);
    return entry ? entry->weightKg : -1;
}

// Runs the event loop until `done` holds or `ms` have passed; gives the time taken.
qint64 processEventsUntil(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return clock.elapsed();
}

class NewsWatchTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = new TestServer;
        for (const char* user : {"ann", "ben"}) server->addUser(user, "scorer", std::string("pw-") + user);
    }
    static void TearDownTestSuite() { delete server; }

    // A competition made on `maker` and uploaded, and downloaded by each of `others`.
    static std::string shared(Computer& maker, std::initializer_list<Computer*> others) {
        CompetitionRecord record = test::makeChampionship({.teams = 2, .seed = 7});
        record.id = newUuid();
        waitFor(maker.client.engine.saveRecord(record));
        waitFor(maker.client.engine.syncPass());
        for (Computer* other : others) EXPECT_TRUE(waitFor(other->client.engine.downloadRecord(record.id)));
        return record.id;
    }

    static TestServer* server;
};

TestServer* NewsWatchTest::server = nullptr;

TEST_F(NewsWatchTest, AChangeOnOneComputerReachesTheOtherWithinASecond) {
    Computer ann(server->url(), "ann"), ben(server->url(), "ben");
    const std::string id = shared(ann, {&ben});
    ann.watch.runWhileLoggedIn();
    ben.watch.runWhileLoggedIn();
    processEventsUntil([] { return false; }, 300);
    for (double kg : {1.5, 2.5, 3.5}) {
        SCOPED_TRACE(kg);
        const int passes = ben.passesStarted;
        ann.setWeight(id, kg);
        waitFor(ann.client.engine.syncPass());
        const qint64 took = processEventsUntil([&] { return weightOf(*ben.get(id)) == kg; });
        EXPECT_EQ(weightOf(*ben.get(id)), kg);
        EXPECT_LT(took, 1000);
        EXPECT_EQ(ben.passesStarted, passes + 1);
    }
}

// The wait answers this computer's own change too; the pass that sent it has merged it, so no
// second pass follows.
TEST_F(NewsWatchTest, NewsOfItsOwnChangeStartsNoPass) {
    Computer ann(server->url(), "ann");
    const std::string id = shared(ann, {});
    ann.watch.runWhileLoggedIn();
    processEventsUntil([] { return false; }, 300);
    ann.setWeight(id, 4.5);
    waitFor(ann.client.engine.syncPass());
    const int passes = ann.passesStarted;
    processEventsUntil([] { return false; }, 700);
    EXPECT_EQ(ann.passesStarted, passes);
}

TEST_F(NewsWatchTest, AWebsiteWithoutTheWaitIsNotAskedAgainUntilTheNextLogIn) {
    test::TestWebsite website(server->url());
    std::atomic<int> waits{0};
    website.setHandler([&](const httplib::Request& request, httplib::Response& response) {
        if (request.path != "/api/v1/events") return false;
        ++waits;
        response.status = 404;
        response.set_content(R"({"ok":false,"error":"No such operation."})", "application/json");
        return true;
    });
    Computer ann(server->url(), "ann"), ben(website.url(), "ben");
    const std::string id = shared(ann, {&ben});
    ben.watch.runWhileLoggedIn();
    processEventsUntil([&] { return waits > 0; });
    processEventsUntil([] { return false; }, 1500);
    EXPECT_EQ(waits, 1);

    // Passes go on as before.
    ann.setWeight(id, 6.5);
    waitFor(ann.client.engine.syncPass());
    waitFor(ben.client.engine.syncPass());
    EXPECT_EQ(ben.client.engine.status().state, SyncStatus::State::idle);
    EXPECT_EQ(weightOf(*ben.get(id)), 6.5);
    EXPECT_EQ(waits, 1);

    waitFor(ben.client.accounts.logout());
    ben.login(website.url(), "ben");
    processEventsUntil([&] { return waits > 1; });
    EXPECT_EQ(waits, 2);
}

// A refusal, and a website that answers "no news" without holding the wait: neither is asked
// again in a loop.
TEST_F(NewsWatchTest, FailedWaitsBackOffAndNewsComesOnceTheWebsiteAnswers) {
    struct Case {
        const char* what;
        int status;
        const char* body;
    };
    for (const Case& c : {Case{"a refusal", 500, R"({"ok":false,"error":"broken"})"},
                          Case{"no news at once", 200, R"({"ok":true,"news":{}})"}}) {
        SCOPED_TRACE(c.what);
        test::TestWebsite website(server->url());
        std::atomic<bool> failing{true};
        std::atomic<int> waits{0};
        website.setHandler([&](const httplib::Request& request, httplib::Response& response) {
            if (request.path != "/api/v1/events") return false;
            ++waits;
            if (!failing) return false;
            response.status = c.status;
            response.set_content(c.body, "application/json");
            return true;
        });
        Computer ann(server->url(), "ann"), ben(website.url(), "ben");
        const std::string id = shared(ann, {&ben});
        ben.watch.runWhileLoggedIn();
        // Asked at once, after 1 s and after 2 s more.
        processEventsUntil([] { return false; }, 2500);
        EXPECT_GE(waits, 2);
        EXPECT_LE(waits, 3);

        const int failed = waits;
        failing = false;
        processEventsUntil([&] { return waits > failed; }, 5000);
        processEventsUntil([] { return false; }, 300);
        ann.setWeight(id, 7.5);
        waitFor(ann.client.engine.syncPass());
        EXPECT_LT(processEventsUntil([&] { return weightOf(*ben.get(id)) == 7.5; }), 1000);
    }
}

TEST_F(NewsWatchTest, LoggingOutEndsTheWaiting) {
    test::TestWebsite website(server->url());
    std::atomic<int> waits{0};
    website.setHandler([&](const httplib::Request& request, httplib::Response&) {
        if (request.path == "/api/v1/events") ++waits;
        return false;
    });
    Computer ann(server->url(), "ann"), ben(website.url(), "ben");
    const std::string id = shared(ann, {&ben});
    ben.watch.runWhileLoggedIn();
    processEventsUntil([&] { return waits > 0; });
    waitFor(ben.client.accounts.logout());
    const int passes = ben.passesStarted;
    const int asked = waits;
    // The wait still open on the website ends with news; nothing follows it.
    ann.setWeight(id, 8.5);
    waitFor(ann.client.engine.syncPass());
    processEventsUntil([] { return false; }, 800);
    EXPECT_EQ(ben.passesStarted, passes);
    EXPECT_EQ(waits, asked);
}

}  // namespace
}  // namespace vb
