// The resource folder this build made, loaded as the editor loads it at start-up.
#include "foundation/KRPaths.h"
#include "foundation/KRSettingsStore.h"
#include "syntax/KRSyntaxDefinitionCollection.h"
#include "syntax/KRSyntaxNode.h"
#include "syntax/KRSyntaxTheme.h"

#include <gtest/gtest.h>

#include <random>

namespace kr {
namespace {

namespace fs = std::filesystem;

// One collection is loaded for the whole suite, as the editor does at start-up, and kept in
// heap-allocated statics so every test shares it; TearDownTestSuite deletes the collection before
// the settings it was given, then removes the temporary root.
class KRShippedResourcesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::random_device random;
        root = new fs::path(fs::temp_directory_path() / ("quillomat-shipped-" + std::to_string(random())));
        KRPaths::setRoot(*root);
        settings = new KRSettingsStore(*root / "settings.json");
        collection = new KRSyntaxDefinitionCollection(settings);
        collection->loadSyntaxDefinitions();
        // Only the root is reset; the resource folder is never set here, so loading and the later
        // copies use the folder KRPaths gives by default.
        KRPaths::setRoot({});
    }
    static void TearDownTestSuite() {
        delete collection;
        delete settings;
        std::error_code ignored;
        fs::remove_all(*root, ignored);
        delete root;
    }
    void SetUp() override {
        // Fewer than 100 grammars means the fetched packages are absent, so each test is skipped
        // with the folder named instead of failing on missing files.
        if (collection->syntaxDefinitions().size() < 100) {
            GTEST_SKIP() << "the resource folder " << KRPaths::resourceFolder()
                         << " holds no fetched grammars; scripts/setup.sh fetches them";
        }
    }

    static fs::path* root;
    static KRSettingsStore* settings;
    static KRSyntaxDefinitionCollection* collection;
};

fs::path* KRShippedResourcesTest::root = nullptr;
KRSettingsStore* KRShippedResourcesTest::settings = nullptr;
KRSyntaxDefinitionCollection* KRShippedResourcesTest::collection = nullptr;

TEST_F(KRShippedResourcesTest, CommonFilesGetTheirLanguagesGrammar) {
    // Each pair is a file name and the scope its grammar must have, covering header files and
    // alternate extensions such as .mjs and .hpp as well as the main ones.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"app.js", "source.js"},
        {"app.mjs", "source.js"},
        {"view.jsx", "source.js.jsx"},
        {"app.ts", "source.ts"},
        {"view.tsx", "source.tsx"},
        {"main.c", "source.c"},
        {"stdio.h", "source.c"},
        {"main.cpp", "source.cpp"},
        {"vector.hpp", "source.cpp"},
        {"tool.py", "source.python"},
        {"README.md", "text.html.markdown"},
        {"data.json", "source.json"},
        {"run.sh", "source.shell"},
        {"index.html", "text.html.basic"},
        {"site.css", "source.css"},
        {"page.php", "source.php"},
        {"task.rb", "source.ruby"},
        {"main.go", "source.go"},
        {"lib.rs", "source.rust"},
        {"App.swift", "source.swift"},
        {"Main.java", "source.java"},
        {"query.sql", "source.sql"},
        {"feed.xml", "text.xml"},
        {"ci.yml", "source.yaml"},
        {"View.m", "source.objc"},
        {"paper.tex", "text.tex.latex"},
        {"Cargo.toml", "source.toml"},
        {"fix.patch", "source.diff"},
        {"Program.cs", "source.cs"},
    };
    for (const auto& [file, scope] : cases) {
        KRSyntaxNode* node = collection->guessSyntaxNodeForFile(file);
        // ASSERT stops the loop before a null node is dereferenced; streaming the file name says
        // which case failed.
        ASSERT_NE(node, nullptr) << file;
        EXPECT_EQ(node->scopeName(), scope) << file;
    }
    // Files of no language get the plain-text grammar, the editor's answer when nothing else fits.
    KRSyntaxNode* plain = collection->guessSyntaxNodeForFile("notes.txt");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->scopeName(), "text.plain");
    // The fallback is the registered text.plain grammar itself, the same node a lookup by scope
    // returns.
    EXPECT_EQ(collection->rootSyntaxNodeForScopeName("text.plain"), plain);
}

TEST_F(KRShippedResourcesTest, LoadingCompilesNothingUntilAFileNeedsIt) {
    // Checked for every registered node: loading alone must leave parsing, compiling and reading
    // the grammar file for later.
    for (const auto& [scope, node] : collection->syntaxDefinitions()) {
        EXPECT_FALSE(node->didParsePatterns()) << scope;
        EXPECT_FALSE(node->didParseRepository()) << scope;
        EXPECT_FALSE(node->didCompileExpressions()) << scope;
        EXPECT_FALSE(node->didLoadGrammar()) << scope; // the grammar index describes every shipped one
    }
}

