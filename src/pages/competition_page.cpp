/*
 * Builds a competition's page: a toolbar, a read-only note, the conflicts panel, a tab bar and a
 * stack of tab widgets made on demand. The page owns a CompetitionSession that holds the record.
 * load reads the record from the store, downloads it when it is missing, opens the session and
 * then shows the first tab. setStatus decides which widgets show through the loading, downloading,
 * downloadFailed and open states, and showTab does nothing until the page is open. Undo and redo
 * go through the session by buttons, shortcuts and an application event filter that keeps text
 * fields from taking the keys. A read-only session gets no publish panel and no undo, and a
 * PointerGuard blocks pointer input in its tabs.
 */
#include "pages/competition_page.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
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

#include "frame/confirm.h"
#include "frame/language.h"
#include "frame/page_parts.h"
#include "frame/theme.h"
#include "model/vocabulary.h"
#include "session/competition_session.h"
#include "pages/conflicts_panel.h"
#include "pages/draw_tab.h"
#include "pages/publish_panel.h"
#include "pages/results_tab.h"
#include "pages/rules_tab.h"
#include "pages/score_cards_tab.h"
#include "pages/teams_tab.h"
#include "store/competition_store.h"
#include "util/chain.h"
#include "sync/sync_engine.h"
#include "controls/wrap_row.h"

namespace vb {
namespace {

// The order here sets the button order. tabButtons_ is indexed by position in this array, while
// tabAreas_ is indexed by the enum's value.
constexpr std::array kTabs{CompetitionTab::teams, CompetitionTab::draw, CompetitionTab::scoreCards,
                           CompetitionTab::results, CompetitionTab::rules};

// The key serves as the translation key of the tab's text and as the suffix of the object names
// "tab:<key>" and "tab-<key>".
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
    // The empty key is for a value outside the enum.
    return "";
}

QWidget* makeTab(CompetitionTab tab, AppServices& services, CompetitionSession& session, QWidget* parent) {
    switch (tab) {
        case CompetitionTab::teams:
            return new TeamsTab(services, session, parent);
        case CompetitionTab::draw:
            return new DrawTab(services, session, parent);
        case CompetitionTab::scoreCards:
            return new ScoreCardsTab(services, session, parent);
        case CompetitionTab::results:
            return new ResultsTab(services, session, parent);
        case CompetitionTab::rules:
            return new RulesTab(services, session, parent);
    }
    return nullptr;
}

// On a viewer's page the input controls of the tabs ignore the pointer (the keyboard can
// still walk them and read them; their changes do nothing).
class PointerGuard : public QObject {
  public:
    // The filter is installed on the application, so it sees events for every widget. It is
    // deleted with its parent, which also removes the filter.
    PointerGuard(QWidget* area, QObject* parent) : QObject(parent), area_(area) {
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only button presses, releases, double clicks and the wheel are checked; keys and all
        // other events pass.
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
        // Events for widgets outside the tab area go on unchanged.
        if (!widget || !area_->isAncestorOf(widget)) return false;
        // The loop walks from the target up to the area, so a click on an inner part of an input,
        // such as a spin box's edit, counts as well.
        for (QWidget* w = widget; w && w != area_; w = w->parentWidget())
            if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QTextEdit*>(w) ||
                qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w)) {
                // A wheel goes on to scroll the page.
                if (event->type() == QEvent::Wheel) event->ignore();
                // Returning true stops the event from reaching the control.
                return true;
            }
        return false;
    }

  private:
    QWidget* area_;
};

// The competition's name: it asks for the width of one line and wraps only when the toolbar
// has less.
class NameHeading : public QLabel {
  public:
    using QLabel::QLabel;
    // The hint asks for the width of the text on one line plus its margins; the height comes from
    // QLabel. Word wrap breaks the text only when the layout gives less.
    QSize sizeHint() const override {
        QSize hint = QLabel::sizeHint();
        hint.setWidth(fontMetrics().horizontalAdvance(text()) + contentsMargins().left() +
                      contentsMargins().right() + 2 * margin());
        return hint;
    }
};

}  // namespace

