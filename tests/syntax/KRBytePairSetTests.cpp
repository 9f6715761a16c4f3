#include "syntax/KRBytePairSet.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace kr {
namespace {

TEST(KRBytePairSet, TellsWhichNeedlesATextCannotHold) {
    struct Case {
        const char* text;
        const char* needle;
        bool mayHold;
    };
    const Case cases[] = {
        {"let a = `b`;", "`", true},
        {"let a = 1;", "`", false},
        {"static const char", "const", true},
        {"static const char", "cont", false},     // every byte there, "nt" is not a pair of it
        {"a b", "ab", false},                     // both bytes, not side by side
        {"ab", "ba", false},                      // a pair is ordered
        {"x = CSS`", "css`", true},               // ASCII letters in either case
        {"x = css`", "CSS`", true},               //
        {"<![CDATA[", "<![cdata[", true},         //
        {"caf\xC3\xA9", "\xC3\xA9", true},        // bytes beyond ASCII as they are
        {"caf\xC3\xA9", "\xC3\xA8", false},       //
        {"", "a", false},                         //
        {"anything", "", true},                   // nothing needed
        {"first and last: ab...yz", "ab", true},  // the first pair
        {"first and last: ab...yz", "yz", true},  // the last pair
        {"first and last: ab...yz", "zy", false}, //
    };
    for (const Case& c : cases) {
        KRBytePairSet pairs;
        pairs.reset(c.text);
        EXPECT_EQ(pairs.mayHold(c.needle), c.mayHold) << c.needle << " in " << c.text;
    }
    KRBytePairSet pairs;
    pairs.reset("plain text");
    EXPECT_TRUE(pairs.isASCII());
    pairs.reset("caf\xC3\xA9");
    EXPECT_FALSE(pairs.isASCII());
    pairs.reset("again plain"); // nothing of the text before stays
    EXPECT_TRUE(pairs.isASCII());
    EXPECT_FALSE(pairs.mayHold("caf"));
}

// Whatever part of a text a needle is, in whichever case, the set never rules it out; and a text reset
// keeps nothing of the one before.
TEST(KRBytePairSet, NeverRulesOutANeedleTheTextHolds) {
    std::mt19937 random(4321);
    const std::string alphabet = "abcXYZ (`/*\t\xC3\xA9\x80";
    KRBytePairSet pairs;
    for (int n = 0; n < 5000; ++n) {
        std::string text;
        const size_t length = random() % 40;
        for (size_t i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        pairs.reset(text);
        if (text.empty()) continue;
        const size_t start = random() % text.size();
        std::string needle = text.substr(start, 1 + random() % (text.size() - start));
        for (char& c : needle) {
            if (random() % 2 && c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
            else if (random() % 2 && c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        }
        EXPECT_TRUE(pairs.mayHold(needle)) << needle << " in " << text;
    }
}

} // namespace
} // namespace kr
