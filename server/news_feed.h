#pragma once
// What takes in new revisions tells a NewsFeed, and the feed wakes the requests waiting for news
// of those competitions. In one process the store tells the feed directly; a database shared by
// several processes would feed it from its own notifications.

#include <cstdint>
#include <string>

namespace vb::site {

class NewsFeed {
  public:
    virtual ~NewsFeed() = default;
    // Called after the revision has been committed; from any thread.
    virtual void revisionTaken(const std::string& competition, std::int64_t rev) = 0;
};

}  // namespace vb::site
