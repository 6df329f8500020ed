// The competition page in the smallest window the program allows: every tab of the 21-team
// championship, in both languages, keeps its controls inside the window's width, with no
// horizontal scrolling and no button or single-line text narrower than its text.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QScrollBar>

#include "controls/segmented.h"
#include "frame/language.h"
#include "pages/competition_page.h"
#include "pages/draw_zone_card.h"
#include "pages/teams_tab.h"
#include "program_fixture.h"
#include "session/competition_session.h"
#include "support/championship.h"
#include "support/test_server.h"

namespace vb::test {
namespace {

// The password registered for the test user in the fixture's constructor and then used by open()
// to log in; the two must match.
constexpr const char* kPassword = "hoek-en-lyn";

// Builds a one-line identification of a widget for failure messages: its class name, its object
// name and the first 40 characters of its label or button text. A failing expectation then lists
// which control broke the width, not just how many did.
QString describe(const QWidget* widget) {
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(widget)) text = label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) text = button->text();
    return QStringLiteral("%1 \"%2\" \"%3\"")
        .arg(QLatin1String(widget->metaObject()->className()), widget->objectName(), text.left(40));
}

// What of the window's shown widgets breaks the width: each offending widget described.
std::vector<std::string> overflows(QWidget* window) {
    std::vector<std::string> found;
    // The window's own width is the limit, and each child's right edge is compared with it in
    // window coordinates.
    const int width = window->width();
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Hidden widgets take no room. Separate windows such as popups and tooltips have their own
        // frame and are not measured against this one.
        if (!widget->isVisible() || widget->isWindow()) continue;
        const QString what = describe(widget);
        // Maps the widget's top-right corner into the window, so the offsets of every parent are
        // counted. For example, a 120-px button at x = 300 inside a panel at x = 250 ends at 670.
        const int right = widget->mapTo(window, QPoint(widget->width(), 0)).x();
        if (right > width)
            found.push_back(QStringLiteral("%1 ends at %2").arg(what).arg(right).toStdString());
        // A scroll area showing its horizontal bar is reported even when it ends inside the
        // window, because its content is wider than the room it was given.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget);
            area && area->horizontalScrollBar()->isVisible())
            found.push_back((what + QStringLiteral(" scrolls sideways")).toStdString());
        // Cut text: a line that does not wrap, given less than its text needs.
        const auto* label = qobject_cast<QLabel*>(widget);
        // Only labels with non-empty text that do not wrap count. A wrapping label can grow
        // downwards instead, and a pixmap label has no text to cut.
        const bool oneLine = label && !label->wordWrap() && !label->text().isEmpty() && !label->pixmap();
        const bool button = qobject_cast<QAbstractButton*>(widget) &&
                            !qobject_cast<QAbstractButton*>(widget)->text().isEmpty();
        // minimumSizeHint is the width the style needs to show the whole text. Anything narrower
        // shows the text clipped or elided, so the widget is reported with both widths.
        if ((oneLine || button) && widget->width() < widget->minimumSizeHint().width())
            found.push_back(QStringLiteral("%1 is %2 wide of %3")
                                .arg(what)
                                .arg(widget->width())
                                .arg(widget->minimumSizeHint().width())
                                .toStdString());
    }
    return found;
}

// Three passes let work posted by one pass, such as a resize or a relayout after a show, run in
// the next pass before anything is measured.
void settle() {
    for (int round = 0; round < 3; ++round) QApplication::processEvents();
}

struct NarrowWindowTest : ::testing::Test {
    NarrowWindowTest() { server.addUser("anna", "scorer", kPassword); }

    // Logs in and stores the record through the sync service. It then shrinks the window to the
    // smallest allowed size before navigating, so the page is built at that width. Finally it
    // waits up to 20 s for the session to open and a tab widget to exist.
    CompetitionPage* open(const CompetitionRecord& record) {
        app.logIn("anna", kPassword, server.url());
        waitFor(app.services().sync.saveRecord(record));
        app.window().resize(AppFrame::kMinimumSize);
        app.window().navigate({Page::Kind::competition, record.id});
        auto* page = app.page<CompetitionPage>();
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->session().isOpen() && page->tabWidget(); }, 20000));
        return page;
    }

    TestServer server;
    ProgramFixture app{server.url()};
};

