#include "sync/profile.h"

#include <QDir>
#include <QStandardPaths>

namespace vb {

Profile::Profile(const QString& folder) : folder_(QDir(folder).absolutePath()) {
    QDir().mkpath(folder_);
    settings_ = std::make_unique<QSettings>(QDir(folder_).filePath(kSettingsFileName), QSettings::IniFormat);
}

QString Profile::resolveFolder(const QString& given) {
    if (!given.isEmpty()) return given;
    const QString fromEnvironment = qEnvironmentVariable("VANGBORD_PROFILE");
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath("za.vangbord.desktop");
}

}  // namespace vb
