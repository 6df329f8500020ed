#pragma once
// The sync engine: the only writer of the local store, and the exchange of competitions and
// the rule-set library with the website.
//
// Every store write runs as a step of one serial queue (a chain on the UI thread: a step
// starts when the one before it has finished, whether it succeeded or not; a failed step fails
// only its own caller). Steps never wait for the website: a competition is prepared in one
// step, exchanged outside the queue and merged in a second step. At most one pass runs at a
// time, and one timer schedules the next. The delays run on Qt's timers unless the engine is
// given another timer source (tests move a clock by hand).
//
// Async pattern as in store/database_service.h. Store failures arrive as DatabaseError, website
// failures as ApiError.

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QSettings>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/json.h"
#include "model/record.h"
#include "model/rule_set.h"
#include "store/competition_store.h"
#include "sync/accounts.h"
#include "sync/api_client.h"
#include "sync/timer_source.h"

namespace vb {

// The website's competitions of the last pass, as JSON text in the settings store.
inline constexpr const char* kRemoteKey = "vangbord.remote";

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

    // `settings` holds the server list (vangbord.remote).
    SyncEngine(CompetitionStore& store, Accounts& accounts, ApiClient& api, QSettings& settings,
               QObject* parent = nullptr);
    ~SyncEngine() override;

    // The source of the pass timer and the interval from now on (Qt's timers until then); set it
    // before anything is scheduled. It must outlive the engine.
    void useTimers(TimerSource& timers);

    // ---- Writes (each one step of the serial queue) ----

    // Stores the edit as changes on top of the stored record, queues the changes for the
    // website and gives the stored record (which keeps what synchronisation merged meanwhile).
    QFuture<CompetitionRecord> saveRecordChanges(const CompetitionRecord& base,
                                                 const CompetitionRecord& edited);
    // Stores the record as it is, queuing nothing (a new or imported competition).
    QFuture<void> saveRecord(const CompetitionRecord& record);
    // Removes the record; queues `deleted` when it was uploaded, else drops its outbox.
    QFuture<void> deleteRecord(const std::string& id);
    // Stores a library rule set; for an admin also queues rs:<id>.
    QFuture<void> saveLibraryRuleSet(const RuleSet& rules);
    QFuture<void> removeLibraryRuleSet(const std::string& id);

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
    // The website's competitions as the last pass saw them (empty when unknown).
    std::vector<Json> remoteCompetitions() const;

    // `onStoreChange`: the listener gets a competition id after a merge changed or deleted it,
    // "_library" after the library received items, and "" at the end of every successful pass.
    // Disconnect the returned connection (or destroy `context`) to unsubscribe.
    QMetaObject::Connection onStoreChange(QObject* context, std::function<void(const std::string&)> listener);
    // Every new status.
    QMetaObject::Connection onStatusChange(QObject* context, std::function<void(const SyncStatus&)> listener);

  Q_SIGNALS:
    void storeChanged(const std::string& id);
    void statusChanged(const vb::SyncStatus& status);

  private Q_SLOTS:
    void onApplicationStateChanged(Qt::ApplicationState state);

  private:
    struct Prepared;
    struct LibraryPrepared;

    template <class T>
    QFuture<T> queued(std::function<QFuture<T>()> step);
    void runNextStep();

    QFuture<void> runPass();
    QFuture<void> syncCompetition(const std::string& id);
    QFuture<Prepared> prepareSync(const std::string& id);
    QFuture<SyncReply> sendSync(const std::string& id, std::int64_t since,
                                const std::vector<SyncEntry>& changes);
    QFuture<void> mergeCompetition(const std::string& id, const Prepared& prepared, const SyncReply& reply);
    QFuture<void> syncLibrary();
    QFuture<void> mergeLibrary(const LibraryPrepared& prepared, const SyncReply& reply);
    QFuture<void> finishPass(std::exception_ptr failure);

    void setStatus(SyncStatus status);

    CompetitionStore& store_;
    Accounts& accounts_;
    ApiClient& api_;
    QSettings& settings_;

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
