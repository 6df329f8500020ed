/*
 * Tests XlsxWorkbook and XlsxSheet in two ways. Workbooks written by the fixture writer, with
 * shared or with inline strings, check that each cell kind reads as a number, text, boolean or
 * empty value: formulas give their stored result and dates become ISO text. Archives put together
 * here, part by part from small XML helpers, check what other writers produce: part paths reached
 * only through relationships, prefixed elements, implicit positions, the 1904 date system, and
 * entities left unexpanded. Damaged or oversized archives must raise WorkbookError with a message
 * naming the problem, which the failure helper captures.
 */
#include "import/xlsx_reader.h"

#include <gtest/gtest.h>

#include "support/workbook_fixture.h"

namespace vb {
namespace {

using test::FixtureSheet;
using test::FixtureValue;

// Wraps the literal as std::string so the expected CellValue holds the text alternative.
CellValue text(const char* t) {
    return std::string(t);
}

// Cells of every kind, written by libxlsxwriter with shared strings and with inline strings.
class WrittenCells : public ::testing::TestWithParam<bool> {};

// GetParam picks inline strings instead of the shared-string table, and every expectation holds
// either way. Text keeps its spaces, an error reads as empty, text digits stay text, and a date
// with a time part gets the time appended.
TEST_P(WrittenCells, ReadAsTheirValueOrStoredResult) {
    FixtureSheet cover{"Voorblad", {}};
    cover.set("A1", "cover");
    FixtureSheet sheet{"Blad, een & twee", {}};
    sheet.set("A1", 12345);
    sheet.set("A2", 0.15);
    sheet.set("A3", "  Gauteng A ");
    sheet.set("A4", FixtureValue::formulaNumber("=1+2", 3));
    sheet.set("A5", FixtureValue::formulaText("=\"Vaal\"&\"dam\"", "Vaaldam"));
    sheet.set("A6", FixtureValue::rich({"Gau", "teng", " A"}));
    sheet.set("A7", FixtureValue::boolean(true));
    sheet.set("A8", FixtureValue::error("#DIV/0!"));
    sheet.set("A9", "123");
    sheet.set("A10", FixtureValue::date(2025, 3, 1));
    sheet.set("A11", FixtureValue::date(2025, 3, 1, 8, 15));
    // AX40 is the farthest cell, so rowCount comes out 40. Its cached 0 is read, not the formula
    // evaluated.
    sheet.set("AX40", FixtureValue::formulaNumber("=A1", 0));
    XlsxWorkbook wb(test::writeWorkbook({cover, sheet}, {.inlineStrings = GetParam()}));

    EXPECT_EQ(wb.sheetNames(), (std::vector<std::string>{"Voorblad", "Blad, een & twee"}));
    // Sheet names must match exactly; a prefix of a name is no match.
    EXPECT_EQ(wb.sheet("Blad, een"), nullptr);
    const XlsxSheet* s = wb.sheet("Blad, een & twee");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->cell("A1"), CellValue(12345.0));
    EXPECT_EQ(s->cell("A2"), CellValue(0.15));
    EXPECT_EQ(s->cell("A3"), text("  Gauteng A "));
    EXPECT_EQ(s->cell("A4"), CellValue(3.0));
    EXPECT_EQ(s->cell("A5"), text("Vaaldam"));
    EXPECT_EQ(s->cell("A6"), text("Gauteng A"));
    EXPECT_EQ(s->cell("A7"), CellValue(true));
    EXPECT_EQ(s->cell("A8"), CellValue());
    EXPECT_EQ(s->cell("A9"), text("123"));
    EXPECT_EQ(s->cell("A10"), text("2025-03-01"));
    EXPECT_EQ(s->cell("A11"), text("2025-03-01 08:15:00"));
    EXPECT_EQ(s->cell("AX", 40), CellValue(0.0));
    EXPECT_EQ(s->cell("A12"), CellValue());
    // An address that cannot be parsed gives an empty value instead of throwing.
    EXPECT_EQ(s->cell("not an address"), CellValue());
    EXPECT_EQ(s->rowCount(), 40);
    EXPECT_EQ(wb.sheet("Voorblad")->cell("A1"), text("cover"));
}

INSTANTIATE_TEST_SUITE_P(SharedAndInlineStrings, WrittenCells, ::testing::Bool());

TEST(XlsxReader, ReadsMacroWorkbooks) {
    FixtureSheet sheet{"Blad1", {}};
    sheet.set("B36", "Noordwes A");
    XlsxWorkbook wb(test::writeWorkbook({sheet}, {.macroEnabled = true}));
    EXPECT_EQ(wb.sheet("Blad1")->cell("B36"), text("Noordwes A"));
}

// ---- Hand-made archives: what other writers (and hostile files) produce --------------------

const char* kTypes =
    R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
const char* kRootRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";

// props goes before sheets; the 1904 test puts workbookPr there.
std::string workbookXml(const std::string& sheets, const std::string& props = "") {
    return R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
           R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)" +
           props + "<sheets>" + sheets + "</sheets></workbook>";
}

