/*
 * Keeps the local store and the website in step. Local edits patch the cached record and go to the
 * outbox. A pass fetches the user and competition list and picks the competitions that need an
 * exchange. For each one it sends the outbox since the bookmark, merges the reply, records
 * conflicts and moves the bookmark, then does the same for the rule-set library. Store reads and
 * writes that must not interleave run one at a time as steps of a serial queue, while network
 * requests run between steps. lastRecord_ caches one record across steps; timers, window focus and
 * network reachability schedule passes while a session exists.
 */
#include "sync/sync_engine.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QNetworkInformation>
#include <QPointer>
#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "model/ids.h"
#include "util/chain.h"

namespace vb {
namespace {

using Bookmarks = std::map<std::string, std::int64_t>;
using EntryInfoList = std::vector<std::pair<std::string, EntryInfo>>;

QFuture<void> ready() {
    return QtFuture::makeReadyFuture();
}

// True only for an item that sets "deleted" to true; "deleted": false does not count.
bool marksDeleted(const std::vector<WireChange>& items) {
    for (const WireChange& item : items)
        if (item.key == "deleted" && item.value == true) return true;
    return false;
}

// Every entry gets the same time and author, as a full upload needs.
std::vector<SyncEntry> stamped(const EntryMap& entries, const std::string& time, const std::string& author) {
    std::vector<SyncEntry> out;
    out.reserve(entries.size());
    for (const auto& [key, value] : entries) out.push_back({key, value, time, author});
    return out;
}

EntryInfoList authorsOf(const std::vector<SyncEntry>& entries) {
    EntryInfoList info;
    info.reserve(entries.size());
    for (const SyncEntry& entry : entries) info.push_back({entry.key, {entry.author, entry.time}});
    return info;
}

// Entries changed by the website, with who changed them and when as its items say; without
// that, nobody known and the time they arrived here.
EntryInfoList arrivedFromWebsite(const ChangeList& changes, const ChangeList& items) {
    const std::string now = nowIso();
    // The last item of a key wins: for items a=1 then a=2, the author and time of a=2 are used.
    // The map's views point into items, which outlives it.
    std::map<std::string_view, const EntryChange*> lastItem;
    for (const EntryChange& item : items) lastItem[item.key] = &item;
    EntryInfoList info;
    info.reserve(changes.size());
    for (const EntryChange& change : changes) {
        auto it = lastItem.find(change.key);
        const EntryChange* item = it == lastItem.end() ? nullptr : it->second;
        // A change with no item, or whose item has an empty time, gets an empty author and the
        // arrival time.
        info.push_back(
            {change.key,
             {item ? item->author : std::string(), item && !item->time.empty() ? item->time : now}});
    }
    return info;
}

// What a merge means for the values this computer sent (`sent`, with those of this exchange
// laid over them): an item that replaces one by another value opens a conflict, or moves an
// open one on; an item that brings `mine` back closes it. Adds the writes; true when the open
// conflicts change.
bool noteConflicts(const std::string& id, const ChangeList& items, const std::vector<SyncEntry>& justSent,
                   std::map<std::string, Json> sent, const std::vector<Conflict>& open, StoreWrites& writes) {
    // Deletion markers are not values that can conflict, so they are left out of the sent values.
    std::map<std::string, Json> sentNow;
    for (const SyncEntry& entry : justSent)
        if (entry.key != "deleted") sentNow[entry.key] = entry.value;
    // sent is a copy: the values of this exchange overlay the earlier ones without touching the
    // caller's map.
    for (const auto& [key, value] : sentNow) sent[key] = value;
    std::map<std::string, const EntryChange*> merged;  // the last item of each key
    for (const EntryChange& item : items) merged[item.key] = &item;
    std::map<std::string, const Conflict*> openByKey;
    for (const Conflict& conflict : open) openByKey[conflict.key] = &conflict;

    std::vector<std::string> closed, replaced;
    std::vector<Conflict> opened;
    for (const auto& [key, item] : merged) {
        // With a conflict open on the key, an item equal to mine closes it and an item equal to
        // theirs leaves it alone. Any other value replaces it with a conflict whose theirs is the
        // new value.
        if (auto it = openByKey.find(key); it != openByKey.end()) {
            const Conflict& conflict = *it->second;
            if (sameEntryValue(item->value, conflict.mine))
                closed.push_back(key);
            else if (!sameEntryValue(item->value, conflict.theirs))
                opened.push_back({key, conflict.mine, item->value, item->author, item->time});
            continue;
        }
        auto mine = sent.find(key);
        // The website sends back this computer's own values too: no conflict.
        if (mine == sent.end() || sameEntryValue(item->value, mine->second)) continue;
        // For sent a=1 and an item a=2, a conflict with mine 1 and theirs 2 opens, and a's sent
        // value is dropped because the conflict now holds it as mine.
        opened.push_back({key, mine->second, item->value, item->author, item->time});
        replaced.push_back(key);
    }
    if (!sentNow.empty()) writes.setSentValues(id, {sentNow.begin(), sentNow.end()});
    if (!replaced.empty()) writes.removeSentValues(id, std::move(replaced));
    if (!closed.empty()) writes.removeConflicts(id, closed);
    for (Conflict& conflict : opened) writes.setConflict(id, std::move(conflict));
    // Only closing or opening changes the open set; an item equal to an open conflict's theirs
    // gives false.
    return !closed.empty() || !opened.empty();
}

// The changes between two flattenings made without a previous map, where `_o` is the position
// in the list: the changed entries as diffEntries finds them, and also the list items that only
// moved, so that patching the old record with them gives the new one in the new order.
ChangeList changesWithMoves(const EntryMap& before, const EntryMap& after) {
    ChangeList changes;
    for (const auto& [key, value] : after) {
        const Json* old = before.find(key);
        // Pointer identity and operator!= are cheap first checks; canonicalJson decides last, only
        // for values not already found equal.
        if (!old || (old != &value && *old != value && canonicalJson(*old) != canonicalJson(value)))
            changes.push_back({key, value, {}, {}});
    }
    for (const auto& [key, value] : before)
        if (!after.contains(key)) changes.push_back({key, nullptr, {}, {}});
    return changes;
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
    // Reached only for a value outside the four enumerators.
    return "idle";
}

// A missing lastSync or error becomes JSON null, not an absent member.
Json toJson(const SyncStatus& status) {
    return Json{{"state", syncStateName(status.state)},
                {"pending", status.pending},
                {"lastSync", status.lastSync ? Json(*status.lastSync) : Json()},
                {"error", status.error ? Json(*status.error) : Json()}};
}

// What prepareSync read for one competition.
struct SyncEngine::Prepared {
    // True only when a bookmark exists and the exchange is sinceBookmark; fromScratch leaves it
    // false.
    bool hadBookmark = false;
    std::int64_t since = 0;
    std::int64_t mark = 0;  // seq of the last outbox entry; 0 when none
    // Whether loadRecord found a stored record.
    bool hasLocal = false;
    bool fullUpload = false;  // the changes are the whole local competition
    std::vector<SyncEntry> changes;
};

struct SyncEngine::LibraryPrepared {
    std::int64_t since = 0;
    std::int64_t mark = 0;
    std::vector<SyncEntry> changes;
};

SyncEngine::SyncEngine(CompetitionStore& store, Accounts& accounts, ApiClient& api, QObject* parent)
    : QObject(parent), store_(store), accounts_(accounts), api_(api) {
    // The timers are made before the connect below, since sessionStarted schedules through
    // passTimer_.
    useTimers(qtTimers());
    // A log-in starts a pass at once.
    connect(&accounts_, &Accounts::sessionStarted, this, [this] { scheduleSync(0); });
    // Loads the remote list saved by earlier passes; an empty saved list leaves remote_ as it is
    // and emits nothing.
    loaded_ = on(this, store_.remoteCompetitions()).then([this](std::vector<Json> list) {
        if (list.empty()) return;
        remote_ = std::move(list);
        // A page that listed before this arrived lists again, offline too.
        Q_EMIT storeChanged("");
    });
}

SyncEngine::~SyncEngine() {
    // Removes the focus and network connections made by startSyncScheduler.
    for (const auto& trigger : triggers_) disconnect(trigger);
}

// ---- Serial queue ---------------------------------------------------------------------------

template <class T>
QFuture<T> SyncEngine::queued(std::function<QFuture<T>()> step) {
    // The promise is what callers wait on; it settles only when the step's own future does, not
    // when the step starts.
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    steps_.push_back([this, step = std::move(step), promise] {
        QFuture<T> running;
        try {
            // A step that throws before returning a future still ends as a failed future, so the
            // queue never stalls.
            running = step();
        } catch (...) {
            running = QtFuture::makeExceptionalFuture<T>(std::current_exception());
        }
        // Finishing the promise, clearing stepRunning_ and starting the next step happen in this
        // order, so steps run one at a time in submission order. A step that waits on another
        // queued call never finishes, because that call starts only after this step.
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
    // An empty step: it resolves once every step queued before it has finished.
    return queued<void>([] { return QtFuture::makeReadyFuture(); });
}

void SyncEngine::runNextStep() {
    // Does nothing while a step runs; each step's completion calls this again.
    if (stepRunning_ || steps_.empty()) return;
    auto step = std::move(steps_.front());
    steps_.pop_front();
    stepRunning_ = true;
    step();
}

QFuture<void> SyncEngine::loadRecord(const std::string& id) {
    // Kept only while no other process wrote the database: a command-line sync on the same
    // profile may have merged into this record meanwhile.
    return on(this, store_.othersWrites()).then([this, id](std::int64_t othersWrites) {
        // The cache is kept only for the same id and an unchanged count of other processes'
        // writes; otherwise it is dropped and read again. A missing record leaves lastRecord_
        // empty.
        if (lastRecord_ && lastRecord_->id == id && othersWrites == othersWrites_) return ready();
        lastRecord_.reset();
        othersWrites_ = othersWrites;
        return QFuture<void>(on(this, store_.get(id)).then([this](std::optional<CompetitionRecord> stored) {
            if (stored) lastRecord_ = std::make_shared<CompetitionRecord>(std::move(*stored));
        }));
    });
}

QFuture<void> SyncEngine::writeOrForget(StoreWrites writes) {
    // After a failed write the cached record, already patched in memory, no longer matches the
    // database, so it is dropped; the failure still reaches the caller.
    return on(this, store_.write(std::move(writes))).always([this](const QFuture<void>& done) {
        try {
            rethrowFailure(done);
        } catch (...) {
            lastRecord_.reset();
            throw;
        }
    });
}

void SyncEngine::forget(const std::string& id) {
    // For callers that replace or delete a record outside the cache.
    if (lastRecord_ && lastRecord_->id == id) lastRecord_.reset();
}

CompetitionRecord& SyncEngine::ownLastRecord() {
    // Copy on write: when another holder shares the record, it is copied before being changed, so
    // that holder keeps the version it took.
    if (lastRecord_.use_count() > 1) lastRecord_ = std::make_shared<CompetitionRecord>(*lastRecord_);
    return *lastRecord_;
}

std::string SyncEngine::userName() const {
    // Empty when logged out.
    return accounts_.session() ? accounts_.session()->user.name() : std::string();
}

// ---- Writes ---------------------------------------------------------------------------------

QFuture<void> SyncEngine::saveChanges(const std::string& id, std::vector<SyncEntry> changes) {
    return queued<void>([this, id, changes = std::move(changes)]() -> QFuture<void> {
        // No changes: no read, no write, no pass.
        if (changes.empty()) return ready();
        auto open = std::make_shared<std::vector<Conflict>>();
        // Open conflicts are read before the record, inside the same queued step, so no merge can
        // change either in between.
        return on(this, store_.conflicts(id))
            .then([this, id, open](std::vector<Conflict> conflicts) {
                *open = std::move(conflicts);
                return loadRecord(id);
            })
            .then([this, id, changes, open] {
                if (!lastRecord_) throw DatabaseError("there is no stored competition " + id + " to change");
                ChangeList applied;
                applied.reserve(changes.size());
                std::string newest;
                for (const SyncEntry& change : changes) {
                    // Author and time stay empty in the change list; they go with the outbox
                    // entries and the entry info instead.
                    applied.push_back({change.key, change.value, {}, {}});
                    // Times are compared as text, so updatedAt becomes the lexically largest
                    // change time.
                    newest = std::max(newest, change.time);
                }
                CompetitionRecord& record = ownLastRecord();
                // patchRecord leaves the record as it was when it fails, so the cache keeps
                // matching the database.
                if (!patchRecord(record, applied))
                    throw DatabaseError("the changes would leave the competition " + id + " unreadable");
                record.updatedAt = newest;
                StoreWrites writes;
                writes.save(lastRecord_).addOutbox(id, changes).setEntryInfo(id, authorsOf(changes));
                // The scorer has chosen a value for the entry: whatever replaced it is answered.
                std::vector<std::string> answered;
                // Any conflict on a key this save writes counts as answered by the scorer's new
                // value and is removed.
                for (const Conflict& conflict : *open)
                    if (std::any_of(changes.begin(), changes.end(),
                                    [&](const SyncEntry& change) { return change.key == conflict.key; }))
                        answered.push_back(conflict.key);
                const bool closes = !answered.empty();
                if (closes) writes.removeConflicts(id, std::move(answered));
                return on(this, writeOrForget(std::move(writes))).then([this, id, closes] {
                    if (closes) Q_EMIT conflictsChanged(id);
                    // Every saved change is followed by a pass at the default delay.
                    scheduleSync();
                });
            });
    });
}

QFuture<void> SyncEngine::keepTheirs(const std::string& id, const std::string& key) {
    return queued<void>([this, id, key] {
        StoreWrites writes;
        // The stored record already holds the website's value from the merge that opened the
        // conflict, so keeping theirs only removes the conflict.
        writes.removeConflicts(id, {key});
        return on(this, store_.write(std::move(writes))).then([this, id] { Q_EMIT conflictsChanged(id); });
    });
}

QFuture<void> SyncEngine::saveRecord(const CompetitionRecord& record) {
    return queued<void>([this, record] {
        // The whole record is replaced outside the cache, so any cached copy of it is dropped
        // first.
        forget(record.id);
        return on(this, store_.save(record)).then([this] { scheduleSync(); });
    });
}

QFuture<void> SyncEngine::deleteRecord(const std::string& id) {
    return queued<void>([this, id] {
        forget(id);
        return on(this, store_.syncStates())
            .then([this, id](Bookmarks bookmarks) {
                // A stored bookmark is what tells an exchanged competition from one never
                // uploaded.
                StoreWrites writes;
                writes.remove(id);
                // Never uploaded: nothing of it is on the website, so its queued changes go too
                // and nothing is sent.
                if (bookmarks.count(id))
                    writes.addOutbox(id, {{"deleted", true, nowIso(), userName()}});
                else
                    writes.removeOutbox(id, kAllOutboxEntries);
                return store_.write(std::move(writes));
            })
            .then([this] { scheduleSync(); });
    });
}

QFuture<void> SyncEngine::saveLibraryRuleSet(const RuleSet& rules) {
    return queued<void>([this, rules] {
        StoreWrites writes;
        writes.saveRuleSet(rules);
        // Only admins queue library changes; for other users the rule set is saved here alone.
        if (accounts_.isAdmin())
            writes.addOutbox(kLibraryId, {{"rs:" + rules.id(), rules.json(), nowIso(), userName()}});
        return on(this, store_.write(std::move(writes))).then([this] { scheduleSync(); });
    });
}

QFuture<void> SyncEngine::removeLibraryRuleSet(const std::string& id) {
    return queued<void>([this, id] {
        StoreWrites writes;
        writes.removeRuleSet(id);
        // A null value under the "rs:" key marks the removal, the same form mergeLibrary reads as
        // one.
        if (accounts_.isAdmin()) writes.addOutbox(kLibraryId, {{"rs:" + id, nullptr, nowIso(), userName()}});
        return on(this, store_.write(std::move(writes))).then([this] { scheduleSync(); });
    });
}

QFuture<std::optional<CompetitionRecord>> SyncEngine::downloadRecord(const std::string& id) {
    // Logged out: an empty result, nothing fetched.
    if (!accounts_.session()) return QtFuture::makeReadyFuture(std::optional<CompetitionRecord>());
    // From scratch without clearing the bookmark first: the merge stores the new one with the
    // record, so an exchange cut short leaves the bookmark as it was.
    return on(this, syncCompetition(id, Exchange::fromScratch)).then([this, id] { return store_.get(id); });
}

// ---- One competition ------------------------------------------------------------------------

QFuture<SyncEngine::Prepared> SyncEngine::prepareSync(const std::string& id, Exchange exchange) {
    // Bookmarks, outbox and record are read in one queued step, so no merge runs in between.
    return queued<Prepared>([this, id, exchange] {
        auto prepared = std::make_shared<Prepared>();
        auto outbox = std::make_shared<std::vector<OutboxEntry>>();
        return on(this, store_.syncStates())
            .then([this, id, exchange, prepared](Bookmarks bookmarks) {
                // fromScratch ignores the stored bookmark: since stays 0 and hadBookmark false.
                if (auto it = bookmarks.find(id);
                    it != bookmarks.end() && exchange == Exchange::sinceBookmark) {
                    prepared->hadBookmark = true;
                    prepared->since = it->second;
                }
                return store_.outbox(id);
            })
            .then([this, id, prepared, outbox](std::vector<OutboxEntry> entries) {
                // The mark is the seq of the last outbox entry read; the merge removes entries up
                // to it whether or not they were sent.
                prepared->mark = entries.empty() ? 0 : entries.back().seq;
                *outbox = std::move(entries);
                return loadRecord(id);
            })
            .then([this, prepared, outbox] {
                prepared->hasLocal = lastRecord_ != nullptr;
                // A user who may not edit sends nothing, but the mark is kept, so the merge still
                // clears those entries.
                if (!canEdit()) return *prepared;
                // With a bookmark only the outbox goes up. Without one (or with fromScratch) every
                // entry of a stored record goes up, stamped now by this user; with neither,
                // nothing.
                if (prepared->hadBookmark) {
                    for (const OutboxEntry& e : *outbox)
                        prepared->changes.push_back({e.key, e.value, e.time, e.author});
                } else if (lastRecord_) {
                    // Never exchanged: the whole competition goes up.
                    prepared->changes = stamped(toEntries(*lastRecord_), nowIso(), userName());
                    prepared->fullUpload = true;
                }
                return *prepared;
            });
    });
}

QFuture<SyncReply> SyncEngine::sendSync(const std::string& id, std::int64_t since,
                                        const std::vector<SyncEntry>& changes) {
    // The session of the moment: a pass may outlive a log-out.
    const auto& session = accounts_.session();
    // After a log-out the request fails with an auth error instead of being sent.
    if (!session)
        return QtFuture::makeExceptionalFuture<SyncReply>(
            std::make_exception_ptr(ApiError(ApiErrorKind::auth, "logged out")));
    return api_.sync(*session, {id, since, changes});
}

QFuture<void> SyncEngine::syncCompetition(const std::string& id, Exchange exchange) {
    // No session: nothing is exchanged.
    if (!accounts_.session()) return ready();
    auto prepared = std::make_shared<Prepared>();
    // since follows the request whose reply is merged, so after a refetch with 0 the merge knows
    // the reply is complete.
    auto since = std::make_shared<std::int64_t>(0);  // of the reply that is merged
    auto refused = std::make_shared<bool>(false);
    return on(this, prepareSync(id, exchange))
        .then([this, id, prepared, since](Prepared p) {
            *prepared = std::move(p);
            *since = prepared->since;
            return sendSync(id, *since, prepared->changes);
        })
        .always([this, id, since, refused](const QFuture<SyncReply>& sent) -> QFuture<SyncReply> {
            try {
                rethrowFailure(sent);
                return QtFuture::makeReadyFuture(sent.result());
            } catch (const ApiError& e) {
                // Only a forbidden reply is recovered. Other failures end the exchange and leave
                // outbox and bookmark as they were.
                if (e.kind != ApiErrorKind::forbidden) throw;
            }
            // Refused: the competition is fetched afresh without sending, and the merge of that
            // drops the refused changes together with storing the new bookmark.
            *refused = true;
            *since = 0;
            return sendSync(id, 0, {});
        })
        .then([this, id, prepared, since](SyncReply reply) {
            // Known before but gone here, with news that is not a deletion: the delta alone
            // cannot rebuild it, so it is fetched whole.
            if (*since != 0 && prepared->hadBookmark && !prepared->hasLocal && !reply.items.empty() &&
                !marksDeleted(reply.items)) {
                *since = 0;
                return sendSync(id, 0, {});
            }
            return QtFuture::makeReadyFuture(reply);
        })
        .then([this, id, prepared, since, refused](SyncReply reply) {
            // A full upload sends every entry, not edits: only edits can lose to another's.
            const std::vector<SyncEntry> sent =
                prepared->fullUpload || *refused ? std::vector<SyncEntry>() : prepared->changes;
            // With an empty sent list, noteConflicts compares only against values sent in earlier
            // exchanges.
            return on(this, mergeCompetition(id, prepared->mark, *since, reply, sent))
                .then([this, prepared, refused] {
                    // A first full upload makes the competition list fetched at the start of the
                    // pass stale; runPass fetches it again at its end.
                    if (prepared->fullUpload && !*refused) listStale_ = true;
                });
        });
}

QFuture<void> SyncEngine::mergeCompetition(const std::string& id, std::int64_t mark, std::int64_t since,
                                           const SyncReply& reply, const std::vector<SyncEntry>& sent) {
    // Outbox, sent values and conflicts are read and the result written in one queued step, so no
    // local save lands between reading and writing.
    return queued<void>([this, id, mark, since, reply, sent] {
        struct Read {
            std::vector<OutboxEntry> outbox;
            std::map<std::string, Json> sentBefore;
        };
        auto read = std::make_shared<Read>();
        return on(this, store_.outbox(id))
            .then([this, id, read](std::vector<OutboxEntry> outbox) {
                read->outbox = std::move(outbox);
                return store_.sentValues(id);
            })
            .then([this, id, read](std::map<std::string, Json> sentBefore) {
                read->sentBefore = std::move(sentBefore);
                return store_.conflicts(id);
            })
            .then([this, id, mark, since, reply, sent, read](std::vector<Conflict> open) {
                const std::vector<OutboxEntry>& outbox = read->outbox;
                // Sent or not, the entries up to the mark go (a user who may not edit sends nothing
                // and loses them); those after it were made while the request was under way, and
                // local edits not yet sent win over the website's older values.
                auto writes = std::make_shared<StoreWrites>();
                // A mark of 0 means the outbox was empty at preparation, so nothing is removed.
                if (mark > 0) writes->removeOutbox(id, mark);
                // The bookmark moves to the reply's revision in the same write as the merge.
                writes->setSyncState(id, reply.rev);
                ChangeList unsent;
                std::set<std::string> unsentKeys;
                for (const OutboxEntry& e : outbox) {
                    // Only entries after the mark are unsent: for mark 7, seq 8 and on.
                    if (e.seq <= mark) continue;
                    unsent.push_back({e.key, e.value, {}, {}});
                    unsentKeys.insert(e.key);
                }
                const Json* deleted = nullptr;
                ChangeList items;
                // Items whose key has an unsent local change are dropped so the local value wins;
                // "deleted" is held apart.
                const ChangeList received = entryChanges(reply.items);
                for (const EntryChange& item : received) {
                    if (item.key == "deleted")
                        deleted = &item.value;
                    else if (!unsentKeys.count(item.key))
                        items.push_back(item);
                }

                // A deletion from the website is applied unless a local "deleted" entry is still
                // waiting to be sent.
                if (deleted && *deleted == true && !unsentKeys.count("deleted")) {
                    const bool hadConflicts = !open.empty();
                    return QFuture<void>(on(this, loadRecord(id)).then([this, id, writes, hadConflicts] {
                        // Nothing stored here: only bookmark and outbox are written, and
                        // recordRemoved is not emitted.
                        const bool removed = lastRecord_ != nullptr;
                        if (removed) writes->remove(id);
                        lastRecord_.reset();
                        return on(this, store_.write(std::move(*writes)))
                            .then([this, id, removed, hadConflicts] {
                                if (removed) Q_EMIT recordRemoved(id);
                                if (removed && hadConflicts) Q_EMIT conflictsChanged(id);
                                Q_EMIT storeChanged(id);
                            });
                    }));
                }
                const bool conflictsMoved = noteConflicts(id, items, sent, read->sentBefore, open, *writes);
                // No item to apply: only outbox, bookmark, sent values and conflicts are written.
                if (items.empty()) return store_.write(std::move(*writes));
                // A bookmark the website no longer knows gets everything, as since 0 does.
                const bool fromScratch = since == 0 || reply.rev < since;
                // A reply revision below the bookmark (bookmark 50, rev 12) is treated like since
                // 0, and the record is rebuilt from the reply; the same happens without a local
                // record.
                return QFuture<void>(on(this, loadRecord(id)).then([=, this] {
                    const auto merged = fromScratch || !lastRecord_
                                            ? rebuildRecord(id, items, unsent, *writes)
                                            : patchStoredRecord(id, items, *writes);
                    return on(this, writeOrForget(std::move(*writes)))
                        .then([this, id, merged, conflictsMoved] {
                            if (conflictsMoved) Q_EMIT conflictsChanged(id);
                            // No save and no recordMerged when the items changed nothing here.
                            if (!merged) return;
                            Q_EMIT recordMerged(id, *merged);
                            Q_EMIT storeChanged(id);
                        });
                }));
            });
    });
}

std::optional<ChangeList> SyncEngine::rebuildRecord(const std::string& id, const ChangeList& items,
                                                    const ChangeList& unsent, StoreWrites& writes) {
    // The website's entries and the local unsent ones, nothing else: whatever else the local
    // record held is stale (refused, or from before the website lost our bookmark).
    ChangeList all = items;
    // Unsent entries come after the website's items, so applyChanges lets them override the same
    // keys.
    all.insert(all.end(), unsent.begin(), unsent.end());
    auto rebuilt = fromEntries(id, applyChanges(EntryMap(), all), nowIso());
    // An unusable rebuild saves no record; the bookmark and outbox writes already in writes still
    // go.
    if (!rebuilt) return std::nullopt;
    ChangeList changes =
        changesWithMoves(lastRecord_ ? toEntries(*lastRecord_) : EntryMap(), toEntries(*rebuilt));
    // Identical to the stored record: nothing is saved and nothing is emitted.
    if (changes.empty()) return std::nullopt;
    ChangeList news;
    // Entry info is set only for the website's changes, not for keys still waiting to be sent.
    for (const EntryChange& change : changes)
        if (std::none_of(unsent.begin(), unsent.end(),
                         [&](const EntryChange& u) { return u.key == change.key; }))
            news.push_back(change);
    lastRecord_ = std::make_shared<CompetitionRecord>(std::move(*rebuilt));
    writes.save(lastRecord_).setEntryInfo(id, arrivedFromWebsite(news, items));
    // Every change against the old record, moves included, goes out for recordMerged.
    return changes;
}

std::optional<ChangeList> SyncEngine::patchStoredRecord(const std::string& id, const ChangeList& items,
                                                        StoreWrites& writes) {
    // Only items whose values are news here change anything: the website also sends back the
    // sender's own changes.
    EntryMap before, after;
    for (const EntryChange& item : items) {
        // Absent and null values both count as no entry, on either side.
        Json current = entryValue(*lastRecord_, item.key);
        if (!current.is_null()) before.set(item.key, std::move(current));
        if (!item.value.is_null()) after.set(item.key, item.value);
    }
    // An item a=5 where the record already holds a=5 gives no news, and the record is not saved.
    const ChangeList news = diffEntries(before, after);
    CompetitionRecord& record = ownLastRecord();
    // patchRecord applies all items, not only the news, and leaves the record unchanged when it
    // fails.
    if (news.empty() || !patchRecord(record, items)) return std::nullopt;
    record.updatedAt = nowIso();
    writes.save(lastRecord_).setEntryInfo(id, arrivedFromWebsite(news, items));
    // Every item is returned, including those that already matched.
    return items;
}

// ---- The library ----------------------------------------------------------------------------

QFuture<void> SyncEngine::syncLibrary() {
    if (!accounts_.session()) return ready();
    // Admin rights are decided once, at the start of the exchange.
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
                // As with competitions, the mark is taken for non-admins too, so the merge clears
                // their library outbox entries although nothing was sent.
                prepared->mark = outbox.empty() ? 0 : outbox.back().seq;
                if (!admin) return ready();
                for (const OutboxEntry& e : outbox)
                    prepared->changes.push_back({e.key, e.value, e.time, e.author});
                if (*hadBookmark) return ready();
                // An admin's first exchange uploads the whole local library ahead of the rest.
                return QFuture<void>(
                    on(this, store_.listRuleSets()).then([this, prepared](std::vector<RuleSet> library) {
                        const std::string time = nowIso();
                        std::vector<SyncEntry> all;
                        for (const RuleSet& rules : library)
                            all.push_back({"rs:" + rules.id(), rules.json(), time, userName()});
                        // The whole library goes ahead of the outbox changes in the request.
                        prepared->changes.insert(prepared->changes.begin(), all.begin(), all.end());
                    }));
            });
    };
    // Only the preparation is queued; the request runs outside the queue, and mergeLibrary queues
    // its own step.
    return on(this, queued<void>(prepare))
        .then([this, prepared] { return sendSync(kLibraryId, prepared->since, prepared->changes); })
        .then([this, prepared](SyncReply reply) {
            return on(this, mergeLibrary(*prepared, reply)).then([this, reply] {
                // storeChanged for the library only when the website sent items.
                if (!reply.items.empty()) Q_EMIT storeChanged(kLibraryId);
            });
        });
}

QFuture<void> SyncEngine::mergeLibrary(const LibraryPrepared& prepared, const SyncReply& reply) {
    const std::int64_t mark = prepared.mark;
    return queued<void>([this, mark, reply] {
        return on(this, store_.outbox(kLibraryId)).then([this, mark, reply](std::vector<OutboxEntry> outbox) {
            std::set<std::string> unsent;
            // Keys changed locally after the mark are left to the next exchange, so the website's
            // values do not overwrite them.
            for (const OutboxEntry& e : outbox)
                if (e.seq > mark) unsent.insert(e.key);
            StoreWrites writes;
            if (mark > 0) writes.removeOutbox(kLibraryId, mark);
            for (const WireChange& item : reply.items) {
                // rfind at position 0 tests for the "rs:" prefix; substr(3) then leaves the
                // rule-set id.
                if (item.key.rfind("rs:", 0) != 0 || unsent.count(item.key)) continue;
                const std::string id = item.key.substr(3);
                if (item.value.is_null()) {
                    writes.removeRuleSet(id);
                    continue;
                }
                // A library entry meets the checks of an imported rule-set file; one that
                // fails them, or names another rule set, is skipped.
                auto rules = ruleSetFromJson(item.value);
                if (!rules) continue;
                // Writing the rule set out and reading it back puts it through the checks of an
                // imported file.
                auto checked = readRuleSetFile(writeRuleSetFile(*rules));
                if (!checked || checked->id() != id) continue;
                writes.saveRuleSet(std::move(*checked));
            }
            // The bookmark moves even when every item was skipped.
            writes.setSyncState(kLibraryId, reply.rev);
            return store_.write(std::move(writes));
        });
    });
}

// ---- Passes ---------------------------------------------------------------------------------

QFuture<void> SyncEngine::syncPass() {
    // A pass already running is joined: callers get its future and no second pass starts.
    if (pass_) return pass_->future();
    if (!accounts_.session()) return ready();
    pass_ = std::make_shared<QPromise<void>>();
    pass_->start();
    QFuture<void> running = pass_->future();
    // The status shows syncing while the pending count and last sync are kept.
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
            // finishPass turns any failure into status, so the pass's own future always finishes
            // without an exception.
            return finishPass(failure);
        })
        .finally([this](std::exception_ptr) {
            // pass_ is emptied before finish, so a continuation of the finished future that calls
            // syncPass starts a new pass instead of joining the old one.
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
    // Reached only from syncPass after its session check, so a session is there to dereference.
    return on(this, api_.me(*accounts_.session()))
        .then([this](std::optional<User> user) {
            const auto& now = accounts_.session();
            if (!now)
                return QtFuture::makeExceptionalFuture<std::vector<Json>>(
                    std::make_exception_ptr(ApiError(ApiErrorKind::auth, "logged out")));
            // A changed user from the website replaces the stored one.
            if (user && !(*user == now->user)) accounts_.replaceUser(*user);
            return api_.competitions(*now);
        })
        .then([this, local](std::vector<Json> remote) {
            local->remote = remote;
            // The list is fresh here; full uploads during the pass mark it stale again.
            listStale_ = false;
            return keepRemoteList(std::move(remote));
        })
        .then([this] { return store_.syncStates(); })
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
                // Removes duplicates while keeping first-seen order, so competitions with outbox
                // entries come first.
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
                // No bookmark counts as -1, so any revision from 0 up selects the competition. A
                // bookmark of 7 with rev 9 selects it; rev 7 does not.
                const double have =
                    bookmark == local->bookmarks.end() ? -1.0 : static_cast<double>(bookmark->second);
                auto rev = entry.find("rev");
                const auto revision = rev == entry.end() ? std::nullopt : finiteNumber(*rev);
                auto deleted = entry.find("deleted");
                // A website deletion selects the competition whatever its revision.
                if ((deleted != entry.end() && *deleted == true) || (revision && *revision > have)) add(id);
            }
            // Local competitions the website does not know (any more) go up in full.
            StoreWrites resets;
            for (const CompetitionSummary& c : local->competitions) {
                if (onWebsite.count(c.id)) continue;
                add(c.id);
                // Clearing the bookmark makes prepareSync send the whole record.
                if (local->bookmarks.count(c.id)) resets.setSyncState(c.id, std::nullopt);
            }
            // The reset goes through the queue before any exchange, so prepareSync reads the
            // cleared bookmarks.
            QFuture<void> reset =
                resets.empty() ? ready() : queued<void>([this, resets = std::move(resets)]() mutable {
                    return store_.write(std::move(resets));
                });
            return on(this, reset).then([this, ids] {
                Chain<void> chain = on(this, ready());
                // Competitions are exchanged one after another, in the order of ids.
                for (const std::string& id : ids)
                    chain = chain.then([this, id] { return syncCompetition(id); });
                return chain;
            });
        })
        .then([this] { return syncLibrary(); })
        .then([this]() -> QFuture<void> {
            // The list was fetched before this pass uploaded a competition for the first time;
            // without it again the new one would have no creator until the next pass.
            if (!listStale_) return ready();
            const auto& session = accounts_.session();
            if (!session) return ready();
            return on(this, api_.competitions(*session)).then([this](std::vector<Json> remote) {
                listStale_ = false;
                return keepRemoteList(std::move(remote));
            });
        });
}

