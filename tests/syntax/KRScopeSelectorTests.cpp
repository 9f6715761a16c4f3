#include "KRCapturedLog.h"
#include "KRScopeSelectorDescription.h"

#include "syntax/KRScopeSelector.h"
#include "syntax/KRSyntaxScopeScorer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace kr;
using kr::test::describe;
using kr::test::KRCapturedLog;

namespace {

struct CompileCase {
    std::string selector;
    std::string compiled;
};

class KRScopeSelectorCompileTest : public testing::TestWithParam<CompileCase> {};

TEST_P(KRScopeSelectorCompileTest, CompilesToAlternativesComponentsAndChains) {
    const CompileCase& c = GetParam();
    KRCapturedLog log; // empty alternatives log; the logging has tests of its own
    KRScopeSelector selector(c.selector);
    EXPECT_EQ(describe(selector), c.compiled) << "selector: '" << c.selector << "'";
    for (const KRScopeSelectorOrPart& orPart : selector.scopeSelectorOrParts()) {
        for (const KRScopeSelectorComponent& component : orPart.scopeSelectorComponents) {
            // Exactly one of chain and group: a group component has no chain.
            if (component.isGroup()) {
                EXPECT_TRUE(component.scopeSelectorAndParts.empty());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Selectors, KRScopeSelectorCompileTest,
    testing::Values(CompileCase{"meta.tag-name", "'meta.tag-name'"},
                    CompileCase{"text.html - source", "'text.html' - 'source'"},
                    CompileCase{"text.html -source", "'text.html' - 'source'"},
                    CompileCase{"source.js string", "'source.js' 'string'"},
                    CompileCase{"  source.js \t string  ", "'source.js' 'string'"},
                    CompileCase{"text.html - source, source.js", "'text.html' - 'source', 'source.js'"},
                    CompileCase{"source.php - (comment | string)", "'source.php' - ('comment' | 'string')"},
                    CompileCase{"a - ( b | c d )", "'a' - ('b' | 'c' 'd')"},
                    CompileCase{"(a | b) - c", "('a' | 'b') - 'c'"},
                    CompileCase{"a - b - c", "'a' - 'b' - 'c'"},
                    // Parentheses only make a group next to an exclusion.
                    CompileCase{"(comment | string)", "'(comment' '|' 'string)'"},
                    // Separators inside parentheses still separate first.
                    CompileCase{"a - (b - c)", "'a' - '(b' - 'c)'"},
                    CompileCase{"a - (b, c)", "'a' - '(b', 'c)'"}, CompileCase{"a - ()", "'a' - ()"},
                    CompileCase{"a - (b | )", "'a' - ('b')"}, CompileCase{"a - (b", "'a' - '(b'"},
                    // Blanks at the ends of the whole text do not hide a group.
                    CompileCase{"source.php - (comment | string) ", "'source.php' - ('comment' | 'string')"},
                    CompileCase{" (a | b) - c", "('a' | 'b') - 'c'"},
                    // A single operand keeps the whole piece as its chain, dangling hyphen included.
                    CompileCase{"a -", "'a' '-'"},
                    // Empty alternatives, empty chains, nothing at all.
                    CompileCase{"a, b", "'a', 'b'"}, CompileCase{"a,,b", "'a', <none>, 'b'"},
                    CompileCase{",a", "<none>, 'a'"}, CompileCase{"a,", "'a'"}, CompileCase{",", ""},
                    CompileCase{"", ""}, CompileCase{"   ", "<empty>"},
                    CompileCase{"- string", "<empty> - 'string'"},
                    // A line end is whitespace to split at but not a blank to trim.
                    CompileCase{"\nsource", "'' 'source'"}));

TEST(KRScopeSelectorTest, AndSplitStringTrimsBlanksAndSplitsAtWhitespace) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(KRScopeSelector::andSplitString("  source.js   string  "), (Names{"source.js", "string"}));
    EXPECT_EQ(KRScopeSelector::andSplitString("\tsource.js\t"), (Names{"source.js"}));
    // Ideographic space and em space are trimmed; a no-break space inside separates.
    EXPECT_EQ(KRScopeSelector::andSplitString("\xE3\x80\x80"
                                              "a\xC2\xA0"
                                              "b\xE2\x80\x83"),
              (Names{"a", "b"}));
    // Characters of every UTF-8 length next to the trimmed ends.
    EXPECT_EQ(KRScopeSelector::andSplitString("\xE2\x80\x83\xC3\xA9 \xF0\x90\x90\xA8\xE3\x80\x80"),
              (Names{"\xC3\xA9", "\xF0\x90\x90\xA8"}));
    EXPECT_EQ(KRScopeSelector::andSplitString("\xE1\x9A\x80\xE2\x80\xAF\xE2\x81\x9F"
                                              "a\xC2\xA0"),
              (Names{"a"}));
    EXPECT_EQ(KRScopeSelector::andSplitString(""), Names{});
    EXPECT_EQ(KRScopeSelector::andSplitString(" \t "), Names{});
    EXPECT_EQ(KRScopeSelector::andSplitString("\na"), (Names{"", "a"}));
    EXPECT_EQ(KRScopeSelector::andSplitString("a\n"), (Names{"a"}));
    EXPECT_EQ(KRScopeSelector::andSplitString("(a | b)"), (Names{"(a", "|", "b)"}));
    EXPECT_EQ(KRScopeSelector::andSplitString("a\xFF b"), (Names{"a\xEF\xBF\xBD", "b"}));
}

TEST(KRScopeSelectorTest, KeepsItsTextAndCompilesOnlyOnFirstUse) {
    KRCapturedLog log;
    std::unique_ptr<KRScopeSelector> selector = KRScopeSelector::scopeSelectorWithString("a,,b");
    EXPECT_EQ(selector->scopeSelectorString(), "a,,b");
    EXPECT_TRUE(log.lines().empty()) << "creating a selector must not parse it";

    const std::vector<KRScopeSelectorOrPart>& parts = selector->scopeSelectorOrParts();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "Error in scope string: 'a,,b' - 0 is not a valid number of operands"}));
    EXPECT_EQ(parts.size(), 3u);

