// The completion definitions and templates we ship: every file loads without a message, every snippet in
// them expands as written (no "$" left over from a form the parser could not read), and each language
// offers its words where it should.

#include "aids/KRCodeCompletionCollection.h"
#include "aids/KRCodeEditorTemplates.h"
#include "aids/KRDefinitionFiles.h"
#include "aids/KRSnippetParser.h"
#include "foundation/KRPaths.h"
#include "foundation/KRUTF8.h"

#include "KRCapturedLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace kr {
namespace {

namespace fs = std::filesystem;
using test::KRCapturedLog;

// The tests read the resources folder of the source tree named by this macro, so they check the
// files exactly as they are kept there.
const fs::path kResources = fs::path(QUILLOMAT_SOURCE_DIR) / "resources";

// A snippet that the parser read completely leaves no "${" of its own in the text.
void expectExpands(std::u16string_view snippet, const std::string& where) {
    // The environment is empty, so variables have no value and their defaults are used.
    const KRSnippetExpansion expansion = KRSnippetParser::parse(snippet, {});
    EXPECT_EQ(expansion.text().find(u"${"), std::u16string::npos) << where << ": " << KRUTF16ToUTF8(snippet);
}

// Each file is loaded alone, to check its own log and sets, and also into one shared collection,
// where a second file with the same uuid would fail to load.
TEST(KRShippedAidsResourcesTest, CompletionDefinitionsLoadAndTheirSnippetsExpand) {
    const std::vector<fs::path> files = KRDefinitionFiles::jsonFilesInFolder(kResources / "CodeCompletion");
    // A lower bound on the file count, so the loop cannot pass by finding a missing or empty
    // folder.
    ASSERT_GE(files.size(), 17u);
    KRCodeCompletionCollection all;
    for (const fs::path& file : files) {
        KRCapturedLog log;
        KRCodeCompletionCollection one;
        EXPECT_TRUE(one.loadCodeCompletionDefinitionFile(file)) << file;
        EXPECT_TRUE(all.loadCodeCompletionDefinitionFile(file)) << file << " repeats a uuid";
        // On failure the first logged line is shown, which names the problem directly.
        EXPECT_TRUE(log.lines().empty()) << file << ": " << (log.lines().empty() ? "" : log.lines()[0]);
        EXPECT_FALSE(one.contexts().empty()) << file;
        for (const auto& context : one.contexts()) {
            // A context whose pattern is null would match nothing, so each context must hold one.
            EXPECT_TRUE(context->pattern) << file;
            for (const std::string& name : context->completionSetNames)
                EXPECT_TRUE(one.completionSet(name)) << file << ": no set " << name;
        }
    }
    // The second pass reloads each file alone to expand its snippets. Missing sets were already
    // reported in the first pass, so here they are skipped.
    for (const fs::path& file : files) {
        KRCodeCompletionCollection one;
        ASSERT_TRUE(one.loadCodeCompletionDefinitionFile(file));
        for (const auto& context : one.contexts()) {
            for (const std::string& name : context->completionSetNames) {
                const auto set = one.completionSet(name);
                if (!set) continue;
                for (const KRCodeCompletionEntry& entry : set->entries()) {
                    const std::string where = file.filename().string() + " " + KRUTF16ToUTF8(entry.string);
                    // An append is expanded together with its entry string, the same way the
                    // completion inserts them; a replace is expanded on its own.
                    if (!entry.append.empty()) expectExpands(entry.string + entry.append, where);
                    if (!entry.replace.empty()) expectExpands(entry.replace, where);
                }
            }
        }
    }
}

struct LanguageCase {
    const char* scope;
    const char* line;
    const char* offered;
};

// Splits at single blanks, with the same rules as split in the completion collection tests.
std::vector<std::string> splitScope(std::string_view path) {
    std::vector<std::string> names;
    for (size_t start = 0; start <= path.size();) {
        const size_t blank = std::min(path.find(' ', start), path.size());
        names.emplace_back(path.substr(start, blank - start));
        start = blank + 1;
    }
    return names;
}

// All shipped definitions are loaded into one collection, as a whole folder would be. Each case
// only checks that its word is among those offered, not that it is the only one.
TEST(KRShippedAidsResourcesTest, EachLanguageOffersItsWords) {
    KRCodeCompletionCollection collection;
    collection.loadCodeCompletionDefinitionsWithBasePath(kResources / "CodeCompletion");
    const LanguageCase cases[] = {
        {"source.c", "    whi", "while"},
        {"source.c meta.preprocessor.include.c", "#include <std", "stdio.h"},
        {"source.cpp", "    std::vec", "vector"},
        {"source.cpp", "    nullp", "nullptr"},
        {"source.css meta.property-list.css", "  backg", "background-color"},
        {"source.css meta.property-list.css meta.property-value.css", "  display: fl", "flex"},
        {"source.css", "bod", "body"},
        {"source.go", "\tfmt.Prin", "Println"},
        {"source.go", "\tfun", "func"},
        {"source.java", "    Syst", "System"},
        {"source.js", "document.query", "querySelector"},
        {"source.js", "const x = Pro", "Promise"},
        {"source.json", "  \"a\": tr", "true"},
        {"text.html.basic", "<di", "div"},
        {"text.html.basic meta.tag.structure.div.start.html", "<div cla", "class"},
        {"text.html.basic", "a &am", "amp"},
        {"text.html.basic meta.embedded.block.html source.css meta.property-list.css", "  col", "color"},
        {"text.html.basic meta.embedded.block.html source.js", "  consol", "console"},
        {"text.html.markdown", "see lin", "link"},
        {"text.html.markdown markup.fenced_code.block.markdown", "```py", "python"},
        {"source.php", "  str_re", "str_replace"},
        {"source.php", "  $_PO", "$_POST"},
        {"source.python", "    pri", "print"},
        {"source.python", "    path.exi", "exists"},
        {"source.ruby", "  attr_a", "attr_accessor"},
        {"source.ruby", "  list.each_w", "each_with_index"},
        {"source.rust", "    printl", "println"},
        {"source.shell", "ech", "echo"},
        {"source.shell", "echo $HO", "HOME"},
        {"source.sql", "sel", "SELECT"},
        {"source.swift", "    gua", "guard"},
        {"source.ts", "interf", "interface"},
        {"source.ts", "let x: Rec", "Record"},
    };
    for (const LanguageCase& c : cases) {
        const std::u16string line = KRUTF8ToUTF16(c.line);
        const std::vector<std::string> scope = splitScope(c.scope);
        const auto contexts = collection.completionContextsForScope(scope);
        const auto result = collection.completionResultWithCompletionContexts(
            contexts, line, static_cast<uint32_t>(line.size()));
        std::vector<std::string> offered;
        if (result)
            for (const auto& candidate : result->codeCompletionEntries)
                offered.push_back(KRUTF16ToUTF8(candidate.entry->string));
        EXPECT_NE(std::find(offered.begin(), offered.end(), c.offered), offered.end())
            << c.scope << " '" << c.line << "' offers " << offered.size() << " words but not " << c.offered;
    }
}

// templateCategories finds its folders through KRPaths: the root points to a temporary folder and
// the resource folder to the shipped files.
TEST(KRShippedAidsResourcesTest, TemplatesLoadAndExpand) {
    const fs::path root = fs::temp_directory_path() / "quillomat-aids-shipped-templates";
    KRPaths::setRoot(root);
    KRPaths::setResourceFolder(kResources);
    KRCapturedLog log;
    const auto categories = KRCodeEditorTemplates::templateCategories();
    // Both paths are reset right after loading, so later tests do not read from these folders.
    KRPaths::setRoot({});
    KRPaths::setResourceFolder({});
    EXPECT_TRUE(log.lines().empty()) << (log.lines().empty() ? "" : log.lines()[0]);
    std::vector<std::string> names;
    for (const auto& category : categories) {
        names.push_back(category.name);
        EXPECT_FALSE(category.templates.empty()) << category.name;
        for (const auto& item : category.templates) {
            EXPECT_FALSE(item.fileExtension.empty()) << item.name;
            expectExpands(KRUTF8ToUTF16(item.snippet), category.name + " " + item.name);
        }
    }
    // The category names are expected in this exact order and number, so adding or renaming a
    // shipped category changes this list.
    EXPECT_EQ(names, (std::vector<std::string>{"C", "CSS", "HTML", "JavaScript", "Markdown", "Python",
                                               "Shell", "Text"}));
}

} // namespace
} // namespace kr
