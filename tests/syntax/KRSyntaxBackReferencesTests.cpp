/*
 * Tests for KRSyntaxBackReferences: finding back references written as a backslash and digit,
 * \k<name> or \k'name' outside escapes; expanding them into the text a begin match captured,
 * escaped as literal regex text; and escaping arbitrary text so an expression matches it exactly.
 * matchOf builds a KRSyntaxParserMatchResult from a real search, which expand then reads its
 * groups from.
 */
#include "syntax/KRSyntaxBackReferences.h"
#include "syntax/KRSyntaxParserMatchResult.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kr {
namespace {

// The match of pattern in line, as a region's begin match would hold it.
KRSyntaxParserMatchResult matchOf(const KRRegularExpression& expression, const std::string& line) {
    // The search must succeed, or the group ranges the result carries would not describe the line.
    auto region = std::make_unique<KRRegexRegion>();
    EXPECT_TRUE(expression.search(line, 0, line.size(), *region)) << expression.pattern();
    // The result takes over the region and keeps its own shared copy of the line text, so both
    // outlive this helper.
    return KRSyntaxParserMatchResult(&expression, std::move(region),
                                     std::make_shared<const std::string>(line));
}

TEST(KRSyntaxBackReferences, FindsReferencesOutsideEscapes) {
    // An even run of backslashes escapes itself: two backslashes before 1 are no reference, three
    // are an escaped backslash followed by a reference; group 0, an empty or unfinished \k, and
    // \g<1> are not counted.
    const std::pair<const char*, bool> cases[] = {
        {"^\\1$", true},   {"\\k<tag>", true}, {"\\k'tag'", true},  {"\\\\1", false},
        {"\\\\\\1", true}, {"\\0", false},     {"\\k<>", false},    {"\\k", false},
        {"\\", false},     {"1", false},       {"[a-z]+\\9", true}, {"\\g<1>", false},
    };
    for (const auto& [source, expected] : cases) {
        EXPECT_EQ(KRSyntaxBackReferences::containsBackReference(source), expected) << source;
    }
}

TEST(KRSyntaxBackReferences, WritesGroupsOutAsLiteralText) {
    // Group 1 is named tag, and groups 2 and 3 are optional; against "<<a.b y", tag captures
    // "a.b", group 2 takes no part and group 3 captures "y".
    auto begin = KRRegularExpression::compile("<<(?<tag>[^ ]*) (x)?(y)?", KRRegexOptionCaptureGroup);
    ASSERT_NE(begin, nullptr);
    const KRSyntaxParserMatchResult match = matchOf(*begin, "<<a.b y");
    struct Case {
        const char* source;
        const char* expected;
        bool replaced;
    };
    const Case cases[] = {
        {"^\\1$", "^a\\.b$", true},
        {"\\2|\\3", "|y", true},       // group 2 took no part
        {"\\7", "", true},             // there is no group 7
        {"\\k<tag>!", "a\\.b!", true}, // a named group
        {"\\k<1>", "a\\.b", true},     // a number written as a name
        {"\\k<other>", "\\k<other>", false},
        {"\\\\1 \\d", "\\\\1 \\d", false},
        {"\\12", "a\\.b2", true}, // one digit only
    };
    for (const Case& c : cases) {
        // Starting from the opposite of the expected flag shows that expand sets replaced on every
        // call.
        bool replaced = !c.replaced;
        EXPECT_EQ(KRSyntaxBackReferences::expand(c.source, &match, replaced), c.expected) << c.source;
        EXPECT_EQ(replaced, c.replaced) << c.source;
    }
    bool replaced = false;
    // With no match at all, a reference still counts as replaced and expands to nothing.
    EXPECT_EQ(KRSyntaxBackReferences::expand("x\\1", nullptr, replaced), "x");
    EXPECT_TRUE(replaced);
}

TEST(KRSyntaxBackReferences, EscapesEveryCharacterThatMeansSomething) {
    std::string expression;
    KRSyntaxBackReferences::appendLiteral(expression, " #$()*+.?[\\^{|\t\n\f\r]}-a\xC3\xA9");
    // Spaces, # and the metacharacters are escaped and control characters become \t, \n, \f and
    // \r, while ], }, - and the UTF-8 letter pass through unchanged.
    EXPECT_EQ(expression, "\\ \\#\\$\\(\\)\\*\\+\\.\\?\\[\\\\\\^\\{\\|\\t\\n\\f\\r]}-a\xC3\xA9");
    // Whatever the text, the escaped form matches exactly that text, also in extended mode.
    const std::string text = " #$()*+.?[\\^{|\t\n\f\r]}-a\xC3\xA9 \\1 (?x) \\k<n>";
    std::string literal;
    KRSyntaxBackReferences::appendLiteral(literal, text);
    // In extended mode unescaped whitespace and # comments are ignored, so the escaping must hold
    // there too; \A and \z force the match to cover the whole text.
    for (const char* prefix : {"", "(?x)"}) {
        auto compiled = KRRegularExpression::compile(std::string(prefix) + "\\A" + literal + "\\z");
        ASSERT_NE(compiled, nullptr) << literal;
        KRRegexRegion region;
        EXPECT_EQ(compiled->matchAt(text, 0, region), static_cast<int>(text.size())) << prefix;
    }
}

} // namespace
} // namespace kr
