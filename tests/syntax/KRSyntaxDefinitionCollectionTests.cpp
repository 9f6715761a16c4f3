/*
 * Tests for KRSyntaxDefinitionCollection, which loads grammar bundles and themes from the user
 * definitions folder and from the application's resource folder, keys grammars by scope, and
 * guesses a grammar from a file's extension, with the user's choices kept in a KRSettingsStore.
 * Each test gets a fresh temporary root: KRPaths is pointed at a run folder and a resource folder
 * inside it before the collection is built, and both are cleared again after it is destroyed.
 * Helpers write a bundle folder with an info.plist holding uuid and name, and grammar files
 * written as JSON. Loading takes user bundles, user themes, app bundles, then app themes, and the
 * first loaded wins on a clash, except that a later grammar of the same scope replaces an earlier
 * one.
 */
#include "syntax/KRSyntaxDefinitionCollection.h"
#include "syntax/KRSyntaxPreferences.h"
#include "syntax/KRSyntaxTheme.h"

#include "foundation/KRJSON.h"
#include "foundation/KRPaths.h"
#include "foundation/KRSettingsStore.h"

#include "KRCapturedLog.h"
#include "KRSyntaxTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace kr {
namespace {

namespace fs = std::filesystem;
using test::KRCapturedLog;

// A run root and resource folder of its own, with a settings store in it.
class KRSyntaxDefinitionCollectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // A random suffix keeps runs that share the temporary directory apart.
        root = fs::temp_directory_path() / ("quillomat-collection-" + std::to_string(random()));
        fs::create_directories(root);
        KRPaths::setRoot(root / "run");
        KRPaths::setResourceFolder(root / "resources");
        settings = std::make_unique<KRSettingsStore>(root / "settings.json");
        // The paths are set before the store and collection exist, so both see this test's
        // folders.
        collection = std::make_unique<KRSyntaxDefinitionCollection>(settings.get());
    }
    void TearDown() override {
        // The collection goes first, while KRPaths still points at the folders it was built with.
        collection.reset();
        KRPaths::setRoot({});
        KRPaths::setResourceFolder({});
        std::error_code error;
        // Owner permissions are restored first so a folder left without access can still be
        // removed; the error code keeps failures from throwing.
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(root, error);
    }

    static void write(const fs::path& path, std::string_view text) {
        fs::create_directories(path.parent_path());
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement.
        std::ofstream(path, std::ios::binary) << text;
    }
    fs::path userFolder() const { return KRPaths::userDefinitionsFolder(); }
    fs::path appBundles() const { return root / "resources" / "Bundles"; }
    fs::path appThemes() const { return root / "resources" / "Themes"; }

    // A bundle folder with an info.plist (JSON is accepted wherever a property list is).
    static fs::path bundle(const fs::path& base, const std::string& name, const std::string& uuid) {
        // uuid and name go into the JSON unescaped, so callers pass plain names.
        write(base / name / "info.plist", "{\"uuid\": \"" + uuid + "\", \"name\": \"" + name + "\"}");
        return base / name;
    }
    static std::string grammar(const std::string& scope, const std::string& fileTypes = "[]",
                               const std::string& extra = "") {
        // extra is spliced inside the object after fileTypes, so it must begin with a comma.
        return "{\"scopeName\": \"" + scope + "\", \"fileTypes\": " + fileTypes + extra + "}";
    }

    fs::path root;
    std::unique_ptr<KRSettingsStore> settings;
    std::unique_ptr<KRSyntaxDefinitionCollection> collection;
};

