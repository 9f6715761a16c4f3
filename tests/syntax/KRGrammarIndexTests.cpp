// Grammars registered from a bundle folder's index and read whole on first use, and every way the index
// can fail to describe the files, which must end in reading them, never in wrong scopes.
#include "syntax/KRGrammarIndex.h"
#include "syntax/KRSyntaxDefinitionCollection.h"
#include "syntax/KRSyntaxParser.h"
#include "syntax/KRSyntaxParserStackEntry.h"

#include "KRCapturedLog.h"
#include "KRSyntaxParserTestSupport.h"
#include "KRSyntaxTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <random>
#include <thread>

namespace kr {
namespace {

namespace fs = std::filesystem;
using test::KRCapturedLog;
using test::KRLineListDataSource;
using test::KRSyntaxParserRecorder;
using test::splitLines;

// The host takes a rule from its repository, another grammar by include, its own injection and an injection
// grammar's rules; the guest and the injection grammar are reached only through the host.
constexpr const char* kHost = R"({"scopeName": "source.host", "name": "Host", "fileTypes": ["host"],
    "patterns": [{"include": "#word"}, {"include": "source.guest"}, {"begin": "#", "end": "$", "name": "comment"}],
    "repository": {"word": {"match": "\\bkey\\b", "name": "keyword.host"}},
    "injections": {"L:comment": {"patterns": [{"match": "NOTE", "name": "keyword.note"}]}}})";
// Reached only through the host's include of source.guest; its `@\w+` rule is what turns "@x" into
// entity.guest[@x].
constexpr const char* kGuest =
    R"({"scopeName": "source.guest", "patterns": [{"match": "@\\w+", "name": "entity.guest"}]})";
constexpr const char* kTodo =
    R"({"scopeName": "text.todo", "injectTo": ["source.host"], "injectionSelector": "L:comment",
    "patterns": [{"match": "TODO", "name": "keyword.todo"}]})";
constexpr const char* kText = "key @x # TODO NOTE\n";
// The recorder's form of kText: each scope is written as name[text], and the inner matches are
// nested inside the comment that holds them.
constexpr const char* kMarked =
    "keyword.host[key] entity.guest[@x] comment[# keyword.todo[TODO] keyword.note[NOTE]]\n";

// Each test gets its own temporary folder holding three bundles, each with an info.plist that
// carries a uuid and one grammar under Syntaxes; SetUp writes no index, so each test writes or
// breaks one itself.
class KRGrammarIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // The random suffix keeps test processes running at the same time from sharing or removing
        // one another's folder.
        folder = fs::temp_directory_path() / ("quillomat-grammar-index-" + std::to_string(random()));
        bundle("Host", "H1", "host.json", kHost);
        bundle("Guest", "G1", "guest.json", kGuest);
        bundle("Todo", "T1", "todo.json", kTodo);
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(folder, ignored);
    }

    static void write(const fs::path& path, std::string_view text) {
        fs::create_directories(path.parent_path());
        // Truncating and writing bytes unchanged makes a rewrite replace the whole file, so its
        // size is exactly the length of text, which the same-size case below relies on.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    void bundle(const std::string& name, const std::string& uuid, const std::string& file,
                std::string_view grammar) {
        write(folder / name / "info.plist", "{\"uuid\": \"" + uuid + "\"}");
        write(folder / name / "Syntaxes" / file, grammar);
    }
    fs::path hostFile() const { return folder / "Host" / "Syntaxes" / "host.json"; }
    fs::path indexFile() const { return folder / std::string(KRGrammarIndex::fileName); }
    // The index text is built from the files as they are at the time of the call, so each case
    // writes it first and changes the files afterwards to make it stale.
    void writeIndex() const { write(indexFile(), KRGrammarIndex::indexText(folder)); }

    // A new collection on each call, so no grammar read by an earlier load or parse counts as read
    // here.
    std::unique_ptr<KRSyntaxDefinitionCollection> load() const {
        auto collection = std::make_unique<KRSyntaxDefinitionCollection>();
        collection->loadBundlesFromBasePath(folder);
        return collection;
    }
    // Parsing from root's initial stack is what makes a grammar be read in full; the return value
    // is the recorder's marked text.
    static std::string marked(KRSyntaxNode* root, std::string_view text = kText) {
        KRSyntaxParserRecorder recorder;
        KRLineListDataSource source(splitLines(text));
        KRSyntaxParser parser;
        parser.setDelegate(&recorder);
        parser.setDataSource(&source);
        parser.continueParsingWithStack(KRSyntaxParserStackEntry::initialStack(root));
        return recorder.markedText();
    }
    // The scope names, in the collection's order, of the grammars that have been read whole rather
    // than only registered from their summaries.
    static std::vector<std::string> loaded(const KRSyntaxDefinitionCollection& collection) {
        std::vector<std::string> scopes;
        for (const auto& [scope, root] : collection.syntaxDefinitions())
            if (root->didLoadGrammar()) scopes.push_back(scope);
        return scopes;
    }

    fs::path folder;
};

