/*
 * Keeps one open competition record for editing. Edits, undo and redo go through the history, then
 * stamp the record, queue the changed entries for saving, recompute results and emit changed.
 * Saving is batched: queueSave keeps one unsaved entry per key, a single-shot timer calls save,
 * and save moves them in flight, counted per key, until the sync engine's future settles; a
 * failure puts them back and retries with a doubling delay. Merges from the website and stored
 * conflicts both skip keys that have unsaved or in-flight edits. Edits are refused until open has
 * set a record.
 */
#include "session/competition_session.h"

#include <QPromise>
#include <algorithm>
#include <exception>
#include <set>
#include <utility>

#include "model/ids.h"
#include "scoring/scoring_engine.h"
#include "sync/accounts.h"
#include "sync/sync_engine.h"
#include "util/chain.h"

namespace vb {

CompetitionSession::CompetitionSession(SyncEngine& sync, Accounts& accounts, std::string id, QObject* parent)
    : QObject(parent), sync_(sync), accounts_(accounts), id_(std::move(id)), readOnly_(!sync.canEdit()) {
    saveTimer_.setSingleShot(true);
    connect(&saveTimer_, &QTimer::timeout, this, &CompetitionSession::save);
    connect(&sync_, &SyncEngine::recordMerged, this,
            [this](const std::string& changedId, const ChangeList& items) {
                if (changedId == id_ && isOpen()) merged(items);
            });
    connect(&sync_, &SyncEngine::recordRemoved, this, [this](const std::string& removedId) {
        if (removedId == id_ && isOpen()) Q_EMIT removed();
    });
    connect(&sync_, &SyncEngine::conflictsChanged, this, [this](const std::string& changedId) {
        if (changedId == id_) readConflicts();
    });
}

CompetitionSession::~CompetitionSession() {
    // The save timer dies with the session, so entries still waiting are handed to the sync engine
    // here; the outcome is not observed.
    if (!unsaved_.empty()) sync_.saveChanges(id_, std::exchange(unsaved_, {}));
}

void CompetitionSession::open(CompetitionRecord record) {
    // The history is cleared so undo cannot step back into a previously opened record.
    history_.clear();
    setRecord(std::move(record), SessionChange::everything());
    Q_EMIT undoChanged();
    readConflicts();
}

void CompetitionSession::setRecord(CompetitionRecord record, SessionChange change) {
    record_ = std::move(record);
    // The view is rebuilt before recompute, which reads it.
    ruleView_ = viewRules(record_->rules);
    recompute(change);
    Q_EMIT changed(change);
}

void CompetitionSession::recompute(const SessionChange& change) {
    if (!change.affectsResults()) return;
    try {
        // The scores of one day: only what reads them is computed again.
        if (change.scoresOnly()) {
            // Days are gathered from all four kinds of score change, but only catches name
            // anglers. A catch on day 2 and a penalty on day 3 give days {2, 3}, and the full
            // computation runs.
            std::set<int> days;
            ScoreChange scores;
            for (const auto* changed :
                 {&change.catches, &change.anglerPenalties, &change.teamPenalties, &change.teamBonus})
                for (const auto& [day, id] : *changed) days.insert(day);
            for (const auto& [day, id] : change.catches) scores.catchesOf.push_back(id);
            if (days.size() == 1) {
                scores.day = *days.begin();
                recomputeResults(ruleView_, record_->competition, results_, scores);
                return;
            }
        }
        recomputeResults(ruleView_, record_->competition, results_);
    } catch (const std::exception&) {
        // Every tab still lists the teams and anglers, with empty results.
        Competition withoutDays = record_->competition;
        withoutDays.days.clear();
        try {
            results_ = computeResults(ruleView_, withoutDays);
        } catch (const std::exception&) {
            results_ = {};
        }
    }
}

bool CompetitionSession::apply(const Edit& edit) {
    if (readOnly_ || !isOpen()) return false;
    const ChangeList edited = history_.apply(*record_, edit);
    // An edit that changes nothing is refused: nothing is stamped or saved, and undoChanged is not
    // emitted.
    if (edited.empty()) return false;
    // One timestamp serves the record and every entry saved for this edit.
    const std::string time = nowIso();
    record_->updatedAt = time;
    queueSave(edited, time);
    noticed(edited);
    answerConflicts(edited);
    Q_EMIT undoChanged();
    return true;
}

void CompetitionSession::endTyping() {
    history_.endTyping();
}

bool CompetitionSession::undoReplacesOthers() const {
    return isOpen() && history_.undoReplacesOthers(*record_);
}

bool CompetitionSession::redoReplacesOthers() const {
    return isOpen() && history_.redoReplacesOthers(*record_);
}

void CompetitionSession::undo() {
    takeStep(true);
}

void CompetitionSession::redo() {
    takeStep(false);
}

void CompetitionSession::takeStep(bool undoing) {
    if (readOnly_ || !isOpen()) return;
    const ChangeList changes = undoing ? history_.undo(*record_) : history_.redo(*record_);
    // undoChanged is emitted even when the step changed nothing, since the history's position may
    // have moved.
    Q_EMIT undoChanged();
    if (changes.empty()) return;
    const std::string time = nowIso();
    record_->updatedAt = time;
    queueSave(changes, time);
    noticed(changes);
    answerConflicts(changes);
}

void CompetitionSession::noticed(const ChangeList& changes) {
    // A change to the rules rebuilds the view before results are recomputed from it.
    if (std::any_of(changes.begin(), changes.end(), [](const EntryChange& c) { return c.key == "rules"; }))
        ruleView_ = viewRules(record_->rules);
    const SessionChange notice = SessionChange::ofChanges(changes);
    recompute(notice);
    Q_EMIT changed(notice);
}

void CompetitionSession::merged(const ChangeList& items) {
    // Edits not yet stored win over what came in; they are saved on top of it.
    ChangeList kept;
    for (const EntryChange& item : items)
        if (!unsavedIndex_.count(item.key) && !inFlight_.count(item.key)) kept.push_back(item);
    // What came in keeps the places the website gave its items.
    if (kept.empty() || !patchRecord(*record_, kept)) return;
    noticed(kept);
}

// ---- Conflicts ------------------------------------------------------------------------------

const Conflict* CompetitionSession::conflict(const std::string& key) const {
    for (const Conflict& open : conflicts_)
        if (open.key == key) return &open;
    return nullptr;
}

void CompetitionSession::keepTheirs(const std::string& key) {
    sync_.keepTheirs(id_, key);
}

bool CompetitionSession::useMine(const std::string& key) {
    const Conflict* open = conflict(key);
    // Taking one's own value is an ordinary edit: it is saved and undoable, and answerConflicts
    // drops the conflict. False when there is no conflict for the key or the edit is refused.
    return open && apply(edit::SetEntry{key, open->mine});
}

void CompetitionSession::readConflicts() {
    on(this, sync_.conflicts(id_)).then([this](std::vector<Conflict> stored) {
        // Stored conflicts on keys with unsaved or in-flight edits are hidden, matching what
        // merged skips.
        std::erase_if(stored, [this](const Conflict& c) {
            return unsavedIndex_.count(c.key) || inFlight_.count(c.key);
        });
        if (stored == conflicts_) return;
        conflicts_ = std::move(stored);
        Q_EMIT conflictsChanged();
    });
}

void CompetitionSession::answerConflicts(const ChangeList& changes) {
    if (conflicts_.empty()) return;
    // A conflict is answered by any change to its key.
    const auto answered = std::erase_if(conflicts_, [&](const Conflict& c) {
        return std::any_of(changes.begin(), changes.end(),
                           [&](const EntryChange& e) { return e.key == c.key; });
    });
    if (answered > 0) Q_EMIT conflictsChanged();
}

// ---- Saving ---------------------------------------------------------------------------------

void CompetitionSession::queueSave(const ChangeList& changes, const std::string& time) {
    const bool wasPending = pending();
    std::string author;
    // Without a signed-in session the author stays empty.
    if (const auto& session = accounts_.session()) author = session->user.name();
    for (const EntryChange& change : changes) {
        SyncEntry entry;
        entry.key = change.key;
        entry.value = change.value;
        entry.time = time;
        entry.author = author;
        // A key edited again replaces its waiting entry in place, keeping that entry's position.
        auto [it, added] = unsavedIndex_.try_emplace(change.key, unsaved_.size());
        if (added)
            unsaved_.push_back(std::move(entry));
        else
            unsaved_[it->second] = std::move(entry);
    }
    // A failed save is tried again on its own timer.
    if (!failure_) saveTimer_.start(kEditSaveDelayMs);
    // saveStateChanged is emitted here only when nothing was pending before.
    if (!wasPending) Q_EMIT saveStateChanged();
}

void CompetitionSession::save() {
    saveTimer_.stop();
    if (unsaved_.empty()) {
        // With nothing unsaved, saveNow's waiters are released only once no save is in flight.
        if (saving_ == 0) {
            for (auto& promise : std::exchange(waiting_, {})) promise->finish();
        }
        return;
    }
    std::vector<SyncEntry> entries = std::exchange(unsaved_, {});
    unsavedIndex_.clear();
    // Overlapping saves may carry the same key, so in-flight keys are counted; a key leaves only
    // when the last save holding it returns.
    for (const SyncEntry& entry : entries) ++inFlight_[entry.key];
    ++saving_;
    on(this, sync_.saveChanges(id_, entries)).always([this, entries](const QFuture<void>& done) {
        --saving_;
        for (const SyncEntry& entry : entries)
            if (auto it = inFlight_.find(entry.key); it != inFlight_.end() && --it->second == 0)
                inFlight_.erase(it);
        std::optional<std::string> failure;
        try {
            rethrowFailure(done);
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown failure";
        }
        if (failure) {
            // Nothing was stored: the entries wait again, under any newer value of the same key.
            std::vector<SyncEntry> again;
            std::map<std::string, std::size_t> index;
            // Failed entries come first unless a newer unsaved value of the key exists, then every
            // unsaved entry. Failed {a, b} and unsaved {b, c} become a, then the new b, then c.
            for (const SyncEntry& entry : entries)
                if (!unsavedIndex_.count(entry.key)) {
                    index.emplace(entry.key, again.size());
                    again.push_back(entry);
                }
            for (SyncEntry& entry : unsaved_) {
                index.emplace(entry.key, again.size());
                again.push_back(std::move(entry));
            }
            unsaved_ = std::move(again);
            unsavedIndex_ = std::move(index);
            failure_ = failure;
            // Waiters of saveNow receive the failure instead of finishing cleanly.
            for (auto& promise : std::exchange(waiting_, {})) {
                promise->setException(std::make_exception_ptr(std::runtime_error(*failure)));
                promise->finish();
            }
            scheduleRetry();
            Q_EMIT saveStateChanged();
            return;
        }
        const bool hadFailure = failure_.has_value();
        failure_.reset();
        retryMs_ = kFirstRetryMs;
        // Entries queued while a failure held did not restart the timer, so they are saved at once
        // after a success.
        if (hadFailure && !unsaved_.empty()) saveTimer_.start(0);
        if (!pending())
            for (auto& promise : std::exchange(waiting_, {})) promise->finish();
        Q_EMIT saveStateChanged();
    });
}

void CompetitionSession::scheduleRetry() {
    saveTimer_.start(retryMs_);
    // The first retry waits kFirstRetryMs and each later one twice the previous, never more than
    // kLastRetryMs.
    retryMs_ = std::min(retryMs_ * 2, kLastRetryMs);
}

void CompetitionSession::discardUnsaved() {
    // Entries already in flight are not affected; only those still waiting are dropped.
    saveTimer_.stop();
    unsaved_.clear();
    unsavedIndex_.clear();
    failure_.reset();
    retryMs_ = kFirstRetryMs;
    Q_EMIT saveStateChanged();
}

QFuture<void> CompetitionSession::saveNow() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    // With nothing pending the future is finished at once; otherwise save's completion finishes
    // it. Saving starts now only if entries wait, since in-flight ones are already on their way.
    if (!pending()) {
        promise->finish();
        return future;
    }
    waiting_.push_back(std::move(promise));
    if (!unsaved_.empty()) save();
    return future;
}

}  // namespace vb
