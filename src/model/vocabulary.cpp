/*
 * Holds the fixed lists of sections, divisions and levels, and translates between stored values
 * and display text. Each list is built once in a function-local static and returned by reference,
 * so callers may keep pointers such as the one sectionById returns. parseSectionText turns free
 * text like "Dames A" into a section id and a division. sectionLabel builds the displayed heading
 * from a competition's stored section, division and level, and speciesDisplayName maps the stored
 * Afrikaans species texts to English.
 */
#include "model/vocabulary.h"

#include <algorithm>

#include "model/text.h"

namespace vb {

const std::vector<Section>& sections() {
    // Each entry pairs an id with an Afrikaans label, an English label and one of the built-in
    // rule-set ids; only the disabled section names `safbaf-disabled`.
    static const std::vector<Section> all = {
        {"seniors", "Seniors", "Seniors", "safbaf-bank"},
        {"ladies", "Dames", "Ladies", "safbaf-bank"},
        {"masters", "Meesters", "Masters", "safbaf-bank"},
        {"ladyMasters", "Meesters, Dames", "Lady Masters", "safbaf-bank"},
        {"veterans", "Veterane", "Veterans", "safbaf-bank"},
        {"juniors", "Juniors (O/19)", "Juniors (U19)", "safbaf-bank"},
        {"youngLadies", "Jonge Dames", "Young Ladies", "safbaf-bank"},
        {"u13", "O/13 (Penkoppe)", "U13 (Penkoppe)", "safbaf-bank"},
        {"disabled", "Gestremdes", "Disabled", "safbaf-disabled"},
        {"games", "SAVOF Spele", "SAFBAF Games", "safbaf-bank"},
    };
    return all;
}

const std::vector<std::string>& divisions() {
    static const std::vector<std::string> all = {"A", "A&B", "B", "B&C", "C", "C&D", "D"};
    return all;
}

const std::vector<std::string>& levels() {
    static const std::vector<std::string> all = {
        "SA Kampioenskappe", "Premier",     "President",   "A-Afdeling", "B-Afdeling",
        "Junior Toer",       "SAVOF/Magte", "N-Streek",    "O-Streek",   "S-Streek",
        "W-Streek",          "Streek 5",    "Provinsiaal", "Klub"};
    return all;
}

const Section* sectionById(std::string_view id) {
    for (const auto& s : sections())
        if (s.id == id) return &s;
    return nullptr;
}

std::optional<SectionText> parseSectionText(std::string_view text) {
    // Keys are lower-case and are matched whole against the base text, so English labels such as
    // "Ladies" have no alias and read as unknown.
    static const std::pair<std::string_view, std::string_view> aliases[] = {
        {"senior", "seniors"},
        {"seniors", "seniors"},
        {"dames", "ladies"},
        {"meesters", "masters"},
        {"meesters, dames", "ladyMasters"},
        {"dames meesters", "ladyMasters"},
        {"veterane", "veterans"},
        {"juniors", "juniors"},
        {"jonge dames", "youngLadies"},
        {"o/13", "u13"},
        {"gestremdes", "disabled"},
        {"savof spele", "games"},
    };
    std::string_view trimmed = trimText(text);

    // Longest divisions first, list order among equal lengths.
    std::vector<std::string> byLength = divisions();
    std::stable_sort(byLength.begin(), byLength.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::string division;
    std::string_view base = trimmed;
    // A division is split off only when a space precedes it. "Dames A&B" gives base "Dames" and
    // division "A&B", while "A" alone matches nothing because it is shorter than " A".
    for (const auto& d : byLength) {
        std::string suffix = " " + d;
        if (trimmed.size() >= suffix.size() && trimmed.substr(trimmed.size() - suffix.size()) == suffix) {
            division = d;
            base = trimmed.substr(0, trimmed.size() - suffix.size());
            break;
        }
    }

    // The aliases are ASCII, and no non-ASCII letter lower-cases to ASCII letters that could
    // complete one, so ASCII lower-casing decides the match exactly.
    std::string lower(base);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    for (const auto& [alias, section] : aliases)
        if (lower == alias) return SectionText{std::string(section), division};
    return std::nullopt;
}

std::string sectionLabel(const Competition& competition, std::string_view lang) {
    std::string head;
    if (const Section* s = sectionById(competition.section)) head = s->label(lang);
    if (!competition.division.empty()) head += (head.empty() ? "" : " ") + competition.division;
    if (competition.level.empty()) return head;
    // For example, ladies with division "A" and level "Klub" gives "Ladies A · Klub" in English;
    // with an unknown section it gives "A · Klub".
    return head.empty() ? competition.level : head + " \u00B7 " + competition.level;
}

std::string speciesDisplayName(std::string_view stored, std::string_view lang) {
    static const std::pair<std::string_view, std::string_view> english[] = {
        {"Geelvis", "Yellowfish"},
        {"Ander spesies", "Other species"},
        {"Kleinbekgeelvis", "Smallmouth yellowfish"},
        {"Grootbekgeelvis", "Largemouth yellowfish"},
        {"Karp", "Carp"},
        {"Graskarp", "Grass carp"},
        {"Koi", "Koi"},
        {"Moddervis", "Mudfish"},
        {"Baber", "Barbel"},
        {"Klipbaber", "Rock catfish"},
        {"Goudvis", "Goldfish"},
        {"Blou kurper", "Blue kurper"},
        {"Kanarie kurper", "Canary kurper"},
        {"Moggel", "Moggel"},
        {"Paling", "Eel"},
        {"Baars", "Bass"},
        {"Hoogstens 10 geelvis per dag geweeg", "At most 10 yellowfish weighed per day"},
        {"Beskermd (TOPS): dadelik vrylaat, nie weeg nie",
         "Protected (TOPS): release immediately, do not weigh"},
    };
    if (lang == "en") {
        // Only the lookup key is trimmed. An unmatched text, and every text in any other language,
        // comes back exactly as stored.
        std::string_view key = trimText(stored);
        for (const auto& [af, en] : english)
            if (key == af) return std::string(en);
    }
    return std::string(stored);
}

}  // namespace vb
