/*
 * Builds the results document that gets published from a competition record and its computed
 * `Results`, along with the slug and phone-page address that go with it. Teams and anglers are
 * found through `indexById` maps whose keys view the record's own id strings, so the record must
 * stay unchanged during a build. The sections are built in turn: days, teams, anglers who fished,
 * the draw, the zone winners, the heavy fish and, when any apply, the provisional days. Weights
 * and points go through `round3`. An id with no match shows as an empty name rather than failing.
 */
#include "publish/results_document.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "model/text.h"
#include "scoring/card_progress.h"
#include "scoring/trophy_statistics.h"

namespace vb {
namespace {

// The longest slug that `slugify` returns.
constexpr size_t kMaxSlugLength = 60;

// Math.round(value * 1000) / 1000: halves go up, also for negative values.
double round3(double value) {
    // For example, 1.2345 scales to 1234.5; its floor is 1234, and the remainder of 0.5 raises it
    // to 1235, giving 1.235. For -1.2345, the floor of -1234.5 is -1235, and the 0.5 remainder
    // raises it to -1234, giving -1.234.
    const double scaled = value * 1000;
    double whole = std::floor(scaled);
    if (scaled - whole >= 0.5) whole += 1;
    return whole / 1000;
}

template <class Item>
std::unordered_map<std::string_view, const Item*> indexById(const std::vector<Item>& items) {
    std::unordered_map<std::string_view, const Item*> index;
    // The keys are views of the items' own id strings, so the index is valid only while `items` is
    // neither changed nor destroyed.
    for (const Item& item : items) index.emplace(item.id, &item);  // the first of a repeated id wins
    return index;
}

// Results in the order of their final positions; equal positions keep their list order.
template <class Result>
std::vector<const Result*> byPosition(const std::vector<Result>& results) {
    std::vector<const Result*> sorted;
    for (const Result& r : results) sorted.push_back(&r);
    // Positions are compared with `<` alone, and the stable sort keeps equal positions in their
    // list order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Result* a, const Result* b) { return a->position < b->position; });
    return sorted;
}

}  // namespace

// Decomposes the name to NFD, drops the combining marks U+0300–U+036F and lowercases in the root
// locale. It then keeps ASCII letters and digits, joining their runs with single hyphens. For
// example, "Crème  Cup!" becomes "creme-cup".
std::string slugify(std::string_view name) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    // If the normalizer cannot be had, the text stays as it is. Precomposed accented letters are
    // then not a–z, so they act as separators.
    if (U_SUCCESS(status)) {
        icu::UnicodeString decomposed = nfd->normalize(text, status);
        if (U_SUCCESS(status)) text = decomposed;
    }
    icu::UnicodeString bare;
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.charAt(i);
        // This works on UTF-16 code units. Halves of a surrogate pair lie outside the mark range,
        // so they are kept here and later count as gaps.
        if (c < 0x0300 || c > 0x036F) bare.append(c);
    }
    bare.toLower(icu::Locale::getRoot());

    // Every run of other characters becomes one hyphen; none at either end.
    std::string slug;
    bool gap = false;
    // The length is checked only before each character. At 59 characters, a new word adds a hyphen
    // and a letter, giving 61, so the slug is cut back below and any trailing hyphen is then
    // removed.
    for (int32_t i = 0; i < bare.length() && slug.size() < kMaxSlugLength; ++i) {
        const char16_t c = bare.charAt(i);
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            if (gap && !slug.empty()) slug += '-';
            gap = false;
            slug += static_cast<char>(c);
        } else {
            gap = true;
        }
    }
    if (slug.size() > kMaxSlugLength) slug.resize(kMaxSlugLength);
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    // A name with no ASCII letters or digits falls back to the fixed slug.
    return slug.empty() ? "kompetisie" : slug;
}

// A competition that has already been published keeps its stored slug. Otherwise the slug is the
// name's slug plus the first 8 id characters with hyphens skipped. For example, "River Cup" with
// an id beginning "1a2b3c4d-5e6f" gives "river-cup-1a2b3c4d".
std::string publishSlug(const CompetitionRecord& record) {
    if (record.competition.publish) return record.competition.publish->slug;
    std::string id;
    for (char c : record.id) {
        if (c == '-') continue;
        if (id.size() == 8) break;
        id += c;
    }
    return slugify(record.name) + "-" + id;
}

