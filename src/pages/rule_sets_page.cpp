/*
 * Drives the library page, whose body switches between a list of rule-set cards and the editor of
 * one library rule set. reload fetches the list from the store, and a generation counter lets only
 * the newest answer land; store notices for the library id and closing the editor both call it.
 * Edits come in through changeOpen, replace open_, and restart a single-shot timer. When the timer
 * fires, the editor is left or the page is destroyed, saveNow hands the rule set to sync and lists
 * again. Import reads the file off the UI thread, lists afresh, picks a free id, saves and opens
 * the editor.
 */
#include "pages/rule_sets_page.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "frame/confirm.h"
#include "frame/language.h"
#include "frame/theme.h"
#include "pages/rule_set_files.h"
#include "pages/rules_editor.h"
#include "store/competition_store.h"
#include "util/chain.h"
#include "sync/sync_engine.h"

namespace vb {

// Wide enough for two columns of the editor's cards.
RuleSetsPage::RuleSetsPage(AppServices& services, QWidget* parent)
    : ScrollPage(parent, 1100), services_(services) {
    // Single shot and restarted by each change, so a burst of edits ends in one save after the
    // last of them.
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(kEditSaveDelayMs);
    connect(&saveTimer_, &QTimer::timeout, this, &RuleSetsPage::saveNow);
    // Notices about other stored documents are ignored; only the library's triggers a fresh list.
    services_.sync.onStoreChange(this, [this](const std::string& id) {
        if (id == kLibraryId) reload();
    });
    connect(&services_.language, &Language::changed, this, &RuleSetsPage::retranslate);
    // The built-in rows show at once; the library's own rows follow when the first listing
    // answers.
    showList();
    reload();
}

RuleSetsPage::~RuleSetsPage() {
    // A change still waiting for the timer is handed to sync before the page goes.
    saveNow();
}

void RuleSetsPage::reload() {
    // Each call takes a new generation: after two calls that take 1 and 2, a late answer to call 1
    // finds 2 current and is dropped.
    const unsigned generation = ++loadGeneration_;
    on(this, services_.store.listRuleSets())
        .then([this, generation](std::vector<RuleSet> library) {
            if (generation != loadGeneration_) return;  // a newer list is on its way
            // A save and its store notice both list again: an unchanged list keeps its rows, and
            // with them the button the user may be pressing.
            if (rows_ && library == library_) return;
            library_ = std::move(library);
            // While the editor is open, only library_ is updated; closeEditor builds the list from
            // it.
            if (!open_) showList();
        })
        .finally([this](std::exception_ptr failure) {
            // The error label exists only in the list view, so a failure while editing is not
            // shown.
            if (failure && !open_) {
                error_->setText(failureText(failure));
                error_->show();
            }
        });
}

void RuleSetsPage::clearBody() {
    // The pointers are cleared first, so retranslate and setImportError never reach widgets that
    // are about to go.
    heading_ = hint_ = error_ = nullptr;
    import_ = back_ = exportOpen_ = nullptr;
    rows_ = nullptr;
    editor_ = nullptr;
    QWidget* column = body()->parentWidget();
    // Every direct child of the column is hidden at once and deleted later, so a button whose
    // click led here can finish its handler.
    for (QWidget* child : column->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    while (QLayoutItem* item = body()->takeAt(0)) delete item;
}

// Built-in rule sets are listed first, then the library's, each as a card built by makeRow.
void RuleSetsPage::showList() {
    clearBody();
    QWidget* column = body()->parentWidget();
    auto* toolbar = new QHBoxLayout;
    heading_ = makeLabel(column, "heading");
    heading_->setObjectName("ruleSetsHeading");
    import_ = makeButton(column);
    import_->setObjectName("importRules");
    toolbar->addWidget(heading_, 1);
    toolbar->addWidget(import_);
    body()->addLayout(toolbar);
    hint_ = makeLabel(column, "muted", true);
    body()->addWidget(hint_);
    error_ = makeLabel(column, "error", true);
    error_->setObjectName("importError");
    body()->addWidget(error_);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(8);
    body()->addLayout(rows_);
    for (const RuleSet& rules : builtInRuleSets()) rows_->addWidget(makeRow(rules, true));
    for (const RuleSet& rules : library_) rows_->addWidget(makeRow(rules, false));
    // Each click opens a new chooser; the chosen path goes straight to importFile.
    connect(import_, &QPushButton::clicked, this, [this] {
        chooseRuleSetFile(this, services_.language.text("importRules"),
                          [this](const QString& path) { importFile(path); });
    });
    retranslate();
}

QWidget* RuleSetsPage::makeRow(const RuleSet& rules, bool builtIn) {
    const Language& language = services_.language;
    QFrame* card = makeCard(body()->parentWidget());
    // The card is named after the rule set's id, so each row can be found by its id.
    card->setObjectName(qtText("row:" + rules.id()));
    auto* line = new QHBoxLayout;
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    QLabel* name = makeLabel(card, "strong");
    name->setObjectName("rowName");
    name->setText(qtText(rules.name()));
    QLabel* version = makeLabel(card, "muted");
    version->setText(QStringLiteral("(") + qtText(rules.version()) + ')');
    title->addWidget(name);
    title->addWidget(version);
    title->addStretch();
    text->addLayout(title);

    auto* facts = new QHBoxLayout;
    facts->setSpacing(0);
    // The facts read as the built-in or custom word, followed by the effectiveFrom text only when
    // that member is a string.
    QString kind = language.text(builtIn ? "builtIn" : "custom");
    if (const Json* from = rules.find("effectiveFrom"); from && from->is_string())
        kind +=
            QStringLiteral(" · ") + language.text("effectiveFrom") + ' ' + qtText(from->get<std::string>());
    QLabel* kindLabel = makeLabel(card, "muted");
    kindLabel->setObjectName("rowFacts");
    setStyleRole(kindLabel, "small");
    kindLabel->setText(kind);
    facts->addWidget(kindLabel);
    // Each row validates its rule set; any issue at all adds the issues marker.
    if (!validateRuleSet(rules).empty()) {
        QLabel* issues = makeLabel(card, "error");
        issues->setObjectName("hasIssues");
        setStyleRole(issues, "small");
        issues->setText(QStringLiteral(" · ") + language.text("hasIssues"));
        facts->addWidget(issues);
    }
    facts->addStretch();
    text->addLayout(facts);
    line->addLayout(text, 1);

    // Every row has the same buttons: the name tells a screen reader's user which row.
    const auto addButton = [&](const char* key, const char* role, auto action) {
        // Each action captures the row's rule set by value, so it still acts on that rule set
        // after library_ has been replaced.
        QPushButton* button = makeButton(card, role);
        button->setObjectName(key);
        button->setText(language.text(key));
        button->setAccessibleDescription(qtText(rules.name()));
        connect(button, &QPushButton::clicked, this, action);
        line->addWidget(button);
    };
    // Built-in rows get only duplicate and export; edit and delete are for the library's own rule
    // sets.
    if (!builtIn) addButton("edit", nullptr, [this, rules] { showEditor(rules); });
    addButton("duplicate", nullptr, [this, rules] { duplicate(rules); });
    addButton("exportRules", nullptr, [this, rules] { exportRuleSet(rules); });
    if (!builtIn) addButton("delete", "danger", [this, rules] { askDelete(rules); });
    // The row's line goes under the texts inside the card's own layout, which must be a vertical
    // box.
    static_cast<QVBoxLayout*>(card->layout())->addLayout(line);
    return card;
}

void RuleSetsPage::showEditor(RuleSet rules) {
    // A change of the rule set open before still gets saved before open_ is replaced.
    saveNow();
    // The import message is cleared while its label still exists, so it does not come back with
    // the list.
    setImportError(std::nullopt);
    open_ = std::move(rules);
    clearBody();
    QWidget* column = body()->parentWidget();
    auto* toolbar = new QHBoxLayout;
    back_ = makeButton(column);
    back_->setObjectName("back");
    heading_ = makeLabel(column, "heading");
    heading_->setObjectName("ruleSetName");
    exportOpen_ = makeButton(column);
    exportOpen_->setObjectName("exportRules");
    toolbar->addWidget(back_);
    toolbar->addWidget(heading_, 1);
    toolbar->addWidget(exportOpen_);
    body()->addLayout(toolbar);
    hint_ = makeLabel(column, "muted", true);
    body()->addWidget(hint_);
    editor_ = new RulesEditor(
        services_.language, [this](const RulesEditor::RulesChange& change) { changeOpen(change); }, column);
    // The editor starts from the rule set and its current issues; later changes come back through
    // changeOpen.
    editor_->setRuleSet(*open_, validateRuleSet(*open_));
    body()->addWidget(editor_);
    connect(back_, &QPushButton::clicked, this, &RuleSetsPage::closeEditor);
    // Export takes the open rule set as edited, including changes the timer has not saved yet.
    connect(exportOpen_, &QPushButton::clicked, this, [this] {
        if (open_) exportRuleSet(*open_);
    });
    retranslate();
}

// Nothing happens without an open rule set. The change gets the rule set by value and its result
// replaces open_, after which the editor and heading show it.
void RuleSetsPage::changeOpen(const std::function<RuleSet(RuleSet)>& change) {
    if (!open_) return;
    open_ = change(std::move(*open_));
    savePending_ = true;
    // Starting a running timer starts it over, which gives the delay from the last change.
    saveTimer_.start();
    if (editor_) editor_->setRuleSet(*open_, validateRuleSet(*open_));
    if (heading_) heading_->setText(qtText(open_->name()));
}

void RuleSetsPage::saveNow() {
    // Stopped first, so a timeout already due cannot save the same change a second time.
    saveTimer_.stop();
    if (!savePending_ || !open_) return;
    // Cleared before the save is sent, so a change made while it is under way sets it again and is
    // saved later.
    savePending_ = false;
    // A rule set with issues is kept all the same; the list marks it.
    on(this, services_.sync.saveLibraryRuleSet(*open_)).finally([this](std::exception_ptr) { reload(); });
}

// Any waiting change is saved before the rule set is closed; the list is drawn from what was last
// listed, then listed again.
void RuleSetsPage::closeEditor() {
    saveNow();
    open_.reset();
    showList();
    reload();
}

void RuleSetsPage::duplicate(const RuleSet& rules) {
    // The copy gets a new id and the localized copy word in its name; once saved, the list is
    // reloaded and the copy opens in the editor.
    RuleSet copy = duplicatedRuleSet(rules, stdText(services_.language.text("copy")));
    on(this, services_.sync.saveLibraryRuleSet(copy)).then([this, copy] {
        reload();
        showEditor(copy);
    });
}

void RuleSetsPage::askDelete(const RuleSet& rules) {
    const QString question = services_.language.text("confirmDeleteRuleSet", {{"name", rules.name()}});
    // Only the id is captured for the confirmed removal; the list is reloaded once the removal has
    // finished, whether or not it failed.
    ConfirmBox(this, services_.language, question, [this, id = rules.id()] {
        on(this, services_.sync.removeLibraryRuleSet(id)).finally([this](std::exception_ptr) { reload(); });
    });
}

void RuleSetsPage::exportRuleSet(const RuleSet& rules) {
    // The file text comes from writeRuleSetFile, offered under the suggested name with the vbrules
    // filter.
    saveFile(this, ruleSetFileName(rules), qtText(writeRuleSetFile(rules)), ruleSetFileFilter());
}

void RuleSetsPage::importFile(const QString& path) {
    // A message from an earlier import is cleared before the new file is read.
    setImportError(std::nullopt);
    on(this, readRuleSetFileAt(path)).then([this](Expected<RuleSet, std::string> read) {
        // A file that fails to read or check shows its message key and saves nothing.
        if (!read) return setImportError(read.error());
        // Listed afresh first, so an id taken since the page last listed is seen.
        on(this, services_.store.listRuleSets())
            .then([this, rules = std::move(*read)](std::vector<RuleSet> library) {
                // A clashing id is replaced, so the import never overwrites a built-in or kept
                // rule set.
                RuleSet kept = ruleSetForLibrary(rules, library);
                on(this, services_.sync.saveLibraryRuleSet(kept)).then([this, kept] {
                    reload();
                    showEditor(kept);
                });
            });
    });
}

void RuleSetsPage::setImportError(std::optional<std::string> key) {
    // The key is kept even without a label, so a later retranslate can show it again in the new
    // language.
    importError_ = std::move(key);
    if (error_) {
        // The key is turned into text in the current language; without a key the label is emptied
        // and hidden.
        error_->setText(importError_ ? services_.language.text(*importError_) : QString());
        error_->setVisible(importError_.has_value());
    }
}

void RuleSetsPage::retranslate() {
    const Language& language = services_.language;
    // In the editor view only the toolbar and hint carry language texts; the editor follows the
    // language on its own.
    if (open_) {
        back_->setText(QStringLiteral("← ") + language.text("back"));
        heading_->setText(qtText(open_->name()));
        exportOpen_->setText(language.text("exportRules"));
        hint_->setText(language.text("libraryEditHint"));
        return;
    }
    // The rows carry texts of the language too: the list is laid out afresh.
    if (rows_ && rows_->count() > 0 && sender() == &services_.language) return showList();
    heading_->setText(language.text("ruleSets"));
    import_->setText(language.text("importRules"));
    hint_->setText(language.text("ruleSetsHint"));
    // A waiting import message is shown again in the new language.
    setImportError(importError_);
}

}  // namespace vb
