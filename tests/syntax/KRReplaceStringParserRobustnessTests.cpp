// Random and truncated templates: none may crash or hang, both kinds of match must give the same
// output, and the output stays within what the template can produce. Replay one seed with
// QUILLOMAT_SEED=<seed>.

#include "KROnigurumaTestMatch.h"

#include "foundation/KRUTF8.h"
#include "syntax/KRReplaceStringParser.h"

#include "KRTestSeeds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace kr;
using kr::test::KROnigurumaTestMatch;

namespace {

// Takes the first seed that KRTestSeeds yields from a one-element default list, so a run without a
// seed of its own repeats the same random templates and a failing one can be replayed.
unsigned robustnessSeed() {
    return static_cast<unsigned>(kr::test::KRTestSeeds({20240611}).front());
}

// One match held in two forms: an Oniguruma region over the UTF-8 subject and UTF-16 ranges over a
// source with a prefix. checkTemplate expands a template through both and compares them.
struct Fixture {
    std::unique_ptr<KROnigurumaTestMatch> match;
    std::u16string source; // the subject after a prefix of kPrefix units
    std::vector<KRRange> ranges;
    // Length in UTF-16 units of the longest group that took part; a group not found counts as 0.
    // It sizes the output bound in checkTemplate.
    size_t longestGroup = 0;
};

// Length of the prefix u"»» " at the line that builds source: two units for the marks and one for
// the space. Changing one without the other moves every group.
constexpr uint32_t kPrefix = 3;

// Three matches: two plain groups, an optional group that does not take part on "hello", and
// characters whose case mapping changes length, a surrogate pair and an empty group from x*.
std::vector<Fixture> fixtures() {
    const std::vector<std::pair<std::string, std::string>> matches = {
        {R"((\w+) (\w+))", "hello world"},
        {R"((\w+)(?: (\w+))?)", "hello"},
        {R"((ß)(𐐨)?(x*)(İ))", "ß𐐨İ"},
    };
    std::vector<Fixture> result;
    for (const auto& [pattern, subject] : matches) {
        Fixture fixture;
        fixture.match = std::make_unique<KROnigurumaTestMatch>(pattern, subject);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and cannot be used
        // in a function that returns a vector.
        EXPECT_EQ(fixture.match->failure(), "") << pattern;
        fixture.source = u"»» " + KRUTF8ToUTF16(subject);
        // The ranges count from the subject's start, so every expansion passes kPrefix to place
        // them after the prefix.
        fixture.ranges = fixture.match->utf16Ranges(0);
        for (const KRRange& range : fixture.ranges)
            fixture.longestGroup =
                std::max<size_t>(fixture.longestGroup, range.location == KRNotFound ? 0 : range.length);
        result.push_back(std::move(fixture));
    }
    return result;
}

// Encodes UTF-16 as UTF-8 by hand. For example D801 DC28 combines to 0x10428 and gives the four
// bytes F0 90 90 A8. A surrogate without a partner is written as three bytes, which is why the
// truncation test keeps such parts away from here.
std::string utf8(std::u16string_view text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            result += char(c);
        } else if (c < 0x800) {
            result += char(0xC0 | (c >> 6)), result += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            result += char(0xE0 | (c >> 12)), result += char(0x80 | ((c >> 6) & 0x3F)),
                result += char(0x80 | (c & 0x3F));
        } else {
            result += char(0xF0 | (c >> 18)), result += char(0x80 | ((c >> 12) & 0x3F));
            result += char(0x80 | ((c >> 6) & 0x3F)), result += char(0x80 | (c & 0x3F));
        }
    }
    return result;
}

// Expands a well-formed template through both kinds of match and checks they agree and stay bounded:
// a template unit gives at most three units of case mapping, a group reference at most three per unit
// of the group.
void checkTemplate(const std::u16string& templateString, const std::vector<Fixture>& all) {
    for (const Fixture& fixture : all) {
        const std::u16string fromRanges = KRReplaceStringParser::replacementStringForResult(
            fixture.ranges, fixture.source, kPrefix, templateString);
        const std::u16string fromOniguruma = fixture.match->replacementString(utf8(templateString));
        ASSERT_EQ(fromRanges, fromOniguruma) << "template: " << utf8(templateString);
        // For "$1" on the first fixture, longestGroup is 11 ("hello world"), so the bound is 2 * 3
        // * 12 = 72 units.
        ASSERT_LE(fromRanges.size(), templateString.size() * 3 * (fixture.longestGroup + 1))
            << "template: " << utf8(templateString);
    }
}