TEST_F(NarrowWindowTest, EveryTabOfTheChampionshipFitsInBothLanguages) {
    // Published, so the publish panel has its links, and with a long name.
    CompetitionRecord record = makeChampionship({.teams = 21});
    // A long name checks that titles and headings wrap or shrink instead of widening the page.
    record.name = "Suid-Afrikaanse Kampioenskappe vir Gestremde Oewerhengelaars 2025";
    record.competition.publish = PublishInfo{"sa-kampioenskappe", "2025-03-05T10:00:00Z", Json::object()};
    CompetitionPage* page = open(record);
    ASSERT_NE(page, nullptr);
    // Guards that the resize took effect, because every check below assumes the minimum width.
    ASSERT_EQ(app.window().width(), AppFrame::kMinimumSize.width());
    for (const char* lang : {"af", "en"}) {
        SCOPED_TRACE(lang);
        // The language is switched while the page stays open, so relayout after a change of text
        // is checked, not only a page built fresh.
        app.services().language.setLang(lang);
        for (CompetitionTab tab : {CompetitionTab::teams, CompetitionTab::draw, CompetitionTab::scoreCards,
                                   CompetitionTab::results, CompetitionTab::rules}) {
            SCOPED_TRACE(static_cast<int>(tab));
            page->showTab(tab);
            // The teams tab fills in its cards over time; measuring before cardsComplete would
            // miss cards not yet added.
            if (auto* teams = qobject_cast<TeamsTab*>(page->tabWidget())) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return teams->cardsComplete(); }, 5000));
            }
            settle();
            // Each view of a tab with a view selector (the results' teams, individuals, medals).
            auto* views = page->tabWidget()->findChild<SegmentedControl*>("resultsSegment");
            // A tab without the selector runs this loop once with views null; the results tab runs
            // it once per segment.
            for (int view = 0; view < (views ? views->count() : 1); ++view) {
                SCOPED_TRACE(view);
                if (views) {
                    QTest::mouseClick(views->button(view), Qt::LeftButton);
                    settle();
                }
                // An empty list means nothing overflowed; on failure the test output lists each
                // description.
                EXPECT_EQ(overflows(&app.window()), std::vector<std::string>{});
            }
        }
    }
}

TEST_F(NarrowWindowTest, AFreshDrawFlowsItsZoneCardsIntoColumnsAtOnce) {
    CompetitionRecord record = makeChampionship({.teams = 21, .catches = false, .substitutes = false});
    // Removing the draw order and every day's sub-zones makes the record undrawn, so the draw
    // button is offered.
    record.competition.drawOrder.reset();
    for (CompetitionDay& day : record.competition.days) day.subZones.clear();
    CompetitionPage* page = open(record);
    ASSERT_NE(page, nullptr);
    page->showTab(CompetitionTab::draw);
    settle();
    click(app.find<QAbstractButton>("drawButton"));
    // The draw is done once the session's competition has a draw order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->session().competition().drawOrder.has_value(); }, 5000));
    settle();
    const QList<DrawZoneCard*> cards = page->tabWidget()->findChildren<DrawZoneCard*>();
    ASSERT_EQ(cards.size(), 6);
    int firstLine = 0;
    // Counts the cards whose top edge equals the first card's, that is, the cards on the first
    // row.
    for (DrawZoneCard* card : cards) firstLine += card->y() == cards.front()->y() ? 1 : 0;
    // More than one card on the first row means the cards flow into columns. Fewer than six means
    // they wrap onto another row instead of one row too wide for the window.
    EXPECT_GT(firstLine, 1);
    EXPECT_LT(firstLine, 6);
    EXPECT_EQ(overflows(&app.window()), std::vector<std::string>{});
}

}  // namespace
}  // namespace vb::test