std::string relsXml(const std::string& rels) {
    return R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" +
           rels + "</Relationships>";
}

// type is the last segment of the relationship type URI, such as worksheet, sharedStrings or
// styles.
std::string rel(const std::string& id, const std::string& type, const std::string& target) {
    return R"(<Relationship Id=")" + id +
           R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)" + type +
           R"(" Target=")" + target + R"("/>)";
}

std::string sheetXml(const std::string& rows) {
    return R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
           rows + "</sheetData></worksheet>";
}

// A workbook of one sheet "Blad" stored at an unusual part name, with optional shared strings.
std::map<std::string, std::string> oneSheet(const std::string& rows, const std::string& sharedStrings = "") {
    // rId7's target data/telling.xml resolves against xl/, so the sheet is found only by following
    // the relationship. rId8 names strings.xml even when that part is absent.
    std::map<std::string, std::string> parts{
        {"[Content_Types].xml", kTypes},
        {"_rels/.rels", kRootRels},
        {"xl/workbook.xml", workbookXml(R"(<sheet name="Blad" sheetId="1" r:id="rId7"/>)")},
        {"xl/_rels/workbook.xml.rels",
         relsXml(rel("rId7", "worksheet", "data/telling.xml") + rel("rId8", "sharedStrings", "strings.xml"))},
        {"xl/data/telling.xml", sheetXml(rows)}};
    if (!sharedStrings.empty()) parts["xl/strings.xml"] = "<sst>" + sharedStrings + "</sst>";
    return parts;
}

const XlsxSheet& blad(XlsxWorkbook& wb) {
    const XlsxSheet* s = wb.sheet("Blad");
    if (!s) throw std::runtime_error("no sheet");
    return *s;
}

TEST(XlsxReader, FollowsRelationshipsAndOtherWritersConventions) {
    // Prefixed elements, implicit row and cell positions, rows out of order, inline rich text,
    // ISO date cells, phonetic runs, a shared-string index out of range.
    auto parts = oneSheet(
        R"(<row r="5"><c r="C5" t="inlineStr"><is><r><t>Vaal</t></r><r><t xml:space="preserve"> dam</t></r></is></c>)"
        R"(<c><v>7</v></c></row>)"
        R"(<row><c t="d"><v>2025-03-01</v></c><c r="D6" t="s"><v>1</v></c><c r="E6" t="s"><v>9</v></c></row>)"
        R"(<row r="2"><c r="A2" t="s"><v>0</v></c><c r="B2" t="e"><v>#N/A</v></c><c r="C2" t="b"><v>0</v></c>)"
        R"(<c r="D2"><f>A1</f></c><c r="E2"><v> 2.5e1 </v></c><c r="F2"><v>abc</v></c></row>)",
        R"(<si><t>Dames</t><rPh><t>DAMES</t></rPh></si><si><r><t>Meesters,</t></r><r><t> Dames</t></r></si>)");
    std::string& sheet = parts["xl/data/telling.xml"];
    // Gives the worksheet and sheetData elements an x: prefix bound to another namespace; the
    // sheet must still read, so elements are matched by local name.
    for (auto [from, to] : {std::pair{"<worksheet ", "<x:worksheet xmlns:x=\"urn:x\" "},
                            {"</worksheet>", "</x:worksheet>"},
                            {"<sheetData>", "<x:sheetData>"},
                            {"</sheetData>", "</x:sheetData>"}})
        sheet.replace(sheet.find(from), std::string(from).size(), to);
    XlsxWorkbook wb(test::writeZip(parts));
    const XlsxSheet& s = blad(wb);
    EXPECT_EQ(s.cell("C5"), text("Vaal dam"));
    EXPECT_EQ(s.cell("D5"), CellValue(7.0));
    EXPECT_EQ(s.cell("A6"), text("2025-03-01"));
    EXPECT_EQ(s.cell("D6"), text("Meesters, Dames"));
    EXPECT_EQ(s.cell("E6"), CellValue());
    EXPECT_EQ(s.cell("A2"), text("Dames"));
    EXPECT_EQ(s.cell("B2"), CellValue());
    EXPECT_EQ(s.cell("C2"), CellValue(false));
    EXPECT_EQ(s.cell("D2"), CellValue());
    EXPECT_EQ(s.cell("E2"), CellValue(25.0));
    EXPECT_EQ(s.cell("F2"), CellValue());
    EXPECT_EQ(s.rowCount(), 6);
}

