#pragma once
// The requests that wait for news of competitions (a long-poll): each names the revision it holds
// of each competition and is answered once any of them is past it, or with no news at its
// deadline. A wait holds no thread: one timer thread ends those that are due.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "news_feed.h"

namespace vb::site {

using Revisions = std::map<std::string, std::int64_t>;  // competition id → revision

class NewsBoard final : public NewsFeed {
  public:
    // Called once: the competitions past the revisions asked, with their revisions now; empty
    // when the deadline came first (or the board closes).
    using Answer = std::function<void(const Revisions& news)>;
    // `current` reads the revisions the site holds of the ids asked (absent: none yet).
    explicit NewsBoard(std::function<Revisions(const Revisions& asked)> current, int maxWaitsPerUser = 8);
    ~NewsBoard() override;
    NewsBoard(const NewsBoard&) = delete;
    NewsBoard& operator=(const NewsBoard&) = delete;

    // Waits for news of `known` until `timeout` has passed; answers at once when there is news
    // already. False, keeping nothing, when the user already has maxWaitsPerUser waits open.
    // May throw what `current` throws; then nothing is kept.
    bool wait(const std::string& user, Revisions known, std::chrono::milliseconds timeout, Answer answer);
    void revisionTaken(const std::string& competition, std::int64_t rev) override;

  private:
    using Clock = std::chrono::steady_clock;
    struct Wait {
        std::string user;
        Revisions known;
        std::multimap<Clock::time_point, std::uint64_t>::iterator due;  // end() until checked once
        Answer answer;
    };
    // Under the lock: takes the wait out of every index and gives its answer.
    Answer take(std::uint64_t id);
    void endDueWaits();

    const std::function<Revisions(const Revisions&)> current_;
    const int maxWaitsPerUser_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t nextId_ = 0;
    std::map<std::uint64_t, Wait> waits_;
    std::multimap<std::string, std::uint64_t> byCompetition_;
    std::multimap<Clock::time_point, std::uint64_t> byDeadline_;
    std::map<std::string, int> perUser_;
    bool closing_ = false;
    std::thread timer_;
};

}  // namespace vb::site
