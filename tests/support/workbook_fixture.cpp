/*
 * Writes spreadsheet workbooks for tests with libxlsxwriter and packs or unpacks zip archives with
 * libzip. FixtureValue factories set a kind plus the fields that kind uses, and writeCell turns
 * each kind into the matching libxlsxwriter call. writeWorkbook writes each sheet's cells in row
 * order into a scratch file and reads the bytes back. When any cell holds an error, it unzips the
 * result, rewrites the worksheet XML and zips it again. FederationWorkbook::sheets places its
 * fields at fixed cell addresses, and championshipWorkbook fills one with repeatable data from a
 * fixed pseudo-random sequence.
 */
#include "workbook_fixture.h"

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "support/scratch.h"

namespace vb::test {
namespace fs = std::filesystem;

FixtureValue FixtureValue::boolean(bool b) {
    // Stored as 1 or 0 in number; writeCell writes a boolean cell from whether number is nonzero.
    FixtureValue v(b ? 1 : 0);
    v.kind = Kind::boolean;
    return v;
}

FixtureValue FixtureValue::formulaNumber(std::string formula, double cached) {
    FixtureValue v(cached);
    v.kind = Kind::formulaNumber;
    v.formula = std::move(formula);
    return v;
}

FixtureValue FixtureValue::formulaText(std::string formula, std::string cached) {
    FixtureValue v(std::move(cached));
    v.kind = Kind::formulaText;
    v.formula = std::move(formula);
    return v;
}

FixtureValue FixtureValue::rich(std::vector<std::string> runs) {
    // text stays empty; the content lives only in runs.
    FixtureValue v("");
    v.kind = Kind::richText;
    v.runs = std::move(runs);
    return v;
}

FixtureValue FixtureValue::error(std::string literal) {
    FixtureValue v(std::move(literal));
    v.kind = Kind::error;
    // A formula is needed so the cell can carry a stored result; text holds the error literal as
    // that result, and markErrorCells later turns the cell's type into an error.
    v.formula = "=1/0";
    return v;
}

FixtureValue FixtureValue::date(int year, int month, int day, int hour, int minute, int second) {
    // number is unused for dates; writeCell reads only dateTime.
    FixtureValue v(0);
    v.kind = Kind::date;
    v.dateTime = {year, month, day, hour, minute, second};
    return v;
}

namespace {

void check(lxw_error error, const std::string& what) {
    // Every libxlsxwriter status other than LXW_NO_ERROR becomes a runtime_error naming the step
    // and the library's message.
    if (error != LXW_NO_ERROR) throw std::runtime_error(what + ": " + lxw_strerror(error));
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeCell(lxw_workbook* wb, lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const FixtureValue& v,
               lxw_format* dateFormat, lxw_format* dateTimeFormat) {
    using K = FixtureValue::Kind;
    switch (v.kind) {
        case K::number:
            check(worksheet_write_number(ws, row, col, v.number, nullptr), "number");
            break;
        case K::text:
            check(worksheet_write_string(ws, row, col, v.text.c_str(), nullptr), "text");
            break;
        case K::boolean:
            // Any nonzero number writes TRUE.
            check(worksheet_write_boolean(ws, row, col, v.number != 0, nullptr), "boolean");
            break;
        case K::formulaNumber:
            check(worksheet_write_formula_num(ws, row, col, v.formula.c_str(), nullptr, v.number), "formula");
            break;
        case K::formulaText:
        // An error value goes down the string-formula path: its literal is written as the cached
        // text result.
        case K::error:
            check(worksheet_write_formula_str(ws, row, col, v.formula.c_str(), nullptr, v.text.c_str()),
                  "formula");
            break;
        case K::richText: {
            // A fresh bold format per rich-text cell; even-indexed runs are bold and odd ones
            // plain, e.g. runs {"a","b","c"} come out bold, plain, bold.
            lxw_format* bold = workbook_add_format(wb);
            format_set_bold(bold);
            std::vector<lxw_rich_string_tuple> tuples(v.runs.size());
            std::vector<lxw_rich_string_tuple*> list;
            for (size_t i = 0; i < v.runs.size(); ++i) {
                tuples[i].format = i % 2 == 0 ? bold : nullptr;
                // The library's field is a non-const char pointer; v.runs outlives the write call,
                // so the pointers stay valid while it reads them.
                tuples[i].string = const_cast<char*>(v.runs[i].c_str());
                list.push_back(&tuples[i]);
            }
            // The tuple list passed to worksheet_write_rich_string ends with a null pointer.
            list.push_back(nullptr);
            check(worksheet_write_rich_string(ws, row, col, list.data(), nullptr), "rich text");
            break;
        }
        case K::date: {
            const auto& t = v.dateTime;
            lxw_datetime dt{t[0], t[1], t[2], t[3], t[4], static_cast<double>(t[5])};
            // Any nonzero hour, minute or second picks the date-time format; date(2025, 3, 1) gets
            // "d mmmm yyyy" alone.
            bool hasTime = t[3] || t[4] || t[5];
            check(worksheet_write_datetime(ws, row, col, &dt, hasTime ? dateTimeFormat : dateFormat), "date");
            break;
        }
    }
}

// libxlsxwriter writes a formula's error result as text; Excel stores it as an error cell.
std::string markErrorCells(const std::string& sheetXml) {
    // Group 1 keeps the formula and the cached value, and only the type attribute is swapped, e.g.
    // t="str"><f>X</f><v>#N/A</v> becomes t="e"><f>X</f><v>#N/A</v>. Only the seven listed error
    // literals match.
    static const std::regex cell(
        R"re(t="str"(><f>[^<]*</f><v>#(?:NULL!|DIV/0!|VALUE!|REF!|NAME\?|NUM!|N/A)</v>))re");
    return std::regex_replace(sheetXml, cell, "t=\"e\"$1");
}

}  // namespace

std::string writeWorkbook(const std::vector<FixtureSheet>& sheets, const WorkbookOptions& options) {
    test::ScratchFolder dir("vb-workbook-");
    // The extension follows macroEnabled, since a workbook carrying a VBA project is written as
    // .xlsm.
    fs::path file = dir.path() / (options.macroEnabled ? "fixture.xlsm" : "fixture.xlsx");
    lxw_workbook_options opts{};
    // inlineStrings selects libxlsxwriter's constant-memory mode, which writes strings inline
    // instead of in a shared-string table.
    opts.constant_memory = options.inlineStrings ? LXW_TRUE : LXW_FALSE;
    std::string tmp = dir.path().string();
    // tmpdir points into tmp, which must stay alive until workbook_close; both live in this scope.
    opts.tmpdir = tmp.data();
    lxw_workbook* wb = workbook_new_opt(file.string().c_str(), &opts);
    if (!wb) throw std::runtime_error("cannot create a workbook");
    lxw_format* dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "d mmmm yyyy");
    lxw_format* dateTimeFormat = workbook_add_format(wb);
    format_set_num_format(dateTimeFormat, "d mmmm yyyy hh:mm");
    // Set once any sheet has an error-kind cell; only then is the zip rewritten after closing.
    bool hasErrors = false;
    for (const auto& sheet : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.name.c_str());
        if (!ws) throw std::runtime_error("cannot add sheet " + sheet.name);
        // Row by row, as the constant-memory mode requires.
        std::vector<std::tuple<lxw_row_t, lxw_col_t, const FixtureValue*>> cells;
        for (const auto& [address, value] : sheet.cells) {
            // lxw_name_to_row and lxw_name_to_col parse an address such as "B36" into zero-based
            // row and column.
            cells.emplace_back(lxw_name_to_row(address.c_str()), lxw_name_to_col(address.c_str()), &value);
            hasErrors = hasErrors || value.kind == FixtureValue::Kind::error;
        }
        // The map orders addresses as strings, so "A10" comes before "A2" and "AA1" before "B1".
        // Sorting the (row, column) tuples restores row-then-column order.
        std::sort(cells.begin(), cells.end());
        for (const auto& [row, col, value] : cells)
            writeCell(wb, ws, row, col, *value, dateFormat, dateTimeFormat);
    }
    if (options.macroEnabled) {
        fs::path vba = dir.path() / "vbaProject.bin";
        // The library is given this file by path, so it has to exist before
        // workbook_add_vba_project.
        std::ofstream(vba, std::ios::binary) << "fixture VBA project placeholder";
        check(workbook_add_vba_project(wb, vba.string().c_str()), "VBA project");
    }
    // The file is only written out at close, so errors from writing show up here.
    check(workbook_close(wb), "writing the workbook");
    std::string bytes = readBytes(file);
    // Without error cells the bytes go back exactly as libxlsxwriter wrote them.
    if (!hasErrors) return bytes;
    auto parts = readZip(bytes);
    for (auto& [name, content] : parts)
        if (name.rfind("xl/worksheets/", 0) == 0) content = markErrorCells(content);
    return writeZip(parts);
}

