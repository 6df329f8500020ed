#pragma once
// The sync engine: the only writer of the local store, and the exchange of competitions and
// the rule-set library with the website.
//
// Every store write runs as a step of one serial queue (a chain on the UI thread: a step
// starts when the one before it has finished, whether it succeeded or not; a failed step fails
// only its own caller), and what one step writes goes in as one transaction: a process cut off
// anywhere leaves the store as it was before or after a step, and a merge that did not go in
// is exchanged again by the next pass. Steps never wait for the website: a competition is prepared in one
// step, exchanged outside the queue and merged in a second step. At most one pass runs at a
// time, and one timer schedules the next. The delays run on Qt's timers unless the engine is
// given another timer source (tests move a clock by hand).
//
// Async pattern as in store/database_service.h. Store failures arrive as DatabaseError, website
// failures as ApiError.

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "entries/entries.h"
#include "model/json.h"
#include "model/record.h"
#include "model/rule_set.h"
#include "store/competition_store.h"
#include "sync/accounts.h"
#include "sync/api_client.h"
#include "sync/timer_source.h"

namespace vb {

struct SyncStatus {
    enum class State { idle, syncing, offline, error };
    State state = State::idle;
    int pending = 0;                      // competitions with changes not yet on the website
    std::optional<std::string> lastSync;  // time of the last successful pass
    std::optional<std::string> error;     // message of the last failed pass

    bool operator==(const SyncStatus&) const = default;
};
// "idle", "syncing", "offline" or "error".
std::string_view syncStateName(SyncStatus::State state);
// {"state", "pending", "lastSync", "error"} with null for the absent ones.
Json toJson(const SyncStatus& status);

class SyncEngine : public QObject {
    Q_OBJECT
  public:
    static constexpr int kSaveDelayMs = 1500;
    static constexpr int kFocusDelayMs = 200;
    static constexpr int kIntervalMs = 60000;

    // Starts reading the website's list of competitions that the last pass stored.
    SyncEngine(CompetitionStore& store, Accounts& accounts, ApiClient& api, QObject* parent = nullptr);
    ~SyncEngine() override;

    // Finishes when the stored list of the website's competitions has been read
    // (remoteCompetitions() gives it from then on); fails with the store's error.
    QFuture<void> loaded() const { return loaded_; }

    // The source of the pass timer and the interval from now on (Qt's timers until then); set it
    // before anything is scheduled. It must outlive the engine.
    void useTimers(TimerSource& timers);

    // ---- Writes (each one step of the serial queue, written as one transaction) ----

    // Applies the changed entries to the stored record of `id`, whose updatedAt becomes the
    // newest change's time, and queues them for the website with their own times and authors,
    // which are also kept as the entries' last author and time. Fails with DatabaseError, the
    // store as it was, when there is no such record or the changes would leave it unreadable.
    QFuture<void> saveChanges(const std::string& id, std::vector<SyncEntry> changes);
    // Stores the record as it is, queuing nothing (a new or imported competition).
    QFuture<void> saveRecord(const CompetitionRecord& record);
    // Removes the record; queues `deleted` when it was uploaded, else drops its outbox.
    QFuture<void> deleteRecord(const std::string& id);
    // Stores a library rule set; for an admin also queues rs:<id>.
    QFuture<void> saveLibraryRuleSet(const RuleSet& rules);
    QFuture<void> removeLibraryRuleSet(const std::string& id);

    // Closes the conflict of `key` in `id`, keeping the value the merge took in. Changing the
    // entry closes it as well (saveChanges): "use mine" is an edit like any other.
    QFuture<void> keepTheirs(const std::string& id, const std::string& key);
    // The open conflicts of `id`, and of every competition.
    QFuture<std::vector<Conflict>> conflicts(const std::string& id) { return store_.conflicts(id); }
    QFuture<int> conflictCount() { return store_.conflictCount(); }

    // Exchanges a competition that is only on the website from scratch and gives the stored
    // record (nothing without a session, or when the website has none).
    QFuture<std::optional<CompetitionRecord>> downloadRecord(const std::string& id);

    // Finishes once every write queued before it has run (the program waits for it as it ends).
    QFuture<void> writesDone();

    // ---- Passes ----

    // One pass; while one runs, the same pass. Finishes when the pass has ended, whatever
    // its outcome (the status tells); never fails.
    QFuture<void> syncPass();
    // Restarts the one pass timer.
    void scheduleSync(int delayMs = kSaveDelayMs);
    // Starts the triggers (every minute, window focus, network back) and a pass at once; the
    // returned function stops the triggers.
    std::function<void()> startSyncScheduler();
    // From now on runs the scheduler exactly while a session exists (also one read at start):
    // the desktop program's policy. The headless client leaves it off: its passes are its
    // commands' own.
    void runSchedulerWhileLoggedIn();

    // Competitions with changes not yet on the website: ids with outbox entries and, for a
    // user who may edit, local competitions never uploaded.
    QFuture<int> pendingCount();
    bool canEdit() const { return accounts_.canEdit(); }

