// The session and the website settings of a profile, against the real server and the real
// credential storage: tokens never reach the profile folder in clear text.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "support/test_server.h"
#include "sync/client.h"
#include "util/wait.h"

namespace vb {
namespace {

// Every test runs against one TestServer, created once for the suite with a single scorer account.
// Each test gets its own empty temporary profile folder, so tests share the server's accounts but
// no profile state.
class AccountsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = new TestServer;
        server->addUser("jan", "scorer", "pw-jan-1");
    }
    static void TearDownTestSuite() { delete server; }

    // The server address as a QString, which is the form the login calls take.
    static QString site() { return QString::fromStdString(server->url()); }

    // Every file of the folder that holds `secret`.
    static QStringList filesHolding(const QString& folder, const std::string& secret) {
        // Byte search through every file of the folder and its subfolders, hidden ones included. A
        // file that cannot be opened is skipped, not reported. An empty list means the secret
        // appears nowhere in the folder in clear text.
        QStringList found;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(QByteArray::fromStdString(secret)))
                found << file.fileName();
        }
        return found;
    }

    static TestServer* server;
    QTemporaryDir folder;
};

// Set in SetUpTestSuite and deleted in TearDownTestSuite, so it is valid only while the suite
// runs.
TestServer* AccountsTest::server = nullptr;

TEST_F(AccountsTest, SessionSurvivesARestartWithItsTokenOnlyInTheCredentialStorage) {
    Session session;
    {
        // The first client lives only in this block, so its destruction ends all writing into the
        // folder before the folder is searched for the token.
        SyncClient client(folder.path());
        waitFor(client.load());
        int changes = 0;
        // Counts sessionChanged emissions, because one log-in must emit exactly one.
        QObject::connect(&client.accounts, &Accounts::sessionChanged, [&] { ++changes; });
        // The trailing slashes on the site and the leading blanks in the name must be normalised
        // away: the session then holds the bare server url and the name "jan".
        session = waitFor(client.accounts.login(site() + "//", "  jan", "pw-jan-1"));
        EXPECT_EQ(changes, 1);
        EXPECT_TRUE(client.accounts.sessionStored());
        EXPECT_EQ(session.site, server->url());
        EXPECT_EQ(session.user.name(), "jan");
        // The log-in moves the publish settings to the same website.
        EXPECT_EQ(client.accounts.readPublishSettings().siteUrl, server->url());
    }
    // The search runs after the client is destroyed, so anything it wrote on the way out is
    // searched too.
    EXPECT_EQ(filesHolding(folder.path(), session.token), QStringList());

    {
        // A new client on the same folder stands for a restart. Its session must match the first
        // one member by member, with the token read back from the credential storage.
        SyncClient restarted(folder.path());
        waitFor(restarted.load());
        ASSERT_TRUE(restarted.accounts.session());
        EXPECT_EQ(restarted.accounts.session()->token, session.token);
        EXPECT_EQ(restarted.accounts.session()->user, session.user);
        EXPECT_EQ(restarted.accounts.session()->site, server->url());

        // Log-out must clear the local session and also end it on the server; the me call checks
        // the server side with the old copy of the session.
        waitFor(restarted.accounts.logout());
        EXPECT_FALSE(restarted.accounts.session());
        // The website ended it too.
        try {
            waitFor(restarted.api.me(session));
            ADD_FAILURE() << "the ended session still works";
        } catch (const ApiError& e) {
            EXPECT_EQ(e.kind, ApiErrorKind::auth);
        }
    }
    // A third client shows that the log-out was persisted, not only held in memory.
    SyncClient afterLogout(folder.path());
    waitFor(afterLogout.load());
    EXPECT_FALSE(afterLogout.accounts.session());
}

TEST_F(AccountsTest, FailedLogInStoresNothing) {
    SyncClient client(folder.path());
    waitFor(client.load());
    try {
        waitFor(client.accounts.login(site(), "jan", "wrong"));
        ADD_FAILURE() << "a wrong password logged in";
    } catch (const ApiError& e) {
        EXPECT_EQ(e.kind, ApiErrorKind::auth);
    }
    EXPECT_FALSE(client.accounts.session());
    // Neither the session key nor the publish key may be written after a refused log-in, so a
    // failed attempt leaves the profile as it was.
    EXPECT_FALSE(client.profile.settings().contains(kSessionKey));
    EXPECT_FALSE(client.profile.settings().contains(kPublishKey));
}

TEST_F(AccountsTest, UnreadableStoredSessionCountsAsNone) {
    // Garbage, a user without a role, and a readable user whose token this profile never
    // stored (the token of another profile does not count).
    for (const char* stored : {"{not json", R"({"user":{"id":"1","name":"x"},"site":"http://a"})",
                               R"({"user":{"id":"1","name":"x","role":"admin"},"site":"http://a"})"}) {
        SCOPED_TRACE(stored);
        QTemporaryDir other;
        // Each case uses its own folder, and the text is written through Profile settings
        // directly, so load meets exactly this stored value.
        Profile(other.path()).settings().setValue(kSessionKey, QString::fromUtf8(stored));
        SyncClient client(other.path());
        waitFor(client.load());
        // Each unusable value must load as no session instead of making load fail.
        EXPECT_FALSE(client.accounts.session());
    }
}

TEST_F(AccountsTest, PublishSettingsKeepTheUploadTokenOutOfTheFolder) {
    const std::string token = "upload-secret-4711";
    {
        SyncClient client(folder.path());
        waitFor(client.load());
        // A fresh profile reads the built-in default site and an empty token.
        EXPECT_EQ(client.accounts.readPublishSettings().siteUrl, VB_DEFAULT_SITE_URL);
        EXPECT_EQ(client.accounts.readPublishSettings().token, "");
        waitFor(client.accounts.writePublishSettings({"https://example.org", token}));
        EXPECT_EQ(client.accounts.readPublishSettings().token, token);
    }
    // Like the session token, the upload token must be kept out of the folder once the client has
    // gone.
    EXPECT_EQ(filesHolding(folder.path(), token), QStringList());
    {
        SyncClient restarted(folder.path());
        waitFor(restarted.load());
        EXPECT_EQ(restarted.accounts.readPublishSettings().siteUrl, "https://example.org");
        EXPECT_EQ(restarted.accounts.readPublishSettings().token, token);
        // Writing an empty token removes the stored one; the third client checks that the removal
        // survives a restart.
        waitFor(restarted.accounts.writePublishSettings({"https://example.org", ""}));
    }
    SyncClient cleared(folder.path());
    waitFor(cleared.load());
    EXPECT_EQ(cleared.accounts.readPublishSettings().token, "");
}

}  // namespace
}  // namespace vb
