#pragma once
// Standard output and error as the program writes them: bytes, on every platform (Windows
// would turn every \n into \r\n in text mode).

namespace vb::cli {

void useBinaryStandardStreams();

}  // namespace vb::cli