TEST(KRReplaceStringParserRobustnessTest, RandomTemplatesNeverFail) {
    const unsigned seed = robustnessSeed();
    std::cout << "KRReplaceStringParserRobustnessTest seed " << seed << std::endl;
    SCOPED_TRACE("QUILLOMAT_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    // n must not be zero; both callers pass a size greater than zero.
    auto below = [&](size_t n) { return static_cast<size_t>(random() % n); };
    const std::vector<std::u16string> pieces = {
        u"$", u"\\", u"(", u")", u"?", u":", u"0", u"1", u"2",    u"9",    u"u",    u"l",  u"U",
        u"L", u"E",  u"n", u"t", u"a", u"ß", u"𐐨", u" ", u"(?1:", u"(?2:", u"(?3:", u"$1", u"$2"};
    const std::vector<Fixture> all = fixtures();
    for (int round = 0; round < 4000; ++round) {
        std::u16string templateString;
        for (size_t n = below(30); n > 0; --n)
            templateString += pieces[below(pieces.size())];
        checkTemplate(templateString, all);
        // An ASSERT failing inside checkTemplate returns only from that helper, so the loop must
        // check for it here or it would run on and report the same fault thousands of times.
        if (HasFatalFailure()) return;
    }
}

// Each template is cut at every position, and both the head and the tail are expanded, so every
// unclosed conditional, dangling escape and lone '$' gets reached.
TEST(KRReplaceStringParserRobustnessTest, TruncatedTemplatesNeverFail) {
    const std::vector<std::u16string> templates = {
        u"(?1:\\U$1\\E:(?2:\\l$2 (x\\:y):none)) \\u$10\\t$",
        u"prefix $2$1 \\(?1:a(b)c:d\\)e) \\Uß𐐨\\Lİ\\E end\\",
        u"(?3:(?2:(?1:deep:one):two):three)",
    };
    const std::vector<Fixture> all = fixtures();
    for (const std::u16string& templateString : templates) {
        for (size_t length = 0; length <= templateString.size(); ++length) {
            // Cutting inside a surrogate pair leaves a lone surrogate, which only the UTF-16 form can carry.
            const std::u16string head = templateString.substr(0, length);
            const std::u16string tail = templateString.substr(length);
            for (const std::u16string& part : {head, tail}) {
                // The head ends in a high surrogate or the tail starts with a low one. utf8 cannot
                // pass that to the Oniguruma side, so only the range form runs, and only to show
                // that it returns.
                const bool loneSurrogate =
                    !part.empty() && ((part.back() >= 0xD800 && part.back() <= 0xDBFF) ||
                                      (part.front() >= 0xDC00 && part.front() <= 0xDFFF));
                if (loneSurrogate) {
                    KRReplaceStringParser::replacementStringForResult(all[0].ranges, all[0].source, kPrefix,
                                                                      part);
                } else {
                    checkTemplate(part, all);
                }
                if (HasFatalFailure()) return;
            }
        }
    }
}

// Random bytes, lone lead bytes and continuation bytes among them, reach only the Oniguruma form,
// and only the output bound is checked.
TEST(KRReplaceStringParserRobustnessTest, IllFormedUTF8TemplatesNeverFail) {
    const unsigned seed = robustnessSeed();
    SCOPED_TRACE("QUILLOMAT_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    const std::vector<Fixture> all = fixtures();
    const std::string alphabet = "$\\(?:)1uU\xFF\xC3\xE2\x80";
    for (int round = 0; round < 2000; ++round) {
        std::string templateString;
        for (size_t n = random() % 20; n > 0; --n)
            templateString += alphabet[random() % alphabet.size()];
        const std::u16string result = all[0].match->replacementString(templateString);
        ASSERT_LE(result.size(), templateString.size() * 3 * (all[0].longestGroup + 1));
    }
}

// Deep nesting works through an explicit stack, closed or not.
TEST(KRReplaceStringParserRobustnessTest, DeeplyNestedConditionals) {
    const std::vector<Fixture> all = fixtures();
    const Fixture& fixture = all[0];
    constexpr size_t kDepth = 3000;
    std::u16string open;
    for (size_t i = 0; i < kDepth; ++i)
        open += u"(?1:";
    // Group 1 took part, so all 3000 conditionals choose their first text and the result is the
    // single "x".
    const std::u16string closed = open + u"x" + std::u16string(kDepth, u')');
    EXPECT_EQ(
        KRReplaceStringParser::replacementStringForResult(fixture.ranges, fixture.source, kPrefix, closed),
        u"x");
    // With no conditional closed, each '(' is an ordinary character and the template comes back
    // unchanged.
    EXPECT_EQ(KRReplaceStringParser::replacementStringForResult(fixture.ranges, fixture.source, kPrefix,
                                                                open + u"x"),
              open + u"x");
}

} // namespace
