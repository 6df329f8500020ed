#include "sync/sync_engine.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QNetworkInformation>
#include <QPointer>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "model/ids.h"
#include "util/chain.h"

namespace vb {
namespace {

using Bookmarks = std::map<std::string, std::int64_t>;

QFuture<void> ready() {
    return QtFuture::makeReadyFuture();
}

bool marksDeleted(const ChangeList& items) {
    for (const EntryChange& item : items)
        if (item.key == "deleted" && item.value == true) return true;
    return false;
}

std::vector<SyncEntry> stamped(const EntryMap& entries, const std::string& time) {
    std::vector<SyncEntry> out;
    out.reserve(entries.size());
    for (const auto& [key, value] : entries) out.push_back({key, value, time});
    return out;
}

}  // namespace

std::string_view syncStateName(SyncStatus::State state) {
    switch (state) {
        case SyncStatus::State::idle:
            return "idle";
        case SyncStatus::State::syncing:
            return "syncing";
        case SyncStatus::State::offline:
            return "offline";
        case SyncStatus::State::error:
            return "error";
    }
    return "idle";
}

Json toJson(const SyncStatus& status) {
    return Json{{"state", syncStateName(status.state)},
                {"pending", status.pending},
                {"lastSync", status.lastSync ? Json(*status.lastSync) : Json()},
                {"error", status.error ? Json(*status.error) : Json()}};
}

// What prepareSync read for one competition.
struct SyncEngine::Prepared {
    bool hadBookmark = false;
    std::int64_t since = 0;
    std::int64_t mark = 0;  // seq of the last outbox entry; 0 when none
    bool hasLocal = false;
    std::vector<SyncEntry> changes;
};

struct SyncEngine::LibraryPrepared {
    std::int64_t since = 0;
    std::int64_t mark = 0;
    std::vector<SyncEntry> changes;
};

SyncEngine::SyncEngine(CompetitionStore& store, Accounts& accounts, ApiClient& api, QSettings& settings,
                       QObject* parent)
    : QObject(parent), store_(store), accounts_(accounts), api_(api), settings_(settings) {
    useTimers(qtTimers());
    connect(&accounts_, &Accounts::sessionStarted, this, [this] { scheduleSync(0); });
}

SyncEngine::~SyncEngine() {
    for (const auto& trigger : triggers_) disconnect(trigger);
}

// ---- Serial queue ---------------------------------------------------------------------------

template <class T>
QFuture<T> SyncEngine::queued(std::function<QFuture<T>()> step) {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    steps_.push_back([this, step = std::move(step), promise] {
        QFuture<T> running;
        try {
            running = step();
        } catch (...) {
            running = QtFuture::makeExceptionalFuture<T>(std::current_exception());
        }
        on(this, running).finally([this, promise, running](std::exception_ptr failure) {
            if (failure)
                promise->setException(failure);
            else if constexpr (!std::is_void_v<T>)
                promise->addResult(running.result());
            promise->finish();
            stepRunning_ = false;
            runNextStep();
        });
    });
    runNextStep();
    return promise->future();
}

QFuture<void> SyncEngine::writesDone() {
    return queued<void>([] { return QtFuture::makeReadyFuture(); });
}

void SyncEngine::runNextStep() {
    if (stepRunning_ || steps_.empty()) return;
    auto step = std::move(steps_.front());
    steps_.pop_front();
    stepRunning_ = true;
    step();
}

// ---- Writes ---------------------------------------------------------------------------------

QFuture<CompetitionRecord> SyncEngine::saveRecordChanges(const CompetitionRecord& base,
                                                         const CompetitionRecord& edited) {
    return queued<CompetitionRecord>([this, base, edited] {
        const EntryMap baseEntries = toEntries(base);
        const ChangeList changes = diffEntries(baseEntries, toEntries(edited, baseEntries));
        return on(this, store_.get(edited.id))
            .then([this, edited, changes](std::optional<CompetitionRecord> stored) {
                CompetitionRecord record = edited;
                if (stored) {
                    // The edit goes on top of what the store holds now, so changes merged from the
                    // website since `base` was loaded are kept.
                    auto merged =
                        fromEntries(edited.id, applyChanges(toEntries(*stored), changes), edited.updatedAt);
                    if (merged) record = std::move(*merged);
                }
                QFuture<void> written;
                if (changes.empty()) {
                    written = store_.save(record);
                } else {
                    const std::string time = nowIso();
                    std::vector<SyncEntry> entries;
                    for (const EntryChange& change : changes)
                        entries.push_back({change.key, change.value, time});
                    written = store_.saveWithOutbox(record, record.id, entries);
                }
                return on(this, written).then([this, record] {
                    scheduleSync();
                    return record;
                });
            });
    });
}

QFuture<void> SyncEngine::saveRecord(const CompetitionRecord& record) {
    return queued<void>(
        [this, record] { return on(this, store_.save(record)).then([this] { scheduleSync(); }); });
}

QFuture<void> SyncEngine::deleteRecord(const std::string& id) {
    return queued<void>([this, id] {
        auto uploaded = std::make_shared<bool>(false);
        return on(this, store_.syncStates())
            .then([this, id, uploaded](Bookmarks bookmarks) {
                *uploaded = bookmarks.count(id) > 0;
                return store_.remove(id);
            })
            .then([this, id, uploaded] {
                // Never uploaded: nothing of it is on the website, so its queued changes go too
                // and nothing is sent.
                if (*uploaded) return store_.addOutbox(id, {{"deleted", true, nowIso()}});
                return store_.removeOutbox(id, kAllOutboxEntries);
            })
            .then([this] { scheduleSync(); });
    });
}

QFuture<void> SyncEngine::saveLibraryRuleSet(const RuleSet& rules) {
    return queued<void>([this, rules] {
        return on(this, store_.saveRuleSet(rules))
            .then([this, rules] {
                if (!accounts_.isAdmin()) return ready();
                return store_.addOutbox(kLibraryId, {{"rs:" + rules.id(), rules.json(), nowIso()}});
            })
            .then([this] { scheduleSync(); });
    });
}

QFuture<void> SyncEngine::removeLibraryRuleSet(const std::string& id) {
    return queued<void>([this, id] {
        return on(this, store_.removeRuleSet(id))
            .then([this, id] {
                if (!accounts_.isAdmin()) return ready();
                return store_.addOutbox(kLibraryId, {{"rs:" + id, nullptr, nowIso()}});
            })
            .then([this] { scheduleSync(); });
    });
}

QFuture<std::optional<CompetitionRecord>> SyncEngine::downloadRecord(const std::string& id) {
    if (!accounts_.session()) return QtFuture::makeReadyFuture(std::optional<CompetitionRecord>());
    return on(this, queued<void>([this, id] { return store_.setSyncState(id, std::nullopt); }))
        .then([this, id] { return syncCompetition(id); })
        .then([this, id] { return store_.get(id); });
}

// ---- One competition ------------------------------------------------------------------------

QFuture<SyncEngine::Prepared> SyncEngine::prepareSync(const std::string& id) {
    return queued<Prepared>([this, id] {
        auto prepared = std::make_shared<Prepared>();
        auto outbox = std::make_shared<std::vector<OutboxEntry>>();
        return on(this, store_.syncStates())
            .then([this, id, prepared](Bookmarks bookmarks) {
                if (auto it = bookmarks.find(id); it != bookmarks.end()) {
                    prepared->hadBookmark = true;
                    prepared->since = it->second;
                }
                return store_.outbox(id);
            })
            .then([this, id, prepared, outbox](std::vector<OutboxEntry> entries) {
                prepared->mark = entries.empty() ? 0 : entries.back().seq;
                *outbox = std::move(entries);
                return store_.get(id);
            })
            .then([this, prepared, outbox](std::optional<CompetitionRecord> local) {
                prepared->hasLocal = local.has_value();
                if (!canEdit()) return *prepared;
                if (prepared->hadBookmark) {
                    for (const OutboxEntry& e : *outbox)
                        prepared->changes.push_back({e.key, e.value, e.time});
                } else if (local) {
                    // Never exchanged: the whole competition goes up.
                    prepared->changes = stamped(toEntries(*local), nowIso());
                }
                return *prepared;
            });
    });
}

QFuture<SyncReply> SyncEngine::sendSync(const std::string& id, std::int64_t since,
                                        const std::vector<SyncEntry>& changes) {
    // The session of the moment: a pass may outlive a log-out.
    const auto& session = accounts_.session();
    if (!session)
        return QtFuture::makeExceptionalFuture<SyncReply>(
            std::make_exception_ptr(ApiError(ApiErrorKind::auth, "logged out")));
    return api_.sync(*session, id, since, changes);
}

QFuture<void> SyncEngine::syncCompetition(const std::string& id) {
    if (!accounts_.session()) return ready();
    auto prepared = std::make_shared<Prepared>();
    return on(this, prepareSync(id))
        .then([this, id, prepared](Prepared p) {
            *prepared = std::move(p);
            return sendSync(id, prepared->since, prepared->changes);
        })
        .always([this, id, prepared](const QFuture<SyncReply>& sent) -> QFuture<SyncReply> {
            try {
                rethrowFailure(sent);
                return QtFuture::makeReadyFuture(sent.result());
            } catch (const ApiError& e) {
                if (e.kind != ApiErrorKind::forbidden) throw;
            }
            // Refused: the changes are dropped unsent and the competition is fetched afresh.
            return on(this, queued<void>([this, id, prepared] {
                          QFuture<void> dropped =
                              prepared->mark > 0 ? store_.removeOutbox(id, prepared->mark) : ready();
                          return on(this, dropped).then([this, id] {
                              return store_.setSyncState(id, std::nullopt);
                          });
                      }))
                .then([this, id] { return sendSync(id, 0, {}); });
        })
        .then([this, id, prepared](SyncReply reply) {
            // Known before but gone here, with news that is not a deletion: the delta alone
            // cannot rebuild it, so it is fetched whole.
            if (prepared->hadBookmark && !prepared->hasLocal && !reply.items.empty() &&
                !marksDeleted(reply.items))
                return sendSync(id, 0, {});
            return QtFuture::makeReadyFuture(reply);
        })
        .then([this, id, prepared](SyncReply reply) { return mergeCompetition(id, *prepared, reply); });
}

QFuture<void> SyncEngine::mergeCompetition(const std::string& id, const Prepared& prepared,
                                           const SyncReply& reply) {
    const std::int64_t mark = prepared.mark;
    return queued<void>([this, id, mark, reply] {
        auto unsent = std::make_shared<std::set<std::string>>();
        QFuture<void> removed = mark > 0 ? store_.removeOutbox(id, mark) : ready();
        return on(this, removed)
            .then([this, id] { return store_.outbox(id); })
            .then([this, id, unsent, reply](std::vector<OutboxEntry> remaining) {
                // Changes made while the request was under way: local edits not yet sent win
                // over the website's older values.
                for (const OutboxEntry& e : remaining) unsent->insert(e.key);
                return store_.setSyncState(id, reply.rev);
            })
            .then([this, id, unsent, reply]() -> QFuture<void> {
                const Json* deleted = nullptr;
                for (const EntryChange& item : reply.items)
                    if (item.key == "deleted") deleted = &item.value;
                if (deleted && *deleted == true && !unsent->count("deleted")) {
                    return on(this, store_.get(id))
                        .then([this, id](std::optional<CompetitionRecord> local) {
                            return local ? store_.remove(id) : ready();
                        })
                        .then([this, id] { Q_EMIT storeChanged(id); });
                }
                ChangeList items;
                for (const EntryChange& item : reply.items)
                    if (!unsent->count(item.key)) items.push_back(item);
                if (items.empty()) return ready();
                return on(this, store_.get(id))
                    .then([this, id, items](std::optional<CompetitionRecord> local) {
                        const EntryMap entries = local ? toEntries(*local) : EntryMap();
                        const EntryMap merged = applyChanges(entries, items);
                        if (local && diffEntries(entries, merged).empty()) return ready();
                        // A map without meta or rules (or with unreadable ones) stores nothing.
                        auto record = fromEntries(id, merged, nowIso());
                        if (!record) return ready();
                        return QFuture<void>(
                            on(this, store_.save(*record)).then([this, id] { Q_EMIT storeChanged(id); }));
                    });
            });
    });
}

// ---- The library ----------------------------------------------------------------------------

QFuture<void> SyncEngine::syncLibrary() {
    if (!accounts_.session()) return ready();
    const bool admin = accounts_.isAdmin();
    auto prepared = std::make_shared<LibraryPrepared>();
    auto prepare = [this, admin, prepared] {
        auto hadBookmark = std::make_shared<bool>(false);
        return on(this, store_.syncStates())
            .then([this, prepared, hadBookmark](Bookmarks bookmarks) {
                if (auto it = bookmarks.find(kLibraryId); it != bookmarks.end()) {
                    *hadBookmark = true;
                    prepared->since = it->second;
                }
                return store_.outbox(kLibraryId);
            })
            .then([this, admin, prepared, hadBookmark](std::vector<OutboxEntry> outbox) {
                prepared->mark = outbox.empty() ? 0 : outbox.back().seq;
                if (!admin) return ready();
                for (const OutboxEntry& e : outbox) prepared->changes.push_back({e.key, e.value, e.time});
                if (*hadBookmark) return ready();
                // An admin's first exchange uploads the whole local library ahead of the rest.
                return QFuture<void>(
                    on(this, store_.listRuleSets()).then([prepared](std::vector<RuleSet> library) {
                        const std::string time = nowIso();
                        std::vector<SyncEntry> all;
                        for (const RuleSet& rules : library)
                            all.push_back({"rs:" + rules.id(), rules.json(), time});
                        prepared->changes.insert(prepared->changes.begin(), all.begin(), all.end());
                    }));
            });
    };
    return on(this, queued<void>(prepare))
        .then([this, prepared] { return sendSync(kLibraryId, prepared->since, prepared->changes); })
        .then([this, prepared](SyncReply reply) {
            return on(this, mergeLibrary(*prepared, reply)).then([this, reply] {
                if (!reply.items.empty()) Q_EMIT storeChanged(kLibraryId);
            });
        });
}

QFuture<void> SyncEngine::mergeLibrary(const LibraryPrepared& prepared, const SyncReply& reply) {
    const std::int64_t mark = prepared.mark;
    return queued<void>([this, mark, reply] {
        QFuture<void> removed = mark > 0 ? store_.removeOutbox(kLibraryId, mark) : ready();
        return on(this, removed)
            .then([this] { return store_.outbox(kLibraryId); })
            .then([this, reply](std::vector<OutboxEntry> remaining) {
                std::set<std::string> unsent;
                for (const OutboxEntry& e : remaining) unsent.insert(e.key);
                Chain<void> applied = on(this, ready());
                for (const EntryChange& item : reply.items) {
                    if (item.key.rfind("rs:", 0) != 0 || unsent.count(item.key)) continue;
                    const std::string id = item.key.substr(3);
                    if (item.value.is_null()) {
                        applied = applied.then([this, id] { return store_.removeRuleSet(id); });
                        continue;
                    }
                    // A library entry meets the checks of an imported rule-set file; one that
                    // fails them, or names another rule set, is skipped.
                    auto rules = ruleSetFromJson(item.value);
                    if (!rules) continue;
                    auto checked = readRuleSetFile(writeRuleSetFile(*rules));
                    if (!checked || checked->id() != id) continue;
                    applied = applied.then([this, rules = *checked] { return store_.saveRuleSet(rules); });
                }
                return applied;
            })
            .then([this, reply] { return store_.setSyncState(kLibraryId, reply.rev); });
    });
}

// ---- Passes ---------------------------------------------------------------------------------

QFuture<void> SyncEngine::syncPass() {
    if (pass_) return pass_->future();
    if (!accounts_.session()) return ready();
    pass_ = std::make_shared<QPromise<void>>();
    pass_->start();
    QFuture<void> running = pass_->future();
    SyncStatus syncing = status_;
    syncing.state = SyncStatus::State::syncing;
    setStatus(syncing);
    on(this, runPass())
        .always([this](const QFuture<void>& done) {
            std::exception_ptr failure;
            try {
                rethrowFailure(done);
            } catch (...) {
                failure = std::current_exception();
            }
            return finishPass(failure);
        })
        .finally([this](std::exception_ptr) {
            auto pass = std::move(pass_);
            pass->finish();
        });
    return running;
}

QFuture<void> SyncEngine::runPass() {
    struct Local {
        Bookmarks bookmarks;
        std::vector<CompetitionSummary> competitions;
        std::vector<Json> remote;
    };
    auto local = std::make_shared<Local>();
    return on(this, api_.me(*accounts_.session()))
        .then([this](std::optional<User> user) {
            const auto& now = accounts_.session();
            if (!now)
                return QtFuture::makeExceptionalFuture<std::vector<Json>>(
                    std::make_exception_ptr(ApiError(ApiErrorKind::auth, "logged out")));
            if (user && !(*user == now->user)) accounts_.replaceUser(*user);
            return api_.competitions(*now);
        })
        .then([this, local](std::vector<Json> remote) {
            Json list = Json::array();
            for (const Json& item : remote) list.push_back(item);
            settings_.setValue(kRemoteKey, QString::fromStdString(toJsonText(list)));
            settings_.sync();
            local->remote = std::move(remote);
            return store_.syncStates();
        })
        .then([this, local](Bookmarks bookmarks) {
            local->bookmarks = std::move(bookmarks);
            return store_.list();
        })
        .then([this, local](std::vector<CompetitionSummary> competitions) {
            local->competitions = std::move(competitions);
            return store_.outboxIds();
        })
        .then([this, local](std::vector<std::string> outboxIds) {
            std::vector<std::string> ids;
            std::set<std::string> listed;
            auto add = [&](const std::string& id) {
                if (listed.insert(id).second) ids.push_back(id);
            };
            for (const std::string& id : outboxIds)
                if (id != kLibraryId) add(id);

            std::set<std::string> stored, onWebsite;
            for (const CompetitionSummary& c : local->competitions) stored.insert(c.id);
            for (const Json& entry : local->remote) {
                const std::string id = entry.find("id")->get<std::string>();
                onWebsite.insert(id);
                if (!stored.count(id)) continue;
                auto bookmark = local->bookmarks.find(id);
                const double have =
                    bookmark == local->bookmarks.end() ? -1.0 : static_cast<double>(bookmark->second);
                auto rev = entry.find("rev");
                const auto revision = rev == entry.end() ? std::nullopt : finiteNumber(*rev);
                auto deleted = entry.find("deleted");
                if ((deleted != entry.end() && *deleted == true) || (revision && *revision > have)) add(id);
            }
            // Local competitions the website does not know (any more) go up in full.
            Chain<void> reset = on(this, ready());
            for (const CompetitionSummary& c : local->competitions) {
                if (onWebsite.count(c.id)) continue;
                add(c.id);
                if (local->bookmarks.count(c.id))
                    reset = reset.then([this, id = c.id] {
                        return queued<void>([this, id] { return store_.setSyncState(id, std::nullopt); });
                    });
            }
            return reset.then([this, ids] {
                Chain<void> chain = on(this, ready());
                for (const std::string& id : ids)
                    chain = chain.then([this, id] { return syncCompetition(id); });
                return chain;
            });
        })
        .then([this] { return syncLibrary(); });
}

QFuture<void> SyncEngine::finishPass(std::exception_ptr failure) {
    SyncStatus next{SyncStatus::State::idle, status_.pending, status_.lastSync, std::nullopt};
    if (!failure) {
        Q_EMIT storeChanged("");
        next.lastSync = nowIso();
    } else {
        try {
            std::rethrow_exception(failure);
        } catch (const ApiError& e) {
            if (e.kind == ApiErrorKind::auth) {
                // The session is no longer valid: logged out; everything local stays.
                accounts_.setSession(std::nullopt);
            } else if (e.kind == ApiErrorKind::offline) {
                next.state = SyncStatus::State::offline;
            } else {
                next.state = SyncStatus::State::error;
                next.error = e.what();
            }
        } catch (const std::exception& e) {
            next.state = SyncStatus::State::error;
            next.error = e.what();
        } catch (...) {
            next.state = SyncStatus::State::error;
            next.error = "unknown failure";
        }
    }
    QFuture<int> count = pendingCount();
    return on(this, count).finally([this, next, count](std::exception_ptr countFailed) mutable {
        if (!countFailed) next.pending = count.result();
        setStatus(next);
    });
}

QFuture<int> SyncEngine::pendingCount() {
    auto waiting = std::make_shared<std::set<std::string>>();
    auto competitions = std::make_shared<std::vector<CompetitionSummary>>();
    const bool mayEdit = canEdit();
    return on(this, store_.outboxIds())
        .then([this, waiting, competitions, mayEdit](std::vector<std::string> ids) {
            for (const std::string& id : ids)
                if (id != kLibraryId) waiting->insert(id);
            if (!mayEdit) return QtFuture::makeReadyFuture(static_cast<int>(waiting->size()));
            return QFuture<int>(on(this, store_.list())
                                    .then([this, competitions](std::vector<CompetitionSummary> list) {
                                        *competitions = std::move(list);
                                        return store_.syncStates();
                                    })
                                    .then([waiting, competitions](Bookmarks bookmarks) {
                                        // Never uploaded counts too, for a user whose changes go up.
                                        for (const CompetitionSummary& c : *competitions)
                                            if (!bookmarks.count(c.id)) waiting->insert(c.id);
                                        return static_cast<int>(waiting->size());
                                    }));
        });
}

// ---- Scheduling -----------------------------------------------------------------------------

void SyncEngine::useTimers(TimerSource& timers) {
    passTimer_ = timers.makeTimer(TimerSource::Repeat::once, [this] { syncPass(); });
    intervalTimer_ = timers.makeTimer(TimerSource::Repeat::every, [this] { syncPass(); });
}

void SyncEngine::scheduleSync(int delayMs) {
    passTimer_->start(delayMs);
}

std::function<void()> SyncEngine::startSyncScheduler() {
    for (const auto& trigger : triggers_) disconnect(trigger);
    triggers_.clear();
    intervalTimer_->start(kIntervalMs);

    // The window gaining focus. The engine has no Gui dependency: the application object
    // offers the signal when it is a QGuiApplication.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        const int index = app->metaObject()->indexOfSignal("applicationStateChanged(Qt::ApplicationState)");
        if (index >= 0) {
            const int slot = metaObject()->indexOfSlot("onApplicationStateChanged(Qt::ApplicationState)");
            triggers_.push_back(
                connect(app, app->metaObject()->method(index), this, metaObject()->method(slot)));
        }
    }
    // The network coming back.
    if (QNetworkInformation::instance() ||
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        triggers_.push_back(connect(QNetworkInformation::instance(),
                                    &QNetworkInformation::reachabilityChanged, this,
                                    [this](QNetworkInformation::Reachability reachability) {
                                        if (reachability == QNetworkInformation::Reachability::Online)
                                            scheduleSync(kFocusDelayMs);
                                    }));
    }

