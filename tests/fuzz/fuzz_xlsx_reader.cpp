// libFuzzer target: arbitrary bytes as a workbook. The reader must answer with a value or a
// WorkbookError, and the federation import with a competition or a message; nothing else.

#include <algorithm>
#include <cstdint>
#include <string>

#include "import/safbaf_workbook.h"
#include "import/xlsx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        // Small caps keep each run fast; the import below reads no more than this did.
        vb::XlsxWorkbook workbook(bytes, {.maxPartBytes = 1u << 20, .maxTotalBytes = 4u << 20});
        for (const std::string& name : workbook.sheetNames()) {
            const vb::XlsxSheet* sheet = workbook.sheet(name);
            for (int row = 1; row <= std::min(sheet->rowCount(), 400); ++row)
                for (const char* column : {"A", "B", "E", "AX", "XFD"}) (void)sheet->cell(column, row);
            (void)sheet->cell("ZZZZ1");
        }
    } catch (const vb::WorkbookError&) {
        return 0;
    }
    (void)vb::loadSafbafWorkbook(std::move(bytes));
    return 0;
}