// User bundles load first, so the shipped bundle with the same uuid is skipped along with its
// grammar, and only one uuid is recorded.
TEST_F(KRSyntaxDefinitionCollectionTest, AUserBundleWithAnApplicationBundlesUuidHidesItWhole) {
    write(bundle(userFolder(), "Mine", "SAME") / "Syntaxes" / "a.json", grammar("source.mine"));
    write(bundle(appBundles(), "Shipped", "SAME") / "Syntaxes" / "b.json", grammar("source.shipped"));
    KRCapturedLog log;
    collection->loadSyntaxDefinitions();
    EXPECT_NE(collection->rootSyntaxNodeForScopeName("source.mine"), nullptr);
    EXPECT_EQ(collection->rootSyntaxNodeForScopeName("source.shipped"), nullptr);
    EXPECT_EQ(log.count("skipping bundle Shipped - bundle with same uuid already loaded"), 1u);
    EXPECT_EQ(collection->loadedBundleUUIDs().size(), 1u);
    for (const char* step :
         {"loadSyntaxDefinitions: start", "loading user-defined bundles", "loading user-defined themes",
          "loading app bundles", "loading app themes", "loadSyntaxDefinitions: finished", "duration: "}) {
        EXPECT_GE(log.count(step), 1u) << step;
    }
}

// Here the uuids differ, so both bundles load, and the application grammar, read later, replaces
// the user's under source.x.
TEST_F(KRSyntaxDefinitionCollectionTest, AnApplicationGrammarReplacesAUserGrammarOfTheSameScope) {
    write(bundle(userFolder(), "Mine", "U1") / "Syntaxes" / "a.json",
          grammar("source.x", "[]", ", \"name\": \"user\""));
    write(bundle(appBundles(), "Shipped", "A1") / "Syntaxes" / "a.json",
          grammar("source.x", "[]", ", \"name\": \"app\""));
    collection->loadSyntaxDefinitions();
    EXPECT_EQ(collection->rootSyntaxNodeForScopeName("source.x")->name(), "app");
}

// Traced: noscope has no scopeName and is not stored under its uuid; emptyscope has an empty scope
// and is keyed by its uuid; neither has no key at all; a top-level array and a cut-off plist are
// logged as parse errors; that leaves two grammars.
TEST_F(KRSyntaxDefinitionCollectionTest, GrammarsAreKeyedByScopeOrByUuidWhenTheScopeIsEmpty) {
    fs::path syntaxes = bundle(appBundles(), "B", "B1") / "Syntaxes";
    write(syntaxes / "noscope.json", R"({"uuid": "NO-SCOPE", "patterns": []})");
    write(syntaxes / "emptyscope.json", R"({"scopeName": "", "uuid": "EMPTY-SCOPE"})");
    write(syntaxes / "neither.json", R"({"scopeName": ""})");
    write(syntaxes / "list.json", R"([1, 2])");
    write(syntaxes / "broken.plist", "<?xml version=\"1.0\"?><plist><dict><key>scopeName</key>");
    write(syntaxes / "good.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>scopeName</key><string>source.good</string></dict></plist>)");
    KRCapturedLog log;
    collection->loadSyntaxDefinitions();
    EXPECT_EQ(collection->rootSyntaxNodeForScopeName("NO-SCOPE"), nullptr);
    EXPECT_NE(collection->rootSyntaxNodeForScopeName("EMPTY-SCOPE"), nullptr);
    EXPECT_NE(collection->rootSyntaxNodeForScopeName("source.good"), nullptr);
    EXPECT_EQ(collection->syntaxDefinitions().size(), 2u);
    EXPECT_EQ(log.count("error parsing " + (syntaxes / "broken.plist").string()), 1u);
    EXPECT_EQ(log.count("error parsing " + (syntaxes / "list.json").string()), 1u);
}

