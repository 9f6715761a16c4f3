// Snippet mode and the completion list inside the editor: insertion through the raw replace, Tab and
// the untab command, typing in a field, undo, and candidates from the highlighted scope at the caret.

#include "KREditingTestSupport.h"

#include "aids/KRCodeCompletionCollection.h"
#include "editing/KRCodeEditorCompletionState.h"
#include "editing/KRCodeEditorSnippetManager.h"
#include "syntax/KRSyntaxDefinitionCollection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace kr {
namespace {

using namespace std::chrono_literals;
using test::KREditorFixture;
using test::u16;
using test::u8;

// Reads the selected text back as UTF-8 so a field's selection compares as a string.
std::string selected(const KREditorFixture& f) {
    return u8(f.model->textInRange(f.model->selectedRange()));
}

TEST(KRCodeEditorSnippetManagerTest, ForLoopWithMirrorsSoftTabsAndTab) {
    KREditorFixture f("    ");
    f.model->setSoftTabs(true);
    f.model->setTabWidth(4);
    f.select(4);
    KRCodeEditorSnippetManager& snippets = f.model->snippetManager();
    // Inserted at offset 4 of a line indented four spaces. The snippet's tab becomes four more
    // spaces, the closing line takes the four-space indent, and each $1 mirrors field 1's text.
    snippets.insertSnippet(u"for (${1:i} = 0; $1 < ${2:n}; $1++) {\n\t$0\n}");
    EXPECT_EQ(f.text(), "    for (i = 0; i < n; i++) {\n        \n    }");
    EXPECT_EQ(f.model->selectedRange(), (KRRange{9, 1}));
    EXPECT_TRUE(snippets.isActive());
    f.type("k");
    EXPECT_EQ(f.text(), "    for (k = 0; k < n; k++) {\n        \n    }");
    f.type("\t");
    EXPECT_EQ(selected(f), "n");
    // Field 2's "n" starts at 20, right after "    for (k = 0; k < ".
    EXPECT_EQ(f.model->selectedRange(), (KRRange{20, 1}));
    f.model->untab();
    f.endEvent();
    EXPECT_EQ(f.model->selectedRange(), (KRRange{9, 1})); // the untab command went back to field 1
    f.type("\t");
    f.type("\t");
    EXPECT_FALSE(snippets.isActive());
    EXPECT_EQ(f.model->selectedRange(), (KRRange{38, 0})); // the inner line, after its indentation
    EXPECT_EQ(f.text(), "    for (k = 0; k < n; k++) {\n        \n    }");
}

TEST(KRCodeEditorSnippetManagerTest, MarkersShowTheFieldsFromTheCurrentOn) {
    KREditorFixture f("");
    KRCodeEditorSnippetManager& snippets = f.model->snippetManager();
    snippets.insertSnippet(u"${1:ab} ${2:c${3:d}} $4.");
    using M = KRCodeEditorSnippetMarker;
    // The text is "ab cd .": field 1 is {0, 2}, field 2 is {3, 2}, $4 sits at 6 and the end at 7.
    // A field with text shows as its range and an empty mark at its start, and the current field's
    // marks carry the last flag. Field 3, nested in field 2, is not listed yet.
    EXPECT_EQ(snippets.tabStopMarkers(), (std::vector<M>{{{0, 2}, true, true},
                                                         {{0, 0}, false, true},
                                                         {{3, 2}, true, false},
                                                         {{3, 0}, false, false},
                                                         {{6, 0}, false, false},
                                                         {{7, 0}, false, false}}));
    f.type("\t");
    f.type("\t");
    // Two Tabs make field 3, the "d" at 4, current, and the fields before it drop out of the list.
    EXPECT_EQ(
        snippets.tabStopMarkers(),
        (std::vector<M>{
            {{4, 1}, true, true}, {{4, 0}, false, true}, {{6, 0}, false, false}, {{7, 0}, false, false}}));
}

TEST(KRCodeEditorSnippetManagerTest, EditsOutsideTheFieldUndoAndLoadingEndSnippetMode) {
    KREditorFixture f("xy");
    KRCodeEditorSnippetManager& snippets = f.model->snippetManager();
    f.select(1);
    snippets.insertSnippet(u"(${1:a}, ${2:b})");
    EXPECT_EQ(f.text(), "x(a, b)y");
    f.select(0);
    // Offset 0 lies outside the snippet's fields, so typing there ends snippet mode.
    f.type("z");
    EXPECT_FALSE(snippets.isActive());

    f.select(8);
    snippets.insertSnippet(u"[$1]");
    EXPECT_TRUE(snippets.isActive());
    // Undo removes the "[]" inserted at the end, and snippet mode ends with it.
    f.model->undo();
    f.endEvent();
    EXPECT_FALSE(snippets.isActive());
    EXPECT_EQ(f.text(), "zx(a, b)y");

    snippets.insertSnippet(u"[$1]");
    f.model->loadString(u"new", nullptr);
    EXPECT_FALSE(snippets.isActive());
    f.type("\t");
    EXPECT_EQ(f.text(), "\tnew"); // a Tab is typed again once snippet mode is over
}

TEST(KRCodeEditorSnippetManagerTest, VariablesAndUUIDs) {
    KREditorFixture f("");
    KRCodeEditorSnippetManager& snippets = f.model->snippetManager();
    snippets.variables()["COMPLETION"] = u"word";
    snippets.insertSnippet(u"${COMPLETION:x} ${UUID} ${UUID} ${NOPE:default}");
    const std::string text = f.text();
    // This is "word " (5 units), two 36-unit UUIDs each followed by a space, and the 7-letter
    // default of the unset NOPE variable. The second UUID starts at 42 and the default at 79.
    ASSERT_EQ(text.size(), 5u + 36 + 1 + 36 + 1 + 7);
    EXPECT_EQ(text.substr(0, 5), "word ");
    const std::string first = text.substr(5, 36), second = text.substr(42, 36);
    EXPECT_NE(first, second);
    // Offset 14 holds the version digit of a version-4 UUID; the next check asks for uppercase
    // hex.
    EXPECT_EQ(first[14], '4');
    EXPECT_EQ(first.find_first_not_of("0123456789ABCDEF-"), std::string::npos);
    EXPECT_EQ(text.substr(79), "default");
}

// A grammar whose <style> element holds CSS, and completion definitions for both languages.
class KRCodeEditorCompletionTest : public ::testing::Test {
protected:
    // Builds the model over a grammar and over completion definitions read from a new temporary
    // folder whose name takes a random number. The html context leaves string scopes out through
    // "- string". Inside a style element the caret's innermost scope is the embedded CSS, which
    // the css context's "source.css" covers.
    void SetUp() override {
        KRError error;
        auto grammar = KRJSON::read(R"J({"scopeName": "text.html.test", "patterns": [
            {"begin": "<style>", "end": "</style>", "contentName": "source.css.embedded",
             "patterns": [{"begin": "\\{", "end": "\\}", "name": "meta.property-list.css"}]},
            {"begin": "\"", "end": "\"", "name": "string.quoted.double"}]})J",
                                    &error);
        syntaxNode = syntax.addSyntaxDefinition(std::move(*grammar->asMutableDictionary()));
        std::random_device random;
        folder =
            std::filesystem::temp_directory_path() / ("quillomat-editing-aids-" + std::to_string(random()));
        std::filesystem::create_directories(folder);
        write("html.json", R"J({"uuid": "H", "completionSets": [
            {"name": "tags", "strings": ["body", {"string": "bold", "append": ">$1</bold>"}]}],
            "contexts": [{"scope": "text.html - string", "pattern": "(?<![\\w-])([\\w-]+)",
                          "completionCaptureIndex": 1, "completionSetNames": ["tags"]}]})J");
        write("css.json", R"J({"uuid": "C", "completionSets": [
            {"name": "properties", "strings": ["border", "bottom"], "defaultAppend": ": $1;"}],
            "contexts": [{"scope": "source.css", "pattern": "(?<![\\w-])([\\w-]+)",
                          "completionCaptureIndex": 1, "completionSetNames": ["properties"]}]})J");
        // Reads the definitions from the folder, so both files must be written before this call.
        completions.loadCodeCompletionDefinitionsWithBasePath(folder);
        // Replaces the fixture's own model, which had no syntax or completion services.
        f.model = std::make_unique<KRCodeEditorContentModel>(
            KRCodeEditorServices{f.layout, f.scheduler, f.clipboard, nullptr, &syntax, &completions},
            test::plainTheme());
        f.model->loadString(u"", syntaxNode);
        f.model->geometry().setContainerWidth(400);
        f.model->geometry().updateBounds();
    }
    void TearDown() override {
        f.model.reset();
        // The model goes before the folder, and the error_code overload keeps a failed removal
        // from throwing.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    void write(const char* name, std::string_view text) { std::ofstream(folder / name) << text; }
    std::vector<std::string> candidates() {
        std::vector<std::string> words;
        if (const auto& result = f.model->codeCompletion().result())
            for (const auto& candidate : result->codeCompletionEntries)
                words.push_back(u8(candidate.entry->string));
        return words;
    }
    // Types and lets the pause before a request pass.
    void typeAndWait(std::string_view text) {
        f.type(text);
        // The fixture's scheduler runs delayed calls only when advanced, so the pending request
        // fires here.
        f.scheduler.advance(std::chrono::milliseconds(KRCodeEditorCompletionState::requestDelayMilliseconds));
    }

    KRSyntaxDefinitionCollection syntax;
    KRSyntaxNode* syntaxNode = nullptr;
    KRCodeCompletionCollection completions;
    std::filesystem::path folder;
    KREditorFixture f;
};

