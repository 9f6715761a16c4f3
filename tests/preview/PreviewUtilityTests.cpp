// Markdown turned into HTML through Discount: the whole page, the body alone, and failures.

#include "../files/KRFilesTestSupport.h"

#include "preview/PreviewUtility.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kr::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Fixture that only provides a temporary folder for the input and output files.
class PreviewUtilityTest : public KRTemporaryFolderTest {};

TEST_F(PreviewUtilityTest, APageHasTheHeadTheTitleBlockAndTheDocument) {
    // The three leading % lines form a title block, whose emphasis should reach the title element;
    // a footnote exercises the footnote extension, and a raw style element should end up in the
    // head.
    writeBytes(folder / "in.md", "% The *Title*\n% An Author\n% 14 December 2026\n\n# Heading\n\nText with a "
                                 "note[^1].\n\n[^1]: The note.\n\n"
                                 "<style>h1 { color: red }</style>\n");
    ASSERT_TRUE(
        PreviewUtility::generateMarkdownPreviewWithInputFile(folder / "in.md", folder / "out.html", false));
    const std::string page = readBytes(folder / "out.html");
    // The head is fixed text that carries the app version in the generator tag, followed by the
    // title built from the title block.
    EXPECT_THAT(page,
                StartsWith("<!doctype html public \"-//W3C//DTD HTML 4.0 Transitional //EN\">\n<html>\n"
                           "<head>\n  <meta name=\"GENERATOR\" content=\"Quillomat " +
                           PreviewUtility::appVersion() +
                           "\">\n"
                           "  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n"
                           "  <meta name=\"viewport\" content=\"initial-scale=1.0, width=device-width\">\n"
                           "  <style type='text/css'>\n  body { font-family: Helvetica, sans-serif }\n"
                           "  quillomat-part { display: block; content-visibility: auto }\n  </style>\n  "
                           "<title>The <em>Title</em></title>\n"));
    // The document's style element is placed at the end of the head, right before the body opens.
    EXPECT_THAT(page, HasSubstr("<style>h1 { color: red }</style>\n</head>\n<body>\n"));
    EXPECT_THAT(page, HasSubstr("<h1>Heading</h1>"));
    EXPECT_THAT(page, HasSubstr("fn:1")); // the Markdown-Extra footnote
    EXPECT_THAT(page, testing::EndsWith("</body>\n</html>\n"));
    EXPECT_FALSE(PreviewUtility::appVersion().empty());
}

TEST_F(PreviewUtilityTest, APageWithoutATitleBlockHasNoTitleAndTheBodyStandsAlone) {
    writeBytes(folder / "in.md", "Just *text*.\n");
    // Without a title block, no title element is written.
    ASSERT_TRUE(
        PreviewUtility::generateMarkdownPreviewWithInputFile(folder / "in.md", folder / "out.html", false));
    EXPECT_THAT(readBytes(folder / "out.html"), Not(HasSubstr("<title>")));

    // With true as the last argument only the converted body is written, the same text that
    // generateHTMLFromMarkdownFile returns.
    ASSERT_TRUE(
        PreviewUtility::generateMarkdownPreviewWithInputFile(folder / "in.md", folder / "body.html", true));
    EXPECT_EQ(readBytes(folder / "body.html"), "<p>Just <em>text</em>.</p>\n");
    EXPECT_EQ(PreviewUtility::generateHTMLFromMarkdownFile(folder / "in.md"), "<p>Just <em>text</em>.</p>\n");
}

TEST_F(PreviewUtilityTest, AnEmptyDocumentIsAnEmptyPageAndMissingFilesFail) {
    writeBytes(folder / "empty.md", "");
    ASSERT_TRUE(PreviewUtility::generateMarkdownPreviewWithInputFile(folder / "empty.md", folder / "out.html",
                                                                     false));
    // Empty input still gives a whole page with an empty body, and the body on its own is a single
    // newline.
    EXPECT_THAT(readBytes(folder / "out.html"), HasSubstr("<body>\n\n</body>"));
    EXPECT_EQ(PreviewUtility::generateHTMLFromMarkdownFile(folder / "empty.md"), "\n");

    // A missing input fails and leaves no output file; an output inside a folder that does not
    // exist also fails; the body-only call gives nullopt for a missing file.
    EXPECT_FALSE(PreviewUtility::generateMarkdownPreviewWithInputFile(folder / "missing.md",
                                                                      folder / "o.html", false));
    EXPECT_FALSE(fs::exists(folder / "o.html"));
    EXPECT_FALSE(PreviewUtility::generateMarkdownPreviewWithInputFile(folder / "empty.md",
                                                                      folder / "no/o.html", false));
    EXPECT_EQ(PreviewUtility::generateHTMLFromMarkdownFile(folder / "missing.md"), std::nullopt);
}

} // namespace
} // namespace kr::test
