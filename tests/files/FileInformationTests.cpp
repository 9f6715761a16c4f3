// File descriptions on real folders: validity, listing filters and order, relative paths, size texts,
// icons and the guessed grammar.

#include "KRFilesTestSupport.h"

#include "files/FileInformation.h"
#include "files/KRRelativePath.h"
#include "foundation/KRSettingsStore.h"
#include "syntax/KRSyntaxDefinitionCollection.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace kr::test {
namespace {

class FileInformationTest : public KRTemporaryFolderTest {};

TEST_F(FileInformationTest, RefreshFindsTheKindAndResetsWhatIsDetected) {
    writeBytes(documents() / "a.txt", "hello");
    fs::create_directories(documents() / "dir");
    // Besides a plain file and a folder, a link to the file and a named pipe, to check which kinds
    // count as valid.
    fs::create_symlink("a.txt", documents() / "link");
    ::mkfifo((documents() / "pipe").c_str(), 0600);

    FileInformation file(documents() / "a.txt");
    EXPECT_TRUE(file.valid());
    EXPECT_FALSE(file.directory());
    EXPECT_EQ(file.fileSize(), 5u);
    EXPECT_EQ(file.encoding(), KRStringEncodingUnset);
    EXPECT_EQ(file.lineEndingType(), KRLineEndingUnset);
    file.setEncoding(KRUTF8StringEncoding);
    file.setLineEndingType(KRLineEndingCRLF);
    EXPECT_EQ(file.encodingName(), "Unicode (UTF-8)");
    EXPECT_EQ(file.lineEndingName(), "Windows (CRLF)");
    // Refreshing drops the encoding and line ending set above back to unset, and the encoding name
    // to empty.
    file.refreshFileInfo();
    EXPECT_EQ(file.encoding(), KRStringEncodingUnset);
    EXPECT_EQ(file.lineEndingType(), KRLineEndingUnset);
    EXPECT_EQ(file.encodingName(), "");

    FileInformation folder(documents() / "dir");
    EXPECT_TRUE(folder.valid());
    EXPECT_TRUE(folder.directory());
    EXPECT_EQ(folder.encoding(), 0u);

    EXPECT_TRUE(FileInformation(documents() / "link").valid()); // links are followed
    // A named pipe and a missing path are both invalid.
    EXPECT_FALSE(FileInformation(documents() / "pipe").valid());
    EXPECT_FALSE(FileInformation(documents() / "missing").valid());
}

TEST_F(FileInformationTest, ListingHidesScratchAndSystemNamesAndSortsFoldersFirst) {
    // Of these, ._resource, .DS_Store and the two "$$preview" names are left out of the listing,
    // while .hidden stays.
    for (const char* name : {"b.txt", "A.txt", ".hidden", "._resource", ".DS_Store", "page$$preview.html",
                             "feed$$preview.xml", "c.ZIP"}) {
        writeBytes(documents() / name, "x");
    }
    fs::create_directories(documents() / "zeta");
    fs::create_directories(documents() / "Alpha");
    fs::create_symlink("missing", documents() / "dangling");

    auto names = [](const std::optional<FileInformation::List>& list) {
        std::vector<std::string> result;
        for (const auto& file : *list)
            result.push_back(file->fileName());
        return result;
    };
    std::optional<FileInformation::List> all = FileInformation::fileInformationArrayForDocumentDirectory();
    ASSERT_TRUE(all);
    // Folders come first, then files; within each the order ignores case, as A.txt before b.txt
    // shows, and ".hidden" leads the files. The dangling link is left out.
    EXPECT_EQ(names(all), (std::vector<std::string>{"Alpha", "zeta", ".hidden", "A.txt", "b.txt", "c.ZIP"}));
    // c.ZIP counts as a zip, so the extension is matched without regard to case.
    EXPECT_TRUE((*all)[5]->isZip());
    EXPECT_FALSE((*all)[4]->isZip());

    std::optional<FileInformation::List> folders =
        FileInformation::fileInformationArrayForDirectory(documents(), true);
    EXPECT_EQ(names(folders), (std::vector<std::string>{"Alpha", "zeta"}));

    // A folder that does not exist gives no list rather than an empty one.
    EXPECT_FALSE(FileInformation::fileInformationArrayForDirectory(documents() / "missing"));
}

TEST(KRRelativePathTest, ComponentsAfterTheCommonStartWithOneUpStepPerBaseComponent) {
    struct Case {
        const char* file;
        const char* base;
        bool caseSensitive;
        const char* relative;
    };
    // From /r/Documents/deep to /r/Other/a.txt the common start is /r and the base has two more
    // components, so two up-steps come first; "documents" and "Documents" differ only when case
    // counts.
    const Case cases[] = {
        {"/r/Documents/a.txt", "/r/Documents", true, "a.txt"},
        {"/r/Documents/sub/a.txt", "/r/Documents", true, "sub/a.txt"},
        {"/r/Documents", "/r/Documents", true, "."},
        {"/r/Documents/", "/r/Documents", true, "."},
        {"/r/Other/a.txt", "/r/Documents/deep", true, "../../Other/a.txt"},
        {"/r/documents/a.txt", "/r/Documents", true, "../documents/a.txt"},
        {"/r/documents/a.txt", "/r/Documents", false, "a.txt"},
        {"/r", "/r/Documents", true, ".."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KRRelativePath(c.file, c.base, c.caseSensitive), c.relative)
            << c.file << " from " << c.base;
}

TEST_F(FileInformationTest, RelativePathIsTakenFromTheDocumentsFolder) {
    writeBytes(documents() / "sub" / "a.txt", "x");
    FileInformation file(documents() / "sub" / "a.txt");
    EXPECT_EQ(file.pathRelativeToDocumentDirectory(), "sub/a.txt");
    // The relative path follows a new complete path.
    file.setCompleteFilePath(documents() / "b.txt");
    EXPECT_EQ(file.pathRelativeToDocumentDirectory(), "b.txt");
}

TEST(FileInformationSizeTest, SizesInBytesThenStepsOf1024) {
    // 1023 bytes already shows as 1.0 KB, since 1023/1024 rounds to 1.0; likewise 1047552 is 1023
    // KB and 1072693248 is 1023 MB. Gigabytes is the largest unit: 5 << 40 bytes is 5120.0 GB.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 bytes"},      {1022, "1022 bytes"}, {1023, "1.0 KB"},       {1536, "1.5 KB"},
        {1047552, "1.0 MB"}, {1048575, "1.0 MB"},  {1072693248, "1.0 GB"}, {5ull << 40, "5120.0 GB"},
    };
    for (const auto& [size, text] : cases)
        EXPECT_EQ(FileInformation::fileSizeStringForSize(size), text) << size;
}

TEST_F(FileInformationTest, IconsFollowKindAndContent) {
    // Content, not the name, decides: a .png holding text gets the text icon, and a .JPG that
    // begins with the PNG signature gets the image icon.
    writeBytes(documents() / "text.png", "not an image at all");
    writeBytes(documents() / "photo.JPG", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    // A NUL after the first four bytes makes the file binary, which gets the plain file icon.
    writeBytes(documents() / "data.bin", std::string("abcd\0\0", 6));
    fs::create_directories(documents() / "dir");
    EXPECT_EQ(FileInformation(documents() / "text.png").fileIcon(), "file_text.png");
    EXPECT_EQ(FileInformation(documents() / "photo.JPG").fileIcon(), "file_image.png");
    EXPECT_EQ(FileInformation(documents() / "data.bin").fileIcon(), "file.png");
    EXPECT_EQ(FileInformation(documents() / "dir").fileIcon(), "folder.png");
}

TEST_F(FileInformationTest, TheBinaryCheckLooksPastTheFirstFourBytes) {
    // NULs within the first four bytes alone do not make a file binary; one at offset 4 does. A
    // leading UTF-16, UTF-32 or UTF-8 byte-order mark excuses the NULs that follow, but a partial
    // UTF-8 mark does not. A NUL at offset 51203 is found and one at 51204 is not, so 51204 bytes
    // are read.
    const std::pair<std::string, bool> cases[] = {
        {"", false},
        {std::string("\0", 1), false},
        {std::string("\0\0\0\0", 4), false},
        {std::string("\0\0\0\0x", 5), false},
        {std::string("abcd\0", 5), true},
        {std::string("\xFE\xFF\0a\0b", 6), false},      // UTF-16 with mark
        {std::string("\xFF\xFE\0\0a\0\0\0", 8), false}, // UTF-32 LE with mark
        {std::string("\0\0\xFE\xFF\0\0\0a", 8), false}, // UTF-32 BE with mark
        {std::string("\xEF\xBB\xBF\0\0", 5), false},    // UTF-8 with mark
        {std::string("\xEF\xBB\0\0\0", 5), true},
        {std::string(51204, 'a') + std::string("\0", 1), false}, // beyond the bytes looked at
        {std::string(51203, 'a') + std::string("\0", 1), true},
    };
    for (const auto& [bytes, binary] : cases) {
        writeBytes(documents() / "f", bytes);
        FileInformation file(documents() / "f");
        EXPECT_EQ(file.isBinary(), binary) << "size " << bytes.size();
        // Asking isBinary records that the check has run.
        EXPECT_TRUE(file.checkedBinary());
    }
    // A missing file counts as binary.
    EXPECT_TRUE(FileInformation(documents() / "missing").checkIfFileIsBinary());
}

TEST_F(FileInformationTest, TheGuessedGrammarComesFromTheCollection) {
    KRSettingsStore settings(folder / "settings.json");
    KRSyntaxDefinitionCollection collection(&settings);
    // A grammar with scope "source.g" claimed for files ending in .g.
    collection.addSyntaxDefinition({{"scopeName", "source.g"},
                                    {"fileTypes", KRValue(KRValue::Array{"g"})},
                                    {"patterns", KRValue::Array{}}});
    writeBytes(documents() / "a.g", "x");
    writeBytes(documents() / "a.unknown", "x");
    FileInformation known(documents() / "a.g");
    EXPECT_EQ(known.syntaxScopeName(&collection), "source.g");
    FileInformation unknown(documents() / "a.unknown");
    // An extension no grammar claims falls back to plain text.
    EXPECT_EQ(unknown.syntaxScopeName(&collection), "text.plain");
}

} // namespace
} // namespace kr::test
