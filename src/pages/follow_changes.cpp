/*
 * Connects the session's change signal to a view through a helper object that is the view's child,
 * so the helper is deleted with the view and the connection ends with it. While the view is
 * visible, each change goes straight to the refresh callback. While it is hidden, changes are
 * folded into one pending SessionChange with add, and that single change is handed over on the
 * view's next Show event.
 */
#include "pages/follow_changes.h"

#include <QEvent>
#include <QWidget>
#include <optional>
#include <utility>

#include "session/competition_session.h"

namespace vb {
namespace {

class ShownFollower : public QObject {
  public:
    ShownFollower(QWidget* view, std::function<void(const SessionChange&)> refresh)
        : QObject(view), view_(view), refresh_(std::move(refresh)) {
        view->installEventFilter(this);
    }

    void changed(const SessionChange& change) {
        if (view_->isVisible()) {
            refresh_(change);
        } else if (missed_) {
            missed_->add(change);
        } else {
            missed_ = change;
        }
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // std::exchange empties missed_ before refresh runs, so a later Show finds nothing
        // pending. Returning false lets the Show event reach the view as usual.
        if (event->type() == QEvent::Show && missed_) refresh_(*std::exchange(missed_, std::nullopt));
        return false;
    }

  private:
    QWidget* view_;
    std::function<void(const SessionChange&)> refresh_;
    std::optional<SessionChange> missed_;
};

}  // namespace

void followChanges(CompetitionSession& session, QWidget* view,
                   std::function<void(const SessionChange&)> refresh) {
    auto* follower = new ShownFollower(view, std::move(refresh));
    QObject::connect(&session, &CompetitionSession::changed, follower, &ShownFollower::changed);
}

}  // namespace vb
