#include "frame/save_file.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>
#include <stdexcept>

#include "frame/language.h"

namespace vb {
namespace {

// The chosen path, empty when cancelled.
QString askSavePath(QWidget* parent, const QString& proposedName, const FileFilter& filter) {
    QStringList patterns;
    for (const QString& extension : filter.extensions) patterns << QStringLiteral("*.") + extension;
    // A directory that is a file name makes the dialog propose that name.
    auto* dialog = new QFileDialog(parent ? parent->window() : nullptr, QString(), proposedName,
                                   filter.displayName + QStringLiteral(" (") + patterns.join(' ') + ')');
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // The window under the dialog may be rebuilt and take the dialog with it while it is open.
    const QPointer<QFileDialog> guard(dialog);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!guard) return {};
    const QString path = accepted ? dialog->selectedFiles().value(0) : QString();
    delete dialog;
    return path;
}

QString write(const QString& path, const QByteArray& content, QIODevice::OpenMode mode) {
    // Written beside the target and renamed over it, so a failed write leaves an older file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | mode) || file.write(content) != content.size() || !file.commit())
        throw std::runtime_error(stdText(QStringLiteral("Could not write %1: %2")
                                             .arg(QDir::toNativeSeparators(path), file.errorString())));
    return path;
}

}  // namespace

QString saveFile(QWidget* parent, const QString& proposedName, const QByteArray& bytes, const FileFilter& filter) {
    const QString path = askSavePath(parent, proposedName, filter);
    return path.isEmpty() ? path : write(path, bytes, {});
}

QString saveFile(QWidget* parent, const QString& proposedName, const QString& text, const FileFilter& filter) {
    const QString path = askSavePath(parent, proposedName, filter);
    return path.isEmpty() ? path : write(path, text.toUtf8(), QIODevice::Text);
}

void revealFile(const QString& path) {
    if (path.isEmpty()) return;
    const QFileInfo file(path);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file.absoluteFilePath()).toString()} << QString();
    // Asked without waiting; without such a file manager the folder is opened instead.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call),
                                                QCoreApplication::instance());
    const QString folder = file.absolutePath();
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder] {
        if (watcher->isError()) QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        watcher->deleteLater();
    });
}

}  // namespace vb
