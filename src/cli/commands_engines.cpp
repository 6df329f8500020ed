// vangbord-cli reapply | draw | problems | results | checks | cards: the draw and scoring engines
// on a record file.

#include <charconv>

#include "cli/command.h"
#include "draw/draw_engine.h"
#include "model/json.h"
#include "scoring/card_progress.h"
#include "scoring/entry_checks.h"
#include "scoring/medals.h"
#include "scoring/results_json.h"
#include "scoring/scoring_engine.h"
#include "scoring/trophy_statistics.h"

namespace vb::cli {
namespace {

// The one record file named on the command line.
CompetitionRecord recordArgument(const Invocation& inv, const std::string& command,
                                 const std::vector<std::string>& valueOptions = {}) {
    // Only the record path is left: positional() drops each listed option together with its value,
    // any other "--" word, and -o with its value. No path, or two paths, is a usage error.
    std::vector<std::string> files = inv.positional(valueOptions);
    if (files.size() != 1) throw UsageError(command + " takes one record file");
    return readRecordFile(files.front());
}

// Rules with issues never build slots; say why nothing changed instead of passing it off as
// a result.
void requireValidRules(const CompetitionRecord& record, const std::string& command) {
    // Joins the issues as "field (message), field (message)". The separator is added only once the
    // list already holds an entry.
    std::vector<RuleIssue> issues = validateRuleSet(record.rules);
    if (issues.empty()) return;
    std::string list;
    for (const RuleIssue& issue : issues)
        list += (list.empty() ? "" : ", ") + issue.field + " (" + issue.message + ")";
    throw UsageError(command + ": the rules have issues, so the draw cannot be built: " + list);
}

// The rules are checked before reapplyDraw runs, so bad rules give an error and no record is
// printed. Only the competition part is replaced; the rules are printed back as they were read.
int reapply(const Invocation& inv) {
    CompetitionRecord record = recordArgument(inv, "reapply");
    requireValidRules(record, "reapply");
    record.competition = reapplyDraw(record.rules, std::move(record.competition));
    printJson(inv, recordToJson(record));
    return 0;
}

int draw(const Invocation& inv) {
    // Without --seed the default source is used unchanged; a valid seed replaces it before the
    // draw is made.
    RandomSource random = defaultRandomSource();
    if (inv.flag("--seed")) {
        std::string text = inv.option("--seed");
        std::uint64_t seed = 0;
        // from_chars into an unsigned 64-bit value turns down a sign, a value past the top of the
        // range, and trailing text. For example, "42x" stops at the x, so end falls short of the
        // text's end and this is an error. Empty text is tested by name in the condition.
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
            throw UsageError("--seed must be a whole number from 0 to 18446744073709551615, not '" + text +
                             "'");
        random = defaultRandomSource(seed);
    }
    // --seed is passed as a value option so the seed number is not taken for the record path. The
    // seed is parsed first, so a bad seed is reported even when the file cannot be read.
    CompetitionRecord record = recordArgument(inv, "draw", {"--seed"});
    requireValidRules(record, "draw");
    // Each problem goes into the error message as compact JSON text, joined by commas, and no draw
    // is made.
    std::vector<DrawProblem> problems = drawProblems(record.rules, record.competition);
    if (!problems.empty()) {
        std::string list;
        for (const DrawProblem& problem : problems)
            list += (list.empty() ? "" : ", ") + toJsonText(toJson(problem));
        throw UsageError("draw: no draw while there are draw problems: " + list);
    }
    record.competition = makeDraw(record.rules, std::move(record.competition), random);
    printJson(inv, recordToJson(record));
    return 0;
}

// Unlike draw, this command does not validate the rules and exits 0 even when problems exist. The
// problems are printed as data.
int problems(const Invocation& inv) {
    CompetitionRecord record = recordArgument(inv, "problems");
    Json list = Json::array();
    for (const DrawProblem& problem : drawProblems(record.rules, record.competition))
        list.push_back(toJson(problem));
    Json missing = Json::array();
    for (const std::string& id : teamsNotInDraw(record.competition)) missing.push_back(id);
    printJson(inv, {{"problems", std::move(list)}, {"teamsNotInDraw", std::move(missing)}});
    return 0;
}

int results(const Invocation& inv) {
    // The language defaults to af and is checked before the record file is read.
    const std::string lang = inv.option("--lang", "af");
    if (lang != "af" && lang != "en") throw UsageError("--lang must be af or en, not '" + lang + "'");
    CompetitionRecord record = recordArgument(inv, "results", {"--lang"});
    const RuleView rules = viewRules(record.rules);
    // The results are computed once from one rule view, and that same view and those results feed
    // the medals, trophies and tie-breaks.
    Results results = computeResults(rules, record.competition);
    Json out = {{"results", resultsToJson(results)},
                {"medals", medalsToJson(computeMedals(rules, record.competition, results, lang))},
                {"trophies", trophiesToJson(computeTrophyStatistics(rules, record.competition, results, 3))},
                {"tieBreaks", toJson(results.tieBreaks)}};
    printJson(inv, out);
    return 0;
}

int checks(const Invocation& inv) {
    CompetitionRecord record = recordArgument(inv, "checks", {"--day"});
    // The day filter is set only when --day is present. positiveNumberArgument turns down 0,
    // negative numbers and non-numbers.
    const std::optional<int> only = inv.flag("--day")
                                        ? std::optional(positiveNumberArgument(inv.option("--day"), "--day"))
                                        : std::nullopt;
    const RuleView rules = viewRules(record.rules);
    // The results cover the whole competition even when only one day is printed, because dayChecks
    // reads the full results.
    const Results results = computeResults(rules, record.competition);
    Json list = Json::array();
    for (const CompetitionDay& day : record.competition.days) {
        // If no day matches --day, the list is empty and no error is raised.
        if (only && day.day != *only) continue;
        for (const EntryCheck& check : dayChecks(rules, day, results)) list.push_back(toJson(check));
    }
    printJson(inv, {{"checks", std::move(list)}});
    return 0;
}

int cards(const Invocation& inv) {
    CompetitionRecord record = recordArgument(inv, "cards");
    Json list = Json::array();
    for (const CardProgress& card : cardProgress(record.competition)) list.push_back(toJson(card));
    printJson(inv, {{"cards", std::move(list)}});
    return 0;
}

// The second string in each registration is the synopsis that printHelp lists, sorted by command
// name.
const CommandRegistration reapplyRegistration{
    {"reapply", "reapply RECORD   the record with its days rebuilt from its draw order", reapply}};
const CommandRegistration drawRegistration{
    {"draw", "draw RECORD [--seed N]   the record with a new random draw", draw}};
const CommandRegistration problemsRegistration{
    {"problems", "problems RECORD   draw problems and the teams not in the draw", problems}};
const CommandRegistration resultsRegistration{
    {"results", "results RECORD [--lang af|en]   results, medals, trophy statistics and tie-breaks",
     results}};
const CommandRegistration checksRegistration{
    {"checks", "checks RECORD [--day N]   the open entry checks of the score cards", checks}};
const CommandRegistration cardsRegistration{
    {"cards", "cards RECORD   each day's score cards: not started, being entered or done", cards}};

}  // namespace
}  // namespace vb::cli
