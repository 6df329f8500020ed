// vangbord-cli messages [--lang af|en]: the message table as JSON, in table order.

#include "cli/command.h"
#include "text/messages.h"
#include "model/json.h"

namespace vb::cli {
namespace {

int printMessages(const Invocation& inv) {
    if (!inv.positional({"--lang"}).empty())
        throw UsageError("messages takes no arguments besides --lang af|en");
    const std::string lang = inv.option("--lang");
    // An absent --lang is allowed, and then each key maps to both texts as {af, en}. A given
    // --lang must be af or en, and each key then maps to that single text.
    if (inv.flag("--lang") && lang != "af" && lang != "en")
        throw UsageError("--lang must be af or en, not '" + lang + "'");

    Json out = Json::object();
    for (const MessageEntry& entry : messageTable()) {
        const std::string key(entry.key);
        if (lang.empty())
            out[key] = Json{{"af", entry.af}, {"en", entry.en}};
        else
            out[key] = entry.text(lang);
    }
    printJson(inv, out);
    return 0;
}

const CommandRegistration registration{
    {"messages", "messages [--lang af|en]   the message table, both languages or one", printMessages}};

}  // namespace
}  // namespace vb::cli
