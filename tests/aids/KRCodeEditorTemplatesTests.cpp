/*
 * Tests how KRCodeEditorTemplates builds template categories from JSON files in a resource folder
 * and a user folder. Files that name the same category merge into one. Categories and their
 * templates come back sorted ignoring case. A file in a subfolder is not listed. A user file hides
 * the built-in file with the same uuid, and the skipped file is logged. loadTemplateFile is also
 * called directly with its own output lists. The tests show that a malformed file logs a message
 * and adds neither a category nor a uuid.
 */
#include "aids/KRCodeEditorTemplates.h"

#include "KRAidsTestFolder.h"
#include "KRCapturedLog.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

using test::KRAidsTestFolder;
using test::KRCapturedLog;

// "category/name.extension" for every template, in the order the picker shows them.
std::vector<std::string> listing(const std::vector<KRCodeEditorTemplateCategory>& categories) {
    // A template without a fileExtension leaves an empty extension, so its line ends in a bare
    // dot, as in "css/sheet.".
    std::vector<std::string> lines;
    for (const auto& category : categories)
        for (const auto& item : category.templates)
            lines.push_back(category.name + "/" + item.name + "." + item.fileExtension);
    return lines;
}

// Four files are written: two HTML files merge into one category, one css file forms another, and
// one file sits in the subfolder Sub.
TEST(KRCodeEditorTemplatesTest, CategoriesMergeAcrossFilesAndSortIgnoringCase) {
    KRAidsTestFolder folder;
    KRAidsTestFolder::write(folder.resourceFolder("Templates") / "a.json", R"({
        // the first file
        "uuid": "A", "category": "HTML",
        "templates": [{"name": "page", "snippet": "<html>$0</html>", "fileExtension": "html", "scope": "text.html"},
                      {"name": "Fragment", "snippet": "<div>$1</div>", "fileExtension": "html"}]})");
    KRAidsTestFolder::write(folder.resourceFolder("Templates") / "b.json", R"({
        "uuid": "B", "category": "HTML", "templates": [{"name": "Email", "snippet": "x", "fileExtension": "htm"}]})");
    KRAidsTestFolder::write(folder.resourceFolder("Templates") / "c.json", R"({
        "uuid": "C", "category": "css", "templates": [{"name": "sheet", "snippet": "body {}"}]})");
    // This file sits in a subfolder; the expected listing leaves out its category "Sub", so only
    // files directly in the folder are read.
    KRAidsTestFolder::write(folder.resourceFolder("Templates") / "Sub" / "d.json", R"({
        "uuid": "D", "category": "Sub", "templates": [{"name": "x", "snippet": "x"}]})");
    const auto categories = KRCodeEditorTemplates::templateCategories();
    // "css" sorts before "HTML" and "Email" before "page" because case is ignored, and templates
    // from a.json and b.json share the HTML category.
    EXPECT_EQ(listing(categories), (std::vector<std::string>{"css/sheet.", "HTML/Email.htm",
                                                             "HTML/Fragment.html", "HTML/page.html"}));
    // After sorting, "page" from a.json is the third HTML template, and it keeps its scope and
    // snippet.
    EXPECT_EQ(categories[1].templates[2].scope, "text.html");
    EXPECT_EQ(categories[1].templates[2].snippet, "<html>$0</html>");
}

// The user file and the built-in file share a uuid and a category; only the user's template
// remains, and the skip is logged once.
TEST(KRCodeEditorTemplatesTest, UserFileHidesTheBuiltInOneWithItsUUID) {
    KRAidsTestFolder folder;
    KRAidsTestFolder::write(
        folder.userFolder("Templates") / "mine.json",
        R"({"uuid": "SAME", "category": "Text", "templates": [{"name": "mine", "snippet": ""}]})");
    KRAidsTestFolder::write(
        folder.resourceFolder("Templates") / "text.json",
        R"({"uuid": "SAME", "category": "Text", "templates": [{"name": "builtin", "snippet": ""}]})");
    KRCapturedLog log;
    EXPECT_EQ(listing(KRCodeEditorTemplates::templateCategories()), (std::vector<std::string>{"Text/mine."}));
    EXPECT_EQ(log.count("skipping template definition text.json - file with same uuid already loaded"), 1u);
}

TEST(KRCodeEditorTemplatesTest, NoFoldersNoTemplates) {
    KRAidsTestFolder folder;
    // The test folder is created without any template files, and templateCategories then returns
    // an empty list.
    EXPECT_TRUE(KRCodeEditorTemplates::templateCategories().empty());
}

TEST(KRCodeEditorTemplatesTest, BadFilesAreLoggedAndSkipped) {
    struct BadFile {
        const char* name;
        const char* json;
        const char* logged;
    };
    const BadFile files[] = {
        {"NotJSON", "{\"uuid\": ", "error loading"},
        {"NotAnObject", "\"text\"", nullptr},
        {"NoUUID", R"({"category": "C", "templates": []})", "no uuid string found"},
        {"NoCategory", R"({"uuid": "U", "templates": []})", "no \"category\" string"},
        {"CategoryNotAString", R"({"uuid": "U", "category": 1, "templates": []})", "no \"category\" string"},
        {"TemplatesNotAnArray", R"({"uuid": "U", "category": "C", "templates": {}})",
         "no \"templates\" array"},
        {"TemplateNotAnObject", R"({"uuid": "U", "category": "C", "templates": ["x"]})",
         "templates[0] is not an object"},
        {"TemplateWithoutSnippet", R"({"uuid": "U", "category": "C", "templates": [{"name": "n"}]})",
         "needs \"name\" and \"snippet\" strings"},
        {"ExtensionNotAString",
         R"({"uuid": "U", "category": "C", "templates": [{"name": "n", "snippet": "", "fileExtension": 1}]})",
         "\"fileExtension\" must be a string"},
    };
    KRAidsTestFolder folder;
    for (const BadFile& file : files) {
        KRCapturedLog log;
        std::vector<KRCodeEditorTemplateCategory> categories;
        // Fresh output lists for every file, so each check sees only what that one call added.
        std::set<std::string> uuids;
        const auto path = folder.resourceFolder("Templates") / (std::string(file.name) + ".json");
        KRAidsTestFolder::write(path, file.json);
        // Files such as NoCategory hold a valid uuid, yet the uuid set must stay empty when the
        // load fails.
        EXPECT_FALSE(KRCodeEditorTemplates::loadTemplateFile(path, categories, uuids)) << file.name;
        EXPECT_TRUE(categories.empty()) << file.name;
        EXPECT_TRUE(uuids.empty()) << file.name;
        if (file.logged) {
            EXPECT_EQ(log.count(file.logged), 1u) << file.name;
        }
        // Each bad file is removed after its check.
        std::filesystem::remove(path);
    }
}

} // namespace
} // namespace kr
