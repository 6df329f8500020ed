/*
 * Holds the rules that both store implementations share, so SQLite and PostgreSQL agree on them.
 * openSiteStore picks the implementation from the address, and siteTables names the tables and
 * columns that a copy between stores carries. Names compare by their NFKC_Casefold key, and a new
 * name is also refused when its ICU confusable skeleton matches a taken one. The permission checks
 * run before and during a sync, changesValue decides which changes make a new revision, and
 * ListingChange gathers what a competition's listing row takes from the changes kept.
 */
#include "site_store.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>

#include "postgres_store.h"
#include "sqlite_store.h"

namespace vb::site {
namespace {

// What a name looks like (ICU's confusable skeleton of its key): names with one skeleton are
// easily taken for each other.
class NameLooks {
  public:
    // Opens an ICU spoof checker with its default checks; an ICU failure becomes a StoreError, so
    // a store refuses names rather than accept them unchecked.
    NameLooks() {
        UErrorCode status = U_ZERO_ERROR;
        checker_.adoptInstead(uspoof_open(&status));
        if (U_FAILURE(status)) throw StoreError(std::string("spoof checker: ") + u_errorName(status));
    }
    // Takes a key already folded by userNameKey, so two names that differ only in case or width
    // get one skeleton; an ICU failure throws StoreError.
    icu::UnicodeString of(const std::string& key) const {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString skeleton;
        uspoof_getSkeletonUnicodeString(checker_.getAlias(), 0, icu::UnicodeString::fromUTF8(key), skeleton,
                                        &status);
        if (U_FAILURE(status)) throw StoreError(std::string("spoof checker: ") + u_errorName(status));
        return skeleton;
    }

  private:
    // Owns the checker and closes it when the NameLooks goes; one is built for each nameRefusal
    // call.
    icu::LocalUSpoofCheckerPointer checker_;
};

}  // namespace

bool isDatabaseAddress(const std::string& address) {
    return address.starts_with("postgresql://") || address.starts_with("postgres://");
}

std::unique_ptr<SiteStore> openSiteStore(const std::string& address) {
    if (isDatabaseAddress(address)) return std::make_unique<PostgresStore>(address);
    return std::make_unique<SqliteStore>(address);
}

// Built once on first use. Each store's allRows reads these tables in this order with exactly
// these columns, so a column added to a schema travels in a copy only once it is listed here.
const std::vector<std::pair<std::string, std::vector<std::string>>>& siteTables() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> tables = {
        {"users", {"id", "name", "role", "password_hash", "created_at"}},
        {"sessions", {"token_hash", "user_id", "device", "created_at"}},
        {"upload_tokens", {"id", "token_hash", "label", "created_at"}},
        {"competitions", {"id", "rev", "name", "updated_at", "deleted", "created_by", "updated_by_name"}},
        {"entries", {"competition", "key", "value", "rev", "ord"}},
        {"history",
         {"competition", "rev", "ord", "key", "value", "user_id", "user_name", "time", "taken_at"}},
        {"publications", {"slug", "name", "document", "published_at"}},
    };
    return tables;
}

// Folds with NFKC_Casefold; an empty name gives an empty key. A failure to get the normaliser or
// to normalise throws StoreError instead of returning an unfolded key.
std::string userNameKey(std::string_view name) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
    icu::UnicodeString key;
    if (U_SUCCESS(status))
        key = fold->normalize(
            icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size()))),
            status);
    if (U_FAILURE(status)) throw StoreError(std::string("name folding: ") + u_errorName(status));
    std::string out;
    // toUTF8String appends to out and returns a reference to it, which is copied into the result.
    return key.toUTF8String(out);
}

Json userJson(const User& user) {
    return Json{{"id", user.id}, {"name", user.name}, {"role", user.role}};
}

// Each taken name is checked for an equal key first and then for an equal skeleton, and the first
// taken name in list order that conflicts gives the message. For example, "ÉLISE" against a taken
// "Élise" has the same key and gets "exists already". Every taken name is folded and skeletonised
// again on each call.
std::optional<std::string> nameRefusal(const std::string& name, const std::vector<std::string>& taken) {
    const NameLooks looks;
    const std::string key = userNameKey(name);
    const icu::UnicodeString skeleton = looks.of(key);
    for (const std::string& other : taken) {
        const std::string otherKey = userNameKey(other);
        if (otherKey == key) return "a user named " + other + " exists already";
        if (looks.of(otherKey) == skeleton) return name + " looks too much like the existing user " + other;
    }
    return std::nullopt;
}

// An exact spelling wins even over an earlier account with the same key. With accounts (a, "bob")
// then (b, "Bob"), the name "Bob" gives b, while "BOB" matches neither spelling and gives a, the
// first with its key.
std::optional<std::string> accountIdOf(const std::string& name,
                                       const std::vector<std::pair<std::string, std::string>>& accounts) {
    const std::string key = userNameKey(name);
    std::optional<std::string> match;
    for (const auto& [id, stored] : accounts) {
        if (stored == name) return id;
        if (!match && userNameKey(stored) == key) match = id;
    }
    return match;
}

std::optional<std::string> syncRefusal(const User& user, const SyncRequest& request) {
    // A sync without changes only reads, so every role may make one, viewers included.
    if (request.changes.empty()) return std::nullopt;
    if (user.role == "viewer") return "Viewers cannot send changes.";
    if (request.competition == kLibraryId && user.role != "admin")
        return "Only an admin can change the rule-set library.";
    return std::nullopt;
}

std::optional<std::string> deletionRefusal(const User& user, const SyncRequest& request,
                                           const std::optional<std::string>& createdBy) {
    // Any change with the key "deleted" counts, whatever its value, so sending deleted=false is
    // judged like a deletion.
    bool deletes = false;
    for (const auto& change : request.changes) deletes = deletes || change.key == "deleted";
    // A deletion removes the competition for everybody: its creator's or an admin's call.
    if (deletes && createdBy && user.role != "admin" && *createdBy != user.id)
        return "Only the admin or the creator can delete this competition.";
    return std::nullopt;
}

// Absent to null changes nothing; absent to a value, or anything to null (a deletion), changes.
// Otherwise the canonical forms are compared, and stored text that does not parse always counts as
// a change.
bool changesValue(const std::optional<std::string>& stored, const Json& next) {
    if (!stored) return !next.is_null();
    if (next.is_null()) return true;
    auto old = parseJson(*stored);
    return !old || canonicalJson(*old) != canonicalJson(next);
}

// Absent text (SQL NULL) is JSON null. Text that does not parse means the data itself is broken,
// so it throws StoreError rather than answer a wrong value.
Json storedValue(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    auto value = parseJson(*text);
    if (!value) throw StoreError("data file: an entry holds no JSON");
    return std::move(*value);
}

// Only "meta" and "deleted" changes count, and a later change overrides an earlier one. A meta
// value without a string "name" gives the empty name, and deleted becomes 1 only for exactly true,
// else 0. A field with no such change stays empty, so the competitions UPDATE keeps its stored
// value through coalesce.
void ListingChange::take(const SyncEntry& change) {
    if (change.key == "meta") {
        const auto& v = change.value;
        name =
            v.is_object() && v.contains("name") && v["name"].is_string() ? v["name"].get<std::string>() : "";
    } else if (change.key == "deleted") {
        deleted = change.value == Json(true) ? 1 : 0;
    }
}

}  // namespace vb::site
