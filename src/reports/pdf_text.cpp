/*
 * Converts UTF-8 report text to the single-byte WinAnsi form that the PDF fonts print, and
 * converts it back. nextCodePoint is the only decoder. pdfSafeText uses it to swap a few
 * characters for ASCII look-alikes and copies every other byte sequence unchanged, while toWinAnsi
 * maps each decoded code point to one byte. fromWinAnsi works the other way: it looks up bytes
 * 0x80 to 0x9F in the code page table and treats every other byte as its own code point.
 */
#include "reports/pdf_text.h"

#include <array>
#include <cstdint>

namespace vb {
namespace {

// Code points of bytes 0x80 to 0x9F in code page 1252; 0 where the code page has no character.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Lies above 0x10FFFF, so it can never equal a decoded character, and winAnsiByte turns it into
// '?'.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one code point at `pos` and moves `pos` past it; an invalid sequence gives
// kInvalid and skips one byte.
char32_t nextCodePoint(std::string_view s, size_t& pos) {
    // Precondition: pos < s.size(). Both callers loop only while that holds.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int length = 0;
    char32_t cp = 0;
    char32_t least = 0;
    // The lead byte's high bits give the sequence length. `least` is the smallest value that
    // length may encode, so an overlong form such as C0 80, which would decode to 0, is rejected
    // below. Continuation bytes and bytes from F8 up leave length at 0.
    if ((lead & 0xE0) == 0xC0)
        length = 2, cp = lead & 0x1F, least = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, cp = lead & 0x0F, least = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, cp = lead & 0x07, least = 0x10000;
    // A sequence cut off at the end of the text is invalid. Only the lead byte is skipped, so the
    // bytes after it are decoded afresh.
    if (length == 0 || pos + length > s.size()) {
        ++pos;
        return kInvalid;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char c = byte(pos + i);
        if ((c & 0xC0) != 0x80) {
            ++pos;
            return kInvalid;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // Values past the Unicode range and UTF-16 surrogate halves are also invalid.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kInvalid;
    }
    pos += length;
    return cp;
}

// Writes at most three bytes. That is enough for fromWinAnsi, whose code points are bytes up to
// 0xFF or table entries below 0x10000.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char winAnsiByte(char32_t cp) {
    if (cp == '\n') return '\n';
    if (cp == '\t') return ' ';
    // Code page 1252 agrees with Latin-1 in these two ranges, so the code point is the byte. Other
    // control characters, NUL among them, fall through to '?'.
    if ((cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    // A linear search of the 32 entries. The cp != 0 test keeps U+0000 from matching the
    // unassigned slots.
    for (size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == cp && cp != 0) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

std::string pdfSafeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        // `start` lets the default case copy the original bytes. An invalid byte therefore passes
        // through as it is, and only toWinAnsi later turns it into '?'.
        const size_t start = pos;
        switch (nextCodePoint(text, pos)) {
            case 0x2212:  // minus sign
            case 0x2013:  // en dash
            case 0x2014:  // em dash
                out += '-';
                break;
            case 0x2192:  // right arrow
                out += '>';
                break;
            case 0x2018:
            case 0x2019:
                out += '\'';
                break;
            default:
                out.append(text.substr(start, pos - start));
        }
    }
    return out;
}

std::string toWinAnsi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) out += winAnsiByte(nextCodePoint(utf8, pos));
    return out;
}

std::string fromWinAnsi(std::string_view bytes) {
    std::string out;
    // Bytes from 0x80 up take two or three UTF-8 bytes, so a quarter more room is reserved as a
    // guess; the string still grows when needed.
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Example: 0xE9 becomes U+00E9, written as C3 A9. An unassigned table slot (0) becomes
        // '?'.
        const char32_t cp = (b >= 0x80 && b < 0xA0) ? kHighControls[b - 0x80] : b;
        appendUtf8(out, cp == 0 ? U'?' : cp);
    }
    return out;
}

}  // namespace vb
