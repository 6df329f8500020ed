// The PDF documents of a national championship (21 teams × 6 zones, 3 days, every catch
// entered): each document on its own, and the seven result documents together. The results
// are computed once beforehand, as the results view holds them.

#include <benchmark/benchmark.h>

#include <functional>

#include "text/messages.h"
#include "reports/documents.h"
#include "scoring/scoring_engine.h"
#include "support/championship.h"

namespace {

// record must be declared before results, because results is initialised from it. The translator
// is fixed to English so every document uses the same texts.
struct Championship {
    vb::CompetitionRecord record = vb::test::makeChampionship();
    vb::Results results = vb::computeResults(record.rules, record.competition);
    vb::Translate translate = [](std::string_view key, const vb::Json& values) {
        return vb::translate(key, values, "en");
    };
};

// Built on the first call, which run makes before its timed loop, so building the championship and
// computing its results are never timed. All benchmarks share this one instance.
const Championship& championship() {
    static const Championship made;
    return made;
}

using Document = std::function<std::string(const Championship&)>;

// Builds the document once per iteration. The size of the last one is reported in kB, dividing by
// 1000: 250000 bytes gives 250. DoNotOptimize on the data pointer keeps each build from being
// discarded.
void run(benchmark::State& state, const Document& document) {
    const Championship& c = championship();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string pdf = document(c);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["kB"] = static_cast<double>(bytes) / 1000;
}

// Days 1 to 3, the three days of the generated championship, are all passed to the draw document.
const std::vector<int> kAllDays = {1, 2, 3};

void BM_Draw(benchmark::State& s) {
    run(s, [](const Championship& c) { return vb::drawPdf(c.record, c.translate, kAllDays); });
}
// Same call as BM_ScoreCards except for the final flag, so the two timings differ only by what
// that flag changes.
void BM_BlankScoreCards(benchmark::State& s) {
    run(s,
        [](const Championship& c) { return vb::scoreCardsPdf(c.record, c.results, c.translate, 1, true); });
}
void BM_ScoreCards(benchmark::State& s) {
    run(s,
        [](const Championship& c) { return vb::scoreCardsPdf(c.record, c.results, c.translate, 1, false); });
}
void BM_TeamResults(benchmark::State& s) {
    run(s, [](const Championship& c) { return vb::teamResultsPdf(c.record, c.results, c.translate); });
}
void BM_MeritList(benchmark::State& s) {
    run(s, [](const Championship& c) { return vb::individualPdf(c.record, c.results, c.translate); });
}
void BM_AllResults(benchmark::State& s) {
    run(s, [](const Championship& c) { return vb::allResultsPdf(c.record, c.results, c.translate); });
}
void BM_TrophyList(benchmark::State& s) {
    run(s, [](const Championship& c) { return vb::trophyListPdf(c.record, c.results, c.translate); });
}
void BM_Medals(benchmark::State& s) {
    run(s, [](const Championship& c) { return vb::medalsPdf(c.record, c.results, c.translate); });
}
void BM_CatchSummary(benchmark::State& s) {
    run(s, [](const Championship& c) { return vb::catchSummaryPdf(c.record, c.results, c.translate); });
}
void BM_TeamStats(benchmark::State& s) {
    run(s, [](const Championship& c) { return vb::teamStatsPdf(c.record, c.results, c.translate); });
}
// What the results view offers, one after the other.
void BM_SevenResultDocuments(benchmark::State& s) {
    // The seven documents are appended into one string, so the reported size is the sum of all
    // seven.
    run(s, [](const Championship& c) {
        std::string all = vb::teamResultsPdf(c.record, c.results, c.translate);
        all += vb::individualPdf(c.record, c.results, c.translate);
        all += vb::allResultsPdf(c.record, c.results, c.translate);
        all += vb::trophyListPdf(c.record, c.results, c.translate);
        all += vb::medalsPdf(c.record, c.results, c.translate);
        all += vb::catchSummaryPdf(c.record, c.results, c.translate);
        all += vb::teamStatsPdf(c.record, c.results, c.translate);
        return all;
    });
}

// Each benchmark is reported in milliseconds. No iteration count is set, so the library chooses
// how many builds to run.
BENCHMARK(BM_Draw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlankScoreCards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScoreCards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TeamResults)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeritList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllResults)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrophyList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Medals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatchSummary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TeamStats)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SevenResultDocuments)->Unit(benchmark::kMillisecond);

}  // namespace
