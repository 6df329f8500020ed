#pragma once
// The website's one data file (SQLite, WAL): accounts, sessions, upload tokens, the entries of
// every competition with their revisions, and the published results. Safe to share between
// threads; the account commands of the command line open the same file from another process.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "entries/wire.h"
#include "model/expected.h"
#include "model/json.h"
#include "news_feed.h"

struct sqlite3;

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

// A failure of the data file itself (not of a request).
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SiteStore {
  public:
    // Opens or creates the data file. Throws StoreError when it cannot.
    explicit SiteStore(const std::string& path);
    ~SiteStore();
    SiteStore(const SiteStore&) = delete;
    SiteStore& operator=(const SiteStore&) = delete;

    // Accounts. Names compare by userNameKey; a name spelled exactly as stored comes first (data
    // files from before may hold names that differ in case only). addUser refuses, with the
    // reason, a name that is taken or looks like a taken one.
    Expected<User, std::string> addUser(const std::string& name, const std::string& role,
                                        const std::string& passwordHash);
    std::optional<Account> findAccount(const std::string& name);
    std::vector<Account> accounts();
    // A new password ends the user's sessions. False when there is no such user.
    bool setPassword(const std::string& name, const std::string& passwordHash);
    bool setRole(const std::string& name, const std::string& role);
    bool removeUser(const std::string& name);

    void addSession(const std::string& tokenHash, const std::string& userId, const std::string& device);
    std::optional<User> sessionUser(const std::string& tokenHash);
    void removeSession(const std::string& tokenHash);

    std::int64_t addUploadToken(const std::string& tokenHash, const std::string& label);
    bool uploadTokenExists(const std::string& tokenHash);
    std::vector<UploadToken> uploadTokens();
    bool removeUploadToken(std::int64_t id);

    // Takes in the changes (in order, as one new revision when any of them changes a value) and
    // answers every entry changed after `since`, with who changed it and when. Every change taken
    // in is kept in the history with the user, the request's time (or the time taken in, when it
    // has none) and the time taken in. Fails with a reason when the user may not send these
    // changes; then nothing is stored.
    Expected<SyncReply, std::string> sync(const User& user, const SyncRequest& request);
    // The changes of a competition after revision `since` (of one key, when given), oldest first,
    // each with its revision: at most `limit` of them, but always whole revisions, so a page
    // holds at least the first revision after `since` however many changes it has.
    HistoryPage history(const std::string& competition, const std::optional<std::string>& key,
                        std::int64_t since, std::int64_t limit);
    // Every competition (the library aside), last changed first.
    std::vector<CompetitionListing> competitions();
    // The current revision of each of the ids that the site holds (the library included).
    std::map<std::string, std::int64_t> revisions(const std::vector<std::string>& ids);
    // Told of every revision a sync takes in, once it is committed; nullptr: nobody.
    void setNewsFeed(NewsFeed* feed);

    void publish(const std::string& slug, const std::string& name, const std::string& document);
    std::optional<Publication> publication(const std::string& slug);
    // Newest first; without the documents.
    std::vector<Publication> publications();
    void unpublish(const std::string& slug);

  private:
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    NewsFeed* news_ = nullptr;
};

}  // namespace vb::site
