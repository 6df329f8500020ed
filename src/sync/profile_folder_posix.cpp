/*
 * Picks the generic per-user configuration folder, joined with za.vangbord.desktop, as the default
 * profile folder.
 */
#include <QDir>
#include <QStandardPaths>

#include "sync/profile.h"

namespace vb {

QString defaultProfileFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath("za.vangbord.desktop");
}

}  // namespace vb
