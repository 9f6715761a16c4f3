/*
 * Tests for KRSyntaxNode and KRSyntaxProxy: how a grammar dictionary is read into rules whose
 * patterns, repository and expressions are built only on first use; how capture keys are parsed;
 * how the optimizer rewrites the first alternation of plain words into a prefix tree; and how
 * includes resolve through a KRSyntaxDefinitionCollection to repository entries, $self, $base or
 * other grammars. The last tests check that several threads using one grammar first see the same
 * built result and that the stored average match distance is kept as given.
 */
#include "syntax/KRSyntaxDefinitionCollection.h"
#include "syntax/KRSyntaxNode.h"
#include "syntax/KRSyntaxProxy.h"

#include "KRCapturedLog.h"
#include "KRSyntaxTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace kr {
namespace {

using test::dictionaryFromJSON;
using test::KRCapturedLog;

// Whether expression accepts the whole of text.
bool acceptsWhole(const KRRegularExpression& expression, std::string_view text) {
    KRRegexRegion region;
    // matchAt gives the length matched from offset 0, so the text is accepted whole only when that
    // length equals its size.
    return expression.matchAt(text, 0, region) == static_cast<int>(text.size());
}

// Traced: words are sorted ("while|for|if" becomes "for|if|while"), shared prefixes go into
// non-capturing groups, and a word that is a prefix of another makes the rest optional, as in
// "do(?:ne)?"; groups, anchors and inline options around the words are kept.
TEST(KRSyntaxNodeOptimizer, RewritesTheFirstLoneWordAlternationIntoAPrefixTree) {
    struct Case {
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {"(if|in|int)", "(i(?:f|n(?:t)?))"},
        {"break|case|catch|continue", "break|c(?:a(?:se|tch)|ontinue)"},
        {"do|done", "do(?:ne)?"},
        {"\\b(?:while|for|if)\\b", "\\b(?:for|if|while)\\b"},
        {"(b|a)x(d|c)", "(a|b)x(d|c)"},      // only the first alternation
        {"(get-x|get_y)", "(get(?:-x|_y))"}, // hyphen and underscore are word characters
        {"\\b(if|in)\\s", "\\b(i(?:f|n))\\s"},
        {"(?i)(if|in)", "(?i)(i(?:f|n))"},
        {"foo", "foo"},         // no alternation
        {"(a+|b)", "(a+|b)"},   // not plain words
        {"x(a|b)y", "x(a|b)y"}, // words not alone in their group... until the group ends
        {"(a|b", "(a|b"},       // the words run to the end: rewritten in place
        {"[ab]|c", "[ab]|c"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KRSyntaxNode::optimizePattern(c.source), c.expected) << c.source;
    }
}

TEST(KRSyntaxNodeOptimizer, RewrittenExpressionsAcceptExactlyTheSameWords) {
    // A fixed seed makes any failure repeat; words may come out duplicated or as prefixes of each
    // other, which the rewrite must keep equivalent.
    std::mt19937 random(20261213);
    const std::string letters = "abcd-_";
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::string> words;
        // Each round has 2 to 7 words of 1 to 4 characters, drawn from four letters plus - and _.
        const int count = 2 + static_cast<int>(random() % 6);
        for (int i = 0; i < count; ++i) {
            std::string word;
            const int length = 1 + static_cast<int>(random() % 4);
            for (int j = 0; j < length; ++j)
                word += letters[random() % letters.size()];
            words.push_back(word);
        }
        std::string alternation;
        for (const auto& word : words)
            alternation += (alternation.empty() ? "" : "|") + word;
        // The words are wrapped in a capturing group, the form the optimizer rewrites.
        const std::string original = "(" + alternation + ")";
        const std::string rewritten = KRSyntaxNode::optimizePattern(original);
        // Anchored at both ends, so the first alternative that matches cannot end the match early.
        auto before = KRRegularExpression::compile("\\A(?:" + original + ")\\z", KRRegexOptionCaptureGroup);
        auto after = KRRegularExpression::compile("\\A(?:" + rewritten + ")\\z", KRRegexOptionCaptureGroup);
        ASSERT_TRUE(before && after) << rewritten;
        // Every word, every prefix of one, and every word with one more letter.
        std::vector<std::string> probes;
        for (const auto& word : words) {
            for (size_t n = 0; n <= word.size(); ++n)
                probes.push_back(word.substr(0, n));
            for (char c : letters)
                probes.push_back(word + c);
        }
        for (const auto& probe : probes) {
            EXPECT_EQ(acceptsWhole(*before, probe), acceptsWhole(*after, probe))
                << original << " vs " << rewritten << " on '" << probe << "'";
        }
    }
}

