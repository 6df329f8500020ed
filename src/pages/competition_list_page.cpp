/*
 * Builds the home page: a toolbar with New and Import, an error line, a hidden creation form and a
 * column of competition cards. reload reads the local list, the sync bookmarks and the rule-set
 * library one after another. It merges them with the sync engine's remote list into rows_ and
 * redraws, and a generation counter discards the results of stale reloads. Creating or importing
 * saves a record through the sync engine and then navigates to that record. Error text is kept in
 * errorText_ and importFailure_, and retranslate redraws the labels, the error line and the rows
 * from these fields, so most state changes end by calling it.
 */
#include "pages/competition_list_page.h"

#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "controls/select_list.h"
#include "frame/confirm.h"
#include "frame/language.h"
#include "frame/theme.h"
#include "import/safbaf_workbook.h"
#include "model/text.h"
#include "model/vocabulary.h"
#include "store/competition_store.h"
#include "sync/accounts.h"
#include "util/chain.h"
#include "sync/sync_engine.h"

namespace vb {
namespace {

// Largest workbook read; the federation's workbook is well under a megabyte.
constexpr qint64 kMaxWorkbookBytes = 64 * 1024 * 1024;

// Runs off the UI thread: the file's bytes through the workbook import.
Expected<Competition, std::string> readWorkbook(const QString& path) {
    // Each failure comes back as the unexpected value rather than a throw, so the caller on the UI
    // thread gets one message string to show.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return unexpected(stdText(file.errorString()));
    // The size is checked before readAll, so an oversized file is never read into memory: a 70 MB
    // file is over 64 × 1024 × 1024 = 67,108,864 bytes and is refused here.
    if (file.size() > kMaxWorkbookBytes) return unexpected(std::string("the file is too large"));
    const QByteArray bytes = file.readAll();
    // readAll can stop short without saying so; the device's error is checked afterwards so a
    // partial read is not parsed.
    if (file.error() != QFileDevice::NoError) return unexpected(stdText(file.errorString()));
    return loadSafbafWorkbook(bytes.toStdString());
}

}  // namespace

CompetitionListPage::CompetitionListPage(AppServices& services, Navigate navigate, QWidget* parent)
    : ScrollPage(parent), services_(services), navigate_(std::move(navigate)) {
    // The widgets take the scroll body's parent widget as their parent, while their layouts go
    // into body().
    QWidget* column = body()->parentWidget();

    auto* toolbar = new QHBoxLayout;
    heading_ = makeLabel(column, "heading");
    newButton_ = makeButton(column, "primary");
    newButton_->setObjectName("newCompetition");
    importButton_ = makeButton(column);
    importButton_->setObjectName("importWorkbook");
    toolbar->addWidget(heading_);
    toolbar->addStretch();
    toolbar->addWidget(newButton_);
    toolbar->addWidget(importButton_);
    body()->addLayout(toolbar);

    error_ = makeLabel(column, "error", true);
    error_->setObjectName("listError");
    body()->addWidget(error_);

    form_ = makeCard(column);
    form_->setObjectName("createForm");
    formLayout_ = new QFormLayout;
    formLayout_->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    formLayout_->setHorizontalSpacing(14);
    formLayout_->setVerticalSpacing(10);
    name_ = new QLineEdit(form_);
    name_->setObjectName("name");
    section_ = new SelectList(form_);
    section_->setObjectName("section");
    // The first entry has empty data, meaning no section. create() stores an empty section, and
    // chooseSection then hides the division row.
    section_->addItem(QStringLiteral("–"), QString());
    // The section items get their text later, in retranslate, which reads sections() by item index
    // minus one. The item order here must therefore follow sections().
    for (const Section& section : sections()) section_->addItem(QString(), qtText(section.id));
    division_ = new SelectList(form_);
    division_->setObjectName("division");
    division_->addItem(QStringLiteral("–"), QString());
    for (const std::string& division : divisions()) division_->addItem(qtText(division), qtText(division));
    level_ = new QLineEdit(form_);
    level_->setObjectName("level");
    QStringList levelTexts;
    for (const std::string& level : levels()) levelTexts << qtText(level);
    // The level stays free text. The completer only offers the known levels, matching any part of
    // the typed text regardless of case.
    auto* suggestions = new QCompleter(levelTexts, level_);
    suggestions->setCaseSensitivity(Qt::CaseInsensitive);
    suggestions->setFilterMode(Qt::MatchContains);
    level_->setCompleter(suggestions);
    ruleSet_ = new SelectList(form_);
    ruleSet_->setObjectName("ruleSet");
    // The order of these fields fixes form rows 0 to 4, which retranslate labels by index. Adding
    // or moving a field needs the labels array there changed as well.
    for (QWidget* field : std::initializer_list<QWidget*>{name_, section_, division_, level_, ruleSet_}) {
        field->setMinimumWidth(320);
        // The buddy names the field for assistive technology; a combo box, which Qt names by
        // its value on Linux, is labelled by it there.
        auto* label = new QLabel(form_);
        label->setBuddy(field);
        formLayout_->addRow(label, field);
    }
    create_ = makeButton(form_, "primary");
    create_->setObjectName("create");
    cancel_ = makeButton(form_);
    cancel_->setObjectName("cancel");
    auto* formButtons = new QHBoxLayout;
    formButtons->setSpacing(8);
    formButtons->addWidget(create_);
    formButtons->addWidget(cancel_);
    formButtons->addStretch();
    // The buttons go into row 5, after the five labelled rows that retranslate reads.
    formLayout_->addRow(QString(), formButtons);
    static_cast<QVBoxLayout*>(form_->layout())->addLayout(formLayout_);
    form_->setVisible(false);
    body()->addWidget(form_);

    empty_ = makeLabel(column, "muted", true);
    empty_->setObjectName("noCompetitions");
    body()->addWidget(empty_);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(10);
    body()->addLayout(rowsLayout_);

    connect(newButton_, &QPushButton::clicked, this, &CompetitionListPage::showForm);
    connect(importButton_, &QPushButton::clicked, this, &CompetitionListPage::chooseWorkbook);
    connect(cancel_, &QPushButton::clicked, this, &CompetitionListPage::hideForm);
    connect(create_, &QPushButton::clicked, this, &CompetitionListPage::create);
    connect(name_, &QLineEdit::textChanged, this, &CompetitionListPage::updateControls);
    connect(section_, &QComboBox::activated, this, &CompetitionListPage::chooseSection);
    // Enter in the name or level field creates only when Create is enabled, so the same checks
    // apply as for a click: a non-blank name and no save in flight.
    for (QLineEdit* field : {name_, level_})
        connect(field, &QLineEdit::returnPressed, this, [this] {
            if (create_->isEnabled()) create();
        });

    // Any store change reloads the whole list; which record changed is ignored.
    services_.sync.onStoreChange(this, [this](const std::string&) { reload(); });
    connect(&services_.accounts, &Accounts::sessionChanged, this, &CompetitionListPage::showRows);
    connect(&services_.language, &Language::changed, this, &CompetitionListPage::retranslate);
    // Until the library has been read, the box offers the sets from an empty library, so
    // chooseSection and an early create have something to pick.
    setOffered(offeredRuleSets({}));
    // With "–" selected, this call hides the division row.
    chooseSection();
    retranslate();
    reload();
}

// Local list, bookmarks, the website's list and the library, all read afresh.
void CompetitionListPage::reload() {
    // The struct is shared so each step of the chain can fill its part; the lambdas' copies keep
    // it alive until the last step.
    struct Loaded {
        std::vector<CompetitionSummary> local;
        std::map<std::string, std::int64_t> bookmarks;
    };
    auto loaded = std::make_shared<Loaded>();
    // Each reload gets a new number. Only a chain whose number is still current applies its
    // results, so a slow earlier reload cannot overwrite a newer one.
    const unsigned generation = ++loadGeneration_;
    CompetitionReader& store = services_.store;
    on(this, store.list())
        .then([&store, loaded](std::vector<CompetitionSummary> local) {
            loaded->local = std::move(local);
            return store.syncStates();
        })
        .then([&store, loaded](std::map<std::string, std::int64_t> bookmarks) {
            loaded->bookmarks = std::move(bookmarks);
            return store.listRuleSets();
        })
        .then([this, loaded, generation](std::vector<RuleSet> library) {
            if (generation != loadGeneration_) return;  // a newer reload is under way
            // The remote list is read when the library arrives, not when the reload started.
            rows_ = competitionRows(loaded->local, loaded->bookmarks, services_.sync.remoteCompetitions());
            setOffered(offeredRuleSets(library));
            showRows();
        })
        .finally([this](std::exception_ptr failure) {
            // Any failure in the three reads shows on the error line, even one from a superseded
            // reload.
            if (failure) showError(failureText(failure));
        });
}

void CompetitionListPage::showRows() {
    // Each card widget is deleted together with its layout item, and the rows are rebuilt from
    // rows_. This is why session changes and retranslate can simply call showRows.
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const CompetitionRow& row : rows_) rowsLayout_->addWidget(makeRow(row));
    empty_->setVisible(rows_.empty());
    updateControls();
}

