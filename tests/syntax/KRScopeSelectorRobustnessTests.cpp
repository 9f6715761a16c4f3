// Random and truncated selectors: none may crash, hang or give a score that is not a finite number of at
// least 0, and every compiled form keeps the shape the scorer relies on. Replay one seed with
// QUILLOMAT_SEED=<seed>.

#include "KRCapturedLog.h"

#include "foundation/KRUTF8.h"
#include "syntax/KRScopeSelector.h"
#include "syntax/KRSyntaxScopeScorer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

using namespace kr;
using kr::test::KRCapturedLog;

namespace {

// The seed comes from QUILLOMAT_SEED when it is set and not empty, read by strtoul with base 0, so
// decimal, 0x-prefixed hex and 0-prefixed octal all work and text that is not a number gives 0.
// Otherwise the fixed default keeps every run the same.
unsigned robustnessSeed() {
    if (const char* value = std::getenv("QUILLOMAT_SEED"); value && *value)
        return static_cast<unsigned>(std::strtoul(value, nullptr, 0));
    return 20240611;
}

// Only the six ASCII whitespace bytes are searched for, so multibyte spaces in a name are not
// caught here.
bool hasAsciiWhitespace(const std::string& name) {
    return name.find_first_of(" \t\n\r\f\v") != std::string::npos;
}

// Each name of a compiled chain must be well-formed UTF-8 with no ASCII whitespace left in it, and
// only the first name may be empty.
void expectWellFormedChain(const std::vector<std::string>& chain, const std::string& selector) {
    for (size_t i = 0; i < chain.size(); ++i) {
        EXPECT_TRUE(KRIsWellFormedUTF8(chain[i])) << "selector: '" << selector << "'";
        EXPECT_FALSE(hasAsciiWhitespace(chain[i])) << "selector: '" << selector << "'";
        // Only a leading line end can leave an empty first name.
        if (i > 0) {
            EXPECT_FALSE(chain[i].empty()) << "selector: '" << selector << "'";
        }
    }
}

// Compiles the text once, checks the shape of every component, then scores it against each path.
// For every path the score must be finite and at least 0, the yes-or-no match must agree with
// score > 0, and scoring from the selector string and a space-joined path must give the same
// number.
void checkSelector(const std::string& text, const std::vector<std::vector<std::string>>& paths) {
    const KRSyntaxScopeScorer scorer;
    const KRScopeSelector selector(text);
    for (const KRScopeSelectorOrPart& orPart : selector.scopeSelectorOrParts()) {
        const auto& components = orPart.scopeSelectorComponents;
        for (const KRScopeSelectorComponent& component : components) {
            if (component.isGroup()) {
                // A group component only ever stands beside an exclusion, so its alternative has
                // at least two components.
                EXPECT_GE(components.size(), 2u) << "a group only next to an exclusion: '" << text << "'";
                EXPECT_TRUE(component.scopeSelectorAndParts.empty()) << "selector: '" << text << "'";
                for (const KRScopeSelectorInnerOrPart& inner : *component.scopeSelectorInnerOrParts)
                    expectWellFormedChain(inner.scopeSelectorAndParts, text);
            } else {
                expectWellFormedChain(component.scopeSelectorAndParts, text);
            }
        }
    }
    for (const auto& path : paths) {
        const double score = scorer.scoreOfScopeSelector(selector, path);
        ASSERT_TRUE(std::isfinite(score) && score >= 0) << "selector: '" << text << "' score " << score;
        EXPECT_EQ(scorer.scopeSelector(selector, path), score > 0);
        // Empty paths are not compared through the string form.
        if (path.empty()) continue;
        std::string pathString;
        for (size_t i = 0; i < path.size(); ++i)
            pathString += (i ? " " : "") + path[i];
        EXPECT_EQ(scorer.scoreOfScopeSelectorString(text, pathString), score) << "selector: '" << text << "'";
    }
}

TEST(KRScopeSelectorRobustnessTest, RandomSelectorsNeverFail) {
    const unsigned seed = robustnessSeed();
    std::cout << "KRScopeSelectorRobustnessTest seed " << seed << std::endl;
    SCOPED_TRACE("QUILLOMAT_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    // Reduces a draw modulo n, so n must not be 0. The small bias of the modulo does not matter
    // for this test.
    auto below = [&](size_t n) { return static_cast<size_t>(random() % n); };

    // The pieces mix the selector's separators and parentheses with whitespace, name characters
    // and non-ASCII byte sequences, so random joins hit the splitter's edge cases.
    const std::vector<std::string> pieces = {"a",    "b",    ".", "-",  ",",           "|",
                                             "(",    ")",    " ", "\t", "\n",          "\xC3\xA9",
                                             "\xFF", "\xE2", "_", "1",  "\xE3\x80\x80"};
    const std::vector<std::string> names = {"a",  "a.b",      "b", "a-b", "(a", "|",
                                            "b)", "\xC3\xA9", "",  "a_b", "ab"};
    KRCapturedLog log;
    // Each round builds 0 to 24 pieces, since below(25) gives 0..24. It also builds three paths of
    // 0 to 4 names each, and names may be empty or contain selector operators.
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (size_t n = below(25); n > 0; --n)
            text += pieces[below(pieces.size())];
        std::vector<std::vector<std::string>> paths(3);
        for (auto& path : paths) {
            for (size_t n = below(5); n > 0; --n)
                path.push_back(names[below(names.size())]);
        }
        checkSelector(text, paths);
        // Stops after the first failed ASSERT in checkSelector instead of running the remaining
        // rounds.
        if (HasFatalFailure()) return;
        // Drops the lines logged for empty alternatives so the capture does not grow over 3000
        // rounds.
        log.clear();
    }
}

TEST(KRScopeSelectorRobustnessTest, TruncatedSelectorsNeverFail) {
    const std::vector<std::string> selectors = {
        "source.php - (comment | string), text.html meta.tag-name - string.quoted",
        "text.html.markdown markup.heading, -(a|b) - ( c d | e ),,",
        "entity.name.function.\xC3\xA9l\xC3\xA8ve - (\xE3\x80\x80meta | string)",
    };
    const std::vector<std::vector<std::string>> paths = {
        {"source.php", "comment.line"}, {"text.html", "meta.tag-name.html", "string.quoted"}, {"a"}, {}};
    KRCapturedLog log;
    for (const std::string& selector : selectors) {
        // Lengths run from 0 to the full size inclusive, so both the empty string and the whole
        // selector are tried as prefix and as suffix, including cuts inside multibyte sequences.
        for (size_t length = 0; length <= selector.size(); ++length) {
            checkSelector(selector.substr(0, length), paths);
            checkSelector(selector.substr(length), paths);
            if (HasFatalFailure()) return;
        }
    }
}

} // namespace
