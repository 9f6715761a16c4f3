/*
 * Tests how KRCodeCompletionCollection loads JSON completion definitions and which words it offers
 * at a caret. The fixture writes each definition under the resource folder of its own
 * KRAidsTestFolder and loads that file into one shared collection. The candidates helper turns a
 * scope string and a marked line into the inputs the collection expects: a scope path, UTF-16 text
 * and a UTF-16 caret offset. It then collects the entry strings of the result. The tests cover
 * prefix matching, set names built from the match, caret placement, nested language scopes, uuid
 * precedence of user files, rejection of malformed files, and default append and replace values.
 */
#include "aids/KRCodeCompletionCollection.h"
#include "aids/KRSnippetParser.h"
#include "foundation/KRUTF8.h"

#include "KRAidsTestFolder.h"
#include "KRCapturedLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kr {
namespace {

using test::KRAidsTestFolder;
using test::KRCapturedLog;

// Splits on single blanks. The loop runs while start <= size, so "source.c meta.x" gives
// {"source.c", "meta.x"}, a trailing blank adds an empty name ("a " gives {"a", ""}), and an empty
// string gives one empty name.
std::vector<std::string> split(std::string_view path) {
    std::vector<std::string> names;
    for (size_t start = 0; start <= path.size();) {
        // find returns npos when no blank is left; std::min clamps it to the size, so the last
        // name runs to the end of the string.
        const size_t blank = std::min(path.find(' ', start), path.size());
        names.emplace_back(path.substr(start, blank - start));
        start = blank + 1;
    }
    return names;
}

class KRCodeCompletionCollectionTest : public ::testing::Test {
protected:
    // Each test gets its own folder, so files written by one test are not seen by another.
    KRAidsTestFolder folder;
    // The collection is kept for the whole test, so every load() adds its definitions to those
    // already loaded.
    KRCodeCompletionCollection collection;

    // Ignores the load result, so tests that use it judge a file only by the candidates it yields.
    void load(std::string_view name, std::string_view json) {
        const auto path = folder.resourceFolder("CodeCompletion") / name;
        KRAidsTestFolder::write(path, json);
        collection.loadCodeCompletionDefinitionFile(path);
    }

    // The candidates' texts for the caret at the end of line (or at the "|" in it) at a scope path.
    std::vector<std::string> candidates(std::string_view scope, std::string_view line) {
        std::string text(line);
        // Without a "|" the caret sits at the end of the line; with one, the marker is removed and
        // its byte offset becomes the caret.
        size_t caret = text.find('|');
        if (caret == std::string::npos) {
            caret = text.size();
        } else {
            text.erase(caret, 1);
        }
        const std::u16string utf16 = KRUTF8ToUTF16(text);
        // The offset is measured in UTF-16 units of the text before the caret, because the
        // collection works on UTF-16. For "aß|b" the caret is at byte 3 but at unit 2.
        const auto position = static_cast<uint32_t>(KRUTF8ToUTF16(text.substr(0, caret)).size());
        const std::vector<std::string> path = split(scope);
        const auto contexts = collection.completionContextsForScope(path);
        std::vector<std::string> result;
        // An empty result means no context matched at the caret, and the helper then returns no
        // words.
        if (auto found = collection.completionResultWithCompletionContexts(contexts, utf16, position)) {
            for (const KRCodeCompletionCandidate& candidate : found->codeCompletionEntries)
                result.push_back(KRUTF16ToUTF8(candidate.entry->string));
        }
        return result;
    }
};

using Words = std::vector<std::string>;

// The first context takes a word not preceded by a word character or a dot. The second takes
// "name.partial": its set name "$1Functions" is filled from group 1, so "math." selects
// "mathFunctions". The name "nothing" refers to no set.
constexpr const char* kWordDefinition = R"J({
    // comments are allowed
    "uuid": "WORDS",
    "completionSets": [
        {"name": "words", "strings": ["print", "printf", "Println", "Straße", "sum",
                                      {"string": "print", "append": "($1)"}]},
        {"name": "mathFunctions", "strings": ["floor", "ceil", "fabs"]},
        {"name": "empty", "strings": []}
    ],
    "contexts": [
        {"scope": "source.c", "pattern": "(?<![\\w.])(\\w+)", "completionCaptureIndex": 1,
         "completionSetNames": ["words"]},
        {"scope": "source.c", "pattern": "(?<!\\w)(\\w+)\\.(\\w*)", "completionCaptureIndex": 2,
         "completionSetNames": ["$1Functions", "nothing"]}
    ]
})J";