CompetitionPage::CompetitionPage(AppServices& services, std::string id, std::function<void()> back,
                                 QWidget* parent)
    : QWidget(parent),
      services_(services),
      back_(std::move(back)),
      session_(std::make_unique<CompetitionSession>(services.sync, services.accounts, std::move(id))) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // content_ holds everything that refers to the session, so the destructor can delete it before
    // session_.
    content_ = new QWidget(this);
    content_->setObjectName("pageBody");
    outer->addWidget(content_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(24, 16, 24, 0);
    column->setSpacing(10);

    // A narrow window puts the publish panel and the saving state on a line of their own.
    auto* toolbar = new WrapRow(12, 8);
    backButton_ = new QPushButton(content_);
    backButton_->setObjectName("back");
    auto* titleBlock = new QWidget(content_);
    auto* titles = new QVBoxLayout(titleBlock);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(0);
    heading_ = new NameHeading(titleBlock);
    setStyleRole(heading_, "heading");
    heading_->setWordWrap(true);
    heading_->setObjectName("competitionName");
    heading_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    section_ = makeLabel(titleBlock, "muted");
    section_->setObjectName("sectionLabel");
    setStyleRole(section_, "small");
    titles->addWidget(heading_);
    titles->addWidget(section_);
    statusNote_ = makeLabel(content_, "muted", true);
    statusNote_->setObjectName("statusNote");
    undo_ = new QPushButton(QStringLiteral("↶"), content_);
    undo_->setObjectName("undo");
    redo_ = new QPushButton(QStringLiteral("↷"), content_);
    redo_->setObjectName("redo");
    saving_ = makeLabel(content_, "muted");
    saving_->setObjectName("savingState");
    setStyleRole(saving_, "small");
    toolbar->addWidget(backButton_);
    toolbar->addWidget(titleBlock);
    toolbar->addWidget(statusNote_);
    // In read-only mode publish_ stays null, which the later checks rely on. The undo and redo
    // buttons are created but hidden and never placed in the toolbar.
    if (!session_->readOnly()) {
        publish_ = new PublishPanel(services_, *session_, content_);
        toolbar->addWidget(publish_, true);
        toolbar->addWidget(undo_, true);
        toolbar->addWidget(redo_, true);
    } else {
        undo_->hide();
        redo_->hide();
    }
    toolbar->addWidget(saving_, true);
    column->addLayout(toolbar);

    readOnlyNote_ = makeLabel(content_, "muted", true);
    readOnlyNote_->setObjectName("readOnly");
    setStyleRole(readOnlyNote_, "small");
    column->addWidget(readOnlyNote_);
    column->addWidget(new ConflictsPanel(services_, *session_, content_));

    tabBar_ = new QWidget(content_);
    tabBar_->setObjectName("tabBar");
    auto* tabRow = new QHBoxLayout(tabBar_);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(4);
    for (std::size_t i = 0; i < kTabs.size(); ++i) {
        auto* button = new QPushButton(tabBar_);
        button->setObjectName(QStringLiteral("tab:") + QLatin1String(tabKey(kTabs[i])));
        button->setCheckable(true);
        // Auto-exclusive buttons in the same row keep exactly one tab checked.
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
    // The guard is parented to the page and lasts as long as the page.
    if (session_->readOnly()) new PointerGuard(tabStack_, this);

    connect(backButton_, &QPushButton::clicked, this, [this] { back_(); });
    // The heading is redrawn only when the whole record or its details change.
    connect(session_.get(), &CompetitionSession::changed, this, [this](const SessionChange& change) {
        if (change.whole || change.details) updateHeading();
    });
    connect(session_.get(), &CompetitionSession::saveStateChanged, this, &CompetitionPage::updateSaving);
    connect(session_.get(), &CompetitionSession::undoChanged, this, &CompetitionPage::updateUndo);
    connect(undo_, &QPushButton::clicked, this, [this] { takeBack(true); });
    connect(redo_, &QPushButton::clicked, this, [this] { takeBack(false); });
    if (!session_->readOnly()) {
        // WidgetWithChildrenShortcut makes the shortcuts work only when focus is inside this page.
        // Both Ctrl+Shift+Z and Ctrl+Y redo.
        const auto shortcut = [this](const QKeySequence& keys, bool undoing) {
            auto* made = new QShortcut(keys, this, [this, undoing] { takeBack(undoing); });
            made->setContext(Qt::WidgetWithChildrenShortcut);
        };
        shortcut(QKeySequence::Undo, true);
        shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), false);
        shortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), false);
        // Text fields keep Ctrl+Z for their own text: here it takes back the edit instead.
        qApp->installEventFilter(this);
    }
    // A keystroke after leaving a field is a new step.
    connect(qApp, &QApplication::focusChanged, this, [this] { session_->endTyping(); });
    // Deleted on the website: nothing is left to show.
    connect(session_.get(), &CompetitionSession::removed, this, [this] { back_(); });
    connect(&services_.language, &Language::changed, this, &CompetitionPage::retranslate);
    // Starting in the loading state hides the tabs and the toolbar extras until load finishes.
    setStatus(Status::loading);
    retranslate();
    load();
}

