// vangbord-cli as a headless client: the real program, profiles of its own, the real server.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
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

// Runs the real command-line program as a child process against one TestServer shared by the
// suite, which has two scorers and a viewer. Ann and Ben each get a fresh profile folder in every
// test, so each test starts logged out with no local competitions.
class CliClientTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = new TestServer;
        server->addUser("ann", "scorer", "pw-ann-1");
        server->addUser("ben", "scorer", "pw-ben-1");
        server->addUser("vic", "viewer", "pw-vic-1");
    }
    static void TearDownTestSuite() { delete server; }

    // Runs the program with the given profile and arguments. The environment defaults to the
    // test's own, and a test passes another one to change what the child can reach.
    static CliRun cli(const QString& profile, const QStringList& args,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        return test::runClient(profile, args, environment);
    }
    // Each password follows the pattern the suite registered, "pw-" plus the user name plus "-1",
    // so the user name is all a log-in needs.
    static CliRun login(const QString& profile, const QString& user,
                        const std::string& site = server->url()) {
        return cli(profile, {"login", "--site", QString::fromStdString(site), "--user", user, "--password",
                             "pw-" + user + "-1"});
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
    // stored is true when the session reached the credential storage; the test without that
    // storage expects false.
    EXPECT_EQ(in.json()["stored"], true);

    // The name is sent with blanks around it and must come back trimmed.
    CliRun created = cli(ann, {"create", "  Kampioenskap 2025 "});
    ASSERT_EQ(created.status, 0) << created.err;
    const QString id = QString::fromStdString(created.json()["id"].get<std::string>());
    EXPECT_EQ(created.json()["name"], "Kampioenskap 2025");

    // Sets a team, an angler in that team and a day-1 catch, each as one key with a JSON value,
    // and every set must succeed.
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
    // The key catch:1:A1 shows up under days[0].catches.A1, so day 1 is the first entry of days.
    EXPECT_EQ(shown.json()["competition"]["days"][0]["catches"]["A1"]["weightKg"], 2.5);

    CliRun synced = cli(ann, {"sync"});
    ASSERT_EQ(synced.status, 0) << synced.err;
    // A successful sync leaves the state idle, with nothing pending and a last-sync time set.
    EXPECT_EQ(synced.json()["state"], "idle");
    EXPECT_EQ(synced.json()["pending"], 0);
    EXPECT_TRUE(synced.json()["lastSync"].is_string());

    ASSERT_EQ(login(ben, "ben").status, 0);
    // Ben's list comes from the website: the one competition is not local yet and names Ann as its
    // last editor. After show has fetched it, the same list marks it local.
    Json rows = cli(ben, {"list"}).json();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["id"], id.toStdString());
    EXPECT_EQ(rows[0]["local"], false);
    EXPECT_EQ(rows[0]["updatedByName"], "ann");
    EXPECT_EQ(cli(ben, {"show", id}).json()["competition"]["teams"][0]["name"], "Span 1");
    EXPECT_EQ(cli(ben, {"list"}).json()[0]["local"], true);

    // Ben's penalty goes up with his sync, and Ann's next sync brings it into her copy, where it
    // lands under anglerPenalties.
    ASSERT_EQ(cli(ben, {"set", id, "pen:1:A1", "2"}).status, 0);
    ASSERT_EQ(cli(ben, {"sync"}).status, 0);
    ASSERT_EQ(cli(ann, {"sync"}).status, 0);
    EXPECT_EQ(cli(ann, {"show", id}).json()["competition"]["days"][0]["anglerPenalties"]["A1"], 2);

    // Ben did not create it and it was uploaded: only Ann (or an admin) may delete it.
    CliRun refused = cli(ben, {"delete", id});
    // Exit status 1 marks a refused command, and the error text names the creator rule.
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("creator"), std::string::npos);
    ASSERT_EQ(cli(ann, {"delete", id}).status, 0);
    // Both syncs carry the deletion, so Ben's list ends up as an empty array.
    ASSERT_EQ(cli(ann, {"sync"}).status, 0);
    ASSERT_EQ(cli(ben, {"sync"}).status, 0);
    EXPECT_EQ(cli(ben, {"list"}).json(), Json::array());

    CliRun out = cli(ann, {"logout"});
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.json()["pending"], 0);
    // After log-out, sync fails with status 1 because there is no session.
    EXPECT_EQ(cli(ann, {"sync"}).status, 1);
}

