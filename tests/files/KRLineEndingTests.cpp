/*
 * Tests for line-ending detection, conversion to a single kind, and the display names of the
 * kinds. Detection goes by the first line end found. Conversion treats each CR, LF or CRLF as one
 * line end. Any type other than CRLF or CR converts to LF.
 */
#include "files/KRLineEnding.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

TEST(KRLineEndingTest, TheFirstLineEndDecides) {
    const std::pair<std::u16string, KRLineEndingType> cases[] = {
        {u"", KRLineEndingLF},           {u"no end", KRLineEndingLF},     {u"a\nb\r\n", KRLineEndingLF},
        {u"a\r\nb\n", KRLineEndingCRLF}, {u"a\rb\r\n", KRLineEndingCR},   {u"a\r", KRLineEndingCR},
        {u"\r\n", KRLineEndingCRLF},     {u"a\u2028b\r", KRLineEndingCR},
    };
    for (const auto& [text, type] : cases)
        EXPECT_EQ(KRDetectLineEndingType(text), type);
}

// Only CR directly followed by LF pairs into one end. So "\r\r\n\n\r" holds four ends (CR, CRLF,
// LF, CR), while "\n\r" is two.
TEST(KRLineEndingTest, ConversionMakesEveryLineEndOneKind) {
    struct Case {
        std::u16string text;
        std::u16string lf, crlf, cr;
    };
    const Case cases[] = {
        {u"", u"", u"", u""},
        {u"a", u"a", u"a", u"a"},
        {u"a\nb\n", u"a\nb\n", u"a\r\nb\r\n", u"a\rb\r"},
        {u"a\r\nb", u"a\nb", u"a\r\nb", u"a\rb"},
        {u"a\rb\r", u"a\nb\n", u"a\r\nb\r\n", u"a\rb\r"},
        {u"\r\r\n\n\r", u"\n\n\n\n", u"\r\n\r\n\r\n\r\n", u"\r\r\r\r"},
        {u"a\n\rb", u"a\n\nb", u"a\r\n\r\nb", u"a\r\rb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convertString(c.text, KRLineEndingLF), c.lf);
        EXPECT_EQ(convertString(c.text, KRLineEndingCRLF), c.crlf);
        EXPECT_EQ(convertString(c.text, KRLineEndingCR), c.cr);
        EXPECT_EQ(convertString(c.text, KRLineEndingUnset), c.lf);
        EXPECT_EQ(convertString(c.text, 7), c.lf);
    }
}

// Names exist only for 0 to 2; -1 and 3 both give the empty string.
TEST(KRLineEndingTest, Names) {
    EXPECT_EQ(lineEndingNameForLineEndingType(-1), "");
    EXPECT_EQ(lineEndingNameForLineEndingType(0), "Unix (LF)");
    EXPECT_EQ(lineEndingNameForLineEndingType(1), "Windows (CRLF)");
    EXPECT_EQ(lineEndingNameForLineEndingType(2), "Mac (CR)");
    EXPECT_EQ(lineEndingNameForLineEndingType(3), "");
}

} // namespace
} // namespace kr
