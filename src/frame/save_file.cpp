#include "frame/save_file.h"

#include <QDir>
#include <QFileDialog>
#include <QPromise>
#include <QSaveFile>
#include <memory>
#include <stdexcept>

#include "frame/language.h"

namespace vb {
namespace {

QString write(const QString& path, const QByteArray& content) {
    // Written beside the target and renamed over it, so a failed write leaves an older file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw std::runtime_error(stdText(QStringLiteral("Could not write %1: %2")
                                             .arg(QDir::toNativeSeparators(path), file.errorString())));
    return path;
}

// Opens the dialog and returns at once; the future ends when it is answered and the file written.
QFuture<QString> askAndWrite(QWidget* parent, const QString& proposedName, const QByteArray& content,
                             const FileFilter& filter) {
    QStringList patterns;
    for (const QString& extension : filter.extensions) patterns << QStringLiteral("*.") + extension;
    // A directory that is a file name makes the dialog propose that name.
    auto* dialog = new QFileDialog(parent ? parent->window() : nullptr, QString(), proposedName,
                                   filter.displayName + QStringLiteral(" (") + patterns.join(' ') + ')');
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, promise, content](int result) {
        const QString path = result == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
        try {
            promise->addResult(path.isEmpty() ? path : write(path, content));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    // The window under the dialog may go first and take the dialog with it: nothing is saved.
    QObject::connect(dialog, &QObject::destroyed, [promise] {
        if (promise->future().isFinished()) return;
        promise->addResult(QString());
        promise->finish();
    });
    dialog->open();
    return promise->future();
}

}  // namespace

QFuture<QString> saveFile(QWidget* parent, const QString& proposedName, const QByteArray& bytes,
                          const FileFilter& filter) {
    return askAndWrite(parent, proposedName, bytes, filter);
}

QFuture<QString> saveFile(QWidget* parent, const QString& proposedName, const QString& text,
                          const FileFilter& filter) {
    return askAndWrite(parent, proposedName, text.toUtf8(), filter);
}

}  // namespace vb