// Loads the shipped bundles twice, once through GrammarIndex.json and once from a copy without it,
// and requires both collections to agree on every grammar's metadata, on its rules read on first
// use and on the guesses for a few files.
TEST_F(KRShippedResourcesTest, TheGrammarIndexRegistersEveryGrammarAsReadingItWholeDoes) {
    // The bundles without their index, read whole at loading.
    const fs::path copy = *root / "unindexed";
    // fs::copy needs the destination's parent to exist, and nothing may have created the root yet.
    fs::create_directories(*root);
    fs::copy(KRPaths::resourceFolder() / "Bundles", copy, fs::copy_options::recursive);
    // Asserting the removal makes sure the index really was there and the copy really is
    // unindexed.
    ASSERT_TRUE(fs::remove(copy / "GrammarIndex.json"));
    KRSyntaxDefinitionCollection whole(settings);
    whole.loadBundlesFromBasePath(copy);
    KRSyntaxDefinitionCollection indexed(settings);
    indexed.loadBundlesFromBasePath(KRPaths::resourceFolder() / "Bundles");
    ASSERT_EQ(indexed.syntaxDefinitions().size(), whole.syntaxDefinitions().size());
    for (const auto& [scope, expected] : whole.syntaxDefinitions()) {
        KRSyntaxNode* node = indexed.rootSyntaxNodeForScopeName(scope);
        ASSERT_NE(node, nullptr) << scope;
        // Checked before any rule is asked for, so the indexed node still holds only what the
        // index gave it.
        EXPECT_FALSE(node->didLoadGrammar()) << scope;
        EXPECT_EQ(node->name(), expected->name()) << scope;
        EXPECT_EQ(node->uuid(), expected->uuid()) << scope;
        EXPECT_EQ(node->fileTypes(), expected->fileTypes()) << scope;
        EXPECT_EQ(node->injectionSelector(), expected->injectionSelector()) << scope;
        EXPECT_EQ(node->injectTo(), expected->injectTo()) << scope;
        // The two collections hold different nodes, so what is compared is whether each grammar
        // uses itself as the repository scope, not the pointers.
        EXPECT_EQ(node->repositoryScopeForNestedRules() == node,
                  expected->repositoryScopeForNestedRules() == expected.get())
            << scope;
        // The rules read on first use are the file's.
        const auto count = [](const auto* rules) { return rules ? rules->size() : size_t(-1); };
        // count maps a null rule list to size_t(-1), so a missing list on one side never equals an
        // empty list on the other.
        EXPECT_EQ(count(node->patterns()), count(expected->patterns())) << scope;
        EXPECT_EQ(count(node->repository()), count(expected->repository())) << scope;
        EXPECT_EQ(node->injections().size(), expected->injections().size()) << scope;
        EXPECT_TRUE(node->didLoadGrammar()) << scope;
    }
    const auto guess = [](const KRSyntaxDefinitionCollection& collection, const char* file) {
        KRSyntaxNode* node = collection.guessSyntaxNodeForFile(file);
        // Guesses reduce to the scope name, or nullopt when no node is found, so the two
        // collections can be compared directly.
        return node ? node->scopeName() : std::nullopt;
    };
    // Makefile has no extension and notes.txt falls to plain text, so matching by whole name and
    // the fallback are compared as well.
    for (const char* file : {"main.c", "app.ts", "notes.md", "Makefile", "index.html", "notes.txt"})
        EXPECT_EQ(guess(indexed, file), guess(whole, file)) << file;
}

// The same comparison for themes: a copy without ThemeIndex.json is read whole, and the names, in
// order, and each theme's background and style count must match the indexed load.
TEST_F(KRShippedResourcesTest, TheThemeIndexListsEveryThemeAsReadingItWholeDoes) {
    const fs::path copy = *root / "unindexed-themes";
    fs::create_directories(*root);
    fs::copy(KRPaths::resourceFolder() / "Themes", copy, fs::copy_options::recursive);
    ASSERT_TRUE(fs::remove(copy / "ThemeIndex.json"));
    KRSyntaxDefinitionCollection whole(settings);
    whole.loadThemesFromBasePath(copy);
    KRSyntaxDefinitionCollection indexed(settings);
    indexed.loadThemesFromBasePath(KRPaths::resourceFolder() / "Themes");
    ASSERT_EQ(indexed.themeNames(), whole.themeNames());
    for (const std::string& name : whole.themeNames()) {
        const std::shared_ptr<KRSyntaxTheme> expected = whole.theme(name);
        const std::shared_ptr<KRSyntaxTheme> theme = indexed.theme(name);
        ASSERT_TRUE(theme && expected) << name;
        EXPECT_EQ(theme->name(), name);
        EXPECT_EQ(theme->backgroundColor(), expected->backgroundColor()) << name;
        EXPECT_EQ(theme->styles().size(), expected->styles().size()) << name;
    }
}

TEST_F(KRShippedResourcesTest, EveryThemeHasTheEditorsColoursAndStyles) {
    // The shipped folder is expected to hold at least 60 themes, and each must then set all four
    // editor colours.
    ASSERT_GE(collection->themeNames().size(), 60u);
    for (const std::string& name : collection->themeNames()) {
        const std::shared_ptr<KRSyntaxTheme> theme = collection->theme(name);
        ASSERT_TRUE(theme) << name;
        EXPECT_TRUE(theme->backgroundColor()) << name;
        EXPECT_TRUE(theme->foregroundColor()) << name;
        EXPECT_TRUE(theme->caretColor()) << name;
        EXPECT_TRUE(theme->selectionColor()) << name;
        EXPECT_GT(theme->styles().size(), 4u) << name; // more than the four built-in markup styles
    }
    // Two known themes check that isDark follows the theme: Monokai is dark, GitHub Light is not.
    ASSERT_TRUE(collection->theme("Monokai"));
    EXPECT_TRUE(collection->theme("Monokai")->isDark());
    ASSERT_TRUE(collection->theme("GitHub Light"));
    EXPECT_FALSE(collection->theme("GitHub Light")->isDark());
}

} // namespace
} // namespace kr
