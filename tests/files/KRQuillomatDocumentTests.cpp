// Real files through the whole path the editor takes: the binary check, decoding with the encoding and
// line ends found, and the bytes written back after an edit.

#include "KRFilesTestSupport.h"
#include "KRTestDocumentDelegate.h"

#include "document/KRTextDocument.h"
#include "files/FileInformation.h"
#include "files/KRLineEnding.h"
#include "files/KRQuillomatDocument.h"
#include "files/KRStringEncoding.h"
#include "files/KRTextFileDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace kr::test {
namespace {

using namespace std::string_literals;

// One real file per row, with what reading it must decide and what saving must write back.
struct FileCase {
    const char* name;
    std::string bytes;
    bool binary;
    KRStringEncoding encoding;
    KRLineEndingType lineEnding;
    std::u16string text;     // as handed to the editor: LF line ends, no byte-order mark
    std::string written;     // the file after "Z" and a line end are typed at the start
    bool unchangedWhenSaved; // saving the unedited text gives the original bytes
};

// Lets gtest print a failing parameter by its name instead of dumping its raw bytes.
void PrintTo(const FileCase& file, std::ostream* out) {
    *out << file.name;
}

// Each UTF-16 unit is split into its high and low byte, in the order the flag asks for. For
// example, u'€' (0x20AC) gives "\x20\xAC" big-endian and "\xAC\x20" little-endian.
std::string utf16(std::u16string_view text, bool bigEndian) {
    std::string result;
    for (char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        result += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return result;
}

// Each code point is written as four bytes, most significant first, and the order is reversed for
// little-endian. For example, U+1F600 gives 00 01 F6 00 big-endian.
std::string utf32(std::u32string_view text, bool bigEndian) {
    std::string result;
    for (char32_t c : text) {
        std::string unit = {static_cast<char>(c >> 24), static_cast<char>(c >> 16), static_cast<char>(c >> 8),
                            static_cast<char>(c)};
        if (!bigEndian) unit = {unit[3], unit[2], unit[1], unit[0]};
        result += unit;
    }
    return result;
}

const KRStringEncoding kShiftJIS = 0x80000A01;
const KRStringEncoding kEUCKR = 0x80000940;

const std::string kSJISDeclaration = R"(<?xml version="1.0" encoding="Shift_JIS"?>)";
const std::string kKoreanMeta = R"(<meta charset="euc-kr">)";
const std::string kWindowsMeta =
    R"(<meta http-equiv="Content-Type" content="text/html; charset=windows-1252">)";
const std::string kLatinMeta = R"(<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">)";

// The "written" bytes keep the byte-order mark, encoding and line end found on reading. In the two
// "mixed" rows, every end is saved as the first kind, so an unedited save differs and
// unchangedWhenSaved is false. "a\xC3(b" is not valid UTF-8, so it reads as ISO Latin 1, with \xC3
// becoming Ã and saved back as the same byte. A zero byte within the first four bytes keeps the
// file text; one after them marks it binary. Both still decode as UTF-8.
const FileCase kCases[] = {
    {"UTF-8", "h\xC3\xA9llo\nw\xC3\xB6rld\n", false, KRUTF8StringEncoding, KRLineEndingLF, u"héllo\nwörld\n",
     "Z\nh\xC3\xA9llo\nw\xC3\xB6rld\n", true},
    {"UTF-8 with mark", "\xEF\xBB\xBFh\xC3\xA9llo\r\n", false, KRUTF8StringEncoding, KRLineEndingCRLF,
     u"héllo\n", "\xEF\xBB\xBFZ\r\nh\xC3\xA9llo\r\n", true},
    {"UTF-16 LE with mark", "\xFF\xFE" + utf16(u"h€\n", false), false, KRUnicodeStringEncoding,
     KRLineEndingLF, u"h€\n", "\xFF\xFE" + utf16(u"Z\nh€\n", false), true},
    {"UTF-16 BE with mark", "\xFE\xFF" + utf16(u"h€\r", true), false, KRUnicodeStringEncoding, KRLineEndingCR,
     u"h€\n", "\xFE\xFF" + utf16(u"Z\rh€\r", true), true},
    {"UTF-32 LE with mark", "\xFF\xFE\0\0"s + utf32(U"a😀\n", false), false, KRUTF32StringEncoding,
     KRLineEndingLF, u"a😀\n", "\xFF\xFE\0\0"s + utf32(U"Z\na😀\n", false), true},
    {"UTF-32 BE with mark", "\0\0\xFE\xFF"s + utf32(U"a😀\n", true), false, KRUTF32StringEncoding,
     KRLineEndingLF, u"a😀\n", "\0\0\xFE\xFF"s + utf32(U"Z\na😀\n", true), true},
    {"ISO Latin 1", "caf\xE9\nna\xEFve\n", false, KRISOLatin1StringEncoding, KRLineEndingLF, u"café\nnaïve\n",
     "Z\ncaf\xE9\nna\xEFve\n", true},
    {"ISO Latin 1 declared in HTML", kLatinMeta + "\n\xC0 la carte\n", false, KRISOLatin1StringEncoding,
     KRLineEndingLF,
     u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\nÀ la carte\n",
     "Z\n" + kLatinMeta + "\n\xC0 la carte\n", true},
    {"Windows-1252 declared in HTML", kWindowsMeta + "\r\n\x93quoted\x94 \x80\r\n", false,
     KRWindowsCP1252StringEncoding, KRLineEndingCRLF,
     u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\n“quoted” €\n",
     "Z\r\n" + kWindowsMeta + "\r\n\x93quoted\x94 \x80\r\n", true},
    {"Shift JIS declared in XML", kSJISDeclaration + "\n<a>\x93\xFA\x96\x7B</a>\n", false, kShiftJIS,
     KRLineEndingLF, u"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<a>日本</a>\n",
     "Z\n" + kSJISDeclaration + "\n<a>\x93\xFA\x96\x7B</a>\n", true},
    {"EUC-KR declared in HTML", kKoreanMeta + "\n\xC7\xD1\xB1\xB9\n", false, kEUCKR, KRLineEndingLF,
     u"<meta charset=\"euc-kr\">\n한국\n", "Z\n" + kKoreanMeta + "\n\xC7\xD1\xB1\xB9\n", true},
    {"invalid UTF-8", "a\xC3(b\n", false, KRISOLatin1StringEncoding, KRLineEndingLF, u"aÃ(b\n",
     "Z\na\xC3(b\n", true},
    {"empty", "", false, KRUTF8StringEncoding, KRLineEndingLF, u"", "Z\n", true},
    {"one byte", "x", false, KRUTF8StringEncoding, KRLineEndingLF, u"x", "Z\nx", true},
    {"zero byte among the first four", "a\0bc\ndef\n"s, false, KRUTF8StringEncoding, KRLineEndingLF,
     u"a\0bc\ndef\n"s, "Z\na\0bc\ndef\n"s, true},
    {"zero byte after the first four", "abcd\nef\0\n"s, true, KRUTF8StringEncoding, KRLineEndingLF,
     u"abcd\nef\0\n"s, "Z\nabcd\nef\0\n"s, true},
    {"CR", "one\rtwo\r", false, KRUTF8StringEncoding, KRLineEndingCR, u"one\ntwo\n", "Z\rone\rtwo\r", true},
    {"CR LF", "one\r\ntwo", false, KRUTF8StringEncoding, KRLineEndingCRLF, u"one\ntwo", "Z\r\none\r\ntwo",
     true},
    {"mixed, CR LF first", "one\r\ntwo\nthree\rfour\n", false, KRUTF8StringEncoding, KRLineEndingCRLF,
     u"one\ntwo\nthree\nfour\n", "Z\r\none\r\ntwo\r\nthree\r\nfour\r\n", false},
    {"mixed, LF first", "one\ntwo\r\n", false, KRUTF8StringEncoding, KRLineEndingLF, u"one\ntwo\n",
     "Z\none\ntwo\n", false},
};

// Each row gets the fixture's fresh temporary root and documents folder.
class KRFileCaseTest : public KRTemporaryFolderTest, public ::testing::WithParamInterface<FileCase> {};

// Opens the file as the editor does and waits for the hand-over.
std::unique_ptr<KRQuillomatDocument> open(const fs::path& path, KRTestDocumentDelegate& delegate,
                                          KRStringEncoding encoding = KRStringEncodingUnset) {
    // KRStringEncodingUnset leaves the choice to the reader; any other value is put in the file
    // information before reading.
    auto information = std::make_unique<FileInformation>(path);
    information->setEncoding(encoding);
    auto document = std::make_unique<KRQuillomatDocument>(std::move(information));
    document->setDelegate(&delegate);
    KRError error;
    // A failed read is reported with its description, but the document is still returned; callers
    // check delegate.loaded to stop there.
    EXPECT_TRUE(document->readFromURL(path, &error)) << error.description;
    return document;
}

// Writes the row's bytes, then checks the binary verdict, then the decoded text, encoding and line
// end. Next it saves unedited and then edited, and finally reopens the written file.
TEST_P(KRFileCaseTest, DecidesDecodesAndWritesBack) {
    const FileCase& file = GetParam();
    const fs::path path = documents() / "file.txt";
    writeBytes(path, file.bytes);

    // The binary check runs on its own FileInformation, apart from the document opened below.
    FileInformation information(path);
    EXPECT_EQ(information.isBinary(), file.binary);

    KRTestDocumentDelegate delegate;
    auto document = open(path, delegate);
    ASSERT_TRUE(delegate.loaded);
    EXPECT_EQ(*delegate.loaded, file.text);
    EXPECT_EQ(document->fileInfo().encoding(), file.encoding) << document->fileInfo().encodingName();
    EXPECT_EQ(document->fileInfo().lineEndingType(), file.lineEnding);

    if (file.unchangedWhenSaved) {
        ASSERT_TRUE(document->saveToURL(path, KRSaveOperation::ForOverwriting));
        EXPECT_EQ(readBytes(path), file.bytes) << "saving the unedited text changed the file";
    }
    // The delegate now answers "Z\n" plus the loaded text. The document turns that LF into the
    // file's own kind, so the CR row writes "Z\r".
    delegate.prefix = u"Z\n";
    KRError error;
    ASSERT_TRUE(document->saveToURL(path, KRSaveOperation::ForOverwriting, &error)) << error.description;
    EXPECT_EQ(readBytes(path), file.written);

    // Opened again, the written file gives the edited text in the same encoding and line ends.
    KRTestDocumentDelegate again;
    // Reopening must give back the same encoding and line end, which proves the written bytes
    // still carry them.
    auto reopened = open(path, again);
    ASSERT_TRUE(again.loaded);
    EXPECT_EQ(*again.loaded, u"Z\n" + file.text);
    EXPECT_EQ(reopened->fileInfo().encoding(), file.encoding);
    EXPECT_EQ(reopened->fileInfo().lineEndingType(), file.lineEnding);
}

// Test names may hold only letters, digits and underscores, so "UTF-8 with mark" becomes
// "UTF_8_with_mark".
INSTANTIATE_TEST_SUITE_P(Files, KRFileCaseTest, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

// stored is the encoding set in the file information before reading; Unset lets the reader decide.
struct StorageCase {
    const char* name;
    std::string bytes;
    std::u16string text;
    KRStringEncoding stored = KRStringEncodingUnset;
};

void PrintTo(const StorageCase& file, std::ostream* out) {
    *out << file.name;
}

// Builds the large inputs. For example, 200000 copies of the six bytes "na\xEFve\n" come to
// 1,200,000 bytes, more than 1 MiB (1,048,576).
template <typename Text>
Text repeated(const Text& piece, size_t times) {
    Text result;
    for (size_t i = 0; i < times; ++i)
        result += piece;
    return result;
}

// Where stored is set, the rows show it holding when the bytes decode in it: UTF-8 bytes stored as
// Latin 1 give "cafÃ©". Where they do not decode, "caf\xE9" stored as UTF-8 still reads as café.
const StorageCase kStorageCases[] = {
    {"ASCII", "one\ntwo\n", u"one\ntwo\n"},
    {"CR LF made LF", "one\r\ntwo\r\n", u"one\ntwo\n"},
    {"UTF-8 with mark beyond the BMP",
     "\xEF\xBB\xBF"
     "a\xF0\x9F\x98\x80\r\xC3\xA9",
     u"a😀\né"},
    {"mostly three-byte UTF-8", repeated<std::string>("\xE6\x97\xA5\xE6\x9C\xAC\n", 3000),
     repeated<std::u16string>(u"日本\n", 3000)},
    {"ISO Latin 1", "caf\xE9\r\n", u"café\n"},
    {"ISO Latin 1 over 1 MiB", repeated<std::string>("na\xEFve\n", 200000),
     repeated<std::u16string>(u"naïve\n", 200000)},
    {"stored UTF-8 that is ISO Latin 1", "caf\xE9", u"café", KRUTF8StringEncoding},
    {"stored ISO Latin 1 that is UTF-8", "caf\xC3\xA9", u"cafÃ©", KRISOLatin1StringEncoding},
    {"stored Windows-1252", "\x93q\x94", u"“q”", KRWindowsCP1252StringEncoding},
    {"empty", "", u""},
};

class KRTextStorageCaseTest : public KRTemporaryFolderTest,
                              public ::testing::WithParamInterface<StorageCase> {};

// The file's text is decoded in the buffer it was read into, made LF there, and that buffer becomes the
// document's storage: the editor's terminator and the document's adoption copy nothing.
TEST_P(KRTextStorageCaseTest, TheTextReachesTheDocumentInTheBufferItWasReadInto) {
    const StorageCase& file = GetParam();
    const fs::path path = documents() / "file.txt";
    writeBytes(path, file.bytes);
    KRTestDocumentDelegate delegate;
    auto opened = open(path, delegate, file.stored);
    ASSERT_TRUE(delegate.loaded);
    // Sizes are compared first, and then the position of the first difference is reported, rather
    // than printing texts that can run to megabytes.
    ASSERT_EQ(delegate.loaded->size(), file.text.size());
    const auto differ = std::mismatch(file.text.begin(), file.text.end(), delegate.loaded->begin());
    ASSERT_TRUE(differ.first == file.text.end()) << "differs at " << differ.first - file.text.begin();
    EXPECT_TRUE(readBytes(path) == file.bytes) << "opening changed the file";

    // The buffer's address is taken before the terminator is pushed. Matching it after adoptText
    // shows that push_back found spare capacity and that adoption moved the buffer instead of
    // copying it.
    std::u16string text = std::move(*delegate.loaded);
    const char16_t* storage = text.data();
    text.push_back(u'\n');
    KRTextDocument document;
    document.adoptText(std::move(text));
    EXPECT_EQ(document.text().data(), storage);
    EXPECT_TRUE(document.text() == file.text + u"\n");
    // Typing then finds room in the gap the reader left.
    document.insertString(u"x", 0);
    // Inserting at the start must still use the same buffer, so the reader left enough room for
    // the typed character.
    EXPECT_EQ(document.text().data(), storage);
}

INSTANTIATE_TEST_SUITE_P(Files, KRTextStorageCaseTest, ::testing::ValuesIn(kStorageCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// A file whose size says nothing of its length (a file still being written, or one of /proc) is read to
// its end.
TEST_F(KRTemporaryFolderTest, AFileLongerThanItsSizeIsReadToItsEnd) {
    // This file reports a size of 0 yet holds bytes; the two asserts make sure that holds where
    // the test runs.
    const fs::path path = "/proc/self/cmdline";
    const std::string bytes = readBytes(path);
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(fs::file_size(path), 0u);
    KRTestDocumentDelegate delegate;
    auto document = open(path, delegate);
    ASSERT_TRUE(delegate.loaded);
    // The expected text goes through the same decoding with no encoding given, then conversion to
    // LF, as the editor's reading does.
    EXPECT_EQ(*delegate.loaded,
              convertString(KRDecodeTextFile(bytes, KRStringEncodingUnset)->text, KRLineEndingLF));
}

} // namespace
} // namespace kr::test
