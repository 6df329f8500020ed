/*
 * Tests drive the competition page through a ProgramFixture logged in against a TestServer. Each
 * test saves a record through the sync service, navigates to it and waits until the page's session
 * is open and a tab widget exists. It then clicks buttons or applies edits and checks the widgets,
 * the local store and the website's HTTP answers. The fixture registers users with two roles up
 * front, and its helpers do the waiting: saved polls until nothing is pending, and stored reads
 * the record back from the store. Some tests run two fixtures against one server to see what one
 * program's sync pass carries to the other.
 */
#include "pages/competition_page.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include "accessibility.h"
#include "controls/qr_code_view.h"
#include "draw/draw_engine.h"
#include "frame/language.h"
#include "frame_test_support.h"
#include "pages/competition_list_page.h"
#include "session/competition_session.h"
#include "pages/publish_panel.h"
#include "model/ids.h"
#include "program_fixture.h"
#include "publish/results_document.h"
#include "support/championship.h"
#include "support/qr_reader.h"
#include "support/test_server.h"

namespace vb::test {
namespace {

// Every registered user logs in with this one password, passed to logIn alongside the user name.
constexpr const char* kPassword = "hoek-en-lyn";

struct CompetitionPageTest : ::testing::Test {
    CompetitionPageTest() {
        // Two users get the scorer role and one the viewer role. AViewerOnlyLooks relies on the
        // viewer's edits changing nothing.
        for (auto [name, role] : {std::pair{"anna", "scorer"}, {"piet", "scorer"}, {"kyk", "viewer"}})
            server.addUser(name, role, kPassword);
    }

    // Waits until the sync service has stored the record, then returns its id, so a call can feed
    // open directly, as in open(app, save(app, record)).
    static std::string save(ProgramFixture& app, const CompetitionRecord& record) {
        waitFor(app.services().sync.saveRecord(record));
        return record.id;
    }
    // Builds a competition from the first built-in rule set. The first test expects such a record
    // to open on the Teams tab rather than Score cards.
    static CompetitionRecord plainRecord(const std::string& name = "Vaaldam Oewer") {
        const RuleSet& rules = builtInRuleSets().front();
        return createRecord(name, rules, createCompetition(name, rules));
    }
    // Navigation alone is not enough, because the session opens later. This polls for up to 20 s
    // until the session is open and a tab widget exists. A failed wait is only recorded with
    // EXPECT, and the page is still returned.
    static CompetitionPage* open(ProgramFixture& app, const std::string& id) {
        app.window().navigate({Page::Kind::competition, id});
        auto* page = app.page<CompetitionPage>();
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->session().isOpen() && page->tabWidget(); }, 20000));
        return page;
    }
    // Reads the record from the local store, not from the page. If the record is missing, the
    // expectation fails and a default-constructed record is returned, so later comparisons still
    // run.
    static CompetitionRecord stored(ProgramFixture& app, const std::string& id) {
        const auto record = waitFor(app.services().store.get(id));
        EXPECT_TRUE(record);
        return record.value_or(CompetitionRecord{});
    }
    // Changes only the venue, through a SetDetails edit applied to the session. AViewerOnlyLooks
    // checks that such an edit from a viewer leaves nothing pending.
    static void rename(CompetitionSession& session, const std::string& venue) {
        Competition details = competitionDetails(session.competition());
        details.venue = venue;
        session.apply(edit::SetDetails{details, "venue"});
    }
    // True once the session has had no pending save for the length of the wait, up to 20 s. Tests
    // wrap it in ASSERT before comparing the store with the session.
    static bool saved(CompetitionPage* page) {
        return QTest::qWaitFor([&] { return !page->session().pending(); }, 20000);
    }

    // The status of a GET of the website's page.
    int httpStatus(const std::string& path) {
        // Each call uses its own manager. The reply is scheduled for deletion only after its
        // status has been read.
        QNetworkAccessManager network;
        QNetworkReply* reply =
            network.get(QNetworkRequest(QUrl(QString::fromStdString(server.url() + path))));
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 20000));
        // A reply with no HTTP status converts to 0 here, so the checks against 200 and 404 fail
        // instead of passing by accident.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    }

    // gtest builds a fresh fixture object for each TEST_F, so each test gets its own server, with
    // the users added in the constructor.
    TestServer server;
};

