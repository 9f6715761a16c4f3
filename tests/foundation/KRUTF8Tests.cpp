#include "KRTestSeeds.h"
#include "foundation/KRUTF8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace kr {
namespace {

using test::KRTestSeeds;

// The UTF-16 form of well-formed UTF-8 through the code-point walk, which takes no ASCII shortcut.
std::u16string referenceUTF16(std::string_view bytes) {
    std::u16string units;
    for (char32_t c : KRUTF8ToCodePoints(bytes)) {
        if (c >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(c);
        }
    }
    return units;
}

// Runs of ASCII of every length around the decoder's blocks of eight and sixteen bytes, between characters
// of two, three and four bytes, so that a block is cut short at each of its places.
std::string randomUTF8(std::mt19937_64& random) {
    static const std::string others[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBF\xBF"};
    std::string text;
    for (uint64_t pieces = random() % 8; pieces > 0; --pieces) {
        for (uint64_t run = random() % 40; run > 0; --run)
            text += static_cast<char>(' ' + random() % 95);
        if (random() % 4 != 0) text += others[random() % std::size(others)];
    }
    return text;
}

// The decoder writes the same units whether it writes to a buffer of its own or over the bytes themselves
// (decoding a file where it was read: the bytes lie text.size() bytes into the output, the nearest the
// contract allows).
TEST(UTF8Test, WellFormedTextDecodesAsItsCodePointsAlsoInPlace) {
    for (uint64_t seed : KRTestSeeds({1, 2, 3})) {
        SCOPED_TRACE(seed);
        std::mt19937_64 random(seed);
        for (int round = 0; round < 2000; ++round) {
            const std::string text = randomUTF8(random);
            ASSERT_TRUE(KRIsWellFormedUTF8(text)) << text;
            const std::u16string expected = referenceUTF16(text);

            std::optional<std::u16string> decoded = KRStrictUTF8ToUTF16(text);
            ASSERT_TRUE(decoded.has_value());
            ASSERT_EQ(*decoded, expected) << text;
            ASSERT_EQ(KRUTF8ToUTF16(text), expected) << text;

            std::u16string buffer(text.size(), u'\0');
            char* bytes = reinterpret_cast<char*>(buffer.data()) + text.size();
            std::memcpy(bytes, text.data(), text.size());
            const size_t length = KRDecodeWellFormedUTF8(std::string_view(bytes, text.size()), buffer.data());
            ASSERT_EQ(buffer.substr(0, length), expected) << text;
        }
    }
}

// One ill-formed byte anywhere in a run of ASCII, or a sequence cut off at the end, is found wherever it
// lies in the checker's blocks; the lenient conversion replaces it.
TEST(UTF8Test, AnIllFormedByteIsFoundAtEveryPlace) {
    const std::string bad[] = {"\xFF", "\x80", "\xC3", "\xE2\x82", "\xED\xA0\x80", "\xC0\xAF"};
    for (const std::string& wrong : bad) {
        for (size_t before = 0; before <= 40; ++before) {
            const std::string text = std::string(before, 'a') + wrong + std::string((before * 7) % 19, 'b');
            SCOPED_TRACE(testing::Message() << before << " bytes before " << testing::PrintToString(wrong));
            EXPECT_FALSE(KRIsWellFormedUTF8(text));
            EXPECT_FALSE(KRStrictUTF8ToUTF16(text).has_value());
            const std::u16string lenient = KRUTF8ToUTF16(text);
            EXPECT_EQ(lenient.substr(0, before), std::u16string(before, u'a'));
            EXPECT_EQ(lenient[before], u'\uFFFD');
        }
    }
}

} // namespace
} // namespace kr
