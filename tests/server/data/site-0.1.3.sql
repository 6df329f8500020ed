-- A data file as the website of version 0.1.3 wrote it: its schema, as that version made it, and
-- a row in every table. Passwords: pw-anna, pw-vic, pw-elise; session tokens session-of-anna-from-0.1.3
-- and session-of-vic-from-0.1.3; upload token upload-token-from-0.1.3.
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  role TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS sessions (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  device TEXT NOT NULL,
  created_at TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS sessions_by_user ON sessions(user_id);
CREATE TABLE IF NOT EXISTS upload_tokens (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  token_hash TEXT NOT NULL UNIQUE,
  label TEXT NOT NULL,
  created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS competitions (
  id TEXT PRIMARY KEY,
  rev INTEGER NOT NULL,
  name TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted INTEGER NOT NULL,
  created_by TEXT NOT NULL,
  updated_by_name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS entries (
  competition TEXT NOT NULL,
  key TEXT NOT NULL,
  value TEXT,
  rev INTEGER NOT NULL,
  ord INTEGER NOT NULL,
  UNIQUE (competition, key));
CREATE INDEX IF NOT EXISTS entries_by_rev ON entries(competition, rev, ord);
CREATE TABLE IF NOT EXISTS publications (
  slug TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  document TEXT NOT NULL,
  published_at TEXT NOT NULL);
PRAGMA user_version = 1;
INSERT INTO users VALUES
  ('11111111-1111-4111-8111-111111111111', 'anna', 'admin', '$argon2id$v=19$m=65536,t=2,p=1$8DS/8binEoiLoz+FhMMVgA$ow12GqpzjXl8E/ryNnM8XgmS6JtCuHjUhBNKA88D2E0', '2025-03-01T08:00:00.000Z'),
  ('22222222-2222-4222-8222-222222222222', 'vic', 'viewer', '$argon2id$v=19$m=65536,t=2,p=1$QmNqAnoVROBA7ylJVQG7Vw$2+YgffkjAM+snsJYPcVUsHXNEWGpk5j1erpyL7YRMuw', '2025-03-01T08:01:00.000Z'),
  ('33333333-3333-4333-8333-333333333333', 'Élise', 'scorer', '$argon2id$v=19$m=65536,t=2,p=1$z29lObbGoWDRjAPVdp0mLQ$dLdjpp12QFDQ3lbjTfXsVWdIwrwVNTc0QDXNyROJpnA', '2025-03-01T08:02:00.000Z');
INSERT INTO sessions VALUES
  ('b60e4ac906c4d7a7f544d0faf36d364dd28dfe43366a52dd57476eaff62b6f0f', '11111111-1111-4111-8111-111111111111', 'Vangbord', '2025-03-02T07:00:00.000Z'),
  ('7b0a62ea97a3c896eb48cf0cb55a84e8049c427037e76c0ead5767ab84ed00a9', '22222222-2222-4222-8222-222222222222', 'Windows', '2025-03-02T07:05:00.000Z');
INSERT INTO upload_tokens VALUES
  (3, '95defddbc7a9999ea18b1d358b031aa95de43c8e28b309c830788cdfc8e65871', 'club laptop', '2025-03-01T09:00:00.000Z');
INSERT INTO competitions VALUES
  ('c-2025', 2, 'Kampioenskappe 2025', '2025-03-02T10:00:00.000Z', 0, '11111111-1111-4111-8111-111111111111', 'anna'),
  ('c-gone', 2, 'Oefen', '2025-03-02T11:00:00.000Z', 1, '33333333-3333-4333-8333-333333333333', 'Élise'),
  ('_library', 1, '', '2025-03-01T09:30:00.000Z', 0, '11111111-1111-4111-8111-111111111111', 'anna');
INSERT INTO entries VALUES
  ('c-2025', 'meta', '{"name":"Kampioenskappe 2025","createdAt":"2025-03-01T08:00:00.000Z","competition":{"venue":"Strand"}}', 1, 0),
  ('c-2025', 'rules', '{"id":"safbaf-bank","name":"SAVOF"}', 1, 1),
  ('c-2025', 'team:T 1', '{"id":"T 1","name":"Oos","_o":0}', 1, 2),
  ('c-2025', 'catch:1:A', '{"fish":2,"weightKg":1.25}', 2, 0),
  ('c-2025', 'pen:1:A', NULL, 2, 1),
  ('c-gone', 'meta', '{"name":"Oefen"}', 1, 0),
  ('c-gone', 'deleted', 'true', 2, 0),
  ('_library', 'rs:x', '{"id":"x","name":"Eie"}', 1, 0);
INSERT INTO publications VALUES
  ('kampioen-2025', 'Kampioenskappe 2025', '{"format":"vangbord-results","version":1,"slug":"kampioen-2025","name":"Kampioenskappe 2025"}', '2025-03-02T12:00:00.000Z');
