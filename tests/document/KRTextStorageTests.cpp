#include "document/KRTextStorage.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

using namespace kr;

namespace {

void expectHolds(const KRTextStorage& storage, const std::u16string& expected) {
    ASSERT_EQ(storage.length(), expected.size());
    ASSERT_EQ(storage.copy(0, storage.length()), expected);
}

TEST(KRTextStorageTest, EmptyStorage) {
    KRTextStorage storage;
    EXPECT_EQ(storage.length(), 0u);
    EXPECT_TRUE(storage.contiguous().empty());
    EXPECT_EQ(storage.copy(0, 0), u"");
    storage.erase(0, 0);
    storage.insert(0, u"");
    EXPECT_EQ(storage.length(), 0u);
    storage.insert(0, u"x");
    expectHolds(storage, u"x");
}

TEST(KRTextStorageTest, AssignReplacesEverything) {
    KRTextStorage storage;
    storage.assign(u"hello");
    storage.insert(2, u"--"); // leaves the gap in the middle
    storage.assign(u"new text");
    expectHolds(storage, u"new text");
    EXPECT_EQ(storage.contiguous(), u"new text");
    storage.assign(u"");
    expectHolds(storage, u"");
    EXPECT_TRUE(storage.contiguous().empty());
}

// An adopted string brings its spare capacity as the gap, none at all when it is full: every edit after
// it must still land in the right place.
TEST(KRTextStorageTest, AdoptedStringIsEditedLikeACopiedOne) {
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "no spare capacity" : "spare capacity");
        std::u16string text = u"0123456789";
        if (full) {
            text.shrink_to_fit();
        } else {
            text.reserve(64);
        }
        KRTextStorage storage;
        storage.adopt(std::move(text));
        expectHolds(storage, u"0123456789");
        storage.insert(10, u"ab");
        storage.insert(0, u"<");
        storage.insert(6, u"|");
        storage.erase(2, 2);
        expectHolds(storage, u"<034|56789ab");
    }
}

