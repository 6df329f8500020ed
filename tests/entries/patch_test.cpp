// Reading one entry of a record and patching a record in place must give exactly what the
// whole-record round trip gives: fromEntries of the flattening with the changes applied.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "entries/entries.h"
#include "support/championship.h"

namespace vb {
namespace {

// Records are compared as JSON text so that whereTheyDiffer can point at the first differing
// character.
std::string jsonOf(const CompetitionRecord& record) {
    return toJsonText(recordToJson(record));
}

// What the whole-record round trip makes of the changes, or nothing.
std::optional<CompetitionRecord> rebuilt(const CompetitionRecord& record, const ChangeList& changes,
                                         const EntryMap& entries) {
    // This round trip is the reference result that patchRecord must reproduce.
    return fromEntries(record.id, applyChanges(entries, changes), record.updatedAt);
}

// Where two texts part, with a little of each.
std::string whereTheyDiffer(const std::string& a, const std::string& b) {
    const size_t at =
        static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    // Both excerpts start up to 120 characters before the difference. Since from is never past the
    // shorter text's end, substr is given a valid start.
    const size_t from = at < 120 ? 0 : at - 120;
    return "at " + std::to_string(at) + ":\n  " + a.substr(from, 240) + "\n  " + b.substr(from, 240);
}

// Patches a copy and checks it against the round trip; gives the patched copy, or nothing when
// the patch was refused.
std::optional<CompetitionRecord> patchedAsRebuilt(const CompetitionRecord& record, const ChangeList& changes,
                                                  const EntryMap& entries) {
    const auto expected = rebuilt(record, changes, entries);
    CompetitionRecord patched = record;
    // patchRecord reports whether it applied the changes, and that must match whether the round
    // trip gave a record. A refused patch must leave the copy equal to the original.
    EXPECT_EQ(patchRecord(patched, changes), expected.has_value());
    if (!(patched == (expected ? *expected : record)))
        ADD_FAILURE() << whereTheyDiffer(jsonOf(patched), jsonOf(expected ? *expected : record));
    if (!expected) return std::nullopt;
    return patched;
}

// Every key of the flattening, and keys near them that the record does not have.
void expectEntryValuesAsFlattened(const CompetitionRecord& record, const EntryMap& entries) {
    // These keys are absent from every flattening, so entryValue must give null for them.
    std::vector<std::string> keys = {
        "deleted", "rs:x",      "",          "team",    "meta:x",    "rules:",        "draw",
        "day",     "day:0",     "day:99",    "day:1:x", "day:01",    "day:-1",        "catch:1",
        "pen:1:",  "bonus:x:y", "team:nope", "angler:", "heavy:a:b", "something:else"};
    for (const auto& [key, value] : entries) {
        keys.push_back(key);
        EntryKey k = splitEntryKey(key);
        // For each day-scoped catch or pen key, this adds the same piece with a zero-padded day,
        // the key without its id, and a tpen key with the same parts. entryValue must give null
        // for the padded spelling even though patching with it sets the piece.
        if (k.kind == "catch" || k.kind == "pen") {
            keys.push_back(k.kind + ":0" + k.first + ":" + k.second);
            keys.push_back(k.kind + ":" + k.first);
            keys.push_back("tpen:" + k.first + ":" + k.second);
        }
    }
    for (const std::string& key : keys) {
        const Json* flattened = entries.find(key);
        // entryValue reads one entry straight from the record. It must match the whole flattening
        // for every key it has, and give null for every other key.
        EXPECT_EQ(entryValue(record, key), flattened ? *flattened : Json()) << key;
    }
}

// Random change lists over a record: every kind of key, removals, unreadable values, new items
// and days, ids with colons and blanks, keys that name a piece another way (catch:01:x), moves
// and ties of `_o`, keys changed more than once, and keys fromEntries ignores.
class ChangeMaker {
  public:
    // A fixed seed makes each run produce the same change lists, so a failure reported with its
    // seed can be repeated.
    explicit ChangeMaker(std::uint64_t seed) : random_(seed) {}

