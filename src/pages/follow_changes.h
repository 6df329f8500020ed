#pragma once
// A view that follows the open competition: told of every change while it is shown; the
// changes made while it is hidden (a tab not chosen) are gathered and told once, when it is
// shown again.

#include <functional>

#include "session/session_change.h"

class QWidget;

namespace vb {

class CompetitionSession;

void followChanges(CompetitionSession& session, QWidget* view,
                   std::function<void(const SessionChange&)> refresh);

}  // namespace vb
