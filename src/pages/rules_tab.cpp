/*
 * The Rules tab of an open competition: a toolbar for saving to the library, exporting, importing
 * and resetting to the template, plus a status line, a hint and an issue warning above a
 * RulesEditor. Edits from the editor, imports and resets are applied to the session, and the
 * session's change notifications call update, which validates the rules and refreshes the editor
 * and the toolbar. Asynchronous work is chained with on(this, ...), and its failures go to the
 * status line through showFailure. retranslate rebuilds every text from the language and the
 * stored status, so the status and the warning survive a language switch.
 */
#include "pages/rules_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>
#include <stdexcept>

#include "frame/app_services.h"
#include "frame/confirm.h"
#include "frame/language.h"
#include "frame/page_parts.h"
#include "frame/save_file.h"
#include "frame/theme.h"
#include "model/ids.h"
#include "pages/follow_changes.h"
#include "session/competition_session.h"
#include "pages/rule_set_files.h"
#include "pages/rules_editor.h"
#include "store/competition_store.h"
#include "util/chain.h"
#include "sync/sync_engine.h"

namespace vb {

RulesTab::RulesTab(AppServices& services, CompetitionSession& session, QWidget* parent)
    : QWidget(parent), services_(services), session_(session) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(10);

    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    save_ = new QPushButton(this);
    save_->setObjectName("saveToLibrary");
    export_ = new QPushButton(this);
    export_->setObjectName("exportRules");
    import_ = new QPushButton(this);
    import_->setObjectName("importRules");
    reset_ = new QPushButton(this);
    reset_->setObjectName("resetToTemplate");
    status_ = makeLabel(this, nullptr, true);
    status_->setObjectName("rulesStatus");
    setStyleRole(status_, "small");
    for (QPushButton* button : {save_, export_, import_, reset_}) toolbar->addWidget(button);
    toolbar->addWidget(status_, 1);
    column->addLayout(toolbar);

    hint_ = makeLabel(this, "muted", true);
    column->addWidget(hint_);
    warning_ = makeLabel(this, "warningBox", true);
    warning_->setObjectName("rulesWarning");
    column->addWidget(warning_);

    editor_ = new RulesEditor(
        services_.language,
        [this](const RulesEditor::RulesChange& change) {
            // The editor's change is applied to the session's current rules, and rulesEdit builds
            // the session edit from the old and new rule sets. Edits made while no session is open
            // are dropped.
            if (session_.isOpen()) session_.apply(rulesEdit(session_.rules(), change(session_.rules())));
        },
        this);
    column->addWidget(editor_);
    column->addStretch(1);

    connect(save_, &QPushButton::clicked, this, &RulesTab::saveToLibrary);
    connect(export_, &QPushButton::clicked, this, &RulesTab::exportRules);
    connect(import_, &QPushButton::clicked, this, &RulesTab::chooseImport);
    connect(reset_, &QPushButton::clicked, this, &RulesTab::resetToTemplate);
    // Only whole-session or rules changes refresh the tab; other session changes leave the editor
    // untouched.
    followChanges(session_, this, [this](const SessionChange& change) {
        if (change.whole || change.rules) update();
    });
    connect(&services_.language, &Language::changed, this, &RulesTab::retranslate);
    retranslate();
    // When no session is open yet, update returns at once, and the editor stays empty until a
    // later session change.
    update();
}

void RulesTab::update() {
    if (!session_.isOpen()) return;
    const RuleSet& rules = session_.rules();
    const std::vector<RuleIssue> issues = validateRuleSet(rules);
    editor_->setRuleSet(rules, issues);
    // The comparison must come before issueCount_ is overwritten. The warning text embeds the
    // count, so it is retranslated only when the count moves, for example from 0 issues to 2.
    const bool changedCount = issueCount_ != static_cast<int>(issues.size());
    issueCount_ = static_cast<int>(issues.size());
    // Only a rule set without issues may be saved to the library.
    save_->setEnabled(issues.empty());
    // Importing and resetting change the competition, which a viewer cannot.
    import_->setVisible(!session_.readOnly());
    // Reset is offered only for built-in ids, because resetToTemplate can find a template only for
    // those.
    reset_->setVisible(!session_.readOnly() && isBuiltInRuleSetId(rules.id()));
    warning_->setVisible(!issues.empty());
    if (changedCount) retranslate();
}