std::string writeZip(const std::map<std::string, std::string>& parts) {
    zip_error_t error;
    zip_error_init(&error);
    // An empty growable in-memory source; ZIP_TRUNCATE opens it as a new, empty archive.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* za = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    if (!za) throw std::runtime_error(std::string("zip: ") + zip_error_strerror(&error));
    // zip_close releases the archive's source, so an extra reference keeps the buffer alive for
    // reading the finished archive back below.
    zip_source_keep(buffer);
    for (const auto& [name, content] : parts) {
        // With freep 0 the source points at content without taking it, so parts must stay alive
        // until zip_close, which holds since it is the caller's argument.
        zip_source_t* s = zip_source_buffer(za, content.data(), content.size(), 0);
        if (!s || zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8) < 0) {
            // zip_file_add takes the source only on success, so on failure it is freed here.
            zip_source_free(s);
            throw std::runtime_error(std::string("zip: ") + zip_strerror(za));
        }
    }
    if (zip_close(za) < 0) throw std::runtime_error(std::string("zip: ") + zip_strerror(za));
    zip_stat_t st;
    std::string out;
    // The whole archive is read in one call using the stat size; a failed stat, open or read
    // leaves out empty.
    if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
        out.resize(st.size);
        zip_int64_t n = zip_source_read(buffer, out.data(), st.size);
        out.resize(n < 0 ? 0 : static_cast<size_t>(n));
        zip_source_close(buffer);
    }
    // Drops the reference taken by zip_source_keep.
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

