// vangbord-cli export: the workbook read back with openpyxl and the CSV with Python's csv module,
// cell by cell against what `vangbord-cli results` computes for the same record.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "model/json.h"
#include "model/record.h"
#include "support/championship.h"
#include "support/cli_run.h"

namespace vb {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::runCli;

// Every sheet: its name, frozen panes and cells as openpyxl reads them (value, type, number format).
constexpr const char* kReadWorkbook = R"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
print(json.dumps([{"name": s.title, "freeze": s.freeze_panes,
                   "rows": [[{"v": c.value, "t": c.data_type, "f": c.number_format} for c in row]
                            for row in s.iter_rows()]} for s in book.worksheets]))
)";
// Runs `vangbord-cli export` on records from the championship helper and reads each workbook and
// CSV back through two Python scripts written into the test folder. The expected contents come
// from `vangbord-cli results` on the same record file, rebuilt into rows per list by
// `expectedLists`, so the export is judged against the program's own results and not against fixed
// numbers. The `ExportCommand` fixture keeps the last record passed to `recordFile` because team
// and angler names are looked up there, so `recordFile` must run before `expectedLists`. Further
// tests cover sheet names and number formats per language and rules, cells that must stay plain
// text, lists without a draw, and writes that fail or replace an earlier file.
constexpr const char* kReadCsv = R"(
import csv, json, sys
raw = open(sys.argv[1], "rb").read()
with open(sys.argv[1], newline="", encoding="utf-8-sig") as f:
    print(json.dumps({"bom": raw.startswith(b"\xef\xbb\xbf"), "rows": list(csv.reader(f))}))
)";

// What the results say a row holds: texts, numbers, or null for an empty cell.
using Row = std::vector<Json>;

// Fixture that writes both reader scripts into `dir_` before each test and remembers the record
// under test in `record_`.
class ExportCommand : public test::CliTest {
  protected:
    // The base setup runs first, and only then are the scripts written into `dir_`.
    void SetUp() override {
        CliTest::SetUp();
        write("read_workbook.py", kReadWorkbook);
        write("read_csv.py", kReadCsv);
    }

    // The record is kept in `record_` because `teamName` and `anglerName` resolve ids against it;
    // the returned text is the path of the written record file.
    std::string recordFile(const CompetitionRecord& record) {
        record_ = record;
        return write("record.json", toJsonText(recordToJson(record))).string();
    }
    std::string out(const std::string& name) const { return (dir_ / name).string(); }

    // Runs a reader script on a file and parses its stdout as JSON. Both paths are put in single
    // quotes so that spaces in them survive the shell.
    Json readBack(const std::string& script, const std::string& file) const {
        // Debian's Python, which has openpyxl.
        const CliRun run = runProgram("/usr/bin/python3 '" + (dir_ / script).string() + "' '" + file + "'");
        return Json::parse(run.out);
    }
    // Collects all of the command's stdout through popen in 4096-byte chunks until fread returns
    // 0, and takes the exit status from pclose. A nonzero status fails the test, but the run is
    // still returned, and `err` stays empty.
    static CliRun runProgram(const std::string& command) {
        CliRun run;
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
        run.status = pclose(pipe);
        EXPECT_EQ(run.status, 0) << command;
        return run;
    }

    // `vangbord-cli results` of the record file.
    Json results(const std::string& file) const {
        const CliRun run = runCli("results '" + file + "'");
        EXPECT_EQ(run.status, 0) << run.err;
        return Json::parse(run.out).at("results");
    }

    // A null team id gives an empty name. A team with an empty name gives its id, and an id that
    // matches no team is returned as it stands.
    std::string teamName(const Json& id) const {
        if (id.is_null()) return {};
        for (const Team& team : record_.competition.teams)
            if (team.id == id.get<std::string>()) return team.name.empty() ? team.id : team.name;
        return id.get<std::string>();
    }
    // Same lookup for anglers, but with no null case: the id must be a text.
    std::string anglerName(const Json& id) const {
        for (const Angler& angler : record_.competition.anglers)
            if (angler.id == id.get<std::string>()) return angler.name.empty() ? angler.id : angler.name;
        return id.get<std::string>();
    }

