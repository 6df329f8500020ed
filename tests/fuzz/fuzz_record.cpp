// Record JSON from outside (store, server, files): reading gives a record or an error, and a
// record that was read writes back and reads again to the same value; the model operations
// on it never crash.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto record = vb::recordFromText(text);
    if (!record) return 0;
    auto again = vb::recordFromJson(vb::recordToJson(*record));
    if (!again || !(*again == *record)) std::abort();

    vb::CompetitionRecord normalised = vb::normaliseRecord(*record);
    vb::hasCatches(normalised.competition);
    vb::RuleView rules = vb::viewRules(normalised.rules);
    for (const auto& day : normalised.competition.days) {
        for (const auto& [anglerId, entry] : day.catches) {
            vb::groupsOverBagLimit(rules, &entry);
            for (const auto& group : rules.groups) vb::updateGroupCatch(rules, &entry, group.id, {1, 0.5});
        }
    }
    return 0;
}
