#pragma once
// The website's store: one interface, kept in an SQLite data file (the default) or in a
// PostgreSQL database that several server processes share.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "entries/wire.h"
#include "model/expected.h"
#include "model/json.h"
#include "news_feed.h"

namespace vb::site {

struct User {
    std::string id;
    std::string name;
    std::string role;  // admin, scorer or viewer
};

Json userJson(const User& user);

// The form in which user names compare: Unicode case folding with NFKC (NFKC_Casefold), so
// "ÉLISE" is "Élise" and a full-width or ligature spelling is its plain one.
std::string userNameKey(std::string_view name);

struct Account {
    User user;
    std::string passwordHash;
    std::string createdAt;
};

struct UploadToken {
    std::int64_t id = 0;
    std::string label;
    std::string createdAt;
};

struct Publication {
    std::string slug;
    std::string name;
    std::string document;  // the results document as it was sent
    std::string publishedAt;
};

// Every row of one of the site's tables, each value as text (nothing: NULL), oldest first: what
// a copy from one store into another carries.
struct TableRows {
    std::string table;
    std::vector<std::string> columns;
    std::vector<std::vector<std::optional<std::string>>> rows;
};

// The site's tables and their columns, as both stores hold them.
const std::vector<std::pair<std::string, std::vector<std::string>>>& siteTables();

// A failure of the data file or database itself (not of a request).
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The website's data: accounts, sessions, upload tokens, the entries of every competition with
// their revisions and history, and the published results. Implementations are safe to share
// between threads; the account commands of the command line open the same data from another
// process.
class SiteStore {
  public:
    virtual ~SiteStore() = default;

    // Accounts. Names compare by userNameKey; a name spelled exactly as stored comes first (data
    // files from before may hold names that differ in case only). addUser refuses, with the
    // reason, a name that is taken or looks like a taken one.
    virtual Expected<User, std::string> addUser(const std::string& name, const std::string& role,
                                                const std::string& passwordHash) = 0;
    virtual std::optional<Account> findAccount(const std::string& name) = 0;
    virtual std::vector<Account> accounts() = 0;
    // A new password ends the user's sessions. False when there is no such user.
    virtual bool setPassword(const std::string& name, const std::string& passwordHash) = 0;
    virtual bool setRole(const std::string& name, const std::string& role) = 0;
    virtual bool removeUser(const std::string& name) = 0;

    virtual void addSession(const std::string& tokenHash, const std::string& userId,
                            const std::string& device) = 0;
    virtual std::optional<User> sessionUser(const std::string& tokenHash) = 0;
    virtual void removeSession(const std::string& tokenHash) = 0;

    virtual std::int64_t addUploadToken(const std::string& tokenHash, const std::string& label) = 0;
    virtual bool uploadTokenExists(const std::string& tokenHash) = 0;
    virtual std::vector<UploadToken> uploadTokens() = 0;
    virtual bool removeUploadToken(std::int64_t id) = 0;

    // Takes in the changes (in order, as one new revision when any of them changes a value) and
    // answers every entry changed after `since`, with who changed it and when. Every change taken
    // in is kept in the history with the user, the request's time (or the time taken in, when it
    // has none) and the time taken in. Fails with a reason when the user may not send these
    // changes; then nothing is stored. Revisions of a competition strictly increase, however
    // many processes sync at once.
    virtual Expected<SyncReply, std::string> sync(const User& user, const SyncRequest& request) = 0;
    // The changes of a competition after revision `since` (of one key, when given), oldest first,
    // each with its revision: at most `limit` of them, but always whole revisions, so a page
    // holds at least the first revision after `since` however many changes it has.
    virtual HistoryPage history(const std::string& competition, const std::optional<std::string>& key,
                                std::int64_t since, std::int64_t limit) = 0;
    // Every competition (the library aside), last changed first.
    virtual std::vector<CompetitionListing> competitions() = 0;
    // The current revision of each of the ids that the site holds (the library included).
    virtual std::map<std::string, std::int64_t> revisions(const std::vector<std::string>& ids) = 0;
    // Told of every revision a sync takes in, once it is committed; nullptr: nobody. Once this
    // returns, the feed set before is told nothing more.
    virtual void setNewsFeed(NewsFeed* feed) = 0;

    virtual void publish(const std::string& slug, const std::string& name, const std::string& document) = 0;
    virtual std::optional<Publication> publication(const std::string& slug) = 0;
    // Newest first; without the documents.
    virtual std::vector<Publication> publications() = 0;
    virtual void unpublish(const std::string& slug) = 0;
};

// A PostgreSQL connection address (postgresql://… or postgres://…) opens that database; anything
// else is the path of an SQLite data file. Throws StoreError when it cannot.
std::unique_ptr<SiteStore> openSiteStore(const std::string& address);
bool isDatabaseAddress(const std::string& address);

// The rules both stores keep.

// Why a new account may not have this name, given the names taken; nothing: it may.
std::optional<std::string> nameRefusal(const std::string& name, const std::vector<std::string>& taken);
// Of the accounts (id, name) in the order they were made, the one a name means: the one spelled
// exactly so, else the first with its key.
std::optional<std::string> accountIdOf(const std::string& name,
                                       const std::vector<std::pair<std::string, std::string>>& accounts);
// Why the user may not send these changes, as far as it can be told without the stored data.
std::optional<std::string> syncRefusal(const User& user, const SyncRequest& request);
// Why the user may not send these changes to the competition as held: its creator's id, nothing
// when the site does not hold it yet.
std::optional<std::string> deletionRefusal(const User& user, const SyncRequest& request,
                                           const std::optional<std::string>& createdBy);
// Whether storing `next` over the stored text (absent or NULL: no value) changes anything.
bool changesValue(const std::optional<std::string>& stored, const Json& next);
// An entry's value as stored (absent: deleted).
Json storedValue(const std::optional<std::string>& text);

// What a competition's listing takes from the changes taken in.
struct ListingChange {
    std::optional<std::string> name;
    std::optional<std::int64_t> deleted;
    void take(const SyncEntry& change);
};

}  // namespace vb::site