QWidget* CompetitionListPage::makeRow(const CompetitionRow& row) {
    const Language& language = services_.language;
    const auto& session = services_.accounts.session();

    QFrame* card = makeCard(body()->parentWidget());
    card->setObjectName(qtText("row:" + row.id));
    auto* line = new QHBoxLayout;
    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    QLabel* name = makeLabel(card, "strong");
    name->setObjectName("rowName");
    name->setText(qtText(row.name));
    title->addWidget(name);
    // A row that is not local gets "onServer" with a hint. A local row that has not been uploaded
    // gets "notUploaded" only for users who can edit. A local, uploaded row gets no badge.
    if (!row.local || (!row.uploaded && canEdit(session))) {
        QLabel* badge = makeLabel(card, "badge");
        badge->setObjectName(row.local ? "notUploaded" : "onServer");
        badge->setText(language.text(row.local ? "notUploaded" : "onServer"));
        if (!row.local) badge->setToolTip(language.text("onServerHint"));
        title->addWidget(badge);
    }
    title->addStretch();
    text->addLayout(title);
    // For example "Updated: <date and time>", followed by "by <name>" when the last editor's name
    // is known.
    QString updated = language.text("updated") + ": " + language.dateTimeText(row.updatedAt);
    if (!row.updatedByName.empty()) updated += ' ' + language.text("byUser", {{"name", row.updatedByName}});
    QLabel* second = makeLabel(card, "muted");
    second->setObjectName("rowUpdated");
    second->setText(updated);
    text->addWidget(second);
    line->addLayout(text, 1);

    QPushButton* open = makeButton(card);
    open->setObjectName("open");
    open->setText(language.text("open"));
    // Every row has the same buttons: the name tells a screen reader's user which row.
    open->setAccessibleDescription(qtText(row.name));
    line->addWidget(open);
    // The id is copied into the lambda, because rows_ and the card may be rebuilt before the
    // click.
    connect(open, &QPushButton::clicked, this, [this, id = row.id] {
        navigate_(Page{Page::Kind::competition, id});
    });
    // mayDelete decides per row and per session; without it the card has only Open.
    if (mayDelete(row, session)) {
        QPushButton* remove = makeButton(card, "danger");
        remove->setObjectName("delete");
        remove->setText(language.text("delete"));
        remove->setAccessibleDescription(qtText(row.name));
        line->addWidget(remove);
        connect(remove, &QPushButton::clicked, this, [this, id = row.id] {
            ConfirmBox(this, services_.language, services_.language.text("confirmDelete"), [this, id] {
                // After the delete, whether it succeeded or failed, the list reloads; a failure
                // also fills the error line.
                on(this, services_.sync.deleteRecord(id)).finally([this](std::exception_ptr failure) {
                    if (failure) showError(failureText(failure));
                    reload();
                });
            });
        });
    }
    static_cast<QVBoxLayout*>(card->layout())->addLayout(line);
    return card;
}