    // Later uses and explicit compiles keep the first result.
    EXPECT_EQ(&selector->scopeSelectorOrParts(), &parts);
    selector->compile();
    EXPECT_EQ(&selector->scopeSelectorOrParts(), &parts);
    EXPECT_EQ(parts.size(), 3u);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(KRScopeSelectorTest, OnlyEmptyAlternativesLogWhenCompiled) {
    struct Case {
        std::string selector;
        size_t logLines;
    };
    for (const Case& c : {Case{",a", 1}, Case{"a,,,b", 2}, Case{"a,", 0}, Case{",", 0}, Case{"", 0},
                          Case{"   ", 0}, Case{"- a", 0}}) {
        KRCapturedLog log;
        KRScopeSelector(c.selector).compile();
        EXPECT_EQ(log.lines().size(), c.logLines) << "selector: '" << c.selector << "'";
    }
}

// Many threads use fresh selectors at once: each selector compiles once (one log line for its empty
// alternative) and every thread sees the complete result.
TEST(KRScopeSelectorTest, ConcurrentFirstUsesCompileOnce) {
    constexpr int kThreads = 8;
    constexpr int kSelectors = 40;
    KRCapturedLog log;
    std::vector<std::unique_ptr<KRScopeSelector>> selectors;
    for (int i = 0; i < kSelectors; ++i)
        selectors.push_back(KRScopeSelector::scopeSelectorWithString("source - string,,meta.tag-name"));

    std::atomic<int> ready{0};
    std::atomic<int> wrongResults{0};
    std::vector<std::thread> threads;
    const KRSyntaxScopeScorer scorer;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            ++ready;
            while (ready.load() < kThreads) {
            }
            const std::vector<std::string> path = {"text.html", "meta.tag-name.html"};
            for (const auto& selector : selectors) {
                if (selector->scopeSelectorOrParts().size() != 3) ++wrongResults;
                if (scorer.scoreOfScopeSelector(*selector, path) != 15.0 * 17592186044416.0) ++wrongResults;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrongResults.load(), 0);
    // One line per compile, plus one per scoring of the empty alternative.
    EXPECT_EQ(log.lines().size(), size_t(kSelectors) * (1 + kThreads));
}

} // namespace
