/*
 * Builds a complete, reproducible championship record for tests: a Dice wraps one seeded 64-bit
 * Mersenne Twister and supplies ranged numbers, percent chances and UUID-shaped ids.
 * makeChampionship creates teams whose anglers each get one start zone plus a reserve without one,
 * runs the draw with that same generator, optionally sets day-two substitutes and redraws, then
 * enters catches, penalties, bonuses and heavy fish. Every random value is taken from the single
 * generator in a fixed order, and the record's timestamps are constants, so the same options give
 * the same record.
 */
#include "support/championship.h"

#include <array>
#include <cstdio>
#include <random>
#include <string>

#include "draw/draw_engine.h"
#include "model/rule_set.h"

namespace vb::test {
namespace {

class Dice {
  public:
    explicit Dice(std::uint64_t seed) : generator_(seed) {}

    // Whole number from `low` to `high`, both included.
    int between(int low, int high) {
        // The result is the draw modulo the span, shifted up by low; between(1, 100), for example,
        // yields 1 to 100. It needs high >= low.
        return low + static_cast<int>(generator_() % static_cast<std::uint64_t>(high - low + 1));
    }
    // Exactly `percent` of the 100 possible values pass, so chance(12) holds about one time in
    // eight.
    bool chance(int percent) { return between(1, 100) <= percent; }

    // Ids in the 36-character UUID form, as the program makes them.
    std::string uuid() {
        // Two draws per id. a fills the first three groups (the third with a fixed 4 in front),
        // and b fills the fourth (with a fixed a in front) and the last 48 bits.
        std::uint64_t a = generator_();
        std::uint64_t b = generator_();
        // The 36 characters of the UUID form plus the terminating NUL.
        char text[37];
        std::snprintf(text, sizeof text, "%08x-%04x-4%03x-a%03x-%012llx", static_cast<unsigned>(a >> 32),
                      static_cast<unsigned>(a >> 16) & 0xffff, static_cast<unsigned>(a) & 0xfff,
                      static_cast<unsigned>(b >> 48) & 0xfff,
                      static_cast<unsigned long long>(b & 0xffffffffffffULL));
        return text;
    }

    std::mt19937_64& generator() { return generator_; }

