#pragma once
// What the program and the website agree on besides the entries themselves: both include this
// one header, so the two sides cannot drift apart. Readers take untrusted JSON and check every
// member they use.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "entries/entries.h"
#include "model/expected.h"
#include "model/json.h"

namespace vb {

// The id under which the rule-set library is exchanged, queued and bookmarked like a competition.
inline constexpr const char* kLibraryId = "_library";

// Largest revision (2^53 − 1, the largest whole number a JSON reader keeps exactly).
inline constexpr std::int64_t kMaxRevision = 9007199254740991;

// Removes every outbox entry of an id.
inline constexpr std::int64_t kAllOutboxEntries = kMaxRevision;

// Longest competition id and entry key the website takes.
inline constexpr std::size_t kMaxCompetitionIdLength = 200;
inline constexpr std::size_t kMaxEntryKeyLength = 1000;
inline constexpr std::size_t kMaxChangeTimeLength = 100;

// A user is an admin, a scorer or a viewer.
inline bool isRole(std::string_view role) {
    return role == "admin" || role == "scorer" || role == "viewer";
}

// A whole number from 0 to kMaxRevision, as revisions and `since` travel.
std::optional<std::int64_t> revisionOf(const Json& value);

// One change as the website reports it, in a sync reply and in the history. Empty texts and a
// missing rev are not sent: a website that keeps only the minimum sends key and value.
struct WireChange {
    std::string key;
    Json value;          // null: deleted
    std::string author;  // the user's name
    std::string time;    // when the edit was made (ISO 8601)
    std::optional<std::int64_t> rev;

    bool operator==(const WireChange&) const = default;
};
Json toJson(const WireChange& change);
// Nothing when it is not an object with a text key; an author, time or rev of the wrong kind
// counts as not sent.
std::optional<WireChange> wireChangeFromJson(const Json& value);
// The items as the merge applies them, with their author and time.
ChangeList entryChanges(const std::vector<WireChange>& items);

// `sync`: the changes to take in, and the revision the sender has merged up to. A change's
// author is not sent: the website takes it from the session.
struct SyncRequest {
    std::string competition;
    std::int64_t since = 0;
    std::vector<SyncEntry> changes;

    bool operator==(const SyncRequest&) const = default;
};
Json toJson(const SyncRequest& request);
// The reason names the member that is wrong.
Expected<SyncRequest, std::string> syncRequestFromJson(const Json& body);

// The reply of `sync`: the revision reached and the entries changed after `since`, in the
// order in which applying them gives the current state.
struct SyncReply {
    std::int64_t rev = 0;
    std::vector<WireChange> items;

    bool operator==(const SyncReply&) const = default;
};
// With `ok` true, as the website answers.
Json toJson(const SyncReply& reply);
// Items that cannot be read are dropped; the reason says what is missing.
Expected<SyncReply, std::string> syncReplyFromJson(const Json& body);

// One element of the website's `competitions` list.
struct CompetitionListing {
    std::string id;
    std::string name;
    std::string updatedAt;
    std::int64_t rev = 0;
    bool deleted = false;
    std::string createdBy;      // the creator's user id
    std::string updatedByName;  // who changed it last

    bool operator==(const CompetitionListing&) const = default;
};
Json toJson(const CompetitionListing& listing);
// Nothing when it is not an object with a text id; other members of the wrong kind read as
// their defaults.
std::optional<CompetitionListing> competitionListingFromJson(const Json& value);

// `history`: the changes of a competition after revision `since`, oldest first, in pages that
// end at the end of a revision; `more` says that another page follows.
struct HistoryPage {
    std::vector<WireChange> items;
    bool more = false;

    bool operator==(const HistoryPage&) const = default;
};
// With `ok` true, as the website answers.
Json toJson(const HistoryPage& page);
Expected<HistoryPage, std::string> historyPageFromJson(const Json& body);

}  // namespace vb
