#pragma once
// Reads QR codes off a picture as a phone's camera would, with zbarimg (Debian's zbar-tools).

#include <string>

namespace vb::test {

// The texts of the codes in the PNG file, one a line; empty when it holds none. Throws
// std::runtime_error when zbarimg fails otherwise.
std::string qrCodesIn(const std::string& png);

}  // namespace vb::test
