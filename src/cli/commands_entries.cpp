// vangbord-cli entries: a record file flattened into the keyed entries that sync exchanges.

#include "cli/command.h"
#include "model/json.h"
#include "sync/entries.h"

namespace vb::cli {
namespace {

int entries(const Invocation& inv) {
    std::vector<std::string> files = inv.positional({});
    if (files.size() != 1) throw UsageError("usage: entries RECORD");
    const Json map = toJson(toEntries(readRecordFile(files.front())));
    printLine(inv.pretty ? toPrettyJsonText(map) : toJsonText(map));
    return 0;
}

const CommandRegistration entriesRegistration{
    {"entries", "entries RECORD             the record as keyed sync entries {key: value}", entries}};

}  // namespace
}  // namespace vb::cli
