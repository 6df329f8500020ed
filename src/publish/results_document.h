#pragma once
// The published results: the document uploaded to the website's publish service and the
// address part (slug) it is shown under. Leaves out the anglers' federation numbers and
// helper ratings.

#include <string>
#include <string_view>

#include "model/json.h"
#include "model/record.h"
#include "scoring/results.h"

namespace vb {

inline constexpr const char* kResultsFormat = "vangbord-results";
inline constexpr int kResultsVersion = 1;

// Lower-case ASCII letters, digits and single hyphens, at most 60 characters; accents are
// dropped (ê → e). "kompetisie" when nothing is left.
std::string slugify(std::string_view name);

// The slug the competition is published under: the one it was published with, else
// slugify(name), a hyphen and the first 8 characters of the id without its hyphens.
std::string publishSlug(const CompetitionRecord& record);

// The address anglers open on their phones: the site without trailing slashes, "/c/" and the slug.
std::string phonePageAddress(std::string_view siteUrl, std::string_view slug);

// The ResultsDocument (format "vangbord-results", version 1) of a record and its results. A
// team or angler element that a tie-breaker put behind the one before it carries, last, the
// optional member "tieBreak": {"ahead": that one's name, "rule", "values": [ahead, behind]}.
// While a day with catches has score cards not done, `provisional` lists {day, done, cards} and
// the rows of anglers on those cards carry "pending": true.
Json buildResultsDocument(const CompetitionRecord& record, const Results& results);

}  // namespace vb
