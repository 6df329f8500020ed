/*
 * Converts the sync, history and listing messages between their structs and JSON in both
 * directions. Writers leave out members that carry nothing. Readers take untrusted JSON and fall
 * back to defaults wherever a member is optional. Every revision that is read passes through
 * revisionOf. Reply and history items share one item reader that drops what it cannot read, while
 * a sync request is checked strictly and rejected at its first bad member, with a reason that
 * names it.
 */
#include "entries/wire.h"

#include <utility>

namespace vb {
namespace {

// Gives the member's text, or the fallback when the member is missing or holds anything but a
// string, so a number 5 under the key gives the fallback and not "5".
std::string textOr(const Json& object, const char* key, std::string fallback = {}) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::move(fallback);
}

// The items of a reply; those that cannot be read are dropped.
std::optional<std::vector<WireChange>> itemsOf(const Json& body) {
    // A missing or non-array items member makes the whole body unreadable; a list that is present
    // but empty is kept as an empty result.
    auto items = body.find("items");
    if (items == body.end() || !items->is_array()) return std::nullopt;
    std::vector<WireChange> out;
    out.reserve(items->size());
    for (const Json& item : *items)
        if (auto change = wireChangeFromJson(item)) out.push_back(std::move(*change));
    return out;
}

}  // namespace

// Takes only whole numbers from 0 to kMaxRevision, so every accepted value converts to int64
// exactly; -1 gives nothing, and so does 9007199254740992, one above the limit.
std::optional<std::int64_t> revisionOf(const Json& value) {
    if (!isWholeNumber(value)) return std::nullopt;
    const double number = value.get<double>();
    if (number < 0 || number > static_cast<double>(kMaxRevision)) return std::nullopt;
    return static_cast<std::int64_t>(number);
}

Json toJson(const WireChange& change) {
    Json out{{"key", change.key}, {"value", change.value}};
    // Empty author and time and a missing rev are left out; a reader then sees them as not sent
    // and restores the same empty defaults.
    if (!change.author.empty()) out["author"] = change.author;
    if (!change.time.empty()) out["time"] = change.time;
    if (change.rev) out["rev"] = *change.rev;
    return out;
}

std::optional<WireChange> wireChangeFromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto key = value.find("key");
    if (key == value.end() || !key->is_string()) return std::nullopt;
    // A missing value reads as null, which the merge takes as a deletion; an author or time of the
    // wrong kind reads as empty.
    WireChange change{key->get<std::string>(), value.value("value", Json()), textOr(value, "author"),
                      textOr(value, "time"), std::nullopt};
    // A rev that is present but not a valid revision leaves rev unset instead of rejecting the
    // whole item.
    if (auto rev = value.find("rev"); rev != value.end()) change.rev = revisionOf(*rev);
    return change;
}

ChangeList entryChanges(const std::vector<WireChange>& items) {
    ChangeList out;
    out.reserve(items.size());
    // The rev is dropped, because the merge applies items in list order and needs only key, value,
    // author and time.
    for (const WireChange& item : items) out.push_back({item.key, item.value, item.author, item.time});
    return out;
}

Json toJson(const SyncRequest& request) {
    Json changes = Json::array();
    for (const SyncEntry& change : request.changes)
        changes.push_back(Json{{"key", change.key}, {"value", change.value}, {"time", change.time}});
    return Json{
        {"competition", request.competition}, {"since", request.since}, {"changes", std::move(changes)}};
}