TEST_F(CompetitionPageTest, OpensOnScoreCardsWhenDrawnAndOnTeamsWhenNot) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    struct Case {
        CompetitionRecord record;
        CompetitionTab first;
    };
    // plainRecord has no draw and opens on Teams; a four-team championship comes drawn and opens
    // on Score cards.
    for (const Case& c : {Case{plainRecord(), CompetitionTab::teams},
                          Case{makeChampionship({.teams = 4}), CompetitionTab::scoreCards}}) {
        // Tags failures with the record name so the two cases can be told apart.
        SCOPED_TRACE(c.record.name);
        CompetitionPage* page = open(app, save(app, c.record));
        EXPECT_EQ(page->currentTab(), c.first);
        EXPECT_EQ(app.find<QLabel>("competitionName")->text().toStdString(), c.record.name);
        EXPECT_EQ(app.find<QLabel>("savingState")->text(), app.services().language.text("saved"));
        EXPECT_FALSE(app.find<QLabel>("readOnly")->isVisible());
        EXPECT_TRUE(app.find<PublishPanel>("")->isVisible());
        // The tab bar switches.
        click(app.find<QPushButton>("tab:results"));
        EXPECT_EQ(page->currentTab(), CompetitionTab::results);
        EXPECT_EQ(page->tabWidget()->objectName(), "tab-results");
        EXPECT_TRUE(app.find<QPushButton>("tab:results")->isChecked());
        EXPECT_FALSE(app.find<QPushButton>("tab:teams")->isChecked());
    }
}

// A screen reader's Toggle checks a tab button without clicking it: it shows the tab all the
// same. Toggle on the current tab's button keeps it.
TEST_F(CompetitionPageTest, TabButtonsShowTheirTabThroughTheirAccessibleToggle) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    CompetitionPage* page = open(app, save(app, makeChampionship({.teams = 4})));
    // The toggles below start from Score cards, so the Score cards case toggles the button that is
    // already checked.
    ASSERT_EQ(page->currentTab(), CompetitionTab::scoreCards);
    const Language& language = app.services().language;
    struct Case {
        CompetitionTab tab;
        const char* key;
    };
    for (const Case& c : {Case{CompetitionTab::teams, "teams"},
                          {CompetitionTab::draw, "draw"},
                          {CompetitionTab::scoreCards, "scoreCards"},
                          {CompetitionTab::results, "results"},
                          {CompetitionTab::rules, "rules"},
                          {CompetitionTab::rules, "rules"}}) {
        SCOPED_TRACE(c.key);
        // One of an exclusive row: a radio button to assistive technology.
        QWidget* button =
            accessibleWidget(app.find("tabBar"), QAccessible::RadioButton, language.text(c.key));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(doAccessibleAction(button, QAccessibleActionInterface::toggleAction()));
        EXPECT_EQ(page->currentTab(), c.tab);
        EXPECT_EQ(page->tabWidget()->objectName(), QStringLiteral("tab-") + c.key);
        EXPECT_TRUE(page->tabWidget()->isVisible());
        // After each toggle exactly one button in the bar may be checked: the one just toggled.
        for (QPushButton* other : app.find("tabBar")->findChildren<QPushButton*>())
            EXPECT_EQ(other->isChecked(), other == button) << other->objectName().toStdString();
    }
}

