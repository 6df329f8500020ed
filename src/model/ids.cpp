/*
 * Produces random version 4 UUID strings and the current UTC time as ISO 8601 text. newUuid draws
 * 16 bytes from a per-thread generator, sets the version and variant bits and writes the bytes as
 * lower-case hex in 8-4-4-4-12 groups.
 */
#include "model/ids.h"

#include <chrono>
#include <cstdio>
#include <random>

namespace vb {

std::string newUuid() {
    // thread_local, so each thread seeds its own generator once, on its first call, from eight
    // random_device draws, and calls need no lock.
    thread_local std::mt19937_64 generator{[] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }()};
    unsigned char bytes[16];
    for (int i = 0; i < 16; i += 8) {
        std::uint64_t r = generator();
        // Each 64-bit draw fills eight bytes, lowest byte first; two draws fill all 16.
        for (int k = 0; k < 8; ++k) bytes[i + k] = static_cast<unsigned char>(r >> (8 * k));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give the 36-character form.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 0xF];
    }
    return out;
}

std::string nowIso() {
    using namespace std::chrono;
    // Truncated to milliseconds, so subseconds() below counts whole milliseconds and fits the
    // three digits of %03d.
    auto now = time_point_cast<milliseconds>(system_clock::now());
    // The start of the day; the remainder passed to hh_mm_ss is the time of day.
    auto day = floor<days>(now);
    year_month_day date{day};
    hh_mm_ss time{now - day};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return buf;
}

}  // namespace vb
