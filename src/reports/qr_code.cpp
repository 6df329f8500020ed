/*
 * Encodes a text with libqrencode and copies the result into a QrCode of plain booleans. The
 * unique_ptr frees the encoder's buffer on every path, including the throws. The encoder's data
 * holds width × width bytes row by row, and the lowest bit of each byte marks a dark module.
 */
#include "reports/qr_code.h"

#include <qrencode.h>

#include <memory>
#include <stdexcept>

namespace vb {

QrCode qrCode(std::string_view text) {
    if (text.empty()) throw std::invalid_argument("a QR code needs a text");
    // Byte mode keeps the address as it is: the alphanumeric mode would upper-case it.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()),
                          0, QR_ECLEVEL_M),
        &QRcode_free);
    // A null result is reported as too long, because the empty case was already rejected above.
    if (!code) throw std::invalid_argument("the text is too long for a QR code");
    QrCode out;
    out.size = code->width;
    out.modules.resize(static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width));
    for (std::size_t i = 0; i < out.modules.size(); ++i) out.modules[i] = (code->data[i] & 1) != 0;
    return out;
}

}  // namespace vb