TEST_F(CompetitionPageTest, TabsStayWhenLeftAndCatchUpWithChangesMadeMeanwhile) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    CompetitionPage* page = open(app, save(app, makeChampionship({.teams = 4})));
    click(app.find<QPushButton>("tab:results"));
    // A QPointer turns null when its widget is deleted, which is how the Draw tab's removal is
    // detected below.
    QPointer<QWidget> results = page->tabWidget();
    click(app.find<QPushButton>("tab:draw"));
    QPointer<QWidget> draw = page->tabWidget();

    // A change while the Results tab is hidden shows when it comes back, in the same tab.
    click(app.find<QPushButton>("tab:teams"));
    // The rename is applied while Results is hidden. The check below looks for the new name in
    // column 1 of the team results table.
    page->session().apply(edit::RenameTeam{page->session().competition().teams.front().id, "Nuwe Naam"});
    click(app.find<QPushButton>("tab:results"));
    EXPECT_EQ(page->tabWidget(), results.data());
    auto* table = results->findChild<QAbstractItemView*>("teamResultsTable");
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(table->model()->match(table->model()->index(0, 1), Qt::DisplayRole, "Nuwe Naam").isEmpty());

    // The Draw tab goes when left (its undo with it) and is made anew.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(draw.isNull());
    click(app.find<QPushButton>("tab:draw"));
    EXPECT_EQ(page->tabWidget()->objectName(), "tab-draw");
}

TEST_F(CompetitionPageTest, DownloadsACompetitionOnlyOnTheWebsiteAndSaysWhenItCannot) {
    std::string id;
    {
        ProgramFixture piet(server.url());
        piet.logIn("piet", kPassword, server.url());
        id = save(piet, plainRecord("Net aanlyn"));
        waitFor(piet.services().sync.syncPass());
    }
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    const Language& language = app.services().language;

    app.window().navigate({Page::Kind::competition, id});
    auto* page = app.page<CompetitionPage>();
    auto* note = app.find<QLabel>("statusNote");
    // The note reads "downloading" while the record is fetched and is hidden once the session has
    // opened.
    EXPECT_TRUE(QTest::qWaitFor([&] { return note->text() == language.text("downloading"); }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->session().isOpen(); }, 20000));
    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(app.find<QLabel>("competitionName")->text(), "Net aanlyn");

    // Without the website the page says so and stores nothing.
    waitFor(app.services().sync.deleteRecord(id));
    server.stop();
    app.window().navigate({Page::Kind::competition, id});
    page = app.page<CompetitionPage>();
    note = app.find<QLabel>("statusNote");
    EXPECT_TRUE(QTest::qWaitFor([&] { return note->text() == language.text("downloadFailed"); }, 20000));
    EXPECT_TRUE(note->isVisible());
    EXPECT_FALSE(app.find<QWidget>("tabBar")->isVisible());
    EXPECT_TRUE(app.find<QPushButton>("back")->isVisible());
    EXPECT_FALSE(waitFor(app.services().store.get(id)));
    server.start();
}

TEST_F(CompetitionPageTest, SavesOnce400MsAfterTheLastChange) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    const std::string id = save(app, plainRecord());
    CompetitionPage* page = open(app, id);
    auto* saving = app.find<QLabel>("savingState");

    // Three edits 150 ms apart: nothing is stored until 400 ms after the last.
    for (const char* venue : {"V", "Va", "Vaal"}) {
        rename(page->session(), venue);
        EXPECT_EQ(saving->text(), app.services().language.text("saving"));
        QTest::qWait(150);
    }
    // plainRecord sets no venue, so an empty venue here shows that none of the three renames has
    // been written yet.
    EXPECT_TRUE(stored(app, id).competition.venue.empty());
    EXPECT_TRUE(page->session().pending());
    ASSERT_TRUE(saved(page));
    EXPECT_EQ(saving->text(), app.services().language.text("saved"));
    const CompetitionRecord after = stored(app, id);
    EXPECT_EQ(after.competition.venue, "Vaal");
    // The whole stored record must equal the session's record, not just the venue.
    EXPECT_EQ(after, page->session().record());
}

TEST_F(CompetitionPageTest, LeavingThePageOrClosingTheWindowKeepsTheLastChange) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    const std::string id = save(app, plainRecord());

    // Waiting 100 ms is shorter than the 400 ms save delay, so both the Back click and the window
    // close must write the pending change themselves.
    rename(open(app, id)->session(), "Deur Terug");
    QTest::qWait(100);
    click(app.find<QPushButton>("back"));
    app.page<CompetitionListPage>();
    // The store is polled after reaching the list, because the flushed save may finish after
    // navigation.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored(app, id).competition.venue == "Deur Terug"; }, 20000));

    rename(open(app, id)->session(), "Deur Toemaak");
    QTest::qWait(100);
    app.window().close();
    app.restart();
    // After the restart the store is read fresh, so the venue proves that closing wrote it.
    EXPECT_EQ(stored(app, id).competition.venue, "Deur Toemaak");
}