bool CompetitionPage::eventFilter(QObject* watched, QEvent* event) {
    // ShortcutOverride is where a focused widget claims a key before shortcuts are matched. Only
    // widgets inside this page are considered.
    if (event->type() != QEvent::ShortcutOverride) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !isAncestorOf(widget)) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    // Besides the platform's Undo and Redo keys, Ctrl+Shift+Z and Ctrl+Y are compared directly,
    // matching the three shortcuts made in the constructor.
    if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
        pressed == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z) || pressed == QKeySequence(Qt::CTRL | Qt::Key_Y)) {
        // Not taken as a key by the field: the page's shortcut runs.
        event->ignore();
        return true;
    }
    return false;
}

void CompetitionPage::takeBack(bool undoing) {
    CompetitionSession& session = *session_;
    // With nothing to undo or redo, neither the confirmation nor the action runs.
    if (undoing ? !session.canUndo() : !session.canRedo()) return;
    // The QPointer lets the action do nothing if the page is gone before a confirmation is
    // answered.
    auto act = [page = QPointer<CompetitionPage>(this), undoing] {
        if (!page) return;
        // A field being typed in keeps its text against the record: leaving it first lets it
        // show what the undo brings back.
        QWidget* field = QApplication::focusWidget();
        const bool inPage = field && page->isAncestorOf(field);
        // Clearing the focus also emits focusChanged, which ends the session's typing step before
        // the undo runs.
        if (inPage) field->clearFocus();
        undoing ? page->session_->undo() : page->session_->redo();
        if (inPage && field) field->setFocus(Qt::OtherFocusReason);
    };
    // When the step would overwrite another scorer's value, the user is asked first, and act runs
    // only if they confirm.
    if (undoing ? session.undoReplacesOthers() : session.redoReplacesOthers())
        ConfirmBox(this, services_.language, services_.language.text("undoReplacesOther"), act);
    else
        act();
}

void CompetitionPage::askToLeave(std::function<void()> leave) {
    // Waiting edits go to the sync engine as the session ends; only after a failed save is
    // there something to try again and, failing that, to ask about.
    if (!session_->saveFailure()) return leave();
    // A failed save is tried again. Success leaves at once; another failure asks whether to
    // discard the unsaved edits.
    on(this, session_->saveNow()).finally([this, leave](std::exception_ptr failure) {
        if (!failure) return leave();
        ConfirmBox(this, services_.language, services_.language.text("discardUnsaved"), [this, leave] {
            session_->discardUnsaved();
            leave();
        });
    });
}

CompetitionPage::~CompetitionPage() {
    // The tabs and the publish panel refer to the state: they go first.
    delete content_;
}

void CompetitionPage::load() {
    using Loaded = std::optional<CompetitionRecord>;
    // This reference points into the session; the lambda takes its own copy of the id.
    const std::string& id = session_->id();
    on(this, services_.store.get(id))
        .then([this, id](Loaded record) {
            // A stored record passes straight on. A missing one is downloaded, and the status note
            // says so meanwhile.
            if (record) return QtFuture::makeReadyFuture(std::move(record));
            setStatus(Status::downloading);
            return services_.sync.downloadRecord(id);
        })
        .always([this](const QFuture<Loaded>& done) {
            // A store failure, a download failure or a download that yields no record all end in
            // downloadFailed.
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
            // The session must be open before opened(), which reads the session's competition.
            session_->open(std::move(*record));
            opened();
        });
}

