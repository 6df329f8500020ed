#pragma once
// What the competition list shows and allows, as plain values: the rows (local competitions
// with their website entry, then those only on the website), who may delete a row, and the
// rule sets a new competition may start from. No widgets, so the command-line client can
// list exactly what the page lists.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/json.h"
#include "model/rule_set.h"
#include "store/competition_store.h"
#include "sync/session.h"

namespace vb {

struct CompetitionRow {
    std::string id;
    std::string name;
    std::string updatedAt;  // the local one for a local row, else the website's
    bool local = false;
    bool uploaded = false;      // a local row with a sync bookmark
    std::string createdBy;      // from the website entry; empty when none
    std::string updatedByName;  // from the website entry; empty when none

    bool operator==(const CompetitionRow&) const = default;
};

// One row per local competition, then one per website entry that is neither deleted nor
// local; newest updatedAt first. `remote` is the website's list as the last pass stored it:
// entries without a text id are skipped.
std::vector<CompetitionRow> competitionRows(const std::vector<CompetitionSummary>& local,
                                            const std::map<std::string, std::int64_t>& bookmarks,
                                            const std::vector<Json>& remote);

// A local row may be deleted by a user who may edit and is an admin, or when it was never
// uploaded, or when the website names this user as its creator.
bool mayDelete(const CompetitionRow& row, const std::optional<Session>& session);

// The built-in rule sets, then the library's rule sets that have no validation issue.
std::vector<RuleSet> offeredRuleSets(const std::vector<RuleSet>& library);

}  // namespace vb
