// The updater against a real vangbord-server serving real minisign-signed installers.

#include "sync/updater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "host/update_site.h"
#include "support/qt_test.h"
#include "sync/http_json.h"
#include "util/wait.h"

namespace vb::test {
namespace {
namespace fs = std::filesystem;

// The link text current holds while the build's own version is installed; refused installs must
// leave it so.
const std::string kCurrent = std::string("versions/") + VB_VERSION;

// Versions compare number by number, so 0.1.10 is above 0.1.9 where text order would not be, and
// 1.0 equals 1.0.0; a suffix, a leading letter or sign, an empty string or an empty part gives no
// order at all.
TEST(CompareVersions, ComparesNumberByNumberAndRefusesAnythingElse) {
    struct Case {
        const char* a;
        const char* b;
        std::optional<int> order;
    };
    for (const Case& c : std::vector<Case>{{"0.2.0", "0.1.3", 1},
                                           {"0.1.3", "0.1.3", 0},
                                           {"0.1.10", "0.1.9", 1},
                                           {"1.0", "1.0.0", 0},
                                           {"0.1.3", "0.2", -1},
                                           {"0.2.0-beta", "0.1.3", std::nullopt},
                                           {"", "0.1.3", std::nullopt},
                                           {"1..2", "0.1.3", std::nullopt},
                                           {"v1", "0.1.3", std::nullopt},
                                           {"0.1.+3", "0.1.3", std::nullopt}})
        EXPECT_EQ(compareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

// A root comes back only for ROOT/versions/<running version>/bin/vangbord with ROOT/current
// present; a system path, another version's folder, a program outside bin and the build tree all
// give an empty string.
TEST(InstallRoot, OnlyAProgramInAVersionFolderBesideACurrentLinkInstallsItself) {
    UpdateSite site;  // holds ROOT/versions/VB_VERSION and ROOT/current
    const QString root = site.root();
    EXPECT_EQ(Updater::installRootOf(root + "/versions/" VB_VERSION "/bin/vangbord", VB_VERSION), root);
    for (const QString& program :
         {QString("/usr/bin/vangbord"), root + "/versions/0.0.9/bin/vangbord",
          root + "/versions/" VB_VERSION "/vangbord", QString(VB_BINARY_DIR "/src/host/vangbord")})
        EXPECT_EQ(Updater::installRootOf(program, VB_VERSION), QString()) << program.toStdString();
    // Without the current link even the right layout is not an installation the updater takes as
    // its own.
    fs::remove(fs::path(root.toStdString()) / "current");
    EXPECT_EQ(Updater::installRootOf(root + "/versions/" VB_VERSION "/bin/vangbord", VB_VERSION), QString());
}

// site and http are declared before updater, so both exist when the initializer list calls
// site.settings() and hands http to the updater.
struct UpdaterTest : ::testing::Test {
    UpdaterTest() : updater(http, site.settings()) {}

    // Installs what the check finds and gives the failure's message, empty on success.
    std::string install(std::vector<std::optional<double>>* progress = nullptr) {
        // "(no update)" keeps a missing update apart from success, which is empty, and failure,
        // which is the exception's message.
        const std::optional<UpdateInfo> update = waitFor(updater.checkForUpdate());
        if (!update) return "(no update)";
        try {
            // The callback records fractions only when the caller passed a list.
            waitFor(updater.installUpdate(*update, [progress](std::optional<double> fraction) {
                if (progress) progress->push_back(fraction);
            }));
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }

    UpdateSite site;
    HttpJsonClient http;
    Updater updater;
};

TEST_F(UpdaterTest, CheckReportsOnlyANewerVersionAndFailsOnWhatCannotBeRead) {
    site.publish("9.0.0", tarGz(programTree("9.0.0")));
    // The update carries the manifest's version, notes and date, and the running version as
    // current.
    const std::optional<UpdateInfo> update = waitFor(updater.checkForUpdate());
    ASSERT_TRUE(update);
    EXPECT_EQ(update->version, "9.0.0");
    EXPECT_EQ(update->notes, "Vinniger trekking.");
    EXPECT_EQ(update->date, "2026-12-01T08:00:00.000Z");
    EXPECT_EQ(update->current, VB_VERSION);

    // Announcing the running version or an older one gives no update rather than a failure.
    for (const char* version : {VB_VERSION, "0.0.1"}) {
        site.publish(version, tarGz(programTree(version)));
        EXPECT_FALSE(waitFor(updater.checkForUpdate())) << version;
    }
    // Another platform's installer only: nothing for this one.
    site.writeManifest(
        R"({"version":"9.0.0","platforms":{"windows-x86_64":{"url":"http://x/s.exe","signature":"x"}}})");
    EXPECT_FALSE(waitFor(updater.checkForUpdate()));

    // Not JSON, not an object, a numeric version, no platforms, an entry without a signature and a
    // non-numeric version must each fail rather than report nothing.
    for (const char* manifest : {"not json", "[]", R"({"version":9})", R"({"version":"9.0.0"})",
                                 R"({"version":"9.0.0","platforms":{"linux-x86_64":{"url":"http://x/a"}}})",
                                 R"({"version":"nine","platforms":{}})"}) {
        site.writeManifest(manifest);
        EXPECT_FALSE(failure(updater.checkForUpdate()).empty()) << manifest;
    }
    site.stopServer();
    // An unreachable server is expected to surface through failure(), unlike the no-update cases
    // above.
    EXPECT_NE(failure(updater.checkForUpdate()), "(no failure)");
}

TEST_F(UpdaterTest, InstallsBothSignatureFormsIntoAVersionFolderAndSwitchesCurrent) {
    // Each signature form gets its own site and updater, so one install's version folder and
    // current link cannot affect the other.
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "prehashed");
        UpdateSite fresh;
        Updater freshUpdater(http, fresh.settings());
        fresh.publish("9.0.0", tarGz(programTree("9.0.0", 300000)),
                      legacy ? UpdateSite::Signing::legacy : UpdateSite::Signing::prehashed);
        std::vector<std::optional<double>> progress;
        const std::optional<UpdateInfo> update = waitFor(freshUpdater.checkForUpdate());
        ASSERT_TRUE(update);
        waitFor(freshUpdater.installUpdate(*update, [&](std::optional<double> f) { progress.push_back(f); }));

        ASSERT_FALSE(progress.empty());
        // Progress ends at exactly 1.0; std::optional orders empty before any value, so the sorted
        // check allows ellipsis reports only ahead of the fractions.
        EXPECT_EQ(progress.back(), 1.0);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_EQ(fresh.current(), "versions/9.0.0");
        EXPECT_EQ(fresh.restartedInto, fresh.root() + "/current/bin/vangbord");
        // The previous version stays until the new one has started.
        EXPECT_EQ(fresh.versions(), (std::vector<std::string>{VB_VERSION, "9.0.0"}));
        const fs::path installed = fs::path(fresh.root().toStdString()) / "current" / "bin";
        struct stat program {};
        ASSERT_EQ(stat((installed / "vangbord").c_str(), &program), 0);
        // The program's 0755 survives unpacking.
        EXPECT_EQ(program.st_mode & 07777, 0755u);
        ASSERT_EQ(stat((installed / "vangbord-cli").c_str(), &program), 0);
        // The archive gave vangbord-cli 04755; the mask 07000 checks that the set-user-id,
        // set-group-id and sticky bits are all gone.
        EXPECT_EQ(program.st_mode & 07000, 0u) << "no set-user-id from an archive";

        // An updater that runs as 9.0.0 removes every other version folder, here the build's own.
        UpdaterSettings started = fresh.settings();
        started.version = "9.0.0";
        Updater(http, started).removeOldVersions();
        EXPECT_EQ(fresh.versions(), std::vector<std::string>{"9.0.0"});
    }
}

// One site is reused: each publish overwrites installer and manifest, and after every refusal the
// installation must still be as the site made it.
TEST_F(UpdaterTest, RefusesWhatIsNotSignedByTheBuiltInKeyOrNotSafeToUnpack) {
    using Kind = TarEntry::Kind;
    const QByteArray good = tarGz(programTree("9.0.0"));
    // Adds one extra entry to an otherwise valid tree, so only that entry can cause the refusal.
    auto withExtra = [](TarEntry extra) {
        std::vector<TarEntry> tree = programTree("9.0.0");
        tree.push_back(std::move(extra));
        return tarGz(tree);
    };
    using Signing = UpdateSite::Signing;
    struct Case {
        const char* what;
        QByteArray installer;
        UpdateSite::Signing signing;
        const char* message;
    };
    // Each message is a piece of text the failure is expected to contain.
    const std::vector<Case> cases{
        {"another key", good, Signing::otherKey, "signed with another key"},
        {"truncated", good, Signing::truncated, "does not match the file"},
        {"altered trusted comment", good, Signing::alteredComment, "trusted comment does not match"},
        // A validly signed older installer announced as newer: the signed version tells.
        {"another version's installer", good, Signing::olderVersion, "is not version 9.0.0"},
        {"path outside", withExtra({"../escaped", "x"}), Signing::prehashed, "path outside its folder"},
        {"absolute path", withExtra({"/tmp/vangbord-escaped", "x"}), Signing::prehashed,
         "path outside its folder"},
        {"link", withExtra({"bin/etc", "/etc", Kind::symlink}), Signing::prehashed, "link or special file"},
        {"no program", tarGz({{"share/readme", "x"}}), Signing::prehashed, "holds no program"},
        {"not an archive", QByteArray(5000, 'x'), Signing::prehashed, "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        site.publish("9.0.0", c.installer, c.signing);
        const std::string message = install();
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(site.current(), kCurrent);
        EXPECT_EQ(site.versions(), std::vector<std::string>{VB_VERSION});
        // Neither place an escaping path could name may exist afterwards.
        EXPECT_FALSE(fs::exists(fs::path(site.root().toStdString()) / "versions" / "escaped"));
        EXPECT_FALSE(fs::exists("/tmp/vangbord-escaped"));
        EXPECT_TRUE(site.restartedInto.isEmpty());
    }
}

TEST_F(UpdaterTest, RefusesADowngradeAndAnInstallationItDoesNotOwn) {
    site.publish("0.0.1", tarGz(programTree("0.0.1")));
    // The hand-made update names a version below the running one; installing it must fail with
    // "not newer".
    UpdateInfo older{"0.0.1", {}, {}, VB_VERSION, QUrl(QString::fromStdString(site.url() + "/updates/x")),
                     {}};
    EXPECT_NE(failure(updater.installUpdate(older, {})).find("not newer"), std::string::npos);

    site.publish("9.0.0", tarGz(programTree("9.0.0")));
    UpdaterSettings systemPackage = site.settings();
    // An empty install root marks a system-package installation: checks still work, installs do
    // not.
    systemPackage.installRoot.clear();
    Updater packaged(http, systemPackage);
    const std::optional<UpdateInfo> update = waitFor(packaged.checkForUpdate());
    ASSERT_TRUE(update);  // it may still tell that a newer version exists
    EXPECT_FALSE(packaged.canInstall());
    EXPECT_NE(failure(packaged.installUpdate(*update, {})).find("package manager"), std::string::npos);
    // The refused install left the version folders as they were.
    EXPECT_EQ(site.versions(), std::vector<std::string>{VB_VERSION});
}

}  // namespace
}  // namespace vb::test