// After `trimText`, every trailing slash is removed, so a base ending in "//" still yields exactly
// one slash before "c/".
std::string phonePageAddress(std::string_view siteUrl, std::string_view slug) {
    std::string_view base = trimText(siteUrl);
    while (base.ends_with('/')) base.remove_suffix(1);
    return std::string(base) + "/c/" + std::string(slug);
}

Json buildResultsDocument(const CompetitionRecord& record, const Results& results) {
    const Competition& competition = record.competition;
    const RuleView rules = viewRules(record.rules);
    const auto teams = indexById(competition.teams);
    const auto anglers = indexById(competition.anglers);

    // A missing team id, or one not in the competition, gives an empty name.
    auto teamName = [&](std::optional<std::string_view> teamId) -> std::string {
        if (!teamId) return {};
        auto it = teams.find(*teamId);
        return it == teams.end() ? std::string() : it->second->name;
    };
    auto anglerTeamName = [&](const Angler* angler) {
        return angler ? teamName(angler->teamId) : std::string();
    };

    Json days = Json::array();
    Json daysWithResults = Json::array();
    // `days` lists every day. `daysWithResults` lists only the days with catches, and the board
    // shows its result pages only when that list is non-empty.
    for (const CompetitionDay& day : competition.days) {
        days.push_back(day.day);
        if (hasCatches(day)) daysWithResults.push_back(day.day);
    }

    // The later of two that a tie-breaker separated says whom it stands behind and why.
    auto addTieBreak = [](Json& row, const TieBreak* pair, const std::string& aheadName) {
        if (!pair) return;
        row["tieBreak"] = Json{{"ahead", aheadName},
                               {"rule", pair->rule},
                               {"values", Json::array({round3(pair->values[0]), round3(pair->values[1])})}};
    };

    Json teamRows = Json::array();
    for (const TeamResult* team : byPosition(results.teams)) {
        Json teamDays = Json::array();
        for (const TeamDayResult& d : team->days)
            teamDays.push_back(Json{{"points", round3(d.points)}, {"position", d.position}});
        Json row{{"position", team->position},
                 {"name", teamName(team->teamId)},
                 {"days", std::move(teamDays)},
                 {"fish", team->totalFish},
                 {"weightKg", round3(team->totalWeightKg)},
                 {"points", round3(team->totalPoints)}};
        const TieBreak* pair = pairEndingWith(results.tieBreaks.teams, team->teamId);
        addTieBreak(row, pair, pair ? teamName(pair->ids[0].view()) : std::string());
        teamRows.push_back(std::move(row));
    }

    // Ids of anglers whose results are not yet final. Their rows get `pending` set to true once
    // pushed.
    const std::set<std::string> pending = anglersPending(competition);
    Json anglerRows = Json::array();
    for (const AnglerResult* angler : byPosition(results.anglers)) {
        // Anglers who did not fish get no row at all.
        if (!angler->fished) continue;
        auto found = anglers.find(angler->anglerId);
        const Angler* known = found == anglers.end() ? nullptr : found->second;
        Json anglerDays = Json::array();
        for (const AnglerDayResult& d : angler->days) {
            // A day without a peg is written as null, keeping that day's place in the angler's
            // list of days.
            if (d.peg)
                anglerDays.push_back(Json{{"peg", *d.peg}, {"points", round3(d.points)}});
            else
                anglerDays.push_back(nullptr);
        }
        Json row{{"position", angler->position},
                 {"name", known ? known->name : std::string()},
                 {"team", teamName(angler->teamId)},
                 {"days", std::move(anglerDays)},
                 {"fish", angler->totalFish},
                 {"weightKg", round3(angler->totalWeightKg)},
                 {"points", round3(angler->totalPoints)}};
        if (const TieBreak* pair = pairEndingWith(results.tieBreaks.individual, angler->anglerId)) {
            auto ahead = anglers.find(pair->ids[0].view());
            addTieBreak(row, pair, ahead == anglers.end() ? std::string() : ahead->second->name);
        }
        anglerRows.push_back(std::move(row));
        if (pending.count(angler->anglerId.str())) anglerRows.back()["pending"] = true;
    }

    Json draw = Json::array();
    for (const CompetitionDay& day : competition.days) {
        // Days without sub-zones are left out of the draw entirely.
        if (day.subZones.empty()) continue;
        Json zones = Json::array();
        // Zones follow the order in the rules. Sub-zones whose zone is not among them do not
        // appear, and a zone with no pegs is dropped.
        for (const std::string& zone : rules.zones) {
            Json pegs = Json::array();
            for (const SubZone& subZone : day.subZones) {
                if (subZone.zone != zone) continue;
                for (const Slot& slot : subZone.slots) {
                    Json peg = Json::object();
                    // A filler slot shows its source peg in brackets, so source peg "14" becomes
                    // "x (14)", with no team or angler.
                    if (slot.kind == SlotKind::filler) {
                        peg = {{"peg", "x (" + slot.sourcePeg + ")"},
                               {"subZone", subZone.index},
                               {"team", ""},
                               {"angler", ""},
                               {"filler", true}};
                    } else if (slot.kind == SlotKind::angler) {
                        auto found = anglers.find(slot.anglerId);
                        const Angler* known = found == anglers.end() ? nullptr : found->second;
                        peg = {{"peg", slot.peg},
                               {"subZone", subZone.index},
                               {"team", anglerTeamName(known)},
                               {"angler", known ? known->name : std::string()}};
                    } else {
                        // Any other slot keeps its peg number with empty team and angler.
                        peg = {{"peg", slot.peg}, {"subZone", subZone.index}, {"team", ""}, {"angler", ""}};
                    }
                    pegs.push_back(std::move(peg));
                }
            }
            if (!pegs.empty()) zones.push_back(Json{{"zone", zone}, {"pegs", std::move(pegs)}});
        }
        draw.push_back(Json{{"day", day.day}, {"zones", std::move(zones)}});
    }

    // The winners of every sub-zone on each day with results, in zone order.
    Json zoneWinners = Json::array();
    for (const CompetitionDay& day : competition.days) {
        if (!hasCatches(day)) continue;
        auto slots = results.slots.find(day.day);
        // A day with catches but no slot results gets no entry.
        if (slots == results.slots.end()) continue;
        Json winners = Json::array();
        for (const std::string& zone : rules.zones) {
            for (const SlotResult& slot : slots->second) {
                // Every slot result at exactly position 1 that has an angler counts, so equal
                // first places in a sub-zone each appear.
                if (slot.zone != zone || slot.position != 1.0 || !slot.anglerId) continue;
                auto found = anglers.find(slot.anglerId->view());
                const Angler* known = found == anglers.end() ? nullptr : found->second;
                winners.push_back(Json{{"zone", zone},
                                       {"subZone", slot.subZone},
                                       {"peg", slot.peg},
                                       {"angler", known ? known->name : std::string()},
                                       {"team", anglerTeamName(known)},
                                       {"fish", slot.fish},
                                       {"weightKg", round3(slot.weightKg)}});
            }
        }
        // A day can be added with an empty winners list. The board then passes over it when it
        // picks the last day.
        zoneWinners.push_back(Json{{"day", day.day}, {"winners", std::move(winners)}});
    }

    Json heavyFish = Json::array();
    for (const HeavyFishEntry& fish : heaviestPerSpecies(competition.heavyFish)) {
        // Entries without a positive weight are not published.
        if (fish.weightKg <= 0) continue;
        auto found = anglers.find(fish.anglerId);
        const Angler* known = found == anglers.end() ? nullptr : found->second;
        heavyFish.push_back(Json{{"species", fish.species},
                                 {"angler", known ? known->name : std::string()},
                                 {"team", anglerTeamName(known)},
                                 {"weightKg", round3(fish.weightKg)}});
    }

    Json document{{"format", kResultsFormat},
                  {"version", kResultsVersion},
                  {"slug", publishSlug(record)},
                  {"name", record.name},
                  {"rulesName", record.rules.name()},
                  {"bonusLabel", rules.team.bonusLabel},
                  {"weightDecimals", rules.weightDecimals},
                  {"updatedAt", record.updatedAt},
                  {"days", std::move(days)},
                  {"daysWithResults", std::move(daysWithResults)},
                  {"teams", std::move(teamRows)},
                  {"anglers", std::move(anglerRows)},
                  {"draw", std::move(draw)},
                  {"timeZone", timeZoneOf(competition)},
                  {"zoneWinners", std::move(zoneWinners)},
                  {"heavyFish", std::move(heavyFish)}};
    // Members a page of version 1 does without: only while a day's cards are not all done.
    Json provisional = Json::array();
    for (const ProvisionalDay& day : provisionalDays(competition))
        provisional.push_back({{"day", day.day}, {"done", day.done}, {"cards", day.cards}});
    // The `provisional` member appears only when `provisionalDays` returns at least one day.
    if (!provisional.empty()) document["provisional"] = std::move(provisional);
    return document;
}

}  // namespace vb
