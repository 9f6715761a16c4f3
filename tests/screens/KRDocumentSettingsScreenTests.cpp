/*
 * Tests the document settings screen by opening a file through the editor fixture, tapping the
 * toolbar button that pushes the screen, and then selecting rows and choosing values as a tap
 * would. Results are read back from the form's values, the file's bytes on disk, the session's
 * current file and the editor model. Encoding and line-ending choices rewrite the file at once, an
 * encoding that cannot hold the text is refused with an alert, and a grammar picked in the grammar
 * chooser is kept for that one file. The helpers take the stack's top screen as the one just
 * pushed, and they pop back to the form or the editor after each choice.
 */
#include "screens/KRDocumentSettingsScreen.h"

#include "KREditorScreenFixture.h"
#include "KRScreenPictures.h"
#include "files/KRDocumentSession.h"
#include "files/KRLineEnding.h"
#include "screens/KREditorScreenControls.h"
#include "screens/KREditorToolbar.h"
#include "screens/KRFormChoiceList.h"
#include "screens/KRFormView.h"
#include "screens/KRGrammarChooserScreen.h"
#include "syntax/KRSyntaxNode.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QToolButton>

#include <iterator>

namespace kr::test {
namespace {

// Reads the file as raw bytes for comparing with the expected encodings; the extra parentheses
// keep the declaration from being parsed as a function.
std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class KRDocumentSettingsScreenTests : public KREditorScreenFixture {
protected:
    // Taps the toolbar button and lets queued events run so the push completes; EXPECT is used
    // because ASSERT cannot return a value, and callers assert on the null this returns when no
    // settings screen came up.
    KRDocumentSettingsScreen* pushDocumentSettings() {
        QTest::mouseClick(screen->controls().toolbar().documentSettingsButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        auto* settings = qobject_cast<KRDocumentSettingsScreen*>(stack->topScreen());
        EXPECT_TRUE(settings) << "the document-settings button pushes the document settings";
        return settings;
    }

    // The position of the encoding in the screen's list, used as the choice index; an encoding not
    // in the list gives the list's size.
    int encodingIndex(KRDocumentSettingsScreen& settings, KRStringEncoding encoding) {
        const auto& list = settings.encodings();
        return static_cast<int>(std::find(list.begin(), list.end(), encoding) - list.begin());
    }

    // Chooses in the row's list as a tap does, and comes back to the form.
    void choose(KRFormView& form, const QString& key, int index) {
        form.selectRow(key);
        ASSERT_TRUE(form.choiceList());
        form.choiceList()->choose(index);
        // Pops the choice list so the next row can be selected from the form.
        stack->pop();
    }

    // Selecting the syntax row pushes the grammar chooser; null comes back if something else is on
    // top.
    KRGrammarChooserScreen* pushGrammars(KRDocumentSettingsScreen& settings) {
        settings.form().selectRow("syntax");
        QCoreApplication::processEvents();
        return qobject_cast<KRGrammarChooserScreen*>(stack->topScreen());
    }

    // Linear search by scope name, -1 when no grammar has it.
    int grammarIndex(KRGrammarChooserScreen& chooser, std::string_view scope) {
        const auto& grammars = chooser.grammars();
        for (size_t i = 0; i < grammars.size(); ++i)
            if (grammars[i]->scopeName() == scope) return static_cast<int>(i);
        return -1;
    }
};

TEST_F(KRDocumentSettingsScreenTests, ShowsTheFileAndItsText) {
    open("document-shown.txt", "one two\nthree\n");
    KRDocumentSettingsScreen* settings = pushDocumentSettings();
    ASSERT_TRUE(settings);
    KRFormView& form = settings->form();
    EXPECT_EQ(form.value("filename"), QVariant("document-shown.txt"));
    // The text is 14 bytes: seven for one two, a newline, five for three and a newline; the final
    // newline starts a third, empty line, so there are three lines and three words.
    EXPECT_EQ(form.value("filesize"), QVariant("14 bytes"));
    // The encoding and line-ending rows hold an index into their choice items, so the shown text
    // is looked up from that index.
    EXPECT_EQ(form.choiceItems("encoding").value(form.value("encoding").toInt()), "Unicode (UTF-8)");
    EXPECT_EQ(form.choiceItems("lineendings").value(form.value("lineendings").toInt()), "Unix (LF)");
    EXPECT_EQ(form.value("syntax"), QVariant("Plain Text"));
    EXPECT_EQ(form.value("linecount"), QVariant("3"));
    EXPECT_EQ(form.value("wordcount"), QVariant("3"));
    EXPECT_EQ(form.value("charactercount"), QVariant("14"));
}

TEST_F(KRDocumentSettingsScreenTests, AnEncodingThatCannotHoldTheTextIsRefusedBeforeAnythingChanges) {
    const std::string text = "price: € 5, 中文\n";
    open("document-refused.txt", text);
    const std::filesystem::path path = KRPaths::documentsFolder() / "document-refused.txt";
    KRDocumentSettingsScreen* settings = pushDocumentSettings();
    ASSERT_TRUE(settings);
    KRFormView& form = settings->form();
    const QVariant utf8 = form.value("encoding");
    // The spy is set up before choosing so the refusal signal is counted.
    QSignalSpy refused(settings, &KRDocumentSettingsScreen::encodingRefused);
    // Latin 1 has no €, so this choice must be refused.
    choose(form, "encoding", encodingIndex(*settings, KRISOLatin1StringEncoding));

    ASSERT_EQ(refused.count(), 1);
    const QString message = refused[0][0].toString();
    EXPECT_TRUE(message.contains("Western (ISO Latin 1)")) << message.toStdString();
    EXPECT_TRUE(message.contains("€")) << "names a character it lacks: " << message.toStdString();
    auto* alert = settings->findChild<QMessageBox*>();
    ASSERT_TRUE(alert) << "the user is told";
    EXPECT_TRUE(alert->isVisible());
    alert->accept();
    // Nothing changed anywhere: the form, the session's encoding, the bytes on disk and the
    // editor's text are all as before.
    EXPECT_EQ(form.value("encoding"), utf8);
    EXPECT_EQ(screen->session().currentFile()->encoding(), KRUTF8StringEncoding);
    EXPECT_EQ(bytesOf(path), text) << "the file is untouched";
    EXPECT_EQ(model().text(), QString::fromStdString(text).toStdU16String());

    // The first character missing is named, whichever encoding it is.
    EXPECT_EQ(KRDocumentSettingsScreen::firstUnrepresentableCharacter(u"a€中", KRISOLatin1StringEncoding),
              u"€");
    // € is present in Windows-1252, so the first character it lacks is 中.
    EXPECT_EQ(KRDocumentSettingsScreen::firstUnrepresentableCharacter(u"a€中", KRWindowsCP1252StringEncoding),
              u"中");
    // The emoji is a surrogate pair in UTF-16, and it is named whole.
    EXPECT_EQ(KRDocumentSettingsScreen::firstUnrepresentableCharacter(u"a😀", KRShiftJISStringEncoding), u"😀");
    // UTF-8 holds every character, so there is nothing to name.
    EXPECT_EQ(KRDocumentSettingsScreen::firstUnrepresentableCharacter(u"a€中", KRUTF8StringEncoding),
              std::nullopt);
}

TEST_F(KRDocumentSettingsScreenTests, AChosenEncodingOrLineEndingRewritesTheFileAtOnce) {
    struct Case {
        const char* text;
        KRStringEncoding encoding;
        // The line ending's value also serves as its row index in the line-endings list.
        int lineEnding;
        std::string bytes;
    };
    const Case cases[] = {
        {"café\nbar\n", KRISOLatin1StringEncoding, KRLineEndingLF, "caf\xE9\nbar\n"},
        {"5 €\n", KRWindowsCP1252StringEncoding, KRLineEndingCRLF, "5 \x80\r\n"},
        {"ab\ncd", KRUTF16BigEndianStringEncoding, KRLineEndingCR, std::string("\0a\0b\0\r\0c\0d", 10)},
        {"x\ny\n", KRUTF8StringEncoding, KRLineEndingCRLF, "x\r\ny\r\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A separate file per case, so an earlier rewrite cannot affect the next.
        const std::string name = "document-rewritten-" + std::to_string(n++) + ".txt";
        open(name, c.text);
        KRDocumentSettingsScreen* settings = pushDocumentSettings();
        ASSERT_TRUE(settings);
        choose(settings->form(), "encoding", encodingIndex(*settings, c.encoding));
        choose(settings->form(), "lineendings", c.lineEnding);
        // Each choice is written at once, so after both choices the file holds the expected
        // encoding and line ending.
        EXPECT_EQ(bytesOf(KRPaths::documentsFolder() / name), c.bytes) << name;
        FileInformation* file = screen->session().currentFile();
        EXPECT_EQ(file->encoding(), c.encoding);
        EXPECT_EQ(file->lineEndingType(), c.lineEnding);
        // The rewrite counts as a save, leaving no unsaved changes.
        EXPECT_FALSE(model().isModified());
        // Back to the editor before the next file opens.
        stack->pop();
    }
}

TEST_F(KRDocumentSettingsScreenTests, AGrammarChosenForOneFileStaysWithThatFileAlone) {
    // Both files hold the same Python text and the same extension; the one opened second is the
    // one whose settings are changed.
    open("grammar-other.txt", "print('x')\n");
    open("grammar-chosen.txt", "print('x')\n");
    KRDocumentSettingsScreen* settings = pushDocumentSettings();
    ASSERT_TRUE(settings);
    KRGrammarChooserScreen* chooser = pushGrammars(*settings);
    ASSERT_TRUE(chooser);
    ASSERT_TRUE(chooser->filterField()) << "a long list has a filter";
    const int python = grammarIndex(*chooser, "source.python");
    const int plain = grammarIndex(*chooser, "text.plain");
    ASSERT_GE(python, 0);
    // Before any choice, the chooser marks the grammar the .txt name suggests.
    EXPECT_EQ(chooser->currentIndex(), plain);
    chooser->choose(python);
    EXPECT_EQ(chooser->currentIndex(), python);
    EXPECT_EQ(model().syntaxNode()->scopeName(), "source.python") << "highlighted with it at once";
    stack->pop();
    EXPECT_EQ(settings->form().value("syntax"), QVariant("Python"));
    stack->pop();

    // Reopening the other file, with the same kind of name, must still give plain text.
    open("grammar-other.txt", "print('x')\n");
    EXPECT_EQ(model().syntaxNode()->scopeName(), "text.plain")
        << "another file of the same kind keeps its own";
    open("grammar-chosen.txt", "print('x')\n");
    EXPECT_EQ(model().syntaxNode()->scopeName(), "source.python") << "remembered when the file opens again";

    // Choosing the grammar the name suggests again keeps no choice of its own.
    settings = pushDocumentSettings();
    chooser = pushGrammars(*settings);
    ASSERT_TRUE(chooser);
    chooser->choose(plain);
    // Choosing the suggested grammar clears the file's custom scope rather than storing
    // text.plain.
    EXPECT_EQ(screen->session().currentFile()->customSyntaxScopeName(), std::nullopt);
    EXPECT_EQ(model().syntaxNode()->scopeName(), "text.plain");
}

TEST_F(KRDocumentSettingsScreenTests, GrammarRowsNameTheFileTypes) {
    open("grammar-rows.txt", "x\n");
    KRDocumentSettingsScreen* settings = pushDocumentSettings();
    ASSERT_TRUE(settings);
    KRGrammarChooserScreen* chooser = pushGrammars(*settings);
    ASSERT_TRUE(chooser);
    // Set when some grammar has no file types, so the name-only branch is proven to run.
    bool withoutTypes = false;
    for (const KRSyntaxNode* grammar : chooser->grammars()) {
        const QString title = KRGrammarChooserScreen::rowTitle(*grammar);
        const QString name = QString::fromStdString(grammar->name().value_or(""));
        if (grammar->fileTypes().empty()) {
            withoutTypes = true;
            EXPECT_EQ(title, name) << "by its name alone";
        } else {
            // A row with types reads as the name, then a parenthesis with *. and the first file
            // type, closed at the end.
            EXPECT_TRUE(title.startsWith(name + " (*." + QString::fromStdString(grammar->fileTypes()[0])))
                << title.toStdString();
            EXPECT_TRUE(title.endsWith(")"));
        }
    }
    EXPECT_TRUE(withoutTypes);
    QTest::keyClicks(chooser->filterField(), "pyth");
    // Typing into the filter narrows the visible rows to titles containing the text in any case,
    // and at least one must remain.
    for (int index : chooser->visibleIndexes())
        EXPECT_TRUE(KRGrammarChooserScreen::rowTitle(*chooser->grammars()[static_cast<size_t>(index)])
                        .contains("pyth", Qt::CaseInsensitive));
    EXPECT_FALSE(chooser->visibleIndexes().isEmpty());
}

TEST_F(KRDocumentSettingsScreenTests, Pictures) {
    struct Shot {
        const char* name;
        QSize size;
        bool tablet;
        const char* theme;
    };
    const Shot shots[] = {
        {"documentsettings-phone", kPhoneSize, false, "Vintage"},
        {"documentsettings-phone-dark", kPhoneSize, false, "One Dark Pro"},
        {"documentsettings-tablet", kTabletSize, true, "Vintage"},
    };
    for (const Shot& shot : shots) {
        makeScreen(shot.size, shot.tablet, shot.theme);
        open("Notes on the document settings.md", "# Notes\n\nA few words to count.\n");
        KRDocumentSettingsScreen* settings = pushDocumentSettings();
        ASSERT_TRUE(settings);
        saveScreenPicture(*stack, shot.name);
        // The tablet picture stops at the settings screen; only the phone sizes also picture the
        // grammar chooser.
        if (shot.tablet) continue;
        KRGrammarChooserScreen* chooser = pushGrammars(*settings);
        ASSERT_TRUE(chooser);
        // The part of the shot's name after documentsettings is kept, so
        // documentsettings-phone-dark becomes grammars-phone-dark.
        saveScreenPicture(*stack, std::string("grammars") +
                                      (shot.name + std::string_view("documentsettings").size()));
    }
}

} // namespace
} // namespace kr::test
