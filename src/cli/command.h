#pragma once
// Command registry of vangbord-cli. Each commands_*.cpp registers its commands with a
// static `CommandRegistration`, so areas add commands without touching main().

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/record.h"

namespace vb::cli {

// Arguments after the command word, with the global options (--profile, --pretty) taken out.
struct Invocation {
    std::vector<std::string> args;
    std::string profile;  // empty unless --profile DIR was given
    bool pretty = false;

    // Value of `--name VALUE`, or `fallback` when absent.
    std::string option(const std::string& name, const std::string& fallback = "") const;
    bool flag(const std::string& name) const;
    // Positional arguments (those not belonging to an option); `valueOptions` names the
    // options that take a value.
    std::vector<std::string> positional(const std::vector<std::string>& valueOptions) const;
};

// Thrown by a command for bad input: main() prints the message on stderr and exits 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Command {
    std::string name;      // first word(s), e.g. "rules export"
    std::string synopsis;  // one line for --help
    std::function<int(const Invocation&)> run;
};

std::vector<Command>& commands();

struct CommandRegistration {
    explicit CommandRegistration(Command c) { commands().push_back(std::move(c)); }
};

// Reads a whole file; throws UsageError naming the file when it cannot be read.
std::string readFile(const std::string& path);
// Reads a whole CompetitionRecord JSON file as it is (not normalised); throws UsageError
// naming the file and the problem when it cannot be read or is not a record.
CompetitionRecord readRecordFile(const std::string& path);
// A built-in rule set by its id, else the rule set of a .vbrules file (normalised); throws
// UsageError naming the file and the message key when the file is refused.
RuleSet readRuleSetArgument(const std::string& idOrFile);
// The one positional argument of a command (`valueOptions` as for positional()); throws
// UsageError "usage: " + `usage` when there is not exactly one.
std::string onlyArgument(const Invocation& inv, const std::string& usage,
                         const std::vector<std::string>& valueOptions = {});
// A whole number from 1 (a day, a sub-zone); throws UsageError naming `what` otherwise.
int positiveNumberArgument(const std::string& text, const std::string& what);
// Prints a JSON value and a newline on stdout: indented under --pretty, else on one line.
void printJson(const Invocation& inv, const Json& value);

}  // namespace vb::cli
