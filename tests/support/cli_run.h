#pragma once
// Runs vangbord-cli as a real process, as a user's shell would.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vb::test {

struct CliRun {
    int status = -1;  // exit code, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// `arguments` are split into words at blanks outside quotes ('…' or "…"), so a caller quotes
// paths with blanks itself; no shell runs, so nothing in them is expanded or redirected.
CliRun runCli(const std::string& arguments);

// A test that runs the program on files in a scratch folder of its own (one per test, so
// tests running side by side do not meet), removed afterwards.
class CliTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Writes `text` as the file `name` of the scratch folder; its path.
    std::filesystem::path write(const std::string& name, const std::string& text) const;

    std::filesystem::path dir_;
};

}  // namespace vb::test
