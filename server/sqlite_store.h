#pragma once
// The store in one SQLite data file (WAL), for one server process; the account commands of the
// command line may open the same file at the same time.

#include <mutex>

#include "site_store.h"

struct sqlite3;

namespace vb::site {

class SqliteStore final : public SiteStore {
  public:
    // Opens or creates the data file. Throws StoreError when it cannot.
    explicit SqliteStore(const std::string& path);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    Expected<User, std::string> addUser(const std::string& name, const std::string& role,
                                        const std::string& passwordHash) override;
    std::optional<Account> findAccount(const std::string& name) override;
    std::vector<Account> accounts() override;
    bool setPassword(const std::string& name, const std::string& passwordHash) override;
    bool setRole(const std::string& name, const std::string& role) override;
    bool removeUser(const std::string& name) override;

    void addSession(const std::string& tokenHash, const std::string& userId,
                    const std::string& device) override;
    std::optional<User> sessionUser(const std::string& tokenHash) override;
    void removeSession(const std::string& tokenHash) override;

    std::int64_t addUploadToken(const std::string& tokenHash, const std::string& label) override;
    bool uploadTokenExists(const std::string& tokenHash) override;
    std::vector<UploadToken> uploadTokens() override;
    bool removeUploadToken(std::int64_t id) override;

    Expected<SyncReply, std::string> sync(const User& user, const SyncRequest& request) override;
    HistoryPage history(const std::string& competition, const std::optional<std::string>& key,
                        std::int64_t since, std::int64_t limit) override;
    std::vector<CompetitionListing> competitions() override;
    std::map<std::string, std::int64_t> revisions(const std::vector<std::string>& ids) override;
    void setNewsFeed(NewsFeed* feed) override;

    void publish(const std::string& slug, const std::string& name, const std::string& document) override;
    std::optional<Publication> publication(const std::string& slug) override;
    std::vector<Publication> publications() override;
    void unpublish(const std::string& slug) override;

    // Every row of every table, for a copy into another store.
    std::vector<TableRows> allRows();

  private:
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    NewsFeed* news_ = nullptr;
};

}  // namespace vb::site
