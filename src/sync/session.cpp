/*
 * Validates and reads the website's user object, which is kept as raw JSON so that unknown members
 * survive. The accessors return empty text for a missing or wrongly typed member.
 */
#include "sync/session.h"

namespace vb {

std::optional<User> User::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto name = value.find("name");
    auto role = value.find("role");
    auto id = value.find("id");
    if (name == value.end() || !name->is_string()) return std::nullopt;
    if (role == value.end() || !role->is_string()) return std::nullopt;
    const std::string& r = role->get_ref<const std::string&>();
    if (!isRole(r)) return std::nullopt;
    // id may be text or a finite number; NaN, infinity or any other type rejects the whole object.
    if (id == value.end() || !(id->is_string() || finiteNumber(*id))) return std::nullopt;
    return User{value};
}

std::string User::id() const {
    auto it = json.find("id");
    if (it == json.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    // A numeric id is turned into text by formatJsNumber.
    if (auto n = finiteNumber(*it)) return formatJsNumber(*n);
    return {};
}

std::string User::name() const {
    auto it = json.find("name");
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string User::role() const {
    auto it = json.find("role");
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool User::operator==(const User& other) const {
    // Equality is textual, so two users differing in any member, known or not, are unequal.
    return toJsonText(json) == toJsonText(other.json);
}

}  // namespace vb
