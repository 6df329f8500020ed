/*
 * Dispatches the command line. The options --profile and --pretty are taken from anywhere, and the
 * remaining words are matched against the registered commands by longest run of leading words. The
 * matched command's run receives an Invocation holding only the words after the command name. Its
 * option, flag and positional helpers scan those words each time they are called. A UsageError
 * becomes one stderr line; any other exception is shown with the command name in front. Both give
 * exit code 1.
 */
#include <algorithm>
#include <charconv>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>

#include "cli/command.h"
#include "cli/console.h"
#include "model/json.h"

namespace vb::cli {

// A function-local static is built on first call, so the list exists whenever it is first reached,
// even during static initialisation of other files.
std::vector<Command>& commands() {
    static std::vector<Command> all;
    return all;
}

std::string Invocation::option(const std::string& name, const std::string& fallback) const {
    // The first match wins, and its value is the next word whatever that word is. For example,
    // "--day --lang" gives "--lang". A name given as the last word returns the fallback.
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name) return args[i + 1];
    return fallback;
}

bool Invocation::flag(const std::string& name) const {
    return std::find(args.begin(), args.end(), name) != args.end();
}

// Besides the listed value options and their values, this drops words longer than two characters
// that start with "--", and -o with its value. A lone "-" or "--" counts as positional. The value
// of an option left out of valueOptions would count as positional.
std::vector<std::string> Invocation::positional(const std::vector<std::string>& valueOptions) const {
    std::vector<std::string> out;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (std::find(valueOptions.begin(), valueOptions.end(), a) != valueOptions.end()) {
            ++i;
            continue;
        }
        if (a.size() > 2 && a.rfind("--", 0) == 0) continue;
        if (a == "-o") {
            ++i;
            continue;
        }
        out.push_back(a);
    }
    return out;
}

std::string readFile(const std::string& path) {
    // Binary mode keeps the file's bytes exactly as stored.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UsageError("cannot read file: " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

CompetitionRecord readRecordFile(const std::string& path) {
    auto record = recordFromText(readFile(path));
    if (!record) throw UsageError(path + ": not a competition record: " + record.error());
    return std::move(*record);
}

RuleSet readRuleSetArgument(const std::string& idOrFile) {
    // A built-in rule-set ID is tried before a file, so it wins over a file of the same name.
    if (const RuleSet* builtIn = builtInRuleSet(idOrFile)) return *builtIn;
    auto rules = readRuleSetFile(readFile(idOrFile));
    if (!rules) throw UsageError(idOrFile + ": " + std::string(messageKey(rules.error())));
    return std::move(*rules);
}

std::string onlyArgument(const Invocation& inv, const std::string& usage,
                         const std::vector<std::string>& valueOptions) {
    std::vector<std::string> args = inv.positional(valueOptions);
    if (args.size() != 1) throw UsageError("usage: " + usage);
    return args.front();
}

int positiveNumberArgument(const std::string& text, const std::string& what) {
    int n = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || n < 1)
        throw UsageError(what + " must be a whole number from 1, not '" + text + "'");
    return n;
}

void printJson(const Invocation& inv, const Json& value) {
    std::cout << (inv.pretty ? toPrettyJsonText(value) : toJsonText(value)) << '\n';
}

}  // namespace vb::cli

namespace {

void printHelp() {
    std::cout << "vangbord-cli — Vangbord without the window\n\n"
                 "usage: vangbord-cli [--profile DIR] [--pretty] COMMAND ...\n\ncommands:\n";
    auto list = vb::cli::commands();
    // Sorts a copy, so the order of the registered list is left unchanged.
    std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.name < b.name; });
    for (const auto& c : list) std::cout << "  " << c.synopsis << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vb::cli;
    useBinaryStandardStreams();
    Invocation inv;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // --profile given as the last word has no value, so it falls through and is kept as a
        // word.
        if (a == "--profile" && i + 1 < argc) inv.profile = argv[++i];
        else if (a == "--pretty") inv.pretty = true;
        else words.push_back(a);
    }
    if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        printHelp();
        // A bare invocation prints help and exits 1; an explicit help request exits 0.
        return words.empty() ? 1 : 0;
    }
    // Longest matching command name wins ("rules export" before "rules").
    const Command* found = nullptr;
    size_t foundWords = 0;
    for (const auto& c : commands()) {
        std::istringstream s(c.name);
        std::string w;
        size_t n = 0;
        bool match = true;
        // Every word of the command name must equal the word at the same place in the input. For
        // example, "rules export" matches ["rules", "export", "x"] with n = 2.
        while (s >> w) {
            if (n >= words.size() || words[n] != w) {
                match = false;
                break;
            }
            ++n;
        }
        // The comparison is strict, so between names of equal length the one registered first is
        // kept.
        if (match && n > foundWords) {
            found = &c;
            foundWords = n;
        }
    }
    if (!found) {
        std::cerr << "vangbord-cli: unknown command '" << words[0] << "' (see --help)\n";
        return 1;
    }
    inv.args.assign(words.begin() + static_cast<long>(foundWords), words.end());
    try {
        return found->run(inv);
    } catch (const UsageError& e) {
        std::cerr << "vangbord-cli: " << e.what() << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "vangbord-cli: " << found->name << ": " << e.what() << '\n';
        return 1;
    }
}
