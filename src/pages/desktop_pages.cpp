/*
 * Makes the widget for each page the frame shows. The home page navigates through frame_ to
 * whatever page it is given. The competition page's back action navigates to a default-constructed
 * Page.
 */
#include "pages/desktop_pages.h"

#include "pages/account_bar.h"
#include "pages/competition_list_page.h"
#include "pages/competition_page.h"
#include "pages/login_page.h"
#include "pages/rule_sets_page.h"
#include "pages/settings_page.h"

namespace vb {

QWidget* DesktopPages::loginPage(QWidget* parent) {
    return new LoginPage(services_, parent);
}

QWidget* DesktopPages::accountBar(QWidget* parent) {
    return new AccountBar(services_, parent);
}

QWidget* DesktopPages::page(const Page& page, QWidget* parent) {
    switch (page.kind) {
        case Page::Kind::home:
            return new CompetitionListPage(
                services_, [this](const Page& next) { frame_.navigate(next); }, parent);
        case Page::Kind::competition:
            return new CompetitionPage(
                services_, page.competitionId, [this] { frame_.navigate({}); }, parent);
        case Page::Kind::ruleSets:
            return new RuleSetsPage(services_, parent);
        case Page::Kind::settings:
            return new SettingsPage(services_, parent);
    }
    // Reached only for a kind not handled above, which gets no widget.
    return nullptr;
}

}  // namespace vb
