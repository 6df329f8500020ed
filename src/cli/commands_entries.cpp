// vangbord-cli entries: a record file flattened into the keyed entries that sync exchanges.

#include "cli/command.h"
#include "entries/entries.h"
#include "model/json.h"

namespace vb::cli {
namespace {

int entries(const Invocation& inv) {
    printJson(inv, toJson(toEntries(readRecordFile(onlyArgument(inv, "entries RECORD")))));
    return 0;
}

const CommandRegistration entriesRegistration{
    {"entries", "entries RECORD             the record as keyed sync entries {key: value}", entries}};

}  // namespace
}  // namespace vb::cli