QFuture<void> SyncEngine::keepRemoteList(std::vector<Json> list) {
    // Equal to the saved list: no write.
    if (list == remote_) return ready();  // most passes: nothing to write
    return queued<void>([this, list = std::move(list)] {
        StoreWrites writes;
        writes.setRemoteCompetitions(list);
        // remote_ changes only after the write has succeeded.
        return on(this, store_.write(std::move(writes))).then([this, list] { remote_ = list; });
    });
}

QFuture<void> SyncEngine::finishPass(std::exception_ptr failure) {
    // Starts from idle with the error cleared, keeping pending and last sync.
    SyncStatus next{SyncStatus::State::idle, status_.pending, status_.lastSync, std::nullopt};
    if (!failure) {
        // An empty id tells listeners that anything may have changed.
        Q_EMIT storeChanged("");
        next.lastSync = nowIso();
    } else {
        try {
            std::rethrow_exception(failure);
        } catch (const ApiError& e) {
            // An auth failure logs out and leaves the state idle with no error.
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
        // A failed count keeps the previous pending number.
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
            // The library's outbox is not counted.
            for (const std::string& id : ids)
                if (id != kLibraryId) waiting->insert(id);
            // Users who may not edit count only competitions with outbox entries.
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
                                        // The set counts a competition once even when it has
                                        // outbox entries and no bookmark.
                                        return static_cast<int>(waiting->size());
                                    }));
        });
}

