// The symbol-list preferences of the shipped Quillomat bundle, read from resources/Bundles as the
// collection reads them: every file is a symbol-list preference whose transformation compiles, the
// definitions of each language find one while calls and uses do not, and the transformations write the
// list as intended.

#include "KRCapturedLog.h"
#include "KRSyntaxTestSupport.h"

#include "foundation/KRPropertyListReader.h"
#include "syntax/KRSyntaxPreferences.h"
#include "syntax/KRSyntaxSymbolListPreference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

using namespace kr;
using kr::test::KRCapturedLog;

namespace {

namespace fs = std::filesystem;

// Resolved from QUILLOMAT_SOURCE_DIR, so the tests read the files checked into the source tree,
// not copies in the build folder.
fs::path bundleFolder() {
    return fs::path(QUILLOMAT_SOURCE_DIR) / "resources" / "Bundles" / "Quillomat";
}

// directory_iterator gives no fixed order, so the files are sorted to keep runs and traces in the
// same order.
std::vector<fs::path> preferenceFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(bundleFolder() / "Preferences"))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// 36 characters is the hyphenated textual form of a UUID.
TEST(KRQuillomatPreferencesTests, BundleHasAUuid) {
    KRError error;
    std::optional<KRValue> info = KRPropertyListReader::readFile(bundleFolder() / "info.plist", &error);
    ASSERT_TRUE(info) << error.description;
    const std::string* uuid = info->stringForKey("uuid");
    ASSERT_NE(uuid, nullptr);
    EXPECT_EQ(uuid->size(), 36u);
}

TEST(KRQuillomatPreferencesTests, EveryFileIsAShownSymbolListPreferenceThatCompiles) {
    const std::vector<fs::path> files = preferenceFiles();
    // The minimum count makes an empty or misplaced folder fail instead of passing with no files
    // checked.
    ASSERT_GE(files.size(), 15u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        KRCapturedLog log;
        KRSyntaxPreferences preferences;
        preferences.loadSyntaxPreference(file);
        // Each file must hold exactly one symbol-list preference.
        const std::vector<const KRSyntaxSymbolListPreference*> loaded = preferences.symbolListPreferences();
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_FALSE(loaded[0]->name().empty());
        EXPECT_FALSE(loaded[0]->scopeSelector().scopeSelectorString().empty());
        EXPECT_TRUE(loaded[0]->showInSymbolList());
        // Running the transformation once compiles it; a bad pattern or an unclosed command is logged.
        loaded[0]->transformSymbolString(std::string_view("name"));
        // When the log is not empty, the first captured line is printed with the failure.
        EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    }
}

// All the bundle's preference files are loaded once into one shared set for the whole suite, so
// each scope is checked against every preference at once.
class KRQuillomatPreferencesScopeTest : public ::testing::TestWithParam<std::pair<const char*, bool>> {
protected:
    static void SetUpTestSuite() {
        preferences_ = new KRSyntaxPreferences;
        for (const fs::path& file : preferenceFiles())
            preferences_->loadSyntaxPreference(file);
    }
    static void TearDownTestSuite() {
        delete preferences_;
        preferences_ = nullptr;
    }
    static KRSyntaxPreferences* preferences_;
};

KRSyntaxPreferences* KRQuillomatPreferencesScopeTest::preferences_ = nullptr;

TEST_P(KRQuillomatPreferencesScopeTest, ListsDefinitionsOnly) {
    const auto& [scope, listed] = GetParam();
    // A scope is listed if any loaded symbol-list preference matches it; a definition has to match
    // one, and a call or use of the same name must match none.
    EXPECT_EQ(preferences_->symbolListPreferenceForScope(kr::test::scopePath(scope)) != nullptr, listed);
}

