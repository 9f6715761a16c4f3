// Themes listed from a theme folder's index and read on first use, and every way the index can fail to
// describe the files, which must end in reading them, never in a theme under a wrong name.
#include "syntax/KRSyntaxDefinitionCollection.h"
#include "syntax/KRSyntaxTheme.h"
#include "syntax/KRThemeIndex.h"

#include "KRCapturedLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

namespace kr {
namespace {

namespace fs = std::filesystem;
using test::KRCapturedLog;

// Builds the smallest JSON theme the tests need: a name and one settings entry holding a
// background. Both arguments are spliced in unescaped, so callers pass plain names and hex
// colours.
std::string themeText(const std::string& name, const std::string& background) {
    return R"({"name": ")" + name + R"(", "settings": [{"settings": {"background": ")" + background +
           R"("}}]})";
}

// Each test gets its own folder holding Dawn.tmTheme (white background) and Dusk.tmTheme (black
// background), with no index until a test writes one.
class KRThemeIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // A random suffix keeps separate runs from sharing one folder.
        folder = fs::temp_directory_path() / ("quillomat-theme-index-" + std::to_string(random()));
        fs::create_directories(folder);
        write(folder / "Dawn.tmTheme", themeText("Dawn", "#FFFFFF"));
        write(folder / "Dusk.tmTheme", themeText("Dusk", "#000000"));
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(folder, ignored);
    }

    static void write(const fs::path& path, std::string_view text) {
        // trunc makes shorter text fully replace longer content. binary keeps newline translation
        // from changing the size on disk.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    // Rewrites a file with text of the same length and gives it back its time, so that size and time
    // still match the index.
    static void replaceKeepingSizeAndTime(const fs::path& path, std::string text) {
        // The time is read before writing because the write moves it. resize pads the text with
        // spaces up to the old size, or cuts it if it is longer. For example, "not a theme" (11
        // bytes) is padded to the length of the Dusk file.
        const auto time = fs::last_write_time(path);
        text.resize(fs::file_size(path), ' ');
        write(path, text);
        fs::last_write_time(path, time);
    }
    fs::path indexFile() const { return folder / std::string(KRThemeIndex::fileName); }
    // The index records the files as they are at this moment, so any later change to them leaves
    // it stale.
    void writeIndex() const { write(indexFile(), KRThemeIndex::indexText(folder)); }
    // Each call builds a fresh collection, so nothing read by one load carries into the next.
    std::unique_ptr<KRSyntaxDefinitionCollection> load() const {
        auto collection = std::make_unique<KRSyntaxDefinitionCollection>();
        collection->loadThemesFromBasePath(folder);
        return collection;
    }
    // Gives nullopt both when the theme is missing or unreadable and when it has no background, so
    // a comparison with a colour fails in either case.
    static std::optional<KRColor> background(const KRSyntaxDefinitionCollection& collection,
                                             std::string_view name) {
        std::shared_ptr<KRSyntaxTheme> theme = collection.theme(name);
        return theme ? theme->backgroundColor() : std::nullopt;
    }

    fs::path folder;
};

TEST_F(KRThemeIndexTest, IndexedThemesAreListedAtOnceAndReadOnlyWhenFirstAsked) {
    writeIndex();
    KRCapturedLog log;
    auto collection = load();
    EXPECT_EQ(collection->themeNames(), (std::vector<std::string>{"Dawn", "Dusk"}));
    EXPECT_TRUE(collection->hasTheme("Dusk"));
    // Spoiled after loading: a theme read at loading would not notice.
    replaceKeepingSizeAndTime(folder / "Dusk.tmTheme", "not a theme");
    // Dusk is read only now. Its spoiled text is found, null is returned and one line naming the
    // full path is logged.
    EXPECT_EQ(collection->theme("Dusk"), nullptr);
    EXPECT_EQ(log.count("cannot read the theme " + (folder / "Dusk.tmTheme").string()), 1u);
    // Asked again, it is not read again.
    EXPECT_EQ(collection->theme("Dusk"), nullptr);
    EXPECT_EQ(log.count("cannot read the theme"), 1u);

    const std::shared_ptr<KRSyntaxTheme> dawn = collection->theme("Dawn");
    ASSERT_NE(dawn, nullptr);
    EXPECT_EQ(dawn->backgroundColor(), KRColor::colorWithHexString("#FFFFFF"));
    // The second request returns the same pointer, so a theme is read at most once.
    EXPECT_EQ(collection->theme("Dawn"), dawn);
    EXPECT_EQ(collection->theme("Noon"), nullptr);
    EXPECT_EQ(collection->defaultTheme(), dawn); // no "Vintage": the first by name
    // Nothing about the index was logged, so it was believed.
    EXPECT_EQ(log.count("theme index"), 0u);
}

