#include "pages/competition_page.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <optional>

#include "frame/language.h"
#include "frame/page_parts.h"
#include "frame/theme.h"
#include "model/vocabulary.h"
#include "pages/competition_state.h"
#include "pages/draw_tab.h"
#include "pages/publish_panel.h"
#include "pages/results_tab.h"
#include "pages/rules_tab.h"
#include "pages/score_cards_tab.h"
#include "pages/teams_tab.h"
#include "store/competition_store.h"
#include "util/chain.h"
#include "sync/sync_engine.h"

namespace vb {
namespace {

constexpr std::array kTabs{CompetitionTab::teams, CompetitionTab::draw, CompetitionTab::scoreCards,
                           CompetitionTab::results, CompetitionTab::rules};

const char* tabKey(CompetitionTab tab) {
    switch (tab) {
        case CompetitionTab::teams:
            return "teams";
        case CompetitionTab::draw:
            return "draw";
        case CompetitionTab::scoreCards:
            return "scoreCards";
        case CompetitionTab::results:
            return "results";
        case CompetitionTab::rules:
            return "rules";
    }
    return "";
}

QWidget* makeTab(CompetitionTab tab, AppServices& services, CompetitionState& state, QWidget* parent) {
    switch (tab) {
        case CompetitionTab::teams:
            return new TeamsTab(services, state, parent);
        case CompetitionTab::draw:
            return new DrawTab(services, state, parent);
        case CompetitionTab::scoreCards:
            return new ScoreCardsTab(services, state, parent);
        case CompetitionTab::results:
            return new ResultsTab(services, state, parent);
        case CompetitionTab::rules:
            return new RulesTab(services, state, parent);
    }
    return nullptr;
}

// On a viewer's page the input controls of the tabs ignore the pointer (the keyboard can
// still walk them and read them; their changes do nothing).
class PointerGuard : public QObject {
  public:
    PointerGuard(QWidget* area, QObject* parent) : QObject(parent), area_(area) {
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
                break;
            default:
                return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !area_->isAncestorOf(widget)) return false;
        for (QWidget* w = widget; w && w != area_; w = w->parentWidget())
            if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QTextEdit*>(w) ||
                qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w)) {
                // A wheel goes on to scroll the page.
                if (event->type() == QEvent::Wheel) event->ignore();
                return true;
            }
        return false;
    }

  private:
    QWidget* area_;
};

}  // namespace

CompetitionPage::CompetitionPage(AppServices& services, std::string id, std::function<void()> back,
                                 QWidget* parent)
    : QWidget(parent),
      services_(services),
      back_(std::move(back)),
      state_(std::make_unique<CompetitionState>(services, std::move(id))) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    content_ = new QWidget(this);
    content_->setObjectName("pageBody");
    outer->addWidget(content_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(24, 16, 24, 0);
    column->setSpacing(10);

    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(12);
    backButton_ = new QPushButton(content_);
    backButton_->setObjectName("back");
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    heading_ = makeLabel(content_, "heading");
    heading_->setObjectName("competitionName");
    heading_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    section_ = makeLabel(content_, "muted");
    section_->setObjectName("sectionLabel");
    setStyleRole(section_, "small");
    titles->addWidget(heading_);
    titles->addWidget(section_);
    statusNote_ = makeLabel(content_, "muted", true);
    statusNote_->setObjectName("statusNote");
    saving_ = makeLabel(content_, "muted");
    saving_->setObjectName("savingState");
    setStyleRole(saving_, "small");
    toolbar->addWidget(backButton_, 0, Qt::AlignTop);
    toolbar->addLayout(titles);
    toolbar->addWidget(statusNote_, 1);
    toolbar->addStretch(0);
    if (!state_->readOnly()) {
        publish_ = new PublishPanel(services_, *state_, content_);
        toolbar->addWidget(publish_);
    }
    toolbar->addWidget(saving_);
    column->addLayout(toolbar);

    readOnlyNote_ = makeLabel(content_, "muted", true);
    readOnlyNote_->setObjectName("readOnly");
    setStyleRole(readOnlyNote_, "small");
    column->addWidget(readOnlyNote_);

    tabBar_ = new QWidget(content_);
    tabBar_->setObjectName("tabBar");
    auto* tabRow = new QHBoxLayout(tabBar_);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(4);
    for (std::size_t i = 0; i < kTabs.size(); ++i) {
        auto* button = new QPushButton(tabBar_);
        button->setObjectName(QStringLiteral("tab:") + QLatin1String(tabKey(kTabs[i])));
        button->setCheckable(true);
        button->setAutoExclusive(true);
        setStyleRole(button, "tab");
        // A screen reader's Toggle checks the button without clicking it.
        connect(button, &QPushButton::toggled, this, [this, tab = kTabs[i]](bool checked) {
            if (checked) showTab(tab);
        });
        tabRow->addWidget(button);
        tabButtons_[i] = button;
    }
    tabRow->addStretch(1);
    column->addWidget(tabBar_);

    tabStack_ = new QStackedWidget(content_);
    tabStack_->setObjectName("tabArea");
    column->addWidget(tabStack_, 1);
    // Takes the height while there is no tab (downloading), so the toolbar stays on top.
    column->addStretch(0);
    if (state_->readOnly()) new PointerGuard(tabStack_, this);

    connect(backButton_, &QPushButton::clicked, this, [this] { back_(); });
    connect(state_.get(), &CompetitionState::changed, this, &CompetitionPage::updateHeading);
    connect(state_.get(), &CompetitionState::pendingChanged, this, &CompetitionPage::updateSaving);
    // Deleted on the website: nothing is left to show.
    connect(state_.get(), &CompetitionState::removed, this, [this] { back_(); });
    connect(&services_.language, &Language::changed, this, &CompetitionPage::retranslate);
    setStatus(Status::loading);
    retranslate();
    load();
}