    ChangeList make(const CompetitionRecord& record, const EntryMap& entries) {
        // The keys and values of the current flattening are kept so that valueFor can start from
        // an entry's present value and change can pick existing keys.
        entries_ = entries;
        keys_.clear();
        for (const auto& [key, value] : entries_) keys_.push_back(key);
        anglerIds_.clear();
        for (const Angler& angler : record.competition.anglers) anglerIds_.push_back(angler.id);
        ChangeList changes;
        // Now and then many changes, so that one list or day map takes many at once.
        const bool many = chance(15);
        const std::string only = many ? pick<std::string>({"team", "angler", "catch", "pen", "heavy"}) : "";
        const int count = many ? between(20, 70) : between(1, 10);
        // Only day-scoped kinds are matched on the first part, because a team, angler or heavy id
        // can equal a day number (angler "1"). Each key is kept with 5% chance, so a day sometimes
        // keeps one entry.
        if (chance(8) && !record.competition.days.empty()) {
            // A day's entries all removed, header and all, now and then less one.
            const auto& days = record.competition.days;
            const std::string n = std::to_string(oneOf(days).day);
            for (const std::string& key : keys_) {
                const EntryKey k = splitEntryKey(key);
                if (k.first == n && k.kind != "team" && k.kind != "angler" && k.kind != "heavy" && !chance(5))
                    changes.push_back({key, nullptr, {}, {}});
            }
        }
        // After this, a later change to the same key may make the header usable again, so the list
        // is not always refused.
        if (chance(5)) {
            // A header or rule set the result cannot do without, unusable (unless set again).
            const std::string key = chance(50) ? "meta" : "rules";
            changes.push_back({key, chance(30) ? Json() : unreadable(key), {}, {}});
        }
        for (int i = 0; i < count; ++i) {
            // Repeats take a key already in this list, so one key can change several times and the
            // last change decides.
            if (!changes.empty() && chance(10)) {
                // The same key again: removed, set, made unreadable.
                const std::string key = oneOf(changes).key;
                changes.push_back({key, chance(40) ? Json() : valueFor(key), {}, {}});
                continue;
            }
            changes.push_back(change(only));
        }
        return changes;
    }

  private:
    // uniform_int_distribution includes both ends. chance(p) is true for p of the 100 values from
    // 1 to 100.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(int percent) { return between(1, 100) <= percent; }
    template <class T>
    T pick(std::initializer_list<T> items) {
        // Uniform pick from a braced list. oneOf needs a non-empty vector, and its callers check
        // that or use keys_, which holds the flattening's keys.
        return *(items.begin() + between(0, static_cast<int>(items.size()) - 1));
    }
    template <class T>
    const T& oneOf(const std::vector<T>& items) {
        return items[static_cast<size_t>(between(0, static_cast<int>(items.size()) - 1))];
    }

    // 60% of the ids hit an existing angler. The rest are awkward ids: with colons, blank, empty,
    // non-ASCII, a control character, or differing only in case.
    std::string anId() {
        if (!anglerIds_.empty() && chance(60)) return oneOf(anglerIds_);
        return pick<std::string>({"a:b c", "x:", ":y", "", "Team B", "zz", "\u00c4", "a", "A", "a\x01", "b"});
    }
    // Mostly days 1 to 5, otherwise spellings that are zero, zero-padded or not a number.
    std::string dayText() {
        return chance(85) ? std::to_string(between(1, 5)) : pick<std::string>({"01", "0", "x", "", "007"});
    }

