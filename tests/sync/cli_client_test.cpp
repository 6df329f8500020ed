// vangbord-cli as a headless client: the real program, profiles of its own, the real server.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <mutex>

#include "model/json.h"
#include "support/test_server.h"
#include "support/workbook_fixture.h"
#include "sync/accounts.h"
#include "sync/client_process.h"
#include "sync/test_website.h"

namespace vb {
namespace {

using CliRun = test::ClientRun;

class CliClientTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = new TestServer;
        server->addUser("ann", "scorer", "pw-ann-1");
        server->addUser("ben", "scorer", "pw-ben-1");
        server->addUser("vic", "viewer", "pw-vic-1");
    }
    static void TearDownTestSuite() { delete server; }

    static CliRun cli(const QString& profile, const QStringList& args,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        return test::runClient(profile, args, environment);
    }
    static CliRun login(const QString& profile, const QString& user) {
        return cli(profile, {"login", "--site", QString::fromStdString(server->url()), "--user", user,
                             "--password", "pw-" + user + "-1"});
    }

    static TestServer* server;
    QTemporaryDir annFolder, benFolder;
};

TestServer* CliClientTest::server = nullptr;

TEST_F(CliClientTest, TwoProfilesWorkOnOneCompetition) {
    const QString ann = annFolder.path(), ben = benFolder.path();
    CliRun in = login(ann, "ann");
    ASSERT_EQ(in.status, 0) << in.err;
    EXPECT_EQ(in.json()["user"]["name"], "ann");
    EXPECT_EQ(in.json()["stored"], true);

    CliRun created = cli(ann, {"create", "  Kampioenskap 2025 "});
    ASSERT_EQ(created.status, 0) << created.err;
    const QString id = QString::fromStdString(created.json()["id"].get<std::string>());
    EXPECT_EQ(created.json()["name"], "Kampioenskap 2025");

    for (
        const auto& [key, value] : std::vector<std::pair<QString, QString>>{
            {"team:T1", R"({"id":"T1","name":"Span 1"})"},
            {"angler:A1",
             R"({"id":"A1","name":"Piet","teamId":"T1","startZone":"A","helperRating":null,"nominated":false})"},
            {"catch:1:A1", R"({"fish":3,"weightKg":2.5})"}}) {
        CliRun set = cli(ann, {"set", id, key, value});
        ASSERT_EQ(set.status, 0) << set.err;
    }
    CliRun shown = cli(ann, {"show", id});
    EXPECT_EQ(shown.json()["competition"]["days"][0]["catches"]["A1"]["weightKg"], 2.5);

    CliRun synced = cli(ann, {"sync"});
    ASSERT_EQ(synced.status, 0) << synced.err;
    EXPECT_EQ(synced.json()["state"], "idle");
    EXPECT_EQ(synced.json()["pending"], 0);
    EXPECT_TRUE(synced.json()["lastSync"].is_string());

    ASSERT_EQ(login(ben, "ben").status, 0);
    Json rows = cli(ben, {"list"}).json();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["id"], id.toStdString());
    EXPECT_EQ(rows[0]["local"], false);
    EXPECT_EQ(rows[0]["updatedByName"], "ann");
    EXPECT_EQ(cli(ben, {"show", id}).json()["competition"]["teams"][0]["name"], "Span 1");
    EXPECT_EQ(cli(ben, {"list"}).json()[0]["local"], true);

    ASSERT_EQ(cli(ben, {"set", id, "pen:1:A1", "2"}).status, 0);
    ASSERT_EQ(cli(ben, {"sync"}).status, 0);
    ASSERT_EQ(cli(ann, {"sync"}).status, 0);
    EXPECT_EQ(cli(ann, {"show", id}).json()["competition"]["days"][0]["anglerPenalties"]["A1"], 2);

    // Ben did not create it and it was uploaded: only Ann (or an admin) may delete it.
    CliRun refused = cli(ben, {"delete", id});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("creator"), std::string::npos);
    ASSERT_EQ(cli(ann, {"delete", id}).status, 0);
    ASSERT_EQ(cli(ann, {"sync"}).status, 0);
    ASSERT_EQ(cli(ben, {"sync"}).status, 0);
    EXPECT_EQ(cli(ben, {"list"}).json(), Json::array());

    CliRun out = cli(ann, {"logout"});
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.json()["pending"], 0);
    EXPECT_EQ(cli(ann, {"sync"}).status, 1);
}

TEST_F(CliClientTest, ACardMarkedDoneGoesUpAndReachesAnotherScorer) {
    const QString ann = annFolder.path(), ben = benFolder.path();
    ASSERT_EQ(login(ann, "ann").status, 0);
    ASSERT_EQ(login(ben, "ben").status, 0);
    const QString id = QString::fromStdString(cli(ann, {"create", "Kaarte"}).json()["id"].get<std::string>());
    for (const auto& [key, value] : std::vector<std::pair<QString, QString>>{
             {"angler:A1", R"({"id":"A1","name":"Piet","teamId":null,"startZone":"A","helperRating":null,"nominated":false})"},
             {"day:1", R"({"day":1,"subZones":[{"zone":"A","index":1,"slots":[
                           {"kind":"angler","peg":"A1","anglerId":"A1"},{"kind":"empty","peg":"A2"}]}]})"},
             {"catch:1:A1", R"({"fish":3,"weightKg":2.5})"}})
        ASSERT_EQ(cli(ann, {"set", id, key, value}).status, 0) << key.toStdString();

    const CliRun done = cli(ann, {"card-done", id, "1", "A", "1"});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.json(), (Json{{"cards",
                                  {{{"day", 1},
                                    {"zone", "A"},
                                    {"subZone", 1},
                                    {"state", "done"},
                                    {"entered", 1},
                                    {"pegs", 1}}}}}));
    ASSERT_EQ(cli(ann, {"sync"}).status, 0);
    ASSERT_EQ(cli(ben, {"sync"}).status, 0);
    EXPECT_EQ(cli(ben, {"show", id}).json()["competition"]["days"][0]["cardsDone"], (Json{{"A:1", true}}));
    EXPECT_NE(cli(ann, {"--help"}).out.find("card-done ID DAY ZONE SUBZONE"), std::string::npos);
}