// The two words beginning with U+20000 share that whole character as their prefix, while U+20001
// stays a separate alternative.
TEST(KRSyntaxNodeOptimizer, CharactersOutsideTheBasicPlaneStayWhole) {
    // Two words sharing the high surrogate of their first character must not be split inside it.
    const std::string source = "(\U00020000x|\U00020000y|\U00020001)";
    const std::string rewritten = KRSyntaxNode::optimizePattern(source);
    EXPECT_EQ(rewritten, "(\U00020000(?:x|y)|\U00020001)");
    auto expression = KRRegularExpression::compile(rewritten, KRRegexOptionCaptureGroup);
    ASSERT_TRUE(expression);
    EXPECT_TRUE(acceptsWhole(*expression, "\U00020000y"));
    // U+20001 followed by y is rejected, so only that character's own word is accepted.
    EXPECT_FALSE(acceptsWhole(*expression, "\U00020001y"));
}

// Building the root reads only the top-level keys; patterns and repository stay unbuilt until
// asked for.
TEST(KRSyntaxNode, ReadsTheDictionaryAndBuildsNestedRulesOnlyWhenAsked) {
    KRSyntaxDefinitionCollection collection;
    KRSyntaxNode* root = collection.addSyntaxDefinition(dictionaryFromJSON(R"({
        "scopeName": "source.test", "uuid": "U-1", "fileTypes": ["tst", 7, "TEST"], "name": 3,
        "patterns": [
            {"match": "\\b(if|in|int)\\b", "name": "keyword.control.test"},
            "not a rule",
            {"include": "#strings", "match": "ignored"},
            {"match": "x", "disabled": "1"},
            {"match": "y", "disabled": 2},
            {"begin": "/\\*", "end": "\\*/", "name": "comment.block.test", "applyEndPatternLast": "YES",
             "beginCaptures": {"0": {"name": "punctuation.definition.comment.test"}}}
        ],
        "repository": {"strings": {"begin": "\"", "end": "\"", "contentName": "string.test"}, "odd": 5}
    })"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->rootSyntaxNode(), root);
    EXPECT_EQ(root->scopeName(), "source.test");
    EXPECT_EQ(root->uuid(), "U-1");
    // A name that is not text reads as absent, and file types that are not text are dropped, as 7
    // is here.
    EXPECT_EQ(root->name(), std::nullopt); // not text
    EXPECT_EQ(root->fileTypes(), (std::vector<std::string>{"tst", "TEST"}));
    EXPECT_FALSE(root->didParsePatterns());
    EXPECT_FALSE(root->didParseRepository());

    const auto* patterns = root->patterns();
    ASSERT_NE(patterns, nullptr);
    // Six entries become four: the string entry and the rule disabled with "1" go, while the rule
    // with disabled 2 stays, as pattern 2 shows.
    ASSERT_EQ(patterns->size(), 4u); // the text entry and the disabled one are gone
    EXPECT_TRUE(root->didParsePatterns());

    KRSyntaxNode* keyword = (*patterns)[0]->node();
    EXPECT_EQ(keyword->rootSyntaxNode(), root);
    // The match expression is compiled only when match() is first called, and its pattern is the
    // optimizer's rewrite.
    EXPECT_FALSE(keyword->didCompileExpressions());
    ASSERT_NE(keyword->match(), nullptr);
    EXPECT_EQ(keyword->match()->pattern(), "\\b(i(?:f|n(?:t)?))\\b");
    EXPECT_EQ(keyword->begin(), nullptr);

    // An entry with include is a proxy even when it also has a match.
    auto* include = dynamic_cast<KRSyntaxProxy*>((*patterns)[1].get());
    ASSERT_NE(include, nullptr);
    EXPECT_EQ(include->includeString(), "#strings");
    EXPECT_EQ(include->node()->contentName(), "string.test");

    EXPECT_EQ((*patterns)[2]->node()->matchString(), "y");

    KRSyntaxNode* comment = (*patterns)[3]->node();
    // The string "YES" reads as true.
    EXPECT_TRUE(comment->applyEndPatternLast());
    EXPECT_EQ(comment->end(), "\\*/");
    ASSERT_NE(comment->beginCaptures(), nullptr);
    EXPECT_EQ(comment->captures(), nullptr);
    EXPECT_EQ(comment->patterns(), nullptr);

    // A repository value that is not a dictionary is an empty rule.
    ASSERT_NE(root->repository(), nullptr);
    KRSyntaxNode* odd = root->repository()->at("odd")->node();
    EXPECT_EQ(odd->matchString(), std::nullopt);
    EXPECT_EQ(odd->patterns(), nullptr);
}

