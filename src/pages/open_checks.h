#pragma once
// Results leave the program (published, saved as PDF) only after the scorer has been told of
// entry checks still open.

#include <QWidget>
#include <functional>

namespace vb {

class CompetitionSession;
class Language;

enum class ResultsLeave { publish, save };

// Calls `proceed` at once when no check is open, else after the scorer answers OK to
// "3 checks are open. Publish anyway?" (or "Save anyway?").
void askAboutOpenChecks(QWidget* parent, const Language& language, const CompetitionSession& session,
                        ResultsLeave leave, std::function<void()> proceed);

}  // namespace vb
