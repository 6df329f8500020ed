#pragma once
// Federation scoring workbooks written at test time with libxlsxwriter (a writer other than
// our reader), plus raw zip archives for the cases no workbook writer would produce.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vb::test {

// One cell to write.
struct FixtureValue {
    enum class Kind { number, text, boolean, formulaNumber, formulaText, richText, error, date };
    Kind kind = Kind::text;
    double number = 0;              // number, formula result, date serial parts below
    std::string text;               // text, formula text result, error literal
    std::string formula;            // formulas
    std::vector<std::string> runs;  // rich text
    std::array<int, 6> dateTime{};  // year, month, day, hour, minute, second

    FixtureValue(double n) : kind(Kind::number), number(n) {}
    FixtureValue(int n) : kind(Kind::number), number(n) {}
    FixtureValue(long long n) : kind(Kind::number), number(static_cast<double>(n)) {}
    FixtureValue(const char* t) : kind(Kind::text), text(t) {}
    FixtureValue(std::string t) : kind(Kind::text), text(std::move(t)) {}

    static FixtureValue boolean(bool b);
    // A formula with its stored result.
    static FixtureValue formulaNumber(std::string formula, double cached);
    static FixtureValue formulaText(std::string formula, std::string cached);
    static FixtureValue rich(std::vector<std::string> runs);
    // An error value such as "#DIV/0!" (a formula whose stored result is that error).
    static FixtureValue error(std::string literal);
    // A date (and time) in a "d mmmm yyyy" (or "... hh:mm") number format.
    static FixtureValue date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
};

struct FixtureSheet {
    std::string name;
    std::map<std::string, FixtureValue> cells;  // by address, e.g. "B36"

    void set(const std::string& address, FixtureValue value) {
        cells.insert_or_assign(address, std::move(value));
    }
    void set(const std::string& column, int row, FixtureValue value) {
        set(column + std::to_string(row), std::move(value));
    }
};

struct WorkbookOptions {
    bool inlineStrings = false;  // libxlsxwriter's constant-memory mode writes strings inline
    bool macroEnabled = false;   // an .xlsm with a (dummy) VBA project
};

// The bytes of an .xlsx (or .xlsm) file holding the sheets in order.
std::string writeWorkbook(const std::vector<FixtureSheet>& sheets, const WorkbookOptions& options = {});

// A zip archive of the given parts (name → bytes), deflated.
std::string writeZip(const std::map<std::string, std::string>& parts);
// The parts of a zip archive (for tests that take a written workbook apart and change it).
std::map<std::string, std::string> readZip(const std::string& bytes);

// ---- The federation's workbook ------------------------------------------------------------

struct FixtureTeam {
    std::string name;
    std::array<bool, 3> bonus{};  // team bonus on days 1 to 3
};

struct FixtureAngler {
    FixtureAngler(std::int64_t no, std::string name, std::string team = "",
                  std::optional<double> helperRating = std::nullopt, bool nominated = false)
        : affiliationNo(no),
          name(std::move(name)),
          team(std::move(team)),
          helperRating(helperRating),
          nominated(nominated) {}
    std::int64_t affiliationNo = 0;
    std::string name;
    std::string team;                    // empty: no team
    std::optional<double> helperRating;  // none: cell left empty
    bool nominated = false;
};

// One row of a score card. A row with an empty label ends a run of pegs.
struct FixturePeg {
    FixturePeg(std::string label, std::int64_t no = 0, double yellowFish = 0, double yellowKg = 0,
               double otherFish = 0, double otherKg = 0)
        : label(std::move(label)),
          affiliationNo(no),
          yellowFish(yellowFish),
          yellowKg(yellowKg),
          otherFish(otherFish),
          otherKg(otherKg) {}
    std::string label;               // "A1", "a2", "x", "X" or "" for a row that is no peg
    std::int64_t affiliationNo = 0;  // 0: empty peg
    double yellowFish = 0, yellowKg = 0, otherFish = 0, otherKg = 0;
};

struct FixtureHeavyFish {
    std::int64_t affiliationNo = 0;
    std::array<double, 7> weightKg{};  // under the species of columns E to K
};

// The cells of the federation's scoring workbook that the import reads, written where the
// workbook keeps them, with formulas (and stored results) where the workbook has formulas.
struct FederationWorkbook {
    std::string level, classText, dates, venue;
    std::vector<std::string> organisers;  // at most 3
    std::string chief, control, computer;
    std::vector<std::string> zoneOfficials;                          // at most 4
    std::vector<FixtureTeam> teams;                                  // at most 21
    std::vector<FixtureAngler> anglers;                              // at most 250
    std::map<std::pair<int, std::int64_t>, double> anglerPenalties;  // (day, affiliation) → points
    std::map<std::pair<int, std::string>, double> teamPenalties;     // (day, team) → points
    std::array<std::vector<FixturePeg>, 3> scoreCards;
    std::optional<std::array<std::string, 7>> heaviestSpecies;  // the sheet is written when set
    std::vector<FixtureHeavyFish> heavyFish;

    // The workbook's sheets, an instructions sheet first; tests may change cells before writing.
    std::vector<FixtureSheet> sheets() const;
    std::string bytes(const WorkbookOptions& options = {}) const { return writeWorkbook(sheets(), options); }
};

// A three-day national championship: `teams` teams of six zone anglers (zones A to F, shift 2,
// sub-zones of at most 7 pegs with filler rows) and one reserve for every third team; day 2
// has one reserve fishing for a teammate. Catches come from a fixed pseudo-random sequence.
FederationWorkbook championshipWorkbook(int teams = 21);

// Sheet names of the federation workbook.
inline constexpr const char* kDetailsSheet = "Kompetisie Besonderhede";
inline constexpr const char* kAnglersSheet = "Spanne & Pennommers";
inline constexpr const char* kStatisticsSheet = "Span Statistieke & Strafpunte";
inline constexpr const char* kTeamResultsSheet = "Spanuitslae";
inline constexpr const char* kHeaviestSheet = "Swaartste Spesie";
std::string scoreCardSheet(int day);  // "Telkaart, Dag 1" …

}  // namespace vb::test