    // Orders result entries by their "position" member, compared as numbers. `stable_sort` keeps
    // the results' own order among equal positions. With `fishedOnly`, entries whose "fished" is
    // false are dropped.
    static std::vector<Json> byPosition(const Json& list, bool fishedOnly) {
        std::vector<Json> rows;
        for (const Json& item : list)
            if (!fishedOnly || item.at("fished").get<bool>()) rows.push_back(item);
        std::stable_sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
            return a.at("position").get<double>() < b.at("position").get<double>();
        });
        return rows;
    }

    // The rows each list should hold, in order, from the results.
    std::map<std::string, std::vector<Row>> expectedLists(const Json& results) const {
        std::map<std::string, std::vector<Row>> lists;
        for (const Json& team : byPosition(results.at("teams"), false)) {
            Row row{team.at("position"), teamName(team.at("teamId"))};
            for (const Json& day : team.at("days")) {
                row.push_back(day.at("points"));
                row.push_back(day.at("position"));
            }
            row.insert(row.end(), {team.at("totalFish"), team.at("totalWeightKg"), team.at("totalPoints")});
            lists["teams"].push_back(row);
        }
        for (const Json& angler : byPosition(results.at("anglers"), true)) {
            Row row{angler.at("position"), anglerName(angler.at("anglerId")), teamName(angler.at("teamId"))};
            for (const Json& day : angler.at("days"))
                row.insert(row.end(), {day.at("peg"), day.at("points"), day.at("penalty")});
            row.insert(row.end(),
                       {angler.at("totalFish"), angler.at("totalWeightKg"), angler.at("totalPoints")});
            lists["individual"].push_back(row);
        }
        for (const CompetitionDay& day : record_.competition.days) {
            // Slots are keyed by the day number as text, and a day without slots adds no rows.
            const std::string key = std::to_string(day.day);
            if (!results.at("slots").contains(key)) continue;
            for (const Json& slot : results.at("slots").at(key)) {
                // Only angler slots become zone rows; any other kind of slot is skipped.
                if (slot.at("kind") != "angler") continue;
                lists["zones"].push_back({day.day, slot.at("zone"), slot.at("subZone"), slot.at("peg"),
                                          anglerName(slot.at("anglerId")), teamName(slot.at("teamId")),
                                          slot.at("fish"), slot.at("weightKg"), slot.at("catchPoints"),
                                          slot.at("adjustedCatchPoints"), slot.at("position"),
                                          slot.at("zonePoints")});
            }
        }
        return lists;
    }

    CompetitionRecord record_;
};

// A workbook cell against the expected value: numbers as numbers, texts as texts, empty as empty.
void expectCell(const Json& cell, const Json& expected, const std::string& where) {
    SCOPED_TRACE(where);
    if (expected.is_null() || (expected.is_string() && expected.get<std::string>().empty())) {
        EXPECT_TRUE(cell.at("v").is_null()) << cell;
    } else if (expected.is_number()) {
        ASSERT_EQ(cell.at("t"), "n") << cell;
        EXPECT_NEAR(cell.at("v").get<double>(), expected.get<double>(), 1e-9) << cell;
    } else {
        ASSERT_EQ(cell.at("t"), "s") << cell;
        EXPECT_EQ(cell.at("v"), expected);
    }
}

// Returns the first sheet with that title, or nullptr when there is none.
const Json* sheetNamed(const Json& sheets, const std::string& name) {
    for (const Json& sheet : sheets)
        if (sheet.at("name") == name) return &sheet;
    return nullptr;
}

