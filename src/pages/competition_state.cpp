#include "pages/competition_state.h"

#include <QEvent>
#include <QWidget>
#include <exception>
#include <utility>

#include "draw/draw_engine.h"
#include "frame/app_services.h"
#include "model/ids.h"
#include "scoring/scoring_engine.h"
#include "store/competition_store.h"
#include "util/chain.h"
#include "sync/sync_engine.h"

namespace vb {
namespace {

// Refreshes a view on changes while it is shown, and once on showing after missed ones.
class ShownFollower : public QObject {
  public:
    ShownFollower(QWidget* view, std::function<void()> refresh)
        : QObject(view), view_(view), refresh_(std::move(refresh)) {
        view->installEventFilter(this);
    }

    void changed() {
        if (view_->isVisible())
            refresh_();
        else
            stale_ = true;
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && stale_) {
            stale_ = false;
            refresh_();
        }
        return false;
    }

  private:
    QWidget* view_;
    std::function<void()> refresh_;
    bool stale_ = false;
};

}  // namespace

CompetitionState::CompetitionState(AppServices& services, std::string id, QObject* parent)
    : QObject(parent), services_(services), id_(std::move(id)), readOnly_(!services.sync.canEdit()) {
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(kSaveDelayMs);
    connect(&saveTimer_, &QTimer::timeout, this, &CompetitionState::save);
    services_.sync.onStoreChange(this, [this](const std::string& changedId) {
        // Our own waiting change is saved on top of whatever came in, so no reload then.
        if (changedId == id_ && isOpen() && !pending_) reload();
    });
}

CompetitionState::~CompetitionState() {
    saveNow();
}

void CompetitionState::open(CompetitionRecord record) {
    base_ = record;
    setRecord(std::move(record));
}

void CompetitionState::changeCompetition(const CompetitionChange& change) {
    if (readOnly_ || !isOpen()) return;
    record_->competition = change(std::move(record_->competition));
    record_->updatedAt = nowIso();
    recompute();
    markPending();
    Q_EMIT changed();
}

void CompetitionState::changeRules(const RulesChange& change) {
    if (readOnly_ || !isOpen()) return;
    record_->rules = change(std::move(record_->rules));
    // reconcileDays leaves the competition as it is while the rules have issues.
    record_->competition = reconcileDays(record_->rules, std::move(record_->competition));
    record_->updatedAt = nowIso();
    ruleView_ = viewRules(record_->rules);
    recompute();
    markPending();
    Q_EMIT changed();
}

void CompetitionState::saveNow() {
    // A change whose save is already running needs nothing more; one whose save failed does.
    if (pending_ && (saveTimer_.isActive() || savesRunning_ == 0)) save();
}

void CompetitionState::follow(QWidget* view, std::function<void()> refresh) {
    auto* follower = new ShownFollower(view, std::move(refresh));
    connect(this, &CompetitionState::changed, follower, &ShownFollower::changed);
}

void CompetitionState::setRecord(CompetitionRecord record) {
    const bool rulesChanged = !record_ || record_->rules != record.rules;
    record_ = std::move(record);
    if (rulesChanged) ruleView_ = viewRules(record_->rules);
    recompute();
    Q_EMIT changed();
}

void CompetitionState::recompute() {
    try {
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

void CompetitionState::markPending() {
    ++editGeneration_;
    setPending(true);
    saveTimer_.start();
}

void CompetitionState::setPending(bool pending) {
    if (pending_ == pending) return;
    pending_ = pending;
    Q_EMIT pendingChanged(pending);
}

void CompetitionState::save() {
    saveTimer_.stop();
    if (!pending_ || !isOpen()) return;
    const unsigned generation = editGeneration_;
    CompetitionRecord handed = *record_;
    CompetitionRecord base = std::exchange(base_, handed);
    QFuture<CompetitionRecord> saved = services_.sync.saveRecordChanges(base, handed);
    ++savesRunning_;
    on(this, saved)
        .always([this, generation, base = std::move(base)](const QFuture<CompetitionRecord>& done) {
            --savesRunning_;
            std::optional<CompetitionRecord> stored;
            try {
                rethrowFailure(done);
                stored = done.result();
            } catch (const std::exception&) {
            }
            if (!stored) {
                // Nothing was stored: the next save starts from the old base again and the change
                // stays pending, so leaving the page tries once more.
                if (generation == editGeneration_) base_ = base;
                return;
            }
            // A newer change stays pending and is saved by its own timer on top of this one.
            if (generation != editGeneration_) return;
            base_ = *stored;
            setPending(false);
            if (*stored != *record_) setRecord(std::move(*stored));
        });
}

void CompetitionState::reload() {
    const unsigned generation = editGeneration_;
    on(this, services_.store.get(id_)).then([this, generation](std::optional<CompetitionRecord> stored) {
        if (generation != editGeneration_ || pending_) return;
        if (!stored) {
            Q_EMIT removed();
            return;
        }
        base_ = *stored;
        if (*stored != *record_) setRecord(std::move(*stored));
    });
}

}  // namespace vb