// Definitions as the grammars scope them (a name with a blank is one scope to the engine), and the calls
// and uses of the same names, which must stay out of the list.
INSTANTIATE_TEST_SUITE_P(
    Scopes, KRQuillomatPreferencesScopeTest,
    ::testing::Values(
        std::pair{"source.js meta.function.js meta.definition.function.js entity.name.function.js", true},
        std::pair{"source.js meta.block.js meta.function-call.js entity.name.function.js", false},
        std::pair{"source.js meta.var.expr.js meta.definition.variable.js variable.other.constant.js", false},
        std::pair{"source.ts meta.class.ts meta.method.declaration.ts meta.definition.method.ts "
                  "entity.name.function.ts",
                  true},
        std::pair{"source.ts meta.interface.ts entity.name.type.interface.ts", true},
        std::pair{
            "source.ts meta.class.ts meta.field.declaration.ts meta.type.annotation.ts entity.name.type.ts",
            false},
        std::pair{"source.python meta.function.python entity.name.function.python", true},
        std::pair{"source.python meta.function.decorator.python entity.name.function.decorator.python",
                  false},
        std::pair{"source.python meta.function-call.python meta.function-call.generic.python", false},
        std::pair{"source.c meta.function.c meta.function.definition.parameters.c entity.name.function.c",
                  true},
        std::pair{"source.c meta.block.c meta.bracket.square.access.c entity.name.function.c", false},
        std::pair{"source.cpp meta.function.definition.cpp entity.name.function.definition.cpp", true},
        std::pair{"source.cpp meta.function-call.cpp entity.name.function.call.cpp", false},
        std::pair{
            "source.java meta.class.java meta.class.body.java meta.method.java meta.method.identifier.java "
            "entity.name.function.java",
            true},
        std::pair{"source.java meta.method.body.java meta.method-call.java entity.name.function.java", false},
        std::pair{"source.php meta.function.php entity.name.function.php", true},
        std::pair{"source.php meta.method-call.php entity.name.function.php", false},
        std::pair{"source.ruby meta.function.method.with-arguments.ruby entity.name.function.ruby", true},
        std::pair{"source.ruby meta.module.ruby entity.name.type.module.ruby", true},
        std::pair{"source.go entity.name.function.go", true},
        std::pair{"source.go entity.name.function.support.go", false},
        std::pair{"source.rust meta.function.definition.rust entity.name.function.rust", true},
        std::pair{"source.rust meta.function.call.rust entity.name.function.rust", false},
        std::pair{"source.swift meta.definition.function.swift entity.name.function.swift", true},
        std::pair{"source.swift meta.definition.type.$1.swift meta.definition.type.body.swift "
                  "meta.definition.function.initializer.swift storage.type.function.swift",
                  true},
        std::pair{"source.swift meta.definition.type.body.swift meta.definition.function.swift "
                  "storage.type.function.swift",
                  false},
        std::pair{"source.swift meta.function-call.swift support.function.swift", false},
        std::pair{"source.shell meta.function.shell entity.name.function.shell", true},
        std::pair{"source.shell meta.statement.command.shell entity.name.function.call.shell", false},
        std::pair{"source.css entity.other.attribute-name.class.css", true},
        std::pair{"source.css meta.property-list.css meta.property-name.css support.type.property-name.css",
                  false},
        std::pair{"text.html.basic meta.tag.structure.div.start.html meta.attribute.id.html "
                  "string.quoted.double.html",
                  true},
        std::pair{"text.html.basic meta.tag.structure.div.start.html meta.attribute.class.html "
                  "string.quoted.double.html",
                  false},
        std::pair{"text.html.markdown markup.heading.markdown", true},
        std::pair{"text.html.markdown meta.paragraph.markdown markup.heading.setext.2.markdown", false}));

// A file of the bundle and what its transformation makes of a symbol's text.
struct TransformCase {
    // The file's name inside Preferences, without the .tmPreferences extension.
    const char* file;
    const char* text;
    // The text the symbol list should show for text.
    const char* listed;
};

// Lets GoogleTest name a failing case by file and quoted input instead of printing the struct's
// raw bytes.
void PrintTo(const TransformCase& c, std::ostream* os) {
    *os << c.file << ": " << ::testing::PrintToString(std::string(c.text));
}

class KRQuillomatTransformTest : public ::testing::TestWithParam<TransformCase> {};

// Only the one file is loaded, so the transformation under test cannot come from another
// preference.
TEST_P(KRQuillomatTransformTest, WritesTheSymbolAsListed) {
    const TransformCase& c = GetParam();
    KRSyntaxPreferences preferences;
    preferences.loadSyntaxPreference(bundleFolder() / "Preferences" /
                                     (std::string(c.file) + ".tmPreferences"));
    ASSERT_EQ(preferences.symbolListPreferences().size(), 1u);
    EXPECT_EQ(preferences.symbolListPreferences()[0]->transformSymbolString(std::string_view(c.text)),
              c.listed);
}

// Markdown indents two spaces for each heading level after the first ("###### Six" gets 5 × 2 = 10
// spaces), no matter how far the "#" itself is indented, and drops closing hashes and emphasis
// marks but keeps "#" and "_" inside words; CSS collapses a line break and the indentation after
// it into one space and turns text that is only blank into an empty string.
INSTANTIATE_TEST_SUITE_P(
    Files, KRQuillomatTransformTest,
    ::testing::Values(TransformCase{"Markdown Symbol List", "# Trip planner", "Trip planner"},
                      TransformCase{"Markdown Symbol List", "## Saturday ##", "  Saturday"},
                      TransformCase{"Markdown Symbol List", "   ### Packing *list*", "    Packing list"},
                      TransformCase{"Markdown Symbol List", "#### Use `make` and **then** test",
                                    "      Use make and then test"},
                      TransformCase{"Markdown Symbol List", "###### Six", "          Six"},
                      TransformCase{"Markdown Symbol List", "## C# and F#", "  C# and F#"},
                      TransformCase{"Markdown Symbol List", "# snake_case_name", "snake_case_name"},
                      TransformCase{"Markdown Symbol List", "## An _open_ __door__", "  An open door"},
                      TransformCase{"HTML Symbol List", "\"top\"", "#top"},
                      TransformCase{"HTML Symbol List", "'main-menu'", "#main-menu"},
                      TransformCase{"CSS Symbol List", "h1,\n  h2", "h1, h2"},
                      TransformCase{"CSS Symbol List (Between Selectors)", "\n\n", ""},
                      TransformCase{"CSS Symbol List (Rule Start)", "h1, h2 {\n  ", "h1, h2"},
                      TransformCase{"CSS Symbol List (Rule Start)", "\n  ", ""},
                      TransformCase{"Rust Symbol List (Macros)", "stack", "stack!"},
                      TransformCase{"JavaScript Symbol List (Members)", "constructor", "  constructor"},
                      TransformCase{"Java Symbol List (Nested Members)", "search", "    search"},
                      TransformCase{"Python Symbol List", "  load ", "load"}));

} // namespace
