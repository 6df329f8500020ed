#pragma once
// The store in a PostgreSQL database, which several server processes may share: a sync holds its
// competition's lock until it commits, so revisions strictly increase across all of them, and
// tells every process of its revision through the database (NOTIFY), so the news feed hears of
// syncs through any of them.

#include <mutex>
#include <thread>

#include "site_store.h"

struct pg_conn;

namespace vb::site {

class PostgresStore final : public SiteStore {
  public:
    // Connects (postgresql://…) and brings the schema up to date. Throws StoreError when it cannot.
    explicit PostgresStore(const std::string& address);
    ~PostgresStore() override;
    PostgresStore(const PostgresStore&) = delete;
    PostgresStore& operator=(const PostgresStore&) = delete;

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

    // Takes in every row of another store, keeping ids and order, in one transaction. Throws
    // StoreError, taking nothing, unless this database holds no account, competition or
    // publication yet.
    void takeRows(const std::vector<TableRows>& tables);

  private:
    // The connection, made again when it was lost (a restarted database); under mutex_.
    pg_conn* connected();

    // The listener's loop on its connection (made again when lost) until wake_ is signalled.
    void listen(pg_conn* conn);

    const std::string address_;
    std::mutex mutex_;
    pg_conn* db_ = nullptr;
    std::mutex newsMutex_;
    NewsFeed* news_ = nullptr;  // under newsMutex_
    std::thread listener_;      // started with the first feed
    int wake_ = -1;
};

}  // namespace vb::site
