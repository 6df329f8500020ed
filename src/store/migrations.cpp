/*
 * Lists the program's schema migrations in ascending version order. Each migration has a
 * description and a text that may hold several statements. DatabaseService::load applies each
 * whole migration in one transaction and records a checksum of its text.
 */
#include "store/migrations.h"

namespace vb {

// Only the sql texts are checksummed. A description, such as the one built from VB_SITE_HOST, may
// differ between builds without the load rejecting an applied migration; the recorded row keeps
// the description it had when applied.
const std::vector<Migration>& vangbordMigrations() {
    // Built on the first call, once even when several threads call together, and kept for the
    // program's life, so the returned reference stays valid.
    static const std::vector<Migration> migrations = {
        {1, "create competitions and rule sets",
         R"sql(CREATE TABLE competitions (
                id TEXT PRIMARY KEY,
                name TEXT NOT NULL,
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL,
                rules TEXT NOT NULL,
                data TEXT NOT NULL
              );
              CREATE TABLE rule_sets (
                id TEXT PRIMARY KEY,
                name TEXT NOT NULL,
                updated_at TEXT NOT NULL,
                data TEXT NOT NULL
              );)sql"},
        {2, std::string("sync with ") + VB_SITE_HOST,
         R"sql(CREATE TABLE outbox (
                seq INTEGER PRIMARY KEY AUTOINCREMENT,
                competition_id TEXT NOT NULL,
                key TEXT NOT NULL,
                value TEXT,
                time TEXT NOT NULL
              );
              CREATE INDEX outbox_competition ON outbox (competition_id, seq);
              CREATE TABLE sync_state (
                competition_id TEXT PRIMARY KEY,
                rev INTEGER NOT NULL
              );)sql"},
        {3, "who changed each entry",
         R"sql(ALTER TABLE outbox ADD COLUMN author TEXT NOT NULL DEFAULT '';
              CREATE TABLE entry_info (
                competition_id TEXT NOT NULL,
                key TEXT NOT NULL,
                author TEXT NOT NULL,
                time TEXT NOT NULL,
                PRIMARY KEY (competition_id, key)
              ) WITHOUT ROWID;)sql"},
        {4, "the website's list of competitions",
         R"sql(CREATE TABLE remote_competitions (
                position INTEGER PRIMARY KEY,
                entry TEXT NOT NULL
              );)sql"},
        {5, "values replaced by other scorers",
         R"sql(CREATE TABLE sent_values (
                competition_id TEXT NOT NULL,
                key TEXT NOT NULL,
                value TEXT,
                PRIMARY KEY (competition_id, key)
              ) WITHOUT ROWID;
              CREATE TABLE conflicts (
                competition_id TEXT NOT NULL,
                key TEXT NOT NULL,
                mine TEXT,
                theirs TEXT,
                author TEXT NOT NULL,
                time TEXT NOT NULL,
                PRIMARY KEY (competition_id, key)
              ) WITHOUT ROWID;)sql"},
    };
    return migrations;
}

}  // namespace vb