// Each case starts from untouched files and a freshly written index, applies one change, then
// loads. A null log means the log is not checked, and a null Dusk background means Dusk is not
// looked up.
TEST_F(KRThemeIndexTest, AnIndexThatNoLongerDescribesTheFilesIsNotBelieved) {
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* log;
        std::vector<std::string> names;
        const char* duskBackground;
    };
    const std::vector<std::string> both = {"Dawn", "Dusk"};
    const std::vector<Case> cases = {
        {"no index", [&] { fs::remove(indexFile()); }, nullptr, both, "#000000"},
        {"not JSON", [&] { write(indexFile(), "{\"version\": 1, \"them"); }, "ignoring the theme index", both,
         "#000000"},
        {"another version", [&] { write(indexFile(), R"({"version": 2, "themes": {}})"); },
         "not an index of this version", both, "#000000"},
        {"no themes", [&] { write(indexFile(), R"({"version": 1, "grammars": {}})"); }, "no themes", both,
         "#000000"},
        {"a time as text",
         [&] {
             // "modified" is a string where a number is expected, which makes this one entry
             // malformed. Dusk must still be listed and read from its file.
             write(indexFile(), R"({"version": 1, "themes": {"Dusk.tmTheme":
                 {"size": 1, "modified": "1", "summary": {"name": "Dusk"}}}})");
         },
         "malformed entry for Dusk.tmTheme", both, "#000000"},
        {"a summary without a name",
         [&] {
             // An entry whose summary has no name must not list a nameless theme. Dusk is still
             // found by reading the file.
             write(indexFile(), R"({"version": 1, "themes": {"Dusk.tmTheme":
                 {"size": 1, "modified": 1, "summary": {}}}})");
         },
         nullptr, both, "#000000"},
        // Renamed and recoloured: listed under its new name, with its new colours.
        {"a theme rewritten",
         [&] { write(folder / "Dusk.tmTheme", themeText("Night", "#111111")); },
         "the theme index is out of date for",
         {"Dawn", "Night"},
         nullptr},
        // Gone since the index was made: not listed.
        {"a theme removed", [&] { fs::remove(folder / "Dusk.tmTheme"); }, nullptr, {"Dawn"}, nullptr},
        // New since: read at loading.
        {"a theme added",
         [&] { write(folder / "Noon.tmTheme", themeText("Noon", "#888888")); },
         nullptr,
         {"Dawn", "Dusk", "Noon"},
         "#000000"},
    };
    // Files are restored before the index is written, so the index describes the untouched state.
    // The restore removes Noon, which the last case adds, and rewrites Dusk, which some cases
    // rewrite or remove.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(folder / "Noon.tmTheme");
        write(folder / "Dusk.tmTheme", themeText("Dusk", "#000000"));
        writeIndex();
        c.change();
        KRCapturedLog log;
        auto collection = load();
        EXPECT_EQ(collection->themeNames(), c.names);
        // Dawn must read correctly whatever happened to Dusk or to the index.
        EXPECT_EQ(background(*collection, "Dawn"), KRColor::colorWithHexString("#FFFFFF"));
        if (c.duskBackground) {
            EXPECT_EQ(background(*collection, "Dusk"), KRColor::colorWithHexString(c.duskBackground));
        }
        if (c.log) {
            EXPECT_EQ(log.count(c.log), 1u) << testing::PrintToString(log.lines());
        }
    }
    // No new index is written here. The one left by the last case still lists this file as Dusk,
    // and the rewrite to "Night" changes its size by one byte, so the file must be read under its
    // new name.
    write(folder / "Dusk.tmTheme", themeText("Night", "#111111"));
    auto collection = load();
    EXPECT_EQ(background(*collection, "Night"), KRColor::colorWithHexString("#111111"));
}

TEST_F(KRThemeIndexTest, TwoIndexedFilesOfOneNameListTheFirstOnce) {
    // Both files now claim the name Dawn. This one has a black background.
    write(folder / "Dusk.tmTheme", themeText("Dawn", "#000000"));
    writeIndex();
    KRCapturedLog log;
    auto collection = load();
    EXPECT_EQ(collection->themeNames(), std::vector<std::string>{"Dawn"});
    // The white background shows that the theme from Dawn.tmTheme is the one kept.
    EXPECT_EQ(background(*collection, "Dawn"), KRColor::colorWithHexString("#FFFFFF"));
    EXPECT_EQ(log.count("Theme with name \"Dawn\" is already loaded -> skipping"), 1u);
}

} // namespace
} // namespace kr
