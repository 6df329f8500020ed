#pragma once
// Live sync: while a session exists, one request waits on the website for news of the
// competitions this computer holds, and a pass runs as soon as news comes, so that a change on
// another computer shows here within about a second. The engine's own timers go on as they are.
// Failures back off; a website without the wait (404) is not asked again until the next log-in.
//
// Async pattern as in store/database_service.h; everything runs on the UI thread.

#include <QFuture>
#include <QObject>
#include <QTimer>
#include <cstdint>

#include "store/competition_store.h"
#include "sync/accounts.h"
#include "sync/api_client.h"
#include "sync/sync_engine.h"

namespace vb {

// What a pass would bring up to date: the bookmarks of the competitions stored here, and of the
// library. A bookmark without its record (a deletion on its way) is left out: no pass would
// move it, so news of it would never end.
QFuture<Revisions> heldRevisions(QObject* context, CompetitionReader& store);

class NewsWatch : public QObject {
    Q_OBJECT
  public:
    static constexpr int kWaitSeconds = 25;
    static constexpr int kFirstRetryMs = 1000;
    static constexpr int kLongestRetryMs = 60000;
    // An answer without news that comes sooner counts as a failure.
    static constexpr int kShortestQuietWaitMs = 1000;

    NewsWatch(CompetitionReader& store, Accounts& accounts, ApiClient& api, SyncEngine& engine,
              QObject* parent = nullptr);

    // From now on keeps a wait open exactly while a session exists: the desktop program's policy.
    void runWhileLoggedIn();

  private:
    void follow();
    void waitForNews();
    void onNews(const Revisions& news);
    void retryLater();

    CompetitionReader& store_;
    Accounts& accounts_;
    ApiClient& api_;
    SyncEngine& engine_;
    bool running_ = false;
    bool unsupported_ = false;      // the website answered 404: until the next log-in
    std::uint64_t generation_ = 0;  // a wait begun in an earlier session is not followed up
    int retryMs_ = kFirstRetryMs;
    QTimer retry_;
};

}  // namespace vb
