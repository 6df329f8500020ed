/*
 * Works out how far each score card has been typed from the day's record, and builds the
 * provisional-day and pending-angler views on top of that. The per-day cardProgress counts each
 * sub-zone's angler pegs and how many have something entered, then picks the card's state. The
 * competition overload joins the days in order. provisionalDays reruns the per-day version, while
 * anglersPending reads cardsDone through the same cardKey lookup.
 */
#include "scoring/card_progress.h"

namespace vb {

std::string_view cardStateName(CardState state) {
    switch (state) {
        case CardState::notStarted:
            return "notStarted";
        case CardState::entering:
            return "entering";
        case CardState::done:
            return "done";
    }
    return "";
}

std::vector<CardProgress> cardProgress(const CompetitionDay& day) {
    std::vector<CardProgress> cards;
    cards.reserve(day.subZones.size());
    for (const SubZone& subZone : day.subZones) {
        CardProgress card{day.day, subZone.zone, subZone.index, CardState::notStarted, 0, 0};
        for (const Slot& slot : subZone.slots) {
            if (slot.kind != SlotKind::angler) continue;
            ++card.pegs;
            // A peg counts as entered when the angler has a catch or a penalty; an angler with
            // both still counts once.
            if (day.catches.find(slot.anglerId) || day.anglerPenalties.find(slot.anglerId)) ++card.entered;
        }
        // A card in cardsDone is done even with nothing entered; otherwise one typed peg makes it
        // entering. For example, 4 angler pegs with 1 typed and not done gives entering, 1, 4.
        if (day.cardsDone.find(cardKey(subZone.zone, subZone.index)))
            card.state = CardState::done;
        else if (card.entered > 0)
            card.state = CardState::entering;
        cards.push_back(std::move(card));
    }
    return cards;
}

std::vector<CardProgress> cardProgress(const Competition& competition) {
    std::vector<CardProgress> cards;
    for (const CompetitionDay& day : competition.days) {
        auto more = cardProgress(day);
        cards.insert(cards.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return cards;
}

std::vector<ProvisionalDay> provisionalDays(const Competition& competition) {
    std::vector<ProvisionalDay> days;
    for (const CompetitionDay& day : competition.days) {
        // Days without catches are skipped, so a day nobody has started typing is never
        // provisional.
        if (!hasCatches(day)) continue;
        ProvisionalDay progress{day.day, 0, 0};
        for (const CardProgress& card : cardProgress(day)) {
            ++progress.cards;
            if (card.state == CardState::done) ++progress.done;
        }
        // For example, 5 cards with 3 done adds {day, 3, 5}; with all 5 done the day is left out.
        if (progress.done < progress.cards) days.push_back(progress);
    }
    return days;
}

std::set<std::string> anglersPending(const Competition& competition) {
    std::set<std::string> pending;
    for (const CompetitionDay& day : competition.days) {
        if (!hasCatches(day)) continue;
        for (const SubZone& subZone : day.subZones) {
            // Every angler on a card that is not done is pending, even one already entered; the
            // set keeps each id once across days.
            if (day.cardsDone.find(cardKey(subZone.zone, subZone.index))) continue;
            for (const Slot& slot : subZone.slots)
                if (slot.kind == SlotKind::angler) pending.insert(slot.anglerId);
        }
    }
    return pending;
}

}  // namespace vb
