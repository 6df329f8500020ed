#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "frame/save_file.h"

namespace vb {

void revealFile(const QString& path) {
    if (path.isEmpty()) return;
    const QFileInfo file(path);
    // Explorer reads its own command line: "/select," and the quoted path as one argument.
    QProcess explorer;
    explorer.setProgram(QStringLiteral("explorer.exe"));
    explorer.setNativeArguments(
        QStringLiteral("/select,\"%1\"").arg(QDir::toNativeSeparators(file.absoluteFilePath())));
    if (!explorer.startDetached()) QDesktopServices::openUrl(QUrl::fromLocalFile(file.absolutePath()));
}

}  // namespace vb
