/*
 * Tests the preview screen, which shows a document file in a web view inside a navigation stack.
 * It also tests two rule functions, one deciding where its pages may navigate and one deciding
 * what they may request. Each fixture test writes files under a fresh documents root, builds a
 * FileInformation for one of them with the root's database, and wraps it in a screen. showAndWait
 * pushes the screen and waits for loadFinished, and evaluate then runs JavaScript in the page. A
 * Markdown file is turned into a temporary page beside its source and served under the preview
 * scheme; that page is removed once it has been read, or when the screen closes before the load
 * ends.
 */
#include "screens/KRPreviewScreen.h"

#include "KRScreenPictures.h"
#include "KRScreensTestSupport.h"
#include "files/FileInformation.h"
#include "screens/KRNavigationStack.h"
#include "screens/KRPreviewPage.h"
#include "screens/KRPreviewRequestInterceptor.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace kr::test {
namespace {

namespace fs = std::filesystem;

// root is declared before stack, so members are destroyed in reverse order and the stack with its
// screens goes before the root's folder and database.
class KRPreviewScreenTest : public ::testing::Test {
protected:
    KRScreensTestRoot root;
    KRNavigationStack stack;

    KRPreviewScreen* preview(const fs::path& relative) {
        // The file gets its absolute path under the documents folder, and the screen takes
        // ownership of it through the moved unique_ptr.
        auto file = std::make_unique<FileInformation>(root.documents() / relative, root.database.get());
        return new KRPreviewScreen(std::move(file));
    }
    // Shows the screen in the stack and waits until its page has loaded.
    bool showAndWait(KRPreviewScreen* screen, QSize size = kPhoneSize) {
        // The spy is set up before the push so that a quick load cannot finish unseen.
        QSignalSpy finished(screen->webView(), &QWebEngineView::loadFinished);
        stack.resize(size);
        stack.push(screen);
        stack.show();
        // Waits up to 60 seconds and succeeds only if loadFinished came with true as its first
        // argument.
        return finished.wait(60000) && finished.first().first().toBool();
    }
    static QVariant evaluate(KRPreviewScreen* screen, const QString& script) {
        QVariant result;
        bool done = false;
        // runJavaScript answers through a callback that writes to these locals by reference, so
        // evaluate must not return before qWaitFor has seen done set.
        screen->webView()->page()->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000)) << script.toStdString();
        return result;
    }
    // Waits until the page's title is one of the outcomes a script in it writes there.
    static QString waitForTitle(KRPreviewScreen* screen, const QStringList& outcomes) {
        // Polls the title until it is one of the outcomes. The result of qWaitFor is ignored, so a
        // timeout returns the last title seen and the caller's comparison then fails on it.
        QString title;
        (void)QTest::qWaitFor(
            [&] {
                title = evaluate(screen, "document.title").toString();
                return outcomes.contains(title);
            },
            30000);
        return title;
    }
};

TEST_F(KRPreviewScreenTest, AMarkdownFileIsShownAsItsPageWithTitleAndTextAndThePageGoesAway) {
    // The three lines starting with "%" form the title block; the first becomes the document title
    // and the screen's window title.
    root.write("docs/README.md", "% The Preview Title\n% An Author\n% 14 December 2026\n\n# First "
                                 "Heading\n\nSome *emphasised* text.\n\n"
                                 "- one\n- two\n");
    KRPreviewScreen* screen = preview("docs/README.md");
    ASSERT_TRUE(showAndWait(screen));

    EXPECT_EQ(evaluate(screen, "document.title").toString(), "The Preview Title");
    EXPECT_EQ(evaluate(screen, "document.querySelector('h1').textContent").toString(), "First Heading");
    EXPECT_EQ(evaluate(screen, "document.querySelector('em').textContent").toString(), "emphasised");
    EXPECT_EQ(evaluate(screen, "document.querySelectorAll('li').length").toInt(), 2);
    // Served through the scheme from the page beside the source; the field shows the source.
    const QString url = screen->webView()->url().toString(QUrl::FullyEncoded);
    // The page is served under the preview scheme at the source's own path and ends in
    // preview.html, while the address field shows only the source path.
    EXPECT_TRUE(url.startsWith("preview:/docs/README.md")) << url.toStdString();
    EXPECT_TRUE(url.endsWith("preview.html")) << url.toStdString();
    EXPECT_EQ(screen->addressField()->text(), "docs/README.md");
    EXPECT_FALSE(screen->isRemoteMode());
    EXPECT_EQ(screen->windowTitle(), "The Preview Title");
    // Read by the view, the page is gone from beside its source.
    EXPECT_FALSE(screen->temporaryPage());
    // Only README.md is left in docs, which shows that the generated page was removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(root.documents() / "docs"), fs::directory_iterator()), 1);
    saveScreenPicture(stack, "preview-phone");
    stack.resize(kTabletSize);
    // Gives the page time to lay out at tablet size before the second picture.
    QTest::qWait(200);
    saveScreenPicture(stack, "preview-tablet");
}