TEST_F(KRCodeCompletionCollectionTest, PrefixesIgnoreCaseAndLeaveOutTheExactWord) {
    load("words.json", kWordDefinition);
    // 'print' appears twice because the plain string and the object with an append are separate
    // entries. As in every expectation here, candidates come back sorted alphabetically ignoring
    // case rather than in definition order.
    EXPECT_EQ(candidates("source.c", "x = pri"), (Words{"print", "print", "printf", "Println"}));
    // The exact 'print' adds nothing; the one with an append still offers its parentheses.
    EXPECT_EQ(candidates("source.c", "x = print"), (Words{"print", "printf", "Println"}));
    // Matching ignores case, so the upper-case prefix still finds 'Println'.
    EXPECT_EQ(candidates("source.c", "PRINTL"), (Words{"Println"}));
    // An upper-case prefix that ends in S still finds the word spelled with ß, so the comparison
    // handles ß as well as plain letters.
    EXPECT_EQ(candidates("source.c", "STRAS"), (Words{"Straße"}));
    EXPECT_EQ(candidates("source.c", "s|um"), (Words{})); // the word runs past the caret
    // No word in any set starts with "zz", so nothing is offered.
    EXPECT_EQ(candidates("source.c", "x = zz"), (Words{}));
    // Only 'sum' starts with "su"; 'Straße' begins with "St".
    EXPECT_EQ(candidates("source.c", "su"), (Words{"sum"}));
    // A one-letter prefix that starts no word yields nothing.
    EXPECT_EQ(candidates("source.c", "x"), (Words{}));
    EXPECT_EQ(candidates("source.c", ""), (Words{}));
    // The contexts name source.c only, so a JavaScript scope gets no contexts.
    EXPECT_EQ(candidates("source.js", "pri"), (Words{}));
}

TEST_F(KRCodeCompletionCollectionTest, SetNamesAreTemplatesOverTheMatch) {
    load("words.json", kWordDefinition);
    // In "math.f", the first context's lookbehind rejects the "f" after the dot. The second
    // context uses "f" as the prefix within mathFunctions, the result again sorted.
    EXPECT_EQ(candidates("source.c", "y = math.f"), (Words{"fabs", "floor"}));
    // An empty capture after the dot offers the whole set, sorted.
    EXPECT_EQ(candidates("source.c", "y = math."), (Words{"ceil", "fabs", "floor"}));
    // "otherFunctions" and "nothing" name no sets, so the match offers nothing.
    EXPECT_EQ(candidates("source.c", "y = other.f"), (Words{}));
}

TEST_F(KRCodeCompletionCollectionTest, OnlyAMatchEndingAtTheCaretApplies) {
    // Holds four contexts: one whose capture ends before its match does, one matching a lone x,
    // one with an unbalanced pattern and no capture index, and one asking for group 4 of a pattern
    // without groups.
    load("p.json", R"J({"uuid": "P", "completionSets": [{"name": "s", "strings": ["abc"]}],
        "contexts": [{"scope": "source", "pattern": "(a)b", "completionCaptureIndex": 1, "completionSetNames": ["s"]},
                     {"scope": "source", "pattern": "(x)", "completionCaptureIndex": 1, "completionSetNames": ["s"]},
                     {"scope": "source", "pattern": "(q", "completionSetNames": ["s"]},
                     {"scope": "source", "pattern": "z", "completionCaptureIndex": 4, "completionSetNames": ["s"]}]
})J");
    EXPECT_EQ(candidates("source.c", "a|b"), (Words{})); // the match runs past the caret
    EXPECT_EQ(candidates("source.c", "x y"), (Words{})); // the rightmost match ends before the caret
    EXPECT_EQ(candidates("source.c", "z"), (Words{}));   // no such group
}

TEST_F(KRCodeCompletionCollectionTest, CaretPositionsOutsideTheLineOrInsideAPair) {
    load("words.json", kWordDefinition);
    // Calls the collection directly so the caret can be placed where the helper never puts it.
    const auto contexts = collection.completionContextsForScope(split("source.c"));
    // At offset 0 no match can end with a word before the caret.
    EXPECT_FALSE(collection.completionResultWithCompletionContexts(contexts, u"pri", 0));
    // Offset 9 lies past the end of the three-unit line.
    EXPECT_FALSE(collection.completionResultWithCompletionContexts(contexts, u"pri", 9));
    // Offset 4 in "pri😀" falls between the two halves of the surrogate pair, which start at unit
    // 3.
    EXPECT_FALSE(collection.completionResultWithCompletionContexts(contexts, u"pri\U0001F600", 4));
    // Offset 6 is the end of the line: 2 units for the emoji, 1 for the blank and 3 for "pri".
    EXPECT_TRUE(collection.completionResultWithCompletionContexts(contexts, u"\U0001F600 pri", 6));
    const auto result = collection.completionResultWithCompletionContexts(contexts, u"pri", 3);
    ASSERT_TRUE(result);
    // partialString holds the typed prefix that the candidate would complete.
    EXPECT_EQ(result->codeCompletionEntries.front().partialString, u"pri");
}