    EntryChange change(const std::string& only) {
        // Without only, rolls 1 to 30 edit an existing key, 31 to 35 use a key of an unknown kind
        // or a malformed shape, and the rest build a key of a known kind.
        const int roll = between(1, 100);
        if (only.empty() && roll <= 30) {  // an existing entry changed, removed or made unreadable
            const std::string& key = oneOf(keys_);
            // meta and rules are never removed here, and only rarely made unreadable, so most
            // lists stay applicable.
            if (key == "meta" || key == "rules")
                return {key, chance(10) ? unreadable(key) : valueFor(key), {}, {}};
            return {key, chance(25) ? Json() : valueFor(key), {}, {}};
        }
        if (only.empty() && roll <= 35) {
            return {pick<std::string>({"deleted", "rs:abc", "something:else", "catch:0:x", "meta:x", "day",
                                       "team", "catch:1", "day:2:x", "draw"}),
                    chance(20) ? Json() : Json(true),
                    {},
                    {}};
        }
        const std::string kind =
            only.empty()
                ? pick<std::string>({"team", "angler", "heavy", "day", "catch", "pen", "tpen", "bonus"})
                : only;
        if (kind == "team" || kind == "angler" || kind == "heavy") {
            // Often an existing item of the list, so that `_o` moves it.
            std::string key = kind + ":" + anId();
            if (chance(50)) {
                std::vector<std::string> ofKind;
                for (const std::string& k : keys_)
                    if (splitEntryKey(k).kind == kind) ofKind.push_back(k);
                if (!ofKind.empty()) key = oneOf(ofKind);
            }
            return {key, chance(8) ? Json() : valueFor(key), {}, {}};
        }
        std::string key = kind + ":" + dayText();
        // Day headers are keyed by the day alone; every other day-scoped kind also carries an id.
        if (kind != "day") key += ":" + anId();
        return {key, chance(8) ? Json() : valueFor(key), {}, {}};
    }

    // Each kind gets values of the shapes the Entries tests show fromEntries leaving out, or
    // refusing for meta and rules.
    Json unreadable(const std::string& key) {
        const std::string kind = splitEntryKey(key).kind;
        if (kind == "meta")
            return pick<Json>({Json("meta"), Json{{"name", 1}, {"createdAt", "t"}},
                               Json{{"name", "n"}, {"createdAt", "t"}, {"competition", {{"venue", 5}}}}});
        if (kind == "catch")
            return pick<Json>({Json("x"), Json{{"fish", "many"}, {"weightKg", 1}}, Json{{"fish", 1.5}}});
        if (kind == "day") return pick<Json>({Json::array(), Json{{"subZones", "none"}}, Json(3)});
        if (kind == "rules") return pick<Json>({Json("rules"), Json::array()});
        if (kind == "draw") return pick<Json>({Json{{"A", "B"}}, Json::array({Json{{"A", "B"}}})});
        if (kind == "bonus") return 1;
        if (kind == "team" || kind == "angler" || kind == "heavy")
            return pick<Json>({Json("x"), Json{{"id", 5}, {"name", "X"}}, Json::array()});
        // pen, tpen and unknown kinds get a text, a boolean or an empty object.
        return pick<Json>({Json("lots"), Json(true), Json::object()});
    }