TEST_F(CliClientTest, PublishAndUnpublish) {
    const QString ann = annFolder.path();
    ASSERT_EQ(login(ann, "ann").status, 0);
    const std::string id = cli(ann, {"create", "Publiseer Toets"}).json()["id"].get<std::string>();
    CliRun published = cli(ann, {"publish", QString::fromStdString(id)});
    ASSERT_EQ(published.status, 0) << published.err;
    const std::string slug = published.json()["slug"].get<std::string>();
    EXPECT_EQ(slug.rfind("publiseer-toets-", 0), 0u);
    EXPECT_EQ(published.json()["url"], server->url() + "/c/" + slug);
    EXPECT_EQ(cli(ann, {"show", QString::fromStdString(id)}).json()["competition"]["publish"]["slug"], slug);

    CliRun again = cli(ann, {"publish", QString::fromStdString(id)});  // republish keeps the slug
    EXPECT_EQ(again.json()["slug"], slug);
    CliRun removed = cli(ann, {"unpublish", QString::fromStdString(id)});
    ASSERT_EQ(removed.status, 0) << removed.err;
    EXPECT_FALSE(cli(ann, {"show", QString::fromStdString(id)}).json()["competition"].contains("publish"));
    EXPECT_EQ(cli(ann, {"unpublish", QString::fromStdString(id)}).status, 1);
}

// A website may send user ids as numbers. The client then matches the creator of a competition
// as the competition list page does: Ann may delete the one she uploaded, Ben may not.
TEST_F(CliClientTest, NumericUserIdsDecideWhoMayDeleteAsOnThePage) {
    std::mutex mutex;
    std::map<std::string, std::size_t> numbers;  // the server's user id → the number sent instead
    test::TestWebsite website(server->url());
    website.setHandler([&](const httplib::Request& request, httplib::Response& response) {
        website.passOn(request, response);
        auto reply = parseJson(response.body);
        if (!reply || !reply->is_object()) return true;
        std::lock_guard lock(mutex);
        auto number = [&](Json& id) {
            if (id.is_string())
                id = numbers.emplace(id.get<std::string>(), 7000 + numbers.size()).first->second;
        };
        if (reply->contains("user")) number((*reply)["user"]["id"]);
        if (reply->contains("competitions"))
            for (Json& entry : (*reply)["competitions"])
                if (entry.contains("createdBy")) number(entry["createdBy"]);
        response.set_content(toJsonText(*reply), "application/json");
        return true;
    });
    const QString ann = annFolder.path(), ben = benFolder.path();
    for (const auto& [profile, user] : {std::pair{ann, "ann"}, std::pair{ben, "ben"}}) {
        CliRun in = cli(profile, {"login", "--site", QString::fromStdString(website.url()), "--user", user,
                                  "--password", QString("pw-") + user + "-1"});
        ASSERT_EQ(in.status, 0) << in.err;
        ASSERT_TRUE(in.json()["user"]["id"].is_number());
    }
    const QString id =
        QString::fromStdString(cli(ann, {"create", "Getalle"}).json()["id"].get<std::string>());
    ASSERT_EQ(cli(ann, {"sync"}).status, 0);
    ASSERT_EQ(cli(ben, {"show", id}).status, 0);
    // Ann's list names her as the creator as soon as her upload is done; Ben's is from before
    // it until his next pass.
    ASSERT_EQ(cli(ben, {"sync"}).status, 0);

    EXPECT_NE(cli(ben, {"delete", id}).err.find("creator"), std::string::npos);
    CliRun deleted = cli(ann, {"delete", id});
    EXPECT_EQ(deleted.status, 0) << deleted.err;
}

TEST_F(CliClientTest, ImportedWorkbookGoesUp) {
    const QString ann = annFolder.path();
    ASSERT_EQ(login(ann, "ann").status, 0);
    QFile file(ann + "/nasionaal.xlsx");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(test::championshipWorkbook(3).bytes()));
    file.close();
    CliRun imported = cli(ann, {"import-workbook", file.fileName()});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_FALSE(imported.json()["competition"]["anglers"].empty());
    ASSERT_EQ(cli(ann, {"sync"}).status, 0);
    EXPECT_EQ(cli(ann, {"list"}).json()[0]["uploaded"], true);
}

TEST_F(CliClientTest, WithoutCredentialStorageTheSessionLastsOneRun) {
    const QString ann = annFolder.path();
    QProcessEnvironment noKeyring = QProcessEnvironment::systemEnvironment();
    noKeyring.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + ann + "/no-bus");
    CliRun in = cli(
        ann,
        {"login", "--site", QString::fromStdString(server->url()), "--user", "ann", "--password", "pw-ann-1"},
        noKeyring);
    ASSERT_EQ(in.status, 0) << in.err;
    EXPECT_EQ(in.json()["stored"], false);
    EXPECT_NE(in.err.find("this run only"), std::string::npos);
    EXPECT_EQ(cli(ann, {"sync"}).status, 1);  // the next run has no session

    EXPECT_FALSE(Profile(ann).settings().contains(kSessionKey));
}

}  // namespace
}  // namespace vb
