/*
 * Builds the tie-break sentence from a singular or plural message, filling in the points, the
 * translated rule name and both values.
 */
#include "text/tie_break_note.h"

#include "text/messages.h"
#include "text/number_format.h"

namespace vb {

std::string tieBreakNote(std::string_view rule, double points, const std::array<double, 2>& values,
                         int weightDecimals, std::string_view lang) {
    auto shown = [&](double value) {
        // Only totalWeight keeps trailing zeros (12.000 with 3 places); other rules print 12 or
        // 7.5.
        return rule == "totalWeight" ? formatWeight(value, weightDecimals) : formatNumber(value);
    };
    return translate(points == 1 ? "tieBreakNoteOnePoint" : "tieBreakNote",
                     {{"points", formatNumber(points)},
                      {"rule", translate("tieBreak_" + std::string(rule), lang)},
                      {"ahead", shown(values[0])},
                      {"behind", shown(values[1])}},
                     lang);
}

}  // namespace vb
