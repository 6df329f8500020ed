#include "reports/safe_file_name.h"

#include "model/text.h"

namespace vb {

std::string safeFileName(std::string_view title, std::string_view extension) {
    std::string kept;
    for (char c : title)
        if (std::string_view("\\/:*?\"<>|").find(c) == std::string_view::npos) kept += c;

    // trimText knows every kind of white space; the distance it skips at the front of the
    // rest of the text is the length of the run that starts there.
    std::string collapsed;
    std::string_view rest = kept;
    while (!rest.empty()) {
        const std::string_view trimmed = trimText(rest);
        const size_t run = trimmed.empty() ? rest.size() : static_cast<size_t>(trimmed.data() - rest.data());
        if (run > 0) {
            collapsed += ' ';
            rest.remove_prefix(run);
        } else {
            collapsed += rest.front();
            rest.remove_prefix(1);
        }
    }
    std::string name(trimText(collapsed));
    if (name.empty()) name = "vangbord";
    return name + "." + std::string(extension);
}

}  // namespace vb
