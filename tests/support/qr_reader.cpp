#include "support/qr_reader.h"

#include <stdexcept>

#include "support/process.h"

namespace vb::test {

std::string qrCodesIn(const std::string& png) {
    const ProcessResult read = runProcess("/usr/bin/zbarimg", {"--quiet", "--raw", png});
    // zbarimg exits with 4 when the picture holds no code.
    if (read.status != 0 && read.status != 4)
        throw std::runtime_error("zbarimg failed (" + std::to_string(read.status) + "): " + read.err);
    return read.out;
}

}  // namespace vb::test
