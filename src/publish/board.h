#pragma once
// The big-screen board: what its pages show of a results document, page by page. The website's
// board and the program's both lay out these pages, so the two always agree; each only draws
// them (in type large enough for a room, one page at a time).

#include <string>
#include <string_view>
#include <vector>

#include "model/json.h"

namespace vb {

// Rows on one page: with the board's type scaled to the screen's height, this many always
// fit under the headings, so a board never scrolls; rows beyond go to the next page.
inline constexpr int kBoardRowsPerPage = 12;
inline constexpr int kBoardTopAnglers = 20;
inline constexpr int kBoardSecondsPerPage = 12;
inline constexpr int kBoardMinSeconds = 3;
inline constexpr int kBoardMaxSeconds = 300;

// Widths are in body-text units: positions, numbers, zones and pegs fit a fixed width; names
// (width 0) share what is left of the line.
inline constexpr double kBoardShortWidth = 4.6;
inline constexpr double kBoardNumberWidth = 5.5;

struct BoardColumn {
    std::string key;  // the heading's message key
    bool numeric = false;
    double width = 0;
};

struct BoardPage {
    std::string titleKey;  // message key; its values are in `titleValues`
    Json titleValues = Json::object();
    int part = 1;  // this page of the list's pages
    int parts = 1;
    std::vector<BoardColumn> columns;
    std::vector<std::vector<std::string>> rows;  // cells as shown, not escaped
    int strongColumn = -1;                       // shown bold: the total that decides
};

// The pages in cycle order: the team results, the individual top 20, the zone winners of the
// last day with results and the heaviest fish of each species; lists without rows are left
// out. With no results at all, one page of team results without rows. Species are named in
// `lang`.
std::vector<BoardPage> planBoard(const Json& document, std::string_view lang);

// The seconds per page from a setting: the default when absent or not a number, else within
// the board's limits.
int boardSeconds(const std::string& setting);

}  // namespace vb
