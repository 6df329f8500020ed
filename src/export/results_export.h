#pragma once
// The results as spreadsheet lists: team results, individual results, the zone placings of
// every day and every catch. A workbook holds every list as a sheet; a CSV file holds one.
// Sheet and column names are in the given interface language.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/record.h"
#include "scoring/results.h"

namespace vb {

enum class ExportList { teams, individual, zones, catches };
inline constexpr ExportList kExportLists[] = {ExportList::teams, ExportList::individual, ExportList::zones,
                                              ExportList::catches};

// The list's name on the command line: teams, individual, zones, catches.
std::string_view exportListName(ExportList list);
std::optional<ExportList> exportListNamed(std::string_view name);

struct ExportCell {
    enum class Kind { empty, text, number, weight };
    Kind kind = Kind::empty;
    std::string text;
    double number = 0;

    static ExportCell ofText(std::string text) { return {Kind::text, std::move(text), 0}; }
    static ExportCell ofNumber(double value) { return {Kind::number, {}, value}; }
    static ExportCell ofWeight(double kg) { return {Kind::weight, {}, kg}; }
};

struct ExportSheet {
    std::string name;
    std::vector<std::string> columns;
    std::vector<std::vector<ExportCell>> rows;  // as many cells as columns
    int weightDecimals = 3;
};

ExportSheet exportSheet(const CompetitionRecord& record, const Results& results, ExportList list,
                        const std::string& lang);

// UTF-8 with a header row, comma separated, fields quoted where they need it. Weights have the
// sheet's decimals; other numbers at most three.
std::string csvText(const ExportSheet& sheet);
// A workbook of the sheets in their order. Numbers stay numbers; weights carry a number format
// of the sheet's decimals. Throws std::runtime_error when the workbook cannot be made.
std::string xlsxBytes(const std::vector<ExportSheet>& sheets);

// Writes a file beside `path` and renames it over `path`, so a failure never leaves a partial
// file under that name. Throws std::runtime_error naming the path.
void writeFileWhole(const std::string& path, std::string_view bytes);

}  // namespace vb
