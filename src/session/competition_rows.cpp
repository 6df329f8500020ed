/*
 * Turns the local competitions, their sync bookmarks and the website's stored list into the rows
 * the competition list shows. Website entries are indexed by text id so each local row can take
 * its creator and last editor from them. Entries only on the website follow as rows of their own,
 * and all rows are then ordered by updatedAt. mayDelete and offeredRuleSets read no state and can
 * be called in any order.
 */
#include "session/competition_rows.h"

#include <algorithm>
#include <set>

namespace vb {
namespace {

// A member of an untrusted entry as text: text as it is, a number in its shortest form
// (the website may send user ids as numbers), anything else empty.
std::string textOf(const Json& entry, const char* key) {
    const Json* value = memberOf(&entry, key);
    if (!value) return {};
    if (value->is_string()) return value->get<std::string>();
    if (auto number = finiteNumber(*value)) return formatJsNumber(*number);
    return {};
}

}  // namespace

std::vector<CompetitionRow> competitionRows(const std::vector<CompetitionSummary>& local,
                                            const std::map<std::string, std::int64_t>& bookmarks,
                                            const std::vector<Json>& remote) {
    std::map<std::string, const Json*> byId;
    for (const Json& entry : remote) {
        const Json* id = memberOf(&entry, "id");
        // On a repeated id the first entry is kept. Deleted entries are indexed too, so a local
        // row still reads its creator from one.
        if (id && id->is_string()) byId.emplace(id->get<std::string>(), &entry);
    }
    std::vector<CompetitionRow> rows;
    std::set<std::string> localIds;
    for (const CompetitionSummary& summary : local) {
        CompetitionRow row{
            summary.id, summary.name, summary.updatedAt, true, bookmarks.count(summary.id) > 0, {}, {}};
        if (auto it = byId.find(summary.id); it != byId.end()) {
            row.createdBy = textOf(*it->second, "createdBy");
            row.updatedByName = textOf(*it->second, "updatedByName");
        }
        localIds.insert(summary.id);
        rows.push_back(std::move(row));
    }
    for (const Json& entry : remote) {
        const Json* id = memberOf(&entry, "id");
        const Json* deleted = memberOf(&entry, "deleted");
        // Only a `deleted` member equal to JSON true hides an entry; false, a string or a number
        // does not.
        if (!id || !id->is_string() || localIds.count(id->get<std::string>()) ||
            (deleted && *deleted == true))
            continue;
        rows.push_back({id->get<std::string>(), textOf(entry, "name"), textOf(entry, "updatedAt"), false,
                        false, textOf(entry, "createdBy"), textOf(entry, "updatedByName")});
    }
    // updatedAt is compared as text. The sort is stable, so rows with equal text keep local rows
    // before website rows, each in their given order.
    std::stable_sort(rows.begin(), rows.end(), [](const CompetitionRow& a, const CompetitionRow& b) {
        return a.updatedAt > b.updatedAt;
    });
    return rows;
}

bool mayDelete(const CompetitionRow& row, const std::optional<Session>& session) {
    if (!row.local || !canEdit(session)) return false;
    // An empty creator never matches, so an uploaded row whose website entry names no creator may
    // be deleted only by an admin.
    return isAdmin(session) || !row.uploaded ||
           (!row.createdBy.empty() && row.createdBy == session->user.id());
}

std::vector<RuleSet> offeredRuleSets(const std::vector<RuleSet>& library) {
    // Built-in sets are offered unchecked; a library set with any validation issue is left out.
    std::vector<RuleSet> offered = builtInRuleSets();
    for (const RuleSet& rules : library)
        if (validateRuleSet(rules).empty()) offered.push_back(rules);
    return offered;
}

}  // namespace vb
