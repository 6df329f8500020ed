// libFuzzer target: arbitrary bytes as a workbook. The reader must answer with a value or a
// WorkbookError, and the federation import with a competition or a message; nothing else.
//
// Input that starts with "PK" is taken as the zip file itself. Mutated zips mostly fail their
// checksums, so any other input is cut at 0x01 bytes (never valid in XML) into the parts of
// a workbook, which are then stored uncompressed in a zip made here: that way the mutations
// reach the XML and cell reading.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "import/safbaf_workbook.h"
#include "import/xlsx_reader.h"

namespace {

std::uint32_t crc32(const std::string& data) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A zip of stored (uncompressed) entries.
std::string storedZip(const std::vector<std::pair<std::string, std::string>>& parts) {
    std::string out, directory;
    for (const auto& [name, data] : parts) {
        auto offset = static_cast<std::uint32_t>(out.size());
        auto size = static_cast<std::uint32_t>(data.size());
        std::uint32_t crc = crc32(data);
        put32(out, 0x04034b50);
        for (std::uint32_t v : {20u, 0u, 0u, 0u, 0u}) put16(out, v);  // version, flags, method, time, date
        put32(out, crc);
        put32(out, size);
        put32(out, size);
        put16(out, static_cast<std::uint32_t>(name.size()));
        put16(out, 0);
        out += name + data;
        put32(directory, 0x02014b50);
        for (std::uint32_t v : {20u, 20u, 0u, 0u, 0u, 0u}) put16(directory, v);
        put32(directory, crc);
        put32(directory, size);
        put32(directory, size);
        put16(directory, static_cast<std::uint32_t>(name.size()));
        for (std::uint32_t v : {0u, 0u, 0u, 0u}) put16(directory, v);  // extra, comment, disk, attributes
        put32(directory, 0);
        put32(directory, offset);
        directory += name;
    }
    auto directoryOffset = static_cast<std::uint32_t>(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(parts.size()));
    put16(out, static_cast<std::uint32_t>(parts.size()));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

std::string workbookFromParts(const std::string& input) {
    // The parts of a federation workbook as libxlsxwriter names them: eight sheets and one more.
    static const char* const names[] = {"xl/workbook.xml",          "xl/_rels/workbook.xml.rels",
                                        "xl/sharedStrings.xml",     "xl/styles.xml",
                                        "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml",
                                        "xl/worksheets/sheet3.xml", "xl/worksheets/sheet4.xml",
                                        "xl/worksheets/sheet5.xml", "xl/worksheets/sheet6.xml",
                                        "xl/worksheets/sheet7.xml", "xl/worksheets/sheet8.xml",
                                        "xl/worksheets/sheet9.xml"};
    std::vector<std::pair<std::string, std::string>> parts;
    size_t start = 0;
    for (const char* name : names) {
        if (start > input.size()) break;
        size_t end = std::min(input.find('\x01', start), input.size());
        parts.emplace_back(name, input.substr(start, end - start));
        start = end + 1;
    }
    return storedZip(parts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.rfind("PK", 0) != 0) bytes = workbookFromParts(bytes);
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
