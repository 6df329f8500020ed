// Text that reaches a page, file names and ordinals.

#include <gtest/gtest.h>

#include "reports/documents.h"
#include "reports/pdf_text.h"
#include "reports/safe_file_name.h"

namespace vb {
namespace {

// The expected outputs show pdfSafeText swapping the minus sign, en and em dashes, the arrow and
// curly single quotes for ASCII, while ë, the middle dot, curly double quotes and the ellipsis
// pass through unchanged. An empty string stays empty.
TEST(PdfSafeText, ReplacesOnlyWhatTheStandardFontsLack) {
    const std::pair<const char*, const char*> cases[] = {
        {"−9%", "-9%"},
        {"1–3 Maart", "1-3 Maart"},
        {"A — B", "A - B"},
        {"A → B", "A > B"},
        {"‘n Vis’", "'n Vis'"},
        {"Leë pen", "Leë pen"},
        {"Seniors · A", "Seniors · A"},
        {"“quoted”", "“quoted”"},
        {"Besig…", "Besig…"},
        {"", ""},
    };
    // Streaming the input after the check puts the failing case into the failure message.
    for (const auto& [in, out] : cases) EXPECT_EQ(pdfSafeText(in), out) << in;
}

TEST(WinAnsiText, KeepsCodePage1252AndMarksTheRest) {
    // ë, ê and the middle dot keep their one-byte Latin-1 values, which code page 1252 shares.
    EXPECT_EQ(toWinAnsi("Leë ê ·"), "Le\xEB \xEA \xB7");
    // The euro sign, ellipsis and curly double quotes land in the 0x80–0x9F block, where 1252 has
    // characters and Latin-1 has control codes.
    EXPECT_EQ(toWinAnsi("€ … “”"), "\x80 \x85 \x93\x94");
    // Characters outside the encoding, control characters and broken UTF-8 each become one "?".
    EXPECT_EQ(toWinAnsi("Ωmega 漢 \x01 \xC3 \xF0\x9F\x90\x9F"), "?mega ? ? ? ?");
    // A tab becomes a space, but a newline is kept.
    EXPECT_EQ(toWinAnsi("a\tb\nc"), "a b\nc");
    // Every character here exists in 1252, so decoding the encoded text gives back the exact UTF-8
    // input.
    EXPECT_EQ(fromWinAnsi(toWinAnsi("Leë · € …")), "Leë · € …");
}

// Characters Windows forbids are dropped, runs of whitespace (including no-break and em spaces)
// become one space, and a title with nothing left falls back to "vangbord.pdf". The en dash and ë
// are kept.
TEST(SafeFileName, RemovesWhatWindowsRefusesAndCollapsesSpace) {
    const std::pair<const char*, const char*> cases[] = {
        {"Spring League: Day 1? - Team results", "Spring League Day 1 - Team results.pdf"},
        {"A / B  \\ C", "A B C.pdf"},
        {"  \t<>:\"/\\|?*  ", "vangbord.pdf"},
        {"", "vangbord.pdf"},
        {"Vaal\u00A0\u2003dam", "Vaal dam.pdf"},
        {"Kampioenskappe – Leë", "Kampioenskappe – Leë.pdf"},
    };
    for (const auto& [title, name] : cases) EXPECT_EQ(safeFileName(title, "pdf"), name) << title;
}

// English uses th for 11–13 and for 111. Afrikaans uses ste for 1, 8, 20, 21, 22 and 111, and de
// for the others listed. A fractional position keeps its decimals and takes the ending shown next
// to it.
TEST(OrdinalText, FollowsEachLanguagesEndings) {
    const std::tuple<double, const char*, const char*> cases[] = {
        {1, "1st", "1ste"},       {2, "2nd", "2de"},       {3, "3rd", "3de"},           {4, "4th", "4de"},
        {8, "8th", "8ste"},       {11, "11th", "11de"},    {12, "12th", "12de"},        {13, "13th", "13de"},
        {19, "19th", "19de"},     {20, "20th", "20ste"},   {21, "21st", "21ste"},       {22, "22nd", "22ste"},
        {111, "111th", "111ste"}, {2.5, "2.5th", "2.5de"}, {20.5, "20.5th", "20.5ste"},
    };
    for (const auto& [position, en, af] : cases) {
        EXPECT_EQ(ordinalText(position, "en"), en);
        EXPECT_EQ(ordinalText(position, "af"), af);
    }
}

}  // namespace
}  // namespace vb
