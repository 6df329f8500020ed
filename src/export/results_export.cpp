/*
 * Turns a competition record and its computed results into export sheets, one per list (team
 * standings, individual standings, zone slots, catches), and writes those sheets as CSV text or as
 * an xlsx workbook. SheetBuilder fills one ExportSheet per call to build. It takes the days from
 * the record and the standings and slots from the results, and resolves names through Names.
 * csvText escapes each cell for spreadsheets. xlsxBytes writes the workbook to a temporary file
 * through libxlsxwriter and reads it back, and writeFileWhole stores bytes under a path by way of
 * a sibling file and a rename.
 */
#include "export/results_export.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <unordered_map>

#include "model/vocabulary.h"
#include "text/messages.h"
#include "text/number_format.h"

namespace vb {
namespace {

// exportListName indexes this array by ExportList's integer value, so these names have to stay in
// the enumerators' order.
constexpr std::string_view kListNames[] = {"teams", "individual", "zones", "catches"};

// Names as the results show them: the name, else the id; no team is an empty text.
class Names {
  public:
    // Keeps pointers into the competition's teams and anglers, so the competition must outlive
    // this object and its lists must not change meanwhile; with duplicate ids, emplace keeps the
    // first.
    explicit Names(const Competition& competition) {
        for (const Team& team : competition.teams) teams_.emplace(team.id, &team.name);
        for (const Angler& angler : competition.anglers) anglers_.emplace(angler.id, &angler.name);
    }
    // A missing team id gives an empty text; an unknown id or an empty name gives the id itself.
    std::string team(const std::optional<IdText>& id) const {
        if (!id) return {};
        auto it = teams_.find(id->view());
        return it != teams_.end() && !it->second->empty() ? *it->second : id->str();
    }
    std::string angler(std::string_view id) const {
        auto it = anglers_.find(id);
        return it != anglers_.end() && !it->second->empty() ? *it->second : std::string(id);
    }

  private:
    std::unordered_map<std::string_view, const std::string*> teams_;
    std::unordered_map<std::string_view, const std::string*> anglers_;
};

template <class T>
std::vector<const T*> byPosition(const std::vector<T>& items) {
    std::vector<const T*> sorted;
    for (const T& item : items) sorted.push_back(&item);
    // stable_sort keeps tied items in input order: positions 2, 1, 2 come out as the 1, then the
    // two 2s as they stood.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const T* a, const T* b) { return a->position < b->position; });
    return sorted;
}

class SheetBuilder {
  public:
    // Holds references to the record, results and language, so it must not outlive them;
    // exportSheet makes a fresh builder for each sheet.
    SheetBuilder(const CompetitionRecord& record, const Results& results, const std::string& lang)
        : record_(record),
          results_(results),
          rules_(viewRules(record.rules)),
          names_(record.competition),
          lang_(lang) {}

    // The finished sheet is moved out, so each builder can build only once.
    ExportSheet build(ExportList list) {
        sheet_.weightDecimals = rules_.weightDecimals;
        switch (list) {
            case ExportList::teams:
                teams();
                break;
            case ExportList::individual:
                individual();
                break;
            case ExportList::zones:
                zones();
                break;
            case ExportList::catches:
                catches();
                break;
        }
        return std::move(sheet_);
    }

  private:
    std::string text(std::string_view key) const { return translate(key, lang_); }
    std::string dayHead(int day, std::string_view key = {}) const {
        std::string head = text("day") + " " + std::to_string(day);
        if (!key.empty()) head += " " + text(key);
        return head;
    }
    void heads(std::initializer_list<std::string_view> keys) {
        for (std::string_view key : keys) sheet_.columns.push_back(text(key));
    }

    // The columns are position and team, then two per competition day, then the three totals: 3
    // days give 2 + 6 + 3 = 11 columns.
    void teams() {
        sheet_.name = text("teamResults");
        heads({"position", "team"});
        for (const CompetitionDay& day : record_.competition.days) {
            sheet_.columns.push_back(dayHead(day.day, "points"));
            sheet_.columns.push_back(dayHead(day.day, "position"));
        }
        heads({"fish", "weight", "points"});
        for (const TeamResult* team : byPosition(results_.teams)) {
            std::vector<ExportCell> row{ExportCell::ofNumber(team->position),
                                        ExportCell::ofText(names_.team(team->teamId))};
            for (std::size_t d = 0; d < record_.competition.days.size(); ++d) {
                // A team with fewer day results than the competition has days gets two empty cells
                // for each missing day, so the totals stay under their headings.
                if (d < team->days.size()) {
                    row.push_back(ExportCell::ofNumber(team->days[d].points));
                    row.push_back(ExportCell::ofNumber(team->days[d].position));
                } else {
                    row.insert(row.end(), 2, ExportCell{});
                }
            }
            row.push_back(ExportCell::ofNumber(team->totalFish));
            row.push_back(ExportCell::ofWeight(team->totalWeightKg));
            row.push_back(ExportCell::ofNumber(team->totalPoints));
            sheet_.rows.push_back(std::move(row));
        }
    }

