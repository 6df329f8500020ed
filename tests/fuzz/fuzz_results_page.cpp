// Results documents from outside (anyone with an upload token): the publish check and the page
// and the board built from an accepted document never crash, and never carry raw markup: their
// own script is the only one.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "results_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    auto document = vb::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!document || vb::site::resultsDocumentProblem(*document)) return 0;
    const std::string pages[] = {
        vb::site::renderResultsPage(*document, "2025-03-01T08:15:00.000Z", vb::site::PageLanguage::en),
        vb::site::renderBoardPage(*document, {})};
    for (const std::string& html : pages) {
        const std::size_t script = html.find("<script");
        if (script == std::string::npos || html.find("<script", script + 1) != std::string::npos ||
            html.find("<img") != std::string::npos)
            std::abort();
    }
    return 0;
}