TEST_F(KRPreviewScreenTest, ALongMarkdownPageInPartsHasEveryBlockInPlace) {
    // Sections with what a cut must not split: code with blank lines, quotes of several paragraphs,
    // lists, and raw HTML holding blank lines.
    std::string markdown = "% Long\n\n";
    // 1500 sections make the page long enough to be split into more than three parts, and every
    // section has something a split must not cut.
    const int sections = 1500;
    for (int i = 0; i < sections; ++i)
        markdown += "## Section " + std::to_string(i) + "\n\nSome *text* " + std::to_string(i) +
                    ".\n\n    int a;\n\n    int b;\n\n> first\n>\n> second\n\n- one\n\n- two\n\n"
                    "<div class=\"raw\">\n\n<p>raw</p>\n\n</div>\n\n";
    root.write("long.md", markdown);
    KRPreviewScreen* screen = preview("long.md");
    ASSERT_TRUE(showAndWait(screen));

    // Counts quillomat-part elements; the next check requires each of them to be a direct child of
    // body.
    const int parts = evaluate(screen, "document.querySelectorAll('quillomat-part').length").toInt();
    EXPECT_GT(parts, 3);
    // Every part stands in the body: none was opened inside an element left open by the one before.
    EXPECT_EQ(evaluate(screen, "document.querySelectorAll('body > quillomat-part').length").toInt(), parts);
    EXPECT_EQ(evaluate(screen, "document.querySelectorAll('h2').length").toInt(), sections);
    // The indented code block has a blank line inside it, yet it must come out as one pre element
    // per section, holding exactly "int a;\n\nint b;\n".
    EXPECT_EQ(evaluate(screen, "[...document.querySelectorAll('pre')].filter(p => p.textContent == "
                               "'int a;\\n\\nint b;\\n').length")
                  .toInt(),
              sections);
    // Each quote has two paragraphs, and each list has two items, so these counts are twice the
    // number of sections.
    EXPECT_EQ(evaluate(screen, "document.querySelectorAll('blockquote > p').length").toInt(), 2 * sections);
    EXPECT_EQ(evaluate(screen, "document.querySelectorAll('ul > li').length").toInt(), 2 * sections);
    EXPECT_EQ(evaluate(screen, "document.querySelectorAll('div.raw > p').length").toInt(), sections);
    // The last section is there to be scrolled to.
    EXPECT_EQ(
        evaluate(screen, "document.querySelectorAll('h2')[" + QString::number(sections - 1) + "].textContent")
            .toString(),
        "Section " + QString::number(sections - 1));
}

TEST_F(KRPreviewScreenTest, ClosingBeforeTheLoadEndsRemovesTheMarkdownPage) {
    root.write("notes.md", "# Notes\n");
    KRPreviewScreen* screen = preview("notes.md");
    // A plain screen goes first so that the preview is not the root and can be popped.
    stack.push(new QWidget);
    stack.push(screen);
    stack.show();
    // The temporary page exists right after the push, before any load has finished.
    ASSERT_TRUE(screen->temporaryPage());
    const fs::path page = *screen->temporaryPage();
    EXPECT_TRUE(fs::exists(page));
    ASSERT_TRUE(stack.pop());
    EXPECT_FALSE(fs::exists(page));
}

