/*
 * Builds the main window: an app bar with the brand, an optional account bar, two navigation links
 * and two segmented switches for theme and language, above a layout that holds one main widget at
 * a time. start() has the stored session read, and only once that finishes, whether it succeeded
 * or failed, does it show a page or the log-in page; before that, navigate() only records the
 * page. navigate() and closeEvent() first ask a main widget that is a LeavingPage before replacing
 * it or closing the window. Theme, language and session changes arrive as signals; retranslate()
 * and showForSession() then keep the switches and links in step with page_ and loggedIn_.
 */
#include "frame/app_frame.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QIcon>
#include <QPointer>
#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QScreen>

#include "frame/language.h"
#include "frame/page_parts.h"
#include "frame/theme.h"
#include "frame/update_banner.h"
#include "sync/accounts.h"
#include "util/chain.h"

namespace vb {
namespace {

// Height kept free for the window's title bar when the start size is bounded by the screen's
// available size.
constexpr int kTitleBarAllowance = 40;

// A small two-button switch; exactly one of the two is checked.
std::pair<QPushButton*, QPushButton*> addSegmented(QHBoxLayout* row, QWidget* parent) {
    // The group makes the two buttons exclusive, so checking one unchecks the other; it is
    // parented to `parent` so it lives as long as the bar.
    auto* group = new QButtonGroup(parent);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(0);
    QPushButton* buttons[2];
    for (int i = 0; i < 2; ++i) {
        buttons[i] = new QPushButton(parent);
        buttons[i]->setCheckable(true);
        buttons[i]->setCursor(Qt::PointingHandCursor);
        setStyleRole(buttons[i], "segment");
        setStyleRole(buttons[i], i == 0 ? "first" : "last");
        group->addButton(buttons[i]);
        pair->addWidget(buttons[i]);
    }
    row->addLayout(pair);
    // The buttons come back without text; the caller labels them (the theme pair gets its texts in
    // retranslate()).
    return {buttons[0], buttons[1]};
}

}  // namespace

AppFrame::AppFrame(AppServices& services, QWidget* parent) : QMainWindow(parent), services_(services) {
    setWindowTitle(QStringLiteral("Vangbord"));
    QIcon icon;
    // Several sizes let QIcon pick the closest one for each place the icon is drawn.
    for (int size : {32, 128, 256})
        icon.addFile(QStringLiteral(":/vangbord/icons/vangbord-%1.png").arg(size));
    setWindowIcon(icon);
    setMinimumSize(kMinimumSize);
    // On a small screen (a 1366 × 768 laptop) the first size leaves room for the title bar.
    QSize start = kStartSize;
    // screen() can be null, and then kStartSize stands. Example: with an available size of 1366 ×
    // 728, the start becomes 1280 × 688, and expandedTo() then lifts it to 1280 × 700, so the
    // minimum size wins over the screen bound.
    if (const QScreen* opensOn = screen())
        start = start.boundedTo(opensOn->availableSize() - QSize(0, kTitleBarAllowance));
    resize(start.expandedTo(kMinimumSize));

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(central);
    bar->setObjectName("appBar");
    bar->setAttribute(Qt::WA_StyledBackground);
    barLayout_ = new QHBoxLayout(bar);
    barLayout_->setContentsMargins(16, 8, 16, 8);
    barLayout_->setSpacing(10);
    brand_ = new QPushButton(QStringLiteral("Vangbord"), bar);
    brand_->setObjectName("brand");
    brand_->setCursor(Qt::PointingHandCursor);
    barLayout_->addWidget(brand_);
    barLayout_->addStretch();
    ruleSetsLink_ = makeLink(bar);
    settingsLink_ = makeLink(bar);
    barLayout_->addWidget(ruleSetsLink_);
    barLayout_->addWidget(settingsLink_);
    barLayout_->addSpacing(6);
    std::tie(lightButton_, darkButton_) = addSegmented(barLayout_, bar);
    std::tie(af_, en_) = addSegmented(barLayout_, bar);
    af_->setText(QStringLiteral("AF"));
    en_->setText(QStringLiteral("EN"));
    column->addWidget(bar);
    column->addWidget(new UpdateBanner(services_.updater, services_.language, central));

    mainLayout_ = new QVBoxLayout;
    mainLayout_->setContentsMargins(0, 0, 0, 0);
    // Stretch factor 1 gives the main area all the height the bar and banner leave.
    column->addLayout(mainLayout_, 1);
    setCentralWidget(central);

    // A default Page is home.
    connect(brand_, &QPushButton::clicked, this, [this] { navigate({}); });
    connect(ruleSetsLink_, &QPushButton::clicked, this, [this] { navigate(Page{Page::Kind::ruleSets, {}}); });
    connect(settingsLink_, &QPushButton::clicked, this, [this] { navigate(Page{Page::Kind::settings, {}}); });

    // The switches act on toggled, not only clicked: a screen reader's Toggle checks a button
    // without clicking it. retranslate() checking the current theme is no pick and stores
    // nothing; a click on the highlighted theme still picks it (stores it, leaving the system's).
    Theme& theme = services_.theme;
    for (auto [button, name] :
         {std::pair{lightButton_, ThemeName::light}, std::pair{darkButton_, ThemeName::dark}}) {
        // retranslate() checks the current theme's button; the guard turns that into a no-op
        // instead of calling theme.set().
        connect(button, &QPushButton::toggled, this, [&theme, name](bool checked) {
            if (checked && theme.current() != name) theme.set(name);
        });
        connect(button, &QPushButton::clicked, this, [&theme, name] { theme.set(name); });
    }
    connect(&theme, &Theme::changed, this, &AppFrame::retranslate);

    Language& language = services_.language;
    for (auto [button, lang] : {std::pair{af_, "af"}, std::pair{en_, "en"}})
        connect(button, &QPushButton::toggled, this, [&language, lang](bool checked) {
            // setLang() ignores the current language, so retranslate() checking its button stores
            // nothing.
            if (checked) language.setLang(lang);
        });
    connect(&language, &Language::changed, this, &AppFrame::retranslate);

    connect(&services_.accounts, &Accounts::sessionChanged, this, &AppFrame::onSessionChanged);
    // Sets the texts and checks the switches before any signal arrives; updateLinks() hides the
    // links because loggedIn_ is still false.
    retranslate();
    updateLinks();
}

void AppFrame::start(PageFactory& pages) {
    // Must be set before showForSession() runs, since that uses pages_; navigate() uses it only
    // once started_ is true.
    pages_ = &pages;
    // finally runs after success and failure alike, so a failed load still ends in a shown page,
    // chosen by whatever session() then holds.
    on(this, services_.accounts.loadSession()).finally([this](std::exception_ptr) {
        started_ = true;
        showForSession();
    });
}

void AppFrame::navigate(const Page& page) {
    // Captures the page by value because askToLeave() may call go later. If the page chooses to
    // stay, go never runs and page_ keeps its old value.
    auto go = [this, page] {
        page_ = page;
        updateLinks();
        if (started_ && loggedIn_) showMainWidget(pages_->page(page_, centralWidget()));
    };
    // Only a shown page is asked; the log-in page, or no page before start, is replaced at once.
    if (auto* leaving = dynamic_cast<LeavingPage*>(main_); leaving && started_ && loggedIn_)
        leaving->askToLeave(go);
    else
        go();
}

void AppFrame::closeEvent(QCloseEvent* event) {
    auto* leaving = dynamic_cast<LeavingPage*>(main_);
    // On the second close(), made by the callback below, mayClose_ lets the event through.
    if (mayClose_ || !leaving) return QMainWindow::closeEvent(event);
    event->ignore();
    // QPointer guards against the window being deleted before the page answers.
    leaving->askToLeave([window = QPointer<AppFrame>(this)] {
        if (!window) return;
        window->mayClose_ = true;
        window->close();
    });
}

void AppFrame::onSessionChanged() {
    const bool loggedIn = services_.accounts.session().has_value();
    // A changed name or role within a session is the account bar's and the pages' own concern.
    if (started_ && loggedIn != loggedIn_) showForSession();
}

void AppFrame::showForSession() {
    loggedIn_ = services_.accounts.session().has_value();
    updateLinks();
    // The account bar is made inside the app bar, since brand_'s parent is the bar.
    setAccountBar(loggedIn_ ? pages_->accountBar(brand_->parentWidget()) : nullptr);
    // A page recorded by navigate() while logged out is the one shown after log-in.
    showMainWidget(loggedIn_ ? pages_->page(page_, centralWidget()) : pages_->loginPage(centralWidget()));
}

// The old widget may be the sender of the click that led here, so it goes only once
// control has left it.
void AppFrame::showMainWidget(QWidget* widget) {
    if (main_) {
        main_->hide();
        main_->deleteLater();
    }
    // main_ points at the new widget at once, so a later dynamic_cast in navigate() or
    // closeEvent() sees the new page, not the one waiting for deletion.
    main_ = widget;
    mainLayout_->addWidget(main_);
    main_->show();
}

void AppFrame::closePage() {
    // Immediate delete, not deleteLater(), so the page's destructor runs now; mainWidget() is
    // nullptr afterwards.
    delete main_;
    main_ = nullptr;
}

void AppFrame::setAccountBar(QWidget* bar) {
    if (accountBar_) {
        accountBar_->hide();
        accountBar_->deleteLater();
    }
    accountBar_ = bar;
    // Placed at the first link's index: after the stretch, before the navigation links.
    if (bar) barLayout_->insertWidget(barLayout_->indexOf(ruleSetsLink_), bar);
}

void AppFrame::retranslate() {
    const Language& language = services_.language;
    ruleSetsLink_->setText(language.text("ruleSets"));
    settingsLink_->setText(language.text("settings"));
    lightButton_->setText(language.text("themeLight"));
    darkButton_->setText(language.text("themeDark"));
    (services_.theme.current() == ThemeName::dark ? darkButton_ : lightButton_)->setChecked(true);
    (language.lang() == "en" ? en_ : af_)->setChecked(true);
}

void AppFrame::updateLinks() {
    // Home and competition pages mark neither link.
    setStyleRole(ruleSetsLink_, "current", page_.kind == Page::Kind::ruleSets);
    setStyleRole(settingsLink_, "current", page_.kind == Page::Kind::settings);
    ruleSetsLink_->setVisible(loggedIn_);
    settingsLink_->setVisible(loggedIn_);
}

}  // namespace vb
