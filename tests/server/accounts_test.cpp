// Log-in, sessions, the log-in rate limit and the account commands, against the real server.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "admin_commands.h"
#include "site_client.h"

namespace vb::site {
namespace {

using AccountsTest = StoreTest;
// The account and token commands, each on a server of its own.
using ServerCommands = StoreTest;

// Checks all three parts of a refusal: the status, an "ok" that is present and false (the default
// of true makes a missing field fail), and a non-empty error text.
void expectRefused(const SiteReply& reply, int status, const std::string& what) {
    EXPECT_EQ(reply.status, status) << what << ": " << reply.text;
    EXPECT_EQ(reply.body.value("ok", true), false) << what;
    EXPECT_FALSE(reply.body.value("error", "").empty()) << what;
}

// The typed name "  SAM " logs in as "sam". The returned token then works as a session header
// until logout removes it.
TEST_P(AccountsTest, LoginGivesTokenAndUserAndTheSessionEndsOnLogout) {
    auto site = client();
    auto login = site.login("  SAM ", "pw-sam");  // the name as typed: blanks and case do not count
    ASSERT_EQ(login.status, 200) << login.text;
    EXPECT_EQ(login.body["ok"], true);
    const std::string token = login.body["token"];
    EXPECT_EQ(token.size(), 43u);
    const Json user = login.body["user"];
    EXPECT_EQ(user["name"], "sam");
    EXPECT_EQ(user["role"], "scorer");
    EXPECT_TRUE(user["id"].is_string());

    // `me` must return exactly the user object that login returned, so the two views of an account
    // stay in step.
    auto me = site.get("/api/v1/me", session(token));
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.body["user"], user);

    auto logout = site.post("/api/v1/logout", Json::object(), session(token));
    EXPECT_EQ(logout.status, 200);
    EXPECT_EQ(logout.body["ok"], true);
    // After logout the token is dead for every call, logout included, so a second logout gets 401
    // rather than succeeding again.
    expectRefused(site.get("/api/v1/me", session(token)), 401, "me after logout");
    expectRefused(site.post("/api/v1/logout", Json::object(), session(token)), 401, "second logout");
}

// A wrong password and an unknown name both get 401, so the status does not tell a guesser which
// names exist; bodies that are not JSON, not an object, or have a missing or non-text field get
// 400.
TEST_P(AccountsTest, RefusedLogins) {
    struct Case {
        const char* what;
        std::string body;
        int status;
    } cases[] = {
        {"wrong password", R"({"username":"sue","password":"pw-sam","device":"Vangbord"})", 401},
        {"unknown user", R"({"username":"nobody","password":"pw-sue","device":"Vangbord"})", 401},
        {"not JSON", "username=sue", 400},
        {"not an object", R"(["sue","pw-sue"])", 400},
        {"no password", R"({"username":"sue","device":"Vangbord"})", 400},
        {"name not a text", R"({"username":7,"password":"pw-sue"})", 400},
        {"device not a text", R"({"username":"sue","password":"pw-sue","device":{}})", 400},
    };
    auto site = client();
    for (const auto& c : cases) expectRefused(site.postText("/api/v1/login", c.body), c.status, c.what);
}

TEST_P(AccountsTest, EveryOperationButLoginNeedsAValidSession) {
    auto site = client();
    // Three kinds of missing session: no header at all, a token the server never issued, and an
    // empty token.
    for (const httplib::Headers& headers : {httplib::Headers{}, session("made-up"), session("")}) {
        expectRefused(site.get("/api/v1/me", headers), 401, "me");
        expectRefused(site.get("/api/v1/competitions", headers), 401, "competitions");
        // The sync body is well formed, so the 401 can only come from the session check and not
        // from a bad request.
        expectRefused(site.post("/api/v1/sync",
                                {{"competition", "c"}, {"since", 0}, {"changes", Json::array()}}, headers),
                      401, "sync");
        expectRefused(site.get("/api/v1/history?competition=c", headers), 401, "history");
        expectRefused(site.post("/api/v1/logout", Json::object(), headers), 401, "logout");
    }
}

// Five failures for one name block it, and the sixth attempt gets 429 even with the right
// password. The block follows the name without regard to case and leaves other names such as kim
// free.
TEST(LoginRateLimit, RepeatedFailuresBlockThatNameEvenWithTheRightPassword) {
    TestServer server;
    server.addUser("pat", "scorer", "right");
    server.addUser("kim", "scorer", "right");
    SiteClient site(server);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(site.login("pat", "wrong").status, 401);
    auto blocked = site.login("pat", "right");
    EXPECT_EQ(blocked.status, 429);
    EXPECT_FALSE(blocked.body.value("error", "").empty());
    EXPECT_EQ(site.login("Pat", "right").status, 429);  // the same name in another case
    EXPECT_EQ(site.login("kim", "right").status, 200);
}

// Thirty logins race on one name. Exactly five 401s show that the failure count is checked and
// raised as one step, since otherwise more than five guesses could slip through before the block.
TEST(LoginRateLimit, ABurstOfGuessesGetsNoMoreThanFive) {
    TestServer server;
    server.addUser("pat", "scorer", "right");
    constexpr int kGuesses = 30;
    std::vector<int> statuses(kGuesses);
    {
        std::vector<std::jthread> guessers;
        for (int i = 0; i < kGuesses; ++i)
            guessers.emplace_back([&, i] { statuses[i] = SiteClient(server).login("pat", "wrong").status; });
    }
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 401), 5);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 429), kGuesses - 5);
    // The block now refuses the right password too, just as in the test with sequential failures.
    EXPECT_EQ(SiteClient(server).login("pat", "right").status, 429);
}

