// Times on the published page: read from the document's ISO text, shown in the competition's
// time zone with the zone named.

#include "text/time_format.h"

#include <gtest/gtest.h>

namespace vb {
namespace {

TEST(TimeInZone, ShowsLocalTimeAndNamesTheZone) {
    struct Case {
        const char* iso;
        const char* zone;
        const char* lang;
        std::optional<std::string> shown;
    };
    const std::vector<Case> cases{
        {"2025-03-14T08:05:00.000Z", "Africa/Johannesburg", "en",
         "2025-03-14 10:05 (South Africa Standard Time)"},
        {"2025-03-14T08:05:00Z", "Africa/Johannesburg", "af", "2025-03-14 10:05 (Suid-Afrika-standaardtyd)"},
        // Past midnight in the zone: the next day.
        {"2025-03-14T23:30:00Z", "Africa/Johannesburg", "en",
         "2025-03-15 01:30 (South Africa Standard Time)"},
        // Summer time where the zone keeps one.
        {"2025-07-01T12:00:00Z", "Europe/London", "en", "2025-07-01 13:00 (British Summer Time)"},
        {"2025-01-01T12:00:00Z", "Europe/London", "en", "2025-01-01 12:00 (Greenwich Mean Time)"},
        // An offset is honoured; no offset counts as UTC.
        {"2025-03-14T10:05:00+02:00", "Africa/Johannesburg", "en",
         "2025-03-14 10:05 (South Africa Standard Time)"},
        {"2025-03-14T08:05", "Africa/Johannesburg", "en", "2025-03-14 10:05 (South Africa Standard Time)"},
        // A zone nobody knows shows the default one rather than UTC under a wrong name.
        {"2025-03-14T08:05:00Z", "Mars/Olympus", "en", "2025-03-14 10:05 (South Africa Standard Time)"},
        {"", "Africa/Johannesburg", "en", std::nullopt},
        {"gister", "Africa/Johannesburg", "en", std::nullopt},
        {"2025-13-01T08:05:00Z", "Africa/Johannesburg", "en", std::nullopt},
        {"2025-03-14T08:05:00Q", "Africa/Johannesburg", "en", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatTimeInZone(c.iso, c.zone, c.lang), c.shown) << c.iso << " " << c.zone;
}

}  // namespace
}  // namespace vb
