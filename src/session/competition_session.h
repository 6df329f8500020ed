#pragma once
// The open competition: the record being edited, its results, who edits, the undo stack and
// typed change notices.
//
// Every change any tab makes is a named edit (session/edits.h) handed to apply(). The session
// carries it out, recomputes the results once, tells the views what changed, keeps the step for
// undo (the entry values before and after) and hands the changed entries, with the time of the
// edit and its author, to the sync engine 400 ms after the last edit. What synchronisation
// merges into the stored record comes back as entry changes and is laid over the record the
// same way, but for the entries of edits not yet stored, which win.

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QTimer>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "entries/entries.h"
#include "model/record.h"
#include "model/rule_set.h"
#include "scoring/entry_checks.h"
#include "scoring/results.h"
#include "session/edit_history.h"
#include "session/edits.h"
#include "session/session_change.h"
#include "store/competition_store.h"

namespace vb {

class Accounts;
class SyncEngine;

// How long edits wait for more before they are saved together.
inline constexpr int kEditSaveDelayMs = 400;

class CompetitionSession : public QObject {
    Q_OBJECT
  public:
    // Tries again after a failed save: 1 s, then twice as long each time, at most 30 s.
    static constexpr int kFirstRetryMs = 1000;
    static constexpr int kLastRetryMs = 30000;

    // Nothing is open until open() is called; a viewer's session is read-only from the start.
    CompetitionSession(SyncEngine& sync, Accounts& accounts, std::string id, QObject* parent = nullptr);
    // Hands edits not yet saved to the sync engine: leaving the page never drops a change.
    ~CompetitionSession() override;

    const std::string& id() const { return id_; }
    bool isOpen() const { return record_.has_value(); }
    // Only while open.
    const CompetitionRecord& record() const { return *record_; }
    const Competition& competition() const { return record_->competition; }
    const RuleSet& rules() const { return record_->rules; }
    const RuleView& ruleView() const { return ruleView_; }
    const Results& results() const { return results_; }
    bool readOnly() const { return readOnly_; }
    // The entry checks not accepted as entered, every day's (only while open).
    std::vector<EntryCheck> openChecks() const { return entryChecks(ruleView_, competition(), results_); }

    // Takes a record that was loaded or downloaded.
    void open(CompetitionRecord record);

    // The one way to change the competition. False when nothing changed: for a viewer, or an
    // edit refused or of something gone (a view then shows the record again).
    bool apply(const Edit& edit);
    // The field being typed in was left: the next keystroke starts a new undo step.
    void endTyping();

    // ---- Undo ----
    bool canUndo() const { return history_.canUndo(); }
    bool canRedo() const { return history_.canRedo(); }
    // What the next undo or redo takes back or does again (only when there is one).
    const EditLabel& undoLabel() const { return history_.undoLabel(); }
    const EditLabel& redoLabel() const { return history_.redoLabel(); }
    // True when another scorer changed an entry of the next undo since this edit: undoing it
    // would replace their value, so the page asks first.
    bool undoReplacesOthers() const;
    bool redoReplacesOthers() const;
    void undo();
    void redo();

    // ---- Conflicts ----
    // The entries whose value this computer sent and another scorer's then replaced, by key;
    // an entry with an edit not yet stored is not among them.
    const std::vector<Conflict>& conflicts() const { return conflicts_; }
    // The open conflict of `key`, or null.
    const Conflict* conflict(const std::string& key) const;
    // Closes it with the value the record holds.
    void keepTheirs(const std::string& key);
    // Sets the entry to the value this computer had sent: an edit as any other (sent again,
    // undoable), which closes the conflict.
    bool useMine(const std::string& key);

    // ---- Saving ----
    // Edits made and not yet stored ("Saving…").
    bool pending() const { return !unsaved_.empty() || saving_ > 0; }
    // Why the last save failed, while the edits wait for the next try ("Not saved: reason").
    const std::optional<std::string>& saveFailure() const { return failure_; }
    // Hands waiting edits to the sync engine now; finishes when every edit made so far is
    // stored, fails when one could not be.
    QFuture<void> saveNow();
    // Drops the edits not yet stored (the user chose so after a failed save).
    void discardUnsaved();

  Q_SIGNALS:
    // The record (and its results) changed: by an edit, an undo or redo, or synchronisation.
    void changed(const vb::SessionChange& change);
    void undoChanged();
    // pending() or saveFailure() changed.
    void saveStateChanged();
    // Synchronisation removed the competition (deleted on the website).
    void removed();
    void conflictsChanged();

  private:
    void setRecord(CompetitionRecord record, SessionChange change);
    // Lays changes over the record and tells the views.
    // Tells the views of changes laid over the record.
    void noticed(const ChangeList& changes);
    // Recomputes the results after `change`, the one change since they were last computed.
    void recompute(const SessionChange& change);
    void takeStep(bool undoing);
    void queueSave(const ChangeList& changes, const std::string& time);
    void save();
    void scheduleRetry();
    void merged(const ChangeList& items);
    void readConflicts();
    // Edits of these entries answer their conflicts.
    void answerConflicts(const ChangeList& changes);

    SyncEngine& sync_;
    Accounts& accounts_;
    std::string id_;
    std::optional<CompetitionRecord> record_;
    RuleView ruleView_;
    Results results_;
    bool readOnly_;

    EditHistory history_;
    std::vector<Conflict> conflicts_;

    // Changed entries not yet handed to the engine, in order, one per key.
    std::vector<SyncEntry> unsaved_;
    std::map<std::string, std::size_t> unsavedIndex_;
    // Keys handed to the engine and not yet stored, with how many saves carry each.
    std::map<std::string, int> inFlight_;
    int saving_ = 0;
    std::optional<std::string> failure_;
    int retryMs_ = kFirstRetryMs;
    QTimer saveTimer_;
    std::vector<std::shared_ptr<QPromise<void>>> waiting_;  // saveNow() callers
};

}  // namespace vb
