#pragma once
// A thin owner of one libharu document: A4 pages measured in millimetres from the top left
// corner, the two standard fonts with their metrics, text, lines and filled boxes. Text given
// here is already WinAnsi (see pdf_text.h). libharu reports errors through a handler; they
// are kept and turned into an exception by save(), so a failing call never crashes.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    static constexpr Rgb grey(std::uint8_t level) { return {level, level, level}; }
    bool operator==(const Rgb&) const = default;
};

struct PdfFont {
    bool bold = false;
    double size = 10;  // points
};

enum class Align { left, center, right };

// A rectangle in mm from the top left corner of the page.
struct PdfBox {
    double x = 0, y = 0, w = 0, h = 0;
};

constexpr double kPointsPerMm = 72.0 / 25.4;

class PdfWriter {
  public:
    PdfWriter();
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    void addPage();
    int pageCount() const;
    // Drawing goes to this page (0-based); addPage makes the new page current.
    void selectPage(int index);
    double pageWidth() const { return pageWidth_; }
    double pageHeight() const { return pageHeight_; }

    // Width in mm of WinAnsi text.
    double textWidth(std::string_view text, const PdfFont& font) const;
    // Text with its baseline at y; x is the left edge, the centre or the right edge.
    void text(std::string_view text, double x, double y, const PdfFont& font, Rgb colour,
              Align align = Align::left);
    void line(double x1, double y1, double x2, double y2, double width, Rgb colour);
    void fillRect(const PdfBox& box, Rgb colour);
    // All boxes in one fill.
    void fillRects(const std::vector<PdfBox>& boxes, Rgb colour);
    // The outlines of all boxes in one stroke.
    void strokeRects(const std::vector<PdfBox>& boxes, double lineWidth, Rgb colour);

    // The whole document, compressed. Throws std::runtime_error when libharu failed anywhere.
    std::string save();

  private:
    // Throws with libharu's recorded error.
    [[noreturn]] void fail() const;

    struct Impl;
    std::unique_ptr<Impl> impl_;
    double pageWidth_ = 210;
    double pageHeight_ = 297;
};

}  // namespace vb
