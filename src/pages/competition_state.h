#pragma once
// The open competition of the competition page: the record being edited, its results, and
// the only two ways the tabs change it. Changes are applied at once (the results recomputed
// in place), saved through the sync engine 400 ms after the last one, and what
// synchronisation brings in is read again unless a change of our own is still waiting.
//
// Tabs keep a reference to it and redraw from record() and results() through follow(); they
// never hold a copy of the record of their own.

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>

#include "model/record.h"
#include "model/rule_set.h"
#include "scoring/results.h"

class QWidget;

namespace vb {

struct AppServices;

class CompetitionState : public QObject {
    Q_OBJECT
  public:
    static constexpr int kSaveDelayMs = 400;

    using CompetitionChange = std::function<Competition(Competition)>;
    using RulesChange = std::function<RuleSet(RuleSet)>;

    // Nothing is open until open() is called; a viewer's state is read-only from the start.
    CompetitionState(AppServices& services, std::string id, QObject* parent = nullptr);
    // Carries out a waiting save first: leaving the page never drops a change.
    ~CompetitionState() override;

    const std::string& id() const { return id_; }
    bool isOpen() const { return record_.has_value(); }
    // Only while open.
    const CompetitionRecord& record() const { return *record_; }
    const Competition& competition() const { return record_->competition; }
    const RuleSet& rules() const { return record_->rules; }
    const RuleView& ruleView() const { return ruleView_; }
    const Results& results() const { return results_; }
    bool readOnly() const { return readOnly_; }
    // A change made and not yet saved ("Saving…").
    bool pending() const { return pending_; }

    // Takes a record that was loaded or downloaded: it is both current and last saved.
    void open(CompetitionRecord record);

    // The competition change: `change` gets the latest competition and returns the new one;
    // the record is stamped with the time and saved later. Nothing happens for a viewer.
    void changeCompetition(const CompetitionChange& change);
    // The rules change: the new rules are kept even with validation issues, but only rules
    // without issues reconcile the days and rebuild the draw. Nothing happens for a viewer.
    void changeRules(const RulesChange& change);

    // Starts the waiting save at once (leaving the page).
    void saveNow();

    // Calls `refresh` after every change while `view` is shown; the changes made while it is
    // hidden (a tab not chosen) are caught up once, when it is shown again.
    void follow(QWidget* view, std::function<void()> refresh);

  Q_SIGNALS:
    // The record (and its results) changed: by a change, a save that merged something in, or
    // synchronisation.
    void changed();
    // pending() changed.
    void pendingChanged(bool pending);
    // Synchronisation removed the competition (deleted on the website).
    void removed();

  private:
    void setRecord(CompetitionRecord record);
    void recompute();
    void markPending();
    void setPending(bool pending);
    void save();
    void reload();

    AppServices& services_;
    std::string id_;
    std::optional<CompetitionRecord> record_;
    // What the next save computes its changes against: the stored record as last returned,
    // or the record handed to a save that is still running.
    CompetitionRecord base_;
    RuleView ruleView_;
    Results results_;
    bool readOnly_;
    bool pending_ = false;
    unsigned editGeneration_ = 0;  // counts changes, so a returning save or read sees newer ones
    int savesRunning_ = 0;
    QTimer saveTimer_;
};

}  // namespace vb
