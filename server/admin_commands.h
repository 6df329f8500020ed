#pragma once
// The account commands of vangbord-server: users, their roles and passwords, upload tokens.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace vb::site {

class SiteStore;

// Longest user name, in bytes. A log-in with a longer one is refused before anything keeps it.
inline constexpr std::size_t kMaxUserNameLength = 100;

// Runs `user …` or `token …` (args start with that word). Results go to `out`, the one-time
// secrets with a note on `err`; bad usage throws std::invalid_argument. Returns the exit status.
int runAdminCommand(SiteStore& store, const std::vector<std::string>& args, std::istream& in,
                    std::ostream& out, std::ostream& err);

}  // namespace vb::site
