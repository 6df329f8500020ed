#include "support/cli_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace vb::test {

CliRun runCli(const std::string& arguments) {
    // Standard error goes to a file of its own: reading two pipes one after the other could
    // block on a full one.
    char errPath[] = "/tmp/vb-cli-err-XXXXXX";
    const int errFile = mkstemp(errPath);
    if (errFile < 0) throw std::runtime_error("cannot make a file for standard error");
    close(errFile);

    CliRun run;
    const std::string command = std::string(VB_CLI_EXE) + " " + arguments + " 2>" + errPath;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
        const int raw = pclose(pipe);
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    std::ifstream err(errPath, std::ios::binary);
    run.err.assign(std::istreambuf_iterator<char>(err), {});
    std::remove(errPath);
    return run;
}

void CliTest::SetUp() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() / ("vb-cli-" + std::to_string(::getpid()) + "-" +
                                                    test->test_suite_name() + "-" + test->name());
    std::filesystem::create_directories(dir_);
}

void CliTest::TearDown() {
    std::filesystem::remove_all(dir_);
}

std::filesystem::path CliTest::write(const std::string& name, const std::string& text) const {
    std::filesystem::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

}  // namespace vb::test
