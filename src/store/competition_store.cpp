#include "store/competition_store.h"

#include "model/ids.h"

namespace vb {

namespace {

const char* const kSaveCompetition =
    "INSERT INTO competitions (id, name, created_at, updated_at, rules, data)\n"
    "       VALUES ($1, $2, $3, $4, $5, $6)\n"
    "       ON CONFLICT(id) DO UPDATE SET name = $2, updated_at = $4, rules = $5, data = $6";
const char* const kSaveRuleSet =
    "INSERT INTO rule_sets (id, name, updated_at, data) VALUES ($1, $2, $3, $4)\n"
    "       ON CONFLICT(id) DO UPDATE SET name = $2, updated_at = $3, data = $4";
const char* const kAddOutbox =
    "INSERT INTO outbox (competition_id, key, value, time) VALUES ($1, $2, $3, $4)";

std::vector<SqlStatement> outboxStatements(const std::string& id, const std::vector<SyncEntry>& entries) {
    std::vector<SqlStatement> statements;
    statements.reserve(entries.size());
    for (const auto& entry : entries) {
        Json value = entry.value.is_null() ? Json() : Json(toJsonText(entry.value));
        statements.push_back({kAddOutbox, {id, entry.key, std::move(value), entry.time}});
    }
    return statements;
}

// A text column of a row; anything else there is a broken row.
const std::string& text(const Json& row, const char* column) {
    auto it = row.find(column);
    if (it == row.end() || !it->is_string())
        throw DatabaseError(std::string("column ") + column + " holds no text");
    return it->get_ref<const std::string&>();
}

std::int64_t wholeNumber(const Json& row, const char* column) {
    auto it = row.find(column);
    if (it != row.end() && it->is_number_integer()) return it->get<std::int64_t>();
    throw DatabaseError(std::string("column ") + column + " holds no whole number");
}

Json parseStored(const std::string& jsonText, const std::string& what) {
    std::string error;
    auto value = parseJson(jsonText, &error);
    if (!value) throw DatabaseError(what + " is not valid JSON: " + error);
    return std::move(*value);
}

}  // namespace

DatabaseStore::DatabaseStore(const QString& profileFolder)
    : loaded_(database_.load(profileFolder, vangbordMigrations())) {}

SqlStatement DatabaseStore::saveStatement(const CompetitionRecord& record) {
    return {kSaveCompetition,
            {record.id, record.name, record.createdAt, record.updatedAt, toJsonText(record.rules.json()),
             competitionText_.print(record.competition)}};
}

// Rows are turned into values where the database delivers them (Launch::Sync), off the UI
// thread; a row that cannot be read fails the operation with a message naming it.

QFuture<std::vector<CompetitionSummary>> DatabaseStore::list() {
    return database_.select("SELECT id, name, updated_at FROM competitions ORDER BY updated_at DESC")
        .then(QtFuture::Launch::Sync, [](const std::vector<Json>& rows) {
            std::vector<CompetitionSummary> summaries;
            summaries.reserve(rows.size());
            for (const auto& row : rows)
                summaries.push_back({text(row, "id"), text(row, "name"), text(row, "updated_at")});
            return summaries;
        });
}

QFuture<std::optional<CompetitionRecord>> DatabaseStore::get(const std::string& id) {
    return database_.select("SELECT * FROM competitions WHERE id = $1", {id})
        .then(QtFuture::Launch::Sync,
              [id](const std::vector<Json>& rows) -> std::optional<CompetitionRecord> {
                  if (rows.empty()) return std::nullopt;
                  const Json& row = rows.front();
                  const std::string what = "the stored competition " + id;
                  Json record = {{"id", text(row, "id")},
                                 {"name", text(row, "name")},
                                 {"createdAt", text(row, "created_at")},
                                 {"updatedAt", text(row, "updated_at")},
                                 {"rules", parseStored(text(row, "rules"), what + " (rules)")},
                                 {"competition", parseStored(text(row, "data"), what)}};
                  auto parsed = recordFromJson(record);
                  if (!parsed) throw DatabaseError(what + " cannot be read: " + parsed.error());
                  return normaliseRecord(std::move(*parsed));
              });
}

QFuture<void> DatabaseStore::save(const CompetitionRecord& record) {
    SqlStatement s = saveStatement(record);
    return database_.execute(std::move(s.sql), std::move(s.values))
        .then(QtFuture::Launch::Sync, [](ExecuteResult) {});
}

QFuture<void> DatabaseStore::remove(const std::string& id) {
    return database_.execute("DELETE FROM competitions WHERE id = $1", {id})
        .then(QtFuture::Launch::Sync, [](ExecuteResult) {});
}

QFuture<std::vector<RuleSet>> DatabaseStore::listRuleSets() {
    return database_.select("SELECT data FROM rule_sets ORDER BY name")
        .then(QtFuture::Launch::Sync, [](const std::vector<Json>& rows) {
            std::vector<RuleSet> ruleSets;
            ruleSets.reserve(rows.size());
            for (const auto& row : rows) {
                Json data = parseStored(text(row, "data"), "a stored rule set");
                auto rules = ruleSetFromJson(data);
                if (!rules) throw DatabaseError("a stored rule set cannot be read: " + rules.error());
                ruleSets.push_back(normaliseRuleSet(std::move(*rules)));
            }
            return ruleSets;
        });
}

QFuture<void> DatabaseStore::saveRuleSet(const RuleSet& rules) {
    return database_.execute(kSaveRuleSet, {rules.id(), rules.name(), nowIso(), toJsonText(rules.json())})
        .then(QtFuture::Launch::Sync, [](ExecuteResult) {});
}

QFuture<void> DatabaseStore::removeRuleSet(const std::string& id) {
    return database_.execute("DELETE FROM rule_sets WHERE id = $1", {id})
        .then(QtFuture::Launch::Sync, [](ExecuteResult) {});
}

QFuture<std::map<std::string, std::int64_t>> DatabaseStore::syncStates() {
    return database_.select("SELECT competition_id, rev FROM sync_state")
        .then(QtFuture::Launch::Sync, [](const std::vector<Json>& rows) {
            std::map<std::string, std::int64_t> states;
            for (const auto& row : rows) states[text(row, "competition_id")] = wholeNumber(row, "rev");
            return states;
        });
}

QFuture<void> DatabaseStore::setSyncState(const std::string& id, std::optional<std::int64_t> rev) {
    auto done = database_.execute(rev ? "INSERT INTO sync_state (competition_id, rev) VALUES ($1, $2) "
                                        "ON CONFLICT(competition_id) DO UPDATE SET rev = $2"
                                      : "DELETE FROM sync_state WHERE competition_id = $1",
                                  rev ? std::vector<Json>{id, *rev} : std::vector<Json>{id});
    return done.then(QtFuture::Launch::Sync, [](ExecuteResult) {});
}

QFuture<void> DatabaseStore::addOutbox(const std::string& id, const std::vector<SyncEntry>& entries) {
    // One transaction rather than loose inserts: a failure then leaves no partial list, and a
    // burst of entries costs one commit.
    return database_.transaction(outboxStatements(id, entries));
}

QFuture<void> DatabaseStore::saveWithOutbox(const CompetitionRecord& record, const std::string& id,
                                            const std::vector<SyncEntry>& entries) {
    std::vector<SqlStatement> statements = outboxStatements(id, entries);
    statements.insert(statements.begin(), saveStatement(record));
    return database_.transaction(std::move(statements));
}

QFuture<std::vector<OutboxEntry>> DatabaseStore::outbox(const std::string& id) {
    return database_
        .select("SELECT seq, key, value, time FROM outbox WHERE competition_id = $1 ORDER BY seq", {id})
        .then(QtFuture::Launch::Sync, [id](const std::vector<Json>& rows) {
            std::vector<OutboxEntry> entries;
            entries.reserve(rows.size());
            for (const auto& row : rows) {
                OutboxEntry entry;
                entry.seq = wholeNumber(row, "seq");
                entry.key = text(row, "key");
                if (auto value = row.find("value"); value != row.end() && !value->is_null())
                    entry.value = parseStored(text(row, "value"),
                                              "outbox entry " + std::to_string(entry.seq) + " of " + id);
                entry.time = text(row, "time");
                entries.push_back(std::move(entry));
            }
            return entries;
        });
}

QFuture<std::vector<std::string>> DatabaseStore::outboxIds() {
    return database_.select("SELECT DISTINCT competition_id FROM outbox")
        .then(QtFuture::Launch::Sync, [](const std::vector<Json>& rows) {
            std::vector<std::string> ids;
            ids.reserve(rows.size());
            for (const auto& row : rows) ids.push_back(text(row, "competition_id"));
            return ids;
        });
}

QFuture<void> DatabaseStore::removeOutbox(const std::string& id, std::int64_t upToSeq) {
    return database_.execute("DELETE FROM outbox WHERE competition_id = $1 AND seq <= $2", {id, upToSeq})
        .then(QtFuture::Launch::Sync, [](ExecuteResult) {});
}

}  // namespace vb