std::map<std::string, std::string> readZip(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The source wraps bytes without owning them, so bytes must outlive zip_discard below.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY, &error) : nullptr;
    if (!za) throw std::runtime_error(std::string("zip: ") + zip_error_strerror(&error));
    std::map<std::string, std::string> parts;
    // Entries are keyed by name, so a later entry with a repeated name replaces the earlier one in
    // the result.
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        std::string content(st.size, '\0');
        zip_fread(f, content.data(), st.size);
        zip_fclose(f);
        parts[st.name] = std::move(content);
    }
    // Closes the read-only archive without writing anything back.
    zip_discard(za);
    zip_error_fini(&error);
    return parts;
}

std::string scoreCardSheet(int day) {
    // Day 2 gives "Telkaart, Dag 2".
    return "Telkaart, Dag " + std::to_string(day);
}

namespace {

// Column headings (texts the import never reads) along one row.
void headings(FixtureSheet& sheet, int row,
              std::initializer_list<std::pair<const char*, const char*>> texts) {
    for (const auto& [column, text] : texts) sheet.set(column, row, text);
}

}  // namespace

std::vector<FixtureSheet> FederationWorkbook::sheets() const {
    // Yes/no values are written as text cells, "Ja" or "Nee", not as booleans.
    auto yes = [](bool b) { return FixtureValue(b ? "Ja" : "Nee"); };
    std::vector<FixtureSheet> out;

    FixtureSheet intro{"Instruksies", {}};
    intro.set("A1", "Vul die geel selle in. Moenie formules oorskryf nie.");
    out.push_back(intro);

    FixtureSheet details{kDetailsSheet, {}};
    details.set("B2", "SAVOF OEWERHENGEL KOMPETISIE");
    // Each field goes in column C of its row only when set, while its label in column B below is
    // always written.
    const std::pair<const char*, const std::string*> headed[] = {
        {"5", &level}, {"7", &classText}, {"9", &dates}, {"11", &venue}};
    for (const auto& [row, value] : headed)
        if (!value->empty()) details.set(std::string("C") + row, *value);
    for (const auto& [row, label] : {std::pair{5, "Vlak"}, {7, "Klas"}, {9, "Datums"}, {11, "Plek"}})
        details.set("B", row, label);
    // At most three organisers, in B14, B16 and B18.
    for (size_t i = 0; i < organisers.size() && i < 3; ++i)
        details.set("B", 14 + 2 * static_cast<int>(i), organisers[i]);
    if (!chief.empty()) details.set("C21", chief);
    if (!control.empty()) details.set("C23", control);
    // At most four zone officials, in C25, C27, C29 and C31.
    for (size_t i = 0; i < zoneOfficials.size() && i < 4; ++i)
        details.set("C", 25 + 2 * static_cast<int>(i), zoneOfficials[i]);
    if (!computer.empty()) details.set("C33", computer);
    headings(details, 35, {{"B", "Span"}, {"G", "POC Dag 1"}, {"I", "POC Dag 2"}, {"K", "POC Dag 3"}});
    for (size_t i = 0; i < teams.size() && i < 21; ++i) {
        int row = 36 + 2 * static_cast<int>(i);
        details.set("B", row, teams[i].name);
        details.set("G", row, yes(teams[i].bonus[0]));
        details.set("I", row, yes(teams[i].bonus[1]));
        details.set("K", row, yes(teams[i].bonus[2]));
    }
    out.push_back(details);

    FixtureSheet people{kAnglersSheet, {}};
    headings(people, 9,
             {{"I", "Lid No"}, {"J", "Naam"}, {"L", "Helper"}, {"N", "Span"}, {"O", "Genomineer"}});
    // One row per angler from row 10; the cap of 250 ends on row 259.
    for (size_t i = 0; i < anglers.size() && i < 250; ++i) {
        const auto& a = anglers[i];
        int row = 10 + static_cast<int>(i);
        people.set("I", row, static_cast<double>(a.affiliationNo));
        people.set("J", row, a.name);
        if (a.helperRating) people.set("L", row, *a.helperRating);
        if (!a.team.empty()) people.set("N", row, a.team);
        if (a.nominated) people.set("O", row, "Ja");
    }
    out.push_back(people);

    FixtureSheet stats{kStatisticsSheet, {}};
    headings(stats, 7, {{"C", "Lid No"}, {"M", "Straf Dag 1"}, {"Q", "Straf Dag 2"}, {"X", "Straf Dag 3"}});
    for (size_t i = 0; i < anglers.size() && i < 330; ++i) {
        int row = 8 + static_cast<int>(i);
        auto no = anglers[i].affiliationNo;
        // Statistics row 8+i repeats angler row 10+i through a formula whose cached result is the
        // value itself, e.g. i = 0 puts "='Spanne & Pennommers'!I10" in C8 with that affiliation
        // number.
        stats.set("C", row,
                  FixtureValue::formulaNumber("='Spanne & Pennommers'!I" + std::to_string(10 + i),
                                              static_cast<double>(no)));
        stats.set(
            "D", row,
            FixtureValue::formulaText("='Spanne & Pennommers'!J" + std::to_string(10 + i), anglers[i].name));
        const char* cols[] = {"M", "Q", "X"};
        for (int d = 1; d <= 3; ++d) {
            // A missing (day, affiliation) entry is written as 0 penalty points in that day's
            // column (M, Q or X).
            auto p = anglerPenalties.find({d, no});
            stats.set(cols[d - 1], row, p == anglerPenalties.end() ? 0.0 : p->second);
        }
    }
    out.push_back(stats);

    FixtureSheet results{kTeamResultsSheet, {}};
    results.set("B8", "Span");
    for (size_t i = 0; i < teams.size() && i < 21; ++i) {
        int row = 9 + static_cast<int>(i);
        // Results row 9+i points at the details row 36+2i used above, e.g. i = 2 puts a formula
        // for B40 into B11.
        results.set("B", row,
                    FixtureValue::formulaText("='Kompetisie Besonderhede'!B" + std::to_string(36 + 2 * i),
                                              teams[i].name));
        const char* cols[] = {"Y", "AX", "BY"};
        for (int d = 1; d <= 3; ++d) {
            auto p = teamPenalties.find({d, teams[i].name});
            results.set(cols[d - 1], row, p == teamPenalties.end() ? 0.0 : p->second);
        }
    }
    out.push_back(results);

    for (int d = 1; d <= 3; ++d) {
        FixtureSheet card{scoreCardSheet(d), {}};
        card.set("B2", "TELKAART DAG " + std::to_string(d));
        headings(card, 12, {{"B", "Pen"}, {"E", "Lid No"}, {"G", "Geelvis"}, {"I", "Ander"}});
        // Pegs start on row 13, one row each; a peg with an empty label leaves its row blank but
        // still moves row on.
        int row = 13;
        for (const auto& peg : scoreCards[static_cast<size_t>(d - 1)]) {
            if (!peg.label.empty()) {
                std::string r = std::to_string(row);
                card.set("B", row, peg.label);
                card.set("E", row,
                         FixtureValue::formulaNumber("=IFERROR(VLOOKUP(C" + r + ",Trekking,2,0),0)",
                                                     static_cast<double>(peg.affiliationNo)));
                card.set("G", row, peg.yellowFish);
                card.set("H", row, peg.yellowKg);
                card.set("I", row, peg.otherFish);
                card.set("J", row, peg.otherKg);
                // The workbook's own sums: never read by the import.
                card.set("K", row,
                         FixtureValue::formulaNumber("=G" + r + "+I" + r, peg.yellowFish + peg.otherFish));
                card.set("L", row,
                         FixtureValue::formulaNumber("=H" + r + "+J" + r, peg.yellowKg + peg.otherKg));
                // Points are ten per fish and ten per kilogram, e.g. 3 yellow and 1 other fish
                // weighing 1.2 and 0.4 kg give 40 + 16 = 56.
                card.set("M", row,
                         FixtureValue::formulaNumber(
                             "=K" + r + "*10+L" + r + "*10",
                             (peg.yellowFish + peg.otherFish) * 10 + (peg.yellowKg + peg.otherKg) * 10));
            }
            ++row;
        }
        // row is one past the last card row, so one blank row comes before the total, e.g. pegs on
        // 13 and 14 put "Totaal" in B16.
        card.set("B", row + 1, "Totaal");
        out.push_back(card);
    }

    // The heaviest-fish sheet is added only when species names are set.
    if (heaviestSpecies) {
        FixtureSheet heavy{kHeaviestSheet, {}};
        heavy.set("B6", "Swaarste vis per spesie");
        const char* cols[] = {"E", "F", "G", "H", "I", "J", "K"};
        // Species names go across row 7 in E to K; empty names leave their cell empty.
        for (int c = 0; c < 7; ++c)
            if (!(*heaviestSpecies)[static_cast<size_t>(c)].empty())
                heavy.set(cols[c], 7, (*heaviestSpecies)[static_cast<size_t>(c)]);
        // At most 17 fish, rows 9 to 25; only weights above zero are written.
        for (size_t i = 0; i < heavyFish.size() && i < 17; ++i) {
            int row = 9 + static_cast<int>(i);
            heavy.set("B", row, static_cast<double>(heavyFish[i].affiliationNo));
            for (int c = 0; c < 7; ++c)
                if (heavyFish[i].weightKg[static_cast<size_t>(c)] > 0)
                    heavy.set(cols[c], row, heavyFish[i].weightKg[static_cast<size_t>(c)]);
        }
        out.push_back(heavy);
    }
    return out;
}

