#include "syntax/KRRegexRequiredText.h"
#include "syntax/KRRegularExpression.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace kr {
namespace {

TEST(KRRegexRequiredText, ReadsTheTextsEveryMatchNeeds) {
    struct Case {
        const char* pattern;
        const char* clauses; // strongest first; lower case where case is ignored
        bool ignoresCase;
    };
    const Case cases[] = {
        {"abc", "abc", false},
        {"(`)", "`", false},
        {"(\\$\\{)", "${", false},              // groups join the text beside them
        {"(?:ab)(cd)e", "abcde", false},        //
        {"ab?c", "a & c", false},               // an optional character ends the text
        {"ab*cd", "cd & a", false},             //
        {"ab+cd", "cd & a & b", false},         // a repeated one too, but it is needed
        {"x(?:abc)?yz", "yz & x", false},       // an optional group
        {"x(abc){0,3}yz", "yz & x", false},     //
        {"x(abc){2}y", "abc & x & y", false},   // a repeated group is still needed
        {"x{,2}yz", "yz", false},               // "{,m}" is an interval from 0
        {"a{b}", "a & b", false},               // a brace that is no interval is not read
        {"a.b.c.d", "a & b & c", false},        // the strongest three clauses
        {"((/\\*)|(//))x", "/*|// & x", false}, // one of the alternatives
        {"(?:foo|barfoo)", "foo", false},       // a text holding another adds nothing
        {"abc|def", "abc|def", false},          //
        {"(?:a|b|)c", "c", false},              // an empty alternative needs nothing
        {"(html|template|inline-html)`", "html|template & `", false},
        {"(?i)(\\s*((?:|inline-)css))(`)", "css & `", true},
        {"(?i)(?<=[(,:=\\s]|\\$\\()\\s*(((/\\*)|(//))\\s?((?:|inline-)css) {0,1000}\\*?/?) {0,1000}$",
         "css & /*|//", true},
        {"(?=abcd)x", "abcd & x", false},         // a look-ahead's text is in the subject
        {"(?<=ab)cd", "ab & cd", false},          // ... and a look-behind's
        {"(?!abcd)x", "x", false},                // a negative one needs nothing
        {"(?<!abcd)x", "x", false},               //
        {"[abc]+def", "def", false},              // classes are skipped whole
        {"[[:alpha:]]xyz[^\\]]", "xyz", false},   //
        {"[]abc]xyz[^]a]", "xyz", false},         // "]" first in a class is one of its characters
        {"\\p{Alpha}xyz", "xyz", false},          // escapes with arguments
        {"\\x41\\x{42}xyz\\u0043", "xyz", false}, //
        {"\\k<name>xyz\\1", "xyz", false},        //
        {"\\bclass\\b", "class", false},          //
        {"\\.\\*abc", ".*abc", false},            // escaped punctuation is text
        {"(?<name>abc)d", "abcd", false},         // named groups
        {"(?>abc)d", "abcd", false},              // atomic groups
        {"(?i:Sql)", "sql", true},                //
        {"caf\xC3\xA9", "caf\xC3\xA9", false},    // a character of several bytes
        {"caf\xC3\xA9?", "caf", false},           // ... quantified whole
        {"(?x) abc", "", false},                  // extended mode is not read
        {"(?(1)a|b)", "", false},                 // nor conditions
        {"(abc", "", false},                      // nor what does not balance
        {"abc)", "", false},                      //
    };
    for (const Case& c : cases) {
        const KRRegexRequiredText required(c.pattern, false);
        EXPECT_EQ(required.description(), c.clauses) << c.pattern;
        if (!required.clauses().empty()) {
            EXPECT_EQ(required.ignoresCase(), c.ignoresCase) << c.pattern;
        }
    }
    // Compiled to ignore case: the texts are kept in lower case.
    const KRRegexRequiredText ignoring("ABC", true);
    EXPECT_EQ(ignoring.description(), "abc");
    EXPECT_TRUE(ignoring.ignoresCase());
}

TEST(KRRegexRequiredText, RulesOutOnlySubjectsWithoutTheText) {
    const char* kelvinSign = "\xE2\x84\xAA"
                             "elvin";
    struct Case {
        const char* pattern;
        const char* subject;
        bool mayMatch;
    };
    const Case cases[] = {
        {"(`)", "let a = 1;", false},
        {"(`)", "let a = `b`;", true},
        {"(?i)css`", "x = CSS`", true},       // case ignored
        {"(?i)css`", "x = CSs ;", false},     //
        {"(?i)kelvin", kelvinSign, true},     // KELVIN SIGN stands for K: never ruled out when not ASCII
        {"(?i)fine", "\xEF\xAC\x81ne", true}, // so does the ligature for "fi"
        {"abc|def", "xyz", false},            // one of the alternatives
        {"abc|def", "xdefx", true},           //
        {"x(?:ab|)", "xyz", true},            // nothing but "x" required
        {"(?<=ab)cd", "abxx", false},         // every clause must hold
    };
    for (const Case& c : cases) {
        auto expression = KRRegularExpression::compile(c.pattern);
        ASSERT_NE(expression, nullptr) << c.pattern;
        EXPECT_EQ(expression->requiredText().mayMatchIn(c.subject), c.mayMatch)
            << c.pattern << " in " << c.subject;
    }
}

// Whatever the library finds, the required text never rules out: random subjects over a small alphabet
// against patterns of the forms the published grammars use.
TEST(KRRegexRequiredText, NeverRulesOutASubjectTheLibraryMatches) {
    const char* patterns[] = {
        "ab(c|d)?e",
        "a(?:bc|bd)+e",
        "(?i)(\\s*((?:|in-)ab))(`)",
        "(?<=[(,=\\s])\\s*((/\\*)|(//))\\s?ab",
        "(?=ab)a",
        "a{2}b",
        "a{0,2}b{1,}c",
        "(?<!a)bc\\b",
        "(?i)AbC|aBd",
        "[ab]c(?:a|b)c",
        "a(?i:b)c",
        "(a)\\1b",
        "\\Gab",
        "^a?b$",
        "(?:(?:ab|ba)c|cab)",
        "(?>a+)b",
    };
    std::mt19937 random(12345);
    const std::string alphabet = "abcdABCD `/*(,=e\t";
    for (const char* pattern : patterns) {
        auto expression = KRRegularExpression::compile(pattern, KRRegexOptionCaptureGroup);
        ASSERT_NE(expression, nullptr) << pattern;
        KRRegexRegion region;
        for (int n = 0; n < 3000; ++n) {
            std::string subject;
            const size_t length = random() % 12;
            for (size_t i = 0; i < length; ++i)
                subject += alphabet[random() % alphabet.size()];
            if (expression->search(subject, 0, subject.size(), region)) {
                EXPECT_TRUE(expression->requiredText().mayMatchIn(subject))
                    << pattern << " in '" << subject << "'";
            }
        }
    }
}

} // namespace
} // namespace kr