TEST_F(ExportCommand, WorkbookHoldsEveryListCellByCellAsTheResults) {
    const std::string file = recordFile(test::makeChampionship({.teams = 6}));
    const std::string book = out("results.xlsx");
    // With `--lang en`, the English sheet names and headings checked below apply.
    const CliRun run = runCli("export '" + file + "' --format xlsx --lang en -o '" + book + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    // The command's stdout names all four sheets in this order.
    EXPECT_NE(run.out.find("\"sheets\":[\"Team results\",\"Individual\",\"Zone placings\",\"Catches\"]"),
              std::string::npos)
        << run.out;

    const Json sheets = readBack("read_workbook.py", book);
    ASSERT_EQ(sheets.size(), 4u);
    const std::map<std::string, std::string> sheetOf{
        {"teams", "Team results"}, {"individual", "Individual"}, {"zones", "Zone placings"}};
    const std::map<std::string, Row> heads{
        {"teams",
         {"Pos.", "Team", "Day 1 Points", "Day 1 Pos.", "Day 2 Points", "Day 2 Pos.", "Day 3 Points",
          "Day 3 Pos.", "Fish", "Weight (kg)", "Points"}},
        {"individual",
         {"Pos.", "Angler", "Team", "Day 1 Peg", "Day 1 Points", "Day 1 Penalty", "Day 2 Peg", "Day 2 Points",
          "Day 2 Penalty", "Day 3 Peg", "Day 3 Points", "Day 3 Penalty", "Fish", "Weight (kg)", "Points"}},
        {"zones",
         {"Day", "Zone", "Sub-zone", "Peg", "Angler", "Team", "Fish", "Weight (kg)", "Catch pts", "Adjusted",
          "Pos.", "Zone pts"}},
    };
    // The map iterates its lists alphabetically (individual, teams, zones); each is checked
    // against its own sheet.
    const auto lists = expectedLists(results(file));
    for (const auto& [list, rows] : lists) {
        SCOPED_TRACE(list);
        const Json* sheet = sheetNamed(sheets, sheetOf.at(list));
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->at("freeze"), "A2");  // the head row stays in view
        const Json& cells = sheet->at("rows");
        // One head row plus one row per expected entry, so a missing or extra row fails here
        // before any cell is compared.
        ASSERT_EQ(cells.size(), rows.size() + 1);
        const Row& head = heads.at(list);
        ASSERT_EQ(cells[0].size(), head.size());
        for (size_t c = 0; c < head.size(); ++c) EXPECT_EQ(cells[0][c].at("v"), head[c]);
        // Without this, an empty list would pass with no cell ever compared.
        ASSERT_FALSE(rows.empty());
        for (size_t r = 0; r < rows.size(); ++r) {
            ASSERT_EQ(cells[r + 1].size(), rows[r].size());
            for (size_t c = 0; c < rows[r].size(); ++c) {
                const Json& cell = cells[r + 1][c];
                expectCell(cell, rows[r][c], "row " + std::to_string(r + 1) + " column " + std::to_string(c));
                // Weights show the rules' three decimals; the other numbers keep the general form.
                const bool weight = head[c] == "Weight (kg)";
                EXPECT_EQ(cell.at("f"), weight ? "0.000" : "General") << head[c];
            }
        }
    }

    // Catches: one row per angler slot and score-card column, adding up to the slot's catch.
    const Json* catches = sheetNamed(sheets, "Catches");
    ASSERT_NE(catches, nullptr);
    const Json& rows = catches->at("rows");
    const Row head{"Day", "Zone", "Sub-zone", "Peg", "Angler", "Team", "Species", "Fish", "Weight (kg)"};
    for (size_t c = 0; c < head.size(); ++c) EXPECT_EQ(rows[0][c].at("v"), head[c]);
    // The key joins day and peg, for example "2/14", with the peg read as a text.
    std::map<std::string, std::pair<double, double>> sums;  // day and peg → fish and weight
    std::set<std::string> species;
    // Row 0 is the head, so sums start at row 1.
    for (size_t r = 1; r < rows.size(); ++r) {
        const std::string key =
            std::to_string(rows[r][0].at("v").get<int>()) + "/" + rows[r][3].at("v").get<std::string>();
        species.insert(rows[r][6].at("v").get<std::string>());
        sums[key].first += rows[r][7].at("v").get<double>();
        sums[key].second += rows[r][8].at("v").get<double>();
        EXPECT_EQ(rows[r][8].at("f"), "0.000");
    }
    // At least two species, so that splitting a slot's catch over species is really tested.
    EXPECT_GE(species.size(), 2u);
    const auto& zones = lists.at("zones");
    // One sum per angler slot means no slot is missing from the Catches sheet and none is extra.
    ASSERT_EQ(sums.size(), zones.size());
    // Every slot has a row for every species, so 10 slots and 2 species would need 20 rows.
    EXPECT_EQ(rows.size() - 1, zones.size() * species.size());
    for (const Row& slot : zones) {
        const auto& [fish, weight] =
            sums.at(std::to_string(slot[0].get<int>()) + "/" + slot[3].get<std::string>());
        EXPECT_NEAR(fish, slot[6].get<double>(), 1e-9);
        // The summed weights get a looser 1e-6 tolerance than single cells, to allow for rounding
        // in the addition.
        EXPECT_NEAR(weight, slot[7].get<double>(), 1e-6);
    }
}

