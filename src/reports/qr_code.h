#pragma once
// A text as a QR code: the square of modules that a phone's camera reads, without the quiet
// zone around it (callers leave four modules of space).

#include <string_view>
#include <vector>

namespace vb {

struct QrCode {
    int size = 0;               // modules per side
    std::vector<bool> modules;  // row by row, true for a dark module

    bool dark(int x, int y) const { return modules[static_cast<std::size_t>(y * size + x)]; }
};

// The text's bytes in byte mode at error correction level M, in the smallest version that
// holds them. Throws std::invalid_argument for an empty text or one too long for any version.
QrCode qrCode(std::string_view text);

}  // namespace vb
