#include "support/cli_run.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/scratch.h"

namespace vb::test {
namespace {

// The words of a command line: blanks part words, and single or double quotes keep blanks (and
// each other) in a word. Nothing else is special: backslashes stay, as Windows paths have them.
std::vector<std::string> shellWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (const char c : line) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else {
            word += c;
        }
        inWord = true;
    }
    if (quote) throw std::runtime_error("unclosed quote in: " + line);
    if (inWord) words.push_back(word);
    return words;
}

}  // namespace

CliRun runCli(const std::string& arguments) {
    const ProcessResult run = runProcess(VB_CLI_EXE, shellWords(arguments));
    return {run.status, run.out, run.err};
}

void CliTest::SetUp() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = makeScratchFolder(std::string("vb-cli-") + test->test_suite_name() + "-" + test->name() + "-");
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
