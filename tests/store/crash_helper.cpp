// Saves records with their outbox entries back to back until it is killed, printing the number of
// saves completed so far after each one. Used by the store's crash test.

#include <QCoreApplication>
#include <cstdio>
#include <functional>

#include "store/competition_store.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: store_crash_helper PROFILE_FOLDER\n");
        return 2;
    }
    vb::DatabaseStore store(QString::fromLocal8Bit(argv[1]));
    const vb::RuleSet& rules = vb::builtInRuleSets().front();
    const std::string padding(2000, 'x');  // entries that span database pages
    int started = 0;
    int completed = 0;
    std::function<void()> keepBusy = [&] {
        while (started - completed < 8) {
            const std::string id = "r" + std::to_string(started++);
            vb::CompetitionRecord record = vb::createRecord(id, rules, vb::createCompetition(id, rules));
            record.id = id;
            std::vector<vb::SyncEntry> entries;
            for (int k = 0; k < 25; ++k)
                entries.push_back({"catch:1:" + std::to_string(k), vb::Json{{"fish", k}, {"note", padding}},
                                   "2025-01-01T00:00:00.000Z", "Piet"});
            store.write(vb::StoreWrites().save(record).addOutbox(id, entries))
                .then(&app,
                      [&] {
                          std::printf("%d\n", ++completed);
                          std::fflush(stdout);
                          keepBusy();
                      })
                .onFailed(&app, [](const std::exception& e) {
                    std::fprintf(stderr, "%s\n", e.what());
                    QCoreApplication::exit(1);
                });
        }
    };
    keepBusy();
    return app.exec();
}