    // The columns are position, angler and team, then three per day, then the totals: 2 days give
    // 3 + 6 + 3 = 12 columns.
    void individual() {
        sheet_.name = text("individual");
        heads({"position", "angler", "team"});
        for (const CompetitionDay& day : record_.competition.days) {
            sheet_.columns.push_back(dayHead(day.day, "peg"));
            sheet_.columns.push_back(dayHead(day.day, "points"));
            sheet_.columns.push_back(dayHead(day.day, "penalty"));
        }
        heads({"fish", "weight", "points"});
        for (const AnglerResult* angler : byPosition(results_.anglers)) {
            if (!angler->fished) continue;  // never had a peg: not in the results
            std::vector<ExportCell> row{ExportCell::ofNumber(angler->position),
                                        ExportCell::ofText(names_.angler(angler->anglerId)),
                                        ExportCell::ofText(names_.team(angler->teamId))};
            for (std::size_t d = 0; d < record_.competition.days.size(); ++d) {
                if (d < angler->days.size()) {
                    const AnglerDayResult& day = angler->days[d];
                    row.push_back(day.peg ? ExportCell::ofText(*day.peg) : ExportCell{});
                    row.push_back(ExportCell::ofNumber(day.points));
                    row.push_back(ExportCell::ofNumber(day.penalty));
                } else {
                    // Three empty cells per missing day keep the later cells in line with their
                    // headings.
                    row.insert(row.end(), 3, ExportCell{});
                }
            }
            row.push_back(ExportCell::ofNumber(angler->totalFish));
            row.push_back(ExportCell::ofWeight(angler->totalWeightKg));
            row.push_back(ExportCell::ofNumber(angler->totalPoints));
            sheet_.rows.push_back(std::move(row));
        }
    }

    // The slots that an angler fished, day by day in the order of the competition's days.
    template <class Visit>
    void anglerSlots(Visit visit) const {
        // Days without a slot list in the results are skipped. Within a day, slots keep the
        // results' order, and only angler slots with an angler id reach visit, which slotCells
        // relies on when it dereferences anglerId.
        for (const CompetitionDay& day : record_.competition.days) {
            auto slots = results_.slots.find(day.day);
            if (slots == results_.slots.end()) continue;
            for (const SlotResult& slot : slots->second)
                if (slot.kind == SlotKind::angler && slot.anglerId) visit(day.day, slot);
        }
    }

    // The six leading cells that zones and catches share, matching their first six headings.
    std::vector<ExportCell> slotCells(int day, const SlotResult& slot) const {
        return {ExportCell::ofNumber(day),
                ExportCell::ofText(slot.zone),
                ExportCell::ofNumber(slot.subZone),
                ExportCell::ofText(slot.peg),
                ExportCell::ofText(names_.angler(*slot.anglerId)),
                ExportCell::ofText(names_.team(slot.teamId))};
    }

    void zones() {
        sheet_.name = text("exportZones");
        heads({"day", "zone", "subZone", "peg", "angler", "team", "fish", "weight", "catchPoints", "adjusted",
               "position", "zonePoints"});
        anglerSlots([this](int day, const SlotResult& slot) {
            std::vector<ExportCell> row = slotCells(day, slot);
            row.push_back(ExportCell::ofNumber(slot.fish));
            row.push_back(ExportCell::ofWeight(slot.weightKg));
            row.push_back(ExportCell::ofNumber(slot.catchPoints));
            row.push_back(ExportCell::ofNumber(slot.adjustedCatchPoints));
            // A slot without a position gets an empty cell rather than 0.
            row.push_back(slot.position ? ExportCell::ofNumber(*slot.position) : ExportCell{});
            row.push_back(ExportCell::ofNumber(slot.zonePoints));
            sheet_.rows.push_back(std::move(row));
        });
    }

