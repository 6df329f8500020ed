#pragma once
// Test-only: the standard OK/Cancel box is window-modal and returns at once, so a test
// finds it as the active modal widget and answers it with a click.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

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

}  // namespace vb::test
