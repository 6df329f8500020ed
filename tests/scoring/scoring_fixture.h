#pragma once
// Small hand-made competitions for the scoring tests: sub-zones are laid out explicitly so
// that each case shows exactly the placing it is about.

#include <string>
#include <vector>

#include "model/record.h"
#include "model/rule_set.h"

namespace vb::test {

inline RuleSet rulesWith(std::initializer_list<std::pair<const char*, Json>> changes) {
    RuleSet rules = *builtInRuleSet("safbaf-disabled");
    for (const auto& [path, value] : changes) rules.set(path, value);
    return rules;
}

struct ScoringFixture {
    Competition competition;

    explicit ScoringFixture(int days = 1) {
        for (int d = 1; d <= days; ++d)
            competition.days.push_back(CompetitionDay{d, {}, {}, {}, {}, {}, {}, {}, {}, {}});
    }

    void team(const std::string& id, const std::string& name = "") {
        competition.teams.push_back({id, name.empty() ? id : name, "", {}});
    }

    Angler& angler(const std::string& id, const std::string& teamId = "") {
        Angler angler;
        angler.id = id;
        if (!teamId.empty()) angler.teamId = teamId;
        angler.startZone = OptionalNullable<std::string>::null();
        competition.anglers.push_back(angler);
        return competition.anglers.back();
    }

    CompetitionDay& day(int number) { return competition.days[static_cast<std::size_t>(number) - 1]; }

    // Appends a sub-zone to the day; `slots` are angler ids, "" for an empty peg, or
    // "<A7" for a filler repeating peg A7. Angler and empty pegs are numbered along the zone.
    void subZone(int dayNumber, const std::string& zone, const std::vector<std::string>& slots) {
        CompetitionDay& d = day(dayNumber);
        int index = 1;
        int peg = 0;
        for (const SubZone& existing : d.subZones)
            if (existing.zone == zone) {
                ++index;
                for (const Slot& slot : existing.slots) peg += slot.kind == SlotKind::filler ? 0 : 1;
            }
        SubZone subZone{zone, index, {}, {}};
        for (const std::string& content : slots) {
            Slot slot;
            if (!content.empty() && content[0] == '<') {
                slot.kind = SlotKind::filler;
                slot.peg = "x@" + zone + std::to_string(index);
                slot.sourcePeg = content.substr(1);
            } else {
                slot.kind = content.empty() ? SlotKind::empty : SlotKind::angler;
                slot.peg = zone + std::to_string(++peg);
                slot.anglerId = content;
            }
            subZone.slots.push_back(slot);
        }
        d.subZones.push_back(subZone);
    }

    void caught(int dayNumber, const std::string& anglerId, int fish, double kg) {
        day(dayNumber).catches.set(anglerId, CatchEntry{fish, kg, std::nullopt, {}});
    }
};

}  // namespace vb::test
