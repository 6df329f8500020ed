// vangbord-cli --profile DIR …: the headless sync client. Each command does what the pages
// do, through the same accounts, store and sync engine as the desktop program, on the
// profile's settings, database and credentials.

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <set>

#include "cli/command.h"
#include "import/safbaf_workbook.h"
#include "model/ids.h"
#include "model/json.h"
#include "model/text.h"
#include "publish/results_document.h"
#include "scoring/results_json.h"
#include "scoring/scoring_engine.h"
#include "session/competition_rows.h"
#include "session/edit_history.h"
#include "sync/client.h"
#include "sync/news_watch.h"
#include "sync/publish_client.h"
#include "util/wait.h"

namespace vb::cli {
namespace {

// The application object and the profile's client, loaded, for the length of one command.
struct ClientRun {
    // Builds the QCoreApplication before the client, because members start in the order they are
    // declared: app comes first and is destroyed last. waitFor blocks until the profile's client
    // has loaded, so every command starts on loaded settings, database and credentials.
    explicit ClientRun(const Invocation& inv)
        : app(argc, argv), client(Profile::resolveFolder(QString::fromStdString(inv.profile))) {
        waitFor(client.load());
    }

    // Commands such as logout and sync call this only for its check and ignore the returned
    // reference. It throws UsageError while no one is logged in.
    const Session& session() const {
        if (!client.accounts.session()) throw UsageError("not logged in (run login first)");
        return *client.accounts.session();
    }
    // Checks the log-in first, so a logged-out user gets the "log in first" message rather than
    // the viewer message.
    void requireEditor() const {
        session();
        if (!client.accounts.canEdit()) throw UsageError("a viewer can only look: ask the admin for changes");
    }

    // The competition as the competition page opens it: from the store, or downloaded first
    // when it is only on the website.
    CompetitionRecord open(const std::string& id) {
        // The store comes first. A download is tried only while logged in, so without a session a
        // competition that is only on the website gives "no competition".
        auto record = waitFor(client.store.get(id));
        if (!record && client.accounts.session()) record = waitFor(client.engine.downloadRecord(id));
        if (!record) throw UsageError("no competition " + id);
        return *record;
    }
    // Saves changed entries as the competition page does: made now, by the logged-in user.
    void saveChanges(const std::string& id, const ChangeList& changes) {
        // Every entry of one save gets the same time and author. session() is reached only inside
        // the loop, so an empty change list goes to the engine without the log-in check.
        std::vector<SyncEntry> entries;
        const std::string time = nowIso();
        for (const EntryChange& change : changes)
            entries.push_back({change.key, change.value, time, session().user.name()});
        waitFor(client.engine.saveChanges(id, std::move(entries)));
    }
    // The rows of the competition list page.
    std::vector<CompetitionRow> rows() {
        // Joins the stored records, their sync bookmarks and the engine's list of website
        // competitions into one row per competition.
        return competitionRows(waitFor(client.store.list()), waitFor(client.store.syncStates()),
                               client.engine.remoteCompetitions());
    }