TEST_F(CompetitionPageTest, FollowsWhatAnotherComputerSynchronises) {
    ProgramFixture piet(server.url());
    piet.logIn("piet", kPassword, server.url());
    // The second fixture plays the other computer. It saves and syncs the record, and this program
    // downloads it before opening.
    const std::string id = save(piet, plainRecord("Gedeel"));
    waitFor(piet.services().sync.syncPass());

    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    waitFor(app.services().sync.downloadRecord(id));
    CompetitionPage* page = open(app, id);

    // Piet's change arrives with the next pass and shows in the open page.
    CompetitionRecord edited = stored(piet, id);
    edited.competition.venue = "Hartbeespoort";
    // The change is written as one "meta" entry with a time and an author name. It needs the other
    // program's pass to reach the website and this program's pass to come back.
    waitFor(piet.services().sync.saveChanges(id, {{"meta", entryValue(edited, "meta"), nowIso(), "Piet"}}));
    waitFor(piet.services().sync.syncPass());
    waitFor(app.services().sync.syncPass());
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->session().competition().venue == "Hartbeespoort"; }, 20000));

    // An own change and a change coming in meanwhile both survive.
    rename(page->session(), "Hartbeespoortdam");
    // An own rename made after the incoming change is saved and stored locally too.
    ASSERT_TRUE(saved(page));
    EXPECT_EQ(stored(app, id).competition.venue, "Hartbeespoortdam");

    // Deleted on the website: the open page goes back to the list after the next pass.
    waitFor(piet.services().sync.syncPass());
    waitFor(piet.services().sync.deleteRecord(id));
    waitFor(piet.services().sync.syncPass());
    waitFor(app.services().sync.syncPass());
    EXPECT_TRUE(app.page<CompetitionListPage>());
}

TEST_F(CompetitionPageTest, AViewerOnlyLooks) {
    std::string id;
    {
        ProgramFixture piet(server.url());
        piet.logIn("piet", kPassword, server.url());
        // A scorer's program creates and syncs the record and is destroyed before the viewer logs
        // in.
        id = save(piet, makeChampionship({.teams = 4}));
        waitFor(piet.services().sync.syncPass());
    }
    ProgramFixture app(server.url());
    app.logIn("kyk", kPassword, server.url());
    CompetitionPage* page = open(app, id);
    const CompetitionRecord before = stored(app, id);

    auto* note = app.find<QLabel>("readOnly");
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), app.services().language.text("readOnly"));
    // A viewer gets no publish panel at all, not merely a hidden one.
    EXPECT_EQ(page->findChild<PublishPanel*>(), nullptr);
    EXPECT_FALSE(app.find<QLabel>("savingState")->isVisible());

    rename(page->session(), "Nie myne nie");
    // Both a detail edit and a rules edit are tried; neither makes the session pending nor changes
    // its record.
    page->session().apply(edit::SetRule{"name", "Ander reëls"});
    EXPECT_FALSE(page->session().pending());
    EXPECT_EQ(page->session().record(), before);
    click(app.find<QPushButton>("back"));
    app.page<CompetitionListPage>();
    // Leaving the page must not write either: the store still equals the copy read before.
    EXPECT_EQ(stored(app, id), before);
}

