/*
 * Runs a long-poll loop against the website while a session exists. follow() turns the loop on or
 * off and bumps generation_, so answers to a wait from a stopped loop are dropped. Each round
 * reads the held bookmarks and asks the website for events, holding up to kWaitSeconds. Non-empty
 * news goes to onNews, which runs a sync pass only when the news is ahead of a held bookmark and
 * then starts the next round. Failures go through retryLater, whose single-shot timer restarts the
 * round after a doubling delay.
 */
#include "sync/news_watch.h"

#include <QElapsedTimer>
#include <algorithm>
#include <memory>

#include "util/chain.h"

namespace vb {

// Reads the stored competition list first and the bookmarks second. A competition's bookmark is
// kept only when the competition is stored; the library bookmark is added whenever it exists.
QFuture<Revisions> heldRevisions(QObject* context, CompetitionReader& store) {
    return on(context, store.list()).then([context, &store](std::vector<CompetitionSummary> local) {
        return on(context, store.syncStates()).then([local](std::map<std::string, std::int64_t> bookmarks) {
            Revisions held;
            for (const CompetitionSummary& summary : local)
                if (auto it = bookmarks.find(summary.id); it != bookmarks.end()) held.insert(*it);
            if (auto library = bookmarks.find(kLibraryId); library != bookmarks.end()) held.insert(*library);
            return held;
        });
    });
}

NewsWatch::NewsWatch(CompetitionReader& store, Accounts& accounts, ApiClient& api, SyncEngine& engine,
                     QObject* parent)
    : QObject(parent), store_(store), accounts_(accounts), api_(api), engine_(engine) {
    // Single-shot: each failure arms one delayed retry, never a repeating poll.
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, [this] { waitForNews(); });
}

void NewsWatch::runWhileLoggedIn() {
    connect(&accounts_, &Accounts::sessionStarted, this, [this] {
        // A new log-in clears the 404 mark, so a website that has gained the wait is asked again.
        unsupported_ = false;
        follow();
    });
    connect(&accounts_, &Accounts::sessionChanged, this, [this] { follow(); });
    follow();
}

void NewsWatch::follow() {
    const bool wanted = accounts_.session() && !unsupported_;
    // Only a change of the wanted state acts, so repeated session signals while running start no
    // second wait.
    if (wanted == running_) return;
    running_ = wanted;
    // Bumping the generation makes the callbacks of the wait already under way return without
    // acting; the backoff starts again from kFirstRetryMs.
    ++generation_;
    retry_.stop();
    retryMs_ = kFirstRetryMs;
    if (running_) waitForNews();
}

void NewsWatch::waitForNews() {
    if (!running_ || !accounts_.session()) return;
    // Copied by value, so the request keeps the session it began with even if the accounts change
    // meanwhile.
    const Session session = *accounts_.session();
    QElapsedTimer asked;
    asked.start();
    on(this, heldRevisions(this, store_))
        .then([this, session](Revisions held) { return api_.events(session, held, kWaitSeconds); })
        .always([this, generation = generation_, asked](QFuture<Revisions> done) {
            if (generation != generation_) return;
            try {
                rethrowFailure(done);
            } catch (const ApiError& e) {
                // A 404 marks the website as lacking the wait; follow() then finds wanted false
                // and stops the loop until the next sessionStarted.
                if (e.kind == ApiErrorKind::server && e.status == 404) {
                    unsupported_ = true;
                    follow();
                    return;
                }
                return retryLater();
            } catch (...) {
                return retryLater();
            }
            // A website that does not hold the wait would otherwise be asked again and again.
            if (done.result().empty() && asked.elapsed() < kShortestQuietWaitMs) return retryLater();
            // A good answer resets the backoff, so the next failure waits kFirstRetryMs again.
            retryMs_ = kFirstRetryMs;
            onNews(done.result());
        });
}

void NewsWatch::onNews(const Revisions& news) {
    if (news.empty()) return waitForNews();
    // News of this computer's own changes is no news once its pass has merged them.
    auto passed = std::make_shared<bool>(false);
    on(this, heldRevisions(this, store_))
        .then([this, news, passed](Revisions held) {
            *passed = std::any_of(news.begin(), news.end(), [&](const auto& item) {
                auto it = held.find(item.first);
                return it != held.end() && it->second < item.second;
            });
            return *passed ? engine_.syncPass() : QtFuture::makeReadyFuture();
        })
        .always([this, generation = generation_, passed](QFuture<void> done) {
            if (generation != generation_) return;
            // syncPass shows a failure only through the engine's status, so the state is read here
            // to tell a pass that did not catch up.
            const auto state = engine_.status().state;
            // A pass that did not catch up would be woken again at once.
            const bool failed =
                done.isCanceled() ||
                (*passed && (state == SyncStatus::State::offline || state == SyncStatus::State::error));
            if (failed) return retryLater();
            waitForNews();
        });
}

void NewsWatch::retryLater() {
    retry_.start(retryMs_);
    // Delays double after each failure and stop at kLongestRetryMs: 1000, 2000, 4000, 8000, 16000,
    // 32000, then 60000 each time after that.
    retryMs_ = std::min(retryMs_ * 2, kLongestRetryMs);
}

}  // namespace vb
