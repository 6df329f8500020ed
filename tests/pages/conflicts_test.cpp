// Two programs, each with its own profile, typing the same catch against one website: the one
// whose value the website replaced is told where the entry is shown, and can answer it.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>

#include "accessibility.h"
#include "controls/number_field.h"
#include "model/ids.h"
#include "pages/competition_page.h"
#include "pages/conflict_notice.h"
#include "program_fixture.h"
#include "session/competition_session.h"
#include "store/competition_store.h"
#include "support/championship.h"
#include "support/test_server.h"
#include "sync/profile.h"

namespace vb::test {
namespace {

// Every user in these tests logs in with this password.
constexpr const char* kPassword = "hoek-en-lyn";

// One scorer's program with the competition's Score cards tab open.
struct Scorer {
    // Each Scorer owns its own ProgramFixture against the shared site and switches to English,
    // since the expected notice texts are English.
    Scorer(const std::string& user, const std::string& site) : name(user), app(site) {
        app.logIn(user, kPassword, site);
        app.services().language.setLang("en");
    }

    // Opens the record and waits for its session and tab. It then shows Score cards and processes
    // events, so the fields exist before field() searches for them.
    void open(const std::string& id) {
        app.window().navigate({Page::Kind::competition, id});
        page = app.page<CompetitionPage>();
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->session().isOpen() && page->tabWidget(); }, 20000));
        page->showTab(CompetitionTab::scoreCards);
        QApplication::processEvents();
    }
    // The first field of a row (fish or weight) of the peg.
    QLineEdit* field(const char* column, const std::string& peg) {
        // Field names start with the column, a colon, the peg and a colon, so the anchored pattern
        // picks that peg's row. The first match is used; if there is none, an expectation fails
        // and null is returned.
        const auto found = page->tabWidget()->findChildren<QLineEdit*>(
            QRegularExpression(QString::fromStdString("^" + std::string(column) + ":" + peg + ":")));
        EXPECT_FALSE(found.isEmpty()) << column << " " << peg;
        return found.isEmpty() ? nullptr : found.front();
    }
    void type(const std::string& peg, const QString& fish, const QString& weight) {
        for (const auto& [column, text] : {std::pair{"fish", fish}, std::pair{"weight", weight}}) {
            QLineEdit* edit = field(column, peg);
            // selectAll makes the typed text replace the field's content. Focus is cleared after
            // each column, fish first and then weight.
            edit->setFocus(Qt::TabFocusReason);
            edit->selectAll();
            QTest::keyClicks(edit, text);
            edit->clearFocus();
        }
    }
    // Waits for the local save to finish, then runs a sync pass. This sends this program's change
    // and receives whatever the other has sent.
    void settle() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->session().pending(); }, 20000));
        waitFor(app.services().sync.syncPass());
    }
    QLabel* mark(const std::string& peg) {
        return page->tabWidget()->findChild<QLabel*>(QString::fromStdString("conflictMark:" + peg));
    }
    bool marked(const std::string& peg) {
        QLabel* label = mark(peg);
        // A mark that exists but is hidden counts as not marked.
        return label && label->isVisible();
    }
    QLabel* conflictCount() { return app.window().findChild<QLabel*>("conflictCount"); }
    // When this program's last edit of the entry was made.
    std::string editTime(const std::string& key) {
        // Reads the time this program's store holds for the entry key; at throws if the key is
        // missing.
        return waitFor(app.services().store.entryInfo(page->session().id())).at(key).time;
    }
    // The row's value as its fields hold it: "fish / weight".
    std::string shown(const std::string& peg) {
        const auto value = [&](const char* column) {
            // Values are formatted as the number fields hold them, so "2,2" typed with a comma
            // reads back as "2.2".
            return formatJsNumber(static_cast<NumberField*>(field(column, peg))->value());
        };
        return value("fish") + " / " + value("weight");
    }

    std::string name;
    ProgramFixture app;
    CompetitionPage* page = nullptr;
};