void RulesTab::retranslate() {
    const Language& language = services_.language;
    save_->setText(language.text("saveToLibrary"));
    export_->setText(language.text("exportRules"));
    import_->setText(language.text("importRules"));
    reset_->setText(language.text("resetToTemplate"));
    hint_->setText(language.text("rulesCompetitionHint"));
    warning_->setText(language.text("rulesHaveIssues", {{"count", issueCount_}}));
    // An empty key means the status is literal text taken from an exception message; otherwise the
    // key is translated with its values, so it follows a language change.
    status_->setText(statusKey_.empty() ? statusText_ : language.text(statusKey_, statusValues_));
    setStyleRole(status_, "error", statusError_);
    setStyleRole(status_, "muted", !statusError_);
}

void RulesTab::showStatus(std::string key, Json values, bool error) {
    statusKey_ = std::move(key);
    statusValues_ = std::move(values);
    // Clearing the literal text makes the key the source of the status from now on.
    statusText_.clear();
    statusError_ = error;
    retranslate();
}

void RulesTab::showFailure(const std::exception_ptr& failure) {
    try {
        // The failure is rethrown only so that its type can be matched. A CancelledError leaves
        // the status as it was.
        std::rethrow_exception(failure);
    } catch (const CancelledError&) {
        return;  // the tab went away
    } catch (const std::exception& e) {
        statusKey_.clear();
        statusText_ = qtText(e.what());
    }
    statusError_ = true;
    retranslate();
}

void RulesTab::saveToLibrary() {
    on(this, services_.store.listRuleSets())
        .then([this](const std::vector<RuleSet>& library) {
            RuleSet rules = session_.rules();
            const std::string id = rules.id();
            const auto entry = std::find_if(library.begin(), library.end(),
                                            [&](const RuleSet& stored) { return stored.id() == id; });
            // A built-in id, or an id with no library entry, gets a fresh uuid, so a built-in
            // template is never overwritten. An existing entry with the same id is overwritten
            // only after the user confirms.
            if (isBuiltInRuleSetId(id) || entry == library.end()) {
                rules.set("id", newUuid());
                return storeInLibrary(rules, true);
            }
            ConfirmBox(this, services_.language,
                       services_.language.text("confirmOverwriteLibrary", {{"name", entry->name()}}),
                       [this, rules] { storeInLibrary(rules, false); });
        })
        .finally([this](std::exception_ptr failure) {
            if (failure) showFailure(failure);
        });
}

void RulesTab::storeInLibrary(const RuleSet& rules, bool newId) {
    on(this, services_.sync.saveLibraryRuleSet(rules))
        .finally([this, rules, newId](std::exception_ptr failure) {
            // On failure the competition keeps its old id.
            if (failure) return showFailure(failure);
            // Later saves from this competition overwrite the same library entry.
            if (newId)
                session_.apply(edit::SetRule{"id", rules.id()});
            showStatus("savedToLibrary", {{"name", rules.name()}});
        });
}

void RulesTab::exportRules() {
    const RuleSet& rules = session_.rules();
    on(this, saveFile(this, ruleSetFileName(rules), qtText(writeRuleSetFile(rules)), ruleSetFileFilter()))
        .always([this](const QFuture<QString>& done) {
            try {
                rethrowFailure(done);
                // An empty result is taken to mean nothing was written, so no status is shown.
                if (!done.result().isEmpty()) showStatus("exported");
            } catch (...) {
                showFailure(std::current_exception());
            }
        });
}

void RulesTab::chooseImport() {
    chooseRuleSetFile(this, services_.language.text("importRules"),
                      [this](const QString& path) { importFile(path); });
}

void RulesTab::importFile(const QString& path) {
    on(this, readRuleSetFileAt(path))
        .then([this](Expected<RuleSet, std::string> read) {
            // The read error string is shown as a language key with no values, marked as an error.
            if (!read) return showStatus(read.error(), Json::object(), true);
            const RuleSet imported = std::move(*read);
            const auto replace = [this, imported] {
                session_.apply(edit::SetRules{imported});
                showStatus("rulesImported", {{"name", imported.name()}});
            };
            // Confirmation is asked only when the competition already has catches; otherwise the
            // import replaces the rules at once.
            if (hasCatches(session_.competition()))
                ConfirmBox(this, services_.language, services_.language.text("confirmReplaceRules"), replace);
            else
                replace();
        })
        .finally([this](std::exception_ptr failure) {
            if (failure) showFailure(failure);
        });
}

void RulesTab::resetToTemplate() {
    const RuleSet* original = builtInRuleSet(session_.rules().id());
    // A rule set whose id has no built-in template cannot be reset, so the click does nothing.
    if (!original) return;
    ConfirmBox(this, services_.language,
               services_.language.text("confirmResetRules", {{"name", original->name()}}),
               [this, fresh = *original] { session_.apply(edit::SetRules{fresh}); });
}

}  // namespace vb
