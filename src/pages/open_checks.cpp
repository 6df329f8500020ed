/*
 * Before results leave the program, runs proceed at once when no competition is open or no entry
 * check is open. Otherwise it shows a confirm box, asking in the singular for one check or with
 * the count for several, and hands proceed to that box.
 */
#include "pages/open_checks.h"

#include "frame/confirm.h"
#include "frame/language.h"
#include "session/competition_session.h"

namespace vb {

void askAboutOpenChecks(QWidget* parent, const Language& language, const CompetitionSession& session,
                        ResultsLeave leave, std::function<void()> proceed) {
    const std::size_t open = session.isOpen() ? session.openChecks().size() : 0;
    if (open == 0) return proceed();
    const bool publishing = leave == ResultsLeave::publish;
    const QString question = open == 1 ? language.text(publishing ? "checkOpenPublish" : "checkOpenSave")
                                       : language.text(publishing ? "checksOpenPublish" : "checksOpenSave",
                                                       {{"count", static_cast<std::int64_t>(open)}});
    ConfirmBox(parent, language, question, std::move(proceed));
}

}  // namespace vb
