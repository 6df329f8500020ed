/*
 * Turns computed angler results into medals per angler category and a region medal table. An id
 * index of the anglers supplies each fished result's category. Each category's entrants are ranked
 * with rankWithTies under the rules' rankBy, and places 1 to 3 get medals. Each medal is then
 * credited to the region of the medallist's team, and the regions are ranked with regionOrder.
 * Results without a category are listed apart.
 */
#include "scoring/medals.h"

#include <algorithm>
#include <unordered_map>

#include "model/id_index.h"
#include "model/text.h"
#include "scoring/ranking.h"
#include "scoring/scoring_engine.h"

namespace vb {
namespace {

// Gold, then silver, then bronze decide; rows equal in all three return 0 and share a position.
int compareGoldFirst(const RegionMedals& a, const RegionMedals& b) {
    if (int c = higherFirst(a.gold, b.gold)) return c;
    if (int c = higherFirst(a.silver, b.silver)) return c;
    return higherFirst(a.bronze, b.bronze);
}

// For example, 1 gold, 2 silver and 3 bronze give 3 + 4 + 3 = 10.
int medalPoints(const RegionMedals& row) {
    return 3 * row.gold + 2 * row.silver + row.bronze;
}

}  // namespace

std::string_view medalName(Medal medal) {
    switch (medal) {
        case Medal::gold:
            return "gold";
        case Medal::silver:
            return "silver";
        case Medal::bronze:
            return "bronze";
    }
    return "";
}

std::string teamRegion(const Team& team) {
    std::string_view region = trimText(team.region);
    if (!region.empty()) return std::string(region);
    std::string_view name = trimText(team.name);
    // Only a final A–Z letter after white space is a team letter: "GautengA" stays whole, and a
    // one-character name is returned as it stands.
    if (name.size() >= 2 && name.back() >= 'A' && name.back() <= 'Z') {
        std::string_view rest = name.substr(0, name.size() - 1);
        // The name is trimmed, so whatever trimming removes from `rest` is the run of white
        // space before the team letter.
        std::string_view stripped = trimText(rest);
        // "Gauteng A" gives rest "Gauteng ", which trims to "Gauteng"; rest without trailing white
        // space is left alone.
        if (stripped.size() < rest.size()) return std::string(stripped);
    }
    return std::string(name);
}

std::function<int(const RegionMedals&, const RegionMedals&)> regionOrder(MedalTableOrder order) {
    switch (order) {
        case MedalTableOrder::totalMedals:
            return [](const RegionMedals& a, const RegionMedals& b) {
                if (int c = higherFirst(a.total, b.total)) return c;
                return compareGoldFirst(a, b);
            };
        case MedalTableOrder::points:
            return [](const RegionMedals& a, const RegionMedals& b) {
                if (int c = higherFirst(medalPoints(a), medalPoints(b))) return c;
                return compareGoldFirst(a, b);
            };
        case MedalTableOrder::goldFirst:
            break;
    }
    // goldFirst, and any value not matched above, use plain gold, silver, bronze order.
    return compareGoldFirst;
}

std::optional<MedalResult> computeMedals(const RuleSet& rules, const Competition& competition,
                                         const Results& results, std::string_view language) {
    return computeMedals(viewRules(rules), competition, results, language);
}

std::optional<MedalResult> computeMedals(const RuleView& rules, const Competition& competition,
                                         const Results& results, std::string_view language) {
    // rules.medals is dereferenced below, so this test has to come first.
    if (!rules.medalsEnabled()) return std::nullopt;

    std::vector<IdIndex<const Angler*>::Entry> anglerEntries;
    for (const Angler& angler : competition.anglers) anglerEntries.emplace_back(angler.id, &angler);
    const IdIndex<const Angler*> anglers(std::move(anglerEntries));
    struct Entrant {
        const AnglerResult* result;
        const double* category;  // nullptr: none
    };
    std::vector<Entrant> fished;
    for (const AnglerResult& result : results.anglers) {
        if (!result.fished) continue;
        // An id missing from the competition's anglers, or an angler without a category, gives a
        // null category and lands only in uncategorised.
        const Angler* angler = anglers.valueOr(result.anglerId, nullptr);
        fished.push_back({&result, angler ? angler->category.get() : nullptr});
    }

    // A weight ranking is broken by fish count and a fish ranking by weight; individualResult
    // ranks by overall position, lowest first.
    auto compare = [rankBy = rules.medals->rankBy](const AnglerResult* a, const AnglerResult* b) {
        switch (rankBy) {
            case MedalRankBy::totalWeight:
                if (int c = higherFirst(a->totalWeightKg, b->totalWeightKg)) return c;
                return higherFirst(a->totalFish, b->totalFish);
            case MedalRankBy::totalFish:
                if (int c = higherFirst(a->totalFish, b->totalFish)) return c;
                return higherFirst(a->totalWeightKg, b->totalWeightKg);
            case MedalRankBy::individualResult:
                break;
        }
        return lowerFirst(a->position, b->position);
    };

    MedalResult medals;
    // Every category-table key gets an entry, even one with no entrants (0 entrants, no
    // medallists); the handicap is not read here.
    for (const auto& [key, handicap] : rules.category) {
        // The category written as text equals the key: compared as numbers, without printing.
        std::optional<double> number = numberOfKey(key);
        std::vector<const AnglerResult*> entrants;
        for (const Entrant& entrant : fished)
            if (number && entrant.category && *entrant.category == *number)
                entrants.push_back(entrant.result);
        // Shared places: two tied for first give 1, 1, 3, so two golds, no silver and one bronze.
        std::vector<double> places = rankWithTies(entrants, compare, EqualPositions::shared);

        std::vector<std::size_t> placed;
        for (std::size_t i = 0; i < entrants.size(); ++i)
            if (places[i] <= 3) placed.push_back(i);
        // The stable sort keeps results.anglers order within a tied place.
        std::stable_sort(placed.begin(), placed.end(),
                         [&](std::size_t a, std::size_t b) { return places[a] < places[b]; });

        CategoryMedals category{key, static_cast<int>(entrants.size()), {}};
        for (std::size_t i : placed) {
            Medal medal = places[i] == 1 ? Medal::gold : places[i] == 2 ? Medal::silver : Medal::bronze;
            category.medallists.push_back({medal, *entrants[i]});
        }
        medals.categories.push_back(std::move(category));
    }

    // One row per region of the teams, in team order; medals counted through the team.
    std::unordered_map<std::string, std::size_t> rowOfRegion;
    // The keys are views of the competition's team ids, so the map must not outlive competition. A
    // repeated team id keeps its first row.
    std::unordered_map<std::string_view, std::size_t, IdHash> rowOfTeam;
    for (const Team& team : competition.teams) {
        std::string region = teamRegion(team);
        // Teams whose region comes out empty get no row, so their anglers' medals are left out of
        // the table.
        if (region.empty()) continue;
        // Teams with the same region share one row, placed where that region first appears;
        // Gauteng A and Gauteng B both count toward Gauteng.
        auto [row, added] = rowOfRegion.try_emplace(region, medals.regions.size());
        if (added) medals.regions.push_back({region, 0, 0, 0, 0, 1});
        rowOfTeam.try_emplace(team.id, row->second);
    }
    for (const CategoryMedals& category : medals.categories) {
        for (const Medallist& medallist : category.medallists) {
            // A medal of an angler with no team, or with a team that has no row, is left out of
            // the table.
            if (!medallist.result.teamId) continue;
            auto row = rowOfTeam.find(*medallist.result.teamId);
            if (row == rowOfTeam.end()) continue;
            RegionMedals& region = medals.regions[row->second];
            ++(medallist.medal == Medal::gold     ? region.gold
               : medallist.medal == Medal::silver ? region.silver
                                                  : region.bronze);
            ++region.total;
        }
    }
    // Every row is ranked, including regions with no medals, with shared positions.
    std::vector<double> positions =
        rankWithTies(medals.regions, regionOrder(rules.medals->tableOrder), EqualPositions::shared);
    for (std::size_t i = 0; i < positions.size(); ++i) medals.regions[i].position = positions[i];
    // Rows sharing a position are ordered by region name under the language's text order.
    std::stable_sort(medals.regions.begin(), medals.regions.end(),
                     [&](const RegionMedals& a, const RegionMedals& b) {
                         if (a.position != b.position) return a.position < b.position;
                         return compareText(a.region, b.region, language) < 0;
                     });

    // The uncategorised list keeps the order of results.anglers.
    for (const Entrant& entrant : fished)
        if (!entrant.category) medals.uncategorised.push_back(*entrant.result);
    return medals;
}

}  // namespace vb