    const SyncStatus& status() const { return status_; }
    // The website's competitions as the last pass saw them (empty when unknown): after a pass
    // that uploaded a competition for the first time, as the website lists them after it.
    const std::vector<Json>& remoteCompetitions() const { return remote_; }

    // `onStoreChange`: the listener gets a competition id after a merge changed or deleted it,
    // "_library" after the library received items, and "" at the end of every successful pass
    // (and once the website's list stored by an earlier run has been read).
    // Before storeChanged(id), recordMerged gives the entry changes a merge applied to the
    // stored record, and recordRemoved tells that the website's deletion removed it.
    // Disconnect the returned connection (or destroy `context`) to unsubscribe.
    QMetaObject::Connection onStoreChange(QObject* context, std::function<void(const std::string&)> listener);
    // Every new status.
    QMetaObject::Connection onStatusChange(QObject* context, std::function<void(const SyncStatus&)> listener);

  Q_SIGNALS:
    void storeChanged(const std::string& id);
    // Patching the record as it was with `items` (patchRecord) gives the record now stored.
    void recordMerged(const std::string& id, const vb::ChangeList& items);
    void recordRemoved(const std::string& id);
    void statusChanged(const vb::SyncStatus& status);
    // The open conflicts of `id` changed (read them with conflicts()).
    void conflictsChanged(const std::string& id);

  private Q_SLOTS:
    void onApplicationStateChanged(Qt::ApplicationState state);

  private:
    struct Prepared;
    struct LibraryPrepared;
    // Whether an exchange starts from the bookmark, or from scratch as if there were none.
    enum class Exchange { sinceBookmark, fromScratch };

    template <class T>
    QFuture<T> queued(std::function<QFuture<T>()> step);
    void runNextStep();

    // Inside a step: makes lastRecord_ the stored record of `id`, or empty when there is none,
    // reading it only when it is not the one kept.
    QFuture<void> loadRecord(const std::string& id);
    // Inside a step: writes; a failure drops the kept record, which may hold what did not go in.
    QFuture<void> writeOrForget(StoreWrites writes);
    void forget(const std::string& id);
    // lastRecord_ to change in place; copied first while a write still holds it.
    CompetitionRecord& ownLastRecord();
    std::string userName() const;

    QFuture<void> runPass();
    // Stores the website's list (one step) and makes it the one the pages see.
    QFuture<void> keepRemoteList(std::vector<Json> list);
    QFuture<void> syncCompetition(const std::string& id, Exchange exchange = Exchange::sinceBookmark);
    QFuture<Prepared> prepareSync(const std::string& id, Exchange exchange);
    QFuture<SyncReply> sendSync(const std::string& id, std::int64_t since,
                                const std::vector<SyncEntry>& changes);
    // The reply of a request with `since` that carried `sent`, merged in one step with one
    // transaction.
    QFuture<void> mergeCompetition(const std::string& id, std::int64_t mark, std::int64_t since,
                                   const SyncReply& reply, const std::vector<SyncEntry>& sent);
    // Inside a merge step, with lastRecord_ loaded: make lastRecord_ the merged record and add
    // its writes, giving the changes for recordMerged; nothing when the record stays as it was.
    // A rebuild takes the items as all the website holds.
    std::optional<ChangeList> rebuildRecord(const std::string& id, const ChangeList& items,
                                            const ChangeList& unsent, StoreWrites& writes);
    std::optional<ChangeList> patchStoredRecord(const std::string& id, const ChangeList& items,
                                                StoreWrites& writes);
    QFuture<void> syncLibrary();
    QFuture<void> mergeLibrary(const LibraryPrepared& prepared, const SyncReply& reply);
    QFuture<void> finishPass(std::exception_ptr failure);

    void setStatus(SyncStatus status);

    CompetitionStore& store_;
    Accounts& accounts_;
    ApiClient& api_;

    // The record this engine last wrote or read (it is the store's only writer), so that a save
    // need not read and parse it again; only steps touch it. Handed to the store's writes as it
    // is, not copied.
    std::shared_ptr<CompetitionRecord> lastRecord_;
    std::int64_t othersWrites_ = -1;  // the store's count of other processes' writes when it was read
    std::vector<Json> remote_;  // the website's competitions
    QFuture<void> loaded_;
    bool listStale_ = false;  // a competition went up for the first time since the list was fetched

    std::deque<std::function<void()>> steps_;
    bool stepRunning_ = false;

    std::shared_ptr<QPromise<void>> pass_;  // the running pass, if any
    std::unique_ptr<Timer> passTimer_;
    std::unique_ptr<Timer> intervalTimer_;
    std::vector<QMetaObject::Connection> triggers_;
    QMetaObject::Connection sessionFollower_;  // set by runSchedulerWhileLoggedIn
    std::function<void()> stopScheduler_;      // while the followed session runs the scheduler
    SyncStatus status_;
};

}  // namespace vb