    // A new or changed value for the key, now and then an unreadable one.
    Json valueFor(const std::string& key) {
        // 12% of the values are unreadable, even for existing keys.
        if (chance(12)) return unreadable(key);
        const EntryKey k = splitEntryKey(key);
        const Json* current = entries_.find(key);
        if (key == "meta") {
            // current is read without a check here, relying on meta and rules being in the
            // flattening that make copied.
            Json meta = *current;
            meta["competition"]["venue"] = "Baai " + std::to_string(between(1, 9));
            if (chance(30)) meta["name"] = "Nuwe naam";
            if (chance(20)) meta["competition"]["sponsor"] = "Hengel & Kie";
            return meta;
        }
        if (key == "rules") {
            Json rules = *current;
            rules["name"] = "Eie reëls " + std::to_string(between(1, 9));
            return rules;
        }
        if (key == "draw")
            return current && !current->empty() && chance(50) ? Json::array({current->at(0)}) : Json::array();
        if (k.kind == "team" || k.kind == "angler" || k.kind == "heavy") {
            // A new item gets the members that a readable angler or heavy fish carries in the
            // records above, so that most new items survive the rebuild.
            Json item = current ? *current : Json::object();
            if (!current) {
                item["id"] = k.first;
                if (k.kind == "angler")
                    item.update(
                        {{"name", ""}, {"teamId", nullptr}, {"helperRating", nullptr}, {"nominated", false}});
                if (k.kind == "heavy")
                    item.update({{"anglerId", ""}, {"species", "Karp"}, {"weightKg", 1.5}});
            }
            // An id other than the key's, new each time so that ids stay unique (a key without
            // a colon, such as `team`, names the id "" as `team:` does).
            if (chance(5) || key.find(':') == std::string::npos)
                item["id"] = "other " + std::to_string(++otherIds_);
            if (k.kind == "heavy")
                item["weightKg"] = between(1, 9000) / 1000.0;
            else
                item["name"] = "Naam " + std::to_string(between(1, 99));
            // `_o` missing, anywhere, between two, not a number, tied with the first item, or kept.
            const int order = between(0, 6);
            if (order == 0)
                item.erase("_o");
            else if (order == 1)
                item["_o"] = between(-1, static_cast<int>(keys_.size() / 4));
            else if (order == 2)
                item["_o"] = between(0, 4) + 0.5;
            else if (order == 3)
                item["_o"] = "eerste";
            else if (order == 4)
                item["_o"] = 0;
            return item;
        }
        if (k.kind == "day") {
            // A new day header says day 9 whatever its key says. The catches member is added to
            // check that a header's own catches play no part.
            Json day = current ? *current : Json{{"day", 9}, {"subZones", Json::array()}};
            if (chance(50)) day["weather"] = pick<std::string>({"wind", "reën"});
            if (chance(30)) day["substitutes"] = Json{{anId(), anId()}};
            if (chance(20)) day["catches"] = Json{{"ignored", {{"fish", 1}, {"weightKg", 1}}}};
            return day;
        }
        if (k.kind == "catch") {
            Json entry = {{"fish", between(0, 9)}, {"weightKg", between(0, 9999) / 1000.0}};
            // note is a member the model does not name, so it must be kept through the patch.
            if (chance(20)) entry["note"] = "laat";
            return entry;
        }
        if (k.kind == "bonus") return chance(50);
        // Half-steps from 0 to 3.
        return between(0, 6) / 2.0;  // pen, tpen and keys of no known kind
    }