namespace {

// A fixed sequence, so that every run writes the same workbook.
struct Sequence {
    std::uint32_t state = 20250301;
    std::uint32_t next() {
        // Unsigned arithmetic wraps modulo 2^32; next returns the top 24 bits of the new state.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // n must be positive; the result lies in 0 to n-1.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

// Twenty-one names, one for each team sheets() can write.
const char* const kTeamNames[] = {
    "Gauteng A",       "Gauteng B",    "Gauteng C",    "Noordwes A", "Noordwes B",   "Vrystaat A",
    "Vrystaat B",      "Mpumalanga A", "Mpumalanga B", "Limpopo A",  "Limpopo B",    "KwaZulu-Natal A",
    "KwaZulu-Natal B", "Oos-Kaap A",   "Wes-Kaap A",   "Wes-Kaap B", "Noord-Kaap A", "Boland A",
    "Suid-Kaap A",     "Karoo A",      "Magte A"};

}  // namespace

FederationWorkbook championshipWorkbook(int teamCount) {
    constexpr int kZones = 6, kShift = 2, kMaxSubZone = 7;
    const char* zoneLetters = "ABCDEF";
    FederationWorkbook wb;
    wb.level = "SA Kampioenskappe";
    wb.classText = "Seniors A&B";
    wb.dates = "1-3 Maart 2025";
    wb.venue = "Vaaldam";
    wb.organisers = {"Gauteng Oewerhengel", "Vaal Hengelklub"};
    wb.chief = "J. van der Merwe";
    wb.control = "P. Nel";
    wb.zoneOfficials = {"A. Botha", "S. Dlamini", "K. Pretorius", "M. Naidoo"};
    wb.computer = "L. Steyn";
    Sequence rnd;

    // Numbers stay distinct while slot is below 10, e.g. team 3 slot 2 gives 10033 and that team's
    // reserve (slot 6) gives 10037.
    auto affiliation = [](int team, int slot) { return std::int64_t{10000} + team * 10 + slot + 1; };
    for (int t = 0; t < teamCount; ++t) {
        // Teams past the 21 named ones are called "Span N", though sheets() writes only the first
        // 21.
        std::string name = t < 21 ? kTeamNames[t] : "Span " + std::to_string(t + 1);
        // Each bonus is true for one draw in three. Braced initialisers evaluate left to right,
        // and every later value depends on the number and order of draws, so adding or moving a
        // draw changes all following data.
        wb.teams.push_back({name, {rnd.below(3) == 0, rnd.below(3) == 0, rnd.below(3) == 0}});
        for (int z = 0; z < kZones; ++z)
            wb.anglers.push_back({affiliation(t, z), name + " hengelaar " + std::to_string(z + 1), name,
                                  std::nullopt, z == 0});
        // Teams 0, 3, 6 and so on get a reserve in slot 6.
        if (t % 3 == 0)
            wb.anglers.push_back({affiliation(t, 6), name + " reserwe", name, std::nullopt, false});
    }
    // These two penalties assume at least four teams, since they use team 3 and teams[1].
    wb.anglerPenalties[{2, affiliation(3, 2)}] = 5;
    wb.teamPenalties[{3, wb.teams[1].name}] = 10;

    // Sub-zone sizes as the draw makes them: nearly equal, larger first.
    int count = (teamCount + kMaxSubZone - 1) / kMaxSubZone;
    // For 21 teams, count = 3, size = 7 and big = 3, giving 7, 7, 7. For 16 teams, count = 3, size
    // = 6 and big = 1, giving 6, 5, 5.
    int size = (teamCount + count - 1) / count;
    int big = teamCount - count * (size - 1);

    for (int d = 1; d <= 3; ++d) {
        auto& card = wb.scoreCards[static_cast<size_t>(d - 1)];
        for (int zi = 0; zi < kZones; ++zi) {
            std::vector<int> order(static_cast<size_t>(teamCount));
            for (int t = 0; t < teamCount; ++t) order[static_cast<size_t>(t)] = t;
            // A shuffle per day and zone decides which team stands on which peg.
            for (int i = teamCount - 1; i > 0; --i)
                std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(rnd.below(i + 1))]);
            // The angler whose start zone rotates into this zone today.
            int startSlot = ((zi - (d - 1) * kShift) % kZones + kZones) % kZones;
            int position = 0;
            for (int s = 0; s < count; ++s) {
                int pegs = s < big ? size : size - 1;
                for (int p = 0; p < pegs; ++p, ++position) {
                    int team = order[static_cast<size_t>(position)];
                    std::int64_t no = affiliation(team, startSlot);
                    // On day 2 in zone A, team 0's slot-4 angler (10005) is replaced by its
                    // reserve (10007).
                    if (d == 2 && team == 0 && zi == 0) no = affiliation(0, 6);  // the reserve stands in
                    // Up to 10 yellow and 3 other fish. Kilograms are rounded to grams, from 0.300
                    // to 0.699 kg per yellow fish, e.g. 4 fish with a draw of 250 give 4 × 550 /
                    // 1000 = 2.2 kg.
                    double yf = rnd.below(11), of = rnd.below(4);
                    std::string label(1, zoneLetters[zi]);
                    // Labels count on across a zone's sub-zones, e.g. the eighth peg of zone B is
                    // "B8".
                    label += std::to_string(position + 1);
                    card.push_back({label, no, yf, std::round(yf * (300 + rnd.below(400))) / 1000.0, of,
                                    std::round(of * (200 + rnd.below(900))) / 1000.0});
                }
                // A sub-zone after the first that is one peg short gets an "x" filler row with no
                // angler.
                if (s > 0 && pegs < size) card.push_back({"x", 0});
                // An empty-label row closes each sub-zone.
                card.push_back({""});
            }
        }
    }

    wb.heaviestSpecies = std::array<std::string, 7>{"Kleinbekgeelvis", "Grootbekgeelvis", "Karp",  "Baber",
                                                    "Moddervis",       "Blou kurper",     "Paling"};
    // Twelve heavy fish, fish i for team i's slot i mod 6 under species i mod 7, weighing 1.000 to
    // 5.999 kg.
    for (int i = 0; i < 12; ++i) {
        FixtureHeavyFish h{affiliation(i, i % kZones), {}};
        h.weightKg[static_cast<size_t>(i % 7)] = 1.0 + rnd.below(5000) / 1000.0;
        wb.heavyFish.push_back(h);
    }
    return wb;
}

}  // namespace vb::test
