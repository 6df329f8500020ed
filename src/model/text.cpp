/*
 * Trims white space from UTF-8 text by matching the space characters byte by byte, and orders
 * texts through ICU collators. spaceAt recognises one space character starting at a position.
 * spaceBefore finds one ending at a position by trying each possible byte length, and trimText
 * walks both ends with them. compareText uses one of two collators, each built once on first use,
 * and falls back to byte order.
 */
#include "model/text.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <memory>

namespace vb {
namespace {

const icu::Collator* collatorFor(std::string_view language) {
    auto make = [](const char* locale) -> std::unique_ptr<icu::Collator> {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale(locale), status));
        return U_SUCCESS(status) ? std::move(collator) : nullptr;
    };
    // Made once: creating a collator costs far more than sorting a whole list with it.
    static const std::unique_ptr<icu::Collator> afrikaans = make("af");
    static const std::unique_ptr<icu::Collator> english = make("en");
    // Any language other than "en" gets the Afrikaans collator; either pointer is null when ICU
    // failed to create it.
    return language == "en" ? english.get() : afrikaans.get();
}

// Byte length of the white-space character that starts at s[i], or 0.
size_t spaceAt(std::string_view s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // ASCII space plus tab, line feed, vertical tab, form feed and carriage return. The caller
    // must keep i below s.size().
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    auto rest = s.substr(i);
    auto starts = [&](std::string_view p) { return rest.substr(0, p.size()) == p; };
    if (starts("\xC2\xA0")) return 2;      // U+00A0
    if (starts("\xE1\x9A\x80")) return 3;  // U+1680
    if (starts("\xE3\x80\x80")) return 3;  // U+3000
    if (starts("\xEF\xBB\xBF")) return 3;  // U+FEFF
    if (rest.size() >= 3 && c == 0xE2) {
        unsigned char c1 = static_cast<unsigned char>(rest[1]), c2 = static_cast<unsigned char>(rest[2]);
        if (c1 == 0x80 && (c2 <= 0x8A || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF))
            return 3;                            // U+2000–200A, 2028, 2029, 202F
        if (c1 == 0x81 && c2 == 0x9F) return 3;  // U+205F
    }
    return 0;
}

// Byte length of the white-space character that ends at s[end - 1], or 0.
size_t spaceBefore(std::string_view s, size_t end) {
    for (size_t len = 1; len <= 3 && len <= end; ++len)
        if (spaceAt(s, end - len) == len) return len;
    return 0;
}

}  // namespace

std::string_view trimText(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end) {
        size_t n = spaceAt(text, begin);
        if (n == 0) break;
        begin += n;
    }
    while (end > begin) {
        size_t n = spaceBefore(text, end);
        // Keeps the back scan from stepping past where the front scan stopped.
        if (n == 0 || end - n < begin) break;
        end -= n;
    }
    return text.substr(begin, end - begin);
}

bool isBlank(std::string_view text) {
    return trimText(text).empty();
}

int compareText(std::string_view a, std::string_view b, std::string_view language) {
    if (const icu::Collator* collator = collatorFor(language)) {
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult result =
            collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                  icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        if (U_SUCCESS(status)) return result;
    }
    // Byte order is used when no collator exists or the comparison reports an error.
    return a.compare(b);
}

}  // namespace vb
