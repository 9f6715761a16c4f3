// The resource folder builder on small packages laid out as the published ones are, checked by loading the
// result the way the editor does.
#include "KRResourceFolderBuilder.h"

#include "foundation/KRPaths.h"
#include "foundation/KRSettingsStore.h"
#include "syntax/KRSyntaxDefinitionCollection.h"
#include "syntax/KRSyntaxNode.h"
#include "syntax/KRSyntaxTheme.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

namespace kr {
namespace {

namespace fs = std::filesystem;

// Each test gets packages laid out in a fresh temporary folder: a grammar package with a
// catalogue, one good grammar, one truncated grammar and a licence; a theme package with a
// catalogue, a dark theme, a theme named like one of our own and a theme with no name; and our own
// folder with a Vintage theme and a welcome document.
class KRResourceFolderBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // The random suffix keeps runs that share the temporary directory from writing into one
        // another's folders.
        folder = fs::temp_directory_path() / ("quillomat-resources-" + std::to_string(random()));
        write(folder / "grammars/catalogue.json",
              R"([{"name": "toy", "displayName": "Toy", "scopeName": "source.toy", "aliases": ["ty"],
                   "license": "MIT"}])");
        write(
            folder / "grammars/grammars/toy.json",
            R"({"name": "toy", "scopeName": "source.toy", "patterns": [{"match": "\\btoy\\b", "name": "keyword.toy"}]})");
        // Truncated JSON, so the builder has to leave this grammar out and say so in the report.
        write(folder / "grammars/grammars/broken.json", R"({"scopeName": "source.broken", "patterns": [)");
        write(folder / "grammars/LICENSE", "grammar licence");
        write(folder / "themes/catalogue.json", R"([{"name": "night", "displayName": "Night"}])");
        write(folder / "themes/themes/night.json",
              R"({"name": "night", "type": "dark", "colors": {"editor.background": "#000000"},
                  "tokenColors": [{"scope": "keyword", "settings": {"foreground": "#ff0000"}}]})");
        // Shares its name with the tmTheme under own; the first test reads #FFFFF0 back as
        // Vintage's background, so the own file is the one that survives the build.
        write(
            folder / "themes/themes/vintage.json",
            R"({"name": "Vintage", "tokenColors": [{"scope": "keyword", "settings": {"foreground": "#00ff00"}}]})");
        // Has no name; the first test expects it reported in leftOut as nameless.json.
        write(folder / "themes/themes/nameless.json", R"({"tokenColors": []})");
        write(folder / "themes/NOTICE", "theme notices");
        write(folder / "own/Themes/Vintage.tmTheme",
              R"({"name": "Vintage", "settings": [{"settings": {"background": "#FFFFF0"}}]})");
        write(folder / "own/GettingStarted.quillomat", "# Welcome\n");
        // Aggregate order is own folder, grammar package, theme package, output; the tests later
        // replace grammarPackage and output through these fields.
        options = {folder / "own", folder / "grammars", folder / "themes", folder / "out"};
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        // KRPaths holds its root and resource folder statically, and the first test points them at
        // this folder; resetting them keeps later tests from reading a removed folder.
        KRPaths::setRoot({});
        KRPaths::setResourceFolder({});
    }
    static void write(const fs::path& path, std::string_view text) {
        fs::create_directories(path.parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement; binary mode keeps the text byte for byte.
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string read(const fs::path& path) {
        std::ifstream stream(path, std::ios::binary);
        std::ostringstream text;
        text << stream.rdbuf();
        return text.str();
    }

    fs::path folder;
    KRResourceFolderBuilder::Options options;
};

TEST_F(KRResourceFolderBuilderTest, BuildsAFolderTheEditorLoadsAndReportsWhatItLeftOut) {
    KRResourceFolderBuilder::Report report;
    KRError error;
    ASSERT_TRUE(KRResourceFolderBuilder::build(options, report, &error)) << error.description;
    EXPECT_EQ(report.grammars, 1u);
    EXPECT_EQ(report.themes, 1u); // Night; our Vintage stays ours
    // Each entry starts with the file name and a colon, then the reason; the test expects the
    // broken grammar before the nameless theme.
    ASSERT_EQ(report.leftOut.size(), 2u);
    EXPECT_TRUE(report.leftOut[0].starts_with("broken.json: ")) << report.leftOut[0];
    EXPECT_TRUE(report.leftOut[1].starts_with("nameless.json: ")) << report.leftOut[1];
    EXPECT_EQ(read(folder / "out/GettingStarted.quillomat"), "# Welcome\n");
    EXPECT_EQ(read(folder / "out/Licenses/tm-grammars/LICENSE"), "grammar licence");
    EXPECT_EQ(read(folder / "out/Licenses/tm-themes/NOTICE"), "theme notices");

    // The editor is now pointed at the built output, with its own run root, so the loading below
    // reads only what the builder wrote.
    KRPaths::setRoot(folder / "run");
    KRPaths::setResourceFolder(folder / "out");
    KRSettingsStore settings(folder / "settings.json");
    KRSyntaxDefinitionCollection collection(&settings);
    collection.loadSyntaxDefinitions();
    // The alias ty in upper case and the name toy both lead to the same node, so matching ignores
    // case and takes aliases as file types.
    KRSyntaxNode* toy = collection.guessSyntaxNodeForFile("program.TY");
    ASSERT_NE(toy, nullptr);
    EXPECT_EQ(toy->scopeName(), "source.toy");
    EXPECT_EQ(collection.guessSyntaxNodeForFile("program.toy"), toy);
    // Known from the grammar index written beside the bundles, read whole only when used.
    EXPECT_FALSE(toy->didLoadGrammar());
    // Asking for the patterns is what reads the grammar file.
    ASSERT_NE(toy->patterns(), nullptr);
    EXPECT_TRUE(toy->didLoadGrammar());
    ASSERT_EQ(collection.themeNames(), (std::vector<std::string>{"Night", "Vintage"}));
    const KRSyntaxTheme& night = *collection.theme("Night");
    EXPECT_TRUE(night.isDark());
    EXPECT_EQ(night.backgroundColor(), KRColor::colorWithHexString("#000000"));
    EXPECT_EQ(collection.theme("Vintage")->backgroundColor(), KRColor::colorWithHexString("#FFFFF0"));
}

TEST_F(KRResourceFolderBuilderTest, RebuildingGivesTheSameFilesAndReplacesTheOldFolder) {
    KRResourceFolderBuilder::Report report;
    KRError error;
    ASSERT_TRUE(KRResourceFolderBuilder::build(options, report, &error)) << error.description;
    // The first build's files are kept as text so the second build can be checked against them
    // byte for byte.
    const std::string info = read(folder / "out/Bundles/toy/info.plist");
    const std::string grammar = read(folder / "out/Bundles/toy/Syntaxes/toy.json");
    const std::string theme = read(folder / "out/Themes/Night.tmTheme");
    // A file the builder did not write; its disappearance shows the rebuild replaces the whole
    // output folder rather than writing into it.
    write(folder / "out/stale.txt", "from an older build");
    ASSERT_TRUE(KRResourceFolderBuilder::build(options, report, &error)) << error.description;
    EXPECT_EQ(read(folder / "out/Bundles/toy/info.plist"), info);
    EXPECT_EQ(read(folder / "out/Bundles/toy/Syntaxes/toy.json"), grammar);
    EXPECT_EQ(read(folder / "out/Themes/Night.tmTheme"), theme);
    EXPECT_FALSE(fs::exists(folder / "out/stale.txt"));
    // The working folder the build writes beside the output must be gone once the build succeeds.
    EXPECT_FALSE(fs::exists(folder / "out.partial"));
}

TEST_F(KRResourceFolderBuilderTest, MissingPackagesAreNotedAndAFolderThatCannotBeWrittenKeepsTheOldOne) {
    KRResourceFolderBuilder::Report report;
    KRError error;
    // A package path that does not exist is not an error: the build succeeds with no grammars and
    // one note naming the path.
    options.grammarPackage = folder / "nowhere";
    ASSERT_TRUE(KRResourceFolderBuilder::build(options, report, &error)) << error.description;
    EXPECT_EQ(report.grammars, 0u);
    ASSERT_EQ(report.notes.size(), 1u);
    EXPECT_NE(report.notes[0].find("nowhere"), std::string::npos);

    // A build that fails half-way (here a dangling link among our own files) leaves the last good folder.
    fs::create_symlink(folder / "own/missing.png", folder / "own/broken.png");
    KRResourceFolderBuilder::Report second;
    // The dangling link makes the build fail, and the error names the own folder.
    EXPECT_FALSE(KRResourceFolderBuilder::build(options, second, &error));
    EXPECT_NE(error.description.find("own"), std::string::npos) << error.description;
    // The welcome document from the first build is still in place, so the failed build left the
    // old output alone.
    EXPECT_EQ(read(folder / "out/GettingStarted.quillomat"), "# Welcome\n");
    EXPECT_FALSE(fs::exists(folder / "out.partial"));

    // An output folder that cannot exist fails the build with the reason.
    fs::remove(folder / "own/broken.png");
    // A path below a regular file, so no directory can ever be created there.
    options.output = folder / "own/GettingStarted.quillomat/out";
    EXPECT_FALSE(KRResourceFolderBuilder::build(options, second, &error));
    EXPECT_NE(error.description.find("GettingStarted.quillomat/out"), std::string::npos) << error.description;
}

} // namespace
} // namespace kr
