#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSysInfo>

#include "sync/installation.h"
#include "sync/updater.h"

namespace vb::installation {
namespace fs = std::filesystem;
namespace {

constexpr const char* kUninstaller = "uninstall.exe";

// The downloaded installers wait in the temporary folder until they have run.
QString installerPath(const QString& version) {
    return QDir::temp().filePath(QStringLiteral("vangbord-%1-setup.exe").arg(version));
}

}  // namespace

QString platform() {
    return QStringLiteral("windows-") + QSysInfo::buildCpuArchitecture();
}

// The installer's folder holds the program and the uninstaller side by side.
QString rootOf(const QString& programPath, const QString&) {
    const QFileInfo program(programPath);
    return QFileInfo::exists(program.dir().filePath(kUninstaller)) ? program.absolutePath() : QString();
}

Restart install(const QByteArray& installer, const QString& version, const fs::path&) {
    const QString path = installerPath(version);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(installer) != installer.size() || !file.commit())
        throw UpdateError("cannot write the installer to " + QDir::toNativeSeparators(path).toStdString() +
                          ": " + file.errorString().toStdString());
    // Silently, into the folder it installed before; it starts the new version when done.
    return {path, {QStringLiteral("/S"), QStringLiteral("/restart")}};
}

void removeLeftovers(const fs::path&, const QString&) {
    for (const QFileInfo& old :
         QDir::temp().entryInfoList({QStringLiteral("vangbord-*-setup.exe")}, QDir::Files))
        QFile::remove(old.absoluteFilePath());
}

}  // namespace vb::installation