CompetitionPage::~CompetitionPage() {
    // The tabs and the publish panel refer to the state: they go first.
    delete content_;
}

void CompetitionPage::load() {
    using Loaded = std::optional<CompetitionRecord>;
    const std::string& id = state_->id();
    on(this, services_.store.get(id))
        .then([this, id](Loaded record) {
            if (record) return QtFuture::makeReadyFuture(std::move(record));
            setStatus(Status::downloading);
            return services_.sync.downloadRecord(id);
        })
        .always([this](const QFuture<Loaded>& done) {
            Loaded record;
            try {
                rethrowFailure(done);
                record = done.result();
            } catch (const std::exception&) {
            }
            if (!record) {
                setStatus(Status::downloadFailed);
                return;
            }
            state_->open(std::move(*record));
            opened();
        });
}

void CompetitionPage::opened() {
    const Competition& competition = state_->competition();
    const bool drawn = std::any_of(competition.days.begin(), competition.days.end(),
                                   [](const CompetitionDay& day) { return !day.subZones.empty(); });
    setStatus(Status::open);
    showTab(drawn ? CompetitionTab::scoreCards : CompetitionTab::teams);
}

void CompetitionPage::setStatus(Status status) {
    status_ = status;
    const bool open = status == Status::open;
    heading_->setVisible(open);
    section_->setVisible(open && !section_->text().isEmpty());
    statusNote_->setVisible(status == Status::downloading || status == Status::downloadFailed);
    setStyleRole(statusNote_, "muted", status != Status::downloadFailed);
    setStyleRole(statusNote_, "error", status == Status::downloadFailed);
    if (publish_) publish_->setVisible(open);
    saving_->setVisible(open && !state_->readOnly());
    readOnlyNote_->setVisible(open && state_->readOnly());
    tabBar_->setVisible(open);
    tabStack_->setVisible(open);
    updateHeading();
    retranslate();
}

void CompetitionPage::showTab(CompetitionTab tab) {
    if (status_ != Status::open) return;
    const bool changed = tab != tab_ || !tabWidget_;
    tab_ = tab;
    for (std::size_t i = 0; i < kTabs.size(); ++i) {
        const QSignalBlocker quiet(tabButtons_[i]);
        tabButtons_[i]->setChecked(kTabs[i] == tab);
    }
    if (!changed) return;
    // Tabs stay once made, so coming back is instant and keeps the place; they catch up with
    // changes when shown again. The Draw tab goes when left: its undo lives only while it is
    // shown.
    const auto index = static_cast<std::size_t>(tab);
    QScrollArea*& area = tabAreas_[index];
    if (!area) {
        area = new QScrollArea(tabStack_);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        // Made in place: moved in afterwards, every widget of the tab would take the style again.
        QWidget* made = makeTab(tab, services_, *state_, area->viewport());
        made->setObjectName(QStringLiteral("tab-") + QLatin1String(tabKey(tab)));
        area->setWidget(made);
        tabStack_->addWidget(area);
    }
    QScrollArea*& draw = tabAreas_[static_cast<std::size_t>(CompetitionTab::draw)];
    tabStack_->setCurrentWidget(area);
    tabWidget_ = area->widget();
    if (draw && tab != CompetitionTab::draw) {
        discardWidget(draw);
        draw = nullptr;
    }
}

void CompetitionPage::updateHeading() {
    if (!state_->isOpen()) return;
    heading_->setText(qtText(state_->record().name));
    const QString section = qtText(sectionLabel(state_->competition(), services_.language.lang()));
    section_->setText(section);
    section_->setVisible(status_ == Status::open && !section.isEmpty());
}

void CompetitionPage::updateSaving() {
    saving_->setText(services_.language.text(state_->pending() ? "saving" : "saved"));
}

void CompetitionPage::retranslate() {
    const Language& language = services_.language;
    backButton_->setText(QStringLiteral("← ") + language.text("back"));
    statusNote_->setText(status_ == Status::downloading      ? language.text("downloading")
                         : status_ == Status::downloadFailed ? language.text("downloadFailed")
                                                             : QString());
    readOnlyNote_->setText(language.text("readOnly"));
    for (std::size_t i = 0; i < kTabs.size(); ++i) tabButtons_[i]->setText(language.text(tabKey(kTabs[i])));
    updateHeading();
    updateSaving();
}

}  // namespace vb
