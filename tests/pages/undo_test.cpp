// Undo and redo on the competition page, driven with real key events against the real
// website and store, and saving that fails for a while.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "accessibility.h"
#include "controls/choice_box.h"
#include "controls/segmented.h"
#include "model/ids.h"
#include "pages/competition_page.h"
#include "program_fixture.h"
#include "session/competition_session.h"
#include "store/competition_store.h"
#include "support/championship.h"
#include "support/test_server.h"

namespace vb::test {
namespace {

// Drives undo and redo on the competition page end to end. Each test starts a fixture program
// logged in against a local test server, stores and opens a championship record, then edits
// through key events, clicks or session calls, and checks both the widgets and what the store
// holds. The helpers depend on order: open sets page, and stored, in and the session accessors all
// dereference it, so they only work after open. stored waits until the session has no pending save
// before it reads, so each assertion sees the effect of the last step. Further tests cover a
// clashing edit from a second scorer and a database held by another connection.
constexpr const char* kPassword = "hoek-en-lyn";

struct UndoTest : ::testing::Test {
    // The user is added on the server before logging in, and the language is set to English so
    // that the exact labels and accessible names compared below match.
    UndoTest() {
        server.addUser("anna", "scorer", kPassword);
        app.logIn("anna", kPassword, server.url());
        app.services().language.setLang("en");
    }

    // Saves the record through sync before navigating, so the page opens an existing id. It then
    // waits up to 20 s for the session to open and the tab widget to exist, because showTab needs
    // that widget. It also sets page, which the other helpers rely on.
    CompetitionPage* open(const CompetitionRecord& record, CompetitionTab tab) {
        waitFor(app.services().sync.saveRecord(record));
        app.window().navigate({Page::Kind::competition, record.id});
        page = app.page<CompetitionPage>();
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->session().isOpen() && page->tabWidget(); }, 20000));
        page->showTab(tab);
        QApplication::processEvents();
        return page;
    }
    // Waits for pending saves to clear before reading, otherwise the store could still hold the
    // state from before the last edit; the dereference assumes the store returns a record for this
    // id.
    CompetitionRecord stored() {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page->session().pending(); }, 20000));
        return *waitFor(app.services().store.get(page->session().id()));
    }
    // Searches only inside the current tab widget, so the tab holding the named widget must be
    // shown first; a missing child is reported with its name but still comes back as null.
    template <class T = QWidget>
    T* in(const QString& name) {
        T* found = page->tabWidget()->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // Sends only the first key combination of the sequence, to whichever widget has focus, so
    // callers must give focus first.
    static void keys(QKeySequence sequence) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        const QKeyCombination combination = sequence[0];
        QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
        QApplication::processEvents();
    }
    // Looked up again on each call, and its state is read after every step.
    QPushButton* undoButton() { return app.find<QPushButton>("undo"); }

    // Declared before app because app is built from server.url(), and members are initialised in
    // declaration order.
    TestServer server;
    ProgramFixture app{server.url()};
    CompetitionPage* page = nullptr;
};