// Each language's definitions name their own grammar's scope; the innermost language with contexts of
// its own chooses.
constexpr const char* kHTML =
    R"J({"uuid": "HTML", "completionSets": [{"name": "tags", "strings": ["body", "bold-tag"]}],
    "contexts": [{"scope": "text.html", "pattern": "(?<![\\w-])([\\w-]+)",
    "completionCaptureIndex" : 1, "completionSetNames" : ["tags"]
}]
})J";
// The second context's scope has two names. The tests below show that it applies only when a path
// holds both, and that a longer name such as meta.property-value.css also matches.
constexpr const char* kCSS = R"J({"uuid": "CSS",
    "completionSets": [{"name": "properties", "strings": ["border", "bottom"]},
                       {"name": "values", "strings": ["bold", "block"]}],
    "contexts": [{"scope": "source.css", "pattern": "(?<![\\w-])([\\w-]+)", "completionCaptureIndex": 1, "completionSetNames": ["properties"]
},
                 {"scope": "source.css meta.property-value", "pattern": "(?<![\\w-])([\\w-]+)", "completionCaptureIndex": 1,
                  "completionSetNames": ["values"]}]
})J";

// One row of the table below: a blank-separated scope path, a line with the caret at its end, and
// the exact words expected.
struct NestedCase {
    const char* scope;
    const char* line;
    Words expected;
};

// CSS is loaded before HTML; in every case the innermost language in the path decides. Inside a
// property value, both CSS contexts apply, and their sets are merged into one sorted list of
// values and properties.
TEST_F(KRCodeCompletionCollectionTest, NestedLanguagesChooseTheInnermostSets) {
    load("css.json", kCSS);
    load("html.json", kHTML);
    const NestedCase cases[] = {
        {"text.html.basic meta.tag.structure", "<bo", {"body", "bold-tag"}},
        {"text.html.basic meta.embedded.block.html source.css meta.property-list.css",
         "bo",
         {"border", "bottom"}},
        {"text.html.basic meta.embedded.block.html source.css meta.property-list.css meta.property-value.css",
         "b",
         {"block", "bold", "border", "bottom"}},
        {"text.html.basic meta.attribute.style.html source.css", "bor", {"border"}},
        // A language without contexts of its own falls back to the enclosing one.
        {"text.html.basic meta.embedded.block.html source.js", "bo", {"body", "bold-tag"}},
        {"source.css", "bot", {"bottom"}},
        {"source.python", "bo", {}},
    };
    // Each failure message carries its scope, so a failing row in the table can be told apart.
    for (const NestedCase& c : cases)
        EXPECT_EQ(candidates(c.scope, c.line), c.expected) << c.scope;
}

// Both files share the uuid SAME; loading both folders keeps the user file and skips the built-in
// one with a single log line.
TEST_F(KRCodeCompletionCollectionTest, UserFileWinsOverTheBuiltInOneWithItsUUID) {
    KRAidsTestFolder::write(folder.userFolder("CodeCompletion") / "mine.json",
                            R"J({"uuid": "SAME", "completionSets": [{"name": "s", "strings": ["mine"]}],
                                "contexts": [{"scope": "source", "pattern": "\\w+", "completionSetNames": ["s"]}]})J");
    KRAidsTestFolder::write(
        folder.resourceFolder("CodeCompletion") / "builtin.json",
        R"J({"uuid": "SAME", "completionSets": [{"name": "s", "strings": ["builtin"]}]})J");
    // The log must exist before the load so that it captures the skip message.
    KRCapturedLog log;
    collection.loadCodeCompletionDefinitions();
    EXPECT_EQ(candidates("source.c", "m"), (Words{"mine"}));
    EXPECT_EQ(
        log.count("skipping code completion definition builtin.json - file with same uuid already loaded"),
        1u);
}

// One malformed definition: the file name, its contents, and the message expected in the log, or
// null when no message is checked.
struct BadFile {
    const char* name;
    const char* json;
    const char* logged;
};