// The notice names who and when only when the website said, and shows each value as its field
// would, in both languages.
TEST(ConflictNotices, TheTextFollowsWhatTheWebsiteSaidAndTheEntry) {
    QTemporaryDir folder;
    // Language gets its own settings file in a temporary folder.
    Settings settings(folder.filePath("settings.ini"));
    Language language(settings);
    const std::string time = "2025-03-01T08:42:00.000Z";
    const std::string at = language.timeOfDayText(time).toStdString();
    const Json mine = {{"fish", 5}, {"weightKg", 2.2}, {"groups", Json::object()}};
    const Json theirs = {{"fish", 6}, {"weightKg", 1.125}};
    struct Case {
        Conflict conflict;
        std::string lang, expected;
    };
    // The cases cover a missing time, a missing author, a null value shown as nothing, booleans
    // shown as the language's yes and no, and a long value cut to 31 characters plus an ellipsis.
    const Case cases[] = {
        {{"catch:1:a", mine, theirs, "Ben", time},
         "en",
         "Replaced by Ben's 6 / 1.125 at " + at + " — you typed 5 / 2.2"},
        {{"catch:1:a", mine, theirs, "Ben", time},
         "af",
         "Vervang deur Ben se 6 / 1.125 om " + at + " — jy het 5 / 2.2 getik"},
        {{"catch:1:a", mine, theirs, "Ben", ""}, "en", "Replaced by Ben's 6 / 1.125 — you typed 5 / 2.2"},
        {{"catch:1:a", mine, theirs, "", time},
         "en",
         "Replaced by 6 / 1.125 at " + at + " — you typed 5 / 2.2"},
        {{"pen:2:a", 0.5, nullptr, "", ""}, "en", "Replaced by nothing — you typed 0.5"},
        {{"bonus:1:t", true, false, "", ""}, "af", "Vervang deur Nee — jy het Ja getik"},
        {{"meta", Json{{"name", std::string(60, 'x')}}, Json{{"name", "Kort"}}, "", ""},
         "en",
         R"(Replaced by {"name":"Kort"} — you typed {"name":")" + std::string(31, 'x') + "…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        language.setLang(c.lang);
        EXPECT_EQ(conflictNotice(c.conflict, language).toStdString(), c.expected);
    }
}

