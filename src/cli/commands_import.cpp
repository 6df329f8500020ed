// vangbord-cli import: the federation's scoring workbook as a competition or a whole record.

#include <filesystem>

#include "cli/command.h"
#include "import/safbaf_workbook.h"
#include "model/json.h"

namespace vb::cli {
namespace {

int importWorkbook(const Invocation& inv) {
    const std::string path = onlyArgument(inv, "import WORKBOOK [--record] [--rules ID|FILE]", {"--rules"});
    auto competition = loadSafbafWorkbook(readFile(path));
    if (!competition) throw UsageError(path + ": " + competition.error());
    Json out;
    if (inv.flag("--record")) {
        // As the list page does: the form's rule set (the first built-in unless --rules names
        // one) serves when the workbook's section has no template.
        RuleSet chosen =
            inv.flag("--rules") ? readRuleSetArgument(inv.option("--rules")) : builtInRuleSets().front();
        std::string fileName = std::filesystem::path(path).filename().string();
        out = recordToJson(importedRecord(std::move(*competition), fileName, chosen));
    } else {
        out = toJson(*competition);
    }
    printJson(inv, out);
    return 0;
}

const CommandRegistration importRegistration{
    {"import",
     "import WORKBOOK [--record] [--rules ID|FILE]  a federation workbook as a competition (or record)",
     importWorkbook}};

}  // namespace
}  // namespace vb::cli
