// The updater of the Windows build, under Wine against the real website: a program in the
// installer's folder installs itself; an update is the signed installer, written out only once
// its signature holds, and started silently once the program has ended.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <filesystem>
#include <fstream>
#include <random>

#include "host/update_site.h"
#include "support/qt_test.h"
#include "support/scratch.h"
#include "sync/http_json.h"
#include "sync/updater.h"
#include "util/wait.h"

namespace vb::test {
namespace {
namespace fs = std::filesystem;

QString path(const fs::path& file) {
    return QString::fromStdWString(file.wstring());
}

QString setupFile(const QString& version) {
    return QDir::temp().filePath("vangbord-" + version + "-setup.exe");
}

QByteArray randomInstaller() {
    std::mt19937 random(7);
    QByteArray bytes("MZ");
    for (int i = 0; i < 200000; ++i) bytes.append(static_cast<char>(random()));
    return bytes;
}

TEST(WindowsInstallRoot, IsTheFolderOfTheProgramBesideItsUninstaller) {
    ScratchFolder folder("vb-installed-");
    const QString program = path(folder.path() / "vangbord.exe");
    EXPECT_EQ(Updater::installRootOf(program, VB_VERSION), QString());
    std::ofstream(folder.path() / "uninstall.exe") << "MZ";
    EXPECT_EQ(QDir(Updater::installRootOf(program, VB_VERSION)), QDir(path(folder.path())));
    EXPECT_EQ(Updater::platform(), "windows-x86_64");
}

struct WindowsUpdaterTest : ::testing::Test {
    WindowsUpdaterTest() {
        std::ofstream(folder.path() / "uninstall.exe") << "MZ";
        QFile::remove(setupFile("9.0.0"));
    }
    ~WindowsUpdaterTest() override { QFile::remove(setupFile("9.0.0")); }

    Updater updater() {
        UpdaterSettings settings = site.settings();
        settings.installRoot = Updater::installRootOf(path(folder.path() / "vangbord.exe"), VB_VERSION);
        settings.restart = [this](const QString& program, const QStringList& arguments) {
            restarted = program;
            restartArguments = arguments;
        };
        return Updater(http, settings);
    }

    UpdateSite site;
    ScratchFolder folder{"vb-installed-"};
    HttpJsonClient http;
    QString restarted;
    QStringList restartArguments;
};

TEST_F(WindowsUpdaterTest, WritesTheVerifiedInstallerAndRestartsThroughItSilently) {
    const QByteArray installer = randomInstaller();
    site.publish("9.0.0", installer);
    Updater installing = updater();
    ASSERT_TRUE(installing.canInstall());
    const std::optional<UpdateInfo> update = waitFor(installing.checkForUpdate());
    ASSERT_TRUE(update);
    waitFor(installing.installUpdate(*update, {}));
    EXPECT_EQ(QDir::cleanPath(restarted), QDir::cleanPath(setupFile("9.0.0")));
    EXPECT_EQ(restartArguments, (QStringList{"/S", "/restart"}));
    QFile written(setupFile("9.0.0"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll() == installer);
    written.close();

    // Once the new version runs, the installer it came from goes.
    installing.removeOldVersions();
    EXPECT_FALSE(QFile::exists(setupFile("9.0.0")));
}

TEST_F(WindowsUpdaterTest, RefusesWhatIsNotSignedByTheBuiltInKeyAndRunsNothing) {
    using Signing = UpdateSite::Signing;
    const std::pair<Signing, const char*> cases[] = {
        {Signing::otherKey, "signed with another key"},
        {Signing::truncated, "does not match the file"},
        {Signing::alteredComment, "trusted comment does not match"},
        {Signing::olderVersion, "is not version 9.0.0"},
    };
    for (const auto& [signing, message] : cases) {
        SCOPED_TRACE(message);
        site.publish("9.0.0", randomInstaller(), signing);
        Updater installing = updater();
        const std::optional<UpdateInfo> update = waitFor(installing.checkForUpdate());
        ASSERT_TRUE(update);
        EXPECT_NE(failure(installing.installUpdate(*update, {})).find(message), std::string::npos);
        EXPECT_FALSE(QFile::exists(setupFile("9.0.0")));
        EXPECT_TRUE(restarted.isEmpty());
    }
}

}  // namespace
}  // namespace vb::test
