#pragma once

#include <string>
#include <string_view>

namespace vb {

// A file name made from a document title: without the characters Windows refuses in file
// names, white space runs collapsed and trimmed, "vangbord" when nothing is left, then "."
// and the extension. "Spring League: Day 1? - Team results" → "Spring League Day 1 - Team results.pdf".
std::string safeFileName(std::string_view title, std::string_view extension);

}  // namespace vb
