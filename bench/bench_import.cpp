// Importing the federation workbook of a national championship: 21 teams, 133 anglers, three
// score-card sheets. The fixture holds only the cells the import reads, so the sheets are
// padded with formula cells (and their stored results) over the columns the real workbook
// fills, to give the reader its real bulk of XML.

#include <benchmark/benchmark.h>

#include <string>

#include "import/safbaf_workbook.h"
#include "support/workbook_fixture.h"

namespace {

std::string columnName(int n) {
    std::string s;
    for (; n > 0; n = (n - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
    return s;
}

void pad(vb::test::FixtureSheet& sheet, int firstRow, int lastRow, int lastColumn) {
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = 1; column <= lastColumn; ++column) {
            std::string address = columnName(column) + std::to_string(row);
            if (!sheet.cells.count(address))
                sheet.set(address, vb::test::FixtureValue::formulaNumber("=IFERROR(" + address + "*1,0)", 0));
        }
}

const std::string& championshipBytes(bool inlineStrings) {
    static const auto make = [](bool inlineStrings) {
        auto sheets = vb::test::championshipWorkbook(21).sheets();
        for (auto& sheet : sheets) {
            if (sheet.name == vb::test::kAnglersSheet) pad(sheet, 10, 259, 16);
            if (sheet.name == vb::test::kStatisticsSheet) pad(sheet, 8, 337, 24);
            if (sheet.name == vb::test::kTeamResultsSheet) pad(sheet, 9, 29, 77);
            if (sheet.name.rfind("Telkaart", 0) == 0) pad(sheet, 13, 13 + 6 * 4 + 21 * 6, 24);
        }
        return vb::test::writeWorkbook(sheets, {.inlineStrings = inlineStrings});
    };
    static const std::string shared = make(false), inlined = make(true);
    return inlineStrings ? inlined : shared;
}

void BM_ImportChampionshipWorkbook(benchmark::State& state) {
    const std::string& bytes = championshipBytes(state.range(0) != 0);
    for (auto _ : state) {
        auto competition = vb::loadSafbafWorkbook(bytes);
        if (!competition) state.SkipWithError(competition.error().c_str());
        benchmark::DoNotOptimize(competition);
    }
    state.counters["fileKB"] = static_cast<double>(bytes.size()) / 1024;
}
BENCHMARK(BM_ImportChampionshipWorkbook)
    ->ArgName("inlineStrings")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