    // One generator drives every choice, so a seed fixes the whole sequence of lists.
    std::mt19937_64 random_;
    EntryMap entries_;
    std::vector<std::string> keys_;
    std::vector<std::string> anglerIds_;
    // Counts up for every substituted id, so substituted ids never repeat within one ChangeMaker.
    int otherIds_ = 0;
};

// Three teams, two anglers, a drawn day 1 with two catches, a day 2 with one, an empty day 3.
CompetitionRecord smallRecord() {
    // The shared day template holds sub-zone A with no slots. Days 2 and 3 override it with no
    // sub-zones, which gives the 1/1, 2/0 and 3/0 counts in summary.
    const Json day = {{"subZones", Json::array({{{"zone", "A"}, {"index", 1}, {"slots", Json::array()}}})},
                      {"anglerPenalties", Json::object()},
                      {"teamPenalties", Json::object()},
                      {"teamBonus", Json::object()}};
    Json competition = {
        {"name", "Klein"},
        {"teams", {{{"id", "a"}, {"name", "A"}}, {{"id", "b"}, {"name", "B"}}, {{"id", "c"}, {"name", "C"}}}},
        {"anglers",
         {{{"id", "1"}, {"name", "Een"}, {"teamId", "a"}, {"helperRating", nullptr}, {"nominated", false}},
          {{"id", "2"}, {"name", "Twee"}, {"teamId", "b"}, {"helperRating", nullptr}, {"nominated", false}}}},
        {"days", Json::array()},
        {"drawOrder", Json::array({Json{{"A", {"a"}}}})},
    };
    Json day1 = day, day2 = day, day3 = day;
    day1.update(
        {{"day", 1},
         {"catches", {{"1", {{"fish", 3}, {"weightKg", 2}}}, {"2", {{"fish", 1}, {"weightKg", 1}}}}}});
    day2.update(
        {{"day", 2}, {"subZones", Json::array()}, {"catches", {{"2", {{"fish", 2}, {"weightKg", 1}}}}}});
    day3.update({{"day", 3}, {"subZones", Json::array()}, {"catches", Json::object()}});
    competition["days"] = {day1, day2, day3};
    auto record = recordFromJson({{"id", "r"},
                                  {"name", "Klein"},
                                  {"createdAt", "2025-03-01T08:00:00.000Z"},
                                  {"updatedAt", "2025-03-01T08:00:00.000Z"},
                                  {"rules", builtInRuleSets().front().json()},
                                  {"competition", competition}});
    EXPECT_TRUE(record) << record.error();
    return *record;
}

// Teams, anglers, the draw, and each day with its sub-zone count and its catches (id=fish).
std::string summary(const CompetitionRecord& record) {
    const Competition& c = record.competition;
    std::string out = "teams";
    for (const Team& team : c.teams) out += " " + team.id;
    out += " | anglers";
    for (const Angler& angler : c.anglers) out += " " + angler.id;
    if (c.drawOrder) out += " | draw";
    for (const CompetitionDay& day : c.days) {
        out += " | " + std::to_string(day.day) + "/" + std::to_string(day.subZones.size()) + ":";
        for (const auto& [id, entry] : day.catches) out += " " + id + "=" + std::to_string(entry.fish);
    }
    return out;
}

TEST(PatchRecord, WorkedCases) {
    const Json fish9 = {{"fish", 9}, {"weightKg", 1}};
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Json>> changes;
        std::string expected;  // summary(); "refused" when the record is left as it was
    };
    // Each case is also checked against the round trip. In "a new item without `_o` counts as 0"
    // the orders are a 0, z 0, b 1, B 1, c 2, and the ties fall as the expected line shows.
    const Case cases[] = {
        {"nothing", {}, "teams a b c | anglers 1 2 | draw | 1/1: 1=3 2=1 | 2/0: 2=2 | 3/0:"},
        {"a changed catch keeps its place",
         {{"catch:1:1", fish9}},
         "teams a b c | anglers 1 2 | draw | 1/1: 1=9 2=1 | 2/0: 2=2 | 3/0:"},
        {"removed and set again, it goes to the end",
         {{"catch:1:1", nullptr}, {"catch:1:1", fish9}},
         "teams a b c | anglers 1 2 | draw | 1/1: 2=1 1=9 | 2/0: 2=2 | 3/0:"},
        {"unreadable, then readable again: the entry never left its place",
         {{"catch:1:1", "x"}, {"catch:1:1", fish9}},
         "teams a b c | anglers 1 2 | draw | 1/1: 1=9 2=1 | 2/0: 2=2 | 3/0:"},
        {"an unreadable catch is left out",
         {{"catch:1:2", {{"fish", "many"}}}},
         "teams a b c | anglers 1 2 | draw | 1/1: 1=3 | 2/0: 2=2 | 3/0:"},
        {"catches of days that do not exist make them, in day order",
         {{"catch:5:1", fish9}, {"pen:4:2", 1}},
         "teams a b c | anglers 1 2 | draw | 1/1: 1=3 2=1 | 2/0: 2=2 | 3/0: | 4/0: | 5/0: 1=9"},
        {"without its header a day with catches stays, its header empty",
         {{"day:1", nullptr}},
         "teams a b c | anglers 1 2 | draw | 1/0: 1=3 2=1 | 2/0: 2=2 | 3/0:"},
        {"so does it with an unreadable header",
         {{"day:1", {{"subZones", "none"}}}},
         "teams a b c | anglers 1 2 | draw | 1/0: 1=3 2=1 | 2/0: 2=2 | 3/0:"},
        {"a day without its header and without other entries is gone",
         {{"day:3", nullptr}, {"day:4", "x"}},
         "teams a b c | anglers 1 2 | draw | 1/1: 1=3 2=1 | 2/0: 2=2"},
        {"another spelling of a catch's key sets it in its place",
         {{"catch:01:1", fish9}},
         "teams a b c | anglers 1 2 | draw | 1/1: 1=9 2=1 | 2/0: 2=2 | 3/0:"},
        {"its removal removes nothing",
         {{"catch:01:1", nullptr}, {"catch:1", nullptr}},
         "teams a b c | anglers 1 2 | draw | 1/1: 1=3 2=1 | 2/0: 2=2 | 3/0:"},
        {"`_o` moves an item; equal orders go by id",
         {{"team:c", {{"id", "c"}, {"name", "C"}, {"_o", 0}}}},
         "teams a c b | anglers 1 2 | draw | 1/1: 1=3 2=1 | 2/0: 2=2 | 3/0:"},
        {"a new item without `_o` counts as 0",
         {{"team:z", {{"id", "z"}, {"name", "Z"}}}, {"team:B", {{"id", "B"}, {"name", ""}, {"_o", 1}}}},
         "teams a z b B c | anglers 1 2 | draw | 1/1: 1=3 2=1 | 2/0: 2=2 | 3/0:"},
        {"a value keeps its own id, placed by the key's",
         {{"team:b", {{"id", "q"}, {"name", "Q"}, {"_o", 1}}}},
         "teams a q c | anglers 1 2 | draw | 1/1: 1=3 2=1 | 2/0: 2=2 | 3/0:"},
        {"an unreadable item is left out",
         {{"angler:1", {{"id", "1"}, {"name", 5}}}},
         "teams a b c | anglers 2 | draw | 1/1: 1=3 2=1 | 2/0: 2=2 | 3/0:"},
        {"an unreadable draw is no draw",
         {{"draw", {{"A", "a"}}}},
         "teams a b c | anglers 1 2 | 1/1: 1=3 2=1 | 2/0: 2=2 | 3/0:"},
        {"keys of no known kind are ignored",
         {{"deleted", true}, {"rs:x", Json::object()}, {"catch:0:1", fish9}, {"meta:x", 1}},
         "teams a b c | anglers 1 2 | draw | 1/1: 1=3 2=1 | 2/0: 2=2 | 3/0:"},
        {"an unreadable meta is refused", {{"catch:1:1", nullptr}, {"meta", {{"name", "Klein"}}}}, "refused"},
        {"so is a removed rule set", {{"team:a", nullptr}, {"rules", nullptr}}, "refused"},
    };
    const CompetitionRecord record = smallRecord();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChangeList changes;
        for (const auto& [key, value] : c.changes) changes.push_back({key, value, {}, {}});
        // Every case starts from the same record and its fresh flattening.
        auto patched = patchedAsRebuilt(record, changes, toEntries(record));
        EXPECT_EQ(patched ? summary(*patched) : "refused", c.expected);
    }
}