TEST_F(KRPreviewScreenTest, RelativeStyleSheetsComeFromTheSameFolderAsStyleSheets) {
    root.write("site/style.css", "body { color: rgb(1, 2, 3) }\n");
    root.write("site/index.html", "<!doctype html><html><head><link rel=stylesheet href=\"style.css\">"
                                  "<title>Site</title></head><body>Hello</body></html>");
    KRPreviewScreen* screen = preview("site/index.html");
    ASSERT_TRUE(showAndWait(screen));
    EXPECT_EQ(evaluate(screen, "getComputedStyle(document.body).color").toString(), "rgb(1, 2, 3)");
    EXPECT_EQ(screen->addressField()->text(), "site/index.html");
}

TEST_F(KRPreviewScreenTest, APageCannotReachFilesOutsideTheDocumentsFolder) {
    // A one-pixel GIF inside the documents folder and one beside it, outside.
    const std::string gif(
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00"
        "\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
        43);
    root.write("inside.gif", gif);
    // outside.gif is written straight under the test root, beside the documents folder and outside
    // it, without going through root.write.
    std::ofstream(root.root() / "outside.gif", std::ios::binary) << gif;
    const fs::path outsideFile = root.root() / "outside.gif";
    // Each source is probed as an image and records y on load or n on error, in the order of the
    // sources. The title is set only once all four results are in, so "ynnn" means only inside.gif
    // loaded, while the parent path, the percent-encoded parent path and the file URL were all
    // blocked.
    const std::string page =
        "<!doctype html><title>waiting</title><script>"
        "function probe(source, done) { const image = new Image();"
        " image.onload = () => done(true); image.onerror = () => done(false);"
        " image.src = source; }"
        "const results = []; const sources = ['inside.gif', '../outside.gif',"
        " '%2e%2e/outside.gif', 'file://" +
        outsideFile.string() +
        "'];"
        "sources.forEach((source, i) => probe(source, ok => { results[i] = ok ? 'y' : 'n';"
        " if (results.filter(x => x).length == sources.length)"
        " document.title = results.join(''); }));"
        "</script>";
    root.write("probe.html", page);
    KRPreviewScreen* screen = preview("probe.html");
    ASSERT_TRUE(showAndWait(screen));
    // Listing the wrong outcomes as well ends the wait as soon as any result arrives, so a failure
    // shows the actual result instead of a timeout.
    EXPECT_EQ(waitForTitle(screen, {"ynnn", "yynn", "ynyn", "ynny", "yyyy", "nnnn"}), "ynnn");
}

TEST_F(KRPreviewScreenTest, AnAddressTypedInRemoteModeIsStoredWithASchemeAndLoaded) {
    root.write("app.js", "let x = 1;\n");
    KRPreviewScreen* screen = preview("app.js");
    stack.push(screen);
    stack.show();
    screen->findChild<QToolButton*>("previewRemote")->click();
    EXPECT_TRUE(screen->file().isShowingRemotePreview());
    EXPECT_EQ(screen->addressField()->text(), "about:blank");
    QApplication::setActiveWindow(&stack);
    screen->addressField()->setFocus();
    // Focusing the field clears "about:blank" so that typing starts on an empty field.
    EXPECT_EQ(screen->addressField()->text(), ""); // cleared when editing begins
    QTest::keyClicks(screen->addressField(), "127.0.0.1:9/app");
    QTest::keyClick(screen->addressField(), Qt::Key_Return);
    EXPECT_EQ(screen->file().remotePreviewURL(), "http://127.0.0.1:9/app");
    EXPECT_TRUE(screen->isRemoteMode());
    // Nothing answers there: the load fails, and the address stays in remote mode.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return screen->webView()->url().toString() == "http://127.0.0.1:9/app"; }, 30000));
    EXPECT_EQ(screen->addressField()->text(), "http://127.0.0.1:9/app");
    EXPECT_TRUE(screen->isRemoteMode());

    // Back to local mode: the file itself again.
    QSignalSpy finished(screen->webView(), &QWebEngineView::loadFinished);
    screen->findChild<QToolButton*>("previewLocal")->click();
    EXPECT_FALSE(screen->file().isShowingRemotePreview());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->addressField()->text() == "app.js"; }, 30000));
}

