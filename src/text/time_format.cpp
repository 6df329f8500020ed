/*
 * Turns an ISO 8601 time into a local date and time in a competition's zone, followed by that
 * zone's long name. parseIsoTime reads the text into seconds since 1970 by hand. knownZone
 * resolves the zone name through ICU, and formatTimeInZone falls back to kDefaultTimeZone when
 * that fails. formatted then renders the instant through ICU patterns twice, once for the clock
 * and once for the zone name, in the en_ZA or af_ZA locale.
 */
#include "text/time_format.h"

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <memory>

#include "model/record.h"

namespace vb {
namespace {

std::unique_ptr<icu::TimeZone> knownZone(std::string_view zone) {
    const icu::UnicodeString id =
        icu::UnicodeString::fromUTF8(icu::StringPiece(zone.data(), static_cast<int32_t>(zone.size())));
    std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(id));
    // An unknown name gives ICU's "Etc/Unknown", which behaves as UTC.
    if (!tz || *tz == icu::TimeZone::getUnknown()) return nullptr;
    return tz;
}

// Seconds since 1970 of an ISO 8601 time; a time without an offset counts as UTC.
std::optional<std::time_t> parseIsoTime(std::string_view text) {
    const std::string s(text);
    int year, month, day, hour, minute, second = 0, used = 0;
    // %n stores how many characters the date, hour and minute used, so seconds, fraction and
    // offset are read from that point; seconds stay 0 when absent.
    if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d%n", &year, &month, &day, &hour, &minute, &used) != 5)
        return std::nullopt;
    std::size_t at = static_cast<std::size_t>(used);
    if (at < s.size() && s[at] == ':') {
        int more = 0;
        if (std::sscanf(s.c_str() + at, ":%2d%n", &second, &more) != 1) return std::nullopt;
        at += static_cast<std::size_t>(more);
        // Fractional seconds are skipped, not rounded: 08:05:00.999Z gives the same second as
        // 08:05:00Z.
        if (at < s.size() && s[at] == '.')
            for (++at; at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]));) ++at;
    }
    // The day is checked only against 31, not against its month; timegm carries an overflowing day
    // or second into the following day or minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    long offset = 0;
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
        int oh = 0, om = 0;
        if (std::sscanf(s.c_str() + at + 1, "%2d:%2d", &oh, &om) != 2 || oh > 23 || om > 59)
            return std::nullopt;
        // The offset is subtracted below: 10:05+02:00 gives offset 7200 and so 08:05 UTC.
        offset = (s[at] == '+' ? 1 : -1) * (oh * 3600L + om * 60L);
    } else if (at < s.size() && s[at] != 'Z') {
        return std::nullopt;
    }
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return timegm(&tm) - offset;
}

std::string formatted(const icu::UnicodeString& pattern, const icu::Locale& locale, const icu::TimeZone& zone,
                      UDate when) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    format.setTimeZone(zone);
    icu::UnicodeString text;
    format.format(when, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::optional<std::string> formatTimeInZone(std::string_view isoTime, std::string_view zone,
                                            std::string_view lang) {
    const auto seconds = parseIsoTime(isoTime);
    if (!seconds) return std::nullopt;
    std::unique_ptr<icu::TimeZone> tz = knownZone(zone);
    if (!tz) tz = knownZone(kDefaultTimeZone);
    if (!tz) return std::nullopt;
    const icu::Locale locale(lang == "en" ? "en_ZA" : "af_ZA");
    // UDate counts milliseconds since 1970 as a double.
    const UDate when = static_cast<UDate>(*seconds) * 1000.0;
    return formatted("yyyy-MM-dd HH:mm", locale, *tz, when) + " (" + formatted("zzzz", locale, *tz, when) +
           ")";
}

}  // namespace vb