TEST(XlsxReader, DateFormatsAndTheTwoDateSystems) {
    // Each cellXfs entry is indexed by a cell's s and names a number format. 164, 14 and 20 are
    // date or time formats. 165 has only quoted text, 166 only a colour tag, and so neither turns
    // the cell into a date.
    const char* styles =
        R"(<styleSheet><numFmts><numFmt numFmtId="164" formatCode="dd/mm/yyyy"/>)"
        R"(<numFmt numFmtId="165" formatCode="0.000&quot; kg&quot;"/><numFmt numFmtId="166" formatCode="[Red]0.00"/></numFmts>)"
        R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="14"/><xf numFmtId="20"/><xf numFmtId="166"/></cellXfs></styleSheet>)";
    const std::string rows =
        R"(<row r="1"><c r="A1" s="1"><v>45717</v></c><c r="B1" s="2"><v>1.25</v></c><c r="C1" s="3"><v>59</v></c>)"
        R"(<c r="D1" s="3"><v>61</v></c><c r="E1" s="4"><v>0.34375</v></c><c r="F1" s="5"><v>2</v></c>)"
        R"(<c r="G1" s="3"><v>-1</v></c><c r="H1" s="99"><v>3</v></c></row>)";
    for (bool date1904 : {false, true}) {
        auto parts = oneSheet(rows);
        parts["xl/styles.xml"] = styles;
        // This target starts with a slash, so it is taken from the archive root instead of
        // relative to xl/.
        parts["xl/_rels/workbook.xml.rels"] =
            relsXml(rel("rId7", "worksheet", "/xl/data/telling.xml") + rel("rId9", "styles", "styles.xml"));
        if (date1904)
            parts["xl/workbook.xml"] = workbookXml(R"(<sheet name="Blad" sheetId="1" r:id="rId7"/>)",
                                                   R"(<workbookPr date1904="1"/>)");
        XlsxWorkbook wb(test::writeZip(parts));
        const XlsxSheet& s = blad(wb);
        // 45717 is 2025-03-01 in the 1900 system; the 1904 system counts from 1904-01-01, 1462
        // days later, giving 2029-03-02.
        EXPECT_EQ(s.cell("A1"), text(date1904 ? "2029-03-02" : "2025-03-01"));
        EXPECT_EQ(s.cell("B1"), CellValue(1.25));
        // In the 1900 system serial 60 is the nonexistent 1900-02-29, so 59 and 61 fall on either
        // side of it; in 1904, 59 really is 29 February.
        EXPECT_EQ(s.cell("C1"), text(date1904 ? "1904-02-29" : "1900-02-28"));
        EXPECT_EQ(s.cell("D1"), text(date1904 ? "1904-03-02" : "1900-03-01"));
        // 0.34375 of a day is 8.25 hours. In the 1900 system serial 0 has no date, so only the
        // time shows; in the 1904 system day 0 is 1904-01-01.
        EXPECT_EQ(s.cell("E1"), text(date1904 ? "1904-01-01 08:15:00" : "08:15:00"));
        EXPECT_EQ(s.cell("F1"), CellValue(2.0));
        EXPECT_EQ(s.cell("G1"), CellValue(-1.0));  // before any date: stays a number
        EXPECT_EQ(s.cell("H1"), CellValue(3.0));   // unknown style
    }
}

