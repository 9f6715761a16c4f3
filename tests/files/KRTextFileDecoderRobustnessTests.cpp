// Any bytes at all decode to some text without a crash, and text decoded without loss is written back to
// the same bytes: random files with random marks and declarations in front.

#include "KRTestSeeds.h"

#include "document/KRTextStorage.h"
#include "files/KRTextFileDecoder.h"
#include "foundation/KRUTF8.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace kr {
namespace {

TEST(KRTextFileDecoderRobustnessTest, RandomBytesDecodeAndWriteBackUnchanged) {
    const std::string prefixes[] = {
        "",
        "\xEF\xBB\xBF",
        "\xFE\xFF",
        "\xFF\xFE",
        std::string("\xFF\xFE\0\0", 4),
        std::string("\0\0\xFE\xFF", 4),
        "<meta charset=\"shift_jis\">",
        "<meta charset=\"euc-kr\">",
        "<meta charset=\"utf-16\">",
        "<meta charset=\"iso-2022-jp\">",
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>",
        "charset=\"",
        "encoding=\"?>",
    };
    for (uint64_t seed : test::KRTestSeeds({1, 2, 3, 4, 5, 6, 7, 8})) {
        SCOPED_TRACE("QUILLOMAT_SEED=" + std::to_string(seed));
        std::mt19937_64 random(seed);
        for (int round = 0; round < 300; ++round) {
            std::string bytes = prefixes[random() % std::size(prefixes)];
            const size_t length = random() % 64;
            // Mostly ASCII with some high and zero bytes, so that every decoding step gets its turn.
            for (size_t i = 0; i < length; ++i) {
                const uint64_t kind = random() % 8;
                bytes += static_cast<char>(kind == 0   ? random() % 256
                                           : kind == 1 ? 0x80 + random() % 128
                                                       : 0x20 + random() % 95);
            }
            std::optional<KRDecodedText> decoded = KRDecodeTextFile(bytes, KRStringEncodingUnset);
            ASSERT_TRUE(decoded) << "ISO Latin 1 takes any bytes";
            std::optional<std::string> written =
                KREncodeTextFile(decoded->text, decoded->encoding, decoded->byteOrderMark);
            ASSERT_TRUE(written) << "text read in an encoding can be written in it";
            // Written again, the bytes read back as the same text. Stateful encodings may choose other
            // escapes, and some tables (Shift JIS) map a character from two byte sequences, so only the
            // encodings with one form per character must give the very bytes back; UTF-16 and UTF-32 read
            // big-endian for want of a mark are written with the mark that says so.
            EXPECT_EQ(KRDecodeTextFile(*written, decoded->encoding)->text, decoded->text);
            const std::set<KRStringEncoding> exact = {KRUTF8StringEncoding, KRISOLatin1StringEncoding,
                                                      KRWindowsCP1252StringEncoding, KRUnicodeStringEncoding,
                                                      KRUTF32StringEncoding};
            if (exact.contains(decoded->encoding)) {
                const std::string expected =
                    bytes.starts_with(decoded->byteOrderMark) ? bytes : decoded->byteOrderMark + bytes;
                EXPECT_EQ(*written, expected) << "encoding " << decoded->encoding;
            }
        }
    }
}

// The buffer a file is read into decodes UTF-8 and ISO Latin 1 over its own bytes: every step of the chain
// must still decide and give exactly what decoding the bytes from elsewhere gives, with room left for the
// document, and a failed step must leave the bytes for the next one.
TEST(KRTextFileDecoderRobustnessTest, TheBufferDecodesAsTheBytesDo) {
    const std::string prefixes[] = {
        "",
        "\xEF\xBB\xBF",
        "\xFE\xFF",
        "\xFF\xFE",
        std::string("\xFF\xFE\0\0", 4),
        "<meta charset=\"euc-kr\">",
    };
    const KRStringEncoding stored[] = {KRStringEncodingUnset, KRUTF8StringEncoding, KRISOLatin1StringEncoding,
                                       KRWindowsCP1252StringEncoding, KRUnicodeStringEncoding};
    for (uint64_t seed : test::KRTestSeeds({11, 12, 13, 14})) {
        SCOPED_TRACE("QUILLOMAT_SEED=" + std::to_string(seed));
        std::mt19937_64 random(seed);
        for (int round = 0; round < 400; ++round) {
            std::string bytes = prefixes[random() % std::size(prefixes)];
            // Well-formed UTF-8 of every length, most rounds, so the decoding in place runs to the buffer's
            // end with one to four bytes per character; now and then one byte that is not.
            const size_t length = random() % (round % 4 == 0 ? 3000 : 80);
            const bool broken = random() % 4 == 0;
            for (size_t i = 0; i < length; ++i) {
                const uint64_t kind = random() % 6;
                const char32_t c = kind == 0   ? 0x80 + random() % 0x780
                                   : kind == 1 ? 0x800 + random() % 0xD000
                                   : kind == 2 ? 0x10000 + random() % 0x100000
                                               : 0x20 + random() % 95;
                KRAppendUTF8(bytes, c);
            }
            if (broken)
                bytes.insert(random() % (bytes.size() + 1), 1, static_cast<char>(0x80 + random() % 128));
            const KRStringEncoding encoding = stored[random() % std::size(stored)];
            SCOPED_TRACE("round " + std::to_string(round) + ", stored encoding " + std::to_string(encoding));

            std::optional<KRDecodedText> expected = KRDecodeTextFile(bytes, encoding);
            std::optional<KRDecodedText> decoded =
                KRDecodeTextFile(KRTextFileBuffer::withBytes(bytes), encoding);
            ASSERT_EQ(decoded.has_value(), expected.has_value());
            if (!decoded) continue;
            ASSERT_EQ(decoded->text, expected->text);
            EXPECT_EQ(decoded->encoding, expected->encoding);
            EXPECT_EQ(decoded->byteOrderMark, expected->byteOrderMark);
            if (decoded->encoding == KRUTF8StringEncoding || decoded->encoding == KRISOLatin1StringEncoding) {
                // Decoded in the buffer: the terminator and the document's gap fit without a new buffer.
                EXPECT_GE(decoded->text.capacity(), KRTextStorage::capacityFor(decoded->text.size() + 1));
            }
        }
    }
}

} // namespace
} // namespace kr