// The uppercase SYNTAXES folder is read and a link to a file inside it is followed, but nested
// folders, other folders, loose files and links to folders are not; the expected list is in scope
// order, and the old-style plist in Preferences gives one item.
TEST_F(KRSyntaxDefinitionCollectionTest, OnlyFilesDirectlyInsideTheKnownFoldersAreLoaded) {
    fs::path b = bundle(appBundles(), "B", "B1");
    write(b / "SYNTAXES" / "upper.json", grammar("source.upper"));
    write(b / "Syntaxes" / "deeper" / "deep.json", grammar("source.deep"));
    write(b / "Other" / "other.json", grammar("source.other"));
    write(b / "loose.json", grammar("source.loose"));
    write(b / "Preferences" / "symbols.plist",
          R"({ name = "Symbols"; scope = "source.upper"; settings = { showInSymbolList = 1; }; })");
    write(root / "elsewhere" / "linked.json", grammar("source.linked"));
    fs::create_symlink(root / "elsewhere" / "linked.json", b / "SYNTAXES" / "link.json");
    write(root / "elsewhere-folder" / "info.plist", R"({"uuid": "LINKED"})");
    write(root / "elsewhere-folder" / "Syntaxes" / "x.json", grammar("source.throughlink"));
    // Links to folders are never entered, neither as a bundle nor as a bundle's grammar folder.
    fs::create_directory_symlink(root / "elsewhere-folder" / "Syntaxes", b / "syntaxes");
    fs::create_directory_symlink(root / "elsewhere-folder", appBundles() / "LinkedBundle");
    collection->loadSyntaxDefinitions();
    std::vector<std::string> scopes;
    for (const auto& [scope, node] : collection->syntaxDefinitions())
        scopes.push_back(scope);
    EXPECT_EQ(scopes, (std::vector<std::string>{"source.linked", "source.upper"}));
    ASSERT_EQ(collection->preferences().items().size(), 1u);
}

// A bundle without info.plist or without a uuid is skipped with a log line; a capitalised
// Info.plist is still read.
TEST_F(KRSyntaxDefinitionCollectionTest, BundlesWithoutAUsableDescriptionAreSkipped) {
    write(appBundles() / "NoInfo" / "Syntaxes" / "a.json", grammar("source.noinfo"));
    write(appBundles() / "NoUuid" / "info.plist", R"({"name": "x"})");
    write(appBundles() / "NoUuid" / "Syntaxes" / "a.json", grammar("source.nouuid"));
    write(appBundles() / "Capital" / "Info.plist", R"({"uuid": "C1"})");
    write(appBundles() / "Capital" / "Syntaxes" / "a.json", grammar("source.capital"));
    KRCapturedLog log;
    collection->loadSyntaxDefinitions();
    EXPECT_EQ(log.count("skipping bundle NoInfo - could not load info.plist"), 1u);
    EXPECT_EQ(log.count("skipping bundle NoUuid - no uuid found in info.plist"), 1u);
    EXPECT_EQ(collection->syntaxDefinitions().size(), 1u);
    EXPECT_NE(collection->rootSyntaxNodeForScopeName("source.capital"), nullptr);
}

// Both grammars claim h, and cpp.json also claims H; "a.H" still gives source.c, so extensions
// match regardless of case and source.c sorts before source.c++.
TEST_F(KRSyntaxDefinitionCollectionTest, GuessesByExtensionWithTheUsersChoicesFirst) {
    fs::path syntaxes = bundle(appBundles(), "B", "B1") / "Syntaxes";
    write(syntaxes / "c.json", grammar("source.c", R"(["c", "h"])"));
    write(syntaxes / "cpp.json", grammar("source.c++", R"(["cpp", "H", "h"])"));
    write(syntaxes / "make.json", grammar("source.makefile", R"(["mk"])"));
    write(syntaxes / "text.json", grammar("text.plain", R"(["txt"])"));
    collection->loadSyntaxDefinitions();
    auto scopeOf = [](const KRSyntaxNode* node) { return node ? node->scopeName().value_or("?") : "none"; };

    // Without a choice, the first claimant in scope order.
    EXPECT_EQ(scopeOf(collection->guessSyntaxNodeForFile("x/a.H")), "source.c");
    EXPECT_EQ(scopeOf(collection->guessSyntaxNodeForFile("a.cpp")), "source.c++");
    // No extension at all falls to text.plain, while a name like Makefile has an empty extension,
    // which no grammar claims.
    EXPECT_EQ(scopeOf(collection->guessSyntaxNodeForPathExtension(std::nullopt)), "text.plain");
    EXPECT_EQ(scopeOf(collection->guessSyntaxNodeForFile("Makefile")), "none"); // the empty extension
    EXPECT_EQ(scopeOf(collection->guessSyntaxNodeForFile("a.unknown")), "none");

    // The choice is stored under the lower-cased extension, and a name without a dot is stored
    // under the empty key.
    collection->userDidSelectSyntaxNode(collection->rootSyntaxNodeForScopeName("source.c++"), "dir/a.H");
    collection->userDidSelectSyntaxNode(collection->rootSyntaxNodeForScopeName("source.makefile"),
                                        "Makefile");
    auto overrides = settings->dictionaryForKey("SyntaxNodeFileExtensionOverrides");
    ASSERT_TRUE(overrides);
    EXPECT_EQ(*overrides, (KRValue::Dictionary{{"h", "source.c++"}, {"", "source.makefile"}}));
    EXPECT_EQ(scopeOf(collection->guessSyntaxNodeForFile("b.h")), "source.c++");
    // GNUmakefile also has the empty extension, so it follows the choice made for Makefile.
    EXPECT_EQ(scopeOf(collection->guessSyntaxNodeForFile("GNUmakefile")), "source.makefile");

    // A choice naming a grammar that is gone falls back to the file types.
    settings->setObject(KRValue::Dictionary{{"h", "source.gone"}}, "SyntaxNodeFileExtensionOverrides");
    EXPECT_EQ(scopeOf(collection->guessSyntaxNodeForFile("b.h")), "source.c");
}

