#pragma once
// The fixed vocabulary that goes with the built-in rule sets: competition sections,
// divisions and levels, the class-text parser, the section display line and the English
// names of the default species and columns. Languages are "af" and "en".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/record.h"

namespace vb {

struct Section {
    std::string id;
    std::string labelAf;
    std::string labelEn;
    std::string templateId;  // built-in rule set that suits the section

    const std::string& label(std::string_view lang) const { return lang == "en" ? labelEn : labelAf; }
};

const std::vector<Section>& sections();
const std::vector<std::string>& divisions();
const std::vector<std::string>& levels();

// The row of `sections` with that id, or nullptr.
const Section* sectionById(std::string_view id);

struct SectionText {
    std::string section;
    std::string division;  // empty: none
};
// A workbook class text such as "Seniors A&B"; nothing when the base is not a known alias.
std::optional<SectionText> parseSectionText(std::string_view text);

// "Meesters B · Klub": section label, division and level of the competition.
std::string sectionLabel(const Competition& competition, std::string_view lang);

// English display name of a stored default species, column or note when lang is "en";
// otherwise, or when unknown, the text unchanged.
std::string speciesDisplayName(std::string_view stored, std::string_view lang);

}  // namespace vb
