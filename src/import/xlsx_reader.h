#pragma once
// Our own small XLSX reader: sheets by name, cells by address, each sheet's row count.
// Workbooks come from strangers, so every part is read with a byte cap and parsed by pugixml,
// which expands no DTD entities (neither internal nor external), so no entity tricks apply.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vb {

// A file that cannot be read as a workbook; the message is fit to show the user.
struct WorkbookError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The value of one cell: nothing (empty, error value, formula without a stored result), a
// number, a text or a boolean. A formula cell holds its stored result (never evaluated); rich
// text holds its runs joined. A number in a date or time format is read as ISO 8601 text:
// "2025-03-01", "2025-03-01 08:15:00", or "08:15:00" for a time of day alone.
using CellValue = std::variant<std::monostate, double, std::string, bool>;

struct XlsxLimits {
    size_t maxPartBytes = size_t{32} << 20;    // uncompressed bytes of any one part
    size_t maxTotalBytes = size_t{128} << 20;  // uncompressed bytes of all parts read
};

class XlsxSheet {
  public:
    // Cell by address such as "B36" or by column letters and row; nothing when absent or
    // when the address is not one.
    const CellValue& cell(std::string_view address) const;
    const CellValue& cell(std::string_view column, int row) const;
    // Number of the last row that the sheet holds (0 for an empty sheet).
    int rowCount() const { return rowCount_; }

  private:
    friend class XlsxWorkbook;
    struct Entry {
        int row;
        int column;
        CellValue value;
    };
    const CellValue& at(int row, int column) const;
    std::vector<Entry> cells_;  // sorted by row, then column
    int rowCount_ = 0;
};

class XlsxWorkbook {
  public:
    // Opens the bytes of an .xlsx or .xlsm file; throws WorkbookError when they are not a
    // readable workbook. Sheets are parsed when first asked for.
    explicit XlsxWorkbook(std::string bytes, XlsxLimits limits = {});
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    // Sheet names in workbook order.
    std::vector<std::string> sheetNames() const;
    // The sheet of that name (exact match), or nullptr when there is none. Throws
    // WorkbookError when the sheet's part is missing or broken.
    const XlsxSheet* sheet(std::string_view name);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vb
