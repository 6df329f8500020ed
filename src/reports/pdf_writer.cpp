/*
 * Wraps one libharu document behind PdfWriter and converts millimetres measured from the top left
 * into PDF points measured from the bottom left. Impl owns the document handle, the list of pages
 * and the current page. It also caches what the current content stream last set (open text object,
 * font, fill, stroke, line width) so that repeated settings are skipped, and switchTo clears that
 * cache when drawing moves to another page. libharu's error handler only records an error in Impl;
 * fail() turns the record into std::runtime_error, and save() calls it when any error was
 * recorded. A page must be added before any drawing call, since those calls draw on the current
 * page.
 */
#include "reports/pdf_writer.h"

#include <hpdf.h>
#include <hpdf_doc.h>

#include <array>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vb {
namespace {

// Example: 210 mm gives about 595.3 points.
double pt(double mm) {
    return mm * kPointsPerMm;
}

}  // namespace

struct PdfWriter::Impl {
    struct FreeDoc {
        void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
    };
    // Only the document handle has a deleter; the page and font handles below are not freed
    // separately.
    std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, FreeDoc> doc;
    std::vector<HPDF_Page> pages;
    HPDF_Page page = nullptr;
    HPDF_Font normal = nullptr;
    HPDF_Font bold = nullptr;
    // Glyph widths per WinAnsi byte, in thousandths of the font size.
    std::array<unsigned, 256> normalWidths{};
    std::array<unsigned, 256> boldWidths{};
    HPDF_STATUS error = HPDF_OK;
    HPDF_STATUS errorDetail = 0;

    // What the page's content stream has set last. Every libharu operator costs, so text of
    // one row shares a text object and unchanged fonts, colours and widths are not repeated.
    bool inText = false;
    HPDF_Font textFont = nullptr;
    double textSize = 0;
    std::optional<Rgb> fill;
    std::optional<Rgb> stroke;
    // -1 marks the width as unset, so the first setStroke after switchTo always writes the width.
    double lineWidth = -1;

    // Registered with HPDF_New, with the Impl as user data. Only the first error and its detail
    // are kept; later errors do not overwrite them.
    static void onError(HPDF_STATUS error, HPDF_STATUS detail, void* self) {
        auto* impl = static_cast<Impl*>(self);
        if (impl->error == HPDF_OK) {
            impl->error = error;
            impl->errorDetail = detail;
        }
    }
    HPDF_Font font(const PdfFont& f) const { return f.bold ? bold : normal; }
    const std::array<unsigned, 256>& widths(const PdfFont& f) const {
        return f.bold ? boldWidths : normalWidths;
    }

    // endText must run before `page` changes, because it closes the text object on the old page.
    // The new page's content stream starts with nothing set, so the cache is cleared.
    void switchTo(HPDF_Page next) {
        endText();
        page = next;
        textFont = nullptr;
        fill.reset();
        stroke.reset();
        lineWidth = -1;
    }
    // Consecutive text calls share one text object until a drawing call or a page switch ends it.
    void beginText() {
        if (inText) return;
        HPDF_Page_BeginText(page);
        inText = true;
    }
    void endText() {
        if (!inText) return;
        HPDF_Page_EndText(page);
        inText = false;
    }
    void setFont(const PdfFont& f) {
        // Compares both handle and size, so a switch between regular and bold, or a new size,
        // writes a new font operator.
        if (textFont == font(f) && textSize == f.size) return;
        textFont = font(f);
        textSize = f.size;
        HPDF_Page_SetFontAndSize(page, textFont, static_cast<HPDF_REAL>(f.size));
    }
    void setFill(Rgb colour) {
        if (fill == colour) return;
        fill = colour;
        HPDF_Page_SetRGBFill(page, colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f);
    }
    // Width and colour are cached separately. A call with a new width but the same colour writes
    // only the width.
    void setStroke(Rgb colour, double width) {
        if (lineWidth != width) {
            lineWidth = width;
            HPDF_Page_SetLineWidth(page, static_cast<HPDF_REAL>(pt(width)));
        }
        if (stroke == colour) return;
        stroke = colour;
        HPDF_Page_SetRGBStroke(page, colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f);
    }
};