TEST_F(KRGrammarIndexTest, IndexedGrammarsAreReadWholeOnlyWhenAFileOrAnotherGrammarUsesThem) {
    writeIndex();
    KRCapturedLog log;
    auto collection = load();
    // All three grammars are registered from the index, yet none of them has been read.
    ASSERT_EQ(collection->syntaxDefinitions().size(), 3u);
    EXPECT_EQ(loaded(*collection), std::vector<std::string>{});
    // What choosing a grammar asks is answered from the summaries.
    KRSyntaxNode* host = collection->guessSyntaxNodeForFile("a.host");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->name(), "Host");
    KRSyntaxNode* todo = collection->rootSyntaxNodeForScopeName("text.todo");
    // Both the injection lookup and the selector come from the summaries, as the unchanged empty
    // list below confirms.
    EXPECT_EQ(collection->injectionGrammarsFor("source.host"), std::vector<KRSyntaxNode*>{todo});
    EXPECT_EQ(todo->injectionSelector(), "L:comment");
    EXPECT_EQ(loaded(*collection), std::vector<std::string>{});

    // Parsing the host reads it, the grammar it includes and the one injected into it.
    EXPECT_EQ(marked(host), kMarked);
    EXPECT_EQ(loaded(*collection), (std::vector<std::string>{"source.guest", "source.host", "text.todo"}));
    // No complaint about the index and no read error: the index was trusted from start to finish.
    EXPECT_EQ(log.count("grammar index"), 0u);
    EXPECT_EQ(log.count("error"), 0u);
}

// Every case begins with a correct index and then breaks it or the files; in each one the host
// must still parse as the file on disk says, and all three grammars must stay registered.
TEST_F(KRGrammarIndexTest, AnIndexThatNoLongerDescribesTheFilesIsNotBelieved) {
    const auto hostNaming = [](std::string_view keyword) {
        std::string text = kHost;
        // 12 is the length of "keyword.host"; "keyword.hosted" makes the file 2 bytes longer,
        // while "keyword.hose" keeps its size.
        return text.replace(text.find("keyword.host"), 12, keyword);
    };
    // log is a text expected exactly once among the captured lines, or null when no line is
    // checked; loadedAtStart lists the grammars already read whole by load, before any parse.
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* log;
        const char* expected;
        std::vector<std::string> loadedAtStart;
    };
    // When the index is missing or rejected as a whole, load reads every grammar at once.
    const std::vector<std::string> all = {"source.guest", "source.host", "text.todo"};
    const std::vector<Case> cases = {
        {"no index", [&] { fs::remove(indexFile()); }, nullptr, kMarked, all},
        {"not JSON", [&] { write(indexFile(), "{\"version\": 1, \"gram"); }, "ignoring the grammar index",
         kMarked, all},
        {"another version", [&] { write(indexFile(), R"({"version": 2, "grammars": {}})"); },
         "not an index of this version", kMarked, all},
        {"no grammars", [&] { write(indexFile(), R"({"version": 1})"); }, "no grammars", kMarked, all},
        {"a size as text",
         [&] {
             // A size given as a string rather than a number makes this entry malformed.
             write(indexFile(), R"({"version": 1, "grammars": {"Host/Syntaxes/host.json":
                 {"size": "12", "modified": 1, "summary": {"scopeName": "source.host"}}}})");
         },
         "malformed entry for Host/Syntaxes/host.json", kMarked, all},
        {"a summary that is a list",
         [&] {
             // A summary must be an object; a list here is malformed as well.
             write(indexFile(), R"({"version": 1, "grammars": {"Host/Syntaxes/host.json":
                 {"size": 1, "modified": 1, "summary": []}}})");
         },
         "malformed entry", kMarked, all},
        {"the host rewritten",
         [&] { write(hostFile(), hostNaming("keyword.hosted")); },
         "the grammar index is out of date for",
         "keyword.hosted[key] entity.guest[@x] comment[# keyword.todo[TODO] keyword.note[NOTE]]\n",
         {"source.host"}},
        // Size and time cannot tell this one apart: its rules are still read as the file is now, and the
        // change of its summary is logged.
        {"the host rewritten keeping its size and time",
         [&] {
             // Restoring the old write time and keeping the length ("hose" for "host", "Hose" for
             // "Host") leaves size and time as the index recorded them, so nothing is read at
             // load.
             const auto time = fs::last_write_time(hostFile());
             std::string text = hostNaming("keyword.hose");
             write(hostFile(), text.replace(text.find("\"Host\""), 6, "\"Hose\""));
             fs::last_write_time(hostFile(), time);
         },
         "changed after the grammar index was made",
         "keyword.hose[key] entity.guest[@x] comment[# keyword.todo[TODO] keyword.note[NOTE]]\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case changes the host file or the index, so both are restored before the next case
        // starts.
        write(hostFile(), kHost);
        writeIndex();
        c.change();
        KRCapturedLog log;
        auto collection = load();
        EXPECT_EQ(loaded(*collection), c.loadedAtStart);
        KRSyntaxNode* host = collection->rootSyntaxNodeForScopeName("source.host");
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(marked(host), c.expected);
        if (c.log) {
            EXPECT_EQ(log.count(c.log), 1u) << testing::PrintToString(log.lines());
        }
        // However the index fails, the collection still holds the same three grammars.
        EXPECT_EQ(collection->syntaxDefinitions().size(), 3u);
    }
}

