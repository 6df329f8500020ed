// vangbord-cli messages, run as a real process.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "text/messages.h"
#include "model/json.h"
#include "support/cli_run.h"

namespace vb {
namespace {

using test::CliRun;
using test::runCli;

// The printed object holds the table's keys in table order, each with `value(entry)`.
void expectTable(const CliRun& run, const std::function<Json(const MessageEntry&)>& value) {
    ASSERT_EQ(run.status, 0);
    const auto json = parseJson(run.out);
    ASSERT_TRUE(json && json->is_object());
    ASSERT_EQ(json->size(), messageTable().size());
    auto it = json->begin();
    for (const MessageEntry& entry : messageTable()) {
        EXPECT_EQ(it.key(), entry.key);
        EXPECT_EQ(it.value(), value(entry));
        ++it;
    }
}

TEST(MessagesCommand, PrintsTheTableInOrder) {
    const auto both = [](const MessageEntry& e) {
        return Json{{"af", std::string(e.af)}, {"en", std::string(e.en)}};
    };
    expectTable(runCli("messages"), both);
    expectTable(runCli("--pretty messages"), both);
    for (std::string lang : {"af", "en"})
        expectTable(runCli("messages --lang " + lang),
                    [&](const MessageEntry& e) { return Json(e.text(lang)); });
}

}  // namespace
}  // namespace vb