// Both type the same catch; Ann's is replaced by Ben's, which the website took in after hers.
// `resolve … mine` sends hers again (Ben is then told), `resolve … theirs` closes Ben's.
TEST_F(CliClientTest, ConflictsAreListedAndResolvedAsOnThePage) {
    const QString ann = annFolder.path(), ben = benFolder.path();
    ASSERT_EQ(login(ann, "ann").status, 0);
    ASSERT_EQ(login(ben, "ben").status, 0);
    const QString id =
        QString::fromStdString(cli(ann, {"create", "Botsing"}).json()["id"].get<std::string>());
    const QString key = "catch:1:A1";
    for (
        const auto& [entry, value] : std::vector<std::pair<QString, QString>>{
            {"team:T1", R"({"id":"T1","name":"Span 1"})"},
            {"angler:A1",
             R"({"id":"A1","name":"Piet","teamId":"T1","startZone":"A","helperRating":null,"nominated":false})"}}) {
        CliRun set = cli(ann, {"set", id, entry, value});
        ASSERT_EQ(set.status, 0) << set.err;
    }
    ASSERT_EQ(cli(ann, {"sync"}).status, 0);
    ASSERT_EQ(cli(ben, {"show", id}).status, 0);

    ASSERT_EQ(cli(ann, {"set", id, key, R"({"fish":5,"weightKg":2.2})"}).status, 0);
    ASSERT_EQ(cli(ben, {"set", id, key, R"({"fish":6,"weightKg":1.1})"}).status, 0);
    // Ann syncs twice: her second pass brings Ben's later value over her own, so only her side
    // holds the conflict. Ben, whose value the website took in last, has none.
    for (const QString& profile : {ann, ben, ann}) ASSERT_EQ(cli(profile, {"sync"}).status, 0);
    EXPECT_EQ(cli(ben, {"conflicts", id}).json(), Json::array());
    const Json open = cli(ann, {"conflicts", id}).json();
    ASSERT_EQ(open.size(), 1u) << open;
    EXPECT_EQ(open[0]["key"], key.toStdString());
    // mine is this profile's value and theirs is the website's, with the author and time of
    // theirs.
    EXPECT_EQ(open[0]["mine"], (Json{{"fish", 5}, {"weightKg", 2.2}}));
    EXPECT_EQ(open[0]["theirs"], (Json{{"fish", 6}, {"weightKg", 1.1}}));
    EXPECT_EQ(open[0]["author"], "ben");
    EXPECT_TRUE(open[0]["time"].is_string() && !open[0]["time"].get<std::string>().empty());

    struct Refused {
        QStringList args;
        const char* says;
    };
    // An unknown choice, a missing choice, a key with no open conflict and conflicts without an id
    // each exit with 1, and the error text contains the expected phrase.
    for (const Refused& refused :
         {Refused{{"resolve", id, key, "both"}, "usage"}, Refused{{"resolve", id, key}, "usage"},
          Refused{{"resolve", id, "catch:1:B9", "mine"}, "no open conflict"},
          Refused{{"conflicts"}, "conflicts ID"}}) {
        CliRun run = cli(ann, refused.args);
        EXPECT_EQ(run.status, 1) << refused.args.join(' ').toStdString();
        EXPECT_NE(run.err.find(refused.says), std::string::npos) << run.err;
    }

    CliRun mine = cli(ann, {"resolve", id, key, "mine"});
    ASSERT_EQ(mine.status, 0) << mine.err;
    EXPECT_EQ(mine.json()["kept"], "mine");
    // resolve runs a sync itself, so nothing is pending straight afterwards.
    EXPECT_EQ(mine.json()["sync"]["pending"], 0);
    EXPECT_EQ(cli(ann, {"conflicts", id}).json(), Json::array());
    ASSERT_EQ(cli(ben, {"sync"}).status, 0);
    EXPECT_EQ(cli(ben, {"show", id}).json()["competition"]["days"][0]["catches"]["A1"]["weightKg"], 2.2);
    // Resending Ann's value gives Ben the mirrored conflict: his own value as mine and Ann as
    // author.
    const Json bens = cli(ben, {"conflicts", id}).json();
    ASSERT_EQ(bens.size(), 1u);
    EXPECT_EQ(bens[0]["author"], "ann");
    EXPECT_EQ(bens[0]["mine"], (Json{{"fish", 6}, {"weightKg", 1.1}}));

    // Choosing theirs closes the conflict and keeps the website's 2.2 in Ben's copy.
    CliRun theirs = cli(ben, {"resolve", id, key, "theirs"});
    ASSERT_EQ(theirs.status, 0) << theirs.err;
    EXPECT_EQ(cli(ben, {"conflicts", id}).json(), Json::array());
    EXPECT_EQ(cli(ben, {"show", id}).json()["competition"]["days"][0]["catches"]["A1"]["weightKg"], 2.2);

    const std::string help = cli(ann, {"--help"}).out;
    for (const char* synopsis : {"conflicts ID", "resolve ID KEY mine|theirs"})
        EXPECT_NE(help.find(synopsis), std::string::npos) << synopsis;
}

