// Rule-set file text from outside: reading never fails other than with a file error, and
// what was read validates, views and writes back to the same rule set.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/rule_set.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto rules = vb::readRuleSetFile(text);
    if (!rules) return 0;
    vb::validateRuleSet(*rules);
    vb::viewRules(*rules);
    auto again = vb::readRuleSetFile(vb::writeRuleSetFile(*rules));
    if (!again || !(*again == *rules)) std::abort();
    return 0;
}
