#pragma once
// What the Rules tab and the rule-set library page share about rule sets moving in and out:
// the file the save dialog suggests, the chooser for importing, reading a chosen file, and the
// copies the library makes.

#include <QFuture>
#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/save_file.h"
#include "model/expected.h"
#include "model/rule_set.h"

class QWidget;

namespace vb {

// "Vangbord" with the one extension vbrules.
FileFilter ruleSetFileFilter();
// The rule set's name, a blank and its version, made safe as a file name, with .vbrules.
QString ruleSetFileName(const RuleSet& rules);

// Opens the import chooser (.vbrules and JSON files) over `parent`'s window; `chosen` gets
// the path. A new chooser each time, so the same file can be chosen again.
void chooseRuleSetFile(QWidget* parent, const QString& title, std::function<void(const QString&)> chosen);
// Reads and checks the file off the UI thread: the rule set, or the message key of why not
// (fileNewerVersion, or fileNotRuleSet for anything else, an unreadable file included).
QFuture<Expected<RuleSet, std::string>> readRuleSetFileAt(const QString& path);

// A library copy under a new id, named "<name> (<copy>)" with the word in the user's language.
RuleSet duplicatedRuleSet(RuleSet rules, std::string_view copyWord);
// An imported rule set as the library keeps it: a new id when its id is a built-in's or
// already in the library, so nothing is replaced.
RuleSet ruleSetForLibrary(RuleSet rules, const std::vector<RuleSet>& library);

}  // namespace vb
