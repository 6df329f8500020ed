#pragma once
// The PDF documents: the draw and score cards that go to the water, and the result papers
// for the prize-giving. Each builds one ReportDocument in the interface language of the
// translate function and returns the PDF bytes.

#include <string>
#include <string_view>
#include <vector>

#include "model/record.h"
#include "reports/report_document.h"
#include "scoring/results.h"

namespace vb {

// The draw of the given days, zone by zone.
std::string drawPdf(const CompetitionRecord& record, const Translate& translate,
                    const std::vector<int>& days);
// Score cards of one day, one table per sub-zone: blank for the water, or filled from the results.
std::string scoreCardsPdf(const CompetitionRecord& record, const Results& results, const Translate& translate,
                          int day, bool blank);
// Bag limits, protected species and minimum lengths, as printed above blank score cards.
std::vector<std::string> speciesRuleLines(const CompetitionRecord& record, const Translate& translate);

// The results papers; `phonePage`, the address of the published results, puts its QR code on
// the first page (nothing when empty).
std::string teamResultsPdf(const CompetitionRecord& record, const Results& results,
                           const Translate& translate, std::string_view phonePage = {});
std::string individualPdf(const CompetitionRecord& record, const Results& results, const Translate& translate,
                          std::string_view phonePage = {});
std::string allResultsPdf(const CompetitionRecord& record, const Results& results, const Translate& translate,
                          std::string_view phonePage = {});
std::string trophyListPdf(const CompetitionRecord& record, const Results& results,
                          const Translate& translate);
std::string medalsPdf(const CompetitionRecord& record, const Results& results, const Translate& translate);
std::string catchSummaryPdf(const CompetitionRecord& record, const Results& results,
                            const Translate& translate);
std::string teamStatsPdf(const CompetitionRecord& record, const Results& results, const Translate& translate);

// 1st, 2nd, 3rd, 11th, 2.5th in English; 1ste, 2de, 8ste, 20ste, 2.5de in Afrikaans.
std::string ordinalText(double position, const std::string& lang);

}  // namespace vb
