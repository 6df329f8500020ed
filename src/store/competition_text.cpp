/*
 * Builds a competition's compact JSON text and caches the text of its parts so unchanged parts are
 * not printed again. print writes the competition's other members directly and takes teams,
 * anglers, days and draw order from Pieces caches; each day in turn caches its sub-zones and each
 * catch in its own DayPieces. A cached piece is reprinted only when its source no longer compares
 * equal to the stored copy. Every print stamps the pieces it uses with the current round, and
 * sweep then drops any piece not stamped. The mutex serialises print calls because they share all
 * these caches.
 */
#include "store/competition_text.h"

#include <algorithm>
#include <set>

#include "entries/entries.h"

namespace vb {

namespace {

// The compact text of `object`, except that members for which `writeOwn` returns true have
// had their value written by it.
template <class WriteOwn>
void appendObject(std::string& out, const Json& object, WriteOwn writeOwn) {
    // Members come out in the order the object iterates them. writeOwn appends the value itself
    // for a member it handles.
    out += '{';
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it != object.begin()) out += ',';
        out += toJsonText(Json(it.key()));
        out += ':';
        if (!writeOwn(it.key())) out += toJsonText(it.value());
    }
    out += '}';
}

template <class T>
std::string printed(const T& piece) {
    return toJsonText(toJson(piece));
}

template <class T>
std::string printedList(const std::vector<T>& items) {
    return toJsonText(toJsonList(items));
}

}  // namespace

template <class T>
template <class Print>
const std::string& CompetitionText::Pieces<T>::text(const std::string& key, const T& piece, Print print) {
    // try_emplace creates an empty slot for a new key. Marking the round keeps the piece through
    // the next sweep.
    auto [it, inserted] = pieces_.try_emplace(key);
    Piece& cached = it->second;
    cached.round = round_;
    // Text is reprinted only for a new key or a source that is no longer equal.
    if (inserted || !(cached.source == piece)) {
        cached.text = print(piece);
        cached.source = piece;
    }
    return cached.text;
}

template <class T>
void CompetitionText::Pieces<T>::sweep() {
    // Drops pieces not used since the last sweep, then starts a new round. A team deleted since
    // the previous print is dropped here.
    std::erase_if(pieces_, [&](const auto& piece) { return piece.second.round != round_; });
    ++round_;
}

std::string CompetitionText::print(const Competition& competition) {
    std::lock_guard lock(mutex_);
    // toJson writes teams, anglers and days even when they are empty, and drawOrder whenever
    // it is present, so a shell with those lists empty gives every member in its place; the
    // lists are then written from their pieces.
    Competition shell = competitionDetails(competition);
    shell.heavyFish = competition.heavyFish;
    // An empty draw order is enough for toJson to write the member; its text then comes from
    // drawOrder_.
    if (competition.drawOrder) shell.drawOrder.emplace();

    auto appendList = [](std::string& out, const auto& items, auto& pieces, auto keyOf, auto print) {
        out += '[';
        for (size_t i = 0; i < items.size(); ++i) {
            if (i > 0) out += ',';
            out += pieces.text(keyOf(items[i]), items[i], print);
        }
        out += ']';
        // Swept right after its own list, so the round covers exactly this print's items.
        pieces.sweep();
    };
    auto byId = [](const auto& item) -> const std::string& { return item.id; };

    std::string out;
    // Reserves the previous output size, since successive prints are usually close in length.
    out.reserve(lastSize_);
    appendObject(out, toJson(shell), [&](const std::string& member) {
        if (member == "teams")
            appendList(out, competition.teams, teams_, byId, printed<Team>);
        else if (member == "anglers")
            appendList(out, competition.anglers, anglers_, byId, printed<Angler>);
        else if (member == "days")
            appendList(
                out, competition.days, days_,
                [](const CompetitionDay& day) { return std::to_string(day.day); },
                [this](const CompetitionDay& day) { return dayText(day); });
        else if (member == "drawOrder")
            out += drawOrder_.text(member, *competition.drawOrder, printedList<DayDrawOrder>);
        else
            return false;
        return true;
    });
    // The draw order gets a sweep even when absent, so a removed draw order drops its cached text.
    drawOrder_.sweep();

    std::set<int> dayNumbers;
    for (const auto& day : competition.days) dayNumbers.insert(day.day);
    // Per-day caches are not reached by days_.sweep, so caches of days that no longer exist are
    // erased here.
    std::erase_if(dayPieces_, [&](const auto& day) { return !dayNumbers.contains(day.first); });
    lastSize_ = out.size();
    return out;
}

std::string CompetitionText::dayText(const CompetitionDay& day) {
    // Sub-zones and catches are emptied in the shell so that only their text is replaced from the
    // caches.
    CompetitionDay shell = day;
    shell.subZones.clear();
    shell.catches = {};
    // operator[] creates the caches for a day printed for the first time.
    DayPieces& pieces = dayPieces_[day.day];
    std::string out;
    appendObject(out, toJson(shell), [&](const std::string& member) {
        if (member == "subZones") {
            out += pieces.subZones.text(member, day.subZones, printedList<SubZone>);
        } else if (member == "catches") {
            out += '{';
            for (auto it = day.catches.begin(); it != day.catches.end(); ++it) {
                if (it != day.catches.begin()) out += ',';
                // The member name is kept with the value: printing it is most of a catch's cost.
                out += pieces.catches.text(it->first, it->second, [&](const CatchEntry& entry) {
                    return toJsonText(Json(it->first)) + ':' + printed(entry);
                });
            }
            out += '}';
        } else {
            return false;
        }
        return true;
    });
    pieces.subZones.sweep();
    pieces.catches.sweep();
    return out;
}

}  // namespace vb