Expected<SyncRequest, std::string> syncRequestFromJson(const Json& body) {
    SyncRequest request;
    // Checks run in member order and stop at the first failure, so the reason names only that
    // member.
    auto competition = body.find("competition");
    if (competition == body.end() || !competition->is_string())
        return unexpected(std::string("competition must be a text."));
    request.competition = competition->get<std::string>();
    if (request.competition.empty() || request.competition.size() > kMaxCompetitionIdLength)
        return unexpected(std::string("competition must be an id of 1 to 200 characters."));
    // A missing since leaves the default 0.
    if (auto since = body.find("since"); since != body.end()) {
        auto rev = revisionOf(*since);
        if (!rev) return unexpected(std::string("since must be a whole number, 0 or more."));
        request.since = *rev;
    }
    auto changes = body.find("changes");
    // A request without changes is valid and only asks for what happened after since.
    if (changes == body.end()) return request;
    if (!changes->is_array()) return unexpected(std::string("changes must be a list."));
    request.changes.reserve(changes->size());
    for (std::size_t i = 0; i < changes->size(); ++i) {
        const Json& change = (*changes)[i];
        // Elements are named by their zero-based index, so a bad key in the third change gives
        // "changes[2].key must be …".
        const std::string where = "changes[" + std::to_string(i) + "]";
        if (!change.is_object()) return unexpected(where + " must be an object.");
        auto key = change.find("key");
        if (key == change.end() || !key->is_string() || key->get_ref<const std::string&>().empty() ||
            key->get_ref<const std::string&>().size() > kMaxEntryKeyLength)
            return unexpected(where + ".key must be a text of 1 to 1000 characters.");
        auto time = change.find("time");
        if (time != change.end() &&
            (!time->is_string() || time->get_ref<const std::string&>().size() > kMaxChangeTimeLength))
            return unexpected(where + ".time must be a text of at most 100 characters.");
        // A missing value becomes null (a deletion) and a missing time becomes empty; the author
        // stays empty here.
        request.changes.push_back({key->get<std::string>(),
                                   change.value("value", Json()),
                                   time == change.end() ? std::string() : time->get<std::string>(),
                                   {}});
    }
    return request;
}

Json toJson(const SyncReply& reply) {
    return Json{{"ok", true}, {"rev", reply.rev}, {"items", toJsonList(reply.items)}};
}

Expected<SyncReply, std::string> syncReplyFromJson(const Json& body) {
    auto rev = body.find("rev");
    // A missing rev and one outside 0 to kMaxRevision both count as no revision.
    auto revision = rev == body.end() ? std::nullopt : revisionOf(*rev);
    if (!revision) return unexpected(std::string("no revision"));
    auto items = itemsOf(body);
    if (!items) return unexpected(std::string("no list of items"));
    return SyncReply{*revision, std::move(*items)};
}

Json toJson(const CompetitionListing& listing) {
    return Json{{"id", listing.id},
                {"name", listing.name},
                {"updatedAt", listing.updatedAt},
                {"rev", listing.rev},
                {"deleted", listing.deleted},
                {"createdBy", listing.createdBy},
                {"updatedByName", listing.updatedByName}};
}

std::optional<CompetitionListing> competitionListingFromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto id = value.find("id");
    if (id == value.end() || !id->is_string()) return std::nullopt;
    // deleted is true only for the JSON boolean true; a string "true" or the number 1 reads as
    // false.
    CompetitionListing listing{id->get<std::string>(),
                               textOr(value, "name"),
                               textOr(value, "updatedAt"),
                               0,
                               value.value("deleted", Json()) == true,
                               textOr(value, "createdBy"),
                               textOr(value, "updatedByName")};
    // An invalid rev reads as 0 rather than dropping the listing.
    if (auto rev = value.find("rev"); rev != value.end()) listing.rev = revisionOf(*rev).value_or(0);
    return listing;
}

Json toJson(const HistoryPage& page) {
    return Json{{"ok", true}, {"items", toJsonList(page.items)}, {"more", page.more}};
}

Expected<HistoryPage, std::string> historyPageFromJson(const Json& body) {
    auto items = itemsOf(body);
    if (!items) return unexpected(std::string("no list of items"));
    // more is true only for the boolean true, so a missing or odd member ends the paging.
    return HistoryPage{std::move(*items), body.value("more", Json()) == true};
}

}  // namespace vb