// The file disappears after load, so the guest is registered from the index but reading it on
// first use fails; "@x" stays unscoped, one error is logged, and the host and injection still
// work.
TEST_F(KRGrammarIndexTest, AGrammarFileGoneBeforeItsFirstUseLeavesTheGrammarWithoutRules) {
    writeIndex();
    auto collection = load();
    fs::remove(folder / "Guest" / "Syntaxes" / "guest.json");
    KRCapturedLog log;
    EXPECT_EQ(marked(collection->rootSyntaxNodeForScopeName("source.host")),
              "keyword.host[key] @x comment[# keyword.todo[TODO] keyword.note[NOTE]]\n");
    EXPECT_EQ(log.count("error reading " + (folder / "Guest" / "Syntaxes" / "guest.json").string()), 1u);
}

// Twenty rounds, each with a fresh collection whose host has not yet been read, give the two
// threads repeated chances to trigger the first read at the same moment.
TEST_F(KRGrammarIndexTest, ThreadsUsingAGrammarFirstAtOnceReadItOnceAndAgree) {
    writeIndex();
    for (int round = 0; round < 20; ++round) {
        auto collection = load();
        KRSyntaxNode* host = collection->rootSyntaxNodeForScopeName("source.host");
        std::string results[2];
        // The latch releases both threads together, so both parse calls can reach the unread
        // grammar at the same time.
        std::latch start(2);
        std::vector<std::thread> threads;
        for (std::string& result : results) {
            // Each lambda captures its own element of results by reference, so the two threads
            // write to different strings.
            threads.emplace_back([&] {
                start.arrive_and_wait();
                result = marked(host);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(results[0], kMarked);
        EXPECT_EQ(results[1], kMarked);
    }
}

// The summary keeps every key, but patterns, repository and injections lose their rules and become
// empty containers of the same kind; captures are not treated as rules and are kept whole.
TEST(KRGrammarIndexSummaryTest, KeepsEverythingButTheRulesWhosePresenceItKeeps) {
    const KRValue::Dictionary grammar = test::dictionaryFromJSON(
        R"({"scopeName": "s", "fileTypes": ["a"], "firstLineMatch": "^#!", "patterns": [{"match": "x"}],
            "repository": {"r": {"match": "y"}}, "injections": {"L:c": {"match": "z"}}, "captures": {"0": {"name": "n"}}})");
    EXPECT_EQ(KRGrammarIndex::summaryOf(grammar),
              test::dictionaryFromJSON(R"({"scopeName": "s", "fileTypes": ["a"], "firstLineMatch": "^#!",
                  "patterns": [], "repository": {}, "injections": {}, "captures": {"0": {"name": "n"}}})"));
    // Rules of the wrong type are ignored by the rule as much as left out here.
    EXPECT_EQ(KRGrammarIndex::summaryOf(
                  test::dictionaryFromJSON(R"({"scopeName": "s", "patterns": {}, "repository": []})")),
              test::dictionaryFromJSON(R"({"scopeName": "s"})"));
}

} // namespace
} // namespace kr