TEST(ConflictNotices, TheScorerWhoseCatchLostIsToldAndCanSendItAgain) {
    TestServer server;
    for (const char* user : {"ann", "ben"}) server.addUser(user, "scorer", kPassword);
    Scorer ann("ann", server.url()), ben("ben", server.url());

    // With catches turned off, no catch exists before the two scorers type.
    CompetitionRecord record = makeChampionship({.teams = 4, .catches = false});
    record.id = newUuid();
    waitFor(ann.app.services().sync.saveRecord(record));
    waitFor(ann.app.services().sync.syncPass());
    ann.open(record.id);
    ben.open(record.id);
    const SubZone& subZone = record.competition.days[0].subZones[0];
    // The first angler slot in day 1's first sub-zone gives the peg and the entry key "catch:1:"
    // plus the angler id.
    const Slot& slot = *std::find_if(subZone.slots.begin(), subZone.slots.end(),
                                     [](const Slot& s) { return s.kind == SlotKind::angler; });
    const std::string& peg = slot.peg;
    const std::string key = "catch:1:" + slot.anglerId;

    // Within a second of each other, before either has passed.
    ann.type(peg, "5", "2,2");
    ben.type(peg, "6", "1,1");
    // Two rounds of settle, first then second program each time. The second round lets each
    // program receive what the other sent after its own first pass.
    for (Scorer* scorer : {&ann, &ben, &ann, &ben}) scorer->settle();

    // Both show what the website holds; it took one of the two in last.
    ASSERT_EQ(ann.shown(peg), ben.shown(peg));
    // Which value the website kept depends on arrival order, so the winner is found from what is
    // shown.
    const bool annWon = ann.shown(peg) == "5 / 2.2";
    ASSERT_TRUE(annWon || ann.shown(peg) == "6 / 1.1") << ann.shown(peg);
    Scorer& winner = annWon ? ann : ben;
    Scorer& loser = annWon ? ben : ann;
    const std::string won = winner.shown(peg), lost = annWon ? "6 / 1.1" : "5 / 2.2";
    // Rebuilds the expected English notice from the other scorer's name, the value shown and that
    // scorer's stored edit time.
    const auto notice = [&](Scorer& by, const std::string& theirs, const std::string& mine) {
        const QString time = by.app.services().language.timeOfDayText(by.editTime(key));
        return QString::fromStdString("Replaced by " + by.name + "'s " + theirs + " at ") + time +
               QString::fromStdString(" — you typed " + mine);
    };

    EXPECT_FALSE(winner.marked(peg));
    EXPECT_FALSE(winner.conflictCount()->isVisible());
    const QString told = notice(winner, won, lost);
    // The mark is found by its accessible text, as a screen reader would find it, and must be that
    // peg's mark label.
    QWidget* mark = accessibleWidget(loser.page->tabWidget(), QAccessible::StaticText, told);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark, loser.mark(peg));
    EXPECT_EQ(mark->toolTip(), told);
    EXPECT_EQ(mark->accessibleDescription(), told);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loser.conflictCount()->isVisible(); }, 5000));
    EXPECT_EQ(loser.conflictCount()->text(), "1 replaced");

    // The list on the page names the entry; "Use mine" is an edit: sent again and undoable.
    const QString angler = QString::fromStdString(
        std::find_if(record.competition.anglers.begin(), record.competition.anglers.end(),
                     [&](const Angler& a) { return a.id == slot.anglerId; })
            ->name);
    // The conflict list row is named "conflict:" plus the entry key and holds one label describing
    // the entry and one with the notice.
    QWidget* row = loser.page->findChild<QWidget*>(QString::fromStdString("conflict:" + key));
    ASSERT_NE(row, nullptr);
    const QList<QLabel*> texts = row->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [&](QLabel* text) { return text->text() == "catch " + angler + ", day 1"; }));
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](QLabel* text) { return text->text() == told; }));
    auto* useMine = qobject_cast<QPushButton*>(accessibleWidget(loser.page, QAccessible::Button, "Use mine"));
    ASSERT_NE(useMine, nullptr);
    EXPECT_EQ(useMine->accessibleDescription(), "catch " + angler + ", day 1");
    // Use mine applies the lost value again as an edit. The mark goes, the list hides, and Undo
    // names the catch.
    click(useMine);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loser.marked(peg); }, 5000));
    EXPECT_EQ(loser.shown(peg), lost);
    EXPECT_FALSE(loser.page->findChild<QWidget*>("conflicts")->isVisible());
    EXPECT_EQ(loser.app.find<QPushButton>("undo")->accessibleName(), "Undo: catch " + angler + ", day 1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loser.conflictCount()->isVisible(); }, 5000));

    loser.settle();
    winner.settle();
    // After both settle, the winner shows the loser's value and is marked in turn, with a notice
    // built from the loser's name and edit time.
    EXPECT_EQ(winner.shown(peg), lost);
    const QString answered = notice(loser, lost, won);
    ASSERT_NE(accessibleWidget(winner.page->tabWidget(), QAccessible::StaticText, answered), nullptr);
    EXPECT_EQ(winner.mark(peg)->toolTip(), answered);
    EXPECT_FALSE(loser.marked(peg));

    // Keep theirs clears the mark without changing the value. After settling, the shown value is
    // still the loser's and the count is hidden.
    click(qobject_cast<QPushButton*>(accessibleWidget(winner.page, QAccessible::Button, "Keep theirs")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !winner.marked(peg); }, 5000));
    winner.settle();
    EXPECT_EQ(winner.shown(peg), lost);
    EXPECT_FALSE(winner.marked(peg));
    EXPECT_FALSE(winner.conflictCount()->isVisible());
}

}  // namespace
}  // namespace vb::test