// Keeps the chosen rule set when it is still offered.
void CompetitionListPage::setOffered(std::vector<RuleSet> offered) {
    // The chosen id is read before clear() resets the box. If that id is no longer offered, the
    // first entry is selected.
    const QString chosen = ruleSet_->currentData().toString();
    offered_ = std::move(offered);
    ruleSet_->clear();
    for (const RuleSet& rules : offered_)
        ruleSet_->addItem(qtText(rules.name() + " (" + rules.version() + ")"), qtText(rules.id()));
    const int index = ruleSet_->findData(chosen);
    ruleSet_->setCurrentIndex(index >= 0 ? index : 0);
}

void CompetitionListPage::showForm() {
    form_->setVisible(true);
    name_->setFocus();
}

void CompetitionListPage::hideForm() {
    form_->setVisible(false);
}

void CompetitionListPage::chooseSection() {
    // When the current id matches no section, such as the "–" entry, the rule set is left alone
    // and the division row is hidden.
    const Section* section = sectionById(stdText(section_->currentData().toString()));
    if (section) {
        // A known section selects its suited rule set only when that set is among those offered;
        // otherwise the current choice stays.
        const int index = ruleSet_->findData(qtText(section->templateId));
        if (index >= 0) ruleSet_->setCurrentIndex(index);
    }
    // The division row shows only for a known section whose id is not "disabled".
    formLayout_->setRowVisible(division_, section && section->id != "disabled");
}

const RuleSet& CompetitionListPage::chosenRuleSet() const {
    const std::string id = stdText(ruleSet_->currentData().toString());
    for (const RuleSet& rules : offered_)
        if (rules.id() == id) return rules;
    // When the box's id is not in offered_, for example because the box is empty, this falls back
    // to the first built-in rule set.
    return builtInRuleSets().front();
}