// History from the website, all pages of it, with who made each change; logged out, what this
// computer knows: the last change of each entry it saw, with no revision.
TEST_F(CliClientTest, HistoryFromTheWebsiteElseFromThisComputer) {
    const QString ann = annFolder.path(), ben = benFolder.path();
    ASSERT_EQ(login(ann, "ann").status, 0);
    const QString id =
        QString::fromStdString(cli(ann, {"create", "Geskiedenis"}).json()["id"].get<std::string>());
    ASSERT_EQ(cli(ann, {"set", id, "catch:1:A1", R"({"fish":5,"weightKg":2.2})"}).status, 0);
    ASSERT_EQ(cli(ann, {"sync"}).status, 0);
    ASSERT_EQ(login(ben, "ben").status, 0);
    ASSERT_EQ(cli(ben, {"show", id}).status, 0);
    ASSERT_EQ(cli(ben, {"set", id, "catch:1:A1", R"({"fish":6,"weightKg":1.1})"}).status, 0);
    ASSERT_EQ(cli(ben, {"sync"}).status, 0);

    // Ann is still logged in, so history comes from the website: both changes to the key, oldest
    // first, with rising revisions and times.
    CliRun one = cli(ann, {"history", id, "catch:1:A1"});
    ASSERT_EQ(one.status, 0) << one.err;
    const Json rows = one.json();
    ASSERT_EQ(rows.size(), 2u) << one.out;
    EXPECT_EQ(rows[0]["author"], "ann");
    EXPECT_EQ(rows[0]["value"], Json({{"fish", 5}, {"weightKg", 2.2}}));
    EXPECT_EQ(rows[1]["author"], "ben");
    EXPECT_EQ(rows[1]["value"], Json({{"fish", 6}, {"weightKg", 1.1}}));
    EXPECT_LT(rows[0]["rev"].get<int>(), rows[1]["rev"].get<int>());
    EXPECT_LT(rows[0]["time"].get<std::string>(), rows[1]["time"].get<std::string>());

    // Without a key every entry's changes come back, more than the two above, and the last row
    // equals Ben's change. Each row has exactly these five members, in this order.
    const Json all = cli(ann, {"history", id}).json();
    EXPECT_GT(all.size(), 2u);
    EXPECT_EQ(all.back(), rows[1]);
    for (const Json& row : all) {
        std::vector<std::string> members;
        for (const auto& [member, value] : row.items()) members.push_back(member);
        EXPECT_EQ(members, (std::vector<std::string>{"key", "value", "author", "time", "rev"})) << row;
    }

    // Ann's pass brings Ben's value with his name and time; logged out, that is what she knows.
    ASSERT_EQ(cli(ann, {"sync"}).status, 0);
    ASSERT_EQ(cli(ann, {"logout"}).status, 0);
    CliRun local = cli(ann, {"history", id, "catch:1:A1"});
    ASSERT_EQ(local.status, 0) << local.err;
    Json expected = rows[1];
    expected["rev"] = nullptr;
    EXPECT_EQ(local.json(), Json::array({expected}));
    // history without an id fails with status 1.
    EXPECT_EQ(cli(ann, {"history"}).status, 1);
    EXPECT_NE(cli(ann, {"--help"}).out.find("history ID [KEY]"), std::string::npos);
}