TEST(XlsxReader, EntitiesAreNeverExpanded) {
    // Neither an external entity (a file on this computer) nor nested internal ones.
    std::string strings = R"(<?xml version="1.0"?><!DOCTYPE sst [<!ENTITY xxe SYSTEM "file:///etc/passwd">)"
                          R"(<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]>)"
                          R"(<sst><si><t>&xxe;</t></si><si><t>&b;</t></si></sst>)";
    auto parts = oneSheet(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>)");
    parts["xl/strings.xml"] = strings;
    XlsxWorkbook wb(test::writeZip(parts));
    EXPECT_EQ(blad(wb).cell("A1"), text("&xxe;"));
    EXPECT_EQ(blad(wb).cell("B1"), text("&b;"));
}

// Opens the archive and asks for sheet "Blad"; returns the error message, or "" when fine.
std::string failure(const std::string& bytes, XlsxLimits limits = {}) {
    try {
        XlsxWorkbook wb(bytes, limits);
        wb.sheet("Blad");
        return "";
    } catch (const WorkbookError& e) {
        return e.what();
    }
}

TEST(XlsxReader, BadFilesGiveClearMessages) {
    auto without = [](std::map<std::string, std::string> parts, const std::string& name) {
        parts.erase(name);
        return test::writeZip(parts);
    };
    auto with = [](std::map<std::string, std::string> parts, const std::string& name,
                   const std::string& content) {
        parts[name] = content;
        return test::writeZip(parts);
    };
    const auto good = oneSheet(R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
    const std::string sheetPart = "xl/data/telling.xml";
    // 2u << 20 is 2 MiB of one letter, above the 1 MiB per-part limit the zip-bomb case sets.
    std::string bomb(2u << 20, 'a');
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
        XlsxLimits limits = {};
    } cases[] = {
        {"empty file", "", "not an Excel workbook"},
        {"text file", "Naam,Span\nPiet,Gauteng A\n", "not an Excel workbook"},
        {"zip of something else", test::writeZip({{"readme.txt", "hallo"}}), "holds no workbook part"},
        {"truncated zip", test::writeZip(good).substr(0, 200), "not an Excel workbook"},
        {"sheet without relationship",
         with(good, "xl/_rels/workbook.xml.rels", relsXml(rel("rId1", "worksheet", "data/telling.xml"))),
         "sheet 'Blad': no relationship 'rId7'"},
        {"relationship to a missing part", without(good, sheetPart), "sheet 'Blad': its part is missing"},
        {"relationship out of the archive",
         with(good, "xl/_rels/workbook.xml.rels", relsXml(rel("rId7", "worksheet", "../../../etc/passwd"))),
         "its part is missing"},
        {"broken XML", with(good, sheetPart, "<worksheet><sheetData><row>"),
         "workbook damaged: xl/data/telling.xml"},
        {"broken workbook part", with(good, "xl/workbook.xml", "<workbook"),
         "workbook damaged: xl/workbook.xml"},
        {"row number 0", with(good, sheetPart, sheetXml(R"(<row r="0"/>)")), "bad row number '0'"},
        {"row number beyond the grid", with(good, sheetPart, sheetXml(R"(<row r="1048577"/>)")),
         "bad row number"},
        {"cell beyond the grid",
         with(good, sheetPart, sheetXml(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)")),
         "bad cell address 'XFE1'"},
        {"zip bomb",
         with(good, sheetPart, bomb),
         "workbook too large: xl/data/telling.xml",
         {.maxPartBytes = 1u << 20}},
    };
    // Each message only has to contain the expected fragment, so the full text can carry more
    // detail such as the part name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string message = failure(c.bytes, c.limits);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
    EXPECT_EQ(failure(test::writeZip(good)), "");
    // The total over all parts is capped as well as each part.
    EXPECT_NE(failure(test::writeZip(good), {.maxPartBytes = 1000, .maxTotalBytes = 600}).find("too large"),
              std::string::npos);
}

}  // namespace
}  // namespace vb
