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
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::string out;
    unicode.toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

// The first `count` anglers in the comparison's order; equal ones keep their order (a
// stable sort cut short: the list position breaks ties).
template <class Compare>
std::vector<const AnglerResult*> bestOf(std::vector<const AnglerResult*> anglers, Compare compare,
                                        std::size_t count) {
    std::vector<std::size_t> order(anglers.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    auto kept = order.begin() + static_cast<std::ptrdiff_t>(std::min(count, order.size()));
    std::partial_sort(order.begin(), kept, order.end(), [&](std::size_t a, std::size_t b) {
        int c = compare(*anglers[a], *anglers[b]);
        return c != 0 ? c < 0 : a < b;
    });
    std::vector<const AnglerResult*> best;
    for (auto it = order.begin(); it != kept; ++it) best.push_back(anglers[*it]);
    return best;
}

std::vector<AnglerResult> copies(const std::vector<const AnglerResult*>& anglers) {
    std::vector<AnglerResult> out;
    out.reserve(anglers.size());
    for (const AnglerResult* angler : anglers) out.push_back(*angler);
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
    const auto count = static_cast<std::size_t>(std::max(topCount, 0));

    std::vector<const AnglerResult*> fished;
    for (const AnglerResult& result : results.anglers)
        if (result.fished) fished.push_back(&result);

    TrophyStatistics statistics;
    for (const AnglerResult* result : fished) {
        statistics.totalFish += result->totalFish;
        statistics.totalWeightKg += result->totalWeightKg;
    }
    statistics.heaviestFish = heaviestPerSpecies(competition.heavyFish);
    statistics.heaviestBags = copies(bestOf(
        fished,
        [](const AnglerResult& a, const AnglerResult& b) {
            if (int c = higherFirst(a.totalWeightKg, b.totalWeightKg)) return c;
            return higherFirst(a.totalFish, b.totalFish);
        },
        count));
    statistics.mostFish = copies(bestOf(
        fished,
        [](const AnglerResult& a, const AnglerResult& b) {
            if (int c = higherFirst(a.totalFish, b.totalFish)) return c;
            return higherFirst(a.totalWeightKg, b.totalWeightKg);
        },
        count));

    for (std::size_t k = 0; k < competition.days.size(); ++k) {
        std::vector<const AnglerResult*> candidates;
        for (const AnglerResult* result : fished)
            if (k < result->days.size() && result->days[k].peg) candidates.push_back(result);
        auto compare = [descending, k](const AnglerResult& a, const AnglerResult& b) {
            const AnglerDayResult& dayA = a.days[k];
            const AnglerDayResult& dayB = b.days[k];
            if (int c =
                    descending ? higherFirst(dayA.points, dayB.points) : lowerFirst(dayA.points, dayB.points))
                return c;
            if (int c = higherFirst(dayA.fish, dayB.fish)) return c;
            return higherFirst(dayA.weightKg, dayB.weightKg);
        };
        DayWinners winners{competition.days[k].day, {}};
        for (const AnglerResult* result : bestOf(std::move(candidates), compare, count)) {
            const AnglerDayResult& day = result->days[k];
            winners.winners.push_back({result->anglerId, result->teamId, day.points, day.fish, day.weightKg});
        }
        statistics.dayWinners.push_back(std::move(winners));
    }
    return statistics;
}

}  // namespace vb