// Names longer than kMaxUserNameLength are refused like any wrong log-in, with the same error
// text, but add nothing to the failure count. A name at the limit is blocked on its sixth try
// (429), while one a character longer gets 401 all six times.
TEST(LoginRateLimit, NamesOverTheLimitAreWrongAndNeverCounted) {
    TestServer server;
    SiteClient site(server);
    // The error text for an unknown name is the reference that each over-long refusal must match
    // word for word.
    const std::string wrongText = site.login("nobody", "x").body.value("error", "");
    // Six guesses for one name: the sixth is refused only when the name is counted.
    struct Case {
        std::size_t length;
        int sixth;
    } cases[] = {{kMaxUserNameLength, 429}, {kMaxUserNameLength + 1, 401}};
    for (const auto& c : cases) {
        const std::string name(c.length, 'n');
        for (int i = 0; i < 5; ++i) {
            auto reply = site.login(name, "x");
            EXPECT_EQ(reply.status, 401) << c.length;
            EXPECT_EQ(reply.body.value("error", ""), wrongText) << c.length;
        }
        EXPECT_EQ(site.login(name, "x").status, c.sixth) << c.length;
    }
}

TEST_P(ServerCommands, AccountLifecycle) {
    TestServer server({}, freshDatabase());
    auto added = server.runCommand({"user", "add", "Jan Smit", "--role", "scorer"});
    ASSERT_EQ(added.status, 0) << added.err;
    // `user add` without `--password-stdin` makes up a password and prints it as the first line of
    // its output.
    const std::string password = added.out.substr(0, added.out.find('\n'));
    EXPECT_EQ(password.size(), 16u);

    SiteClient site(server);
    const std::string token = site.sessionOf("Jan Smit", password);

    // "jan smit" differs from "Jan Smit" only in case, so it counts as the same name: exit status
    // 1 and an error saying it exists. The next three commands check that an unknown role, an
    // empty password from stdin and removing an unknown user all fail.
    auto duplicate =
        server.runCommand({"user", "add", "jan smit", "--role", "viewer", "--password-stdin"}, "x\n");
    EXPECT_EQ(duplicate.status, 1);
    EXPECT_NE(duplicate.err.find("exists"), std::string::npos) << duplicate.err;
    EXPECT_NE(server.runCommand({"user", "add", "eve", "--role", "boss", "--password-stdin"}, "x\n").status,
              0);
    EXPECT_NE(server.runCommand({"user", "add", "eve", "--role", "viewer", "--password-stdin"}, "\n").status,
              0);
    EXPECT_NE(server.runCommand({"user", "remove", "nobody"}).status, 0);

    auto list = server.runCommand({"user", "list"});
    EXPECT_EQ(list.status, 0);
    // Each listed account is a line of tab-separated fields that starts with name and role.
    EXPECT_NE(list.out.find("Jan Smit\tscorer\t"), std::string::npos) << list.out;

    // A new role reaches the program through `me`, without logging in again.
    ASSERT_EQ(server.runCommand({"user", "role", "Jan Smit", "--role", "viewer"}).status, 0);
    // The existing token still works, and `me` already reports the new role.
    EXPECT_EQ(site.get("/api/v1/me", session(token)).body["user"]["role"], "viewer");

    // A new password ends the sessions and the old password.
    ASSERT_EQ(server.runCommand({"user", "passwd", "Jan Smit", "--password-stdin"}, "nuwe wagwoord\n").status,
              0);
    // Changing the password ends the session made before it and makes the old password fail.
    // Removing the account then ends the newer session and its password too.
    EXPECT_EQ(site.get("/api/v1/me", session(token)).status, 401);
    EXPECT_EQ(site.login("Jan Smit", password).status, 401);
    const std::string second = site.sessionOf("Jan Smit", "nuwe wagwoord");

    ASSERT_EQ(server.runCommand({"user", "remove", "Jan Smit"}).status, 0);
    EXPECT_EQ(site.get("/api/v1/me", session(second)).status, 401);
    EXPECT_EQ(site.login("Jan Smit", "nuwe wagwoord").status, 401);
}

