#pragma once
// How this platform lays out an installation that updates itself, and installs a verified
// update into it. Each platform has its own (installation_*.cpp):
//
//   Linux    ROOT/versions/0.1.3/bin/vangbord …, ROOT/current -> versions/0.1.3: an update is
//            a tar archive of the program's tree, unpacked beside the running version; one
//            atomic rename switches `current`, and the new version starts.
//   Windows  the installer's folder (%LOCALAPPDATA%\Programs\Vangbord, with uninstall.exe):
//            an update is the new installer, which runs silently once the program has ended
//            (the program's files are locked while it runs) and then starts the new version.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <filesystem>

namespace vb::installation {

// The manifest's name of this platform: linux-x86_64, windows-x86_64, …
QString platform();

// The install root of `programPath` (the running program file) of `version`; empty when the
// program does not run from an installation of its own (a system package, the build tree).
QString rootOf(const QString& programPath, const QString& version);

// What starts once this program has ended.
struct Restart {
    QString program;
    QStringList arguments;
};

// Off the UI thread, with the installer's signature verified. Throws UpdateError; on failure
// nothing the running program uses has changed.
Restart install(const QByteArray& installer, const QString& version, const std::filesystem::path& root);

// Once the running version has started: removes what earlier versions and failed
// installations left.
void removeLeftovers(const std::filesystem::path& root, const QString& running);

}  // namespace vb::installation
