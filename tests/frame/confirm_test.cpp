/*
 * Tests the two ways the program asks before acting: ConfirmBox, a standard OK/Cancel message box
 * answered through the helpers of frame_test_support.h, and ConfirmDialog, a panel laid over a
 * shown window. The fixture builds a shown, active window with one button under the panel, so
 * focus, tab order and clicks can be checked against something below. open() wires the dialog's
 * confirm and cancel actions to counters the tests read. Controls are found through the
 * accessibility tree, so each lookup also checks that a screen reader can reach and name them.
 */
#include "frame/confirm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "accessibility.h"
#include "frame/language.h"
#include "frame_test_support.h"

namespace vb {
namespace {

struct ConfirmCase : ::testing::Test {
    // Members are built in declaration order, so the temporary folder exists before Settings opens
    // its file in it, and Language gets a built Settings.
    ConfirmCase() : settings(folder.filePath("settings.ini")), language(settings) {
        window.resize(800, 600);
        below = new QPushButton("below", &window);
        window.show();
        window.activateWindow();
        // Focus is checked below, and only an active window holds it; a failure here is recorded
        // but the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    ConfirmDialog* open() {
        // The caller owns the dialog: the tests read the counters rather than expecting it to
        // close, and the third test deletes it.
        return new ConfirmDialog(
            below, language, "New draw", "Replace the current draw?", "Make draw", [this] { ++confirmed; },
            [this] { ++cancelled; });
    }

    QTemporaryDir folder;
    Settings settings;
    Language language;
    QWidget window;
    QPushButton* below;
    int confirmed = 0;
    int cancelled = 0;
};

TEST_F(ConfirmCase, BoxRunsTheActionOnlyOnOk) {
    // Both answers run in one test, so the second round also shows that the first box closed and
    // left no modal widget behind.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        int runs = 0;
        ConfirmBox(&window, language, "Verwyder hierdie kompetisie?", [&runs] { ++runs; });
        QMessageBox* box = test::openMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Verwyder hierdie kompetisie?");
        // Cancel in the program's language, as a screen reader finds it.
        EXPECT_EQ(test::accessibleWidget(box, QAccessible::Button, "Kanselleer"),
                  box->button(QMessageBox::Cancel));
        EXPECT_EQ(test::accessibleWidget(box, QAccessible::Button, "OK"), box->button(QMessageBox::Ok));
        EXPECT_EQ(runs, 0);  // nothing runs before the answer
        test::answerMessageBox(ok);
        EXPECT_EQ(runs, ok ? 1 : 0);
        // The answered box is gone, so the next round's openMessageBox finds only the new one.
        EXPECT_EQ(test::openMessageBox(), nullptr);
    }
}

TEST_F(ConfirmCase, CoversTheWindowWithTheConfirmButtonFocused) {
    ConfirmDialog* dialog = open();
    // Equal to window.rect(), which starts at 0,0, so the dialog fills the whole window.
    EXPECT_EQ(dialog->geometry(), window.rect());
    EXPECT_TRUE(dialog->confirmButton()->hasFocus());
    EXPECT_EQ(dialog->confirmButton()->text(), "Make draw");
    EXPECT_EQ(dialog->cancelButton()->text(), language.text("cancel"));
    // A screen reader reaches the question and the confirm button from the window.
    ASSERT_EQ(test::accessibleWidget(&window, QAccessible::Client, "New draw"), dialog);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(dialog)->text(QAccessible::Description),
              "Replace the current draw?");
    EXPECT_EQ(test::accessibleWidget(&window, QAccessible::Button, "Make draw"), dialog->confirmButton());

    // After a resize the dialog follows, so it still covers the window.
    window.resize(1000, 700);
    EXPECT_EQ(dialog->geometry(), window.rect());

    // Tab stays in the dialog; a click on the dimmed window reaches nothing below.
    QTest::keyClick(dialog->confirmButton(), Qt::Key_Tab);
    EXPECT_TRUE(dialog->cancelButton()->hasFocus());
    QTest::keyClick(dialog->cancelButton(), Qt::Key_Tab);
    EXPECT_TRUE(dialog->confirmButton()->hasFocus());
    int belowClicks = 0;
    QObject::connect(below, &QPushButton::clicked, [&belowClicks] { ++belowClicks; });
    // The click lands on the centre of `below`, which the dialog covers; the counter shows the
    // button got nothing.
    QTest::mouseClick(&window, Qt::LeftButton, {}, below->geometry().center());
    EXPECT_EQ(belowClicks, 0);
}

TEST_F(ConfirmCase, EachWayOutCallsItsActionAndLeavesClosingToTheCaller) {
    ConfirmDialog* dialog = open();
    // Escape, the cancel button and the confirm button each call their action once per use.
    QTest::keyClick(dialog->confirmButton(), Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancelled, 2);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(confirmed, 1);
    // Confirming does not close the dialog; closing is left to the caller, so the test deletes it.
    EXPECT_TRUE(dialog->isVisible());
    delete dialog;
}

}  // namespace
}  // namespace vb