TEST_F(KRCodeEditorCompletionTest, TheInnermostLanguageOffersItsWords) {
    typeAndWait("b");
    EXPECT_EQ(candidates(), (std::vector<std::string>{"body", "bold"}));
    // After "{" the caret is inside the embedded CSS, so only its properties are offered.
    typeAndWait(" <style> x { b");
    EXPECT_EQ(candidates(), (std::vector<std::string>{"border", "bottom"}));
    typeAndWait("o");
    EXPECT_EQ(candidates(), (std::vector<std::string>{"border", "bottom"}));
    typeAndWait("t");
    // With the partial word "bot" only bottom still matches.
    EXPECT_EQ(candidates(), (std::vector<std::string>{"bottom"}));
    // Moving the caret away hides the list.
    f.select(0);
    EXPECT_FALSE(f.model->codeCompletion().hasResult());
}

TEST_F(KRCodeEditorCompletionTest, AcceptingRemovesThePartialWordAndInsertsTheSnippet) {
    typeAndWait("x bo");
    ASSERT_EQ(candidates(), (std::vector<std::string>{"body", "bold"}));
    KRCodeEditorCompletionState& completion = f.model->codeCompletion();
    // There are two rows, so two calls move the selection and the third has no row to go to.
    EXPECT_TRUE(completion.selectNextCompletion());
    EXPECT_TRUE(completion.selectNextCompletion());
    EXPECT_FALSE(completion.selectNextCompletion()); // the last row stays
    f.type("\n");                                    // Return accepts the selected row
    // The partial "bo" becomes "bold" plus its append, and field 1 sits after "x bold>", at 7.
    EXPECT_EQ(f.text(), "x bold></bold>");
    EXPECT_EQ(f.model->selectedRange(), (KRRange{7, 0})); // the field between the tags
    EXPECT_TRUE(f.model->snippetManager().isActive());
    EXPECT_FALSE(completion.hasResult());
}

TEST_F(KRCodeEditorCompletionTest, PlainEntriesAreTypedAndNothingIsOfferedWhereNoContextApplies) {
    typeAndWait("x bod");
    // Only body matches "bod", and being a plain string with no append it is inserted as is.
    f.model->codeCompletion().acceptCompletion();
    f.endEvent();
    EXPECT_EQ(f.text(), "x body");
    f.scheduler.advance(1000ms);
    EXPECT_FALSE(f.model->codeCompletion().hasResult()); // no list for the word just completed
    // The quote opens a string scope, which the html context excludes.
    typeAndWait(" \"bo");
    EXPECT_FALSE(f.model->codeCompletion().hasResult()); // strings are left out
    f.model->setCodeCompletionEnabled(false);
    // With completion off, text typed after the closing quote gets no list either.
    typeAndWait("\" bo");
    EXPECT_FALSE(f.model->codeCompletion().hasResult());
}

} // namespace
} // namespace kr
