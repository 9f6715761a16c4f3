// Where a long generated page is cut into parts: only where cutting cannot change the page.

#include "preview/PreviewPageParts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kr::test {
namespace {

// begins lists the byte offset where each part after the first starts. An empty list means the
// page stays one part.
struct Case {
    const char* name;
    std::string html;
    std::vector<size_t> begins; // of every part but the first
};

// Parts of at least 8 bytes, so that every blank line in front of a block could begin one.
constexpr size_t kSmall = 8;

TEST(PreviewPagePartsTest, PartsBeginOnlyOutsideEveryElementInFrontOfABlockAfterABlankLine) {
    const std::string p = "<p>text</p>\n\n"; // 13 bytes
    // "top-level blocks": the two paragraphs give cuts at 13 and 26, and "<h2>h</h2>\n\n" is 12
    // bytes long, so the list begins at 38. "too close together": "<hr>\n\n" is 6 bytes, less than
    // kSmall, so no cut is made.
    const std::vector<Case> cases = {
        {"top-level blocks", p + p + "<h2>h</h2>\n\n<ul>\n<li>a</li>\n</ul>\n", {13, 26, 38}},
        {"too close together", "<hr>\n\n<hr>\n", {}},
        {"no blank line", "<p>text one</p>\n<p>text two</p>\n", {}},
        {"inside a quote", "<blockquote>\n<p>one</p>\n\n<p>two</p>\n</blockquote>\n\n<p>x</p>\n", {51}},
        {"not in front of inline markup", p + "<em>e</em>\n\n<p>x</p>\n", {25}},
        {"void elements and self-closing tags", "<hr>\n<hr>\n\n<p>a<br/>b</p>\n\n<p>c</p>\n", {11, 27}},
        {"upper-case tags", "<P>text one</P>\n\n<DIV>x</DIV>\n", {17}},
        {"a quoted > in an attribute", "<div title=\"a>\n\n<p>\">one two</div>\n\n<p>x</p>\n", {36}},
        {"a comment with tags", "<!-- </div>\n\n<p> -->\n\n<p>text</p>\n\n<p>x</p>\n", {22, 35}},
        {"a script with tags in it",
         "<script>s = '</p>\\n\\n<p>';</script>\n\n<p>text</p>\n\n<p>x</p>\n",
         {37, 50}},
        {"an unclosed element: nothing after is cut", p + "<div>\n\n<p>a</p>\n\n<p>b</p>\n", {13}},
        {"a stray end tag: nothing after is cut", p + p + "</div>\n\n<p>a</p>\n\n<p>b</p>\n", {13}},
        {"an unterminated tag", p + "<p title=\"x>\n\n<p>a</p>\n", {13}},
        {"a lone < in text", "<p>a < b</p>\n\n<p>text</p>\n", {14}},
    };
    for (const Case& c : cases) {
        const std::vector<PreviewPageParts::Part> parts = PreviewPageParts::parts(c.html, kSmall);
        ASSERT_FALSE(parts.empty()) << c.name;
        std::vector<size_t> begins;
        for (size_t i = 0; i < parts.size(); ++i) {
            // The parts follow each other and cover the page.
            EXPECT_EQ(parts[i].begin, i ? parts[i - 1].end : 0) << c.name;
            EXPECT_GT(parts[i].estimatedHeight, 0u) << c.name;
            if (i) begins.push_back(parts[i].begin);
        }
        // The last part ends at the end of the page.
        EXPECT_EQ(parts.back().end, c.html.size()) << c.name;
        EXPECT_EQ(begins, c.begins) << c.name;
    }
}

// Each paragraph block is at most 22 bytes ("<p>paragraph 999</p>\n\n"). A part closes at the
// first block boundary after 4096 bytes, so it stays under 4096 + 40. The last part may be
// shorter, so the loop skips it.
TEST(PreviewPagePartsTest, PartsAreAtLeastThePartSizeAndShortPagesStayWhole) {
    std::string html;
    for (int i = 0; i < 1000; ++i)
        html += "<p>paragraph " + std::to_string(i) + "</p>\n\n";
    const std::vector<PreviewPageParts::Part> parts = PreviewPageParts::parts(html, 4096);
    ASSERT_GT(parts.size(), 3u);
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        EXPECT_GE(parts[i].end - parts[i].begin, 4096u);
        EXPECT_LT(parts[i].end - parts[i].begin, 4096u + 40);
    }
    // With the default part size a short page stays whole, and an empty page still gives one part.
    EXPECT_EQ(PreviewPageParts::parts("<p>short</p>\n").size(), 1u);
    EXPECT_EQ(PreviewPageParts::parts("").size(), 1u);
    // The value 7 given here appears in the tag as a height of 7em.
    EXPECT_EQ(PreviewPageParts::openingTag({0, 10, 7}),
              "<quillomat-part style=\"contain-intrinsic-size: auto 7em\">\n");
}

} // namespace
} // namespace kr::test
