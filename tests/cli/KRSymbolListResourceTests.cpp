// Runs `quillomat-cli symbols` on a sample file of each language, as a user would: no flags but the run's
// root, so the grammar is guessed from the file name and the resource folder is the one the build made.
// The list must equal the sample's ".symbols" file (LINE<TAB>SYMBOL per item).

#include "KRCliProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct SymbolListCase {
    const char* sample; // file name in tests/cli/symbols
    const char* scope;  // the grammar its name is guessed to have (checked by the resource tests)
};

void PrintTo(const SymbolListCase& c, std::ostream* os) {
    *os << c.sample << " as " << c.scope;
}

std::string caseName(const ::testing::TestParamInfo<SymbolListCase>& info) {
    std::string name = fs::path(info.param.sample).extension().string().substr(1);
    return name == "cpp" ? "Cplusplus" : name;
}

// LINE<TAB>SYMBOL of every item the command printed (LINE<TAB>START<TAB>END<TAB>SYMBOL).
std::string linesAndSymbols(const std::string& output) {
    std::string result;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        const size_t lineEnd = line.find('\t');
        const size_t rangeEnd = line.find('\t', line.find('\t', lineEnd + 1) + 1);
        result += line.substr(0, lineEnd) + '\t' + line.substr(rangeEnd + 1) + '\n';
        start = end + 1;
    }
    return result;
}

class KRSymbolListResourceTest : public ::testing::TestWithParam<SymbolListCase> {
protected:
    fs::path folder;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quillomat-symbols-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        fs::create_directories(folder / "root");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

TEST_P(KRSymbolListResourceTest, ListsTheSampleAsExpected) {
    const SymbolListCase& sample = GetParam();
    const fs::path samples = fs::path(QUILLOMAT_SOURCE_DIR) / "tests" / "cli" / "symbols";
    const std::vector<std::string> arguments = {"--root", (folder / "root").string(), "symbols",
                                                (samples / sample.sample).string()};
    const kr::test::KRCliResult result = kr::test::KRRunCli(arguments, folder);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string expected =
        kr::test::KRFileContents(samples / (std::string(sample.sample) + ".symbols"));
    ASSERT_FALSE(expected.empty()) << "no list for " << sample.sample;
    EXPECT_EQ(linesAndSymbols(result.out), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, KRSymbolListResourceTest,
    ::testing::Values(SymbolListCase{"sample.py", "source.python"}, SymbolListCase{"sample.c", "source.c"},
                      SymbolListCase{"sample.java", "source.java"},
                      SymbolListCase{"sample.php", "source.php"}, SymbolListCase{"sample.rs", "source.rust"},
                      SymbolListCase{"sample.sh", "source.shell"}, SymbolListCase{"sample.css", "source.css"},
                      SymbolListCase{"sample.js", "source.js"}, SymbolListCase{"sample.ts", "source.ts"},
                      SymbolListCase{"sample.rb", "source.ruby"}, SymbolListCase{"sample.cpp", "source.cpp"},
                      SymbolListCase{"sample.go", "source.go"},
                      SymbolListCase{"sample.swift", "source.swift"},
                      SymbolListCase{"sample.html", "text.html.basic"},
                      SymbolListCase{"sample.md", "text.html.markdown"}),
    caseName);

} // namespace
