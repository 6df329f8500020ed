#pragma once
// Text as the standard PDF fonts can print it. Helvetica and Helvetica-Bold are used with
// WinAnsi encoding (code page 1252), which has no minus sign, no arrows and no characters
// outside Western European scripts.

#include <string>
#include <string_view>

namespace vb {

// The minus sign, en dash and em dash become "-", the right arrow ">", and the curly single
// quotes the straight apostrophe. Every other character stays as it is.
std::string pdfSafeText(std::string_view text);

// UTF-8 to WinAnsi bytes. Line breaks stay; tabs become spaces; a character that the encoding
// cannot show (or a byte that is not valid UTF-8) becomes "?".
std::string toWinAnsi(std::string_view utf8);

// WinAnsi bytes back to UTF-8.
std::string fromWinAnsi(std::string_view bytes);

}  // namespace vb
