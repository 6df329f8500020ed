/*
 * Reads .xlsx and .xlsm workbooks: libzip opens the archive from a byte buffer, pugixml parses its
 * XML parts, and each sheet becomes a sorted list of non-empty cells that XlsxSheet searches by
 * row and column. Opening follows the package relationships from the root to the workbook part. It
 * then reads the shared strings and styles that cell values depend on, and lists the sheets with
 * their part names. A sheet's contents are parsed only when it is first asked for, then kept.
 * Every read goes through readPart, which counts unpacked bytes against XlsxLimits per part and
 * for the whole workbook.
 */
#include "import/xlsx_reader.h"

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <pugixml.hpp>

namespace vb {
namespace {

// Largest row and column numbers accepted anywhere; column 16384 is "XFD".
constexpr int kMaxRow = 1048576;  // Excel's grid
constexpr int kMaxColumn = 16384;

// The three error makers only prefix a two-language reason to the detail; all problems surface as
// WorkbookError.
WorkbookError notWorkbook(const std::string& detail) {
    return WorkbookError("Nie 'n Excel-werkboek nie / not an Excel workbook: " + detail);
}
WorkbookError damaged(const std::string& detail) {
    return WorkbookError("Werkboek beskadig / workbook damaged: " + detail);
}
WorkbookError tooLarge(const std::string& detail) {
    return WorkbookError("Werkboek te groot / workbook too large: " + detail);
}

// Element and attribute names without their namespace prefix: writers differ in prefixes
// (x:row, r:id) and strict OOXML uses other namespaces for the same names.
std::string_view localName(const char* name) {
    std::string_view n(name);
    size_t colon = n.rfind(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// First element child with the given local name, or an empty node. Further child() and attribute()
// calls on an empty node give empty results, so lookups such as child(child(root, "sheets"),
// "sheet") need no checks in between.
pugi::xml_node child(pugi::xml_node node, std::string_view name) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c.name()) == name) return c;
    return {};
}

// All character data directly inside an element (text and CDATA pieces together).
std::string textOf(pugi::xml_node node) {
    std::string out;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
    return out;
}

// A shared-string item or inline string: plain <t>, or rich-text runs <r><t> joined.
// Phonetic runs (<rPh>) are reading aids, not part of the value.
std::string stringItemText(pugi::xml_node item) {
    // Joins the text of <t> children and of the <t> inside each <r> run, in document order; any
    // other child, such as <rPh>, adds nothing.
    std::string out;
    for (pugi::xml_node c = item.first_child(); c; c = c.next_sibling()) {
        std::string_view n = localName(c.name());
        if (n == "t")
            out += textOf(c);
        else if (n == "r")
            out += textOf(child(c, "t"));
    }
    return out;
}

// The whole text must be a base-10 integer: no '+', no spaces, nothing trailing. "12" gives 12,
// while " 12" and "12a" give nothing, so callers trim first where spaces may occur.
std::optional<long long> parseInteger(std::string_view text) {
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Trims spaces, tabs, carriage returns and line feeds at both ends; text made only of these gives
// an empty view.
std::string_view trimmed(std::string_view s) {
    const char* ws = " \t\r\n";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// After trimming, the whole text must be a finite number: "3.5" and "1e3" parse, while "inf",
// "nan", "3,5" and an empty string do not.
std::optional<double> parseNumber(std::string_view text) {
    text = trimmed(text);
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

struct CellRef {
    int row;
    int column;
};

// Column letters to a 1-based number ("A" = 1, "AX" = 50); 0 when not column letters.
int columnNumberOf(std::string_view letters) {
    // "XFD" gives 16384, while "XFE" and anything of four or more letters give 0.
    if (letters.empty() || letters.size() > 3) return 0;
    int n = 0;
    for (char ch : letters) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (ch < 'A' || ch > 'Z') return 0;
        n = n * 26 + (ch - 'A' + 1);
    }
    return n <= kMaxColumn ? n : 0;
}

// Splits at the first digit: "B14" gives column 2, row 14. Letters with nothing after them, digits
// without letters, or other characters before the digits, as in "B-1", give nothing.
std::optional<CellRef> parseCellRef(std::string_view address) {
    size_t digits = 0;
    while (digits < address.size() && !(address[digits] >= '0' && address[digits] <= '9')) ++digits;
    int column = columnNumberOf(address.substr(0, digits));
    auto row = parseInteger(address.substr(digits));
    if (column == 0 || !row || *row < 1 || *row > kMaxRow) return std::nullopt;
    return CellRef{static_cast<int>(*row), column};
}

// Days since 1970-01-01 to a civil date (Howard Hinnant's algorithm).
void civilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
    // The shift makes eras 400-year cycles of 146097 days whose years start in March, which puts
    // any leap day at the end of a year; (m <= 2) then moves January and February into the
    // following civil year.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
}

// A date serial as ISO 8601 text; nothing when it is outside Excel's date range.
std::optional<std::string> dateText(double serial, bool date1904) {
    // Serials below 0 or from 2958466 give nothing, and the caller then keeps the plain number.
    // The serial is first rounded to whole seconds, so 1.5 is day 1 plus 43200 s, giving
    // "1900-01-01 12:00:00", and a time-only 0.25 in the 1900 system gives "06:00:00".
    if (serial < 0 || serial >= 2958466) return std::nullopt;  // up to 9999-12-31
    long long seconds = std::llround(serial * 86400.0);
    long long days = seconds / 86400;
    long long secs = seconds % 86400;
    char time[16];
    std::snprintf(time, sizeof time, "%02lld:%02lld:%02lld", secs / 3600, secs / 60 % 60, secs % 60);
    if (days == 0 && !date1904) return std::string(time);
    // The 1900 system counts a 29 February 1900 that never was (serial 60).
    long long epoch = date1904 ? -24107 : (days < 61 ? -25568 : -25569);
    long long y;
    unsigned m, d;
    civilFromDays(epoch + days, y, m, d);
    char date[32];
    std::snprintf(date, sizeof date, "%04lld-%02u-%02u", y, m, d);
    return secs == 0 ? std::string(date) : std::string(date) + " " + time;
}

// Built-in number format ids in these ranges count as date or time formats; a workbook's own
// numFmt with the same id takes precedence in readStyles.
bool isDateFormatId(long long id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

// A custom number format shows a date or time when it has d, m, y, h or s outside quoted
// text, [bracketed] parts, escaped characters and padding.
bool isDateFormatCode(std::string_view code) {
    // Examples: "yyyy-mm-dd" and "h:mm" count as dates, while "0.00", "[Red]0" and "General" do
    // not. An unclosed quote or bracket makes the whole code count as not a date.
    for (size_t i = 0; i < code.size(); ++i) {
        char ch = code[i];
        if (ch == '"') {
            size_t end = code.find('"', i + 1);
            if (end == std::string_view::npos) return false;
            i = end;
        } else if (ch == '[') {
            size_t end = code.find(']', i + 1);
            if (end == std::string_view::npos) return false;
            i = end;
        } else if (ch == '\\' || ch == '_' || ch == '*') {
            // The character after a backslash, underscore or asterisk is skipped, so an escaped or
            // padding "d" does not count.
            ++i;
        } else if (std::string_view("dmyhsDMYHS").find(ch) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

struct Relationship {
    std::string type;
    // The target is resolved against the folder of the part that holds the relationship.
    std::string target;  // resolved part name, empty when external or unresolvable
};

// Part name of a relationship target, relative to the folder of the source part.
std::string resolveTarget(const std::string& sourcePart, std::string_view target) {
    // From "xl/workbook.xml", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml";
    // "/xl/styles.xml" becomes "xl/styles.xml". From "xl/worksheets/sheet1.xml",
    // "../sharedStrings.xml" becomes "xl/sharedStrings.xml". A ".." above the root gives the empty
    // string, which hasPart treats as absent.
    std::vector<std::string> parts;
    if (!target.empty() && target.front() == '/') {
        target.remove_prefix(1);
    } else {
        size_t slash = sourcePart.rfind('/');
        std::string_view dir =
            slash == std::string::npos ? "" : std::string_view(sourcePart).substr(0, slash);
        while (!dir.empty()) {
            size_t s = dir.find('/');
            parts.emplace_back(dir.substr(0, s));
            dir = s == std::string_view::npos ? "" : dir.substr(s + 1);
        }
    }
    while (!target.empty()) {
        size_t s = target.find('/');
        std::string_view seg = target.substr(0, s);
        target = s == std::string_view::npos ? "" : target.substr(s + 1);
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") {
            if (parts.empty()) return {};
            parts.pop_back();
        } else {
            parts.emplace_back(seg);
        }
    }
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; the empty name, used for the package root,
// gives "_rels/.rels".
std::string relsPartOf(const std::string& part) {
    size_t slash = part.rfind('/');
    if (slash == std::string::npos) return "_rels/" + part + ".rels";
    return part.substr(0, slash) + "/_rels/" + part.substr(slash + 1) + ".rels";
}

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

// Binary search over cells_, which parseSheet leaves sorted by row and then column with one entry
// per address. A missing cell returns a shared empty (monostate) value, so the result is always a
// valid reference.
const CellValue& XlsxSheet::at(int row, int column) const {
    static const CellValue nothing;
    auto it = std::lower_bound(cells_.begin(), cells_.end(), std::pair{row, column},
                               [](const Entry& e, std::pair<int, int> key) {
                                   return std::pair{e.row, e.column} < key;
                               });
    if (it == cells_.end() || it->row != row || it->column != column) return nothing;
    return it->value;
}

// An address that does not parse returns the same kind of empty value as a missing cell.
const CellValue& XlsxSheet::cell(std::string_view address) const {
    static const CellValue nothing;
    auto ref = parseCellRef(address);
    return ref ? at(ref->row, ref->column) : nothing;
}

// Bad column letters give column 0, which no stored cell has, so the result is the empty value.
const CellValue& XlsxSheet::cell(std::string_view column, int row) const {
    return at(row, columnNumberOf(column));
}

struct XlsxWorkbook::Impl {
    std::string bytes;  // the archive reads from these; they outlive it
    XlsxLimits limits;
    // Unpacked bytes summed over every readPart call during the workbook's whole life, including
    // sheets parsed later, and checked against limits.maxTotalBytes.
    size_t totalRead = 0;
    zip_t* archive = nullptr;

    // One listed sheet; parsed stays null until sheet() first asks for it.
    struct SheetEntry {
        std::string name;
        std::string part;   // empty when the relationship is broken
        std::string issue;  // why, when it is
        std::unique_ptr<XlsxSheet> parsed;
    };
    std::vector<SheetEntry> sheets;
    std::vector<std::string> sharedStrings;
    std::vector<bool> dateStyles;  // by cell style index
    bool date1904 = false;

    ~Impl() {
        if (archive) zip_discard(archive);
    }

    // Looks the name up case-insensitively, as readPart does; the empty name, used for
    // unresolvable or external targets, never counts as present.
    bool hasPart(const std::string& name) const {
        return !name.empty() && zip_name_locate(archive, name.c_str(), ZIP_FL_NOCASE) >= 0;
    }

    // The uncompressed bytes of a part, read in pieces so that no header can make us trust a
    // size it merely claims.
    std::string readPart(const std::string& name) {
        zip_int64_t index = zip_name_locate(archive, name.c_str(), ZIP_FL_NOCASE);
        if (index < 0) throw damaged("part " + name + " missing");
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
        if (!file) throw damaged("cannot read " + name + " (" + zip_strerror(archive) + ")");
        std::string out;
        // Reads in 64 KiB chunks and checks both limits after each one, so reading stops at most
        // one chunk past a limit; the file is closed on every path before a throw.
        char buffer[65536];
        for (;;) {
            zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
            if (n < 0) {
                std::string reason = zip_error_strerror(zip_file_get_error(file));
                zip_fclose(file);
                throw damaged("cannot read " + name + " (" + reason + ")");
            }
            if (n == 0) break;
            out.append(buffer, static_cast<size_t>(n));
            totalRead += static_cast<size_t>(n);
            if (out.size() > limits.maxPartBytes || totalRead > limits.maxTotalBytes) {
                zip_fclose(file);
                // The shift by 20 turns the byte limit into whole MB, rounding down.
                throw tooLarge(name + " unpacks to more than " +
                               std::to_string((out.size() > limits.maxPartBytes ? limits.maxPartBytes
                                                                                : limits.maxTotalBytes) >>
                                              20) +
                               " MB");
            }
        }
        zip_fclose(file);
        return out;
    }

    // Parses a part; the document points into `text`, which must outlive it.
    void parseXml(const std::string& name, std::string& text, pugi::xml_document& doc) {
        // Parses in place, so text is modified and must live as long as doc.
        // parse_ws_pcdata_single keeps whitespace-only text that is an element's only child, so a
        // cell string of a single space stays a space.
        pugi::xml_parse_result result = doc.load_buffer_inplace(
            text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
        if (!result)
            throw damaged(name + ": " + result.description() + " at byte " + std::to_string(result.offset));
    }

    // A part without a .rels part has no relationships. They are keyed by Id, a later duplicate
    // replacing an earlier one; external targets keep an empty target, so hasPart rejects them.
    std::map<std::string, Relationship> readRelationships(const std::string& sourcePart) {
        std::map<std::string, Relationship> rels;
        std::string relsPart = relsPartOf(sourcePart);
        if (!hasPart(relsPart)) return rels;
        std::string text = readPart(relsPart);
        pugi::xml_document doc;
        parseXml(relsPart, text, doc);
        for (pugi::xml_node r = doc.document_element().first_child(); r; r = r.next_sibling()) {
            if (localName(r.name()) != "Relationship") continue;
            bool external = std::string_view(r.attribute("TargetMode").value()) == "External";
            rels[r.attribute("Id").value()] = {
                r.attribute("Type").value(),
                external ? "" : resolveTarget(sourcePart, r.attribute("Target").value())};
        }
        return rels;
    }

    // The root relationships name the main document. The first officeDocument relationship, in Id
    // order since the map is sorted, whose part exists wins, and xl/workbook.xml is the fallback.
    std::string workbookPart() {
        for (const auto& [id, rel] : readRelationships(""))
            if (endsWith(rel.type, "/officeDocument") && hasPart(rel.target)) return rel.target;
        if (hasPart("xl/workbook.xml")) return "xl/workbook.xml";
        throw notWorkbook("the archive holds no workbook part");
    }

    // Items are stored in file order, so a cell's shared-string index is a position in this
    // vector; children other than si are skipped.
    void readSharedStrings(const std::string& part) {
        std::string text = readPart(part);
        pugi::xml_document doc;
        parseXml(part, text, doc);
        for (pugi::xml_node si = doc.document_element().first_child(); si; si = si.next_sibling())
            if (localName(si.name()) == "si") sharedStrings.push_back(stringItemText(si));
    }

    // Custom numFmts are classified by their code first. Each cellXfs entry then gets one slot in
    // dateStyles at its position, which is the style index a cell's s attribute names. An entry
    // without a usable numFmtId counts as id 0, which is not a date.
    void readStyles(const std::string& part) {
        std::string text = readPart(part);
        pugi::xml_document doc;
        parseXml(part, text, doc);
        pugi::xml_node root = doc.document_element();
        std::map<long long, bool> customDates;
        for (pugi::xml_node f = child(child(root, "numFmts"), "numFmt"); f; f = f.next_sibling()) {
            auto id = parseInteger(f.attribute("numFmtId").value());
            if (id) customDates[*id] = isDateFormatCode(f.attribute("formatCode").value());
        }
        for (pugi::xml_node xf = child(child(root, "cellXfs"), "xf"); xf; xf = xf.next_sibling()) {
            if (localName(xf.name()) != "xf") continue;
            auto id = parseInteger(xf.attribute("numFmtId").value()).value_or(0);
            auto custom = customDates.find(id);
            dateStyles.push_back(custom != customDates.end() ? custom->second : isDateFormatId(id));
        }
    }

    // Opens the archive read-only on the held bytes without handing them over to libzip (the 0
    // argument of the buffer source). When opening fails, the source still belongs to this code
    // and is freed here.
    void open() {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (source) {
            archive = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (!archive) zip_source_free(source);
        }
        if (!archive) {
            std::string reason = zip_error_strerror(&error);
            zip_error_fini(&error);
            throw notWorkbook(reason);
        }
        zip_error_fini(&error);

        // Shared strings and styles are read before the sheet list and before any sheet, because
        // readCell depends on both; only the workbook part's relationships are searched for them.
        std::string workbook = workbookPart();
        auto rels = readRelationships(workbook);
        for (const auto& [id, rel] : rels) {
            if (endsWith(rel.type, "/sharedStrings") && hasPart(rel.target)) readSharedStrings(rel.target);
            if (endsWith(rel.type, "/styles") && hasPart(rel.target)) readStyles(rel.target);
        }
        std::string text = readPart(workbook);
        pugi::xml_document doc;
        parseXml(workbook, text, doc);
        pugi::xml_node root = doc.document_element();
        std::string_view flag = child(root, "workbookPr").attribute("date1904").value();
        date1904 = flag == "1" || flag == "true";
        for (pugi::xml_node s = child(child(root, "sheets"), "sheet"); s; s = s.next_sibling()) {
            if (localName(s.name()) != "sheet") continue;
            SheetEntry entry;
            entry.name = s.attribute("name").value();
            std::string id;
            // The relationship id is any prefixed attribute whose local name is id, such as r:id;
            // an unprefixed id attribute is not taken.
            for (pugi::xml_attribute a = s.first_attribute(); a; a = a.next_attribute())
                if (std::string_view(a.name()).find(':') != std::string_view::npos &&
                    localName(a.name()) == "id")
                    id = a.value();
            auto rel = rels.find(id);
            // A broken sheet is still listed, with its reason kept in issue. sheet() throws that
            // reason only when this sheet is requested, so other broken sheets do not stop an
            // import.
            if (rel == rels.end())
                entry.issue = "no relationship " + (id.empty() ? "given" : "'" + id + "'");
            else if (!hasPart(rel->second.target))
                entry.issue = "its part is missing";
            else
                entry.part = rel->second.target;
            sheets.push_back(std::move(entry));
        }
    }

    // Inline strings come from <is> or, lacking it, from <v>. Error cells and cells without <v>
    // are empty. Type s looks up a shared string, an index out of range giving empty; str and d
    // keep the raw text; b accepts 1, true, 0 or false. Any other type must parse as a finite
    // number, and a number with a date style becomes date text, e.g. 1.5 gives "1900-01-01
    // 12:00:00", unless it lies outside the date range.
    CellValue readCell(pugi::xml_node c) {
        std::string_view type = c.attribute("t").value();
        pugi::xml_node v = child(c, "v");
        if (type == "inlineStr") {
            pugi::xml_node is = child(c, "is");
            if (is) return stringItemText(is);
            return v ? CellValue(textOf(v)) : CellValue();
        }
        if (!v || type == "e") return {};
        std::string raw = textOf(v);
        if (type == "s") {
            auto index = parseInteger(trimmed(raw));
            if (!index || *index < 0 || static_cast<size_t>(*index) >= sharedStrings.size()) return {};
            return sharedStrings[static_cast<size_t>(*index)];
        }
        if (type == "str" || type == "d") return raw;
        if (type == "b") {
            std::string_view b = trimmed(raw);
            if (b == "1" || b == "true") return true;
            if (b == "0" || b == "false") return false;
            return {};
        }
        auto number = parseNumber(raw);
        if (!number) return {};
        auto style = parseInteger(c.attribute("s").value());
        if (style && *style >= 0 && static_cast<size_t>(*style) < dateStyles.size() &&
            dateStyles[static_cast<size_t>(*style)]) {
            if (auto text = dateText(*number, date1904)) return *text;
        }
        return *number;
    }

    // Rows and cells without an r attribute take the next position after the previous one: a row
    // after row 4 is row 5, and a cell after C7 is D7. Empty values are dropped, but their
    // position still counts for the next implicit cell and for rowCount_.
    std::unique_ptr<XlsxSheet> parseSheet(const SheetEntry& entry) {
        std::string text = readPart(entry.part);
        pugi::xml_document doc;
        parseXml(entry.part, text, doc);
        auto sheet = std::make_unique<XlsxSheet>();
        pugi::xml_node data = child(doc.document_element(), "sheetData");
        int lastRow = 0;
        bool sorted = true;
        for (pugi::xml_node row = data.first_child(); row; row = row.next_sibling()) {
            if (localName(row.name()) != "row") continue;
            // Row and cell positions may be left implicit: they then follow the previous one.
            int rowNumber = lastRow + 1;
            if (pugi::xml_attribute r = row.attribute("r")) {
                auto n = parseInteger(trimmed(r.value()));
                if (!n || *n < 1 || *n > kMaxRow)
                    throw damaged("sheet '" + entry.name + "' has a bad row number '" + r.value() + "'");
                rowNumber = static_cast<int>(*n);
            } else if (rowNumber > kMaxRow) {
                throw damaged("sheet '" + entry.name + "' has too many rows");
            }
            lastRow = rowNumber;
            sheet->rowCount_ = std::max(sheet->rowCount_, rowNumber);
            int lastColumn = 0;
            for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
                if (localName(c.name()) != "c") continue;
                CellRef ref{rowNumber, lastColumn + 1};
                if (pugi::xml_attribute r = c.attribute("r")) {
                    auto parsed = parseCellRef(trimmed(r.value()));
                    if (!parsed)
                        throw damaged("sheet '" + entry.name + "' has a bad cell address '" + r.value() +
                                      "'");
                    ref = *parsed;
                } else if (ref.column > kMaxColumn) {
                    throw damaged("sheet '" + entry.name + "' has too many columns");
                }
                lastColumn = ref.column;
                sheet->rowCount_ = std::max(sheet->rowCount_, ref.row);
                CellValue value = readCell(c);
                if (std::holds_alternative<std::monostate>(value)) continue;
                // A cell at or before the previous one, a repeated address included, marks the
                // list as unsorted.
                if (!sheet->cells_.empty()) {
                    const auto& back = sheet->cells_.back();
                    if (std::pair{back.row, back.column} >= std::pair{ref.row, ref.column}) sorted = false;
                }
                sheet->cells_.push_back({ref.row, ref.column, std::move(value)});
            }
        }
        if (!sorted) {
            // Out of order or repeated addresses: the first occurrence wins.
            auto key = [](const XlsxSheet::Entry& e) { return std::pair{e.row, e.column}; };
            // stable_sort keeps file order among equal addresses, and std::unique keeps the first
            // of each run, so the first occurrence is the one left.
            std::stable_sort(sheet->cells_.begin(), sheet->cells_.end(),
                             [&](const auto& a, const auto& b) { return key(a) < key(b); });
            auto last = std::unique(sheet->cells_.begin(), sheet->cells_.end(),
                                    [&](const auto& a, const auto& b) { return key(a) == key(b); });
            sheet->cells_.erase(last, sheet->cells_.end());
        }
        return sheet;
    }
};

// Opens at once: a bad archive, broken XML in the relationship, workbook, shared-string or style
// parts, or a size limit throws WorkbookError from the constructor. The sheets themselves are not
// parsed yet.
XlsxWorkbook::XlsxWorkbook(std::string bytes, XlsxLimits limits) : impl_(std::make_unique<Impl>()) {
    impl_->bytes = std::move(bytes);
    impl_->limits = limits;
    impl_->open();
}

XlsxWorkbook::~XlsxWorkbook() = default;

// Names come in workbook order, including sheets whose part is broken.
std::vector<std::string> XlsxWorkbook::sheetNames() const {
    std::vector<std::string> names;
    for (const auto& s : impl_->sheets) names.push_back(s.name);
    return names;
}

// Returns the first sheet with this exact name, or nullptr when there is none. The sheet is parsed
// on the first call and kept in its entry, so the pointer stays valid as long as the workbook. A
// sheet listed with a broken relationship throws instead of returning null.
const XlsxSheet* XlsxWorkbook::sheet(std::string_view name) {
    for (auto& entry : impl_->sheets) {
        if (entry.name != name) continue;
        if (!entry.parsed) {
            if (entry.part.empty()) throw damaged("sheet '" + entry.name + "': " + entry.issue);
            entry.parsed = impl_->parseSheet(entry);
        }
        return entry.parsed.get();
    }
    return nullptr;
}

}  // namespace vb