TEST_F(CliClientTest, AWebsiteWithoutHistoryGivesWhatThisComputerKnows) {
    // Only history requests are answered here, with a 404. Returning false leaves every other path
    // to the TestWebsite, which was built with the server's url, so log-in and create still work
    // through it.
    test::TestWebsite website(server->url());
    website.setHandler([](const httplib::Request& request, httplib::Response& response) {
        if (request.path != "/api/v1/history") return false;
        response.status = 404;
        response.set_content(R"({"ok":false,"error":"No such operation."})", "application/json");
        return true;
    });
    const QString ann = annFolder.path();
    ASSERT_EQ(cli(ann, {"login", "--site", QString::fromStdString(website.url()), "--user", "ann",
                        "--password", "pw-ann-1"})
                  .status,
              0);
    const QString id = QString::fromStdString(cli(ann, {"create", "Klein"}).json()["id"].get<std::string>());
    ASSERT_EQ(cli(ann, {"set", id, "pen:1:A1", "2"}).status, 0);

    // History falls back to what this computer knows and still exits with 0, with the website's
    // error text on stderr. The local row has Ann as author and no revision, although the change
    // was never synced.
    CliRun local = cli(ann, {"history", id, "pen:1:A1"});
    ASSERT_EQ(local.status, 0) << local.err;
    EXPECT_NE(local.err.find("No such operation."), std::string::npos) << local.err;
    ASSERT_EQ(local.json().size(), 1u) << local.out;
    const Json row = local.json()[0];
    EXPECT_EQ(row["value"], 2);
    EXPECT_EQ(row["author"], "ann");
    EXPECT_TRUE(row["time"].is_string());
    EXPECT_TRUE(row["rev"].is_null());
}

TEST_F(CliClientTest, ACardMarkedDoneGoesUpAndReachesAnotherScorer) {
    const QString ann = annFolder.path(), ben = benFolder.path();
    ASSERT_EQ(login(ann, "ann").status, 0);
    ASSERT_EQ(login(ben, "ben").status, 0);
    const QString id = QString::fromStdString(cli(ann, {"create", "Kaarte"}).json()["id"].get<std::string>());
    // Day 1 has one subzone A1 with two slots, an angler's peg and an empty peg, so its card
    // counts one peg.
    for (const auto& [key, value] : std::vector<std::pair<QString, QString>>{
             {"angler:A1", R"({"id":"A1","name":"Piet","teamId":null,"startZone":"A","helperRating":null,"nominated":false})"},
             {"day:1", R"({"day":1,"subZones":[{"zone":"A","index":1,"slots":[
                           {"kind":"angler","peg":"A1","anglerId":"A1"},{"kind":"empty","peg":"A2"}]}]})"},
             {"catch:1:A1", R"({"fish":3,"weightKg":2.5})"}})
        ASSERT_EQ(cli(ann, {"set", id, key, value}).status, 0) << key.toStdString();

    // The arguments are day, zone and subzone. The reply lists that card as done with 1 of 1 pegs
    // entered, because the empty slot is not counted.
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
    // Ben sees the card under the key "A:1", zone and subzone joined by a colon.
    EXPECT_EQ(cli(ben, {"show", id}).json()["competition"]["days"][0]["cardsDone"], (Json{{"A:1", true}}));
    EXPECT_NE(cli(ann, {"--help"}).out.find("card-done ID DAY ZONE SUBZONE"), std::string::npos);
}

