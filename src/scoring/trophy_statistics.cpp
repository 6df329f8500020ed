/*
 * Builds the trophy list from results already computed. Each angler who fished is gathered once
 * into a compact entrant, and for each day they had a peg, into that day's entrants. Heaviest
 * bags, most fish and each day's winners all rank these through bestOf, a cut-short sort in which
 * equal entrants keep their order in the results. Heavy fish are reduced to one entry per species
 * by heaviestPerSpecies. The RuleSet overload only builds a rule view and forwards to the RuleView
 * one.
 */
#include "scoring/trophy_statistics.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "model/text.h"
#include "scoring/ranking.h"

namespace vb {
namespace {

// String.prototype.toLowerCase: full Unicode lower case, independent of the language.
std::string lowerCase(std::string_view text) {
    // Text of ASCII bytes only is lowered by mapping A–Z alone, which gives what full Unicode
    // lower casing would, without a round trip through ICU.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    // Any other text is decoded from UTF-8 and lowered under the root locale, so no
    // language-specific casing rule applies.
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::string out;
    unicode.toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

// The positions of the first `count` items in the comparison's order; equal ones keep their
// order (a stable sort cut short: the list position breaks ties).
template <class T, class Compare>
std::vector<std::size_t> bestOf(const std::vector<T>& items, Compare compare, std::size_t count) {
    // Positions are sorted rather than the items, so the comparison can fall back on them to break
    // ties.
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // A count above the number of items is clamped: a topCount of 5 with 3 entrants yields all 3.
    auto kept = order.begin() + static_cast<std::ptrdiff_t>(std::min(count, order.size()));
    // partial_sort is not stable by itself; ordering equal items by position makes it so. Items 2
    // and 5 that compare equal come out as 2, then 5.
    std::partial_sort(order.begin(), kept, order.end(), [&](std::size_t a, std::size_t b) {
        int c = compare(items[a], items[b]);
        return c != 0 ? c < 0 : a < b;
    });
    order.erase(kept, order.end());
    return order;
}

// An angler who fished, with what the lists compare. The lists read these rather than the
// results, which lie spread over the heap.
struct Entrant {
    const AnglerResult* result;
    double fish;
    double weightKg;
};
struct DayEntrant {
    const AnglerResult* result;
    double points;
    double fish;
    double weightKg;
};

// The chosen results are copied in ranked order, so the statistics do not point into `results`.
std::vector<AnglerResult> copies(const std::vector<Entrant>& entrants, const std::vector<std::size_t>& best) {
    std::vector<AnglerResult> out;
    out.reserve(best.size());
    for (std::size_t i : best) out.push_back(*entrants[i].result);
    return out;
}

}  // namespace

std::vector<HeavyFishEntry> heaviestPerSpecies(const std::vector<HeavyFishEntry>& entries) {
    std::vector<HeavyFishEntry> kept;
    std::unordered_map<std::string, std::size_t> keptOfSpecies;
    for (const HeavyFishEntry& entry : entries) {
        auto [found, added] = keptOfSpecies.try_emplace(lowerCase(trimText(entry.species)), kept.size());
        if (added)
            kept.push_back(entry);
        else if (entry.weightKg > kept[found->second].weightKg)
            kept[found->second] = entry;
    }
    return kept;
}

TrophyStatistics computeTrophyStatistics(const RuleSet& rules, const Competition& competition,
                                         const Results& results, int topCount) {
    return computeTrophyStatistics(viewRules(rules), competition, results, topCount);
}

TrophyStatistics computeTrophyStatistics(const RuleView& rules, const Competition& competition,
                                         const Results& results, int topCount) {
    const bool descending = rules.zonePlacing.scheme == PlacingScheme::descending;
    // A negative topCount becomes 0, and every list comes out empty.
    const auto count = static_cast<std::size_t>(std::max(topCount, 0));

    const std::size_t dayCount = competition.days.size();
    std::vector<Entrant> fished;
    std::vector<std::vector<DayEntrant>> drawn(dayCount);  // per day, the anglers with a peg
    fished.reserve(results.anglers.size());
    for (std::vector<DayEntrant>& day : drawn) day.reserve(results.anglers.size());
    for (const AnglerResult& result : results.anglers) {
        if (!result.fished) continue;
        fished.push_back({&result, result.totalFish, result.totalWeightKg});
        // An angler with fewer day results than the competition has days is read only for the days
        // they have.
        for (std::size_t k = 0; k < std::min(dayCount, result.days.size()); ++k)
            if (const AnglerDayResult& day = result.days[k]; day.peg)
                drawn[k].push_back({&result, day.points, day.fish, day.weightKg});
    }

    TrophyStatistics statistics;
    // Totals sum only anglers who fished.
    for (const Entrant& entrant : fished) {
        statistics.totalFish += entrant.result->totalFish;
        statistics.totalWeightKg += entrant.result->totalWeightKg;
    }
    statistics.heaviestFish = heaviestPerSpecies(competition.heavyFish);
    // Weight decides first, then fish count, then position in the results.
    auto byWeight = [](const Entrant& a, const Entrant& b) {
        if (int c = higherFirst(a.weightKg, b.weightKg)) return c;
        return higherFirst(a.fish, b.fish);
    };
    auto byFish = [](const Entrant& a, const Entrant& b) {
        if (int c = higherFirst(a.fish, b.fish)) return c;
        return higherFirst(a.weightKg, b.weightKg);
    };
    statistics.heaviestBags = copies(fished, bestOf(fished, byWeight, count));
    statistics.mostFish = copies(fished, bestOf(fished, byFish, count));

    // Day points follow the zone placing scheme: under descending the most points rank first,
    // under any other scheme the fewest. Fish, then weight, then position break ties.
    auto compareDays = [descending](const DayEntrant& a, const DayEntrant& b) {
        if (int c = descending ? higherFirst(a.points, b.points) : lowerFirst(a.points, b.points)) return c;
        if (int c = higherFirst(a.fish, b.fish)) return c;
        return higherFirst(a.weightKg, b.weightKg);
    };
    for (std::size_t k = 0; k < dayCount; ++k) {
        // Winners are labelled with the day's own number, not its index in the list.
        DayWinners winners{competition.days[k].day, {}};
        for (std::size_t i : bestOf(drawn[k], compareDays, count)) {
            const DayEntrant& entrant = drawn[k][i];
            winners.winners.push_back({entrant.result->anglerId, entrant.result->teamId, entrant.points,
                                       entrant.fish, entrant.weightKg});
        }
        statistics.dayWinners.push_back(std::move(winners));
    }
    return statistics;
}

}  // namespace vb
