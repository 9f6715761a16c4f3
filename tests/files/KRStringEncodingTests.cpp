// Encoding numbers, names and the chooser's list; declared names; strict decoding and encoding.

#include "files/KRCharsetGuess.h"
#include "files/KRStringCodec.h"
#include "files/KRStringEncoding.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kr {
namespace {

using namespace std::string_literals;

// The function returns the position of the given encoding in the list it fills: ISO Latin 1 sits
// at 2.
TEST(KRStringEncodingTest, TheListHas83NamedEncodingsInOrder) {
    std::vector<std::string> names;
    std::vector<KRStringEncoding> values;
    EXPECT_EQ(fillEncodingDescriptionArray(names, values, KRISOLatin1StringEncoding), 2);
    ASSERT_EQ(names.size(), 83u);
    EXPECT_EQ(names.front(), "Unicode (UTF-8)");
    EXPECT_EQ(names[4], "Western (Windows Latin 1, CP 1252)");
    EXPECT_EQ(values[4], KRWindowsCP1252StringEncoding);
    EXPECT_EQ(names.back(), "Non-lossy ASCII");
    // The lists are copied into sets, so a repeated number or name would make a set smaller than
    // 83.
    EXPECT_EQ(std::set<KRStringEncoding>(values.begin(), values.end()).size(), 83u) << "numbers repeat";
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 83u) << "names repeat";
    for (const std::string& name : names)
        EXPECT_EQ(name.find("VISCII"), std::string::npos);

    names.clear();
    values.clear();
    // An unknown number gives -1, while UTF-32LE gives 83 + 79, a value past the end of the 83
    // listed entries.
    EXPECT_EQ(fillEncodingDescriptionArray(names, values, 0x12345), -1);
    EXPECT_EQ(fillEncodingDescriptionArray(names, values, KRUTF32LittleEndianStringEncoding), 83 + 79);
}

// Every Unicode form gets its own name. Unset and 0 give no name at all rather than an empty one.
TEST(KRStringEncodingTest, NamesOfTheUnicodeFormsAndUnknownNumbers) {
    const std::pair<KRStringEncoding, const char*> cases[] = {
        {KRUTF8StringEncoding, "Unicode (UTF-8)"},
        {KRUnicodeStringEncoding, "Unicode (UTF-16)"},
        {KRUTF16BigEndianStringEncoding, "Unicode (UTF-16BE)"},
        {KRUTF16LittleEndianStringEncoding, "Unicode (UTF-16LE)"},
        {KRUTF32StringEncoding, "Unicode (UTF-32)"},
        {KRUTF32BigEndianStringEncoding, "Unicode (UTF-32BE)"},
        {KRUTF32LittleEndianStringEncoding, "Unicode (UTF-32LE)"},
        {0x84000100, "Unicode (UTF-7)"},
        {KRNonLossyASCIIStringEncoding, "Non-lossy ASCII"},
        {KRShiftJISStringEncoding, "Japanese (Windows, DOS)"},
    };
    for (const auto& [encoding, name] : cases)
        EXPECT_EQ(advancedLocalizedNameOfStringEncoding(encoding), name);
    EXPECT_FALSE(advancedLocalizedNameOfStringEncoding(KRStringEncodingUnset));
    EXPECT_FALSE(advancedLocalizedNameOfStringEncoding(0));
}

