#pragma once
// What the program and the website agree on besides the entries themselves: both include this
// one header, so the two sides cannot drift apart.

#include <cstdint>
#include <string_view>

namespace vb {

// The id under which the rule-set library is exchanged, queued and bookmarked like a competition.
inline constexpr const char* kLibraryId = "_library";

// Largest revision (2^53 − 1, the largest whole number a JSON reader keeps exactly).
inline constexpr std::int64_t kMaxRevision = 9007199254740991;

// Removes every outbox entry of an id.
inline constexpr std::int64_t kAllOutboxEntries = kMaxRevision;

// A user is an admin, a scorer or a viewer.
inline bool isRole(std::string_view role) {
    return role == "admin" || role == "scorer" || role == "viewer";
}

}  // namespace vb
