#pragma once
// The logged-in user and the session with the website.

#include <optional>
#include <string>

#include "entries/wire.h"
#include "model/json.h"

namespace vb {

// The `user` object of the website, kept whole: the program reads id, name and role and
// carries any other member along unchanged.
struct User {
    Json json = Json::object();

    // From a reply or the settings store: an object whose name is text and whose role is
    // one of admin, scorer, viewer (and id text or a number); nothing otherwise.
    static std::optional<User> fromJson(const Json& value);

    std::string id() const;  // a numeric id as decimal text
    std::string name() const;
    std::string role() const;  // "admin", "scorer" or "viewer"

    bool operator==(const User& other) const;  // compared as JSON text
};

struct Session {
    std::string token;
    User user;
    std::string site;  // without trailing slashes
};

// Every role but viewer may edit, create and send changes (a user is always one of the
// three roles, see User::fromJson).
inline bool canEdit(const std::optional<Session>& session) {
    return session && (session->user.role() == "admin" || session->user.role() == "scorer");
}
inline bool isAdmin(const std::optional<Session>& session) {
    return session && session->user.role() == "admin";
}

}  // namespace vb
