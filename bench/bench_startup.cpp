// Runs `vangbord --quit-after-first-paint` (offscreen, a fresh profile each time) and measures
// the wall time from starting the process until its first page is painted, plus the largest
// resident memory of the process.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
    double firstPaintMs = 0;  // wall time until the program printed its first paint
    double ownReportMs = 0;   // the program's own count, from main()
    double maxResidentMb = 0;
};

Run startOnce(const std::string& profile) {
    int out[2];
    if (pipe(out) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {VB_PROGRAM, "--quit-after-first-paint", "--profile", profile,
                                     "--site",   "http://127.0.0.1:9"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, VB_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) std::abort();
    close(out[1]);
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    const auto painted = std::chrono::steady_clock::now();
    while (read(out[0], &c, 1) == 1) {
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    posix_spawn_file_actions_destroy(&actions);

    Run run;
    run.firstPaintMs = std::chrono::duration<double, std::milli>(painted - started).count();
    std::sscanf(line.c_str(), "first paint after %lf ms", &run.ownReportMs);
    run.maxResidentMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
}

void StartToFirstPaint(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const auto folder =
        std::filesystem::temp_directory_path() / ("bench_startup_" + std::to_string(getpid()));
    double ownMs = 0, residentMb = 0;
    int runs = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(folder);  // a first start every time: no settings, no database
        const Run run = startOnce(folder.string());
        state.SetIterationTime(run.firstPaintMs / 1000.0);
        ownMs += run.ownReportMs;
        residentMb = std::max(residentMb, run.maxResidentMb);
        ++runs;
    }
    std::filesystem::remove_all(folder);
    state.counters["fromMainMs"] = ownMs / runs;
    state.counters["maxResidentMB"] = residentMb;
}
BENCHMARK(StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