// Four generated championships, 30 rounds each. A round's patched result becomes the next round's
// record.
TEST(PatchRecord, EqualsTheRoundTripOverGeneratedChangeLists) {
    int refused = 0, applied = 0;
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        CompetitionRecord record =
            test::makeChampionship({static_cast<int>(1 + seed), seed, true, seed % 2 == 1});
        ChangeMaker maker(seed);
        // Each round starts from the last one's result, so odd records made by patching are
        // patched in turn.
        for (int round = 0; round < 30; ++round) {
            const EntryMap entries = toEntries(record);
            expectEntryValuesAsFlattened(record, entries);
            const ChangeList changes = maker.make(record, entries);
            auto patched = patchedAsRebuilt(record, changes, entries);
            // HasFailure also sees failures from earlier rounds, so the first failing round stops
            // the test and reports its changes.
            if (::testing::Test::HasFailure()) {
                ADD_FAILURE() << "seed " << seed << ", round " << round << ": "
                              << toJsonText(toJson(applyChanges({}, changes)));
                return;
            }
            if (!patched) {
                ++refused;
                continue;
            }
            ++applied;
            record = std::move(*patched);
        }
    }
    // Both paths must be exercised: at least one refused list and more than 100 applied ones out
    // of 120 rounds.
    EXPECT_GT(refused, 0);
    EXPECT_GT(applied, 100);
}

}  // namespace
}  // namespace vb
