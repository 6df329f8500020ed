#pragma once
// Saving a file the user picks in the save dialog, and showing a saved file in the
// platform's file manager.

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>

class QWidget;

namespace vb {

// One file type of the save dialog: "PDF" with the extensions {"pdf"} (no dots).
struct FileFilter {
    QString displayName;
    QStringList extensions;
};

// Opens the save dialog over `parent`'s window with `proposedName` and the one filter and
// returns at once; when it is answered, writes the content to the chosen path, creating or
// replacing the file. The future gives the path written, or an empty path when the user
// cancelled (nothing is written); a failed write fails it with std::runtime_error naming the
// path. Text is written as UTF-8 with its line ends as they are (\n on every platform, so a
// file reads the same wherever it was saved).
QFuture<QString> saveFile(QWidget* parent, const QString& proposedName, const QByteArray& bytes,
                          const FileFilter& filter);
QFuture<QString> saveFile(QWidget* parent, const QString& proposedName, const QString& text,
                          const FileFilter& filter);

// Shows the local file at `path` in the file manager: selected when the file manager offers
// that (Explorer; freedesktop FileManager1), else its folder opened. Nothing for an empty path.
// Each platform has its own (reveal_file_*.cpp).
void revealFile(const QString& path);

}  // namespace vb