// A key that starts with a digit is an index, so "2x" gives 2, while "-3" and "name" keep their
// text as names; the non-dictionary value under "4" is dropped, and the results come in key order.
TEST(KRSyntaxNode, CaptureKeysWithALeadingNumberAreIndexesAndOthersAreNames) {
    const KRValue::Dictionary keys{
        {"1", KRValue::Dictionary{{"name", "one"}}},      {"2x", KRValue::Dictionary{{"name", "two"}}},
        {"0", KRValue::Dictionary{{"name", "whole"}}},    {"-3", KRValue::Dictionary{}},
        {"name", KRValue::Dictionary{{"name", "named"}}}, {"4", "not a dictionary"},
    };
    auto captures = KRSyntaxNode::parseCaptures(&keys);
    ASSERT_TRUE(captures);
    std::vector<KRSyntaxNodeCapture> expected = {
        {KRNotFound, "-3", std::nullopt, nullptr, false},
        {0, "", "whole", nullptr, false},
        {1, "", "one", nullptr, false},
        {2, "", "two", nullptr, false},
        {KRNotFound, "name", "named", nullptr, false},
    };
    EXPECT_EQ(*captures, expected);
    const KRValue::Dictionary useless{{"1", 5}};
    // When no entry is usable, as with a number under "1", or when there is no dictionary, the
    // result is absent.
    EXPECT_EQ(KRSyntaxNode::parseCaptures(&useless), std::nullopt);
    EXPECT_EQ(KRSyntaxNode::parseCaptures(nullptr), std::nullopt);
}