    // QCoreApplication keeps a reference to argc and the argv strings, so they live as statics
    // that outlast every ClientRun.
    static inline int argc = 1;
    static inline char name[] = "vangbord-cli";
    static inline char* argv[] = {name, nullptr};
    QCoreApplication app;
    SyncClient client;
};

// The options are checked before ClientRun, so a usage error never loads the profile.
int login(const Invocation& inv) {
    const std::string user = inv.option("--user");
    const std::string password = inv.option("--password");
    if (user.empty() || password.empty())
        throw UsageError("usage: login [--site URL] --user USER --password PASSWORD");
    ClientRun run(inv);
    // Without --site, the site URL saved in the publish settings is used.
    const std::string site = inv.option("--site", run.client.accounts.readPublishSettings().siteUrl);
    Session session;
    try {
        session = waitFor(run.client.accounts.login(
            QString::fromStdString(site), QString::fromStdString(user), QString::fromStdString(password)));
    } catch (const ApiError& e) {
        // An ApiError becomes a UsageError naming its kind, so main() prints it and exits 1.
        throw UsageError("login failed (" + std::string(apiErrorKindName(e.kind)) + "): " + e.what());
    }
    // A log-in starts a pass at once, as in the program.
    waitFor(run.client.engine.syncPass());
    // The warning goes to stderr, so the JSON on stdout stays the same whether or not the session
    // was stored.
    if (!run.client.accounts.sessionStored())
        std::cerr << "vangbord-cli: no credential storage: the session lasts for this run only\n";
    printJson(inv, Json{{"user", session.user.json},
                        {"site", session.site},
                        {"stored", run.client.accounts.sessionStored()},
                        {"sync", toJson(run.client.engine.status())}});
    return 0;
}

int logout(const Invocation& inv) {
    ClientRun run(inv);
    run.session();
    // The count the log-out question names: those changes stay here for the next log-in.
    const int pending = waitFor(run.client.engine.pendingCount());
    waitFor(run.client.accounts.logout());
    // Prints only the count taken before the log-out.
    printJson(inv, Json{{"pending", pending}});
    return 0;
}

// How the pass that just ran ended, for the exit status: 0, or 1 with the reason on stderr.
int passOutcome(const ClientRun& run) {
    // The lost session is checked before the state, so a pass that ended the session always
    // reports that reason. A missing error text prints an empty reason.
    const SyncStatus& status = run.client.engine.status();
    if (!run.client.accounts.session()) {
        std::cerr << "vangbord-cli: the website ended the session: log in again\n";
        return 1;
    }
    if (status.state == SyncStatus::State::offline) {
        std::cerr << "vangbord-cli: the website cannot be reached; the changes wait here\n";
        return 1;
    }
    if (status.state == SyncStatus::State::error) {
        std::cerr << "vangbord-cli: sync failed: " << status.error.value_or("") << '\n';
        return 1;
    }
    return 0;
}

// The status is printed even when the pass failed. The exit status comes separately from
// passOutcome.
int sync(const Invocation& inv) {
    ClientRun run(inv);
    run.session();
    waitFor(run.client.engine.syncPass());
    printJson(inv, toJson(run.client.engine.status()));
    return passOutcome(run);
}

int follow(const Invocation& inv) {
    const std::string id = onlyArgument(inv, "follow ID [--timeout SECONDS]", {"--timeout"});
    // Without --timeout the wait is 30 seconds.
    const std::string timeoutText = inv.option("--timeout", "30");
    int timeout = -1;
    // Only digits and at most six of them are accepted, so stoi cannot overflow. The leading "0"
    // keeps stoi from throwing on an empty text, which then means 0 seconds. For example, "45"
    // gives 45, while "-5" or "1234567" leave -1 and are refused.
    if (timeoutText.find_first_not_of("0123456789") == std::string::npos && timeoutText.size() <= 6)
        timeout = std::stoi("0" + timeoutText);
    if (timeout < 0) throw UsageError("--timeout must be a whole number of seconds");
    ClientRun run(inv);
    const Session session = run.session();
    // Bookmarks map a competition id to the revision last synced here. They are only read, so the
    // revision sent stays the same on every ask.
    const auto bookmarks = waitFor(run.client.store.syncStates());
    const auto bookmark = bookmarks.find(id);
    // Without a bookmark, whatever the website holds of it is news.
    const Revisions held{{id, bookmark == bookmarks.end() ? 0 : bookmark->second}};

    // The deadline is fixed once before the loop, so repeated asks share one timeout.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
    // Asked at least once, so that --timeout 0 still tells news that is already there.
    while (true) {
        // The time left is rounded up to whole seconds and never goes below 0. For example, 2.3 s
        // left asks the website to wait 3 s.
        const auto left = std::max<std::int64_t>(
            0, std::chrono::ceil<std::chrono::seconds>(deadline - std::chrono::steady_clock::now()).count());
        Revisions news;
        try {
            // Each ask waits at most NewsWatch::kWaitSeconds, so a long --timeout turns into
            // several asks in a row.
            const int wait = static_cast<int>(std::min<std::int64_t>(left, NewsWatch::kWaitSeconds));
            news = waitFor(run.client.api.events(session, held, wait));
        } catch (const ApiError& e) {
            // Each failure becomes a UsageError: unreachable, no news service (404), or any other
            // kind, named with its message.
            if (e.kind == ApiErrorKind::offline)
                throw UsageError("the website cannot be reached: " + std::string(e.what()));
            if (e.status == 404) throw UsageError("the website offers no waiting for news");
            throw UsageError("waiting for news failed (" + std::string(apiErrorKindName(e.kind)) +
                             "): " + e.what());
        }
        // News of another competition does not end the wait. Only the id given does.
        if (news.count(id) > 0) break;
        // Timing out is not a failure: it prints an empty list and exits 0.
        if (std::chrono::steady_clock::now() >= deadline) {
            printJson(inv, Json{{"changed", Json::array()}});
            return 0;
        }
    }

    // The keys the pass changed here; a competition not yet here comes whole.
    Json changed = Json::array();
    // Connected before the pass, so every merge during it is seen. The lambda captures `changed`
    // by reference, and a key merged more than once is listed once.
    QObject::connect(&run.client.engine, &SyncEngine::recordMerged, &run.app,
                     [&](const std::string& merged, const ChangeList& items) {
                         if (merged != id) return;
                         for (const EntryChange& item : items)
                             if (std::find(changed.begin(), changed.end(), Json(item.key)) == changed.end())
                                 changed.push_back(item.key);
                     });
    // A competition removed by the pass is reported as the single word "deleted" among the keys.
    QObject::connect(&run.client.engine, &SyncEngine::recordRemoved, &run.app,
                     [&](const std::string& removed) {
                         if (removed == id) changed.push_back("deleted");
                     });
    // A stored competition is synced, and a failed pass returns before anything is printed. One
    // not stored is downloaded whole and lists every key it flattens into. When the download
    // yields nothing, the list stays empty.
    if (waitFor(run.client.store.get(id))) {
        waitFor(run.client.engine.syncPass());
        if (const int failed = passOutcome(run)) return failed;
    } else if (auto record = waitFor(run.client.engine.downloadRecord(id))) {
        for (const auto& [key, value] : toEntries(*record)) changed.push_back(key);
    }
    printJson(inv, Json{{"changed", std::move(changed)}});
    return 0;
}

// Lists the rows as the list page shows them. "uploaded" appears only for local rows, and
// "updatedByName" only when a name is known.
int list(const Invocation& inv) {
    ClientRun run(inv);
    Json out = Json::array();
    for (const CompetitionRow& row : run.rows()) {
        Json item = {{"id", row.id}, {"name", row.name}, {"updatedAt", row.updatedAt}, {"local", row.local}};
        if (row.local) item["uploaded"] = row.uploaded;
        if (!row.updatedByName.empty()) item["updatedByName"] = row.updatedByName;
        out.push_back(std::move(item));
    }
    printJson(inv, out);
    return 0;
}

// Like the competition page, this may download a competition that is only on the website, which
// needs a session.
int show(const Invocation& inv) {
    const std::string id = onlyArgument(inv, "show ID");
    ClientRun run(inv);
    printJson(inv, recordToJson(run.open(id)));
    return 0;
}

// The name is trimmed first, so a name of only spaces is refused as empty.
int create(const Invocation& inv) {
    const std::string name(trimText(onlyArgument(inv, "create NAME [--rules ID]", {"--rules"})));
    if (name.empty()) throw UsageError("the name is empty");
    ClientRun run(inv);
    run.requireEditor();
    const std::vector<RuleSet> offered = offeredRuleSets(waitFor(run.client.store.listRuleSets()));
    // Without --rules, the first offered rule set is used. A given id must be among the offered
    // sets.
    const std::string rulesId = inv.option("--rules", offered.front().id());
    auto chosen =
        std::find_if(offered.begin(), offered.end(), [&](const RuleSet& r) { return r.id() == rulesId; });
    if (chosen == offered.end()) throw UsageError("no usable rule set " + rulesId);
    CompetitionRecord record = createRecord(name, *chosen, createCompetition(name, *chosen));
    waitFor(run.client.engine.saveRecord(record));
    printJson(inv, recordToJson(record));
    return 0;
}

// Unlike create, --rules here accepts a built-in id or a .vbrules file. Without it, the first
// built-in set is used.
int importWorkbookFile(const Invocation& inv) {
    const std::string path = onlyArgument(inv, "import-workbook FILE [--rules ID]", {"--rules"});
    ClientRun run(inv);
    run.requireEditor();
    // The workbook loader returns either a competition or an error text, which is shown to the
    // user.
    auto competition = loadSafbafWorkbook(readFile(path));
    if (!competition) throw UsageError("could not import the workbook: " + competition.error());
    const RuleSet chosen =
        inv.flag("--rules") ? readRuleSetArgument(inv.option("--rules")) : builtInRuleSets().front();
    CompetitionRecord record =
        importedRecord(std::move(*competition), std::filesystem::path(path).filename().string(), chosen);
    waitFor(run.client.engine.saveRecord(record));
    printJson(inv, recordToJson(record));
    return 0;
}

// The entry kinds a record flattens into (deleted and rs: are not a competition's own).
bool isRecordEntryKind(const std::string& kind) {
    // Key kinds that set may change. Any other kind is refused before the profile is loaded.
    static const std::set<std::string> kinds = {"meta",  "rules", "draw", "team",  "angler", "heavy", "day",
                                                "catch", "pen",   "tpen", "bonus", "done",   "ok"};
    return kinds.count(kind) > 0;
}

int set(const Invocation& inv) {
    // No options take a value here, so every non-option argument counts, and exactly three are
    // needed.
    auto args = inv.positional({});
    if (args.size() != 3) throw UsageError("usage: set ID KEY JSON");
    const std::string &id = args[0], &key = args[1];
    if (!isRecordEntryKind(splitEntryKey(key).kind)) throw UsageError("not an entry key: " + key);
    std::string why;
    auto value = parseJson(args[2], &why);
    if (!value) throw UsageError("the value is not JSON: " + why);
    ClientRun run(inv);
    run.requireEditor();
    const CompetitionRecord base = run.open(id);
    // Applies the change to the flattened entries and rebuilds a record from them, just to check
    // it before saving anything.
    const EntryMap entries = applyChanges(toEntries(base), {{key, *value, {}, {}}});
    auto edited = fromEntries(id, entries, nowIso());
    // The record must hold the value as given: one it cannot hold would be left out when
    // rebuilt, and the save would then delete the entry instead.
    bool holds = false;
    if (edited) {
        // Flattens the rebuilt record again and compares. The value is held when its key is not
        // among the differences. A rebuild that fails also counts as not held.
        const ChangeList differences = diffEntries(entries, toEntries(*edited, entries));
        holds = std::none_of(differences.begin(), differences.end(),
                             [&](const EntryChange& c) { return c.key == key; });
    }
    if (!holds) throw UsageError("the competition cannot hold this value of " + key);
    // Only the single change is saved, not the rebuilt record. The printed record is read back
    // from the store afterwards.
    run.saveChanges(id, {{key, *value, {}, {}}});
    printJson(inv, recordToJson(*waitFor(run.client.store.get(id))));
    return 0;
}

// A conflict as JSON: the key, this computer's value, the website's value, and who made that value
// and when.
Json conflictJson(const Conflict& conflict) {
    return Json{{"key", conflict.key},
                {"mine", conflict.mine},
                {"theirs", conflict.theirs},
                {"author", conflict.author},
                {"time", conflict.time}};
}

// Reads only the store, so it works without a log-in.
int conflicts(const Invocation& inv) {
    const std::string id = onlyArgument(inv, "conflicts ID");
    ClientRun run(inv);
    Json out = Json::array();
    for (const Conflict& conflict : waitFor(run.client.store.conflicts(id)))
        out.push_back(conflictJson(conflict));
    printJson(inv, out);
    return 0;
}

// As the conflicts list's buttons: theirs closes the conflict; mine saves the value again as
// an edit and sends it at once.
int resolve(const Invocation& inv) {
    // The arguments are checked before the profile loads. The third must be exactly "mine" or
    // "theirs".
    auto args = inv.positional({});
    if (args.size() != 3 || (args[2] != "mine" && args[2] != "theirs"))
        throw UsageError("usage: resolve ID KEY mine|theirs");
    const std::string &id = args[0], &key = args[1];
    ClientRun run(inv);
    run.requireEditor();
    // Only a key that has an open conflict in the store can be resolved.
    const std::vector<Conflict> open = waitFor(run.client.store.conflicts(id));
    auto conflict = std::find_if(open.begin(), open.end(), [&](const Conflict& c) { return c.key == key; });
    if (conflict == open.end()) throw UsageError("no open conflict of " + key + " in " + id);
    Json out = {{"key", key}, {"kept", args[2]}};
    // "theirs" only closes the conflict through the engine. "mine" saves the kept value as a new
    // edit and runs a pass at once; the pass status is printed, but the exit status stays 0
    // whatever it says.
    if (args[2] == "theirs") {
        waitFor(run.client.engine.keepTheirs(id, key));
    } else {
        run.saveChanges(id, {{key, conflict->mine, {}, {}}});
        waitFor(run.client.engine.syncPass());
        out["sync"] = toJson(run.client.engine.status());
    }
    printJson(inv, out);
    return 0;
}

// Deletes only a competition stored here. A row that is only on the website is refused.
int remove(const Invocation& inv) {
    const std::string id = onlyArgument(inv, "delete ID");
    ClientRun run(inv);
    run.requireEditor();
    const auto rows = run.rows();
    auto row = std::find_if(rows.begin(), rows.end(), [&](const CompetitionRow& r) { return r.id == id; });
    if (row == rows.end() || !row->local) throw UsageError("no competition " + id + " on this computer");
    // mayDelete decides from the row and the current session whether this user may delete it.
    if (!mayDelete(*row, run.client.accounts.session()))
        throw UsageError("only the admin or its creator can delete this competition");
    waitFor(run.client.engine.deleteRecord(id));
    printJson(inv, Json{{"deleted", id}});
    return 0;
}

// DAY and SUBZONE must be whole numbers from 1. ZONE is taken as text.
int cardDone(const Invocation& inv) {
    auto args = inv.positional({});
    if (args.size() != 4) throw UsageError("usage: card-done ID DAY ZONE SUBZONE");
    const std::string& id = args[0];
    const edit::SetCardDone done{positiveNumberArgument(args[1], "DAY"), args[2],
                                 positiveNumberArgument(args[3], "SUBZONE"), true};
    ClientRun run(inv);
    run.requireEditor();
    CompetitionRecord record = run.open(id);
    const CompetitionDay* day = findDay(record.competition, done.day);
    // The card must exist on that day of the opened record: a sub-zone with the same zone and
    // index.
    const bool exists = day && std::any_of(day->subZones.begin(), day->subZones.end(), [&](const SubZone& s) {
                            return s.zone == done.zone && s.index == done.subZone;
                        });
    if (!exists)
        throw UsageError("day " + args[1] + " has no card of zone " + done.zone + " sub-zone " + args[3]);
    // A fresh EditHistory is used for each run. When apply yields no changes, nothing is saved,
    // but the card progress is still printed.
    EditHistory history;
    const ChangeList changes = history.apply(record, done);
    if (!changes.empty()) run.saveChanges(id, changes);
    Json list = Json::array();
    // The progress is read from `record` after apply, for the same day.
    for (const CardProgress& card : cardProgress(*findDay(record.competition, done.day)))
        list.push_back(toJson(card));
    printJson(inv, {{"cards", std::move(list)}});
    return 0;
}

// When the engine throws any std::exception on the full competition, it runs again without days,
// so teams and anglers are still listed.
Results currentResults(const CompetitionRecord& record) {
    try {
        return computeResults(record.rules, record.competition);
    } catch (const std::exception&) {
        // Rules the engine cannot work with: still list the teams and anglers.
        Competition withoutDays = record.competition;
        withoutDays.days.clear();
        return computeResults(record.rules, withoutDays);
    }
}

std::string publishFailure(const PublishError& e) {
    // Only the server and offline failures add their detail, as "publishServer (…)". Any other key
    // is reported alone.
    return e.key == "publishServer" || e.key == "publishOffline" ? e.key + " (" + e.detail() + ")" : e.key;
}

// The slug is taken from the record before publishing. The results are built from the current
// record.
int publish(const Invocation& inv) {
    const std::string id = onlyArgument(inv, "publish ID");
    ClientRun run(inv);
    run.requireEditor();
    const CompetitionRecord base = run.open(id);
    PublishClient publisher(run.client.http, run.client.accounts);
    const std::string slug = publishSlug(base);
    try {
        waitFor(publisher.publish(buildResultsDocument(base, currentResults(base))));
    } catch (const PublishError& e) {
        throw UsageError("publish failed: " + publishFailure(e));
    }
    // The meta entry records the publish only after the website has accepted it: slug, now, and an
    // empty object.
    CompetitionRecord edited = base;
    edited.competition.publish = PublishInfo{slug, nowIso(), Json::object()};
    run.saveChanges(id, {{"meta", entryValue(edited, "meta"), {}, {}}});
    printJson(inv, Json{{"slug", slug}, {"url", publisher.pageAddress(slug)}});
    return 0;
}

// Uses the slug stored in the publish info, so a competition without that info is refused before
// any request.
int unpublish(const Invocation& inv) {
    const std::string id = onlyArgument(inv, "unpublish ID");
    ClientRun run(inv);
    run.requireEditor();
    const CompetitionRecord base = run.open(id);
    if (!base.competition.publish) throw UsageError("competition " + id + " is not published");
    PublishClient publisher(run.client.http, run.client.accounts);
    const std::string slug = base.competition.publish->slug;
    try {
        waitFor(publisher.unpublish(slug));
    } catch (const PublishError& e) {
        throw UsageError("unpublish failed: " + publishFailure(e));
    }
    // The publish info is cleared and saved through the meta entry, only after the website removed
    // the page.
    CompetitionRecord edited = base;
    edited.competition.publish.reset();
    run.saveChanges(id, {{"meta", entryValue(edited, "meta"), {}, {}}});
    printJson(inv, Json{{"unpublished", slug}});
    return 0;
}

// A history row as scripts read it: every member present, null where it is not known.
Json historyRow(const std::string& key, const Json& value, const std::string& author, const std::string& time,
                std::optional<std::int64_t> rev) {
    // An empty author or time becomes null rather than an empty string.
    auto known = [](const std::string& text) { return text.empty() ? Json() : Json(text); };
    return Json{{"key", key},
                {"value", value},
                {"author", known(author)},
                {"time", known(time)},
                {"rev", rev ? Json(*rev) : Json()}};
}

// Every page of the website's history, oldest first.
Json websiteHistory(ClientRun& run, const std::string& id, const std::string& key) {
    // Pages are asked for from revision 0 onward, each time after the last revision of the page
    // before. For example, a page ending at rev 40 with more to come leads to since = 40.
    Json rows = Json::array();
    std::int64_t since = 0;
    for (;;) {
        const HistoryPage page = waitFor(run.client.api.history(run.session(), id, key, since));
        for (const WireChange& item : page.items)
            rows.push_back(historyRow(item.key, item.value, item.author, item.time, item.rev));
        // A page that does not move on would be asked for again and again.
        if (!page.more || page.items.empty() || !page.items.back().rev || *page.items.back().rev <= since)
            return rows;
        // Reached only when the last item has a revision above the previous since, so each ask
        // moves forward.
        since = *page.items.back().rev;
    }
}

// The last change of each entry that this computer knows of, oldest first.
Json localHistory(ClientRun& run, const std::string& id, const std::string& key) {
    // A competition not stored here gives null values. The author and time still come from the
    // entry info.
    const auto record = waitFor(run.client.store.get(id));
    std::vector<std::pair<std::string, EntryInfo>> known;
    for (auto& [entry, info] : waitFor(run.client.store.entryInfo(id)))
        if (key.empty() || entry == key) known.emplace_back(entry, std::move(info));
    // Sorts by comparing the time strings. Entries with equal times keep the order the store gave.
    std::stable_sort(known.begin(), known.end(),
                     [](const auto& a, const auto& b) { return a.second.time < b.second.time; });
    Json rows = Json::array();
    for (const auto& [entry, info] : known)
        rows.push_back(historyRow(entry, record ? entryValue(*record, entry) : Json(), info.author, info.time,
                                  std::nullopt));
    return rows;
}

// Takes an id and at most one key.
int history(const Invocation& inv) {
    const auto args = inv.positional({});
    if (args.empty() || args.size() > 2) throw UsageError("usage: history ID [KEY]");
    const std::string& id = args[0];
    const std::string key = args.size() > 1 ? args[1] : "";
    ClientRun run(inv);
    // With a session, the website's history is tried first. Nothing is printed until every page
    // has arrived, so an ApiError part-way still falls back to the local history with no partial
    // output. Exceptions other than ApiError are not caught.
    if (run.client.accounts.session()) {
        try {
            printJson(inv, websiteHistory(run, id, key));
            return 0;
        } catch (const ApiError& e) {
            std::cerr << "vangbord-cli: the website gives no history (" << apiErrorKindName(e.kind) << ": "
                      << e.what() << "); this is what this computer knows\n";
        }
    }
    printJson(inv, localHistory(run, id, key));
    return 0;
}

// Each element is built during static initialisation and adds its command to commands(), in this
// order, before main() runs. The anonymous namespace keeps the handlers private to this file.
const CommandRegistration registrations[] = {
    CommandRegistration{
        {"login", "login [--site URL] --user USER --password PASSWORD  log in to the website", login}},
    CommandRegistration{
        {"logout", "logout  end the session; prints how many competitions still wait to upload", logout}},
    CommandRegistration{{"sync", "sync  one synchronisation pass; prints the sync status", sync}},
    CommandRegistration{{"follow",
                         "follow ID [--timeout SECONDS]  wait for news of a competition on the website "
                         "(default 30 s), then sync; prints the changed keys",
                         follow}},
    CommandRegistration{{"list", "list  the competitions on this computer and on the website", list}},
    CommandRegistration{{"show", "show ID  a competition (downloaded first when only on the website)", show}},
    CommandRegistration{{"create", "create NAME [--rules ID]  a new competition", create}},
    CommandRegistration{{"import-workbook",
                         "import-workbook FILE [--rules ID|FILE]  a federation workbook as a new competition",
                         importWorkbookFile}},
    CommandRegistration{{"set", "set ID KEY JSON  change one entry of a competition (null deletes it)", set}},
    CommandRegistration{
        {"conflicts", "conflicts ID  the values this computer sent that other scorers' replaced", conflicts}},
    CommandRegistration{{"resolve",
                         "resolve ID KEY mine|theirs  keep the other scorer's value, or send mine again",
                         resolve}},
    CommandRegistration{{"delete", "delete ID  delete a competition (the website too once synced)", remove}},
    CommandRegistration{{"history",
                         "history ID [KEY]  who changed the entries and when, oldest first: the website's "
                         "record, else what this computer knows",
                         history}},
    CommandRegistration{{"card-done",
                         "card-done ID DAY ZONE SUBZONE  mark a score card done, as the Score cards tab does",
                         cardDone}},
    CommandRegistration{{"publish", "publish ID  publish the results to the website", publish}},
    CommandRegistration{{"unpublish", "unpublish ID  remove the results from the website", unpublish}},
};

}  // namespace
}  // namespace vb::cli