    QPointer<SyncEngine> self(this);
    QFuture<int> count = pendingCount();
    on(this, count).finally([this, count](std::exception_ptr failed) {
        if (!failed) {
            SyncStatus next = status_;
            next.pending = count.result();
            setStatus(next);
        }
        scheduleSync(0);
    });
    return [self] {
        if (!self) return;
        self->intervalTimer_->stop();
        for (const auto& trigger : self->triggers_) disconnect(trigger);
        self->triggers_.clear();
    };
}

void SyncEngine::runSchedulerWhileLoggedIn() {
    if (sessionFollower_) return;
    auto follow = [this] {
        const bool loggedIn = accounts_.session().has_value();
        if (loggedIn && !stopScheduler_) stopScheduler_ = startSyncScheduler();
        if (!loggedIn && stopScheduler_) std::exchange(stopScheduler_, nullptr)();
    };
    sessionFollower_ = connect(&accounts_, &Accounts::sessionChanged, this, follow);
    follow();
}

void SyncEngine::onApplicationStateChanged(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) scheduleSync(kFocusDelayMs);
}

// ---- Status and notifications ---------------------------------------------------------------

void SyncEngine::setStatus(SyncStatus status) {
    if (status == status_) return;
    status_ = std::move(status);
    Q_EMIT statusChanged(status_);
}

std::vector<Json> SyncEngine::remoteCompetitions() const {
    std::vector<Json> list;
    auto stored = parseJson(settings_.value(kRemoteKey).toString().toStdString());
    if (!stored || !stored->is_array()) return list;
    for (const Json& item : *stored) {
        auto id = item.is_object() ? item.find("id") : item.end();
        if (item.is_object() && id != item.end() && id->is_string()) list.push_back(item);
    }
    return list;
}

QMetaObject::Connection SyncEngine::onStoreChange(QObject* context,
                                                  std::function<void(const std::string&)> listener) {
    return connect(this, &SyncEngine::storeChanged, context, std::move(listener));
}

QMetaObject::Connection SyncEngine::onStatusChange(QObject* context,
                                                   std::function<void(const SyncStatus&)> listener) {
    return connect(this, &SyncEngine::statusChanged, context, std::move(listener));
}

}  // namespace vb
