#pragma once
// The local store: competition records, the rule-set library, the sync bookmarks, the outbox
// of changes waiting for the website, who changed each entry last, and the website's list of
// competitions. Whole records only; the sync engine decides what is written when and is the only
// writer, and whatever it writes in one step goes in as one transaction (StoreWrites).
//
// Every operation is asynchronous in the pattern of database_service.h: take the result with
// `on(context, future)` on the UI thread; failures arrive as DatabaseError with the underlying
// error text.

#include <QFuture>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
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

// Who changed an entry of a competition last on this computer, and when.
struct EntryInfo {
    std::string author;  // the user's name; empty when unknown (a website that did not say)
    std::string time;    // ISO 8601

    bool operator==(const EntryInfo&) const = default;
};

// A value this computer sent for an entry that a merge then replaced by another scorer's:
// open until it is resolved, the entry is edited here again, or a merge brings `mine` back.
struct Conflict {
    std::string key;
    Json mine;           // what this computer sent (null: it removed the entry)
    Json theirs;         // what the merge took in
    std::string author;  // of the merged change, when the website said; else empty
    std::string time;    // ISO 8601, when the website said; else empty

    bool operator==(const Conflict&) const = default;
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
    // Entry key → its last author and time, for the entries of `id` changed on this computer.
    virtual QFuture<std::map<std::string, EntryInfo>> entryInfo(const std::string& id) = 0;
    // The open conflicts of `id`, by key.
    virtual QFuture<std::vector<Conflict>> conflicts(const std::string& id) = 0;
    // The open conflicts of every competition.
    virtual QFuture<int> conflictCount() = 0;
};

// Writes that go to the store together, in order: all of them, or none when one fails.
class StoreWrites {
  public:
    // Inserts, or replaces by id. The record is only read (a caller may share it instead of
    // copying it).
    StoreWrites& save(CompetitionRecord record);
    StoreWrites& save(std::shared_ptr<const CompetitionRecord> record);
    // The record, its entry info, sent values and conflicts; its outbox rows and sync bookmark
    // stay.
    StoreWrites& remove(std::string id);
    StoreWrites& saveRuleSet(RuleSet rules);
    StoreWrites& removeRuleSet(std::string id);
    // No revision deletes the bookmark.
    StoreWrites& setSyncState(std::string id, std::optional<std::int64_t> rev);
    // Appends the entries, in order, to the outbox of `id`.
    StoreWrites& addOutbox(std::string id, std::vector<SyncEntry> entries);
    // Deletes the entries of `id` with seq <= `upToSeq` (kAllOutboxEntries deletes them all).
    StoreWrites& removeOutbox(std::string id, std::int64_t upToSeq);
    // Sets the last author and time of entries of `id` (a later one for the same key wins).
    StoreWrites& setEntryInfo(std::string id, std::vector<std::pair<std::string, EntryInfo>> entries);
    // Replaces the website's list of competitions.
    StoreWrites& setRemoteCompetitions(std::vector<Json> competitions);
    // The values of entries of `id` that this computer sent (a later one for the same key wins).
    StoreWrites& setSentValues(std::string id, std::vector<std::pair<std::string, Json>> values);
    StoreWrites& removeSentValues(std::string id, std::vector<std::string> keys);
    // Opens a conflict of `id`, or replaces the open one of its key.
    StoreWrites& setConflict(std::string id, Conflict conflict);
    StoreWrites& removeConflicts(std::string id, std::vector<std::string> keys);

    bool empty() const { return writes_.empty(); }

    struct Save {
        std::shared_ptr<const CompetitionRecord> record;
    };
    struct Remove {
        std::string id;
    };
    struct SaveRuleSet {
        RuleSet rules;
    };
    struct RemoveRuleSet {
        std::string id;
    };
    struct SetSyncState {
        std::string id;
        std::optional<std::int64_t> rev;
    };
    struct AddOutbox {
        std::string id;
        std::vector<SyncEntry> entries;
    };
    struct RemoveOutbox {
        std::string id;
        std::int64_t upToSeq;
    };
    struct SetEntryInfo {
        std::string id;
        std::vector<std::pair<std::string, EntryInfo>> entries;
    };
    struct SetRemoteCompetitions {
        std::vector<Json> competitions;
    };
    struct SetSentValues {
        std::string id;
        std::vector<std::pair<std::string, Json>> values;
    };
    struct RemoveSentValues {
        std::string id;
        std::vector<std::string> keys;
    };
    struct SetConflict {
        std::string id;
        Conflict conflict;
    };
    struct RemoveConflicts {
        std::string id;
        std::vector<std::string> keys;
    };
    using Write = std::variant<Save, Remove, SaveRuleSet, RemoveRuleSet, SetSyncState, AddOutbox,
                               RemoveOutbox, SetEntryInfo, SetRemoteCompetitions, SetSentValues,
                               RemoveSentValues, SetConflict, RemoveConflicts>;
    const std::vector<Write>& writes() const { return writes_; }

  private:
    std::vector<Write> writes_;
};

class CompetitionStore : public CompetitionReader {
  public:
    // The writes as one transaction.
    virtual QFuture<void> write(StoreWrites writes) = 0;

    // Ascending by seq.
    virtual QFuture<std::vector<OutboxEntry>> outbox(const std::string& id) = 0;
    // The ids that have at least one outbox entry.
    virtual QFuture<std::vector<std::string>> outboxIds() = 0;
    // The website's list of competitions as the last pass stored it, in its order.
    virtual QFuture<std::vector<Json>> remoteCompetitions() = 0;
    // Entry key → the value this computer last sent for it, kept until a merge replaces it.
    virtual QFuture<std::map<std::string, Json>> sentValues(const std::string& id) = 0;
    // A number that changes whenever another process (the command-line client on the same
    // profile) has committed to the database since: what this process keeps of the store is
    // stale once it differs.
    virtual QFuture<std::int64_t> othersWrites() = 0;

    // A record stored on its own (see StoreWrites for more in one transaction).
    QFuture<void> save(const CompetitionRecord& record);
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
    QFuture<std::vector<RuleSet>> listRuleSets() override;
    QFuture<std::map<std::string, std::int64_t>> syncStates() override;
    QFuture<std::map<std::string, EntryInfo>> entryInfo(const std::string& id) override;
    QFuture<void> write(StoreWrites writes) override;
    QFuture<std::vector<OutboxEntry>> outbox(const std::string& id) override;
    QFuture<std::vector<std::string>> outboxIds() override;
    QFuture<std::int64_t> othersWrites() override;
    QFuture<std::vector<Json>> remoteCompetitions() override;
    QFuture<std::map<std::string, Json>> sentValues(const std::string& id) override;
    QFuture<std::vector<Conflict>> conflicts(const std::string& id) override;
    QFuture<int> conflictCount() override;

  private:
    void appendStatements(std::vector<SqlStatement>& statements, const StoreWrites::Write& write);

    DatabaseService database_;
    QFuture<void> loaded_;
    CompetitionText competitionText_;
};

}  // namespace vb
