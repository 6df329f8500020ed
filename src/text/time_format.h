#pragma once
// Times shown to anglers: in the competition's time zone, with the zone named.

#include <optional>
#include <string>
#include <string_view>

namespace vb {

// An ISO 8601 UTC time (2025-03-14T08:05:00Z, fractions and offsets allowed) as
// "2025-03-14 10:05" in `zone`, followed by the zone's name in `lang` in parentheses, e.g.
// "2025-03-14 10:05 (South Africa Standard Time)". Nothing when the time does not read; an
// unknown zone is shown as kDefaultTimeZone.
std::optional<std::string> formatTimeInZone(std::string_view isoTime, std::string_view zone,
                                            std::string_view lang);

}  // namespace vb