// Matching ignores case and accepts "UTF8" without the hyphen. A trailing quote or ICU-style
// options make the name unknown, which gives Unset.
TEST(KRStringEncodingTest, DeclaredNamesFindTheirEncoding) {
    const std::pair<const char*, KRStringEncoding> cases[] = {
        {"utf-8", KRUTF8StringEncoding},
        {"UTF8", KRUTF8StringEncoding},
        {"iso-8859-1", KRISOLatin1StringEncoding},
        {"latin1", KRISOLatin1StringEncoding},
        {"windows-1252", KRWindowsCP1252StringEncoding},
        {"Shift_JIS", 0x80000A01},
        {"euc-kr", 0x80000940},
        {"EUC-JP", KRJapaneseEUCStringEncoding},
        {"koi8-r", 0x80000A02},
        {"utf-16", KRUnicodeStringEncoding},
        {"us-ascii", KRASCIIStringEncoding},
        {"no-such-charset", KRStringEncodingUnset},
        {"", KRStringEncodingUnset},
        {"ISO_2022,locale=ja,version=2", KRStringEncodingUnset}, // ICU options are not names
        {"utf-8\"", KRStringEncodingUnset},
    };
    for (const auto& [name, encoding] : cases)
        EXPECT_EQ(KRStringEncodingForIANACharSetName(name), encoding) << name;
}

// Covers each entry of KRStringEncodingList. Entries named in the set must fail both to encode and
// to decode; all the others must round-trip "Text 42\n" exactly.
TEST(KRStringEncodingTest, EveryListedEncodingWithAConverterRoundTripsText) {
    // ICU lacks these; reading in them fails and writing falls back to UTF-8.
    const std::set<std::string> withoutConverter = {
        "Celtic (Mac OS)",
        "Romanian (ISO Latin 10)",
        "Romanian (Mac OS)",
        "Japanese (ISO 2022-JP-3)",
        "Japanese (Mac OS)",
        "Simplified Chinese (Mac OS)",
        "Traditional Chinese (Mac OS)",
        "Korean (Mac OS)",
        "Korean (Windows Johab)",
        "Vietnamese (Mac OS)",
        "Thai (Mac OS)",
        "Hebrew (Mac OS)",
        "Arabic (Mac OS)",
    };
    for (const KRStringEncodingInfo& info : KRStringEncodingList()) {
        SCOPED_TRACE(info.name);
        std::optional<std::string> bytes = KREncodeString(u"Text 42\n", info.encoding);
        if (withoutConverter.contains(info.name)) {
            EXPECT_FALSE(bytes);
            EXPECT_FALSE(KRDecodeString("Text", info.encoding));
            continue;
        }
        ASSERT_TRUE(bytes);
        EXPECT_EQ(KRDecodeString(*bytes, info.encoding), u"Text 42\n");
    }
}

TEST(KRStringCodecTest, DecodingIsStrict) {
    const std::tuple<std::string, KRStringEncoding, std::optional<std::u16string>> cases[] = {
        {"caf\xC3\xA9", KRUTF8StringEncoding, u"café"},
        {"caf\xE9", KRUTF8StringEncoding, std::nullopt},
        {"\xED\xA0\x80", KRUTF8StringEncoding, std::nullopt}, // a surrogate
        {"\xC0\xAF", KRUTF8StringEncoding, std::nullopt},     // overlong
        {"\xF0\x9F\x98\x80", KRUTF8StringEncoding, u"😀"},
        {"abc\x80", KRASCIIStringEncoding, std::nullopt},
        {"\x80\x9F", KRWindowsCP1252StringEncoding, u"€Ÿ"},
        {"\xC7\xD1\xB1", 0x80000940, std::nullopt}, // EUC-KR cut in a character
        {"\x93\xFA\x96\x7B", 0x80000A01, u"日本"},
        {"\x93", 0x80000A01, std::nullopt}, // a lead byte alone
        {"\xFE\xFF\0a"s, KRUnicodeStringEncoding, u"a"},
        {"\xFF\xFE"
         "a\0"s,
         KRUnicodeStringEncoding, u"a"},
        {"\0a"s, KRUnicodeStringEncoding, u"a"}, // no mark: big-endian
        {"\0a\0"s, KRUnicodeStringEncoding, std::nullopt},
        {"a\0"s, KRUTF16LittleEndianStringEncoding, u"a"},
        {"\xFF\xFE\0\0"
         "a\0\0\0"s,
         KRUTF32StringEncoding, u"a"},
        {"caf\\u00e9 \\\\ \\351", KRNonLossyASCIIStringEncoding, u"café \\ é"},
        {"caf\xE9", KRNonLossyASCIIStringEncoding, std::nullopt},
    };
    for (const auto& [bytes, encoding, text] : cases)
        EXPECT_EQ(KRDecodeString(bytes, encoding), text) << bytes;
}

