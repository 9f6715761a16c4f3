/*
 * Checks how backslash escapes typed in the search fields become characters, for plain and
 * regular-expression searches, against a table of typed strings and their results.
 */
#include "editing/KRSearchEscapes.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

struct EscapeCase {
    const char* name;
    std::u16string_view typed;
    bool regularExpression;
    std::u16string_view expected;
};

// In a plain search a doubled backslash becomes one. In an expression it stays doubled before d,
// yet before n the second backslash pairs with n into a line feed. A backslash with nothing after
// it stays as it is.
const EscapeCase kEscapeCases[] = {
    {"TabBetweenLetters", u"a\\tb", false, u"a\tb"},
    {"LineFeed", u"a\\nb", false, u"a\nb"},
    {"CarriageReturnIsALineFeedToo", u"a\\rb", false, u"a\nb"},
    {"TwoBackslashesAreOne", u"\\\\n", false, u"\\n"},
    {"ExpressionKeepsABackslashPairBeforeOtherLetters", u"\\\\d", true, u"\\\\d"},
    {"ExpressionSecondBackslashStartsAnEscape", u"\\\\n", true, u"\\\n"},
    {"ExpressionTabStillATab", u"\\t", true, u"\t"},
    {"OtherEscapesStay", u"\\d\\w", false, u"\\d\\w"},
    {"BackslashAtTheEndStays", u"ab\\", false, u"ab\\"},
    {"LoneBackslash", u"\\", true, u"\\"},
    {"Empty", u"", false, u""},
};

TEST(KRSearchEscapesTests, BackslashEscapesOfTheSearchFields) {
    for (const EscapeCase& c : kEscapeCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KRSearchEscapes::stringByUnescapingCharacters(c.typed, c.regularExpression), c.expected);
    }
}

} // namespace
} // namespace kr
