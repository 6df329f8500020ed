// vangbord-cli pdf RECORD --doc NAME [--day N] [--days 1,2] [--blank] [--lang af|en] -o OUT:
// writes one document of the record, as the program would print it.

#include <algorithm>
#include <charconv>
#include <fstream>

#include "cli/command.h"
#include "text/messages.h"
#include "model/json.h"
#include "model/record.h"
#include "reports/documents.h"
#include "scoring/scoring_engine.h"
#include "publish/results_document.h"

namespace vb::cli {
namespace {

// The documents made from the record and its results alone, by their --doc names; the results
// papers carry the QR code of the published results page.
using ResultsPdf = std::string (*)(const CompetitionRecord&, const Results&, const Translate&,
                                   std::string_view phonePage);
// Gives documents that take no phone page the ResultsPdf signature by ignoring the fourth
// argument, so every entry fits one table.
template <std::string (*document)(const CompetitionRecord&, const Results&, const Translate&)>
std::string withoutPhonePage(const CompetitionRecord& record, const Results& results,
                             const Translate& translate, std::string_view) {
    return document(record, results, translate);
}
// Lookup table by --doc name. Its order also sets the order of the names listed in errors.
const std::pair<std::string_view, ResultsPdf> kResultsPdfs[] = {
    {"team-results", teamResultsPdf},
    {"merit-list", individualPdf},
    {"all-results", allResultsPdf},
    {"trophy-list", withoutPhonePage<trophyListPdf>},
    {"medals", withoutPhonePage<medalsPdf>},
    {"catch-summary", withoutPhonePage<catchSummaryPdf>},
    {"team-stats", withoutPhonePage<teamStatsPdf>},
};

// draw and score-cards are listed first because writePdf handles them outside the table.
std::string documentNames() {
    std::string names = "draw, score-cards";
    for (const auto& document : kResultsPdfs) names += ", " + std::string(document.first);
    return names;
}

int parseDay(std::string_view text, std::string_view option) {
    int day = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), day);
    // Turns down empty text, trailing characters and day numbers below 1. For example, "0", "-2"
    // and "3a" all fail; "+3" fails because from_chars accepts no plus sign.
    if (error != std::errc() || end != text.data() + text.size() || day < 1)
        throw UsageError(std::string(option) + " needs day numbers of 1 or more, not '" + std::string(text) +
                         "'");
    return day;
}

// Splits on commas and keeps order and repeats, so "2,1,2" gives [2, 1, 2]. An empty piece, as in
// "1,,2" or "1,", fails in parseDay.
std::vector<int> parseDays(std::string_view list) {
    std::vector<int> days;
    while (true) {
        const size_t comma = list.find(',');
        days.push_back(parseDay(list.substr(0, comma), "--days"));
        if (comma == std::string_view::npos) return days;
        list.remove_prefix(comma + 1);
    }
}

int writePdf(const Invocation& inv) {
    const auto positional = inv.positional({"--doc", "--day", "--days", "--lang", "--site"});
    if (positional.size() != 1) throw UsageError("pdf needs one RECORD file (see --help)");
    const std::string name = inv.option("--doc");
    if (name.empty()) throw UsageError("pdf needs --doc NAME, one of: " + documentNames());
    const std::string out = inv.option("-o");
    if (out.empty()) throw UsageError("pdf needs -o OUT, the file to write");
    const std::string lang = inv.option("--lang", "af");
    if (lang != "af" && lang != "en") throw UsageError("--lang must be af or en, not '" + lang + "'");

    // As the program holds it after loading from its store.
    const CompetitionRecord record = normaliseRecord(readRecordFile(positional[0]));
    const Translate translate = [lang](std::string_view key, const Json& values) {
        return vb::translate(key, values, lang);
    };
    // The results are computed lazily, only for documents that need them. The draw document never
    // runs scoring.
    const auto results = [&] { return computeResults(record.rules, record.competition); };

    std::string bytes;
    if (name == "draw") {
        std::vector<int> days;
        // --days wins over --day. With neither, every day of the record is used, in stored order.
        if (inv.flag("--days"))
            days = parseDays(inv.option("--days"));
        else if (inv.flag("--day"))
            days = {parseDay(inv.option("--day"), "--day")};
        else
            for (const CompetitionDay& day : record.competition.days) days.push_back(day.day);
        bytes = drawPdf(record, translate, days);
    } else if (name == "score-cards") {
        if (!inv.flag("--day")) throw UsageError("score-cards needs --day N");
        bytes = scoreCardsPdf(record, results(), translate, parseDay(inv.option("--day"), "--day"),
                              inv.flag("--blank"));
    } else {
        auto document = std::find_if(std::begin(kResultsPdfs), std::end(kResultsPdfs),
                                     [&](const auto& entry) { return entry.first == name; });
        if (document == std::end(kResultsPdfs))
            throw UsageError("unknown document '" + name + "', use one of: " + documentNames());
        // Only a published competition has a page to point phones at.
        const std::string phonePage =
            record.competition.publish && inv.flag("--site")
                ? phonePageAddress(inv.option("--site"), record.competition.publish->slug)
                : std::string();
        bytes = document->second(record, results(), translate, phonePage);
    }

    // The file is written in binary and truncated. The stream state is checked after close(), so a
    // failed open, write or close all end in the same error.
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) throw UsageError("cannot write " + out);
    const Json written{{"file", out}, {"bytes", bytes.size()}};
    printJson(inv, written);
    return 0;
}

const CommandRegistration registration{{"pdf",
                                        "pdf RECORD --doc NAME [--day N] [--days 1,2] [--blank] [--lang "
                                        "af|en] [--site URL] -o OUT   one PDF document of the record; "
                                        "with the website's address, a published competition's results "
                                        "carry the QR code of its page",
                                        writePdf}};

}  // namespace
}  // namespace vb::cli