TEST_F(UndoTest, AWeightTypedIsOneStepThatCtrlZTakesBackAndCtrlYBringsAgain) {
    const CompetitionRecord record = makeChampionship({.teams = 4});
    open(record, CompetitionTab::scoreCards);
    const Slot& slot = record.competition.days[0].subZones[0].slots[0];
    const QList<QLineEdit*> weights =
        in(QString::fromStdString("subZone:A:1"))->findChildren<QLineEdit*>(QRegularExpression("^weight:"));
    ASSERT_FALSE(weights.isEmpty());
    QLineEdit* weight = weights.front();
    // No edit has been made yet, so there is nothing to undo.
    EXPECT_FALSE(undoButton()->isEnabled());

    weight->setFocus(Qt::TabFocusReason);
    // Four characters are typed one by one; stored() then waits until they have been saved.
    QTest::keyClicks(weight, "12,5");
    const CompetitionRecord typed = stored();
    EXPECT_NE(typed.competition.days[0].catches, record.competition.days[0].catches);
    EXPECT_TRUE(undoButton()->isEnabled());
    // The undo label names the kind of edit, the slot's peg and the day counted from 1, and the
    // tooltip repeats it.
    EXPECT_EQ(undoButton()->accessibleName().toStdString(), "Undo: weight " + slot.peg + ", day 1");
    EXPECT_EQ(undoButton()->toolTip(), undoButton()->accessibleName());

    // Four keystrokes, one step: the field and the store are back where they were.
    keys(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(stored().competition, record.competition);
    // Undo leaves focus on the field it changed back.
    EXPECT_TRUE(weight->hasFocus());
    EXPECT_FALSE(undoButton()->isEnabled());
    EXPECT_EQ(app.find<QPushButton>("redo")->accessibleName().toStdString(),
              "Redo: weight " + slot.peg + ", day 1");

    keys(QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_EQ(stored().competition, typed.competition);
    // The comma that was typed comes back written with a dot.
    EXPECT_EQ(weight->text(), "12.5");
    keys(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Ctrl+Shift+Z is checked as a second redo shortcut: after another undo, it restores the typed
    // state.
    keys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EXPECT_EQ(stored().competition, typed.competition);

    // A screen reader finds the button by what it says and presses it.
    QWidget* undo = accessibleWidget(&app.window(), QAccessible::Button,
                                     QString::fromStdString("Undo: weight " + slot.peg + ", day 1"));
    ASSERT_EQ(undo, undoButton());
    ASSERT_TRUE(doAccessibleAction(undo, QAccessibleActionInterface::pressAction()));
    // The press is an animated click, a moment later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !undoButton()->isEnabled(); }, 5000));
    EXPECT_EQ(stored().competition, record.competition);
}

TEST_F(UndoTest, ATeamRenamedAndAPegSwapUndoneInTurn) {
    const CompetitionRecord record = makeChampionship({.teams = 6});
    const Team& team = record.competition.teams[1];
    open(record, CompetitionTab::teams);
    // The name field is found inside the container named after the team id.
    auto* name = in(QString::fromStdString("team:" + team.id))->findChild<QLineEdit*>("teamName");
    ASSERT_NE(name, nullptr);
    name->setFocus(Qt::TabFocusReason);
    // selectAll makes the typed text replace the old name instead of adding to it.
    name->selectAll();
    QTest::keyClicks(name, "Nuut");
    EXPECT_EQ(stored().competition.teams[1].name, "Nuut");

    page->showTab(CompetitionTab::draw);
    QApplication::processEvents();
    // The combo box's accessible name is the slot label A1 followed by the translated word for
    // team.
    const QString a1 = QStringLiteral("A1 ") + app.services().language.text("team");
    auto* selector = qobject_cast<ChoiceBox*>(accessibleWidget(page->tabWidget(), QAccessible::ComboBox, a1));
    ASSERT_NE(selector, nullptr);
    // Focus only lands on the selector when the window is active, and the next assertion checks
    // that it did.
    QApplication::setActiveWindow(&app.window());
    selector->setFocus();
    ASSERT_TRUE(selector->hasFocus());
    // The next team in team order comes to A1 (the one before, when A1 holds the last).
    QTest::keyClick(selector, selector->currentIndex() + 1 < selector->count() ? Qt::Key_Down : Qt::Key_Up);
    const CompetitionRecord swapped = stored();
    EXPECT_NE(swapped.competition.drawOrder, record.competition.drawOrder);

    // Undo works newest first: the swap is taken back before the rename, and the days are left as
    // they were.
    click(undoButton());
    EXPECT_EQ(stored().competition.drawOrder, record.competition.drawOrder);
    EXPECT_EQ(stored().competition.days, record.competition.days);
    // With the swap undone, the rename is next in line, and its label uses the team's name from
    // the original record.
    EXPECT_EQ(undoButton()->accessibleName().toStdString(), "Undo: team name " + team.name);
    click(undoButton());
    EXPECT_EQ(stored().competition, record.competition);
}

TEST_F(UndoTest, UndoAsksFirstWhenAnotherScorerChangedTheEntrySince) {
    // A second scorer account on the same server acts as the other computer.
    server.addUser("piet", "scorer", kPassword);
    const CompetitionRecord record = makeChampionship({.teams = 4});
    open(record, CompetitionTab::teams);
    CompetitionSession& session = page->session();
    const std::string teamId = record.competition.teams[0].id;
    // Anna's rename goes through the session directly, is saved, and a sync pass sends it to the
    // server before Piet's edit.
    session.apply(edit::RenameTeam{teamId, "Mine"});
    stored();
    waitFor(app.services().sync.syncPass());

    // Piet, on his own computer, renames the same team after Anna, and his pass goes first.
    ProgramFixture piet(server.url());
    piet.logIn("piet", kPassword, server.url());
    ASSERT_TRUE(waitFor(piet.services().sync.downloadRecord(record.id)));
    // Piet's value starts from Anna's copy of the team with only the name changed.
    Team theirs = session.competition().teams[0];
    theirs.name = "Theirs";
    Json value = toJson(theirs);
    value["_o"] = 0;
    // One change keyed by team: plus the id, with a timestamp and an author.
    waitFor(piet.services().sync.saveChanges(record.id, {{"team:" + teamId, value, nowIso(), "Piet"}}));
    waitFor(piet.services().sync.syncPass());

    // Anna's pass pulls in Piet's change, so undoReplacesOthers now reports that undoing would
    // overwrite it.
    waitFor(app.services().sync.syncPass());
    ASSERT_EQ(session.competition().teams[0].name, "Theirs");
    ASSERT_TRUE(session.undoReplacesOthers());

    click(undoButton());
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) != nullptr; },
        5000));
    EXPECT_EQ(box->text(), app.services().language.text("undoReplacesOther"));
    // Cancel leaves Piet's name in place and keeps the undo step available.
    click(box->button(QMessageBox::Cancel));
    EXPECT_EQ(session.competition().teams[0].name, "Theirs");
    EXPECT_TRUE(session.canUndo());

    // Asked again and confirmed: the name before Anna's edit comes back.
    click(undoButton());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) != nullptr; },
        5000));
    click(box->button(QMessageBox::Ok));
    // Confirming brings back the name from before Anna's edit, over Piet's.
    EXPECT_EQ(stored().competition.teams[0].name, record.competition.teams[0].name);
}