TEST_F(CliClientTest, PublishAndUnpublish) {
    const QString ann = annFolder.path();
    ASSERT_EQ(login(ann, "ann").status, 0);
    const std::string id = cli(ann, {"create", "Publiseer Toets"}).json()["id"].get<std::string>();
    CliRun published = cli(ann, {"publish", QString::fromStdString(id)});
    ASSERT_EQ(published.status, 0) << published.err;
    // The slug must start with the name lowercased, its blank turned into a hyphen and a hyphen
    // added; rfind at 0 is a prefix test. The url is the site, then /c/, then the slug.
    const std::string slug = published.json()["slug"].get<std::string>();
    EXPECT_EQ(slug.rfind("publiseer-toets-", 0), 0u);
    EXPECT_EQ(published.json()["url"], server->url() + "/c/" + slug);
    EXPECT_EQ(cli(ann, {"show", QString::fromStdString(id)}).json()["competition"]["publish"]["slug"], slug);

    CliRun again = cli(ann, {"publish", QString::fromStdString(id)});  // republish keeps the slug
    EXPECT_EQ(again.json()["slug"], slug);
    // Unpublishing removes the publish member from the competition, and a second unpublish fails
    // with 1.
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
        // Passes the request on to the server, then rewrites its JSON reply: each text id in
        // user.id and in every competition's createdBy becomes a number. Replies that are not
        // objects go back unchanged.
        website.passOn(request, response);
        auto reply = parseJson(response.body);
        if (!reply || !reply->is_object()) return true;
        std::lock_guard lock(mutex);
        // emplace keeps the number stored the first time an id is seen, so each id always maps to
        // the same number. The first id seen gets 7000, the second 7001.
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
        // The rewrite reached the client: the user id in its log-in reply is a number.
        ASSERT_TRUE(in.json()["user"]["id"].is_number());
    }
    const QString id =
        QString::fromStdString(cli(ann, {"create", "Getalle"}).json()["id"].get<std::string>());
    ASSERT_EQ(cli(ann, {"sync"}).status, 0);
    ASSERT_EQ(cli(ben, {"show", id}).status, 0);
    // Ann's list names her as the creator as soon as her upload is done; Ben's is from before
    // it until his next pass.
    ASSERT_EQ(cli(ben, {"sync"}).status, 0);

    // Ben's delete names the creator, and Ann's succeeds, so the client compared the numeric
    // creator with her numeric id.
    EXPECT_NE(cli(ben, {"delete", id}).err.find("creator"), std::string::npos);
    CliRun deleted = cli(ann, {"delete", id});
    EXPECT_EQ(deleted.status, 0) << deleted.err;
}

TEST_F(CliClientTest, ImportedWorkbookGoesUp) {
    const QString ann = annFolder.path();
    ASSERT_EQ(login(ann, "ann").status, 0);
    QFile file(ann + "/nasionaal.xlsx");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A generated workbook is written into Ann's folder, so it is removed along with the folder.
    file.write(QByteArray::fromStdString(test::championshipWorkbook(3).bytes()));
    file.close();
    CliRun imported = cli(ann, {"import-workbook", file.fileName()});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_FALSE(imported.json()["competition"]["anglers"].empty());
    ASSERT_EQ(cli(ann, {"sync"}).status, 0);
    // After the sync the single listed competition is marked uploaded.
    EXPECT_EQ(cli(ann, {"list"}).json()[0]["uploaded"], true);
}

TEST_F(CliClientTest, WithoutCredentialStorageTheSessionLastsOneRun) {
    const QString ann = annFolder.path();
    QProcessEnvironment noKeyring = QProcessEnvironment::systemEnvironment();
    // The session bus address points at a path in the fresh profile folder that does not exist, so
    // no credential storage can be reached. Log-in still succeeds, reports stored false and warns
    // that the session holds for this run only.
    noKeyring.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + ann + "/no-bus");
    CliRun in = cli(
        ann,
        {"login", "--site", QString::fromStdString(server->url()), "--user", "ann", "--password", "pw-ann-1"},
        noKeyring);
    ASSERT_EQ(in.status, 0) << in.err;
    EXPECT_EQ(in.json()["stored"], false);
    EXPECT_NE(in.err.find("this run only"), std::string::npos);
    EXPECT_EQ(cli(ann, {"sync"}).status, 1);  // the next run has no session

    // The session must not be written to the profile settings as a fallback either.
    EXPECT_FALSE(Profile(ann).settings().contains(kSessionKey));
}

