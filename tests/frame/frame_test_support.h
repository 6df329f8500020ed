#pragma once
// Test-only: the standard OK/Cancel box and the file dialogs are window-modal and return at
// once, so a test finds them as the active modal widget and answers them.

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace vb::test {

inline QMessageBox* openMessageBox() {
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

// Clicks OK or Cancel on the open box; false when there is none.
inline bool answerMessageBox(bool ok) {
    QMessageBox* box = openMessageBox();
    if (!box) return false;
    QTest::mouseClick(box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel), Qt::LeftButton);
    QApplication::processEvents();  // the box closes and deletes itself
    return true;
}

// What the save dialog showed when it was answered.
struct SeenDialog {
    bool opened = false;
    QString proposedName;
    QStringList filters;
};

// Answers the next save dialog with `path`, or cancels it when `path` is empty; `during`
// runs while the dialog is open. Fills `seen` when a dialog is open on the next turn of the
// event loop, so arm it right before the click.
inline void answerSaveDialog(SeenDialog& seen, const QString& path, std::function<void()> during = {}) {
    QTimer::singleShot(0, [&seen, path, during = std::move(during)] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        seen = {true, QFileInfo(dialog->selectedFiles().value(0)).fileName(), dialog->nameFilters()};
        if (during) during();
        if (path.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own accept, as Save does
        }
    });
}

// Types `path` into the open file chooser and presses Enter, as a user does; false when no
// chooser is open.
inline bool answerOpenDialog(const QString& path) {
    auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    auto* fileName = chooser ? chooser->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    if (!fileName) return false;
    fileName->setText(path);
    QTest::keyClick(fileName, Qt::Key_Return);
    return true;
}

}  // namespace vb::test