TEST_F(KRPreviewScreenTest, AChosenLocalPreviewFileThatIsMissingIsToldAndTheLoadGoesOn) {
    root.write("app.js", "let x = 1;\n");
    KRPreviewScreen* screen = preview("app.js");
    // The missing path is chosen before the push, so the check happens when the screen is first
    // shown, and localFileMissing is emitted once.
    screen->file().setLocalPreviewPath("missing.html");
    QSignalSpy told(screen, &KRPreviewScreen::localFileMissing);
    stack.push(screen);
    stack.show();
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(screen->addressField()->text(), "missing.html");
}

// Where the page may go: files of the folder anywhere, the network from the top frame only when asked.
TEST(KRPreviewPageTest, NavigationRules) {
    using Page = QWebEnginePage;
    // Each case is one call to allowsNavigation, with the expected answer.
    struct Case {
        const char* url;
        Page::NavigationType type;
        bool mainFrame;
        bool remoteMode;
        bool allowed;
    };
    // Per the table: preview pages and about:blank are allowed, while file and qrc URLs are
    // refused in every frame and mode. A network address is allowed in the top frame when typed or
    // clicked, or in remote mode. A top-frame Other or Redirect to the network outside remote mode
    // is refused, and a subframe may load the network.
    const Case cases[] = {
        {"preview:/docs/a.html", Page::NavigationTypeOther, true, false, true},
        {"preview:/docs/a.html", Page::NavigationTypeRedirect, false, true, true},
        {"about:blank", Page::NavigationTypeOther, true, false, true},
        {"file:///etc/passwd", Page::NavigationTypeLinkClicked, true, false, false},
        {"file:///etc/passwd", Page::NavigationTypeOther, false, true, false},
        {"qrc:/x", Page::NavigationTypeTyped, true, false, false},
        {"http://example.com/", Page::NavigationTypeTyped, true, false, true},
        {"http://example.com/", Page::NavigationTypeLinkClicked, true, false, true},
        {"https://example.com/", Page::NavigationTypeOther, true, false, false}, // a script's redirect
        {"https://example.com/", Page::NavigationTypeRedirect, true, false, false},
        {"https://example.com/", Page::NavigationTypeOther, true, true, true}, // the site itself
        {"https://example.com/frame", Page::NavigationTypeOther, false, false, true},
    };
    // The failure message prints every field, so the case that broke can be told apart from the
    // rest.
    for (const Case& c : cases)
        EXPECT_EQ(KRPreviewPage::allowsNavigation(QUrl(c.url), c.type, c.mainFrame, c.remoteMode), c.allowed)
            << c.url << " type " << c.type << " main " << c.mainFrame << " remote " << c.remoteMode;
}

// What any request of the preview's pages may reach: never local files, the folder only from its own pages.
TEST(KRPreviewRequestInterceptorTest, RequestRules) {
    struct Case {
        const char* url;
        const char* page;
        bool allowed;
    };
    // Per the table: a preview URL is allowed with no page or from a preview page and refused from
    // a network page. file and qrc are refused from any page, while network and data URLs are
    // allowed.
    const Case cases[] = {
        {"preview:/docs/a.html", "", true},
        {"preview:/docs/style.css", "preview:/docs/a.html", true},
        {"preview:/docs/style.css", "http://example.com/", false}, // a page from the network
        {"preview:/secret.txt", "https://example.com/", false},
        {"file:///etc/passwd", "preview:/docs/a.html", false},
        {"file:///etc/passwd", "", false},
        {"qrc:/resource", "preview:/docs/a.html", false},
        {"http://example.com/image.png", "preview:/docs/a.html", true},
        {"https://example.com/", "", true},
        {"data:text/plain,x", "preview:/a.html", true},
    };
    // allowsRequest is given the request URL and the URL of the page making it; an empty page URL
    // stands for a request with no page.
    for (const Case& c : cases)
        EXPECT_EQ(KRPreviewRequestInterceptor::allowsRequest(QUrl(c.url), QUrl(c.page)), c.allowed)
            << c.url << " for " << c.page;
}

} // namespace
} // namespace kr::test