  private:
    std::mt19937_64 generator_;
};

// Team names cycle through the nine entries and move the suffix letter on at each new round, so
// team 10 (t = 9) is "Gauteng B".
const std::array<const char*, 9> kProvinces = {"Gauteng",       "Wes-Kaap",   "Oos-Kaap",
                                               "Noord-Kaap",    "Vrystaat",   "Limpopo",
                                               "KwaZulu-Natal", "Mpumalanga", "Noordwes"};
const std::array<const char*, 5> kSpecies = {"Karp", "Kleinbekgeelvis", "Baber", "Moddervis", "Blou kurper"};

// A plausible day's catch of one angler: sometimes nothing, else some yellowfish and others.
CatchEntry dayCatch(const RuleSet& rules, Dice& dice) {
    // About 12% of anglers have an empty entry for the day.
    if (dice.chance(12)) return {};
    int yellowfish = dice.between(0, 6);
    int others = dice.between(0, 9);
    // The weight is 0.4 kg per yellowfish plus up to 0.999 kg, so 3 fish weigh between 1.2 and
    // 2.199 kg; a count of 0 gets weight 0. The nullptr starts a fresh entry, and the second call
    // adds "other" to it.
    CatchEntry entry = updateGroupCatch(
        rules, nullptr, "yellowfish",
        {yellowfish, yellowfish == 0 ? 0.0 : yellowfish * 0.4 + dice.between(0, 999) / 1000.0});
    return updateGroupCatch(rules, &entry, "other",
                            {others, others == 0 ? 0.0 : others * 0.3 + dice.between(0, 1999) / 1000.0});
}

}  // namespace

CompetitionRecord makeChampionship(const ChampionshipOptions& options) {
    const RuleSet rules = *builtInRuleSet("safbaf-disabled");
    const RuleView view = viewRules(rules);
    // Every later random value comes from this one seed, in the order of the code below;
    // reordering the draws changes the generated record.
    Dice dice(options.seed);

    Competition competition =
        createCompetition("SA Kampioenskappe", rules, {"disabled", "A", "SA Kampioenskappe"});
    competition.venue = "Vaaldam";
    competition.dates = "1-3 Maart 2025";
    for (int t = 0; t < options.teams; ++t) {
        Team team;
        team.id = dice.uuid();
        team.name = std::string(kProvinces[static_cast<std::size_t>(t) % kProvinces.size()]) + " " +
                    static_cast<char>('A' + (t / static_cast<int>(kProvinces.size())) % 26);
        competition.teams.push_back(team);
        // The loop runs zones.size() + 1 times: one angler per zone, then a reserve whose start
        // zone is null. With six zones that makes seven anglers per team.
        for (std::size_t z = 0; z <= view.zones.size(); ++z) {
            Angler angler;
            angler.id = dice.uuid();
            angler.name = "Hengelaar " + std::to_string(t + 1) + "-" + std::to_string(z + 1);
            angler.teamId = team.id;
            angler.startZone = z < view.zones.size() ? OptionalNullable<std::string>(view.zones[z])
                                                     : OptionalNullable<std::string>::null();
            angler.affiliationNo = dice.between(1000, 99999);
            // About 70% of anglers get a helper rating; the rest have none.
            if (!dice.chance(30)) angler.helperRating = dice.between(1, 5);
            angler.category = static_cast<double>(dice.between(1, 5));
            competition.anglers.push_back(std::move(angler));
        }
    }

    std::mt19937_64& generator = dice.generator();
    // The top 53 bits of a draw scaled by 2^-53 give a double in [0, 1), taken from the same
    // generator so the draw is reproducible too.
    competition = makeDraw(rules, std::move(competition),
                           [&] { return static_cast<double>(generator() >> 11) * 0x1.0p-53; });

    if (options.substitutes) {
        // Every seventh team's reserve fishes day 2 for the team's zone-A angler. Nothing is
        // entered yet, so setting the day's map and rebuilding once is what setSubstitute
        // would do team by team.
        const std::size_t perTeam = view.zones.size() + 1;
        OrderedMap<std::string> substitutes;
        for (std::size_t t = 0; t < competition.teams.size(); t += 7)
            substitutes.set(competition.anglers[t * perTeam].id,
                            competition.anglers[t * perTeam + view.zones.size()].id);
        // The map goes on the second day only, and only when there are two days and something to
        // set.
        if (!substitutes.empty() && competition.days.size() >= 2)
            competition.days[1].substitutes = substitutes;
        competition = reapplyDraw(rules, std::move(competition));
    }

    if (options.catches) {
        for (CompetitionDay& day : competition.days) {
            // Only angler slots get a catch, so other slot kinds take no dice draws.
            for (const SubZone& subZone : day.subZones)
                for (const Slot& slot : subZone.slots)
                    if (slot.kind == SlotKind::angler) {
                        // Each angler fishes once a day: no key repeats.
                        day.catches.append(slot.anglerId, dayCatch(rules, dice));
                        if (dice.chance(4)) day.anglerPenalties.append(slot.anglerId, dice.between(1, 3));
                    }
            for (const Team& team : competition.teams) {
                if (dice.chance(35)) day.teamBonus.append(team.id, true);
                if (dice.chance(5)) day.teamPenalties.append(team.id, 2);
            }
        }
        // The empty check keeps between from being called with a high below its low. Species cycle
        // through the five names, and weights run from 0.5 to 9.0 kg.
        for (int f = 0; f < 12 && !competition.anglers.empty(); ++f) {
            HeavyFishEntry fish;
            fish.id = dice.uuid();
            fish.anglerId = competition
                                .anglers[static_cast<std::size_t>(
                                    dice.between(0, static_cast<int>(competition.anglers.size()) - 1))]
                                .id;
            fish.species = kSpecies[static_cast<std::size_t>(f) % kSpecies.size()];
            fish.weightKg = dice.between(500, 9000) / 1000.0;
            competition.heavyFish.push_back(std::move(fish));
        }
    }

    CompetitionRecord record;
    // The id is drawn last, so it also depends on every earlier draw; the fixed timestamps keep
    // the record the same from run to run.
    record.id = dice.uuid();
    record.name = "SA Kampioenskappe " + std::to_string(options.teams) + " spanne";
    record.createdAt = "2025-03-01T08:00:00.000Z";
    record.updatedAt = "2025-03-03T17:30:00.000Z";
    record.rules = rules;
    record.competition = std::move(competition);
    return record;
}

}  // namespace vb::test
