/*
 * Holds long-poll waits in one map by id, indexed by competition, by deadline and by open count
 * per user, all guarded by mutex_. wait files a request, reads current_ outside the lock, and then
 * either answers at once or gives the request a deadline. revisionTaken answers the waits a new
 * revision overtakes, and the timer thread in endDueWaits answers expired ones with empty news.
 * take pulls a wait out of every index, and each answer is called only after the lock is released,
 * so a reply never runs under mutex_.
 */
#include "news_board.h"

namespace vb::site {

NewsBoard::NewsBoard(std::function<Revisions(const Revisions&)> current, int maxWaitsPerUser)
    : current_(std::move(current)), maxWaitsPerUser_(maxWaitsPerUser), timer_([this] { endDueWaits(); }) {}

// Waits still open are answered with empty news, but only after the timer thread has stopped and
// the lock is released.
NewsBoard::~NewsBoard() {
    std::vector<Answer> answers;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        while (!waits_.empty()) answers.push_back(take(waits_.begin()->first));
    }
    changed_.notify_all();
    timer_.join();
    for (const auto& answer : answers) answer({});
}

// An id that is already gone gives an empty answer, so a wait is answered at most once. Only the
// byCompetition_ entry carrying this id is erased; other waits on the same competition stay.
NewsBoard::Answer NewsBoard::take(std::uint64_t id) {
    auto it = waits_.find(id);
    if (it == waits_.end()) return {};
    Wait& wait = it->second;
    for (const auto& [competition, rev] : wait.known) {
        auto [from, to] = byCompetition_.equal_range(competition);
        for (auto entry = from; entry != to; ++entry) {
            if (entry->second != id) continue;
            byCompetition_.erase(entry);
            break;
        }
    }
    if (wait.due != byDeadline_.end()) byDeadline_.erase(wait.due);
    if (--perUser_[wait.user] == 0) perUser_.erase(wait.user);
    Answer answer = std::move(wait.answer);
    waits_.erase(it);
    return answer;
}

bool NewsBoard::wait(const std::string& user, Revisions known, std::chrono::milliseconds timeout,
                     Answer answer) {
    const auto deadline = Clock::now() + timeout;
    std::uint64_t id;
    {
        std::lock_guard lock(mutex_);
        int& open = perUser_[user];
        if (open >= maxWaitsPerUser_) return false;
        ++open;
        id = nextId_++;
        for (const auto& entry : known) byCompetition_.emplace(entry.first, id);
        // Not yet due: news that is already there must not lose to a short wait's deadline.
        waits_.emplace(id, Wait{user, known, byDeadline_.end(), std::move(answer)});
    }
    // Read after the wait is in: a revision taken meanwhile is either seen here or wakes it.
    Revisions news;
    try {
        // A competition counts only if the request named it and its current revision is above the
        // asked one; ids that current_ leaves out give no news.
        for (const auto& [competition, rev] : current_(known))
            if (auto asked = known.find(competition); asked != known.end() && rev > asked->second)
                news[competition] = rev;
    } catch (...) {
        std::lock_guard lock(mutex_);
        take(id);
        throw;
    }
    Answer now;
    {
        std::lock_guard lock(mutex_);
        auto it = waits_.find(id);
        if (it == waits_.end()) return true;  // woken meanwhile
        if (!news.empty()) {
            now = take(id);
        } else {
            // Only a new earliest deadline wakes the timer to recompute its sleep: a timer
            // sleeping until 30 s from now must wake for a wait due in 5 s.
            const bool soonest = byDeadline_.empty() || deadline < byDeadline_.begin()->first;
            it->second.due = byDeadline_.emplace(deadline, id);
            if (soonest) changed_.notify_all();
        }
    }
    if (now) now(news);
    return true;
}

void NewsBoard::revisionTaken(const std::string& competition, std::int64_t rev) {
    std::vector<Answer> answers;
    {
        std::lock_guard lock(mutex_);
        std::vector<std::uint64_t> woken;
        auto [from, to] = byCompetition_.equal_range(competition);
        for (auto entry = from; entry != to; ++entry)
            if (waits_.at(entry->second).known.at(competition) < rev) woken.push_back(entry->second);
        // Ids are gathered first because take erases from byCompetition_ while the range is being
        // walked.
        for (std::uint64_t id : woken) answers.push_back(take(id));
    }
    // Each woken wait hears only this competition, even if it asked about others.
    for (const auto& answer : answers) answer({{competition, rev}});
}

void NewsBoard::endDueWaits() {
    std::unique_lock lock(mutex_);
    while (!closing_) {
        if (byDeadline_.empty()) {
            changed_.wait(lock);
        } else {
            const Clock::time_point next = byDeadline_.begin()->first;  // the node may go meanwhile
            // A spurious or early wake just rechecks the front of byDeadline_.
            changed_.wait_until(lock, next);
        }
        std::vector<Answer> answers;
        const auto now = Clock::now();
        while (!byDeadline_.empty() && byDeadline_.begin()->first <= now)
            answers.push_back(take(byDeadline_.begin()->second));
        if (answers.empty()) continue;
        // Answering sends replies: not under the lock.
        lock.unlock();
        for (const auto& answer : answers) answer({});
        lock.lock();
    }
}

}  // namespace vb::site