TEST(KRSyntaxNode, AnExpressionThatDoesNotCompileIsLoggedAndLeftOut) {
    KRCapturedLog log;
    // A node built directly from a dictionary, with no parent or collection, still compiles its
    // expressions.
    KRSyntaxNode node(dictionaryFromJSON(R"({"match": "(unclosed", "begin": "ok"})"), nullptr, nullptr);
    // The failing match is logged with its pattern and error and becomes null, while begin still
    // compiles.
    EXPECT_EQ(node.match(), nullptr);
    EXPECT_NE(node.begin(), nullptr);
    EXPECT_EQ(log.count("compiling expression (unclosed"), 1u);
    EXPECT_EQ(log.count("error '"), 1u);
}

class KRSyntaxProxyTest : public ::testing::Test {
protected:
    KRSyntaxDefinitionCollection collection;
};

// An include can name a repository entry, the grammar itself, another grammar by scope, or an
// entry of another grammar; a chain of includes resolves to the rule at its end.
TEST_F(KRSyntaxProxyTest, IncludesResolveToRepositorySelfAndOtherGrammars) {
    KRSyntaxNode* other = collection.addSyntaxDefinition(
        dictionaryFromJSON(R"({"scopeName": "source.other", "repository": {"rule": {"match": "o"}}})"));
    KRSyntaxNode* root = collection.addSyntaxDefinition(dictionaryFromJSON(R"({
        "scopeName": "source.main",
        "patterns": [{"include": "#rule"}, {"include": "$self"}, {"include": "source.other"},
                     {"include": "source.other#rule"}, {"include": "#chain"}, {"include": "source.other#none"},
                     {"include": "source.none#rule"}],
        "repository": {"rule": {"match": "r"}, "chain": {"include": "#rule"}}
    })"));
    const auto& patterns = *root->patterns();
    EXPECT_EQ(patterns[0]->node(), root->repository()->at("rule")->node());
    EXPECT_EQ(patterns[1]->node(), root);
    EXPECT_EQ(patterns[2]->node(), other);
    // The log is captured only from here, so just the warnings of the two failing includes below
    // are counted.
    KRCapturedLog log;
    // Another grammar's repository entry; an entry or grammar that does not exist resolves to nothing.
    EXPECT_EQ(patterns[3]->node(), other->repository()->at("rule")->node());
    EXPECT_EQ(patterns[4]->node(), root->repository()->at("rule")->node());
    EXPECT_EQ(patterns[5]->node(), nullptr);
    EXPECT_EQ(patterns[6]->node(), nullptr);
    EXPECT_EQ(log.count("Warning: proxied object source.other#none not found"), 1u);
    EXPECT_EQ(log.count("Warning: proxied object source.none#rule not found"), 1u);
    // The description names the rule the chain resolved to.
    EXPECT_EQ(patterns[4]->description(), "<KRSyntaxProxy: <KRSyntaxNode r>>");
}

// A failed lookup is not remembered, so each call searches again and warns again.
TEST_F(KRSyntaxProxyTest, AMissingRepositoryEntryWarnsOnEveryUseAndNeverResolves) {
    KRSyntaxNode* root = collection.addSyntaxDefinition(
        dictionaryFromJSON(R"({"scopeName": "source.main", "patterns": [{"include": "#missing"}]})"));
    KRCapturedLog log;
    KRSyntaxRule* include = (*root->patterns())[0].get();
    EXPECT_EQ(include->node(), nullptr);
    EXPECT_EQ(include->node(), nullptr);
    EXPECT_EQ(log.count("Warning: proxied object #missing not found"), 2u);
}

// $base resolves to the collection's current base node at each call, not to the grammar that holds
// the include.
TEST_F(KRSyntaxProxyTest, BaseResolvesToTheGrammarBeingParsedEachTime) {
    KRSyntaxNode* embedded = collection.addSyntaxDefinition(
        dictionaryFromJSON(R"({"scopeName": "source.embedded", "patterns": [{"include": "$base"}]})"));
    KRSyntaxNode* html = collection.addSyntaxDefinition(
        dictionaryFromJSON(R"({"scopeName": "text.html", "patterns": [{"include": "source.embedded"}]})"));
    KRSyntaxNode* markdown =
        collection.addSyntaxDefinition(dictionaryFromJSON(R"({"scopeName": "text.md"})"));
    KRSyntaxRule* base = (*embedded->patterns())[0].get();

    collection.setCurrentBaseNode(html);
    EXPECT_EQ((*html->patterns())[0]->node(), embedded);
    EXPECT_EQ(base->node(), html); // not the grammar that holds the include
    EXPECT_TRUE(static_cast<KRSyntaxProxy*>(base)->includeBase());
    collection.setCurrentBaseNode(markdown);
    EXPECT_EQ(base->node(), markdown);
}

// #a and #b include each other, so resolving either resolves to nothing and logs the loop.
TEST_F(KRSyntaxProxyTest, IncludesThatLeadToEachOtherResolveToNone) {
    KRSyntaxNode* root = collection.addSyntaxDefinition(dictionaryFromJSON(R"({
        "scopeName": "source.loop", "patterns": [{"include": "#a"}],
        "repository": {"a": {"include": "#b"}, "b": {"include": "#a"}}
    })"));
    KRCapturedLog log;
    EXPECT_EQ((*root->patterns())[0]->node(), nullptr);
    EXPECT_GE(log.count("leads back to itself"), 1u);
}

// Each round uses a fresh collection so the first, concurrent use of patterns() and of the
// expressions is raced again.
TEST(KRSyntaxNode, ManyThreadsBuildingOneGrammarSeeOneResult) {
    for (int round = 0; round < 20; ++round) {
        KRSyntaxDefinitionCollection collection;
        KRSyntaxNode* root = collection.addSyntaxDefinition(dictionaryFromJSON(R"({
            "scopeName": "source.threads",
            "patterns": [{"match": "\\b(alpha|beta|gamma)\\b"}, {"include": "#r"}],
            "repository": {"r": {"begin": "a", "end": "b"}}
        })"));
        std::vector<const void*> seen(8);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            // Each thread writes only its own slot, and the slots are read only after every thread
            // is joined.
            threads.emplace_back([&, t] {
                const auto* patterns = root->patterns();
                const KRRegularExpression* match = (*patterns)[0]->node()->match();
                const KRRegularExpression* begin = (*patterns)[1]->node()->begin();
                // A slot holds the match pointer only when both expressions were built, so a
                // missing one makes the comparison fail.
                seen[t] = match && begin ? static_cast<const void*>(match) : nullptr;
            });
        }
        for (auto& thread : threads)
            thread.join();
        for (const void* value : seen)
            EXPECT_EQ(value, seen[0]);
        EXPECT_NE(seen[0], nullptr);
    }
}

TEST(KRSyntaxNode, AverageMatchDistanceStartsEmptyAndKeepsWhatTheParserStores) {
    // A node built from an empty dictionary starts with a zero distance and zero count; the
    // setter's value is returned as given.
    KRSyntaxNode node({}, nullptr, nullptr);
    EXPECT_EQ(node.averageMatchDistance(), (KRAverageMatchDistance{0, 0}));
    node.setAverageMatchDistance({12.5f, 3});
    EXPECT_EQ(node.averageMatchDistance(), (KRAverageMatchDistance{12.5f, 3}));
}

} // namespace
} // namespace kr