TEST_F(CompetitionPageTest, ChangedRulesFitTheDaysOnlyWithoutIssues) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    const CompetitionRecord record = makeChampionship({.teams = 4, .catches = false});
    // withDays returns a rule change that sets the number of days. changeRules applies such a
    // change to the session's current rules and sends the result as one rules edit.
    const auto withDays = [](int days) {
        return [days](RuleSet rules) {
            rules.set("structure.days", Json(days));
            rules.set("structure.zoneShiftPerDay", Json(1));  // four days in six zones without a repeat
            return rules;
        };
    };
    CompetitionPage* page = open(app, save(app, record));
    CompetitionSession& session = page->session();

    const auto changeRules = [&](const std::function<RuleSet(RuleSet)>& change) {
        session.apply(rulesEdit(session.rules(), change(session.rules())));
    };
    changeRules(withDays(2));
    ASSERT_EQ(session.competition().days.size(), 2u);
    changeRules(withDays(4));
    // Going from 2 to 4 days adds days 3 and 4.
    ASSERT_EQ(session.competition().days.size(), 4u);
    // The new day is drawn from the draw order when it has one for day 4, else left empty.
    EXPECT_EQ(session.competition().days[3].day, 4);
    EXPECT_TRUE(session.competition().days[3].catches.empty());

    // A day with catches stays.
    session.apply(edit::SetCatch{3, session.competition().anglers.front().id, catchGroups(session.rules()).front().id,
                               edit::CatchColumn::fish, 2});
    // With a catch on day 3, shrinking from 4 days to 2 removes the empty day 4 but keeps day 3,
    // which leaves 3 days.
    changeRules(withDays(2));
    ASSERT_EQ(session.competition().days.size(), 3u);
    EXPECT_EQ(session.competition().days[2].day, 3);

    // Rules with issues are kept but the days stay as they are.
    changeRules([](RuleSet rules) {
        rules.set("structure.days", Json(1));
        rules.set("structure.zones", Json::array());
        return rules;
    });
    // One day and no zones fail validation. The rules are kept as given, the days stay at three,
    // and the save still goes through.
    EXPECT_FALSE(validateRuleSet(session.rules()).empty());
    EXPECT_EQ(session.competition().days.size(), 3u);
    ASSERT_TRUE(saved(page));
    EXPECT_EQ(stored(app, session.id()), session.record());
}

TEST_F(CompetitionPageTest, PublishesRepublishesAndRemovesThePhonePage) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    CompetitionRecord record = makeChampionship({.teams = 4});
    // Without penalties larger than the points no check is open, and nothing is asked first.
    for (CompetitionDay& day : record.competition.days) day.anglerPenalties = {};
    CompetitionPage* page = open(app, save(app, record));
    const Language& language = app.services().language;
    auto* note = app.find<QLabel>("publishNote");

    click(app.find<QPushButton>("publish"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return note->text() == language.text("publishedOk"); }, 20000));
    ASSERT_TRUE(page->session().competition().publish);
    // The slug comes from the record by publishSlug. Republishing after a rename must keep it.
    const std::string slug = page->session().competition().publish->slug;
    EXPECT_EQ(slug, publishSlug(page->session().record()));
    EXPECT_EQ(app.find<QPushButton>("publish")->text(), language.text("republish"));
    EXPECT_TRUE(app.find<QLabel>("publishedAt")->isVisible());
    // The website serves the phone page at /c/ plus the slug: 200 while published, 404 after
    // removal.
    EXPECT_EQ(httpStatus("/c/" + slug), 200);

    // Republishing after a rename keeps the address.
    Competition details = competitionDetails(page->session().competition());
    details.name = "Nuwe naam";
    page->session().apply(edit::SetDetails{details, "name"});
    click(app.find<QPushButton>("publish"));
    // The button being enabled again marks the end of the republish. The slug must be unchanged
    // though the name changed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.find<QPushButton>("publish")->isEnabled(); }, 20000));
    EXPECT_EQ(page->session().competition().publish->slug, slug);

    click(app.find<QPushButton>("copyLink"));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), server.url() + "/c/" + slug);
    EXPECT_EQ(note->text(), language.text("linkCopied"));

    // Removing asks first; Cancel keeps the page on the website.
    click(app.find<QPushButton>("unpublish"));
    // false answers the confirmation with Cancel, so the publish data stays.
    ASSERT_TRUE(answerMessageBox(false));
    EXPECT_TRUE(page->session().competition().publish);
    click(app.find<QPushButton>("unpublish"));
    ASSERT_TRUE(answerMessageBox(true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return note->text() == language.text("unpublishedOk"); }, 20000));
    EXPECT_FALSE(page->session().competition().publish);
    EXPECT_FALSE(app.find<QPushButton>("copyLink")->isVisible());
    EXPECT_EQ(httpStatus("/c/" + slug), 404);
    ASSERT_TRUE(saved(page));
    // Removal is also saved locally: the stored record has no publish data.
    EXPECT_FALSE(stored(app, page->session().id()).competition.publish);

    // A failure is shown beside the panel and changes nothing.
    server.stop();
    // With the server stopped, the check only needs the note to begin with the offline text.
    click(app.find<QPushButton>("publish"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return note->text().startsWith(language.text("publishOffline")); }, 20000));
    EXPECT_FALSE(page->session().competition().publish);
    server.start();
}

