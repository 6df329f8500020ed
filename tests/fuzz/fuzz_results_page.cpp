// Results documents from outside (anyone with an upload token): the publish check and the page
// built from an accepted document never crash, and the page never carries raw markup.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "results_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    auto document = vb::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!document || vb::site::resultsDocumentProblem(*document)) return 0;
    const std::string html =
        vb::site::renderResultsPage(*document, "2025-03-01T08:15:00.000Z", vb::site::PageLanguage::en);
    if (html.find("<script") != std::string::npos || html.find("<img") != std::string::npos) std::abort();
    return 0;
}