// ---- Scheduling -----------------------------------------------------------------------------

void SyncEngine::useTimers(TimerSource& timers) {
    // Both timers call syncPass, which joins a running pass, so their firings never start
    // overlapping passes.
    passTimer_ = timers.makeTimer(TimerSource::Repeat::once, [this] { syncPass(); });
    intervalTimer_ = timers.makeTimer(TimerSource::Repeat::every, [this] { syncPass(); });
}

void SyncEngine::scheduleSync(int delayMs) {
    passTimer_->start(delayMs);
}

std::function<void()> SyncEngine::startSyncScheduler() {
    // Calling again replaces the old triggers instead of adding a second set.
    for (const auto& trigger : triggers_) disconnect(trigger);
    triggers_.clear();
    intervalTimer_->start(kIntervalMs);

    // The window gaining focus. The engine has no Gui dependency: the application object
    // offers the signal when it is a QGuiApplication.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // The signal is looked up by name; under a plain QCoreApplication indexOfSignal gives -1
        // and nothing is connected.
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
        // loadBackendByFeatures loads a backend when none is loaded; without one, no network
        // trigger is set.
        triggers_.push_back(connect(QNetworkInformation::instance(),
                                    &QNetworkInformation::reachabilityChanged, this,
                                    [this](QNetworkInformation::Reachability reachability) {
                                        if (reachability == QNetworkInformation::Reachability::Online)
                                            scheduleSync(kFocusDelayMs);
                                    }));
    }

    // The returned stopper holds a QPointer, so calling it after the engine is gone does nothing.
    QPointer<SyncEngine> self(this);
    QFuture<int> count = pendingCount();
    on(this, count).finally([this, count](std::exception_ptr failed) {
        if (!failed) {
            SyncStatus next = status_;
            next.pending = count.result();
            setStatus(next);
        }
        // The first pass is scheduled whether or not the count succeeded.
        scheduleSync(0);
    });
    return [self] {
        if (!self) return;
        // Stopping leaves passTimer_ alone, so a pass already scheduled may still run; syncPass
        // then returns at once when logged out.
        self->intervalTimer_->stop();
        for (const auto& trigger : self->triggers_) disconnect(trigger);
        self->triggers_.clear();
    };
}

void SyncEngine::runSchedulerWhileLoggedIn() {
    // Only the first call connects; later calls do nothing.
    if (sessionFollower_) return;
    auto follow = [this] {
        const bool loggedIn = accounts_.session().has_value();
        if (loggedIn && !stopScheduler_) stopScheduler_ = startSyncScheduler();
        // std::exchange empties stopScheduler_ before the stopper runs, so a later log-in starts a
        // fresh scheduler.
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
    // An equal status emits no signal.
    if (status == status_) return;
    status_ = std::move(status);
    Q_EMIT statusChanged(status_);
}

QMetaObject::Connection SyncEngine::onStoreChange(QObject* context,
                                                  std::function<void(const std::string&)> listener) {
    // The listener runs in context's thread and is disconnected when context is destroyed.
    return connect(this, &SyncEngine::storeChanged, context, std::move(listener));
}

QMetaObject::Connection SyncEngine::onStatusChange(QObject* context,
                                                   std::function<void(const SyncStatus&)> listener) {
    return connect(this, &SyncEngine::statusChanged, context, std::move(listener));
}

}  // namespace vb