// What zbarimg reads off a picture of the widget, as a phone's camera would off the screen.
std::string codeReadOff(QWidget* widget) {
    QTemporaryDir folder;
    const QString png = folder.filePath("code.png");
    EXPECT_TRUE(widget->grab().save(png));
    return test::qrCodesIn(png.toStdString());
}

TEST_F(CompetitionPageTest, APublishedPageShowsItsCodeLargeOnAClickOrAKey) {
    ProgramFixture app(server.url());
    app.logIn("anna", kPassword, server.url());
    CompetitionRecord record = makeChampionship({.teams = 4});
    // Without penalties larger than the points no check is open, and nothing is asked first.
    for (CompetitionDay& day : record.competition.days) day.anglerPenalties = {};
    CompetitionPage* page = open(app, save(app, record));
    Language& language = app.services().language;
    auto* code = app.find<QrCodeView>("phonePageCode");
    EXPECT_FALSE(code->isVisible());  // nothing to point at before publishing

    click(app.find<QPushButton>("publish"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->session().competition().publish.has_value(); }, 20000));
    // Lets the panel react to the new publish data before visibility is checked.
    QApplication::processEvents();
    const std::string address = server.url() + "/c/" + page->session().competition().publish->slug;
    EXPECT_TRUE(code->isVisible());
    EXPECT_EQ(code->code().toStdString(), address);
    // The code takes Tab focus so that the keyboard route below can reach it.
    EXPECT_TRUE(code->focusPolicy() & Qt::TabFocus);
    expectNamedInBothLanguages(&app.window(), language, {{"phonePageCode", QAccessible::Button, "phonePageCode"}});

    // Opened by a screen reader's press, by the keyboard and by a click; Escape and a click close it.
    const std::function<void()> opens[] = {
        [&] { EXPECT_TRUE(doAccessibleAction(code, QAccessibleActionInterface::pressAction())); },
        [&] {
            code->setFocus();
            QTest::keyClick(code, Qt::Key_Space);
        },
        [&] { click(code); },
    };
    // Case 0 opens through the accessible press and closes with a click on the large code. Cases 1
    // and 2 open with Space and with a click, and close with Escape.
    for (size_t i = 0; i < std::size(opens); ++i) {
        SCOPED_TRACE(i);
        opens[i]();
        QPointer<QDialog> dialog;
        // The dialog is assigned inside the wait, and the QPointer must turn null afterwards:
        // closing deletes the dialog, not only hides it.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (dialog = app.window().findChild<QDialog*>("phonePageDialog")) && dialog->isVisible(); },
            5000));
        auto* large = dialog->findChild<QrCodeView*>("phonePageCodeLarge");
        EXPECT_GE(large->width(), 300);
        // The large code must decode to the full address, followed by a newline.
        EXPECT_EQ(codeReadOff(large), address + "\n");
        if (i == 0) {
            click(large);
        } else {
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000));
    }

    click(app.find<QPushButton>("unpublish"));
    ASSERT_TRUE(answerMessageBox(true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->session().competition().publish; }, 20000));
    // After removal the small code hides again.
    EXPECT_FALSE(code->isVisible());
}

}  // namespace
}  // namespace vb::test
