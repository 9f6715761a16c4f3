/*
 * Tests KRPropertyListReader end to end. XML, binary, JSON and old-style texts of the same content
 * must read as equal values, and the form must be recognised from the bytes and reported through
 * the format out-parameter, even on failure. Encodings, escapes and error lines must come out as
 * specified. Local helpers build inputs the fixtures lack: UTF-16 copies of ASCII text,
 * hand-assembled binary lists with chosen object graphs, and deeply nested XML. Limit tests push
 * each reader one past maximumDepth, maximumObjects or maximumSize and expect the matching error
 * code. Robustness tests feed every reader truncated and randomly garbled fixtures and require
 * either a value or a described error each time.
 */
#include "foundation/KRJSON.h"
#include "foundation/KRPropertyListReader.h"

#include "KRFoundationTestSupport.h"
#include "KRPropertyListFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

using namespace kr;
using namespace kr::test;

namespace {

using Format = KRPropertyListFormat;

// Widens text to UTF-16 by pairing each byte with a zero byte. With bigEndian the zero comes
// first, so "a" becomes 00 61; otherwise it becomes 61 00. The optional mark is FE FF or FF FE to
// match.
std::string utf16(std::string_view utf8, bool bigEndian, bool byteOrderMark) {
    std::string result;
    if (byteOrderMark) result += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // The fixtures converted here are ASCII apart from what the test adds.
    for (char c : utf8) {
        if (bigEndian) result += '\0';
        result += c;
        if (!bigEndian) result += '\0';
    }
    return result;
}

// The value that both preferencesOpenStep and preferencesXML read as. Every scalar is a string,
// the flag "1" included. The transformation literal holds one backslash, matching the single one
// in the XML and the doubled one inside the old-style quoted string.
KRValue expectedPreferences() {
    return KRValue(KRValue::Dictionary{
        {"name", KRValue("Symbol List")},
        {"scope", KRValue("source.c")},
        {"settings", KRValue(KRValue::Dictionary{{"showInSymbolList", KRValue("1")},
                                                 {"symbolTransformation", KRValue("s/^\\s*//;")}})},
        {"uuid", KRValue("0D1F3C0A-5B7E-4E3A-9C41-7A2B8E6F1D20")},
    });
}

// Reads with automatic form detection and records failures as non-fatal, so a table-driven caller
// keeps going through its remaining cases. The optional is returned even when empty, leaving
// callers to ASSERT on it or guard it before dereferencing. format starts value-initialised, so a
// reader that never sets it shows up as a mismatch unless the expected form happens to be that
// default.
std::optional<KRValue> readExpectingSuccess(std::string_view bytes, Format expectedFormat) {
    KRError error;
    Format format{};
    std::optional<KRValue> value = KRPropertyListReader::read(bytes, &error, &format);
    EXPECT_TRUE(value) << error.description;
    EXPECT_EQ(format, expectedFormat);
    return value;
}

// --- The forms read as equal values ---

TEST(KRPropertyListReaderTest, GrammarReadsTheSameFromXMLBinaryAndJSONFiles) {
    TemporaryFolder folder;
    std::string binary = binaryFromXML(grammarXML);
    // binaryFromXML answers an empty string when libplist fails to parse, so this check stops the
    // test before a non-binary file gets compared.
    ASSERT_TRUE(binary.starts_with("bplist00"));
    writeFile(folder / "Mini.tmLanguage", grammarXML);
    writeFile(folder / "Mini-binary.tmLanguage", binary);
    writeFile(folder / "Mini.tmLanguage.json", grammarJSON);

    // One error and one format are shared by the three reads; each format check sits directly
    // after its read because the next call overwrites it.
    KRError error;
    Format format{};
    std::optional<KRValue> xml = KRPropertyListReader::readFile(folder / "Mini.tmLanguage", &error, &format);
    ASSERT_TRUE(xml) << error.description;
    EXPECT_EQ(format, Format::XML);
    std::optional<KRValue> fromBinary =
        KRPropertyListReader::readFile(folder / "Mini-binary.tmLanguage", &error, &format);
    ASSERT_TRUE(fromBinary) << error.description;
    EXPECT_EQ(format, Format::Binary);
    std::optional<KRValue> json =
        KRPropertyListReader::readFile(folder / "Mini.tmLanguage.json", &error, &format);
    ASSERT_TRUE(json) << error.description;
    EXPECT_EQ(format, Format::JSON);

    // The XML value serves as the reference for both other forms.
    EXPECT_EQ(*xml, *fromBinary);
    EXPECT_EQ(*xml, *json);

    // Spot checks that the common value is the grammar and not, say, three equally empty dictionaries.
    EXPECT_EQ(*xml->stringForKey("scopeName"), "source.mini");
    EXPECT_EQ(xml->integerForKey("priority"), -3);
    EXPECT_EQ(xml->doubleForKey("version"), 1.5);
    EXPECT_EQ(xml->boolForKey("applyEndPatternLast"), true);
    const KRValue::Array* patterns = xml->arrayForKey("patterns");
    ASSERT_TRUE(patterns);
    ASSERT_EQ(patterns->size(), 4u);
    // The C++ escapes double every backslash; the stored text is \b(...)\b, written with single
    // backslashes in the XML and doubled ones in the JSON.
    EXPECT_EQ(*(*patterns)[1].stringForKey("match"), "\\b(if|else|while|return)\\b");
    EXPECT_EQ(*(*patterns)[3].stringForKey("match"), "<=|>=|&&");
    EXPECT_EQ((*patterns)[3].integerForKey("disabled"), 1);
    const KRValue* nested = (*patterns)[2].objectForKey("patterns");
    ASSERT_TRUE(nested && nested->asArray());
    // The nested pattern is two backslashes followed by a dot, which checks that escaping at the
    // second level of nesting survives in all three forms.
    EXPECT_EQ(*(*nested->asArray())[0].stringForKey("match"), "\\\\.");
    EXPECT_EQ(*xml->objectForKey("repository")->objectForKey("comments")->stringForKey("match"),
              "(//).*$\\n?");
}

TEST(KRPropertyListReaderTest, OpenStepPreferencesReadAsTheirXMLForm) {
    TemporaryFolder folder;
    writeFile(folder / "Symbol List.tmPreferences", preferencesOpenStep);
    KRError error;
    Format format{};
    std::optional<KRValue> openStep =
        KRPropertyListReader::readFile(folder / "Symbol List.tmPreferences", &error, &format);
    ASSERT_TRUE(openStep) << error.description;
    EXPECT_EQ(format, Format::OpenStep);
    EXPECT_EQ(*openStep, expectedPreferences());
    // The XML and binary forms go through read on in-memory bytes, while the old-style form above
    // went through readFile; all three must be equal.
    EXPECT_EQ(*openStep, *readExpectingSuccess(preferencesXML, Format::XML));
    EXPECT_EQ(*openStep, *readExpectingSuccess(binaryFromXML(preferencesXML), Format::Binary));
    // Every old-style scalar is text; the typed getters still read the flag.
    EXPECT_EQ(openStep->objectForKey("settings")->boolForKey("showInSymbolList"), true);
}

TEST(KRPropertyListReaderTest, ScalarTypesSurviveXMLAndBinary) {
    // Reads the XML text that contains each scalar type the XML form supports.
    std::optional<KRValue> xml = readExpectingSuccess(scalarsXML, Format::XML);
    ASSERT_TRUE(xml);
    EXPECT_EQ(*xml, expectedScalars());
    // The libplist binary encoding of the same text must give an identical value, so dates, data,
    // the 64-bit integer and the negative real all survive the round trip.
    std::optional<KRValue> binary = readExpectingSuccess(binaryFromXML(scalarsXML), Format::Binary);
    ASSERT_TRUE(binary);
    EXPECT_EQ(*binary, expectedScalars());
}

// --- Encodings ---

TEST(KRPropertyListReaderTest, ByteOrderMarksAndUTF16AreDecoded) {
    const KRValue grammar = *readExpectingSuccess(grammarXML, Format::XML);
    std::string declaredUTF16(grammarXML);
    // Rewrites the first "UTF-8", which is the encoding in the XML declaration, so that the
    // declared encoding matches the bytes that utf16 produces.
    declaredUTF16.replace(declaredUTF16.find("UTF-8"), 5, "UTF-16");

    struct Case {
        const char* label;
        std::string bytes;
        Format format;
        KRValue expected;
    };
    // One UTF-16 case carries no mark, so the reader must recognise UTF-16 from the bytes
    // themselves. The pair case spells out 22 bytes: 2 for the mark, 16 for eight ASCII
    // characters, and 4 for the two surrogate units. The explicit length keeps the zero bytes that
    // would otherwise end the literal.
    const Case cases[] = {
        {"UTF-8 mark, XML", "\xEF\xBB\xBF" + std::string(grammarXML), Format::XML, grammar},
        {"UTF-16LE mark, XML", utf16(declaredUTF16, false, true), Format::XML, grammar},
        {"UTF-16BE mark, XML", utf16(declaredUTF16, true, true), Format::XML, grammar},
        {"UTF-16LE without mark, XML", utf16(declaredUTF16, false, false), Format::XML, grammar},
        {"UTF-8 mark, JSON", "\xEF\xBB\xBF" + std::string(grammarJSON), Format::JSON, grammar},
        {"UTF-16LE mark, JSON", utf16(grammarJSON, false, true), Format::JSON, grammar},
        {"UTF-8 mark, old-style", "\xEF\xBB\xBF" + std::string(preferencesOpenStep), Format::OpenStep,
         expectedPreferences()},
        {"UTF-16BE mark, old-style", utf16(preferencesOpenStep, true, true), Format::OpenStep,
         expectedPreferences()},
        // A surrogate pair in UTF-16 becomes one four-byte UTF-8 sequence.
        {"UTF-16LE pair", std::string("\xFF\xFE{\0\"\0a\0\"\0:\0\"\0\x34\xD8\x1E\xDD\"\0}\0", 22),
         Format::JSON, KRValue(KRValue::Dictionary{{"a", KRValue("\U0001D11E")}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::optional<KRValue> value = readExpectingSuccess(c.bytes, c.format);
        // A failure has already been recorded by readExpectingSuccess; the guard only avoids
        // dereferencing an empty result, so the loop still reaches the remaining cases.
        if (value) {
            EXPECT_EQ(*value, c.expected);
        }
    }
}

TEST(KRPropertyListReaderTest, UTF16WithAnOddByteCountIsAnError) {
    KRError error;
    // The embedded NUL ends the literal when it converts, so the reader gets three bytes: the
    // little-endian mark and a lone '{', which is one byte short of a UTF-16 unit. The format
    // argument is left out here.
    EXPECT_FALSE(KRPropertyListReader::read("\xFF\xFE{\0}", &error));
    EXPECT_EQ(error.domain, KRPropertyListErrorDomain);
    EXPECT_EQ(error.code, KRPropertyListEncodingError);
}

TEST(KRPropertyListReaderTest, OldStyleTextThatIsNotUTF8IsReadAsLatin1) {
    KRError error;
    // The byte \xE9 standing alone is not valid UTF-8, so the text is read as Latin-1. In Latin-1
    // that byte is U+00E9, and it comes out in its two-byte UTF-8 form.
    std::optional<KRValue> value = KRPropertyListReader::read("{ name = \"caf\xE9\"; }", &error);
    ASSERT_TRUE(value) << error.description;
    EXPECT_EQ(*value->stringForKey("name"), "caf\u00E9");
}

TEST(KRPropertyListReaderTest, IllFormedUTF8InXMLStringsIsReplaced) {
    // The byte \xFF is never valid UTF-8, and \xC0\xAF is an overlong sequence. Each bad byte
    // becomes one U+FFFD, so the key gains one replacement and the value two. The literal is split
    // before b because the hex escape would otherwise swallow b as a further hex digit.
    std::optional<KRValue> value = readExpectingSuccess("<plist><dict><key>k\xFF</key><string>a\xC0\xAF"
                                                        "b</string></dict></plist>",
                                                        Format::XML);
    ASSERT_TRUE(value);
    EXPECT_EQ(*value->stringForKey("k\uFFFD"), "a\uFFFD\uFFFDb");
}

// --- Recognising the form ---

TEST(KRPropertyListReaderTest, RecognisesTheFormFromTheContent) {
    struct Case {
        const char* label;
        std::string bytes;
        Format format;
        KRValue expected;
    };
    // JSON and XML keep 1 as an integer, while the old-style form reads it as the string "1", so
    // the two expected values differ only in that scalar's type.
    const KRValue oneA(KRValue::Dictionary{{"a", KRValue(1)}});
    const KRValue oneAText(KRValue::Dictionary{{"a", KRValue("1")}});
    // Detection depends on what follows the first bracket. "{}" goes to JSON even though it is
    // also valid old-style text. A brace followed by a bare key and '=' is old-style. Top-level
    // pairs without braces and a bare word are also read as old-style. Leading comments and
    // whitespace are skipped before deciding.
    const Case cases[] = {
        {"XML declaration",
         "<?xml version=\"1.0\"?><plist><dict><key>a</key><integer>1</integer></dict></plist>", Format::XML,
         oneA},
        {"plist element after blank lines",
         "\n\n  <plist><dict><key>a</key><integer>1</integer></dict></plist>", Format::XML, oneA},
        {"doctype", "<!DOCTYPE plist><plist><dict><key>a</key><integer>1</integer></dict></plist>",
         Format::XML, oneA},
        {"JSON object", "{ \"a\": 1 }", Format::JSON, oneA},
        {"JSON after a comment", "// settings\n/* more */ { \"a\": 1 }", Format::JSON, oneA},
        {"JSON array", " [1, \"x\"]", Format::JSON, KRValue(KRValue::Array{KRValue(1), KRValue("x")})},
        {"old-style dictionary", "{ a = 1; }", Format::OpenStep, oneAText},
        {"old-style after a comment", "/* c */ { a = 1; }", Format::OpenStep, oneAText},
        {"old-style array", "( 1, x )", Format::OpenStep,
         KRValue(KRValue::Array{KRValue("1"), KRValue("x")})},
        {"old-style data", "<0001 ff>", Format::OpenStep, KRValue(KRValue::Data{0, 1, 0xFF})},
        {"strings file", "a = 1;", Format::OpenStep, oneAText},
        {"empty JSON object", "{}", Format::JSON, KRValue(KRValue::Dictionary())},
        {"bare word", "word", Format::OpenStep, KRValue("word")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::optional<KRValue> value = readExpectingSuccess(c.bytes, c.format);
        if (value) {
            EXPECT_EQ(*value, c.expected);
        }
    }
}

// On failure the format names the form the bytes resemble. Empty input and a lone comment fall to
// old-style. A brace with a broken member is reported as old-style, while an unclosed bracket
// counts as JSON. The bare binary magic counts as binary, even though nothing follows it.
TEST(KRPropertyListReaderTest, BrokenInputIsReportedInTheFormItResembles) {
    struct Case {
        const char* label;
        std::string bytes;
        Format format;
        KRPropertyListErrorCode code;
    };
    const Case cases[] = {
        {"empty", "", Format::OpenStep, KRPropertyListSyntaxError},
        {"only a comment", "// nothing", Format::OpenStep, KRPropertyListSyntaxError},
        {"broken JSON array", "[1, 2", Format::JSON, KRPropertyListSyntaxError},
        {"broken brace", "{ \"a\": }", Format::OpenStep, KRPropertyListSyntaxError},
        {"broken XML", "<?xml version=\"1.0\"?><plist><dict><key>a</key></plist>", Format::XML,
         KRPropertyListSyntaxError},
        {"binary magic only", "bplist00", Format::Binary, KRPropertyListSyntaxError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KRError error;
        Format format{};
        EXPECT_FALSE(KRPropertyListReader::read(c.bytes, &error, &format));
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(error.domain, KRPropertyListErrorDomain);
        EXPECT_EQ(error.code, c.code);
        EXPECT_FALSE(error.description.empty());
    }
}

// --- The old-style form in detail ---

TEST(KRPropertyListReaderTest, OldStyleStringsAndEscapes) {
    struct Case {
        const char* source;
        const char* expected;
    };
    // Octal escapes take at most three digits, so "\101\60\1010" reads as \101 = A, \60 = 0, \101
    // = A and then a literal 0, giving A0A0; \351 is 233, which is U+00E9. Two escaped surrogates
    // combine into one character, while a lone or unpaired surrogate becomes U+FFFD. \U followed
    // by no hex digits, or an unknown escape such as \q, keeps just the letter.
    const Case cases[] = {
        {R"("a\nb")", "a\nb"},
        {R"("tab\there")", "tab\there"},
        {R"("q\"q")", "q\"q"},
        {R"('single "quoted"')", "single \"quoted\""},
        {R"("back\\slash")", "back\\slash"},
        {R"("\a\b\f\r\v")", "\a\b\f\r\v"},
        {R"("\U00e9\u263A")", "\u00E9\u263A"},
        {R"("\UD834\UDD1E")", "\U0001D11E"},
        {R"("lone \UD800 x")", "lone \uFFFD x"},
        {R"("\UDC00")", "\uFFFD"},
        {R"("\101\60\1010")", "A0A0"},
        {R"("\351")", "\u00E9"},
        {R"("\Uzz")", "Uzz"},
        {R"("\q")", "q"},
        {R"("multi
line")",
         "multi\nline"},
        {"abc.def-1/2:x$_+", "abc.def-1/2:x$_+"},
        {"\"\xC3\xA9t\xC3\xA9\"", "\u00E9t\u00E9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        KRError error;
        // readOpenStep skips form detection, so even the unquoted word case is read as an
        // old-style string; UTF-8 inside quotes passes through unchanged.
        std::optional<KRValue> value = KRPropertyListReader::readOpenStep(c.source, &error);
        ASSERT_TRUE(value) << error.description;
        ASSERT_TRUE(value->isString());
        EXPECT_EQ(*value->asString(), c.expected);
    }
}

TEST(KRPropertyListReaderTest, OldStyleStructures) {
    KRError error;
    // The source exercises the lax parts of the syntax: a block comment holding brackets that must
    // not count, a trailing comma in an array, a final entry without ';' before the brace,
    // single-quoted strings, and hex data split by a space in mixed case.
    std::optional<KRValue> value = KRPropertyListReader::readOpenStep(R"(
        /* a comment { with ( brackets */
        {
            list = ( a, "b c", ( nested ), { k = v; }, <dead BEEF>, );  // trailing comma
            "quoted key" = 'x';
            empty = {};
            none = ();
            last = final  // no ';' before the brace
        })",
                                                                      &error);
    ASSERT_TRUE(value) << error.description;
    KRValue expected(KRValue::Dictionary{
        {"list",
         KRValue(KRValue::Array{KRValue("a"), KRValue("b c"), KRValue(KRValue::Array{KRValue("nested")}),
                                KRValue(KRValue::Dictionary{{"k", KRValue("v")}}),
                                KRValue(KRValue::Data{0xDE, 0xAD, 0xBE, 0xEF})})},
        {"quoted key", KRValue("x")},
        {"empty", KRValue(KRValue::Dictionary())},
        {"none", KRValue(KRValue::Array())},
        {"last", KRValue("final")},
    });
    EXPECT_EQ(*value, expected);
}

TEST(KRPropertyListReaderTest, OldStyleStringsFileIsADictionaryWithoutBraces) {
    KRError error;
    // Top-level key = value; pairs without surrounding braces are collected into a dictionary,
    // with quoted and unquoted keys alike.
    std::optional<KRValue> value =
        KRPropertyListReader::readOpenStep("\"newfile.title\" = \"New File\";\nok = OK;\n", &error);
    ASSERT_TRUE(value) << error.description;
    EXPECT_EQ(*value,
              KRValue(KRValue::Dictionary{{"newfile.title", KRValue("New File")}, {"ok", KRValue("OK")}}));
}

TEST(KRPropertyListReaderTest, OldStyleErrorsNameTheLine) {
    struct Case {
        const char* source;
        int line;
    };
    const Case cases[] = {
        {"{ a = b", 1},
        {"{\n a b; }", 2},
        {"(\n a\n b )", 3},
        {"{ a = \"unterminated; }", 1},
        {"{ a = b; }\n/* unterminated", 2},
        {"<0g>", 1},
        {"<abc>", 1},
        {"{ = b; }", 1},
        {"{ a = ; }", 1},
        {"{ (x) = b; }", 1},
        {"a b", 1},
        {"{ a = b; }\n\njunk", 3},
        {"'it''s'", 1},
        {"( a, ", 1},
        {"{ a = b; c = d", 1},
        {"a = b; c", 1},
        {"#", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        KRError error;
        EXPECT_FALSE(KRPropertyListReader::readOpenStep(c.source, &error));
        EXPECT_EQ(error.domain, KRPropertyListErrorDomain);
        EXPECT_EQ(error.code, KRPropertyListSyntaxError);
        EXPECT_NE(error.description.find("line " + std::to_string(c.line) + ":"), std::string::npos)
            << error.description;
    }
}

TEST(KRPropertyListReaderTest, OfDuplicateKeysTheLastWins) {
    // All three forms keep the last value for a repeated key; the old-style result is the string
    // "2", while the other two give the integer 2.
    EXPECT_EQ(*readExpectingSuccess("{ a = 1; a = 2; }", Format::OpenStep)->stringForKey("a"), "2");
    EXPECT_EQ(readExpectingSuccess("{ \"a\": 1, \"a\": 2 }", Format::JSON)->integerForKey("a"), 2);
    EXPECT_EQ(
        readExpectingSuccess("<plist><dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer>"
                             "</dict></plist>",
                             Format::XML)
            ->integerForKey("a"),
        2);
}

// --- Files ---

TEST(KRPropertyListReaderTest, FilesThatCannotBeReadAreRefusedWithAnError) {
    TemporaryFolder folder;
    std::filesystem::create_directory(folder / "folder");
    // Reading a FIFO would wait for a writer, so the reader has to refuse it without reading from
    // it, or this test hangs.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    {
        // Sparse: the size is refused before a byte is read.
        int descriptor = ::open((folder / "huge").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(descriptor, 0);
        // The file is one byte over maximumSize, so it must give the too-large code rather than a
        // file error.
        ASSERT_EQ(::ftruncate(descriptor, off_t(KRPropertyListReader::maximumSize) + 1), 0);
        ::close(descriptor);
    }
    struct Case {
        const char* name;
        KRPropertyListErrorCode code;
    };
    for (Case c : {Case{"missing", KRPropertyListFileError}, Case{"folder", KRPropertyListFileError},
                   Case{"fifo", KRPropertyListFileError}, Case{"huge", KRPropertyListTooLargeError}}) {
        SCOPED_TRACE(c.name);
        KRError error;
        EXPECT_FALSE(KRPropertyListReader::readFile(folder / c.name, &error));
        EXPECT_EQ(error.domain, KRPropertyListErrorDomain);
        EXPECT_EQ(error.code, c.code);
        // Each description must contain the file name, so the path has to reach the message.
        EXPECT_NE(error.description.find(c.name), std::string::npos) << error.description;
    }
}

TEST(KRPropertyListReaderTest, FileOfExactlyTheLimitIsRead) {
    TemporaryFolder folder;
    // A JSON string padded with spaces up to the limit: large, but allowed.
    std::string text = "\"x\"";
    // The text is exactly maximumSize bytes long, so the size check must accept equality. The
    // padding is JSON whitespace after the string value.
    text.resize(KRPropertyListReader::maximumSize, ' ');
    writeFile(folder / "large.json", text);
    KRError error;
    std::optional<KRValue> value = KRPropertyListReader::readFile(folder / "large.json", &error);
    ASSERT_TRUE(value) << error.description;
    EXPECT_EQ(*value, KRValue("x"));
}

// --- Limits against hostile input ---

// A binary property list whose objects are all arrays: object i holds references to children[i].
std::string binaryPlistOfArrays(const std::vector<std::vector<uint32_t>>& children) {
    // Appends the low size bytes of value, most significant first, which is how the binary format
    // stores its integers.
    auto bigEndian = [](std::string& out, uint64_t value, int size) {
        for (int i = size - 1; i >= 0; --i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    for (const std::vector<uint32_t>& references : children) {
        offsets.push_back(out.size());
        // Counts up to 14 fit in the low four bits of the array marker. Larger counts use the
        // marker 0xAF, followed by the count as a separate integer object.
        if (references.size() < 15) {
            out += static_cast<char>(0xA0 | references.size());
        } else {
            out += '\xAF';
            out += '\x12'; // a four-byte integer follows
            bigEndian(out, references.size(), 4);
        }
        for (uint32_t reference : references)
            bigEndian(out, reference, 4);
    }
    // For {{1, 2, 2}, {}, {1}}: the header takes 8 bytes. Object 0 starts at 8 and takes 13 bytes,
    // object 1 starts at 21 and takes 1, and object 2 starts at 22 and takes 5. The offset table
    // therefore starts at 27, and its three 8-byte entries end at 51.
    uint64_t tableOffset = out.size();
    for (uint64_t offset : offsets)
        bigEndian(out, offset, 8);
    // The 32-byte trailer: six unused bytes, the two sizes, then the object count, the top object
    // index and the table offset as 8-byte integers.
    out += std::string(6, '\0');
    out += '\x08'; // offset size
    out += '\x04'; // reference size
    bigEndian(out, children.size(), 8);
    bigEndian(out, 0, 8); // top object
    bigEndian(out, tableOffset, 8);
    return out;
}

// chain(3) gives {{1}, {2}, {}}, which is three arrays nested as [[[]]], so the length equals the
// nesting depth.
std::vector<std::vector<uint32_t>> chain(uint32_t length) {
    std::vector<std::vector<uint32_t>> children(length);
    for (uint32_t i = 0; i + 1 < length; ++i)
        children[i] = {i + 1};
    return children;
}

// nestedXMLArrays(2) gives <plist><array><array></array></array></plist>. The leading <plist> is
// exactly 7 characters, which substr(7) in the deep-nesting test relies on.
std::string nestedXMLArrays(int depth) {
    std::string xml = "<plist>";
    for (int i = 0; i < depth; ++i)
        xml += "<array>";
    for (int i = 0; i < depth; ++i)
        xml += "</array>";
    return xml + "</plist>";
}

TEST(KRPropertyListReaderTest, HandBuiltBinaryListsReadAsExpected) {
    // Checks the builder the limit tests below rely on, and that sharing within the limits is accepted.
    KRError error;
    std::optional<KRValue> value =
        KRPropertyListReader::readBinary(binaryPlistOfArrays({{1, 2, 2}, {}, {1}}), &error);
    ASSERT_TRUE(value) << error.description;
    KRValue empty{KRValue::Array()};
    // Object 2 is referenced twice, so the result holds two equal copies of [[]].
    EXPECT_EQ(*value,
              KRValue(KRValue::Array{empty, KRValue(KRValue::Array{empty}), KRValue(KRValue::Array{empty})}));
}

TEST(KRPropertyListReaderTest, NestingUpToTheLimitIsReadAndOneMoreIsRefused) {
    // In each form, nesting exactly at the limit must read, and one more level must fail with the
    // nesting code; binary nesting is built from chained arrays.
    const int limit = KRPropertyListReader::maximumDepth;
    struct Case {
        const char* label;
        std::string atLimit;
        std::string beyond;
    };
    const Case cases[] = {
        {"JSON", std::string(limit, '[') + std::string(limit, ']'),
         std::string(limit + 1, '[') + std::string(limit + 1, ']')},
        {"old-style", std::string(limit, '(') + std::string(limit, ')'),
         std::string(limit + 1, '(') + std::string(limit + 1, ')')},
        {"XML", nestedXMLArrays(limit), nestedXMLArrays(limit + 1)},
        {"binary", binaryPlistOfArrays(chain(limit)), binaryPlistOfArrays(chain(limit + 1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KRError error;
        EXPECT_TRUE(KRPropertyListReader::read(c.atLimit, &error)) << error.description;
        // error is reused from the successful read above; the failing call must overwrite its
        // code.
        EXPECT_FALSE(KRPropertyListReader::read(c.beyond, &error));
        EXPECT_EQ(error.code, KRPropertyListNestingError) << error.description;
    }
}

TEST(KRPropertyListReaderTest, VeryDeepNestingIsAnErrorNotAStackOverflow) {
    // Only the XML and binary inputs are balanced; the JSON and old-style ones just open levels
    // and never close them. The nesting error must therefore come while descending, before
    // reaching the end of the input could produce a syntax error instead.
    const int depth = 100'000;
    std::string xmlComment = "<plist><!-- ";
    for (int i = 0; i < depth; ++i)
        xmlComment += "</array>";
    // The comment holds 100,000 closing tags, and the real nesting follows with its leading
    // <plist> removed. Tags inside the comment must count as text, while the real depth is still
    // measured.
    xmlComment += " -->" + nestedXMLArrays(depth).substr(7);
    struct Case {
        const char* label;
        std::string bytes;
    };
    const Case cases[] = {
        {"JSON brackets", std::string(depth, '[')},
        {"JSON objects",
         [] {
             std::string s;
             for (int i = 0; i < depth; ++i)
                 s += "{\"a\":";
             return s;
         }()},
        {"old-style arrays", std::string(depth, '(')},
        {"old-style dictionaries",
         [] {
             std::string s;
             for (int i = 0; i < depth; ++i)
                 s += "{a=";
             return s;
         }()},
        {"XML", nestedXMLArrays(depth)},
        {"XML closing tags hidden in a comment", xmlComment},
        {"binary", binaryPlistOfArrays(chain(depth))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KRError error;
        EXPECT_FALSE(KRPropertyListReader::read(c.bytes, &error));
        EXPECT_EQ(error.code, KRPropertyListNestingError) << error.description;
    }
}

TEST(KRPropertyListReaderTest, BinaryCyclesAndSharingBombsAreRefused) {
    // Every array refers twice to the next: 60 small objects that expand to 2^60.
    std::vector<std::vector<uint32_t>> bomb(60);
    // Each array names the next one twice and the last one is empty, so every level doubles the
    // expanded tree. The reader must stop with the too-large code instead of building it.
    for (uint32_t i = 0; i + 1 < bomb.size(); ++i)
        bomb[i] = {i + 1, i + 1};
    struct Case {
        const char* label;
        std::string bytes;
        KRPropertyListErrorCode code;
    };
    // A cycle, or a reference to object 7 in a one-object table, is malformed structure and gives
    // a syntax error. The bomb is well formed and is refused only for its size.
    const Case cases[] = {
        {"self reference", binaryPlistOfArrays({{0}}), KRPropertyListSyntaxError},
        {"cycle of three", binaryPlistOfArrays({{1}, {2}, {0}}), KRPropertyListSyntaxError},
        {"reference beyond the table", binaryPlistOfArrays({{7}}), KRPropertyListSyntaxError},
        {"expansion bomb", binaryPlistOfArrays(bomb), KRPropertyListTooLargeError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KRError error;
        EXPECT_FALSE(KRPropertyListReader::read(c.bytes, &error));
        EXPECT_EQ(error.code, c.code) << error.description;
    }
}

// A binary property list of the given encoded objects, with one-byte offsets and references; the first
// object is the top.
std::string binaryPlist(const std::vector<std::string>& objects) {
    // Offsets, the object count and the table offset all pass through a char cast. Everything
    // before the offset table must therefore stay below 256 bytes, and at most 255 objects fit.
    std::string out = "bplist00";
    std::string table;
    for (const std::string& object : objects) {
        table += static_cast<char>(out.size());
        out += object;
    }
    const size_t tableOffset = out.size();
    out += table;
    out += std::string(6, '\0');
    out += '\x01'; // offset size
    out += '\x01'; // reference size
    // The count, the top index and the table offset are 8-byte big-endian integers, here seven
    // zero bytes followed by the low byte. Top index 0 makes the first object the root.
    out += std::string(7, '\0') + static_cast<char>(objects.size());
    out += std::string(8, '\0'); // top object
    out += std::string(7, '\0') + static_cast<char>(tableOffset);
    return out;
}

TEST(KRPropertyListReaderTest, BinaryDictionaryKeysMustBeText) {
    // Object 0 is { object 1 : object 2 }, object 2 the text "x".
    const std::string dictionary("\xD1\x01\x02", 3);
    const std::string value = "\x51x";
    KRError error;
    std::optional<KRValue> valid =
        KRPropertyListReader::readBinary(binaryPlist({dictionary, "\x51k", value}), &error);
    ASSERT_TRUE(valid) << error.description;
    EXPECT_EQ(*valid, KRValue(KRValue::Dictionary{{"k", KRValue("x")}}));
    // A one-unit UTF-16 string reads as the same key k as the ASCII one, so text keys of either
    // width are accepted.
    valid = KRPropertyListReader::readBinary(binaryPlist({dictionary, std::string("\x61\x00k", 3), value}),
                                             &error);
    ASSERT_TRUE(valid) << error.description << " (UTF-16 key)";
    EXPECT_EQ(*valid, KRValue(KRValue::Dictionary{{"k", KRValue("x")}}));

    // libplist would stop the program on a key whose bytes hold a NUL.
    const std::string badKeys[] = {
        std::string("\x44\x00\x01\x02\xFF", 5), // data
        std::string("\x53"
                    "a\x00"
                    "b",
                    4), // ASCII text with a NUL
        std::string("\x62\x00"
                    "a\x00\x00",
                    5),             // UTF-16 text with a NUL
        std::string("\x10\x05", 2), // an integer
        std::string("\xA0", 1),     // an array
    };
    // Literals above are split where a hex escape such as \x53 or \x00 would otherwise absorb the
    // next letter as a further hex digit. Each key that is not text, or is text containing a NUL,
    // must fail as a syntax error.
    for (const std::string& key : badKeys) {
        SCOPED_TRACE(testing::PrintToString(key));
        // The same error is reused, so each failing call must set its own code.
        EXPECT_FALSE(KRPropertyListReader::readBinary(binaryPlist({dictionary, key, value}), &error));
        EXPECT_EQ(error.code, KRPropertyListSyntaxError) << error.description;
    }
}

TEST(KRPropertyListReaderTest, TooManyValuesAreRefused) {
    // Each text form holds one element more than maximumObjects, not counting the enclosing array.
    const size_t count = KRPropertyListReader::maximumObjects + 1;
    std::string json = "[";
    std::string openStep = "(";
    std::string xml = "<plist><array>";
    // "0," takes two bytes and <true/> seven, with room left for the brackets and the plist tags.
    json.reserve(2 * count + 2);
    openStep.reserve(2 * count + 2);
    xml.reserve(7 * count + 30);
    for (size_t i = 0; i < count; ++i) {
        json += "0,";
        openStep += "0,";
        xml += "<true/>";
    }
    // Turns the last trailing comma into the closing bracket, leaving count elements and no
    // trailing comma.
    json.back() = ']';
    openStep.back() = ')';
    xml += "</array></plist>";
    for (const std::string* bytes : {&json, &openStep, &xml}) {
        KRError error;
        EXPECT_FALSE(KRPropertyListReader::read(*bytes, &error));
        EXPECT_EQ(error.code, KRPropertyListTooLargeError) << error.description;
    }
}

// --- Truncated and garbled files ---

// Every reader, on any bytes, answers a value or an error; a crash, hang or leak fails the run under the
// sanitizers.
void readWithEveryReader(std::string_view bytes) {
    // An ASSERT inside a lambda returns only from the lambda, so callers check HasFatalFailure
    // afterwards to stop. Any value is accepted; only a failure that lacks a domain or a
    // description fails the test.
    auto check = [&](const char* reader, std::optional<KRValue> value, const KRError& error) {
        if (!value) {
            ASSERT_FALSE(error.domain.empty()) << reader << " failed without an error";
            ASSERT_FALSE(error.description.empty()) << reader << " failed without a description";
        }
    };
    KRError error;
    check("read", KRPropertyListReader::read(bytes, &error), error);
    // Clearing error between readers keeps a reader that fails without filling error from passing
    // on the previous reader's domain and description.
    error = {};
    check("readXML", KRPropertyListReader::readXML(bytes, &error), error);
    error = {};
    check("readBinary", KRPropertyListReader::readBinary(bytes, &error), error);
    error = {};
    check("readOpenStep", KRPropertyListReader::readOpenStep(bytes, &error), error);
    error = {};
    check("KRJSON::read", KRJSON::read(bytes, &error), error);
}

struct Fixture {
    const char* name;
    std::string bytes;
};

// The UTF-16 copy of preferencesXML still declares UTF-8, so it also exercises a mark that
// contradicts the declared encoding.
std::vector<Fixture> fixtureFiles(const TemporaryFolder& folder) {
    std::vector<Fixture> fixtures = {
        {"grammar.xml", std::string(grammarXML)},
        {"grammar.bin", binaryFromXML(grammarXML)},
        {"grammar.json", std::string(grammarJSON)},
        {"preferences.plist", std::string(preferencesOpenStep)},
        {"scalars.xml", std::string(scalarsXML)},
        {"scalars.bin", binaryFromXML(scalarsXML)},
        {"utf16.xml", utf16(preferencesXML, false, true)},
    };
    // Through real files, as the readers meet them.
    for (Fixture& fixture : fixtures) {
        writeFile(folder / fixture.name, fixture.bytes);
        fixture.bytes = readFile(folder / fixture.name);
    }
    return fixtures;
}

TEST(KRPropertyListReaderRobustnessTest, EveryPrefixOfEveryFixture) {
    TemporaryFolder folder;
    for (const Fixture& fixture : fixtureFiles(folder)) {
        SCOPED_TRACE(fixture.name);
        // Lengths run from 0 up to the full size inclusive, so both the empty input and the
        // complete file are read.
        for (size_t length = 0; length <= fixture.bytes.size(); ++length) {
            readWithEveryReader(std::string_view(fixture.bytes).substr(0, length));
            // Stops the whole test at the first fatal failure instead of repeating it for every
            // later length.
            if (HasFatalFailure()) return;
        }
        // A binary list keeps its trailer at the end: also cut from the front.
        for (size_t start = 1; start < fixture.bytes.size(); start += 7) {
            // Suffixes start at offsets 1, 8, 15 and so on; the whole file is left out because the
            // prefix loop has already read it.
            readWithEveryReader(std::string_view(fixture.bytes).substr(start));
            if (HasFatalFailure()) return;
        }
    }
}

TEST(KRPropertyListReaderRobustnessTest, GarbledFixtures) {
    TemporaryFolder folder;
    // Fixed, so that a failure repeats; QUILLOMAT_GARBLE_SEED explores other garblings.
    uint32_t seed = 20241213;
    // The environment variable, when set, replaces the fixed seed and is parsed as a decimal
    // number.
    if (const char* chosen = std::getenv("QUILLOMAT_GARBLE_SEED"))
        seed = static_cast<uint32_t>(std::stoul(chosen));
    // The seed is printed and recorded as a test property, so a failing run can be repeated by
    // setting that same seed.
    std::printf("GarbledFixtures seed: %u\n", seed);
    RecordProperty("seed", std::to_string(seed));
    std::mt19937 random(seed);
    for (const Fixture& fixture : fixtureFiles(folder)) {
        SCOPED_TRACE(fixture.name);
        for (int round = 0; round < 400; ++round) {
            std::string garbled = fixture.bytes;
            // Each round applies between 1 and 12 changes to a fresh copy of the fixture.
            int changes = 1 + static_cast<int>(random() % 12);
            for (int i = 0; i < changes; ++i) {
                // The position is drawn from the current size, and a drop always leaves at least
                // one byte, so the modulus is never zero.
                size_t position = random() % garbled.size();
                switch (random() % 4) {
                case 0: // flip one bit
                    garbled[position] = static_cast<char>(garbled[position] ^ (1 << (random() % 8)));
                    break;
                case 1: // any byte
                    garbled[position] = static_cast<char>(random());
                    break;
                case 2: // a byte that matters to some form
                    // The literal holds 19 bytes, counting its embedded \0, and % 19 picks only
                    // among them, never reaching the terminating NUL.
                    garbled[position] = "<>{}()[]\"\\/*;=,&\0\xFF\x0F"[random() % 19];
                    break;
                default: // drop a byte
                    // A single remaining byte is kept, so the next draw still has a nonzero size.
                    if (garbled.size() > 1) garbled.erase(position, 1);
                    break;
                }
            }
            readWithEveryReader(garbled);
            if (HasFatalFailure()) return;
        }
    }
}

} // namespace