// The lowercase .tmtheme file is not loaded and the theme without a name is not listed; the user's
// Shared is loaded first, so the shipped one is skipped, and the names come back sorted.
TEST_F(KRSyntaxDefinitionCollectionTest, UserThemesWinOverApplicationThemesOfTheSameName) {
    const char* theme = R"({"name": "%s", "settings": [{"settings": {"background": "%s"}}]})";
    auto themeText = [&](const char* name, const char* colour) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, theme, name, colour);
        return std::string(buffer);
    };
    write(userFolder() / "Mine.tmTheme", themeText("Shared", "#111111"));
    write(appThemes() / "Shipped.tmTheme", themeText("Shared", "#222222"));
    write(appThemes() / "Other.tmTheme", themeText("Other", "#333333"));
    write(appThemes() / "Ignored.tmtheme", themeText("Lowercase", "#444444"));
    write(appThemes() / "Nameless.tmTheme", R"({"settings": []})");
    KRCapturedLog log;
    collection->loadSyntaxDefinitions();
    EXPECT_EQ(collection->themeNames(), (std::vector<std::string>{"Other", "Shared"}));
    EXPECT_EQ(log.count("Theme with name \"Shared\" is already loaded -> skipping"), 1u);
}

// A fixed seed gives the same cut lengths on every run.
TEST_F(KRSyntaxDefinitionCollectionTest, AFolderOfHundredsOfGrammarsLoadsWithoutFault) {
    fs::path syntaxes = bundle(appBundles(), "Many", "M1") / "Syntaxes";
    std::mt19937 random(5);
    for (int i = 0; i < 300; ++i) {
        std::string text =
            grammar("source.g" + std::to_string(i), "[\"g" + std::to_string(i) + "\"]",
                    ", \"patterns\": [{\"include\": \"#r\"}], \"repository\": {\"r\": {\"match\": \"a|b\"}}");
        // i % 50 == 7 holds for 7, 57, 107, 157, 207 and 257, so six files are shortened to fewer
        // bytes than their full text, which always removes at least the closing brace; 300 minus 6
        // leaves 294 grammars.
        if (i % 50 == 7) text.resize(random() % text.size()); // some files are cut short
        write(syntaxes / ("g" + std::to_string(i) + ".json"), text);
    }
    KRCapturedLog log;
    collection->loadSyntaxDefinitions();
    EXPECT_EQ(collection->syntaxDefinitions().size(), 294u);
    EXPECT_EQ(log.count("error parsing"), 6u);
    // Nothing is built or compiled until a file needs it.
    for (const auto& [scope, node] : collection->syntaxDefinitions()) {
        EXPECT_FALSE(node->didParsePatterns());
        EXPECT_FALSE(node->didCompileExpressions());
    }
    // Guessing by extension uses only the file types read at load time.
    EXPECT_EQ(collection->guessSyntaxNodeForFile("x.g150")->scopeName(), "source.g150");
}

} // namespace
} // namespace kr