PdfWriter::PdfWriter() : impl_(std::make_unique<Impl>()) {
    // impl_ already exists at this point, so the user-data pointer given to the handler is valid
    // from the first libharu call on.
    impl_->doc.reset(HPDF_New(&Impl::onError, impl_.get()));
    if (!impl_->doc) throw std::runtime_error("PDF writer: out of memory");
    HPDF_Doc doc = impl_->doc.get();
    HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
    // libharu names itself as producer; our documents carry no properties at all.
    if (doc->info) HPDF_Dict_RemoveElement(doc->info, "Producer");
    impl_->normal = HPDF_GetFont(doc, "Helvetica", "WinAnsiEncoding");
    impl_->bold = HPDF_GetFont(doc, "Helvetica-Bold", "WinAnsiEncoding");
    // A missing font throws at once with the recorded error instead of waiting for save().
    if (!impl_->normal || !impl_->bold) fail();
    // Each of the 256 bytes is measured once here, so textWidth can sum table entries instead of
    // calling libharu for every string.
    for (unsigned c = 0; c < 256; ++c) {
        const HPDF_BYTE byte = static_cast<HPDF_BYTE>(c);
        impl_->normalWidths[c] = HPDF_Font_TextWidth(impl_->normal, &byte, 1).width;
        impl_->boldWidths[c] = HPDF_Font_TextWidth(impl_->bold, &byte, 1).width;
    }
}

PdfWriter::~PdfWriter() = default;

int PdfWriter::pageCount() const {
    return static_cast<int>(impl_->pages.size());
}

void PdfWriter::addPage() {
    HPDF_Page page = HPDF_AddPage(impl_->doc.get());
    if (!page) fail();
    // A4 is 210 by 297 mm. Reading the size back gives the value libharu stored, so later
    // conversions with pageHeight_ match the page itself.
    HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(pt(210)));
    HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(pt(297)));
    pageWidth_ = HPDF_Page_GetWidth(page) / kPointsPerMm;
    pageHeight_ = HPDF_Page_GetHeight(page) / kPointsPerMm;
    impl_->pages.push_back(page);
    // The new page becomes current with its state cache reset.
    impl_->switchTo(page);
}

void PdfWriter::selectPage(int index) {
    // at() throws std::out_of_range for an index outside the pages. A negative index converts to a
    // huge size_t and throws as well.
    impl_->switchTo(impl_->pages.at(static_cast<size_t>(index)));
}

double PdfWriter::textWidth(std::string_view text, const PdfFont& font) const {
    const auto& widths = impl_->widths(font);
    unsigned sum = 0;
    for (char c : text) sum += widths[static_cast<unsigned char>(c)];
    // Widths are in thousandths of the font size. Example: bytes summing to 500 at 10 pt are 5 pt,
    // about 1.76 mm.
    return sum / 1000.0 * font.size / kPointsPerMm;
}

void PdfWriter::text(std::string_view text, double x, double y, const PdfFont& font, Rgb colour,
                     Align align) {
    if (text.empty()) return;
    // Right alignment moves x left by the whole width and centre alignment by half. Example: text
    // 40 mm wide, right-aligned at x 190, starts at 150.
    if (align != Align::left) {
        const double w = textWidth(text, font);
        x -= align == Align::right ? w : w / 2;
    }
    // HPDF_Page_TextOut takes a NUL-terminated C string, which a string_view does not guarantee.
    const std::string zeroTerminated(text);
    impl_->beginText();
    impl_->setFont(font);
    impl_->setFill(colour);
    // The PDF origin is the bottom left, so a y measured from the top becomes pageHeight_ - y.
    HPDF_Page_TextOut(impl_->page, static_cast<HPDF_REAL>(pt(x)), static_cast<HPDF_REAL>(pt(pageHeight_ - y)),
                      zeroTerminated.c_str());
}

