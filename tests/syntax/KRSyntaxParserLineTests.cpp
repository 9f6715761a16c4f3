#include "syntax/KRSyntaxParserLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kr {
namespace {

// The line offset of every byte boundary of the line's UTF-8 form, and of its end.
std::vector<uint32_t> offsetsOfCharacters(const KRSyntaxParserLine& line) {
    std::vector<uint32_t> offsets;
    for (size_t byte = 0; byte < line.length(); byte = line.nextCharacter(byte))
        offsets.push_back(line.lineOffset(byte));
    offsets.push_back(line.lineOffset(line.length()));
    return offsets;
}

TEST(KRSyntaxParserLine, MapsBytesToUTF16OffsetsAndDelimitersToLF) {
    struct Case {
        std::u16string text;
        std::string utf8;
        std::vector<uint32_t> offsets;
    };
    const Case cases[] = {
        {u"ab\n", "ab\n", {0, 1, 2, 3}},
        {u"ab\r\n", "ab\n", {0, 1, 2, 4}},
        {u"ab\r", "ab\n", {0, 1, 2, 3}},
        {u"ab", "ab", {0, 1, 2}},
        {u"é😀x\r\n", "\xC3\xA9\xF0\x9F\x98\x80x\n", {0, 1, 3, 4, 6}},
        {u"\xD800x\n", "\xEF\xBF\xBDx\n", {0, 1, 2, 3}}, // a lone surrogate
        {std::u16string(u"a\0b\n", 4), "a", {0, 1}},     // up to the first zero
        {u"a\u2028\n", "a\xE2\x80\xA8\n", {0, 1, 2, 3}}, // a separator stays content
        {u"\r\n", "\n", {0, 2}},
        {u"", "", {0}},
    };
    KRSyntaxParserLine line;
    for (const Case& c : cases) {
        line.reset(c.text);
        EXPECT_EQ(line.text(), c.utf8) << c.utf8;
        EXPECT_EQ(offsetsOfCharacters(line), c.offsets) << c.utf8;
    }
}

TEST(KRSyntaxParserLine, AdvancesByCodeUnitsWithoutSplittingACharacter) {
    KRSyntaxParserLine line;
    line.reset(u"a😀bc\r\n"); // bytes: a 0, 😀 1-4, b 5, c 6, LF 7, end 8
    EXPECT_EQ(line.advance(0, 1), 1u);
    EXPECT_EQ(line.advance(0, 2), 5u); // one unit into 😀 goes past it
    EXPECT_EQ(line.advance(1, 2), 5u);
    EXPECT_EQ(line.advance(5, 2), 7u);
    EXPECT_EQ(line.advance(7, 1), 8u); // inside CR LF
    EXPECT_EQ(line.advance(0, 100), 8u);
    EXPECT_EQ(line.nextCharacter(8), 8u);
    line.reset(u"abc\n");
    EXPECT_EQ(line.advance(1, 2), 3u);
    EXPECT_EQ(line.advance(3, 5), 4u);
}

TEST(KRSyntaxParserLine, TextHeldElsewhereOutlivesTheNextLine) {
    KRSyntaxParserLine line;
    line.reset(u"first\n");
    std::shared_ptr<const std::string> kept = line.sharedText();
    line.reset(u"second\n");
    EXPECT_EQ(*kept, "first\n");
    EXPECT_EQ(line.text(), "second\n");
}

} // namespace
} // namespace kr
