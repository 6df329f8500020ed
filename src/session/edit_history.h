#pragma once
// The undo history of an open competition, and the one way edits are carried out on its
// record. Each step keeps the entries the edit changed, with their values before and after,
// so undo and redo lay exactly those entries over the record — as they would over the stored
// record — and leave everything else, also what other scorers changed meanwhile.
//
// No Qt: the session holds one; tests drive it over generated competitions.

#include <map>
#include <string>
#include <vector>

#include "entries/entries.h"
#include "model/record.h"
#include "session/edits.h"

namespace vb {

class EditHistory {
  public:
    // Carries out the edit on the record and keeps it as a step (a typed keystroke joins the
    // step of the keystrokes before it in the same field). Gives the entries it changed with
    // their new values, in key order; nothing when it changed none.
    ChangeList apply(CompetitionRecord& record, const Edit& edit);
    // The field being typed in was left: the next keystroke starts a new step.
    void endTyping() { typing_ = false; }

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // Only when there is a step to undo or redo.
    const EditLabel& undoLabel() const { return undo_.back().label; }
    const EditLabel& redoLabel() const { return redo_.back().label; }
    // True when an entry of the next undo (redo) no longer holds what the step left in it: it was
    // changed elsewhere since, and undoing would replace that value.
    bool undoReplacesOthers(const CompetitionRecord& record) const;
    bool redoReplacesOthers(const CompetitionRecord& record) const;
    // Lays the step's entries over the record; gives them (empty when there is no step or the
    // record could not take them).
    ChangeList undo(CompetitionRecord& record);
    ChangeList redo(CompetitionRecord& record);

    void clear();

  private:
    struct Step {
        EditLabel label;
        std::string mergeKey;
        ChangeList before;  // the entries as they were
        ChangeList after;   // the same keys as they became
        // A list item's neighbour in the record where the item exists (before or after the
        // edit), so that undo and redo put an item back in its place.
        std::map<std::string, std::string> previousBefore, previousAfter;
    };

    ChangeList take(CompetitionRecord& record, bool undoing);
    static bool replacesOthers(const CompetitionRecord& record, const Step& step, bool undoing);

    std::vector<Step> undo_, redo_;
    bool typing_ = false;  // the last step takes the next keystroke of its field
};

}  // namespace vb