TEST_F(ExportCommand, SheetNamesFollowTheLanguageAndWeightsTheRulesDecimals) {
    CompetitionRecord record = test::makeChampionship({.teams = 3});
    // One weight decimal in the rules must turn the weight format into "0.0".
    record.rules.set("catch.weightDecimals", 1);
    const std::string file = recordFile(record);
    const std::string book = out("uitslae.xlsx");
    // No `--lang` is given, so the sheet and heading names below are those of the default
    // language.
    ASSERT_EQ(runCli("export '" + file + "' --format xlsx -o '" + book + "'").status, 0);
    const Json sheets = readBack("read_workbook.py", book);
    std::vector<std::string> names;
    for (const Json& sheet : sheets) names.push_back(sheet.at("name"));
    EXPECT_EQ(names, (std::vector<std::string>{"Spanuitslae", "Individueel", "Soneplekke", "Vangste"}));
    const Json& head = sheets[0].at("rows")[0];
    EXPECT_EQ(head[1].at("v"), "Span");
    EXPECT_EQ(head[2].at("v"), "Dag 1 Punte");
    EXPECT_EQ(head.back().at("v"), "Punte");
    const Json& first = sheets[0].at("rows")[1];
    // The weight is the second-to-last column of a team row; the last one is points.
    EXPECT_EQ(first[first.size() - 2].at("f"), "0.0");  // Massa (kg)

    // One list alone makes a workbook of that sheet.
    const std::string zones = out("sones.xlsx");
    // `--list zones` makes a workbook with that single sheet.
    ASSERT_EQ(runCli("export '" + file + "' --format xlsx --list zones -o '" + zones + "'").status, 0);
    const Json one = readBack("read_workbook.py", zones);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].at("name"), "Soneplekke");
}

// Each of the three lists is exported to its own CSV and compared field by field with the same
// expected rows as the workbook.
TEST_F(ExportCommand, CsvHoldsOneListAsTheResults) {
    const std::string file = recordFile(test::makeChampionship({.teams = 4}));
    const auto lists = expectedLists(results(file));
    for (const std::string list : {"teams", "individual", "zones"}) {
        SCOPED_TRACE(list);
        const std::string csv = out(list + ".csv");
        ASSERT_EQ(runCli("export '" + file + "' --format csv --list " + list + " --lang en -o '" + csv + "'")
                      .status,
                  0);
        const Json read = readBack("read_csv.py", csv);
        EXPECT_TRUE(read.at("bom").get<bool>());  // Excel reads UTF-8 only with it
        const Json& rows = read.at("rows");
        const std::vector<Row>& expected = lists.at(list);
        ASSERT_EQ(rows.size(), expected.size() + 1);
        const Json& head = rows[0];
        for (size_t r = 0; r < expected.size(); ++r) {
            ASSERT_EQ(rows[r + 1].size(), expected[r].size());
            for (size_t c = 0; c < expected[r].size(); ++c) {
                SCOPED_TRACE("row " + std::to_string(r + 1) + " column " + std::to_string(c));
                // Every CSV field comes back as text, so numbers are compared after `stod`.
                const std::string field = rows[r + 1][c];
                const Json& want = expected[r][c];
                // A null expected value must be an empty field.
                if (want.is_null()) {
                    EXPECT_EQ(field, "");
                } else if (want.is_string()) {
                    EXPECT_EQ(field, want.get<std::string>());
                } else if (head[c] == "Weight (kg)") {
                    // Always the rules' three decimals, as the results tab shows them.
                    ASSERT_EQ(field.size() - field.find('.'), 4u) << field;
                    // 0.00051 is just over half of 0.001, the most that rounding to three decimals
                    // can move a value.
                    EXPECT_NEAR(std::stod(field), want.get<double>(), 0.00051);
                } else {
                    EXPECT_NEAR(std::stod(field), want.get<double>(), 0.00051) << field;
                }
            }
        }
    }
}

