#include <QDir>
#include <QStandardPaths>

#include "sync/profile.h"

namespace vb {

QString defaultProfileFolder() {
    // %LOCALAPPDATA%, not the roaming folder: the database is this computer's copy.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath("Vangbord");
}

}  // namespace vb
