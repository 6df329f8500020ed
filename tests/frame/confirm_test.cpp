#include "frame/confirm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "frame/language.h"
#include "frame_test_support.h"

namespace vb {
namespace {

TEST(ConfirmBox, RunsTheActionOnlyOnOk) {
    QWidget window;
    window.show();
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        int runs = 0;
        ConfirmBox(&window, "Delete this competition?", [&runs] { ++runs; });
        QMessageBox* box = test::openMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Delete this competition?");
        EXPECT_EQ(runs, 0);  // nothing runs before the answer
        test::answerMessageBox(ok);
        EXPECT_EQ(runs, ok ? 1 : 0);
        EXPECT_EQ(test::openMessageBox(), nullptr);
    }
}

struct DialogCase : ::testing::Test {
    DialogCase() : settings(folder.filePath("settings.ini"), QSettings::IniFormat), language(settings) {
        window.resize(800, 600);
        below = new QPushButton("below", &window);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    ConfirmDialog* open() {
        return new ConfirmDialog(
            below, language, "New draw", "Replace the current draw?", "Make draw", [this] { ++confirmed; },
            [this] { ++cancelled; });
    }

    QTemporaryDir folder;
    QSettings settings;
    Language language;
    QWidget window;
    QPushButton* below;
    int confirmed = 0;
    int cancelled = 0;
};

TEST_F(DialogCase, CoversTheWindowWithTheConfirmButtonFocused) {
    ConfirmDialog* dialog = open();
    EXPECT_EQ(dialog->geometry(), window.rect());
    EXPECT_TRUE(dialog->confirmButton()->hasFocus());
    EXPECT_EQ(dialog->confirmButton()->text(), "Make draw");
    EXPECT_EQ(dialog->cancelButton()->text(), language.text("cancel"));

    window.resize(1000, 700);
    EXPECT_EQ(dialog->geometry(), window.rect());

    // Tab stays in the dialog; a click on the dimmed window reaches nothing below.
    QTest::keyClick(dialog->confirmButton(), Qt::Key_Tab);
    EXPECT_TRUE(dialog->cancelButton()->hasFocus());
    QTest::keyClick(dialog->cancelButton(), Qt::Key_Tab);
    EXPECT_TRUE(dialog->confirmButton()->hasFocus());
    int belowClicks = 0;
    QObject::connect(below, &QPushButton::clicked, [&belowClicks] { ++belowClicks; });
    QTest::mouseClick(&window, Qt::LeftButton, {}, below->geometry().center());
    EXPECT_EQ(belowClicks, 0);
}

TEST_F(DialogCase, EachWayOutCallsItsActionAndLeavesClosingToTheCaller) {
    ConfirmDialog* dialog = open();
    QTest::keyClick(dialog->confirmButton(), Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancelled, 2);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(confirmed, 1);
    EXPECT_TRUE(dialog->isVisible());
    delete dialog;
}

}  // namespace
}  // namespace vb