// One team name that a spreadsheet would read as a formula, and one with a quote, a comma, a
// newline and non-ASCII letters that CSV quoting must carry through unchanged.
TEST_F(ExportCommand, NamesReachTheReaderAsTypedAndNeverAsFormulas) {
    CompetitionRecord record = test::makeChampionship({.teams = 3});
    const std::string formula = "=HYPERLINK(\"http://example.invalid\",\"klik\")";
    const std::string awkward = "Dam \"Oos\", Span\nTwee – ê";
    record.competition.teams[0].name = formula;
    record.competition.teams[1].name = awkward;
    const std::string file = recordFile(record);

    const std::string csv = out("teams.csv");
    ASSERT_EQ(runCli("export '" + file + "' --format csv --list teams -o '" + csv + "'").status, 0);
    std::set<std::string> csvNames;
    const Json read = readBack("read_csv.py", csv);
    // Column 1 of every row goes into the set, the head row included, so only membership is
    // checked.
    for (const Json& row : read.at("rows")) csvNames.insert(row[1].get<std::string>());
    // In the CSV, the formula-like name comes back with a leading apostrophe.
    EXPECT_TRUE(csvNames.count("'" + formula)) << "a spreadsheet would run the name";
    EXPECT_TRUE(csvNames.count(awkward));

    const std::string book = out("teams.xlsx");
    ASSERT_EQ(runCli("export '" + file + "' --format xlsx --list teams -o '" + book + "'").status, 0);
    std::set<std::string> bookNames;
    const Json sheets = readBack("read_workbook.py", book);
    // In the workbook, every name cell is a text cell and holds the name exactly as typed, with no
    // apostrophe.
    for (const Json& row : sheets[0].at("rows")) {
        EXPECT_EQ(row[1].at("t"), "s");  // a text cell, not a formula
        bookNames.insert(row[1].at("v").get<std::string>());
    }
    EXPECT_TRUE(bookNames.count(formula));
    EXPECT_TRUE(bookNames.count(awkward));
}

TEST_F(ExportCommand, WithoutADrawTheListsHaveTheirHeadsAlone) {
    // No catches, no sub-zones and no draw order leave nothing to place.
    CompetitionRecord record = test::makeChampionship({.teams = 2, .catches = false});
    for (CompetitionDay& day : record.competition.days) day.subZones.clear();
    record.competition.drawOrder.reset();
    const std::string file = recordFile(record);
    const std::string book = out("empty.xlsx");
    ASSERT_EQ(runCli("export '" + file + "' --format xlsx -o '" + book + "'").status, 0);
    const Json sheets = readBack("read_workbook.py", book);
    ASSERT_EQ(sheets.size(), 4u);
    // The individual, zone and catch sheets keep only their head rows; the team sheet is not
    // checked.
    EXPECT_EQ(sheets[1].at("rows").size(), 1u);  // nobody fished
    EXPECT_EQ(sheets[2].at("rows").size(), 1u);
    EXPECT_EQ(sheets[3].at("rows").size(), 1u);
}

// A write that fails must leave nothing behind, and a successful one must replace an existing file
// completely.
TEST_F(ExportCommand, AFailedWriteLeavesNoFileBehindAndAnEarlierFileWhole) {
    const std::string file = recordFile(test::makeChampionship({.teams = 2}));
    // A folder in the way: the rename fails after the whole file was written beside it.
    fs::create_directory(dir_ / "taken");
    // `leftovers` lists the test folder, plus any entry beside it whose name starts with the
    // folder's name and a dot, so stray files in either place are caught.
    const std::string parent = dir_.parent_path().string();
    auto leftovers = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
        for (const auto& entry : fs::directory_iterator(dir_.parent_path()))
            if (entry.path().filename().string().rfind(dir_.filename().string() + ".", 0) == 0)
                names.insert(entry.path().filename().string());
        return names;
    };
    const CliRun run = runCli("export '" + file + "' --format xlsx -o '" + (dir_ / "taken").string() + "'");
    // The command exits with 1 and names the path it could not write.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write " + (dir_ / "taken").string()), std::string::npos) << run.err;
    // Only the four entries present before the export remain: no partial or temporary file is
    // left.
    EXPECT_EQ(leftovers(),
              (std::set<std::string>{"read_csv.py", "read_workbook.py", "record.json", "taken"}));
    EXPECT_TRUE(fs::is_directory(dir_ / "taken"));

    // An export over an earlier one replaces it whole.
    const std::string csv = out("teams.csv");
    // An existing file with other content stands at the CSV target.
    std::ofstream(csv) << "old";
    ASSERT_EQ(runCli("export '" + file + "' --format csv --list teams -o '" + csv + "'").status, 0);
    // Three rows (the head and the two teams) show the old content is gone.
    EXPECT_EQ(readBack("read_csv.py", csv).at("rows").size(), 3u);
    EXPECT_EQ(leftovers().count("teams.csv"), 1u);
    // Five entries: the four earlier ones plus the new CSV, with nothing left over from writing
    // it.
    EXPECT_EQ(leftovers().size(), 5u);
}

}  // namespace
}  // namespace vb
