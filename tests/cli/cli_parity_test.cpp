// The Windows build's vangbord-cli against the Linux build's on the same files: the status, the
// output and every file written are the same bytes, in both languages, for files whose names
// hold letters outside ASCII. Runs in the Windows build under Wine, where the Linux program
// (built without Qt: the commands of the headless client are not compared) runs natively
// beside it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "model/record.h"
#include "support/championship.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/workbook_fixture.h"

namespace vb {
namespace {
namespace fs = std::filesystem;

fs::path utf8Path(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where two outputs part, for a message that does not print megabytes.
std::string firstDifference(const std::string& a, const std::string& b) {
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", first difference at " + std::to_string(at) + ": \"" + a.substr(at, 40) + "\" vs \"" +
           b.substr(at, 40) + "\"";
}

struct Outcome {
    test::ProcessResult result;
    std::string file;  // what it wrote to its -o file
};

class CliParity : public ::testing::Test {
  protected:
    CliParity() {
        write("Kampioenskap Zoë.json", toJsonText(recordToJson(test::makeChampionship({.teams = 6}))));
        write("Gauteng Noordwes Ñandú.xlsx", test::championshipWorkbook(4).bytes());
    }

    fs::path path(const std::string& name) const { return folder_.path() / utf8Path(name); }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    // `args` with "{NAME}" standing for the path of the file NAME of the folder; "-o" is
    // followed by a file name, which each build writes as its own.
    Outcome run(const std::string& program, const std::vector<std::string>& args,
                const std::string& build) const {
        std::vector<std::string> full;
        fs::path out;
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a == "-o" && i + 1 < args.size()) {
                out = path(build + " " + args[++i]);
                full.insert(full.end(), {"-o", utf8(out)});
            } else if (a.size() > 2 && a.front() == '{' && a.back() == '}') {
                full.push_back(utf8(path(a.substr(1, a.size() - 2))));
            } else {
                full.push_back(a);
            }
        }
        Outcome done{test::runProcess(program, full), {}};
        if (!out.empty()) done.file = fileBytes(out);
        return done;
    }

    test::ScratchFolder folder_{"vb-parity-"};
};

TEST_F(CliParity, EveryCommandGivesTheLinuxBuildsBytes) {
    const std::string record = "{Kampioenskap Zoë.json}";
    const std::string workbook = "{Gauteng Noordwes Ñandú.xlsx}";
    std::vector<std::vector<std::string>> commands = {
        {"messages"},
        {"--pretty", "messages", "--lang", "en"},
        {"rules", "export", "safbaf-bank"},
        {"rules", "export", "safbaf-disabled"},
        {"normalise", record},
        {"entries", record},
        {"problems", record},
        {"reapply", record},
        {"draw", record, "--seed", "42"},
        {"import", workbook},
        {"--pretty", "import", workbook, "--rules", "safbaf-disabled"},
        {"results", "{missing Zoë.json}"},
    };
    for (const char* lang : {"af", "en"}) {
        commands.push_back({"results", record, "--lang", lang});
        for (const char* document : {"draw", "team-results", "merit-list", "medals", "catch-summary"})
            commands.push_back(
                {"pdf", record, "--doc", document, "--lang", lang, "-o", std::string(document) + " ë.pdf"});
        commands.push_back(
            {"pdf", record, "--doc", "score-cards", "--day", "2", "--lang", lang, "-o", "kaarte ë.pdf"});
    }
    for (const auto& args : commands) {
        std::string shown;
        for (const auto& a : args) shown += " " + a;
        SCOPED_TRACE("vangbord-cli" + shown);
        Outcome windows = run(VB_CLI_EXE, args, "windows");
        Outcome linux = run(VB_LINUX_CLI_EXE, args, "linux");
        // A PDF's footer names the minute it was made: one that turned between the two runs
        // is run again.
        if (windows.file != linux.file) {
            windows = run(VB_CLI_EXE, args, "windows");
            linux = run(VB_LINUX_CLI_EXE, args, "linux");
        }
        EXPECT_EQ(windows.result.status, linux.result.status) << windows.result.err << linux.result.err;
        // What the PDF command prints names the file it wrote, which differs by its nature.
        const std::regex written(R"re("file":"(?:[^"\\]|\\.)*")re");
        const std::string windowsOut = std::regex_replace(windows.result.out, written, "\"file\":…");
        const std::string linuxOut = std::regex_replace(linux.result.out, written, "\"file\":…");
        EXPECT_TRUE(windowsOut == linuxOut) << firstDifference(windowsOut, linuxOut);
        EXPECT_TRUE(windows.file == linux.file) << firstDifference(windows.file, linux.file);
        if (args.back().ends_with(".pdf")) {
            EXPECT_TRUE(windows.file.starts_with("%PDF-")) << windows.result.err;
        }
    }
}

}  // namespace
}  // namespace vb
