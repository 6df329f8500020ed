/*
 * Turns queued StoreWrites into SQL and turns query rows back into store values. write() expands
 * each queued write, in queue order, into statements through appendStatements and passes them all
 * to database_.transaction as one list. Each read runs one select and converts its rows in a
 * continuation launched with QtFuture::Launch::Sync; a row that is missing a column, holds the
 * wrong type or holds text that does not parse throws DatabaseError, which fails that future.
 * Entry values are stored as JSON text, with SQL NULL for a null value (storedValue), and are read
 * back by storedValueOf. The competition column is printed by competitionText_.
 */
#include "store/competition_store.h"

#include <type_traits>

#include "model/ids.h"

namespace vb {

namespace {

// Positional parameters $1..$6 follow the order of the values passed in appendStatements. On an id
// that already exists, created_at is not overwritten, so it keeps the value of the first save.
const char* const kSaveCompetition =
    "INSERT INTO competitions (id, name, created_at, updated_at, rules, data)\n"
    "       VALUES ($1, $2, $3, $4, $5, $6)\n"
    "       ON CONFLICT(id) DO UPDATE SET name = $2, updated_at = $4, rules = $5, data = $6";
// updated_at ($3) is nowIso() at the time the statements are built, not a field of the rule set.
const char* const kSaveRuleSet =
    "INSERT INTO rule_sets (id, name, updated_at, data) VALUES ($1, $2, $3, $4)\n"
    "       ON CONFLICT(id) DO UPDATE SET name = $2, updated_at = $3, data = $4";
// No seq is supplied here; reads of the outbox order by seq and removeOutbox deletes by it.
const char* const kAddOutbox =
    "INSERT INTO outbox (competition_id, key, value, time, author) VALUES ($1, $2, $3, $4, $5)";
// Keyed by (competition_id, key). Statements run in queue order, so when one batch repeats a key,
// the later row wins.
const char* const kSetEntryInfo =
    "INSERT INTO entry_info (competition_id, key, author, time) VALUES ($1, $2, $3, $4)\n"
    "       ON CONFLICT(competition_id, key) DO UPDATE SET author = $3, time = $4";

// Keyed by (competition_id, key), so each key keeps only the latest value written.
const char* const kSetSentValue =
    "INSERT INTO sent_values (competition_id, key, value) VALUES ($1, $2, $3)\n"
    "       ON CONFLICT(competition_id, key) DO UPDATE SET value = $3";
// At most one conflict row per (competition_id, key); a new one for the same key replaces mine,
// theirs, author and time.
const char* const kSetConflict =
    "INSERT INTO conflicts (competition_id, key, mine, theirs, author, time) VALUES ($1, $2, $3, $4, $5, "
    "$6)\n"
    "       ON CONFLICT(competition_id, key) DO UPDATE SET mine = $3, theirs = $4, author = $5, time = $6";

// An entry value as a column: its JSON text, or NULL for an absent entry.
Json storedValue(const Json& value) {
    // Every non-null value, a JSON string included, is stored as its JSON text, so parseStored
    // gets back the same value. For example, "x" is stored as "\"x\"".
    return value.is_null() ? Json() : Json(toJsonText(value));
}

// A text column of a row; anything else there is a broken row.
const std::string& text(const Json& row, const char* column) {
    // Returns a reference into `row`, so it is valid only while the row lives.
    auto it = row.find(column);
    if (it == row.end() || !it->is_string())
        throw DatabaseError(std::string("column ") + column + " holds no text");
    return it->get_ref<const std::string&>();
}

// Only an integer-typed JSON number is accepted. A float or text in the column throws.
std::int64_t wholeNumber(const Json& row, const char* column) {
    auto it = row.find(column);
    if (it != row.end() && it->is_number_integer()) return it->get<std::int64_t>();
    throw DatabaseError(std::string("column ") + column + " holds no whole number");
}

// `what` names the source in the error, so a failed read says which stored item is broken.
Json parseStored(const std::string& jsonText, const std::string& what) {
    std::string error;
    auto value = parseJson(jsonText, &error);
    if (!value) throw DatabaseError(what + " is not valid JSON: " + error);
    return std::move(*value);
}

// A column written by storedValue.
Json storedValueOf(const Json& row, const char* column, const std::string& what) {
    // Reverses storedValue: an absent or NULL column gives null Json. Anything else must be text
    // holding valid JSON.
    auto it = row.find(column);
    if (it == row.end() || it->is_null()) return Json();
    return parseStored(text(row, column), what);
}

}  // namespace

// ---- Writes --------------------------------------------------------------------------------

StoreWrites& StoreWrites::save(CompetitionRecord record) {
    // Wrapped in a shared_ptr because the Save alternative holds a shared record.
    return save(std::make_shared<const CompetitionRecord>(std::move(record)));
}
// Builder calls only queue a write and return *this for chaining. Nothing reaches the database
// until CompetitionStore::write.
StoreWrites& StoreWrites::save(std::shared_ptr<const CompetitionRecord> record) {
    writes_.emplace_back(Save{std::move(record)});
    return *this;
}
StoreWrites& StoreWrites::remove(std::string id) {
    writes_.emplace_back(Remove{std::move(id)});
    return *this;
}
StoreWrites& StoreWrites::saveRuleSet(RuleSet rules) {
    writes_.emplace_back(SaveRuleSet{std::move(rules)});
    return *this;
}
StoreWrites& StoreWrites::removeRuleSet(std::string id) {
    writes_.emplace_back(RemoveRuleSet{std::move(id)});
    return *this;
}
// A nullopt rev becomes a DELETE of the bookmark when the statements are built.
StoreWrites& StoreWrites::setSyncState(std::string id, std::optional<std::int64_t> rev) {
    writes_.emplace_back(SetSyncState{std::move(id), rev});
    return *this;
}
StoreWrites& StoreWrites::addOutbox(std::string id, std::vector<SyncEntry> entries) {
    writes_.emplace_back(AddOutbox{std::move(id), std::move(entries)});
    return *this;
}
// upToSeq is an inclusive bound on seq.
StoreWrites& StoreWrites::removeOutbox(std::string id, std::int64_t upToSeq) {
    writes_.emplace_back(RemoveOutbox{std::move(id), upToSeq});
    return *this;
}
StoreWrites& StoreWrites::setEntryInfo(std::string id,
                                       std::vector<std::pair<std::string, EntryInfo>> entries) {
    writes_.emplace_back(SetEntryInfo{std::move(id), std::move(entries)});
    return *this;
}
// Replaces the whole list; it is not merged with the stored one.
StoreWrites& StoreWrites::setRemoteCompetitions(std::vector<Json> competitions) {
    writes_.emplace_back(SetRemoteCompetitions{std::move(competitions)});
    return *this;
}

StoreWrites& StoreWrites::setSentValues(std::string id, std::vector<std::pair<std::string, Json>> values) {
    writes_.emplace_back(SetSentValues{std::move(id), std::move(values)});
    return *this;
}
StoreWrites& StoreWrites::removeSentValues(std::string id, std::vector<std::string> keys) {
    writes_.emplace_back(RemoveSentValues{std::move(id), std::move(keys)});
    return *this;
}
StoreWrites& StoreWrites::setConflict(std::string id, Conflict conflict) {
    writes_.emplace_back(SetConflict{std::move(id), std::move(conflict)});
    return *this;
}
StoreWrites& StoreWrites::removeConflicts(std::string id, std::vector<std::string> keys) {
    writes_.emplace_back(RemoveConflicts{std::move(id), std::move(keys)});
    return *this;
}

// A single-write batch, so the save is still its own transaction.
QFuture<void> CompetitionStore::save(const CompetitionRecord& record) {
    StoreWrites writes;
    writes.save(record);
    return write(std::move(writes));
}

// loaded_ is initialised from database_.load, which works because database_ is declared before
// loaded_ in the class. Reordering those members would call load on an unconstructed service.
DatabaseStore::DatabaseStore(const QString& profileFolder)
    : loaded_(database_.load(profileFolder, vangbordMigrations())) {}

void DatabaseStore::appendStatements(std::vector<SqlStatement>& statements, const StoreWrites::Write& write) {
    // Each statement pairs SQL with values bound to $1, $2, … in vector order.
    auto add = [&](const char* sql, std::vector<Json> values) {
        statements.push_back({sql, std::move(values)});
    };
    // Dispatches on the queued alternative at compile time. The final else's static_assert makes a
    // new Write alternative without its own branch fail to compile.
    std::visit(
        [&](const auto& w) {
            using W = std::decay_t<decltype(w)>;
            if constexpr (std::is_same_v<W, StoreWrites::Save>) {
                const CompetitionRecord& r = *w.record;
                // Rules are stored as compact JSON text. The competition goes through
                // competitionText_, which reuses text cached for pieces unchanged since an earlier
                // print.
                add(kSaveCompetition, {r.id, r.name, r.createdAt, r.updatedAt, toJsonText(r.rules.json()),
                                       competitionText_.print(r.competition)});
            } else if constexpr (std::is_same_v<W, StoreWrites::Remove>) {
                // Removing a competition deletes its row, entry info, sent values and conflicts.
                // Its outbox and sync_state rows are left.
                add("DELETE FROM competitions WHERE id = $1", {w.id});
                add("DELETE FROM entry_info WHERE competition_id = $1", {w.id});
                add("DELETE FROM sent_values WHERE competition_id = $1", {w.id});
                add("DELETE FROM conflicts WHERE competition_id = $1", {w.id});
            } else if constexpr (std::is_same_v<W, StoreWrites::SaveRuleSet>) {
                add(kSaveRuleSet, {w.rules.id(), w.rules.name(), nowIso(), toJsonText(w.rules.json())});
            } else if constexpr (std::is_same_v<W, StoreWrites::RemoveRuleSet>) {
                add("DELETE FROM rule_sets WHERE id = $1", {w.id});
            } else if constexpr (std::is_same_v<W, StoreWrites::SetSyncState>) {
                // Upsert keyed by competition_id when a revision is given, otherwise a delete.
                if (w.rev)
                    add("INSERT INTO sync_state (competition_id, rev) VALUES ($1, $2) "
                        "ON CONFLICT(competition_id) DO UPDATE SET rev = $2",
                        {w.id, *w.rev});
                else
                    add("DELETE FROM sync_state WHERE competition_id = $1", {w.id});
            } else if constexpr (std::is_same_v<W, StoreWrites::AddOutbox>) {
                // One insert per entry, in vector order. A null value is stored as SQL NULL, the
                // same mapping as storedValue.
                for (const SyncEntry& entry : w.entries)
                    add(kAddOutbox,
                        {w.id, entry.key, entry.value.is_null() ? Json() : Json(toJsonText(entry.value)),
                         entry.time, entry.author});
            } else if constexpr (std::is_same_v<W, StoreWrites::RemoveOutbox>) {
                // For example, upToSeq 5 deletes seqs 1 to 5 and keeps seq 6 and later.
                add("DELETE FROM outbox WHERE competition_id = $1 AND seq <= $2", {w.id, w.upToSeq});
            } else if constexpr (std::is_same_v<W, StoreWrites::SetEntryInfo>) {
                // One upsert per entry. A key repeated in `entries` ends with the later author and
                // time.
                for (const auto& [key, info] : w.entries)
                    add(kSetEntryInfo, {w.id, key, info.author, info.time});
            } else if constexpr (std::is_same_v<W, StoreWrites::SetSentValues>) {
                for (const auto& [key, value] : w.values) add(kSetSentValue, {w.id, key, storedValue(value)});
            } else if constexpr (std::is_same_v<W, StoreWrites::RemoveSentValues>) {
                // One delete per key; an empty key list adds no statements.
                for (const std::string& key : w.keys)
                    add("DELETE FROM sent_values WHERE competition_id = $1 AND key = $2", {w.id, key});
            } else if constexpr (std::is_same_v<W, StoreWrites::SetConflict>) {
                const Conflict& c = w.conflict;
                add(kSetConflict,
                    {w.id, c.key, storedValue(c.mine), storedValue(c.theirs), c.author, c.time});
            } else if constexpr (std::is_same_v<W, StoreWrites::RemoveConflicts>) {
                for (const std::string& key : w.keys)
                    add("DELETE FROM conflicts WHERE competition_id = $1 AND key = $2", {w.id, key});
            } else {
                // The only alternative left, enforced at compile time.
                static_assert(std::is_same_v<W, StoreWrites::SetRemoteCompetitions>);
                // The whole table is cleared first, so the list is replaced, not merged.
                add("DELETE FROM remote_competitions", {});
                // Rows get positions 0, 1, 2, … in vector order, so remoteCompetitions (ORDER BY
                // position) returns them in the order given.
                std::int64_t position = 0;
                for (const Json& entry : w.competitions)
                    add("INSERT INTO remote_competitions (position, entry) VALUES ($1, $2)",
                        {position++, toJsonText(entry)});
            }
        },
        write);
}

// Statements from every queued write are gathered before the transaction starts, so the whole
// batch is one transaction. An empty StoreWrites gives an empty statement list.
QFuture<void> DatabaseStore::write(StoreWrites writes) {
    std::vector<SqlStatement> statements;
    for (const StoreWrites::Write& w : writes.writes()) appendStatements(statements, w);
    return database_.transaction(std::move(statements));
}

// Rows are turned into values where the database delivers them (Launch::Sync), off the UI
// thread; a row that cannot be read fails the operation with a message naming it.

QFuture<std::vector<CompetitionSummary>> DatabaseStore::list() {
    return database_.select("SELECT id, name, updated_at FROM competitions ORDER BY updated_at DESC")
        .then(QtFuture::Launch::Sync, [](const std::vector<Json>& rows) {
            // Newest first, because the query orders by updated_at descending.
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
                  // No row for the id gives nullopt. Only the first row is used, since id is the
                  // conflict key of the upsert.
                  if (rows.empty()) return std::nullopt;
                  const Json& row = rows.front();
                  const std::string what = "the stored competition " + id;
                  // Rebuilds the JSON shape recordFromJson reads: column names map to camelCase
                  // members, and the rules and data text columns are parsed back to JSON.
                  Json record = {{"id", text(row, "id")},
                                 {"name", text(row, "name")},
                                 {"createdAt", text(row, "created_at")},
                                 {"updatedAt", text(row, "updated_at")},
                                 {"rules", parseStored(text(row, "rules"), what + " (rules)")},
                                 {"competition", parseStored(text(row, "data"), what)}};
                  auto parsed = recordFromJson(record);
                  // A record whose JSON parses but does not form a valid record fails the future,
                  // like a broken row.
                  if (!parsed) throw DatabaseError(what + " cannot be read: " + parsed.error());
                  // Records are returned only after normaliseRecord, as the reader interface
                  // promises.
                  return normaliseRecord(std::move(*parsed));
              });
}

QFuture<std::vector<RuleSet>> DatabaseStore::listRuleSets() {
    // Ordering uses the name column written by kSaveRuleSet. Each rule set itself is rebuilt from
    // the data column.
    return database_.select("SELECT data FROM rule_sets ORDER BY name")
        .then(QtFuture::Launch::Sync, [](const std::vector<Json>& rows) {
            std::vector<RuleSet> ruleSets;
            ruleSets.reserve(rows.size());
            for (const auto& row : rows) {
                Json data = parseStored(text(row, "data"), "a stored rule set");
                auto rules = ruleSetFromJson(data);
                if (!rules) throw DatabaseError("a stored rule set cannot be read: " + rules.error());
                // Every rule set passes through normaliseRuleSet before it is returned.
                ruleSets.push_back(normaliseRuleSet(std::move(*rules)));
            }
            return ruleSets;
        });
}

QFuture<std::map<std::string, std::int64_t>> DatabaseStore::syncStates() {
    return database_.select("SELECT competition_id, rev FROM sync_state")
        .then(QtFuture::Launch::Sync, [](const std::vector<Json>& rows) {
            std::map<std::string, std::int64_t> states;
            // Maps competition id to the stored revision. A non-integer rev throws.
            for (const auto& row : rows) states[text(row, "competition_id")] = wholeNumber(row, "rev");
            return states;
        });
}

QFuture<std::int64_t> DatabaseStore::othersWrites() {
    return database_.select("PRAGMA data_version").then(QtFuture::Launch::Sync, [](const std::vector<Json>& rows) {
        return rows.empty() ? std::int64_t{0} : wholeNumber(rows.front(), "data_version");
    });
}

QFuture<std::map<std::string, EntryInfo>> DatabaseStore::entryInfo(const std::string& id) {
    return database_.select("SELECT key, author, time FROM entry_info WHERE competition_id = $1", {id})
        .then(QtFuture::Launch::Sync, [](const std::vector<Json>& rows) {
            std::map<std::string, EntryInfo> info;
            for (const auto& row : rows) info[text(row, "key")] = {text(row, "author"), text(row, "time")};
            return info;
        });
}

QFuture<std::vector<OutboxEntry>> DatabaseStore::outbox(const std::string& id) {
    return database_
        .select("SELECT seq, key, value, time, author FROM outbox WHERE competition_id = $1 ORDER BY seq",
                {id})
        .then(QtFuture::Launch::Sync, [id](const std::vector<Json>& rows) {
            std::vector<OutboxEntry> entries;
            entries.reserve(rows.size());
            for (const auto& row : rows) {
                OutboxEntry entry;
                // seq is read first because the error text for a bad value names the entry by its
                // seq.
                entry.seq = wholeNumber(row, "seq");
                entry.key = text(row, "key");
                // An absent or NULL value column leaves entry.value as constructed. Any other
                // value must be text holding valid JSON.
                if (auto value = row.find("value"); value != row.end() && !value->is_null())
                    entry.value = parseStored(text(row, "value"),
                                              "outbox entry " + std::to_string(entry.seq) + " of " + id);
                entry.time = text(row, "time");
                entry.author = text(row, "author");
                entries.push_back(std::move(entry));
            }
            return entries;
        });
}

QFuture<std::vector<std::string>> DatabaseStore::outboxIds() {
    // DISTINCT gives each competition id once, however many outbox rows it has.
    return database_.select("SELECT DISTINCT competition_id FROM outbox")
        .then(QtFuture::Launch::Sync, [](const std::vector<Json>& rows) {
            std::vector<std::string> ids;
            ids.reserve(rows.size());
            for (const auto& row : rows) ids.push_back(text(row, "competition_id"));
            return ids;
        });
}

QFuture<std::vector<Json>> DatabaseStore::remoteCompetitions() {
    return database_.select("SELECT entry FROM remote_competitions ORDER BY position")
        .then(QtFuture::Launch::Sync, [](const std::vector<Json>& rows) {
            std::vector<Json> competitions;
            competitions.reserve(rows.size());
            for (const auto& row : rows)
                competitions.push_back(parseStored(text(row, "entry"), "the website's list of competitions"));
            return competitions;
        });
}

QFuture<std::map<std::string, Json>> DatabaseStore::sentValues(const std::string& id) {
    return database_.select("SELECT key, value FROM sent_values WHERE competition_id = $1", {id})
        .then(QtFuture::Launch::Sync, [id](const std::vector<Json>& rows) {
            std::map<std::string, Json> values;
            for (const auto& row : rows)
                values[text(row, "key")] = storedValueOf(row, "value", "a sent value of " + id);
            return values;
        });
}

QFuture<std::vector<Conflict>> DatabaseStore::conflicts(const std::string& id) {
    return database_
        .select(
            "SELECT key, mine, theirs, author, time FROM conflicts WHERE competition_id = $1 ORDER BY key",
            {id})
        .then(QtFuture::Launch::Sync, [id](const std::vector<Json>& rows) {
            std::vector<Conflict> open;
            open.reserve(rows.size());
            // Both mine and theirs use storedValueOf, so a stored NULL is read back as null Json.
            const std::string what = "a conflict of " + id;
            for (const auto& row : rows)
                open.push_back({text(row, "key"), storedValueOf(row, "mine", what),
                                storedValueOf(row, "theirs", what), text(row, "author"), text(row, "time")});
            return open;
        });
}

QFuture<int> DatabaseStore::conflictCount() {
    // count(*) is aliased to n so wholeNumber can read it by name. An empty result counts as 0.
    return database_.select("SELECT count(*) AS n FROM conflicts")
        .then(QtFuture::Launch::Sync, [](const std::vector<Json>& rows) {
            return rows.empty() ? 0 : static_cast<int>(wholeNumber(rows.front(), "n"));
        });
}

}  // namespace vb