// Each bad file is loaded into a fresh collection, which must report failure and keep no contexts
// and no set named "s".
TEST_F(KRCodeCompletionCollectionTest, BadFilesAreLoggedAndSkipped) {
    const BadFile files[] = {
        {"NotJSON", "{\"uuid\": \"A\",", "error loading"},
        {"NotAnObject", "[1, 2]", nullptr},
        {"NoUUID", R"J({"completionSets": []})J", "no uuid string found"},
        {"UUIDNotAString", R"J({"uuid": 7})J", "no uuid string found"},
        {"SetsNotAnArray", R"J({"uuid": "U", "completionSets": {"name": "s"}})J",
         "completionSets must be an array"},
        {"SetNotAnObject", R"J({"uuid": "U", "completionSets": ["s"]})J",
         "completionSets[0] must be an object"},
        {"SetWithoutStrings", R"J({"uuid": "U", "completionSets": [{"name": "s"}]})J",
         "needs a \"strings\" array"},
        {"EntryOfWrongType", R"J({"uuid": "U", "completionSets": [{"name": "s", "strings": ["a", 3]}]})J",
         "strings[1] must be a string or an object"},
        {"AppendOfWrongType",
         R"J({"uuid": "U", "completionSets": [{"name": "s", "strings": [{"string": "a", "append": 1}]}]})J",
         "\"append\" and \"replace\" must be strings"},
        {"ContextsNotAnArray", R"J({"uuid": "U", "contexts": "x"})J", "contexts must be an array"},
        {"ContextWithoutPattern",
         R"J({"uuid": "U", "contexts": [{"scope": "source", "completionSetNames": []}]})J",
         "needs \"scope\" and \"pattern\" strings"},
        {"SetNameNotAString",
         R"J({"uuid": "U", "contexts": [{"scope": "s", "pattern": "x", "completionSetNames": [1]}]})J",
         "invalid completionSets entry: must be a string, is a number instead"},
        {"CaptureIndexOfWrongType",
         R"J({"uuid": "U", "contexts": [{"scope": "s", "pattern": "x", "completionSetNames": [], "completionCaptureIndex": [1]}]})J",
         "\"completionCaptureIndex\" must be a group number"},
    };
    for (const BadFile& file : files) {
        KRCapturedLog log;
        // A fresh collection per file keeps an earlier file's uuid from affecting the next.
        KRCodeCompletionCollection fresh;
        const auto path = folder.resourceFolder("bad") / (std::string(file.name) + ".json");
        KRAidsTestFolder::write(path, file.json);
        EXPECT_FALSE(fresh.loadCodeCompletionDefinitionFile(path)) << file.name;
        EXPECT_TRUE(fresh.contexts().empty()) << file.name;
        EXPECT_FALSE(fresh.completionSet("s")) << file.name;
        if (file.logged) {
            EXPECT_EQ(log.count(file.logged), 1u) << file.name;
        }
        // A skipped file does not claim its uuid.
        const auto good = folder.resourceFolder("bad") / "good.json";
        // good.json is written again on every pass with the uuid "U" that most bad files use. It
        // must load, which shows the failed file did not record that uuid.
        KRAidsTestFolder::write(good, R"J({"uuid": "U"})J");
        EXPECT_TRUE(fresh.loadCodeCompletionDefinitionFile(good)) << file.name;
    }
    KRCapturedLog log;
    // A missing file logs "error reading" once, which differs from the "error loading" logged for
    // unparsable JSON.
    EXPECT_FALSE(collection.loadCodeCompletionDefinitionFile(folder.resourceFolder("missing.json")));
    EXPECT_EQ(log.count("error reading"), 1u);
}

TEST_F(KRCodeCompletionCollectionTest, AnEntryWithAnAppendExpandsToASnippet) {
    load("words.json", kWordDefinition);
    const auto set = collection.completionSet("words");
    ASSERT_TRUE(set);
    // The last entry of "words" is the object form of 'print' with its append.
    const KRCodeCompletionEntry& entry = set->entries().back();
    EXPECT_EQ(entry.append, u"($1)");
    // The append is parsed together with the entry string, so "print" + "($1)" expands to
    // "print()". Its tab stop sits at offset 6, with length 0, between the parentheses.
    const KRSnippetExpansion snippet = KRSnippetParser::parse(entry.string + entry.append, {});
    EXPECT_EQ(snippet.text(), u"print()");
    EXPECT_EQ(snippet.rangeOfTabStop(1), (KRRange{6, 0}));
}

// Object entries without their own values take both defaults. Plain strings take defaultAppend but
// keep an empty replace. Values in an object override both defaults.
TEST_F(KRCodeCompletionCollectionTest, DefaultsAndReplacements) {
    load("d.json",
         R"J({"uuid": "D", "completionSets": [{"name": "s", "defaultAppend": "()", "defaultReplace": "r",
        "strings": ["plain", {"string": "object"}, {"string": "own", "append": "[]", "replace": "x"}, ""]}]
})J");
    const auto set = collection.completionSet("s");
    ASSERT_TRUE(set);
    ASSERT_EQ(set->entries().size(), 3u); // the empty string offers nothing
    EXPECT_EQ(set->entries()[0].append, u"()");
    EXPECT_EQ(set->entries()[0].replace, u"");
    EXPECT_EQ(set->entries()[1].append, u"()");
    EXPECT_EQ(set->entries()[1].replace, u"r");
    EXPECT_EQ(set->entries()[2].append, u"[]");
    EXPECT_EQ(set->entries()[2].replace, u"x");
}

} // namespace
} // namespace kr