    // One row per angler and day, or per catch group when the score cards have a column per group.
    void catches() {
        sheet_.name = text("exportCatches");
        const bool perGroup = usesGroupColumns(rules_);
        heads({"day", "zone", "subZone", "peg", "angler", "team"});
        if (perGroup) heads({"species"});
        heads({"fish", "weight"});
        anglerSlots([this, perGroup](int day, const SlotResult& slot) {
            if (!perGroup) {
                std::vector<ExportCell> row = slotCells(day, slot);
                row.push_back(ExportCell::ofNumber(slot.fish));
                row.push_back(ExportCell::ofWeight(slot.weightKg));
                sheet_.rows.push_back(std::move(row));
                return;
            }
            // Rebuilds a catch entry from the slot's totals and group catches so that groupCatch
            // can split it. Each rule group then gives one row with its share, in the rules' group
            // order, so 4 groups give 4 rows per slot.
            const CatchEntry entry{static_cast<int>(slot.fish), slot.weightKg, slot.groups, {}};
            for (const CatchGroup& group : rules_.groups) {
                const GroupCatch share = groupCatch(rules_, &entry, group.id);
                std::vector<ExportCell> row = slotCells(day, slot);
                row.push_back(ExportCell::ofText(speciesDisplayName(group.name, lang_)));
                row.push_back(ExportCell::ofNumber(share.fish));
                row.push_back(ExportCell::ofWeight(share.weightKg));
                sheet_.rows.push_back(std::move(row));
            }
        });
    }

    const CompetitionRecord& record_;
    const Results& results_;
    const RuleView rules_;
    const Names names_;
    const std::string& lang_;
    ExportSheet sheet_;
};

std::string csvField(const ExportCell& cell, int weightDecimals) {
    // Empty cells become empty fields. Numbers go through formatNumber, and weights through
    // formatWeight with the sheet's decimals; only text needs guarding and quoting.
    switch (cell.kind) {
        case ExportCell::Kind::empty:
            return {};
        case ExportCell::Kind::number:
            return formatNumber(cell.number, 3);
        case ExportCell::Kind::weight:
            return formatWeight(cell.number, weightDecimals);
        case ExportCell::Kind::text:
            break;
    }
    std::string text = cell.text;
    // A spreadsheet opening the file would run a name such as "=HYPERLINK(…)" as a formula.
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        text.insert(0, "'");
    // Text is quoted only when it holds a comma, a quote, a CR or an LF, and its inner quotes are
    // doubled: a,b"c becomes "a,b""c".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + '"';
}

// Joins fields that csvField has already escaped, separated by commas and ended by CRLF; an empty
// list gives just CRLF.
std::string csvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + fields[i];
    return line + "\r\n";
}

// A name no other export in this or another process picks at the same time.
std::filesystem::path uniqueBeside(const std::filesystem::path& path, std::string_view suffix) {
    // Each thread has its own generator, seeded once from random_device, so threads never share
    // its state.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char tag[17];
    std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(random()));
    std::filesystem::path name = path;
    // The tag goes after the whole name, in the same directory: out.csv with the suffix .part
    // becomes out.csv.<16 hex digits>.part.
    name += std::string(".") + tag + std::string(suffix);
    return name;
}

std::string weightFormat(int decimals) {
    // 2 decimals give the number format 0.00; 0 or fewer give 0.
    return decimals > 0 ? "0." + std::string(static_cast<std::size_t>(decimals), '0') : "0";
}