void CompetitionListPage::create() {
    const std::string name(trimText(stdText(name_->text())));
    // creating_ blocks a second save, from Enter or a click, while the first one is still running.
    if (name.empty() || creating_) return;
    CompetitionDetails details;
    details.section = stdText(section_->currentData().toString());
    // The division is taken only when a section is set and its row is visible, so a choice left in
    // a hidden row is not stored.
    if (!details.section.empty() && formLayout_->isRowVisible(division_))
        details.division = stdText(division_->currentData().toString());
    details.level = trimText(stdText(level_->text()));
    const RuleSet& rules = chosenRuleSet();
    const CompetitionRecord record = createRecord(name, rules, createCompetition(name, rules, details));
    // creating_ stays true on success, because the page navigates away.
    creating_ = true;
    updateControls();
    on(this, services_.sync.saveRecord(record)).finally([this, id = record.id](std::exception_ptr failure) {
        if (!failure) return navigate_(Page{Page::Kind::competition, id});
        // On failure, showError runs retranslate, which runs showRows and then updateControls, so
        // Create becomes enabled again.
        creating_ = false;
        showError(failureText(failure));
    });
}

void CompetitionListPage::chooseWorkbook() {
    auto* chooser = new QFileDialog(this, services_.language.text("importWorkbook"));
    chooser->setObjectName("workbookChooser");
    // The dialog deletes itself when closed. open() returns at once, and fileSelected fires only
    // when a file is accepted.
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->setNameFilter(QStringLiteral("Excel (*.xlsx *.xlsm)"));
    connect(chooser, &QFileDialog::fileSelected, this, &CompetitionListPage::importWorkbook);
    chooser->open();
}

void CompetitionListPage::importWorkbook(const QString& path) {
    // A second import while one is running is ignored; updateControls also disables the button.
    if (importing_) return;
    importing_ = true;
    // Old messages are cleared first, so retranslate shows "importing" on the button and an empty
    // error line.
    importFailure_.reset();
    errorText_.clear();
    retranslate();
    // The file is read and parsed on QtConcurrent's thread pool; the rest of the chain runs back
    // on this page.
    on(this, QtConcurrent::run(readWorkbook, path))
        .then([this,
               fileName = stdText(QFileInfo(path).fileName())](Expected<Competition, std::string> imported) {
            // An import error becomes an exception, so the always handler treats read failures and
            // save failures alike.
            if (!imported) throw std::runtime_error(imported.error());
            // The rule set is the one chosen when the read finishes, not when the import started.
            const CompetitionRecord record = importedRecord(std::move(*imported), fileName, chosenRuleSet());
            // The chain's result becomes the saved record's id, which the handler below navigates
            // to.
            return on(this, services_.sync.saveRecord(record)).then([id = record.id] { return id; });
        })
        .always([this](const QFuture<std::string>& done) {
            try {
                rethrowFailure(done);
                // finishImport runs before navigate_, so importing_ is cleared even though the
                // page changes.
                finishImport(std::nullopt);
                navigate_(Page{Page::Kind::competition, done.result()});
            } catch (const std::exception& e) {
                // Both kinds of failure end in importFailure_, which is shown as "importFailed:
                // <message>".
                finishImport(e.what());
            }
        });
}

void CompetitionListPage::finishImport(const std::optional<std::string>& failure) {
    importing_ = false;
    importFailure_ = failure;
    retranslate();
}

void CompetitionListPage::showError(const QString& text) {
    errorText_ = text;
    retranslate();
}

void CompetitionListPage::updateControls() {
    // Only writers see New and Import. The form is hidden for anyone else, for example after the
    // session changes to a viewer.
    const bool writer = services_.accounts.canEdit();
    newButton_->setVisible(writer);
    importButton_->setVisible(writer);
    importButton_->setEnabled(!importing_);
    if (!writer) form_->setVisible(false);
    create_->setEnabled(!creating_ && !isBlank(stdText(name_->text())));
}

void CompetitionListPage::retranslate() {
    const Language& language = services_.language;
    heading_->setText(language.text("competitions"));
    newButton_->setText(language.text("newCompetition"));
    importButton_->setText(language.text(importing_ ? "importing" : "importWorkbook"));
    const char* labels[] = {"name", "section", "division", "level", "ruleSet"};
    // Five labels for the first five form rows, which the constructor filled in the same order.
    for (int row = 0; row < 5; ++row)
        static_cast<QLabel*>(formLayout_->itemAt(row, QFormLayout::LabelRole)->widget())
            ->setText(language.text(labels[row]));
    // Starts at 1 to skip the "–" entry, which has no section behind it.
    for (int i = 1; i < section_->count(); ++i)
        section_->setItemText(i, qtText(sections()[static_cast<std::size_t>(i - 1)].label(language.lang())));
    create_->setText(language.text("create"));
    cancel_->setText(language.text("cancel"));
    empty_->setText(language.text("noCompetitions"));
    const QString error =
        importFailure_ ? language.text("importFailed") + ": " + qtText(*importFailure_) : errorText_;
    error_->setText(error);
    error_->setVisible(!error.isEmpty());
    // The rows are rebuilt so their badges, dates and buttons follow the language.
    showRows();
}

}  // namespace vb