// An adopted string has no gap until the first insertion, which grows one into the string's spare room
// where it is, a step at a time: the text after the insertion moves up, nothing is copied into a new
// buffer, and later edits land in the right place. An insertion larger than the room takes a new buffer.
TEST(KRTextStorageTest, AnAdoptedStringsRoomBecomesTheGapWhereItIs) {
    const std::u16string original = u"0123456789abcdefghij";
    struct Case {
        const char* name;
        size_t room;
        uint32_t at;
        size_t units; // inserted first, plus the room's size when plusRoom
        bool plusRoom;
        bool firstInPlace; // the first insertion, and every later one, in the adopted buffer
        bool allInPlace;
    };
    const Case cases[] = {
        {"a few units at the end", 4096, 20, 3, false, true, false},
        {"a few units at the start", 4096, 0, 5, false, true, false},
        {"one unit in the middle", 4096, 7, 1, false, true, false},
        {"all the room in the middle", 4096, 7, 0, true, true, false},
        {"more than the room in the middle", 4096, 7, 1, true, false, false},
        {"a room of many steps, one unit first", 200000, 7, 1, false, true, true},
        {"a room of many steps, more than a step first", 200000, 7, 100000, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string text = original;
        text.reserve(c.room);
        const char16_t* const buffer = text.data();
        const size_t count = c.units + (c.plusRoom ? text.capacity() - text.size() : 0);
        KRTextStorage storage;
        storage.adopt(std::move(text));
        EXPECT_EQ(storage.contiguous().data(), buffer) << "adopted, not copied";
        std::u16string expected = original;
        const std::u16string inserted(count, u'+');
        storage.insert(c.at, inserted);
        expected.insert(c.at, inserted);
        ASSERT_NO_FATAL_FAILURE(expectHolds(storage, expected));
        EXPECT_EQ(storage.contiguous().data() == buffer, c.firstInPlace);
        // Later edits, one of them more than a step's worth in the middle of the text.
        storage.insert(3, u"<>");
        expected.insert(3, u"<>");
        storage.erase(1, 1);
        expected.erase(1, 1);
        const std::u16string block(70000, u'*');
        const uint32_t middle = storage.length() / 2;
        storage.insert(middle, block);
        expected.insert(middle, block);
        storage.insert(storage.length(), u"$");
        expected += u"$";
        ASSERT_NO_FATAL_FAILURE(expectHolds(storage, expected));
        EXPECT_EQ(storage.contiguous().data() == buffer, c.allInPlace);
    }
}

TEST(KRTextStorageTest, ReadsAcrossTheGap) {
    KRTextStorage storage;
    storage.assign(u"0123456789");
    storage.insert(5, u"ab"); // the gap now follows "01234ab"
    const std::u16string expected = u"01234ab56789";
    for (uint32_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(storage.at(i), expected[i]) << i;
    for (uint32_t from = 0; from <= expected.size(); ++from) {
        for (uint32_t length = 0; from + length <= expected.size(); ++length) {
            ASSERT_EQ(storage.copy(from, length), expected.substr(from, length)) << from << "," << length;
        }
    }
    storage.erase(3, 4); // "34ab"
    EXPECT_EQ(storage.copy(0, storage.length()), u"01256789");
}

TEST(KRTextStorageTest, ContiguousIsTheWholeTextAndStaysPutUntilTheNextEdit) {
    KRTextStorage storage;
    storage.assign(u"abcdef");
    storage.insert(3, u"XYZ");
    storage.erase(1, 1);
    std::u16string_view first = storage.contiguous();
    EXPECT_EQ(first, u"acXYZdef");
    std::u16string_view second = storage.contiguous();
    EXPECT_EQ(first.data(), second.data());
    EXPECT_EQ(second, u"acXYZdef");
    // Edits after closing the gap still land in the right place.
    storage.insert(0, u"<");
    storage.insert(storage.length(), u">");
    storage.erase(4, 2);
    EXPECT_EQ(storage.contiguous(), u"<acXdef>");
}

TEST(KRTextStorageTest, GrowsFarBeyondItsSlack) {
    KRTextStorage storage;
    std::u16string expected;
    // Large insertions in the middle force the buffer to grow with text on both sides of the gap.
    for (int round = 0; round < 6; ++round) {
        std::u16string block(5000 + round * 1000, static_cast<char16_t>(u'a' + round));
        const uint32_t at = static_cast<uint32_t>(expected.size() / 3);
        storage.insert(at, block);
        expected.insert(at, block);
        ASSERT_NO_FATAL_FAILURE(expectHolds(storage, expected));
    }
    EXPECT_EQ(storage.contiguous(), expected);
}

// Random edits against std::u16string, reading back after every one of them.
TEST(KRTextStorageTest, RandomEditsMatchAPlainString) {
    for (uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937_64 random(seed);
        auto below = [&](uint64_t bound) { return static_cast<uint32_t>(bound ? random() % bound : 0); };
        KRTextStorage storage;
        std::u16string expected;
        if (seed == 2) {
            expected = u"start\r\ntext";
            storage.assign(expected);
        }
        for (int step = 0; step < 1500; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const uint32_t length = static_cast<uint32_t>(expected.size());
            const uint32_t roll = below(100);
            if (roll < 45 || length == 0) {
                const uint32_t at = below(length + 1);
                std::u16string text;
                const uint32_t count = below(10) == 0 ? 1 + below(3000) : 1 + below(12);
                for (uint32_t i = 0; i < count; ++i)
                    text += static_cast<char16_t>(u'a' + below(26));
                if (below(4) == 0) text += u"\u2028\U0001F600"; // code units above ASCII
                storage.insert(at, text);
                expected.insert(at, text);
            } else if (roll < (length > 20000 ? 95 : 85)) {
                const uint32_t at = below(length);
                const uint32_t count =
                    std::min<uint32_t>(length - at, below(10) == 0 ? below(4000) : below(15));
                storage.erase(at, count);
                expected.erase(at, count);
            } else if (roll < 95) {
                const uint32_t at = below(length + 1);
                const uint32_t count = below(length - at + 1);
                ASSERT_EQ(storage.copy(at, count), expected.substr(at, count));
            } else {
                ASSERT_EQ(storage.contiguous(), expected);
            }
            ASSERT_EQ(storage.length(), expected.size());
            for (int probe = 0; probe < 4 && !expected.empty(); ++probe) {
                const uint32_t at = below(expected.size());
                ASSERT_EQ(storage.at(at), expected[at]) << "at " << at;
            }
            if (step % 50 == 0) {
                ASSERT_NO_FATAL_FAILURE(expectHolds(storage, expected));
            }
        }
        EXPECT_EQ(storage.contiguous(), expected);
    }
}

// --- Violated preconditions --------------------------------------------------------------------------

TEST(KRTextStorageDeathTest, OutOfRangeEditsAndCopiesStop) {
    auto storage = [] {
        KRTextStorage s;
        s.assign(u"abcdef");
        s.insert(3, u"-"); // a gap in the middle
        return s;
    };
    EXPECT_DEATH(storage().insert(8, u"x"),
                 "Invalid parameter not satisfying: location <= \\[self length\\]");
    EXPECT_DEATH(storage().erase(5, 3),
                 "Invalid parameter not satisfying: NSMaxRange\\(range\\) <= \\[self length\\]");
    EXPECT_DEATH(storage().erase(8, 0), "Invalid parameter not satisfying: NSMaxRange");
    EXPECT_DEATH(storage().erase(1, std::numeric_limits<uint32_t>::max()),
                 "Invalid parameter not satisfying: NSMaxRange");
    EXPECT_DEATH((void)storage().copy(6, 2), "Invalid parameter not satisfying: NSMaxRange");
    EXPECT_DEATH((void)storage().copy(2, std::numeric_limits<uint32_t>::max()),
                 "Invalid parameter not satisfying: NSMaxRange");
}

} // namespace
