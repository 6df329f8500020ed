#pragma once
// The local store: competition records, the rule-set library, the sync bookmarks and the outbox
// of changes waiting for the website. Whole records only; the sync engine decides what is written
// when and is the only writer.
//
// Every operation is asynchronous in the pattern of database_service.h: take the result with
// `on(context, future)` on the UI thread; failures arrive as DatabaseError with the underlying
// error text.

#include <QFuture>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "entries/entries.h"
#include "entries/wire.h"
#include "model/record.h"
#include "model/rule_set.h"
#include "store/competition_text.h"
#include "store/database_service.h"

namespace vb {

struct CompetitionSummary {
    std::string id;
    std::string name;
    std::string updatedAt;

    bool operator==(const CompetitionSummary&) const = default;
};

// What the pages may do with the store: read. Every write goes through the sync engine.
class CompetitionReader {
  public:
    virtual ~CompetitionReader() = default;

    // Newest updatedAt first.
    virtual QFuture<std::vector<CompetitionSummary>> list() = 0;
    // The record through normaliseRecord, or nothing when there is none.
    virtual QFuture<std::optional<CompetitionRecord>> get(const std::string& id) = 0;
    // Each through normaliseRuleSet, ordered by name.
    virtual QFuture<std::vector<RuleSet>> listRuleSets() = 0;
    // Competition id (or kLibraryId) → the server revision merged up to.
    virtual QFuture<std::map<std::string, std::int64_t>> syncStates() = 0;
};

class CompetitionStore : public CompetitionReader {
  public:
    // Inserts, or replaces by id.
    virtual QFuture<void> save(const CompetitionRecord& record) = 0;
    // The record only: its outbox rows and sync bookmark stay.
    virtual QFuture<void> remove(const std::string& id) = 0;

    virtual QFuture<void> saveRuleSet(const RuleSet& rules) = 0;
    virtual QFuture<void> removeRuleSet(const std::string& id) = 0;

    // No revision deletes the bookmark.
    virtual QFuture<void> setSyncState(const std::string& id, std::optional<std::int64_t> rev) = 0;

    // Appends the entries, in order, to the outbox of `id`.
    virtual QFuture<void> addOutbox(const std::string& id, const std::vector<SyncEntry>& entries) = 0;
    // save(record) and addOutbox(id, entries) as one all-or-nothing write.
    virtual QFuture<void> saveWithOutbox(const CompetitionRecord& record, const std::string& id,
                                         const std::vector<SyncEntry>& entries) = 0;
    // Ascending by seq.
    virtual QFuture<std::vector<OutboxEntry>> outbox(const std::string& id) = 0;
    // The ids that have at least one outbox entry.
    virtual QFuture<std::vector<std::string>> outboxIds() = 0;
    // Deletes the entries of `id` with seq <= `upToSeq` (2^53 − 1 deletes them all).
    virtual QFuture<void> removeOutbox(const std::string& id, std::int64_t upToSeq) = 0;
};

// The store over vangbord.db in a profile folder. Loading (with the migrations) starts at
// construction; every operation runs after it and fails with its error when it failed.
class DatabaseStore final : public CompetitionStore {
  public:
    explicit DatabaseStore(const QString& profileFolder);

    // Finishes when the database is open and migrated; fails with the load error.
    QFuture<void> loaded() const { return loaded_; }

    QFuture<std::vector<CompetitionSummary>> list() override;
    QFuture<std::optional<CompetitionRecord>> get(const std::string& id) override;
    QFuture<void> save(const CompetitionRecord& record) override;
    QFuture<void> remove(const std::string& id) override;
    QFuture<std::vector<RuleSet>> listRuleSets() override;
    QFuture<void> saveRuleSet(const RuleSet& rules) override;
    QFuture<void> removeRuleSet(const std::string& id) override;
    QFuture<std::map<std::string, std::int64_t>> syncStates() override;
    QFuture<void> setSyncState(const std::string& id, std::optional<std::int64_t> rev) override;
    QFuture<void> addOutbox(const std::string& id, const std::vector<SyncEntry>& entries) override;
    QFuture<void> saveWithOutbox(const CompetitionRecord& record, const std::string& id,
                                 const std::vector<SyncEntry>& entries) override;
    QFuture<std::vector<OutboxEntry>> outbox(const std::string& id) override;
    QFuture<std::vector<std::string>> outboxIds() override;
    QFuture<void> removeOutbox(const std::string& id, std::int64_t upToSeq) override;

  private:
    SqlStatement saveStatement(const CompetitionRecord& record);

    DatabaseService database_;
    QFuture<void> loaded_;
    CompetitionText competitionText_;
};

}  // namespace vb
