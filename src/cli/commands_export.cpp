// vangbord-cli export RECORD --format xlsx|csv [--list NAME] [--lang af|en] -o OUT: the results
// as a workbook of every list, or one list as CSV.

#include <stdexcept>

#include "cli/command.h"
#include "export/results_export.h"
#include "model/json.h"
#include "model/record.h"
#include "scoring/scoring_engine.h"

namespace vb::cli {
namespace {

// Gives the names in kExportLists order joined by "|", for the usage messages.
std::string listNames() {
    std::string names;
    for (ExportList list : kExportLists)
        names += (names.empty() ? "" : "|") + std::string(exportListName(list));
    return names;
}

int exportResults(const Invocation& inv) {
    const auto positional = inv.positional({"--format", "--list", "--lang"});
    if (positional.size() != 1) throw UsageError("export needs one RECORD file (see --help)");
    const std::string format = inv.option("--format");
    // When the format text is empty, the message leaves out its "not '...'" part.
    if (format != "xlsx" && format != "csv")
        throw UsageError("export needs --format xlsx or --format csv" +
                         (format.empty() ? std::string() : ", not '" + format + "'"));
    std::optional<ExportList> only;
    // --list is optional for xlsx, where every list becomes a sheet. It is required for csv, which
    // is what makes sheets.front() at the CSV write hold a sheet.
    if (inv.flag("--list")) {
        const std::string name = inv.option("--list");
        only = exportListNamed(name);
        if (!only) throw UsageError("--list must be one of " + listNames() + ", not '" + name + "'");
    } else if (format == "csv") {
        throw UsageError("a CSV file holds one list: give --list " + listNames());
    }
    const std::string out = inv.option("-o");
    if (out.empty()) throw UsageError("export needs -o OUT, the file to write");
    const std::string lang = inv.option("--lang", "af");
    if (lang != "af" && lang != "en") throw UsageError("--lang must be af or en, not '" + lang + "'");

    // As the program holds it after loading from its store.
    const CompetitionRecord record = normaliseRecord(readRecordFile(positional[0]));
    const Results results = computeResults(record.rules, record.competition);
    std::vector<ExportSheet> sheets;
    Json names = Json::array();
    // Sheets and their names follow kExportLists order. With --list, exactly one sheet is made.
    for (ExportList list : kExportLists) {
        if (only && list != *only) continue;
        sheets.push_back(exportSheet(record, results, list, lang));
        names.push_back(sheets.back().name);
    }
    const std::string bytes = format == "csv" ? csvText(sheets.front()) : xlsxBytes(sheets);
    // A write failure becomes a UsageError, so main prints only its message, without the command
    // name in front.
    try {
        writeFileWhole(out, bytes);
    } catch (const std::runtime_error& e) {
        throw UsageError(e.what());
    }
    printJson(inv, Json{{"file", out}, {"bytes", bytes.size()}, {"sheets", std::move(names)}});
    return 0;
}

const CommandRegistration registration{
    {"export",
     "export RECORD --format xlsx|csv [--list teams|individual|zones|catches] [--lang af|en] -o OUT   the "
     "results as a workbook of every list, or one list as CSV",
     exportResults}};

}  // namespace
}  // namespace vb::cli
