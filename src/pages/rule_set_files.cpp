/*
 * Reads, names and prepares rule-set files for the library. A size-capped reader runs on a worker
 * thread through QtConcurrent. The file filter and suggested file name serve saving, and a
 * self-deleting open dialog serves choosing an import. Two helpers hand out a fresh id when a rule
 * set is copied or would clash with one already kept. The reader turns every open, size or read
 * failure into the fileNotRuleSet key and passes on the parser's own key for anything it rejects.
 */
#include "pages/rule_set_files.h"

#include <QFile>
#include <QFileDialog>
#include <QtConcurrent>
#include <algorithm>

#include "frame/language.h"
#include "model/ids.h"
#include "reports/safe_file_name.h"

namespace vb {
namespace {

// Far above any rule set; a bigger file is not one and is not read into memory.
constexpr qint64 kMaxRuleSetFileBytes = 4 * 1024 * 1024;

// Both a file that cannot be opened and one already over the cap end here with fileNotRuleSet,
// before any bytes are read.
Expected<RuleSet, std::string> readAt(const QString& path) {
    const std::string notRuleSet(messageKey(RuleSetFileError::fileNotRuleSet));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxRuleSetFileBytes) return unexpected(notRuleSet);
    // Asks for one byte past the cap, so a file that grew after size() was checked is caught by
    // the size test below instead of being cut short: with the cap at 4194304 bytes, 4194305 read
    // bytes mean rejection.
    const QByteArray bytes = file.read(kMaxRuleSetFileBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaxRuleSetFileBytes)
        return unexpected(notRuleSet);
    // The parser works on a view over the bytes; its error becomes a message key, such as
    // fileNewerVersion.
    auto rules = readRuleSetFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!rules) return unexpected(std::string(messageKey(rules.error())));
    return std::move(*rules);
}

}  // namespace

FileFilter ruleSetFileFilter() {
    return {QStringLiteral("Vangbord"), {QStringLiteral("vbrules")}};
}

QString ruleSetFileName(const RuleSet& rules) {
    // Name and version joined by one blank; safeFileName makes the result usable as a file name
    // and gives it the vbrules extension.
    return qtText(safeFileName(rules.name() + ' ' + rules.version(), "vbrules"));
}

void chooseRuleSetFile(QWidget* parent, const QString& title, std::function<void(const QString&)> chosen) {
    // The dialog deletes itself when closed, and open() returns at once. The callback is tied to
    // `parent` as its context, so it is dropped if the parent goes first.
    auto* chooser = new QFileDialog(parent, title);
    chooser->setObjectName("ruleSetChooser");
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->setNameFilters({QStringLiteral("Vangbord (*.vbrules *.json)")});
    QObject::connect(chooser, &QFileDialog::fileSelected, parent, std::move(chosen));
    chooser->open();
}

QFuture<Expected<RuleSet, std::string>> readRuleSetFileAt(const QString& path) {
    // readAt runs on the global thread pool; the future carries either the rule set or the key.
    return QtConcurrent::run(readAt, path);
}

// The name is built before the id is replaced; every other member of the rule set is kept as it
// was.
RuleSet duplicatedRuleSet(RuleSet rules, std::string_view copyWord) {
    const std::string name = rules.name() + " (" + std::string(copyWord) + ')';
    rules.set("id", Json(newUuid()));
    rules.set("name", Json(name));
    return rules;
}

// The id is compared with the built-in ids and with each kept rule set; when none matches, the
// rule set comes back unchanged.
RuleSet ruleSetForLibrary(RuleSet rules, const std::vector<RuleSet>& library) {
    const std::string id = rules.id();
    const bool taken =
        isBuiltInRuleSetId(id) ||
        std::any_of(library.begin(), library.end(), [&](const RuleSet& kept) { return kept.id() == id; });
    if (taken) rules.set("id", Json(newUuid()));
    return rules;
}

}  // namespace vb
