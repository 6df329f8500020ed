/*
 * Checks that one CompetitionText printer, reused across a chain of edits, gives exactly the text
 * toJsonText(toJson(...)) prints for the whole competition after every edit. The edits apply in
 * turn to the same value, so later ones build on earlier ones. The duplicated angler is then
 * changed, a day is removed before the days are renumbered, and the whole competition is swapped
 * for another and back.
 */
#include "store/competition_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "support/championship.h"

namespace vb {
namespace {

// One printer through a run of edits, as a competition page's saves go: after every edit the
// text reused from earlier pieces must be exactly what printing the whole body gives.
TEST(CompetitionText, EqualsTheWholePrintAfterEveryEdit) {
    const Competition start = test::makeChampionship({4, 7, true, true}).competition;
    const Competition other = test::makeChampionship({3, 9, true, false}).competition;
    // The edits index days[0] to days[2], so at least three days are needed.
    ASSERT_GE(start.days.size(), 3u);
    // Takes the first angler with a catch on day 1; the next five edits change, remove and restore
    // that catch.
    const std::string firstAngler = start.days[1].catches.begin()->first;

    const struct {
        const char* edit;
        std::function<void(Competition&)> apply;
    } edits[] = {
        {"unchanged", [](Competition&) {}},
        {"a catch weighed again, longer text",
         [&](Competition& c) { c.days[1].catches.find(firstAngler)->weightKg = 12.345678; }},
        {"the same catch, shorter text",
         [&](Competition& c) { c.days[1].catches.find(firstAngler)->weightKg = 1; }},
        {"a catch with members the program does not know",
         [&](Competition& c) {
             c.days[1].catches.find(firstAngler)->extra = Json{{"note", "wind \"sterk\""}};
         }},
        {"a catch removed", [&](Competition& c) { c.days[1].catches.erase(firstAngler); }},
        {"the catch back, now at the end",
         [&](Competition& c) {
             // 0.1 + 0.2 is not exactly 0.3 as a double, so the printed weight must carry the same
             // digits as the whole print.
             c.days[1].catches.set(firstAngler, {2, 0.1 + 0.2, std::nullopt, Json()});
         }},
        {"a penalty and a bonus",
         [](Competition& c) {
             c.days[0].anglerPenalties.set("x", 2);
             c.days[2].teamBonus.set("y", true);
         }},
        {"a team renamed", [](Competition& c) { c.teams[1].name = "Vrystaat — Blou"; }},
        {"a team put first",
         [](Competition& c) { std::rotate(c.teams.begin(), c.teams.end() - 1, c.teams.end()); }},
        {"an angler with quotes and accents in the id",
         [](Competition& c) {
             Angler angler = c.anglers.front();
             // Quotes, a non-ASCII letter and a newline in a key must be escaped the same way in
             // both prints.
             angler.id = "Jan \"Vis\" Müller\n";
             c.anglers.insert(c.anglers.begin() + 2, angler);
             c.days[0].catches.set(angler.id, {1, 2.5, std::nullopt, Json()});
         }},
        {"two anglers with one id", [](Competition& c) { c.anglers.push_back(c.anglers.front()); }},
        {"the second of them changed", [](Competition& c) { c.anglers.back().name = "Ander"; }},
        {"a day's substitutes and its own member",
         [](Competition& c) {
             c.days[2].substitutes = OrderedMap<std::string>{{"a", "b"}};
             c.days[2].extra = Json{{"weather", "reën"}};
         }},
        {"a day removed", [](Competition& c) { c.days.erase(c.days.begin() + 1); }},
        {"the days renumbered",
         [](Competition& c) {
             for (auto& day : c.days) day.day += 1;
         }},
        {"no draw order, no heavy fish, a member of its own",
         [](Competition& c) {
             c.drawOrder.reset();
             c.heavyFish.clear();
             c.extra = Json{{"sponsor", "Hengel & Kie"}};
         }},
        {"details",
         [](Competition& c) {
             c.venue = "Strand";
             c.organisers = {"Sarie"};
         }},
        {"another competition", [&](Competition& c) { c = other; }},
        {"the first one again", [&](Competition& c) { c = start; }},
        {"no teams, anglers or days",
         [](Competition& c) {
             c.teams.clear();
             c.anglers.clear();
             c.days.clear();
         }},
    };

    // One printer serves the whole run, so whatever it reuses from its previous print is exercised
    // by each edit that follows.
    CompetitionText printer;
    Competition competition = start;
    for (const auto& e : edits) {
        e.apply(competition);
        const std::string text = printer.print(competition);
        const std::string whole = toJsonText(toJson(competition));
        // The texts are long: name where they part rather than printing both.
        const auto parted = std::mismatch(text.begin(), text.end(), whole.begin(), whole.end());
        EXPECT_TRUE(text == whole) << e.edit << ": from character " << (parted.first - text.begin()) << ", "
                                   << std::string(parted.first, std::min(parted.first + 80, text.end()))
                                   << " instead of "
                                   << std::string(parted.second, std::min(parted.second + 80, whole.end()));
    }
}

}  // namespace
}  // namespace vb