TEST_F(CliClientTest, FollowWaitsForNewsOfACompetitionThenSyncs) {
    const QString ann = annFolder.path(), ben = benFolder.path();
    ASSERT_EQ(login(ann, "ann").status, 0);
    const QString id =
        QString::fromStdString(cli(ann, {"create", "Volg Toets"}).json()["id"].get<std::string>());
    ASSERT_EQ(cli(ann, {"sync"}).status, 0);
    ASSERT_EQ(login(ben, "ben").status, 0);
    ASSERT_EQ(cli(ben, {"show", id}).status, 0);

    QElapsedTimer clock;
    clock.start();
    // With no news, follow waits out the full one-second timeout and reports an empty changed
    // list.
    CliRun quiet = cli(ben, {"follow", id, "--timeout", "1"});
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.json(), Json({{"changed", Json::array()}}));
    EXPECT_GE(clock.elapsed(), 1000);

    QProcess following;
    // Started directly with QProcess, so it keeps running while Ann makes her change.
    following.start(VB_CLI_EXE, {"--profile", ben, "follow", id, "--timeout", "20"});
    ASSERT_TRUE(following.waitForStarted());
    following.waitForFinished(1500);  // its wait is open by then
    // Still running after 1.5 seconds shows that it is waiting and has not already finished.
    ASSERT_EQ(following.state(), QProcess::Running);
    ASSERT_EQ(cli(ann, {"set", id, "pen:1:A1", "3"}).status, 0);
    ASSERT_EQ(cli(ann, {"sync"}).status, 0);
    clock.restart();
    ASSERT_TRUE(following.waitForFinished(10000));
    // Ann's sync must end Ben's wait well before its 20-second timeout: within 3 seconds it exits
    // with 0, names the one changed key, and Ben's copy holds the new penalty.
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(following.exitCode(), 0) << following.readAllStandardError().toStdString();
    EXPECT_EQ(parseJson(following.readAllStandardOutput().toStdString()), Json({{"changed", {"pen:1:A1"}}}));
    EXPECT_EQ(cli(ben, {"show", id}).json()["competition"]["days"][0]["anglerPenalties"]["A1"], 3);

    // A profile that does not hold it yet has news at once, even without waiting: the whole
    // competition.
    QTemporaryDir newcomer;
    ASSERT_EQ(login(newcomer.path(), "ben").status, 0);
    // Even with timeout 0 this profile reports at once, because it holds none of the competition
    // and so every key counts as changed.
    CliRun whole = cli(newcomer.path(), {"follow", id, "--timeout", "0"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    const Json changed = whole.json()["changed"];
    for (const char* key : {"meta", "rules", "pen:1:A1"})
        EXPECT_NE(std::find(changed.begin(), changed.end(), Json(key)), changed.end()) << key;

    EXPECT_NE(cli(ann, {"--help"}).out.find("follow ID [--timeout SECONDS]"), std::string::npos);
}

TEST_F(CliClientTest, FollowOfflineOrAgainstAWebsiteWithoutTheWaitFails) {
    const QString ann = annFolder.path();
    // Held in a unique_ptr so the website can be destroyed later, which leaves the stored site
    // unreachable.
    auto website = std::make_unique<test::TestWebsite>(server->url());
    // Only events requests get the 404; every other path falls through, so log-in still works.
    website->setHandler([](const httplib::Request& request, httplib::Response& response) {
        if (request.path != "/api/v1/events") return false;
        response.status = 404;
        response.set_content(R"({"ok":false,"error":"No such operation."})", "application/json");
        return true;
    });
    ASSERT_EQ(cli(ann, {"login", "--site", QString::fromStdString(website->url()), "--user", "ann",
                        "--password", "pw-ann-1"})
                  .status,
              0);
    CliRun without = cli(ann, {"follow", "c-1", "--timeout", "5"});
    EXPECT_EQ(without.status, 1);
    // A failed follow prints nothing on stdout, exits with 1 and explains itself on stderr.
    EXPECT_EQ(without.out, "");
    EXPECT_NE(without.err.find("no waiting for news"), std::string::npos) << without.err;

    // With the website gone, the same call fails because the site cannot be reached.
    website.reset();
    CliRun offline = cli(ann, {"follow", "c-1", "--timeout", "5"});
    EXPECT_EQ(offline.status, 1);
    EXPECT_EQ(offline.out, "");
    EXPECT_NE(offline.err.find("cannot be reached"), std::string::npos) << offline.err;
}

}  // namespace
}  // namespace vb
