#include "pages/desktop_pages.h"

#include "pages/account_bar.h"
#include "pages/competition_list_page.h"
#include "pages/competition_page.h"
#include "pages/login_page.h"
#include "pages/rule_sets_page.h"
#include "pages/settings_page.h"

namespace vb {

QWidget* DesktopPages::loginPage() {
    return new LoginPage(services_);
}

QWidget* DesktopPages::accountBar() {
    return new AccountBar(services_);
}

QWidget* DesktopPages::page(const Page& page) {
    switch (page.kind) {
        case Page::Kind::home:
            return new CompetitionListPage(services_, [this](const Page& next) { frame_.navigate(next); });
        case Page::Kind::competition:
            return new CompetitionPage(services_, page.competitionId, [this] { frame_.navigate({}); });
        case Page::Kind::ruleSets:
            return new RuleSetsPage(services_);
        case Page::Kind::settings:
            return new SettingsPage(services_);
    }
    return nullptr;
}

}  // namespace vb