void writeWorkbook(const std::vector<ExportSheet>& sheets, const std::string& path) {
    lxw_workbook* workbook = workbook_new(path.c_str());
    if (!workbook) throw std::runtime_error("cannot make a workbook at " + path);
    lxw_format* head = workbook_add_format(workbook);
    format_set_bold(head);
    // One format per distinct decimals value, made on first use and shared by every sheet with
    // that value; operator[] first inserts null, which the check below replaces with a new format.
    std::unordered_map<int, lxw_format*> weights;
    for (const ExportSheet& sheet : sheets) {
        lxw_format*& weight = weights[sheet.weightDecimals];
        if (!weight) {
            weight = workbook_add_format(workbook);
            format_set_num_format(weight, weightFormat(sheet.weightDecimals).c_str());
        }
        lxw_worksheet* worksheet = workbook_add_worksheet(workbook, sheet.name.c_str());
        if (!worksheet) {
            // Closing before throwing releases the workbook handle.
            workbook_close(workbook);
            throw std::runtime_error("cannot add the sheet " + sheet.name);
        }
        for (std::size_t c = 0; c < sheet.columns.size(); ++c) {
            const auto column = static_cast<lxw_col_t>(c);
            worksheet_write_string(worksheet, 0, column, sheet.columns[c].c_str(), head);
            // The width is the heading's byte count plus 2, but at least 8: a 10-byte heading gets
            // 12.
            const double width = std::max<double>(8, static_cast<double>(sheet.columns[c].size()) + 2);
            worksheet_set_column(worksheet, column, column, width, nullptr);
        }
        // Freezes the first row so the headings stay visible while scrolling.
        worksheet_freeze_panes(worksheet, 1, 0);
        for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
            // Data rows start at row 1, below the headings.
            const auto row = static_cast<lxw_row_t>(r + 1);
            for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
                const ExportCell& cell = sheet.rows[r][c];
                const auto column = static_cast<lxw_col_t>(c);
                switch (cell.kind) {
                    // Empty cells are left unwritten.
                    case ExportCell::Kind::empty:
                        break;
                    case ExportCell::Kind::text:
                        worksheet_write_string(worksheet, row, column, cell.text.c_str(), nullptr);
                        break;
                    case ExportCell::Kind::number:
                        worksheet_write_number(worksheet, row, column, cell.number, nullptr);
                        break;
                    case ExportCell::Kind::weight:
                        worksheet_write_number(worksheet, row, column, cell.number, weight);
                        break;
                }
            }
        }
    }
    // The file is produced at close, so only this result tells whether the workbook was written.
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR)
        throw std::runtime_error("cannot write the workbook: " + std::string(lxw_strerror(error)));
}

}  // namespace

std::string_view exportListName(ExportList list) {
    return kListNames[static_cast<int>(list)];
}

std::optional<ExportList> exportListNamed(std::string_view name) {
    // A linear search over kExportLists; an unknown name gives nothing.
    for (ExportList list : kExportLists)
        if (exportListName(list) == name) return list;
    return std::nullopt;
}

ExportSheet exportSheet(const CompetitionRecord& record, const Results& results, ExportList list,
                        const std::string& lang) {
    return SheetBuilder(record, results, lang).build(list);
}

std::string csvText(const ExportSheet& sheet) {
    std::string text = "\xEF\xBB\xBF";  // the byte-order mark that makes Excel read UTF-8
    // Headings come first, then each row, with every cell escaped by csvField using the sheet's
    // weight decimals.
    text += csvLine(sheet.columns);
    for (const std::vector<ExportCell>& row : sheet.rows) {
        std::vector<std::string> fields;
        fields.reserve(row.size());
        for (const ExportCell& cell : row) fields.push_back(csvField(cell, sheet.weightDecimals));
        text += csvLine(fields);
    }
    return text;
}

std::string xlsxBytes(const std::vector<ExportSheet>& sheets) {
    // libxlsxwriter writes only to a file.
    const std::filesystem::path path =
        uniqueBeside(std::filesystem::temp_directory_path() / "vangbord-export", ".xlsx");
    // Removes the temporary file on every exit, including throws from writeWorkbook and from the
    // read-back; path is declared first, so the reference the guard holds outlives the guard.
    struct Remove {
        const std::filesystem::path& path;
        ~Remove() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } remove{path};
    writeWorkbook(sheets, path.string());
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that fails to open leaves the stream failed without end-of-file, and that is
    // reported; reaching the end alone is not an error.
    if (!in && !in.eof()) throw std::runtime_error("cannot read the workbook back from " + path.string());
    return bytes;
}

void writeFileWhole(const std::string& path, std::string_view bytes) {
    const std::filesystem::path target(path);
    // Writes to a sibling .part file first, so the target is touched only by the rename, after
    // every byte is in place.
    const std::filesystem::path part = uniqueBeside(target, ".part");
    {
        // The inner block ends the stream before the rename; close flushes, so a failed write
        // shows up in the stream state checked below.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(part, ignored);
            throw std::runtime_error("cannot write " + path);
        }
    }
    std::error_code error;
    std::filesystem::rename(part, target, error);
    // After a failed rename the part file is removed, so no stray file stays beside the target.
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        throw std::runtime_error("cannot write " + path + ": " + error.message());
    }
}

}  // namespace vb
