/*
 * Tests the UTF-8 helpers: the strict sequence lengths, decoding of one- to four-byte forms, and a
 * repair that turns each invalid run into a single U+FFFD.
 */
#include "syntax/KRUTF8.h"

#include <gtest/gtest.h>

#include <string>

using namespace kr;

namespace {

TEST(KRUTF8Test, SequenceLengthsFollowTheStrictForm) {
    struct Case {
        std::string bytes;
        size_t length;
    };
    // Every invalid case gives 0, and so does empty input. "\xC3 " shows that a lead byte must be
    // followed by a continuation byte, not by just any byte.
    for (const Case& c :
         {Case{"a", 1}, Case{"\xC3\xA9", 2}, Case{"\xE2\x82\xAC", 3}, Case{"\xF0\x9F\x98\x80", 4},
          Case{"\xF4\x8F\xBF\xBF", 4}, // U+10FFFF
          Case{"", 0}, Case{"\x80", 0}, Case{"\xC0\xAF", 0}, Case{"\xC1\xBF", 0},
          Case{"\xE0\x80\xAF", 0},     // overlong
          Case{"\xED\xA0\x80", 0},     // a surrogate
          Case{"\xF4\x90\x80\x80", 0}, // above U+10FFFF
          Case{"\xF5\x80\x80\x80", 0}, Case{"\xE2\x82", 0}, Case{"\xC3", 0}, Case{"\xC3 ", 0}}) {
        EXPECT_EQ(KRUTF8SequenceLength(c.bytes), c.length) << testing::PrintToString(c.bytes);
    }
}

TEST(KRUTF8Test, DecodesEachLength) {
    EXPECT_EQ(KRUTF8Decode("a", 1), U'a');
    EXPECT_EQ(KRUTF8Decode("\xC2\xA0", 2), U'\u00A0');
    EXPECT_EQ(KRUTF8Decode("\xE3\x80\x80", 3), U'\u3000');
    EXPECT_EQ(KRUTF8Decode("\xF0\x90\x90\xA8", 4), U'\U00010428');
}

TEST(KRUTF8Test, RepairReplacesEachBadRunOnce) {
    EXPECT_TRUE(KRIsValidUTF8("plain \xC3\xA9 text"));
    EXPECT_FALSE(KRIsValidUTF8("cut \xE2\x82"));
    EXPECT_EQ(KRValidUTF8("plain \xC3\xA9"), "plain \xC3\xA9");
    // The literal is split so that "\xFE" and "b" are not read as one hex escape. Both adjacent
    // bad bytes become one replacement, and the cut sequence at the end becomes another.
    EXPECT_EQ(KRValidUTF8("a\xFF\xFE"
                          "b\xE2\x82"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    EXPECT_EQ(KRValidUTF8("\x80"), "\xEF\xBF\xBD");
    // A surrogate followed by a lone lead byte must still come out valid.
    EXPECT_TRUE(KRIsValidUTF8(KRValidUTF8("\xED\xA0\x80\xC3")));
}

} // namespace