// A character the encoding cannot hold makes the whole call fail. KRStringEncodingNone writes
// UTF-8, and the byte order chooses which mark leads UTF-16.
TEST(KRStringCodecTest, EncodingFailsForCharactersOutsideTheEncoding) {
    EXPECT_EQ(KREncodeString(u"café", KRISOLatin1StringEncoding), "caf\xE9");
    EXPECT_FALSE(KREncodeString(u"€", KRISOLatin1StringEncoding));
    EXPECT_FALSE(KREncodeString(u"é", KRASCIIStringEncoding));
    EXPECT_EQ(KREncodeString(u"€", KRWindowsCP1252StringEncoding), "\x80");
    EXPECT_FALSE(KREncodeString(u"日", KRWindowsCP1252StringEncoding));
    EXPECT_EQ(KREncodeString(u"é", KRStringEncodingNone), "\xC3\xA9");
    EXPECT_EQ(KREncodeString(u"a", KRUnicodeStringEncoding, KRByteOrder::BigEndian), "\xFE\xFF\0a"s);
    EXPECT_EQ(KREncodeString(u"a", KRUnicodeStringEncoding, KRByteOrder::LittleEndian), "\xFF\xFE"
                                                                                        "a\0"s);
    EXPECT_EQ(KREncodeString(u"é\\", KRNonLossyASCIIStringEncoding), "\\u00e9\\\\");
}

// None means no declaration or mark was found; Unset means a declaration was found but its name is
// unknown or empty. A windows-1252 declaration after a UTF-8 mark gives windows-1252. In the XML
// form, the closing quote must be followed directly by "?>", so " ?>" gives Unset.
TEST(KRCharsetGuessTest, DeclarationsWinOverMarks) {
    const std::pair<std::string, KRStringEncoding> cases[] = {
        {R"(<meta charset="iso-8859-1">)", KRISOLatin1StringEncoding},
        {R"(<meta content="text/html; charset=Shift_JIS">)", 0x80000A01},
        {"charset=euc-kr/", 0x80000940},
        {"charset=utf-8", KRUTF8StringEncoding},
        {"x charset=", KRStringEncodingNone},   // nothing after it: not read as a declaration
        {"x charset=>", KRStringEncodingUnset}, // an empty name is no name
        {"charset=bogus-name", KRStringEncodingUnset},
        {R"(<?xml version="1.0" encoding="Shift_JIS"?><a/>)", 0x80000A01},
        {"\xEF\xBB\xBF<?xml version='1.0' encoding='windows-1252'?>", KRWindowsCP1252StringEncoding},
        {R"(<?xml version="1.0" encoding="utf-8" ?>)", KRStringEncodingUnset}, // the value must end at "?>"
        {R"(<?xml version="1.0" encoding="utf-8">)", KRStringEncodingNone},    // no "?>"
        {"\xEF\xBB\xBFplain text", KRUTF8StringEncoding},
        {"\xFE\xFF\0a"s, KRUnicodeStringEncoding},
        {"\xFF\xFE"
         "a",
         KRUnicodeStringEncoding},
        {"ab", KRStringEncodingNone},
        {"charset=x", KRStringEncodingNone}, // too short to look for a declaration
        {"plain ASCII text", KRStringEncodingNone},
    };
    for (const auto& [bytes, encoding] : cases)
        EXPECT_EQ(guessEncodingFromData(bytes), encoding) << bytes;
}

} // namespace
} // namespace kr