TEST_F(UndoTest, ASaveThatFailsSaysSoKeepsTheEditAndLandsOnceTheStoreTakesWritesAgain) {
    const CompetitionRecord record = makeChampionship({.teams = 4});
    open(record, CompetitionTab::teams);
    CompetitionSession& session = page->session();
    auto* saving = app.find<QLabel>("savingState");

    // Another program holds the database: writes fail once SQLite stops waiting for it.
    sqlite3* other = nullptr;
    const QString database = app.services().profile.folder() + "/vangbord.db";
    ASSERT_EQ(sqlite3_open(database.toUtf8().constData(), &other), SQLITE_OK);
    // An exclusive transaction on a second connection blocks writes from the program's own
    // connection until it is rolled back.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    session.apply(edit::RenameTeam{record.competition.teams[0].id, "Onthou my"});
    // Waits up to 20 s because the failure is only reported once SQLite gives up waiting for the
    // lock.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.saveFailure().has_value(); }, 20000));
    EXPECT_TRUE(saving->text().startsWith("Not saved: ")) << saving->text().toStdString();
    // The edit stays pending, kept for a later save.
    EXPECT_TRUE(session.pending());

    // Leaving now tries once more and asks before anything goes; staying keeps the edit.
    click(app.find<QPushButton>("back"));
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) != nullptr; },
        20000));
    // The prompt warns that the unsaved change would be lost.
    EXPECT_EQ(box->text(), app.services().language.text("discardUnsaved"));
    click(box->button(QMessageBox::Cancel));
    // Cancel keeps the same page open.
    EXPECT_EQ(app.page<CompetitionPage>(), page);

    // Releasing the lock lets a later save attempt succeed, and up to 60 s is allowed for it.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.pending(); }, 60000));
    EXPECT_FALSE(session.saveFailure());
    EXPECT_EQ(saving->text(), app.services().language.text("saved"));
    // The kept rename is what finally reaches the store.
    EXPECT_EQ(stored().competition.teams[0].name, "Onthou my");
}

}  // namespace
}  // namespace vb::test