void PdfWriter::line(double x1, double y1, double x2, double y2, double width, Rgb colour) {
    HPDF_Page page = impl_->page;
    // Path operators may not appear inside a text object, so any open text object is closed first.
    impl_->endText();
    impl_->setStroke(colour, width);
    HPDF_Page_MoveTo(page, static_cast<HPDF_REAL>(pt(x1)), static_cast<HPDF_REAL>(pt(pageHeight_ - y1)));
    HPDF_Page_LineTo(page, static_cast<HPDF_REAL>(pt(x2)), static_cast<HPDF_REAL>(pt(pageHeight_ - y2)));
    HPDF_Page_Stroke(page);
}

void PdfWriter::fillRect(const PdfBox& box, Rgb colour) {
    fillRects({box}, colour);
}

void PdfWriter::fillRects(const std::vector<PdfBox>& boxes, Rgb colour) {
    if (boxes.empty()) return;
    HPDF_Page page = impl_->page;
    impl_->endText();
    impl_->setFill(colour);
    // All rectangles join one path, so a single fill paints them all. The PDF rectangle is given
    // by its bottom edge, hence pageHeight_ - y - h. Example: y 10 and h 5 on a 297 mm page put
    // the bottom edge at 282 mm.
    for (const PdfBox& box : boxes)
        HPDF_Page_Rectangle(page, static_cast<HPDF_REAL>(pt(box.x)),
                            static_cast<HPDF_REAL>(pt(pageHeight_ - box.y - box.h)),
                            static_cast<HPDF_REAL>(pt(box.w)), static_cast<HPDF_REAL>(pt(box.h)));
    HPDF_Page_Fill(page);
}

void PdfWriter::strokeRects(const std::vector<PdfBox>& boxes, double lineWidth, Rgb colour) {
    if (boxes.empty()) return;
    HPDF_Page page = impl_->page;
    impl_->endText();
    impl_->setStroke(colour, lineWidth);
    for (const PdfBox& box : boxes)
        HPDF_Page_Rectangle(page, static_cast<HPDF_REAL>(pt(box.x)),
                            static_cast<HPDF_REAL>(pt(pageHeight_ - box.y - box.h)),
                            static_cast<HPDF_REAL>(pt(box.w)), static_cast<HPDF_REAL>(pt(box.h)));
    HPDF_Page_Stroke(page);
}

void PdfWriter::fail() const {
    char text[96];
    // The error code prints as at least four hex digits and the detail in decimal; the 96-byte
    // buffer cuts off anything longer.
    std::snprintf(text, sizeof text, "PDF writer failed (libharu error 0x%04lX, detail %lu)",
                  static_cast<unsigned long>(impl_->error), static_cast<unsigned long>(impl_->errorDetail));
    throw std::runtime_error(text);
}

std::string PdfWriter::save() {
    HPDF_Doc doc = impl_->doc.get();
    // The current page's content stream must not end inside an open text object.
    impl_->endText();
    // An error recorded by any earlier call is checked first, so a document with a failed call is
    // never written out.
    if (impl_->error != HPDF_OK || HPDF_SaveToStream(doc) != HPDF_OK) fail();
    std::string bytes(HPDF_GetStreamSize(doc), '\0');
    HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
    // ReadFromStream sets `size` to the number of bytes it read, and the string is cut to that
    // length.
    HPDF_ReadFromStream(doc, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size);
    bytes.resize(size);
    // A saved PDF ends with the %%EOF marker; output without it is treated as a failure.
    if (bytes.rfind("%%EOF") == std::string::npos) fail();
    return bytes;
}

}  // namespace vb