void CompetitionPage::opened() {
    const Competition& competition = session_->competition();
    // If any day has sub-zones the page starts on Score cards, otherwise on Teams.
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
    // The note is muted while downloading and styled as an error after a failed download.
    setStyleRole(statusNote_, "muted", status != Status::downloadFailed);
    setStyleRole(statusNote_, "error", status == Status::downloadFailed);
    if (publish_) publish_->setVisible(open);
    saving_->setVisible(open && !session_->readOnly());
    readOnlyNote_->setVisible(open && session_->readOnly());
    tabBar_->setVisible(open);
    tabStack_->setVisible(open);
    // updateHeading returns early until the session is open, so loading shows no name.
    updateHeading();
    retranslate();
}

void CompetitionPage::showTab(CompetitionTab tab) {
    if (status_ != Status::open) return;
    // The check is also true when no tab widget exists yet, so the first call after opening builds
    // a tab even when tab_ already equals the one asked for.
    const bool changed = tab != tab_ || !tabWidget_;
    tab_ = tab;
    for (std::size_t i = 0; i < kTabs.size(); ++i) {
        // The blocker stops setChecked's toggled signal from calling showTab again.
        const QSignalBlocker quiet(tabButtons_[i]);
        tabButtons_[i]->setChecked(kTabs[i] == tab);
    }
    // For the tab already shown, only the buttons are brought back in line.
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
        QWidget* made = makeTab(tab, services_, *session_, area->viewport());
        made->setObjectName(QStringLiteral("tab-") + QLatin1String(tabKey(tab)));
        area->setWidget(made);
        tabStack_->addWidget(area);
    }
    QScrollArea*& draw = tabAreas_[static_cast<std::size_t>(CompetitionTab::draw)];
    tabStack_->setCurrentWidget(area);
    tabWidget_ = area->widget();
    // Leaving Draw discards its area, so the next visit builds a new Draw tab. Showing Draw itself
    // keeps it.
    if (draw && tab != CompetitionTab::draw) {
        discardWidget(draw);
        draw = nullptr;
    }
}

void CompetitionPage::updateHeading() {
    if (!session_->isOpen()) return;
    heading_->setText(qtText(session_->record().name));
    const QString section = qtText(sectionLabel(session_->competition(), services_.language.lang()));
    section_->setText(section);
    // Visibility also depends on the status, because the text can change before the page is open.
    section_->setVisible(status_ == Status::open && !section.isEmpty());
}

void CompetitionPage::updateSaving() {
    const Language& language = services_.language;
    const auto& failure = session_->saveFailure();
    // A save failure takes precedence over pending edits: with both, the line shows "notSaved" and
    // the reason.
    saving_->setText(failure                ? language.text("notSaved", {{"reason", *failure}})
                     : session_->pending() ? language.text("saving")
                                         : language.text("saved"));
    setStyleRole(saving_, "muted", !failure);
    setStyleRole(saving_, "error", failure.has_value());
}

void CompetitionPage::updateUndo() {
    const Language& language = services_.language;
    const auto describe = [&](QPushButton* button, bool can, const char* plain, const char* what,
                              const EditLabel* label) {
        // The label is dereferenced only when can is true; it is null otherwise.
        const QString text = can ? language.text(what, {{"what", stdText(language.text(label->key, label->values))}})
                                 : language.text(plain);
        button->setEnabled(can);
        button->setToolTip(text);
        button->setAccessibleName(text);
    };
    const CompetitionSession& session = *session_;
    describe(undo_, session.canUndo(), "undo", "undoWhat", session.canUndo() ? &session.undoLabel() : nullptr);
    describe(redo_, session.canRedo(), "redo", "redoWhat", session.canRedo() ? &session.redoLabel() : nullptr);
}

void CompetitionPage::retranslate() {
    const Language& language = services_.language;
    backButton_->setText(QStringLiteral("← ") + language.text("back"));
    statusNote_->setText(status_ == Status::downloading      ? language.text("downloading")
                         : status_ == Status::downloadFailed ? language.text("downloadFailed")
                                                             : QString());
    readOnlyNote_->setText(language.text("readOnly"));
    for (std::size_t i = 0; i < kTabs.size(); ++i) tabButtons_[i]->setText(language.text(tabKey(kTabs[i])));
    // These three calls redraw their own texts, which also depend on the language.
    updateHeading();
    updateSaving();
    updateUndo();
}

}  // namespace vb