// A new name is checked against existing ones after case folding and Unicode normalization, so
// "élise", "ÉLISE" and a decomposed é all match "Élise". Names that only look alike, or hold
// invisible or blank characters, are refused with their own messages.
TEST_P(ServerCommands, UserAddRefusesNamesThatPassForAnExistingOne) {
    TestServer server({}, freshDatabase());
    server.addUser("Élise", "scorer", "pw");
    server.addUser("Jan", "scorer", "pw");
    struct Case {
        const char* what;
        std::string name;
        const char* refusal;  // nullptr: accepted
    } cases[] = {
        {"other case", "élise", "exists"},
        {"upper case", "ÉLISE", "exists"},
        {"decomposed é", "e\u0301lise", "exists"},
        {"Cyrillic а", "J\u0430n", "looks"},
        {"zero-width space", "Ja\u200Bn", "invisible"},
        {"trailing no-break space", "Jan\u00A0", "blanks"},
        {"a new name", "Jana", nullptr},
    };
    for (const auto& c : cases) {
        auto added =
            server.runCommand({"user", "add", c.name, "--role", "viewer", "--password-stdin"}, "pw\n");
        if (!c.refusal) {
            EXPECT_EQ(added.status, 0) << c.what << ": " << added.err;
            continue;
        }
        EXPECT_NE(added.status, 0) << c.what;
        EXPECT_NE(added.err.find(c.refusal), std::string::npos) << c.what << ": " << added.err;
    }
    const std::string list = server.runCommand({"user", "list"}).out;
    // A name followed by a tab appears in the list only for the case that was accepted, so no
    // refused command left an account behind.
    for (const auto& c : cases)
        EXPECT_EQ(list.find(c.name + "\t") != std::string::npos, !c.refusal) << c.what << ": " << list;

    SiteClient site(server);
    // Log-in folds case the same way and answers with the stored spelling.
    auto login = site.login("ÉLISE", "pw");
    ASSERT_EQ(login.status, 200) << login.text;
    EXPECT_EQ(login.body["user"]["name"], "Élise");
}

// Older data files may hold names that differ in non-ASCII case only: each stays its own account.
TEST(ServerCommands, ExactSpellingFindsItsOwnAccountFirst) {
    TestServer server;
    server.addUser("Élise", "scorer", "pw-upper");
    server.addUser("other", "scorer", "pw-lower");
    sqlite3* db = nullptr;
    // A direct SQL update makes two names that differ only in non-ASCII case, which the add
    // command itself would refuse.
    ASSERT_EQ(sqlite3_open(server.dataFile().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(
        sqlite3_exec(db, "UPDATE users SET name = 'élise' WHERE name = 'other'", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    SiteClient site(server);
    // An exact spelling is tried first, so each password reaches its own account.
    EXPECT_EQ(site.login("élise", "pw-lower").body["user"]["name"], "élise");
    EXPECT_EQ(site.login("Élise", "pw-upper").body["user"]["name"], "Élise");
    // Removing by exact spelling removes only "élise". After that, "ÉLISE" falls back to the
    // case-folded match, which is "Élise".
    ASSERT_EQ(server.runCommand({"user", "remove", "élise"}).status, 0);
    EXPECT_EQ(site.login("ÉLISE", "pw-upper").body["user"]["name"], "Élise");
}

TEST_P(ServerCommands, UploadTokensCanBeListedAndRemoved) {
    TestServer server({}, freshDatabase());
    auto created = server.runCommand({"token", "create", "--label", "club laptop"});
    ASSERT_EQ(created.status, 0) << created.err;
    // `token create` prints the token once, as the first line of its output; the publish endpoint
    // reads it from the X-Vangbord-Token header.
    const std::string token = created.out.substr(0, created.out.find('\n'));
    SiteClient site(server);
    EXPECT_EQ(site.get("/api/publish.php", {{"X-Vangbord-Token", token}}).status, 200);

    auto list = server.runCommand({"token", "list"});
    EXPECT_NE(list.out.find("club laptop"), std::string::npos) << list.out;
    // The list shows the label but not the token itself.
    EXPECT_EQ(list.out.find(token), std::string::npos);  // never shown again
    // The remove command takes the id from the first tab-separated field of the list, not the
    // token.
    const std::string id = list.out.substr(0, list.out.find('\t'));
    ASSERT_EQ(server.runCommand({"token", "remove", id}).status, 0);
    EXPECT_EQ(site.get("/api/publish.php", {{"X-Vangbord-Token", token}}).status, 401);
}

// Runs each TEST_P of these suites once for every parameter the macro supplies.
INSTANTIATE_STORE_TESTS(AccountsTest);
INSTANTIATE_STORE_TESTS(ServerCommands);

}  // namespace
}  // namespace vb::site
