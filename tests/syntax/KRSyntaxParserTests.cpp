/*
 * Tests KRSyntaxParser by building grammars from JSON into a KRSyntaxDefinitionCollection and
 * running a parser over lines that KRLineListDataSource feeds it. KRSyntaxParserRecorder keeps
 * what the parser reports, and most tests compare its marked text with an expected string. The
 * parse helper covers all lines in one run, while parseLineByLine starts one run per line from the
 * stack the previous line ended with, and many tests require the two to agree. Every test runs
 * twice through INSTANTIATE_TEST_SUITE_P, once with the default long-line length and once with 0.
 * Before each run the collection's current base node is set, and some tests capture the log
 * through KRCapturedLog to count messages.
 */
#include "foundation/KRLog.h"
#include "syntax/KRSyntaxDefinitionCollection.h"
#include "syntax/KRSyntaxParser.h"
#include "syntax/KRSyntaxParserStackEntry.h"

#include "KRSyntaxParserTestSupport.h"
#include "KRSyntaxTestSupport.h"

#include "KRCapturedLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>

namespace kr {
namespace {

using test::dictionaryFromJSON;
using test::KRLineListDataSource;
using test::KRSyntaxParserRecorder;
using test::splitLines;

using LogLines = test::KRCapturedLog;

// Counts the entries above the empty bottom by popping until the stack is null or empty, so a null
// stack gives 0. The grammar's first stack counts 1, which is what the tests below expect after a
// line that opens nothing.
size_t depth(const KRSyntaxParserStack::Ref& stack) {
    size_t n = 0;
    for (const KRSyntaxParserStack* s = stack.get(); s && !s->isEmpty(); s = s->pop().get())
        ++n;
    return n;
}

// One table row: a name for SCOPED_TRACE, the grammar JSON, the input text and the marked text
// that KRSyntaxParserRecorder::markedText is expected to return.
struct Case {
    const char* name;
    const char* grammar;
    const char* input;
    const char* expected;
};

// Every case runs twice: with the rules of a context searched together (lines up to the long-line length)
// and rule by rule in chunks (every line counted long), which must find the same matches.
class KRSyntaxParserTest : public ::testing::TestWithParam<size_t> {
protected:
    // A fresh collection comes with each test, since gtest builds a new fixture for every test.
    // Grammars added during a test stay in it, so a later include by scope name, or a grammar that
    // injects into one by name, can find them.
    KRSyntaxDefinitionCollection collection;

    // Adds the JSON as a grammar and returns its root node. A null root is a non-fatal failure
    // that also prints the JSON, but the null is still returned to the caller.
    KRSyntaxNode* grammar(std::string_view json) {
        KRSyntaxNode* root = collection.addSyntaxDefinition(dictionaryFromJSON(json));
        EXPECT_NE(root, nullptr) << json;
        return root;
    }

    // One run over all lines of text, from the grammar's first stack.
    KRSyntaxParserRecorder parse(KRSyntaxNode* root, std::string_view text) {
        // Sets what "$base" stands for during this run, and several tests below depend on it. Here
        // the grammar being parsed is its own base.
        collection.setCurrentBaseNode(root);
        KRSyntaxParserRecorder recorder;
        KRLineListDataSource source(splitLines(text));
        KRSyntaxParser parser;
        // The suite's parameter: 0 counts every line as long, so rules are searched one by one in
        // chunks, while the default length lets ordinary lines search a context's rules together.
        parser.setLongLineLength(GetParam());
        parser.setDelegate(&recorder);
        parser.setDataSource(&source);
        // Parses from the grammar's first stack until the data source returns nullopt. The
        // recorder is returned by value and keeps each line's end stack as a shared reference.
        parser.continueParsingWithStack(KRSyntaxParserStackEntry::initialStack(root));
        return recorder;
    }

    // One run per line, each resumed from the stack the line before ended with, as the highlighter does.
    KRSyntaxParserRecorder parseLineByLine(KRSyntaxNode* root, std::string_view text, bool parserPerLine) {
        collection.setCurrentBaseNode(root);
        KRSyntaxParserRecorder recorder;
        // Held through a unique_ptr so that it can be swapped for a fresh parser before each line
        // when parserPerLine is set.
        auto parser = std::make_unique<KRSyntaxParser>();
        KRSyntaxParserStack::Ref stack = KRSyntaxParserStackEntry::initialStack(root);
        for (const std::u16string& line : splitLines(text)) {
            // With a parser of its own per line, only the stack handed over and the shared
            // collection link one line to the next.
            if (parserPerLine) parser = std::make_unique<KRSyntaxParser>();
            parser->setLongLineLength(GetParam());
            // A source of exactly one line, so each run reports one line and then stops.
            KRLineListDataSource source({line});
            // Delegate and source are set again on every pass, because the parser may be new and
            // the source is a new local each time.
            parser->setDelegate(&recorder);
            parser->setDataSource(&source);
            // Resumes from the previous line's end stack; the first line starts from the grammar's
            // first stack.
            parser->continueParsingWithStack(stack);
            // The stack this run's only line ended with becomes the start of the next run. This
            // relies on the run having reported the line, which splitLines guarantees for every
            // line it returns.
            stack = recorder.lines.back().stack;
        }
        return recorder;
    }

    // Adds the grammar to the collection and returns the marked text of one whole run over the
    // text.
    std::string marked(std::string_view json, std::string_view text) {
        return parse(grammar(json), text).markedText();
    }

    // Every case adds its own grammar to the fixture's collection and is checked on its own, so
    // one failing case does not stop the rest.
    void expectCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            // Names the case in any failure message from the expectation below.
            SCOPED_TRACE(c.name);
            EXPECT_EQ(marked(c.grammar, c.input), c.expected);
        }
    }
};

// ---------------------------------------------------------------------------------------------------------
// Which match wins

TEST_P(KRSyntaxParserTest, TheEarliestMatchWinsAndOnEqualStartsTheFirstListedRule) {
    // In "keyword listed first" both rules start at offset 2 and the match rule wins by list
    // order; in "earlier start beats list order" "a" at 0 beats "b" at 1 although listed second.
    // In the tie beyond the first chunk both "x+" and "xx" start at offset 10 and "xs", listed
    // first, wins. In the last case the included "a" ties with "ab" at 0 and wins by the include's
    // place, after which "ab" cannot match at 1.
    const std::vector<Case> cases = {
        {"keyword listed first",
         R"~({"scopeName": "source.a", "patterns": [{"match": "if", "name": "kw"},
             {"begin": "i", "end": "f", "name": "str"}]})~",
         "x if\n", "x kw[if]\n"},
        {"region listed first",
         R"~({"scopeName": "source.b", "patterns": [{"begin": "i", "end": "f", "name": "str"},
             {"match": "if", "name": "kw"}]})~",
         "x if\n", "x str[if]\n"},
        {"earlier start beats list order",
         R"~({"scopeName": "source.c", "patterns": [{"match": "b", "name": "second"},
             {"match": "a", "name": "first"}]})~",
         "ab\n", "first[a]second[b]\n"},
        {"a tie beyond the first chunk",
         R"~({"scopeName": "source.d", "patterns": [{"match": "x+", "name": "xs"}, {"match": "xx", "name": "pair"}]})~",
         "..........xx\n", "..........xs[xx]\n"},
        {"a rule inside an included container keeps its place in the list",
         R"~({"scopeName": "source.e", "patterns": [{"include": "#group"}, {"match": "ab", "name": "later"}],
             "repository": {"group": {"patterns": [{"match": "a", "name": "inner"}]}}})~",
         "ab\n", "inner[a]b\n"},
    };
    // Runs the table under the current long-line length.
    expectCases(cases);
}

// A line is searched only with the rules whose texts it holds: lines holding different ones follow each
// other, and the rules left keep their order.
TEST_P(KRSyntaxParserTest, RulesALineCannotMatchAreLeftOutAndTheRestKeepTheirOrder) {
    // Rules with different literal texts: "y i f" holds no "if" so only the region opens, "foofoo"
    // fails the word boundaries of foo, "(?i)" lets "CSS`" match tag, "none" matches nothing, and
    // in "i f if" the region runs from "i" to the first "f".
    const char* grammar = R"~({"scopeName": "source.a", "patterns": [{"match": "if", "name": "kw"},
        {"begin": "i", "end": "f", "name": "str"}, {"match": "\\bfoo\\b", "name": "foo"},
        {"match": "ba+r", "name": "bar"}, {"match": "(?i)css`", "name": "tag"}]})~";
    // Lines holding different sets of these texts alternate and come back, so the expected names
    // would show any line that was searched with the wrong set of rules.
    EXPECT_EQ(marked(grammar, "x if foo\n"
                              "y i f\n"
                              "baar if\n"
                              "foofoo if CSS`\n"
                              "x if foo\n"
                              "none\n"
                              "i f if\n"),
              "x kw[if] foo[foo]\n"
              "y str[i f]\n"
              "bar[baar] kw[if]\n"
              "foofoo kw[if] tag[CSS`]\n"
              "x kw[if] foo[foo]\n"
              "none\n"
              "str[i f] kw[if]\n");
}

// Lines that leave out more combinations of rules than a context keeps narrowed sets for, and come back to
// earlier ones: a set dropped or reused for the wrong combination shows as a wrong or missing name. The
// first rule ties with "w1" where "w1w2" stands, and wins only in the lines that hold it.
TEST_P(KRSyntaxParserTest, ManyCombinationsOfRulesLeftOutKeepTheirOwnSets) {
    // The "pair" rule comes first and ties with "w1" wherever "w1w2" stands, followed by six rules
    // "w0".."w5" named "r0".."r5".
    std::string grammar = R"~({"scopeName": "source.a", "patterns": [{"match": "w1w2", "name": "pair"})~";
    for (int rule = 0; rule < 6; ++rule) {
        const std::string number = std::to_string(rule);
        grammar += R"~(, {"match": "w)~" + number + R"~(", "name": "r)~" + number + R"~("})~";
    }
    grammar += "]}";
    std::string text, expected;
    // 40 combinations, then the first ten again, which the sets made since have pushed out.
    for (int n = 0; n < 50; ++n) {
        // Since 37 is odd it has an inverse modulo 64, so n from 0 to 39 gives 40 different
        // six-bit masks, and n from 40 to 49 repeats the masks of 0 to 9. For example n = 1 gives
        // 37 = 0b100101 (rules 0, 2 and 5) and n = 2 gives 74 % 64 = 10 = 0b001010 (rules 1 and
        // 3).
        const int combination = (n % 40) * 37 % 64;
        for (int rule = 0; rule < 6; ++rule) {
            // Shift binds tighter than bitwise and, so this tests bit rule of the mask.
            if (!(combination >> rule & 1)) continue;
            const std::string word = "w" + std::to_string(rule);
            // On every third line holding both rule 1 and rule 2, "w1" is written as "w1w2", and
            // rule 2 still adds its own "w2". For n = 3 the mask is 111 % 64 = 47, giving "w0 w1w2
            // w2 w3 w5 x", where "pair" wins the tie with "w1".
            const bool pair = rule == 1 && (combination & 4) && n % 3 == 0;
            text += pair ? "w1w2 " : word + " ";
            expected += pair ? "pair[w1w2] " : "r" + std::to_string(rule) + "[" + word + "] ";
        }
        // The trailing "x" matches no rule, and it keeps every line non-empty even when the mask
        // is 0.
        text += "x\n";
        expected += "x\n";
    }
    EXPECT_EQ(marked(grammar, text), expected);
}

// Inside "tag", after "<a" both the end ">" and the nested ">>" start at offset 2.
TEST_P(KRSyntaxParserTest, TheEndWinsATieUnlessItIsAppliedLast) {
    // With the end applied first it closes the tag at offset 3 and ">b>" stays plain; with
    // applyEndPatternLast, given as the number 1 or the string "1", ">>" wins the tie, but an end
    // at 2 still beats ">>" at 4. In the last case the empty end "(?=;)" and the nested begin ";"
    // both stand at offset 2, the end wins, and ";b)" is left outside.
    const std::vector<Case> cases = {
        {"end wins",
         R"~({"scopeName": "source.a", "patterns": [{"begin": "<", "end": ">", "name": "tag",
             "patterns": [{"match": ">>", "name": "shift"}]}]})~",
         "<a>>b>\n", "tag[<a>]>b>\n"},
        {"applied last: the nested rule wins",
         R"~({"scopeName": "source.b", "patterns": [{"begin": "<", "end": ">", "name": "tag",
             "applyEndPatternLast": 1, "patterns": [{"match": ">>", "name": "shift"}]}]})~",
         "<a>>b>\n", "tag[<ashift[>>]b>]\n"},
        {"applied last: an earlier end still wins",
         R"~({"scopeName": "source.c", "patterns": [{"begin": "<", "end": ">", "name": "tag",
             "applyEndPatternLast": "1", "patterns": [{"match": ">>", "name": "shift"}]}]})~",
         "<a>b>>\n", "tag[<a>]b>>\n"},
        {"a nested region that starts where the end matches does not open",
         R"~({"scopeName": "source.d", "patterns": [{"begin": "\\(", "end": "(?=;)|\\)", "name": "paren",
             "patterns": [{"begin": ";", "end": "!", "name": "semi"}]}]})~",
         "(a;b)\n", "paren[(a];b)\n"},
    };
    // Runs the table under the current long-line length.
    expectCases(cases);
}

// Group 1 of the first case has no name and reports nothing, and contentName covers only the text
// between the begin and end matches.
TEST_P(KRSyntaxParserTest, RegionsReportNameContentAndCapturesInOrder) {
    // In the second case "captures" wraps the begin capture of the same group, as "p[open[<]]"
    // shows. In "<a(b>c)d>e" the ">" at 4 lies inside the nested region, so the outer end is
    // looked for again after ")" and found at 8. The last case's end "\n" takes the delimiter,
    // which is part of the line's text, so the comment closes after it.
    const std::vector<Case> cases = {
        {"name, content, begin and end captures",
         R"~({"scopeName": "source.a", "patterns": [{"begin": "(<)(\\w+)", "end": "(/)(>)", "name": "tag",
             "contentName": "body", "beginCaptures": {"2": {"name": "tagname"}},
             "endCaptures": {"2": {"name": "close"}}}]})~",
         "<div x/>\n", "tag[<tagname[div]body[ x]/close[>]]\n"},
        {"captures apply to begin and end, together with their own lists",
         R"~({"scopeName": "source.b", "patterns": [{"begin": "(<)(\\w+)", "end": "(>)", "name": "tag",
             "captures": {"1": {"name": "p"}}, "beginCaptures": {"1": {"name": "open"}, "2": {"name": "n"}}}]
})~",
         "<b>\n", "tag[p[open[<]]n[b]p[>]]\n"},
        {"four nested regions close at their own ends, more than once on a line",
         R"~({"scopeName": "source.e", "patterns": [{"include": "#a"}], "repository": {
             "a": {"begin": "<", "end": ">", "name": "a", "patterns": [{"include": "#b"}]},
             "b": {"begin": "\\(", "end": "\\)", "name": "b", "patterns": [{"include": "#c"}]},
             "c": {"begin": "\\[", "end": "\\]", "name": "c", "patterns": [{"include": "#d"}]},
             "d": {"begin": "\\{", "end": "\\}", "name": "d"}}})~",
         "<(x[{}]y[{z}])>>)]}<([{)\n", "a[<b[(xc[[d[{}]]]yc[[d[{z}]]])]>]>)]}a[<b[(c[[d[{)\n"},
        {"an end found before a nested region is looked for again after it",
         R"~({"scopeName": "source.f", "patterns": [{"begin": "<", "end": ">", "name": "a",
             "patterns": [{"begin": "\\(", "end": "\\)", "name": "b"}]}]})~",
         "<a(b>c)d>e\n", "a[<ab[(b>c)]d>]e\n"},
        {"a region that does not end on its line stays open",
         R"~({"scopeName": "source.c", "patterns": [{"begin": "/\\*", "end": "\\*/", "name": "comment"}]})~",
         "a /* b\nc */ d\n", "a comment[/* b\nc */] d\n"},
        {"an end at the very end of the line",
         R"~({"scopeName": "source.d", "patterns": [{"begin": "#", "end": "\\n", "name": "comment"}]})~",
         "a # b\nc\n", "a comment[# b\n]c\n"},
    };
    // Runs the table under the current long-line length.
    expectCases(cases);
}

// ---------------------------------------------------------------------------------------------------------
// End expressions that refer back to the begin match

TEST_P(KRSyntaxParserTest, BackReferencedEndsMatchTheBeginTextLiterallyOnLaterLines) {
    // Each end's \1 becomes the text that group 1 took in the begin match, escaped, so in the
    // heredoc "hello EOT" fails "^" and "EOTX" fails "$". In the two-region case the inner end is
    // "B", so the "A" at offset 8 does not close the inner region, while the "A" at 12 closes the
    // outer one. The JSON "\\\\1" is the regex \\1, a literal backslash followed by 1. A group
    // that did not take part, like (b) matching against "a", turns "x\2y" into "xy", and
    // endCaptures key 2 still names the "(!)" group.
    const std::vector<Case> cases = {
        {"heredoc",
         R"~({"scopeName": "source.a", "patterns": [{"begin": "<<(\\w+)", "end": "^\\1$", "name": "heredoc",
             "contentName": "body"}]})~",
         "x <<EOT\nhello EOT\nEOTX\nEOT\ny\n", "x heredoc[<<EOTbody[\nhello EOT\nEOTX\n]EOT]\ny\n"},
        {"full stop and asterisk are literal",
         R"~({"scopeName": "source.b", "patterns": [{"begin": "<<(\\S+)", "end": "^\\1$", "name": "heredoc"}]
})~",
         "<<E.*\nEXX\nE.*\nz\n", "heredoc[<<E.*\nEXX\nE.*]\nz\n"},
        {"every character the escaping knows",
         R"~({"scopeName": "source.c", "patterns": [{"begin": "<<'([^']*)'", "end": "^\\1$", "name": "heredoc"}]})~",
         "<<'a+b|c(d)[e]{2}^$\\ #?\t'\naab\nc\na+b|c(d)[e]{2}^$\\ #?\t\nz\n",
         "heredoc[<<'a+b|c(d)[e]{2}^$\\ #?\t'\naab\nc\na+b|c(d)[e]{2}^$\\ #?\t]\nz\n"},
        {"two regions with different texts",
         R"~({"scopeName": "source.d", "patterns": [{"begin": "<<(\\w+)", "end": "\\1", "name": "h",
             "patterns": [{"include": "$self"}]}]
})~",
         "<<A <<B A B A\n", "h[<<A h[<<B A B] A]\n"},
        {"an escaped backslash before a digit is no reference",
         R"~({"scopeName": "source.e", "patterns": [{"begin": "a(b)", "end": "\\\\1", "name": "r"}]
})~",
         "ab x\\1 y\n", "r[ab x\\1] y\n"},
        {"a named reference",
         R"~({"scopeName": "source.f", "patterns": [{"begin": "<<(?<tag>\\w+)", "end": "^\\k<tag>$",
             "name": "heredoc"}]
})~",
         "<<END\nEND1\nEND\n", "heredoc[<<END\nEND1\nEND]\n"},
        {"a group that took no part is the empty text",
         R"~({"scopeName": "source.g", "patterns": [{"begin": "(a)|(b)", "end": "x\\2y", "name": "r"}]
})~",
         "a xy\n", "r[a xy]\n"},
        {"end captures number plain groups although a named one exists",
         R"~({"scopeName": "source.h", "patterns": [{"begin": "<(\\w)", "end": "(?<n>\\1)(!)", "name": "r",
             "endCaptures": {"2": {"name": "bang"}}}]
})~",
         "<a a!\n", "r[<a abang[!]]\n"},
    };
    // Runs the table under the current long-line length.
    expectCases(cases);
}

// The heredoc has no patterns of its own, so "kw" and "<<OTHER" inside it stay unmarked, and only
// a line that is exactly "EOT" closes it.
TEST_P(KRSyntaxParserTest, BackReferencedEndsAgreeWhenResumedLineByLineWithAFreshParser) {
    KRSyntaxNode* root = grammar(R"~({"scopeName": "source.h", "patterns": [
        {"begin": "<<(\\w+)", "end": "^\\1$", "name": "heredoc"}, {"match": "\\bkw\\b", "name": "kw"}]
})~");
    const char* text = "kw <<EOT\nkw\n<<OTHER\nEOT\nkw\n<<A\nA\n";
    const std::string expected = "kw[kw] heredoc[<<EOT\nkw\n<<OTHER\nEOT]\nkw[kw]\nheredoc[<<A\nA]\n";
    // One run over all lines, one parser reused line by line, and a fresh parser per line must
    // give the same text; in the last mode the end expression can only come from the stack handed
    // over and the grammar.
    EXPECT_EQ(parse(root, text).markedText(), expected);
    EXPECT_EQ(parseLineByLine(root, text, false).markedText(), expected);
    EXPECT_EQ(parseLineByLine(root, text, true).markedText(), expected);
}

// Shows that an end without references is compiled once and the same object is kept on the node
// across runs, while an end with \1 keeps nothing on its node.
TEST_P(KRSyntaxParserTest, EndExpressionsWithoutReferencesAreCompiledOnceAndKeptOnTheRule) {
    KRSyntaxNode* root = grammar(R"~({"scopeName": "source.e", "patterns": [
        {"begin": "\\(", "end": "\\)", "name": "paren"}, {"begin": "<<(\\w+)", "end": "\\1", "name": "h"}]
})~");
    // The grammar's first top-level rule, the parenthesis region; the next line takes its second,
    // the heredoc.
    KRSyntaxNode* paren = (*root->patterns())[0]->node();
    KRSyntaxNode* heredoc = (*root->patterns())[1]->node();
    parse(root, "(a) <<X X\n");
    // Read after the first run, since the test expects the expression to exist once a run has used
    // it.
    const auto kept = paren->endRegEx();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->pattern(), "\\)");
    EXPECT_EQ(heredoc->endRegEx(), nullptr); // it depends on each begin match
    parse(root, "(b)\n");
    // The second run reuses the very object the first one kept.
    EXPECT_EQ(paren->endRegEx(), kept);
}

// "(" cannot compile, and after the begin match "<x" the end "\1(" becomes "x(", which cannot
// compile either.
TEST_P(KRSyntaxParserTest, AnEndThatDoesNotCompileIsLoggedOnceAndTheRegionStaysOpen) {
    LogLines log;
    KRSyntaxNode* root = grammar(R"~({"scopeName": "source.e", "patterns": [
        {"begin": "\\{", "end": "(", "name": "block"}, {"begin": "<(\\w)", "end": "\\1(", "name": "ref"
}]
})~");
    // The region opens and never closes, so "block[" has no closing bracket. Three lines were
    // parsed, yet the failure is counted once.
    EXPECT_EQ(parse(root, "{ a\nb\nc\n").markedText(), "block[{ a\nb\nc\n");
    EXPECT_EQ(log.count("compiling expression ("), 1u);
    // The second grammar's failing expression is known only after the begin match, and it too is
    // logged once for its two lines.
    EXPECT_EQ(parse(root, "<x\ny\n").markedText(), "ref[<x\ny\n");
    EXPECT_EQ(log.count("compiling expression x("), 1u);
}

// ---------------------------------------------------------------------------------------------------------
// \G: where the previous match of the line ended

TEST_P(KRSyntaxParserTest, AnchorMatchesWhereTheLastMatchEndedButNotAtALaterLinesStart) {
    // In the first case "#if" ends at offset 3, where \G stands, so the "line" region opens there
    // and closes at "$" before the delimiter; on the next line \G is not at the line's start, so
    // "B" goes to "other". In the second case only "a", right after "<", is a name, and "b" and
    // "c" on the next line are attributes.
    const std::vector<Case> cases = {
        {"a region opened by \\G(?=.) runs to its own line's end only",
         R"~({"scopeName": "source.a", "patterns": [{"begin": "^#if", "end": "^#endif", "name": "cond", "patterns": [
             {"begin": "\\G(?=.)", "end": "$", "name": "line", "patterns": [{"match": "\\w+", "name": "w"}]},
             {"match": "\\w+", "name": "other"}]}]})~",
         "#if A\nB\n#endif\n", "cond[#ifline[ w[A]]\nother[B]\n#endif]\n"},
        {"\\G right after the begin match, not further on",
         R"~({"scopeName": "source.b", "patterns": [{"begin": "<", "end": ">", "name": "tag", "patterns": [
             {"match": "\\G\\w+", "name": "name"}, {"match": "\\w+", "name": "attr"}]}]})~",
         "<a b\nc>\n", "tag[<name[a] attr[b]\nattr[c]>]\n"},
    };
    expectCases(cases);
}

// Separates what does and does not move \G inside a region.
TEST_P(KRSyntaxParserTest, AnchorStandsWhereARegionOpenedOrAWhileMatchEnded) {
    // After "ws" took offset 1, \G does not stand at 2, so "a" is an attribute, and the same holds
    // after a nested region closes. The begin "^def$\n?" takes the delimiter, so \G stands at the
    // next line's start and "abc" is "first"; without "\n?" it does not. The directive region's
    // end "(?=\n)" closes it before the delimiter, so the next line's words fall to the outer
    // rules. After a while match "^>", \G stands at offset 1 of each line.
    const std::vector<Case> cases = {
        {"not after a match rule",
         R"~({"scopeName": "source.c", "patterns": [{"begin": "<", "end": ">", "name": "tag", "patterns": [
             {"match": "\\s+", "name": "ws"}, {"match": "\\G\\w+", "name": "name"}, {"match": "\\w+", "name": "attr"}]}]})~",
         "< a>\n", "tag[<ws[ ]attr[a]>]\n"},
        {"not after a nested region closed",
         R"~({"scopeName": "source.d", "patterns": [{"begin": "<", "end": ">", "name": "tag", "patterns": [
             {"begin": "\\(", "end": "\\)", "name": "paren"}, {"match": "\\G\\w", "name": "g"},
             {"match": "\\w", "name": "w"}]}]})~",
         "<(x)y>\n", "tag[<paren[(x)]w[y]>]\n"},
        {"at the next line's start when the begin match took the line end",
         R"~({"scopeName": "source.e", "patterns": [{"begin": "^def$\\n?", "end": "^end", "name": "def", "patterns": [
             {"match": "\\G\\w+", "name": "first"}, {"match": "\\w+", "name": "other"}]}]})~",
         "def\nabc xyz\nend\n", "def[def\nfirst[abc] other[xyz]\nend]\n"},
        {"not there when it did not",
         R"~({"scopeName": "source.f", "patterns": [{"begin": "^def$", "end": "^end", "name": "def", "patterns": [
             {"match": "\\G\\w+", "name": "first"}, {"match": "\\w+", "name": "other"}]}]})~",
         "def\nabc xyz\nend\n", "def[def\nother[abc] other[xyz]\nend]\n"},
        {"a region opened by \\G(?=.) on the line of a directive ends with that line",
         R"~({"scopeName": "source.g", "patterns": [
             {"begin": "^\\s*#\\s*if\\b", "end": "^\\s*#\\s*endif\\b", "name": "cond", "patterns": [
               {"begin": "\\G(?=.)", "end": "(?=\\n)", "name": "directive", "patterns": [
                 {"match": "\\w+", "name": "entity.name.function.preprocessor"}]},
               {"match": "\\b(typedef|int)\\b", "name": "keyword"}, {"match": "\\w+", "name": "id"}]}]})~",
         "#if A\ntypedef int va_list;\n#endif\n",
         "cond[#ifdirective[ entity.name.function.preprocessor[A]]\nkeyword[typedef] keyword[int] "
         "id[va_list];\n#endif]\n"},
        {"right after a while match, where the region's rules continue",
         R"~({"scopeName": "source.h", "patterns": [{"begin": "^>", "while": "^>", "name": "quote", "patterns": [
             {"match": "\\G\\w+", "name": "first"}, {"match": "\\w+", "name": "other"}]}]})~",
         ">a b\n>c d\n", "quote[>first[a] other[b]\n>first[c] other[d]\n"},
    };
    // Runs the table under the current long-line length.
    expectCases(cases);
}

TEST_P(KRSyntaxParserTest, ARegionOpensOnTheEmptyTextAtTheEndOfALine) {
    // A Markdown fence: its begin takes the line end, and its code region opens on the empty text after it,
    // so the code starts in the region's content on the next line.
    const char* fence =
        R"~({"scopeName": "text.fence", "patterns": [{"begin": "^(```)(\\w+)(\\s+)?$", "end": "^```\\s*$",
            "name": "fence", "patterns": [{"begin": "(^|\\G)(\\s*)(.*)", "while": "(^|\\G)(?!```\\s*$)",
            "contentName": "embedded", "patterns": [{"match": "\\w+", "name": "w"}]}]}]})~";
    // In the fence grammar the optional "(\s+)?" can take the "\n", so the begin match ends at the
    // line's end, and the code region opens on the empty text there; on the closing fence line the
    // while condition fails, so "embedded" closes before the fence's end. In the last case the "$"
    // rule never shows, and "a$\n?" takes each line together with its delimiter.
    const std::vector<Case> cases = {
        {"a code region after a fence line", fence, "```js\nab cd\n```\nef\n",
         "fence[```js\nembedded[w[ab] w[cd]\n]```\n]ef\n"},
        {"an empty code region", fence, "```js\n```\n", "fence[```js\nembedded[]```\n]"},
        {"a match rule never matches the empty text there",
         R"~({"scopeName": "source.eol", "patterns": [{"match": "a$\\n?", "name": "a"}, {"match": "$", "name": "eol"}]})~",
         "a\na\n", "a[a\n]a[a\n]"},
    };
    // Runs the table under the current long-line length.
    expectCases(cases);
}

TEST_P(KRSyntaxParserTest, AnEndMatchingTheEmptyTextWhereItsRegionWasEnteredKeepsTheRegionForTheLine) {
    // The region opens on empty text where the search stands, and its end matches there too: it stays open
    // for the rest of the line without its content name, and ends on a later line.
    const char* grammarText =
        R"~({"scopeName": "source.k", "patterns": [{"begin": "(?=a)", "end": "(?=a)|z", "name": "r", "contentName": "c",
            "patterns": [{"match": "b", "name": "b"}]}, {"match": "\\w", "name": "w"}]})~";
    // In "ab z", "r" opens on the empty text at 0 and the content scope opens and closes at once.
    // The expected text shows that nothing more on that line is matched, not even "b" or the end
    // "z", and the next line gives "b[b]" and closes at "z". In "w ab" the first region at offset
    // 2 opens and closes, then opens again and stays.
    const std::vector<Case> cases = {
        {"kept at the line's start", grammarText, "ab z\nbz\n", "r[c[]ab z\nb[b]z]\n"},
        {"entered before its place, it opens there again and is kept", grammarText, "w ab\nz\n",
         "w[w] r[c[]]r[c[]ab\nz]\n"},
    };
    // Runs the table under the current long-line length.
    expectCases(cases);
    // Resumed line by line, the kept region is the same state.
    KRSyntaxNode* root =
        grammar(R"~({"scopeName": "source.k2", "patterns": [{"begin": "(?=a)", "end": "(?=a)|z",
        "name": "r", "contentName": "c", "patterns": [{"match": "b", "name": "b"}]}, {"match": "\\w", "name": "w"}]})~");
    // A grammar of its own, parsed once whole and once with a fresh parser per line; the marked
    // texts must agree.
    const std::string whole = parse(root, "ab z\nbz\n").markedText();
    EXPECT_EQ(parseLineByLine(root, "ab z\nbz\n", true).markedText(), whole);
}

TEST_P(KRSyntaxParserTest, NameIncludesLookInTheRepositoriesOfTheRulesAroundThemFirst) {
    // In the first case "#item" inside "group" resolves to "outer"'s repository, while at top
    // level it resolves to the grammar's. In the second, "#word" is found beside "list" in outer's
    // repository and "#digit" falls back to the grammar's. In the third, the region's own
    // repository is passed over, so "x" gets "item.grammar".
    const std::vector<Case> cases = {
        {"a container's repository comes before the grammar's, also inside a region it holds",
         R"~({"scopeName": "source.ra", "patterns": [{"include": "#outer"}, {"include": "#item"}], "repository": {
             "item": {"match": "\\w+", "name": "item.grammar"},
             "outer": {"patterns": [{"begin": "\\(", "end": "\\)", "name": "group", "patterns": [{"include": "#item"}]}],
                       "repository": {"item": {"match": "\\w+", "name": "item.outer"}}}}})~",
         "a (b) c\n", "item.grammar[a] group[(item.outer[b])] item.grammar[c]\n"},
        {"entries of a nested repository see each other and, behind them, the grammar's",
         R"~({"scopeName": "source.rb", "patterns": [{"include": "#outer"}], "repository": {
             "digit": {"match": "\\d", "name": "digit.grammar"},
             "outer": {"patterns": [{"include": "#list"}], "repository": {
                 "list": {"patterns": [{"include": "#word"}, {"include": "#digit"}]},
                 "word": {"match": "[a-z]+", "name": "word.outer"}}}}})~",
         "ab 1\n", "word.outer[ab] digit.grammar[1]\n"},
        {"a region's own repository is not read",
         R"~({"scopeName": "source.rc", "patterns": [{"begin": "<", "end": ">", "name": "angle",
             "patterns": [{"include": "#item"}], "repository": {"item": {"match": "\\w+", "name": "item.region"}}},
             {"include": "#item"}], "repository": {"item": {"match": "\\w+", "name": "item.grammar"}}})~",
         "<x> y\n", "angle[<item.grammar[x]>] item.grammar[y]\n"},
    };
    // Runs the table under the current long-line length.
    expectCases(cases);
}

// ---------------------------------------------------------------------------------------------------------
// Rules that match the empty text

TEST_P(KRSyntaxParserTest, EmptyMatchesNeitherLoopNorGrow) {
    // "(?=x)" would match only the empty text at 1, so it never reports, and in "(?=xy)|xy" the
    // match that takes "xy" is the one reported. In "axbx" the region opens and closes at 1, opens
    // once more and stays, and neither "x" is marked after that. A region reached again through
    // "$self" with no text consumed does not nest, but consuming an "x" lets it. Rule "a" opens
    // "b" on empty text, and "b" does not open "a" again at the same offset. The empty end applied
    // last lets "inner" open, and both stay open. "$" opens "eol" before "\n", and "^" closes it
    // at the next line's start.
    const std::vector<Case> cases = {
        {"a match rule that only matches the empty text never matches",
         R"~({"scopeName": "source.a", "patterns": [{"match": "(?=x)", "name": "never"}, {"match": "b", "name": "kw"}]})~",
         "axb\n", "axkw[b]\n"},
        {"a match rule that matches both empty and not at one place takes the text",
         R"~({"scopeName": "source.a2", "patterns": [{"match": "(?=xy)|xy", "name": "m"}, {"match": "x", "name": "x"}]})~",
         "axy\n", "am[xy]\n"},
        {"a begin rule that matches the empty text opens its region",
         R"~({"scopeName": "source.b", "patterns": [{"begin": "(?=x)", "end": "b", "name": "region"}]
})~",
         "axb c\n", "aregion[xb] c\n"},
        {"begin and end both empty at one position: closed, opened there once more and kept for the line",
         R"~({"scopeName": "source.c", "patterns": [{"begin": "(?=x)", "end": "(?=x)", "name": "loop"},
             {"match": "x", "name": "x"}]
})~",
         "axbx\n", "aloop[]loop[xbx\n"},
        {"a region does not reopen itself on empty text",
         R"~({"scopeName": "source.d", "patterns": [{"begin": "(?=x)", "end": "y", "name": "r",
             "patterns": [{"include": "$self"}]}]
})~",
         "axxy\n", "ar[xxy]\n"},
        {"once text is consumed it may open again, nested",
         R"~({"scopeName": "source.e", "patterns": [{"begin": "(?=x)", "end": "y", "name": "r",
             "patterns": [{"include": "$self"}, {"match": "x", "name": "x"}]}]
})~",
         "axxyy\n", "ar[x[x]r[x[x]y]y]\n"},
        {"two rules that open each other on empty text",
         R"~({"scopeName": "source.f", "patterns": [{"include": "#a"}], "repository": {
             "a": {"begin": "(?=x)",
    "end" : "y",
    "name" : "a",
    "patterns" : [ {"include" : "#b"} ]
},
    "b" : {
    "begin" : "(?=x)", "end" : "z", "name" : "b", "patterns" : [ {"include" : "#a"} ]
}
}
})~",
         "xzy\n", "a[b[xz]y]\n"},
        {"an empty end applied last against an empty nested begin",
         R"~({"scopeName": "source.g", "patterns": [{"begin": "a", "end": "(?=b)", "name": "r",
             "applyEndPatternLast": 1, "patterns": [{"begin": "(?=b)", "end": "(?=b)", "name": "inner"}]}]
})~",
         "ab\n", "r[ainner[b\n"},
        {"an empty begin at the end of the line",
         R"~({"scopeName": "source.h", "patterns": [{"begin": "$", "end": "^", "name": "eol"}]})~",
         "ab\ncd\n", "abeol[\n]cdeol[\n"},
    };
    // Runs the table under the current long-line length.
    expectCases(cases);
}

TEST_P(KRSyntaxParserTest, ARegionOpeningOnEmptyTextInsideItselfDoesNotGrowFromLineToLine) {
    // The begin "" matches the empty text everywhere, "(?!)" never matches, and "$self" offers the
    // same begin again inside the region.
    KRSyntaxNode* root = grammar(R"~({"scopeName": "source.grow", "patterns": [
        {"begin": "", "end": "(?!)", "name": "r", "patterns": [{"include": "$self"}]}]
})~");
    const std::string text = "ab\ncd\n\nef\n";
    // Mode 0 parses whole, mode 1 reuses one parser line by line, and mode 2 uses a fresh parser
    // for each line.
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        const KRSyntaxParserRecorder result =
            mode == 0 ? parse(root, text) : parseLineByLine(root, text, mode == 2);
        ASSERT_EQ(result.lines.size(), 4u);
        // Depth 2 is the root and one "r" on every line, including the empty one, whichever way
        // the lines were fed.
        for (const auto& line : result.lines)
            EXPECT_EQ(depth(line.stack), 2u);
        EXPECT_EQ(result.markedText(), "r[ab\ncd\n\nef\n");
    }
    // Consumed text lets it nest once more per consumption, like any region.
    KRSyntaxNode* consuming = grammar(R"~({"scopeName": "source.consume", "patterns": [
        {"begin": "(?=\\w)", "end": "(?!)", "name": "r", "patterns": [{"include": "$self"}, {"match": "\\w"}]
    }]
    })~");
    // "abc": "r" opens at 0 (depth 2), at 1 after "a" (3) and at 2 after "b" (4). At the delimiter
    // no "\w" follows, so the depth stays 4.
    EXPECT_EQ(depth(parse(consuming, "abc\n").lines.back().stack), 4u);
}

// ---------------------------------------------------------------------------------------------------------
// Captures

TEST_P(KRSyntaxParserTest, CapturesNestByPositionAndGroupNumber) {
    // In "((?=(ab))a)b" group 1 is 0..1 and group 2 is 0..2, so "two" is cut to 0..1. In
    // "(?=(ab))(a)(bc)" group 3 is 1..3 and is cut to 1..2 at the end of "one". In "x(y(?<=(xy)))"
    // group 2 is 0..2 and starts before group 1 at 1..2, so "two" encloses "one". On "xa", group 1
    // "x" lies before the match and reports nothing, and key 9 names no group. A capture keyed
    // both by number and by name nests in list order, and empty groups are skipped.
    const std::vector<Case> cases = {
        {"the whole match and its first character",
         R"~({"scopeName": "source.a", "patterns": [{"match": "((a)b)", "captures": {"1": {"name": "one"},
             "2": {"name": "two"}}}]})~",
         "ab\n", "one[two[a]b]\n"},
        {"nested groups",
         R"~({"scopeName": "source.b", "patterns": [{"match": "((a)(b))c", "name": "m",
             "captures": {"1": {"name": "outer"}, "2": {"name": "x"}, "3": {"name": "y"}}}]})~",
         "abc\n", "m[outer[x[a]y[b]]c]\n"},
        {"a group closes before its sibling opens at the same position",
         R"~({"scopeName": "source.c", "patterns": [{"match": "(a)(b)", "captures": {"2": {"name": "two"},
             "1": {"name": "one"}}}]
})~",
         "ab\n", "one[a]two[b]\n"},
        {"a nested group that starts before its parent ends and runs past it is cut at the parent's end",
         R"~({"scopeName": "source.d", "patterns": [{"match": "((?=(ab))a)b", "captures": {"1": {"name": "one"},
             "2": {"name": "two"}}}]})~",
         "ab\n", "one[two[a]]b\n"},
        {"a sibling that starts inside an earlier group is cut at that group's end",
         R"~({"scopeName": "source.e", "patterns": [{"match": "(?=(ab))(a)(bc)", "captures": {"1": {"name": "one"},
             "2": {"name": "two"}, "3": {"name": "three"}}}]})~",
         "abc\n", "one[two[a]three[b]]c\n"},
        {"a group numbered after another that starts before it encloses it",
         R"~({"scopeName": "source.l", "patterns": [{"match": "x(y(?<=(xy)))", "captures": {"1": {"name": "one"},
             "2": {"name": "two"}}}]})~",
         "xy\n", "two[xone[y]]\n"},
        {"begin captures and captures nest as one set",
         R"~({"scopeName": "source.m", "patterns": [{"begin": "((a)b)", "end": "$", "captures": {"2": {"name": "two"}},
             "beginCaptures": {"1": {"name": "one"}}}]})~",
         "ab\n", "one[two[a]b]\n"},
        {"named groups",
         R"~({"scopeName": "source.f", "patterns": [{"match": "(?<kw>if) (?<id>\\w+)", "captures": {
             "kw": {"name": "keyword"}, "id": {"name": "identifier"}, "none": {"name": "missing"}}}]
})~",
         "if x\n", "keyword[if] identifier[x]\n"},
        {"the key 0 is the whole match, inside the rule's name and around the other groups",
         R"~({"scopeName": "source.g", "patterns": [{"match": "a(b)", "name": "m", "captures": {"0": {"name": "zero"},
             "1": {"name": "one"}}}]})~",
         "ab\n", "m[zero[aone[b]]]\n"},
        {"groups that took no part, lie outside the match or do not exist",
         R"~({"scopeName": "source.h", "patterns": [{"match": "(?<=(x))(a)|(b)", "captures": {"1": {"name": "behind"},
             "2": {"name": "a"}, "3": {"name": "b"}, "9": {"name": "nine"}}}]
})~",
         "xa b\n", "xa[a] b[b]\n"},
        {"a group without a name",
         R"~({"scopeName": "source.i", "patterns": [{"match": "(a)", "captures": {"1": {}}}]
})~",
         "a\n", "-[a]\n"},
        {"two captures of one group nest in list order",
         R"~({"scopeName": "source.j", "patterns": [{"match": "(?<w>a)", "captures": {"1": {"name": "number"},
             "w": {"name": "name"}}}]
})~",
         "a\n", "number[name[a]]\n"},
        {"empty groups report nothing",
         R"~({"scopeName": "source.k", "patterns": [{"match": "a()", "captures": {"1": {"name": "e"}}}]
})~",
         "a\n", "a\n"},
    };
    // Runs the table under the current long-line length.
    expectCases(cases);
}

// ---------------------------------------------------------------------------------------------------------
// Begin/while regions

TEST_P(KRSyntaxParserTest, AWhileRegionGoesOnAsLongAsItsConditionMatchesAtTheLineStart) {
    // The third line "x" fails "^>", so "quote" closes at its start. An "end" key next to "while"
    // does not close the region at "x". In the nested case the expected text closes "list" before
    // each continued line's ">" and opens it again after it. "^\1(?!=)" keeps "== b" but not "=
    // c", and "=== d" fails "^=(?!=)", so each starts a new region. The parenthesis opened in the
    // quote closes when the quote does, so "c)" is plain.
    const std::vector<Case> cases = {
        {"a region that ends on the first line its condition does not match",
         R"~({"scopeName": "source.a", "patterns": [{"begin": "^>", "while": "^>", "name": "quote",
             "patterns": [{"match": "x", "name": "x"}]}, {"match": "x", "name": "plain"}]})~",
         "> x\n> x\nx\n", "quote[> x[x]\n> x[x]\n]plain[x]\n"},
        {"begin and while captures; what the condition takes lies in the region's content",
         R"~({"scopeName": "source.b", "patterns": [{"begin": "^(>)", "while": "^(>)", "name": "quote",
             "contentName": "body", "beginCaptures": {"1": {"name": "p.begin"}},
             "whileCaptures": {"1": {"name": "p.while"}}}]})~",
         "> a\n> b\nc\n", "quote[p.begin[>]body[ a\np.while[>] b\n]]c\n"},
        {"an end key is no end: the region goes on within the line",
         R"~({"scopeName": "source.c", "patterns": [{"begin": "^-", "while": "^ ", "end": "x", "name": "item"}]})~",
         "- x y\n  z\nw\n", "item[- x y\n  z\n]w\n"},
        {"a while region nested in another, both ending on the same line",
         R"~({"scopeName": "source.d", "patterns": [{"begin": "^>", "while": "^>", "name": "quote", "patterns": [
             {"begin": "\\G\\s*-", "while": "\\G\\s{3}", "name": "list", "patterns": [{"match": "\\w+", "name": "w"}]}]}]})~",
         "> - item\n>   more\ntext\n", "quote[>list[ - w[item]\n]>list[   w[more]\n]]text\n"},
        {"the inner region ends, the outer goes on",
         R"~({"scopeName": "source.e", "patterns": [{"begin": "^>", "while": "^>", "name": "quote", "patterns": [
             {"begin": "\\G\\s*-", "while": "\\G\\s{3}", "name": "list"}, {"match": "\\w+", "name": "w"}]}]})~",
         "> - a\n> b\nc\n", "quote[>list[ - a\n]> w[b]\n]c\n"},
        {"a while that refers back to the begin match",
         R"~({"scopeName": "source.f", "patterns": [{"begin": "^(=+)", "while": "^\\1(?!=)", "name": "r"}]})~",
         "== a\n== b\n= c\n=== d\n", "r[== a\n== b\n]r[= c\n]r[=== d\n"},
        {"a region with an end nested in a while region closes with it",
         R"~({"scopeName": "source.g", "patterns": [{"begin": "^>", "while": "^>", "name": "quote", "patterns": [
             {"begin": "\\(", "end": "\\)", "name": "paren"}]}]})~",
         "> (a\n> b\nc)\n", "quote[> paren[(a\n]>paren[ b\n]]c)\n"},
    };
    // Runs the table under the current long-line length.
    expectCases(cases);
}

TEST_P(KRSyntaxParserTest, WhileRegionsAgreeLineByLineAndShareTheStackOfLinesThatChangeNothing) {
    // The quote's condition refers back to its own begin text, and "$self" lets a quote or an item
    // open inside a quote.
    KRSyntaxNode* root = grammar(R"~({"scopeName": "source.w", "patterns": [
        {"begin": "^(>+)", "while": "^\\1", "name": "quote", "patterns": [{"include": "$self"}]},
        {"begin": "(^|\\G)\\s*-", "while": "(^|\\G)\\s{2}", "name": "item", "patterns": [{"match": "\\w+", "name": "w"}]}]})~");
    const char* text = ">> - a\n>>   b\n>>   c\n> d\n- e\n  f\ng\n";
    const KRSyntaxParserRecorder whole = parse(root, text);
    const std::string expected = whole.markedText();
    // Beyond agreeing line by line, the expected text fixes the shape: three lines under ">>" with
    // the item continued, then "> d" as a new quote, "- e" and "  f" as one item, and "g" outside.
    EXPECT_EQ(expected, "quote[>>item[ - w[a]\n]>>item[   w[b]\n]>>item[   w[c]\n]]quote[> d\n]"
                        "item[- w[e]\n  w[f]\n]g\n");
    EXPECT_EQ(parseLineByLine(root, text, false).markedText(), expected);
    EXPECT_EQ(parseLineByLine(root, text, true).markedText(), expected);
    // Lines 2 and 3 continue both regions and open nothing: the stack is handed on as it is.
    EXPECT_EQ(whole.lines[1].stack, whole.lines[0].stack);
    EXPECT_EQ(whole.lines[2].stack, whole.lines[0].stack);
    // Root, the ">>" quote and the item give 3; after "> d" only the root and the ">" quote
    // remain, giving 2.
    EXPECT_EQ(depth(whole.lines[0].stack), 3u);
    EXPECT_EQ(depth(whole.lines[3].stack), 2u);
    // The quote of ">" and that of ">>" differ in what the condition refers back to.
    EXPECT_FALSE(KRSyntaxParserStackEntry::stacksAreEqual(whole.lines[3].stack, whole.lines[0].stack->pop()));
    // "g" fails both conditions and leaves only the root.
    EXPECT_EQ(depth(whole.lines[6].stack), 1u);
}

// ---------------------------------------------------------------------------------------------------------
// Captures with rules of their own, and scope names built from captures

TEST_P(KRSyntaxParserTest, CaptureRulesTokenizeTheCapturedTextOnly) {
    // The capture "b(c" covers 1..4, so the parenthesis region opened at 2 ends at 4 unclosed by
    // ")", and "d", taken by the outer match, stays plain. Within the capture "ab", "\w$" matches
    // "b" because the capture's end counts as the line's end. Captures inside a capture that has
    // rules are not reported, and the enclosing "outer" is split around the capture that has
    // rules.
    const std::vector<Case> cases = {
        {"a region opened inside a capture ends with it",
         R"~({"scopeName": "source.a", "patterns": [{"match": "a(b\\(c)d", "captures": {"1": {"name": "cap",
             "patterns": [{"begin": "\\(", "end": "\\)", "name": "paren", "patterns": [{"match": "c|d", "name": "letter"}]}]}}},
             {"match": "d", "name": "outside"}]})~",
         "ab(cd e\n", "acap[bparen[(letter[c]]]d e\n"},
        {"the end of the line is the end of the capture",
         R"~({"scopeName": "source.b", "patterns": [{"match": "<(\\w+)>", "captures": {"1": {
             "patterns": [{"match": "\\w$", "name": "last"}, {"match": "\\w", "name": "letter"}]}}}]})~",
         "<ab> c\n", "<-[letter[a]last[b]]> c\n"},
        {"begin captures with rules, and a scope name from the match inside them",
         R"~({"scopeName": "source.c", "patterns": [{"begin": "(func) (\\w+)", "end": "$", "name": "fn",
             "beginCaptures": {"1": {"name": "keyword"}, "2": {"name": "name", "patterns": [
               {"match": "(\\w)(\\w*)", "captures": {"1": {"name": "initial.$1"}}}]}}}]})~",
         "func main x\n", "fn[keyword[func] name[initial.m[m]ain] x]\n"},
        {"captures inside a capture with rules are left to those rules",
         R"~({"scopeName": "source.d", "patterns": [{"match": "((a)b)", "captures": {"1": {"name": "outer",
             "patterns": [{"match": "b", "name": "b"}]}, "2": {"name": "inner"}}}]})~",
         "ab\n", "outer[ab[b]]\n"},
        {"a capture around one with rules closes before it and opens again after it",
         R"~({"scopeName": "source.e", "patterns": [{"match": "(a(b)c)", "captures": {"1": {"name": "outer"},
             "2": {"name": "inner", "patterns": [{"match": "b", "name": "b"}]}}}]})~",
         "abc\n", "outer[a]inner[b[b]]outer[c]\n"},
    };
    // Runs the table under the current long-line length.
    expectCases(cases);
}

TEST_P(KRSyntaxParserTest, ScopeNamesTakeTheTextOfCaptureGroups) {
    // In the last case $1 is "..b" and loses its full stops, $2 did not take part and gives the
    // empty text, and $7 names no group and stays as written: "a.b..$7".
    const std::vector<Case> cases = {
        {"$1 and ${1} in a match rule's name",
         R"~({"scopeName": "source.a", "patterns": [{"match": "(\\w+)=(\\w+)", "name": "attr.$1.${2}"}]})~",
         "id=x\n", "attr.id.x[id=x]\n"},
        {"downcase and upcase",
         R"~({"scopeName": "source.b", "patterns": [{"match": "\\d+(PX|em)", "name": "unit.${1:/downcase}",
             "captures": {"1": {"name": "u.${1:/upcase}"}}}]})~",
         "10PX 2em\n", "unit.px[10u.PX[PX]] unit.em[2u.EM[em]]\n"},
        {"a region's name and content name, closed on a later line",
         R"~({"scopeName": "source.c", "patterns": [{"begin": "<<(\\w+)", "end": "^\\1$", "name": "heredoc.$1",
             "contentName": "body.${1:/downcase}"}]})~",
         "<<EOT\nx\nEOT\n", "heredoc.EOT[<<EOTbody.eot[\nx\n]EOT]\n"},
        {"leading full stops of the text are dropped; a group that took no part is empty, one that does not "
         "exist stays",
         R"~({"scopeName": "source.d", "patterns": [{"match": "(\\.+\\w+)|(x)", "name": "a.$1.$2.$7"}]})~",
         "..b\n", "a.b..$7[..b]\n"},
    };
    // Runs the table under the current long-line length.
    expectCases(cases);
}

TEST_P(KRSyntaxParserTest, RegionsWhoseScopeNamesDifferAreDifferentStates) {
    // The name depends on the begin match, so "<a>" and "<b>" open entries that differ in name
    // only.
    KRSyntaxNode* root = grammar(R"~({"scopeName": "source.names", "patterns": [
        {"begin": "<(\\w+)>", "end": "</>", "name": "tag.$1"}]})~");
    const KRSyntaxParserRecorder result = parse(root, "<a>\n</>\n<b>\n</>\n<a>\n");
    ASSERT_EQ(result.lines.size(), 5u);
    EXPECT_FALSE(KRSyntaxParserStackEntry::stacksAreEqual(result.lines[0].stack, result.lines[2].stack));
    EXPECT_TRUE(KRSyntaxParserStackEntry::stacksAreEqual(result.lines[0].stack, result.lines[4].stack));
    // The name kept on the entry is the one built from the begin match.
    EXPECT_EQ(*result.lines[2].stack->peek()->name(), "tag.b");
}

// ---------------------------------------------------------------------------------------------------------
// Positions and the chunked search

TEST_P(KRSyntaxParserTest, PositionsAreUTF16OffsetsAlsoAfterCharactersOutsideTheBasicPlane) {
    KRSyntaxNode* root = grammar(R"~({"scopeName": "source.u", "patterns": [
        {"match": "\\b(if)\\b", "name": "kw", "captures": {"1": {"name": "word"}}},
        {"begin": "«", "end": "»", "name": "quote"}]})~");
    // UTF-16 offsets: é at 0, 😀 at 1 and 2, space at 3, "if" at 4 and 5, space at 6, « at 7, 😀 at
    // 8 and 9, » at 10, so the quote ends at 11.
    const KRSyntaxParserRecorder result = parse(root, "é😀 if «😀» 😀\n");
    ASSERT_EQ(result.lines.size(), 1u);
    std::vector<std::pair<bool, uint32_t>> events;
    for (const auto& event : result.lines[0].events)
        events.emplace_back(event.start, event.position);
    // é is one unit, each 😀 two.
    const std::vector<std::pair<bool, uint32_t>> expected = {{true, 4},  {true, 4}, {false, 6},
                                                             {false, 6}, {true, 7}, {false, 11}};
    // kw and word both open at 4 and close at 6 in nesting order, then the quote spans 7 to 11.
    EXPECT_EQ(events, expected);
    EXPECT_EQ(result.markedText(), "é😀 kw[word[if]] quote[«😀»] 😀\n");
}

TEST_P(KRSyntaxParserTest, LinesStopAtTheirFirstZeroCharacterAndKeepLoneSurrogatesAsOneUnit) {
    KRSyntaxNode* root =
        grammar(R"~({"scopeName": "source.z", "patterns": [{"match": "if", "name": "kw"}]})~");
    KRSyntaxParserRecorder recorder;
    // The first line has a zero after "if", and the second starts with a lone high surrogate; both
    // are built with explicit lengths or escapes.
    KRLineListDataSource source({std::u16string(u"if\0if\n", 6), std::u16string(u"\xD800if\n")});
    KRSyntaxParser parser;
    parser.setLongLineLength(GetParam());
    parser.setDelegate(&recorder);
    parser.setDataSource(&source);
    // Set before the run starts, like in the parse helper.
    collection.setCurrentBaseNode(root);
    parser.continueParsingWithStack(KRSyntaxParserStackEntry::initialStack(root));
    ASSERT_EQ(recorder.lines.size(), 2u);
    // Only the "if" before the zero is seen, so there is just one open and one close, ending at 2.
    ASSERT_EQ(recorder.lines[0].events.size(), 2u);
    EXPECT_EQ(recorder.lines[0].events[1].position, 2u);
    ASSERT_EQ(recorder.lines[1].events.size(), 2u);
    // The lone surrogate counts as one unit, so "if" spans offsets 1 to 3.
    EXPECT_EQ(recorder.lines[1].events[0].position, 1u);
    EXPECT_EQ(recorder.lines[1].events[1].position, 3u);
}

TEST_P(KRSyntaxParserTest, AMatchFarIntoALongLineIsFoundAndMovesTheRunningMean) {
    struct MeanCase {
        KRAverageMatchDistance before;
        KRAverageMatchDistance after;
    };
    // Each row is a mean and count before the run and the values expected after it. The new mean
    // is (mean × count + 90) / (count + 1), where 90 is the offset of "kw": (0 + 90) / 1 = 90,
    // (0.25 × 4 + 90) / 5 = 18.2, (4 + 90) / 2 = 47 after the restart, and (500 × 3 + 90) / 4 =
    // 397.5.
    const MeanCase cases[] = {
        {{0, 0}, {90, 1}},                   // no mean yet: chunks of 6
        {{0.25f, 4}, {18.2f, 5}},            // chunks of 1
        {{3.2f, 20000}, {47, 2}},            // too many values: starts over from (4, 1)
        {{500, 3}, {(90 + 1500) / 4.0f, 4}}, // one chunk reaches past the match
    };
    // The match takes the line delimiter with it, so no further search runs on the line.
    const std::string line = std::string(90, 'a') + "kw" + std::string(8, 'b') + "\n";
    for (const MeanCase& c : cases) {
        SCOPED_TRACE(c.before.cumulativeAverage);
        // The root's mean is set just before its run, so each row starts from its own values.
        KRSyntaxNode* root =
            grammar(R"~({"scopeName": "source.far", "patterns": [{"match": "kwb*\\n", "name": "kw"}]})~");
        // The chunked search sizes its chunks from this mean.
        root->setAverageMatchDistance(c.before);
        EXPECT_EQ(parse(root, line).markedText(), std::string(90, 'a') + "kw[kwbbbbbbbb\n]");
        // The count grows by one per recorded distance, except in the row that starts over.
        EXPECT_EQ(root->averageMatchDistance().valueCount, c.after.valueCount);
        EXPECT_NEAR(root->averageMatchDistance().cumulativeAverage, c.after.cumulativeAverage, 0.01);
    }
    // Nothing found: the mean takes a distance of 20; the limit itself is never searched.
    KRSyntaxNode* root = grammar(R"~({"scopeName": "source.none", "patterns": [{"match": "zz"}]})~");
    // "zz" is never found on "abc", and the test expects a single recorded distance of 20.
    parse(root, "abc\n");
    EXPECT_EQ(root->averageMatchDistance(), (KRAverageMatchDistance{20, 1}));
}

TEST_P(KRSyntaxParserTest, TheChunkSizeNeverChangesWhatIsFound) {
    // Keywords, a string with escapes, nesting parentheses, a lookbehind that needs the space
    // before it, and a block opened on empty text before "{".
    const char* json = R"~({"scopeName": "source.chunks", "patterns": [
        {"match": "\\b(if|else|while)\\b", "name": "kw"},
        {"begin": "\"", "end": "\"", "name": "str", "patterns": [{"match": "\\\\.", "name": "esc"}]},
        {"begin": "\\(", "end": "\\)", "name": "paren", "patterns": [{"include": "$self"}]},
        {"match": "(?<=\\s)x{3,}", "name": "xs"},
        {"begin": "(?=\\{)", "end": "\\}", "name": "block", "patterns": [{"match": "\\{", "name": "open"},
            {"include": "$self"}]}]
})~";
    // The second line puts "while" after 44 spaces, far from the line's start.
    const std::string text = "a if (b \"c\\\"d\" else) {while x xxxx {}} 😀(if)\n"
                             "                                            while\n";
    std::string reference;
    // Means from none (count 0) up to 10000: with the search depending on them, each must give the
    // first run's marked text.
    for (float average : {0.0f, 1.0f, 2.0f, 3.5f, 7.0f, 40.0f, 10000.0f}) {
        SCOPED_TRACE(average);
        // A collection of its own per mean, so the means one run moves do not carry into the next
        // run.
        KRSyntaxDefinitionCollection own;
        KRSyntaxNode* root = own.addSyntaxDefinition(dictionaryFromJSON(json));
        ASSERT_NE(root, nullptr);
        own.setCurrentBaseNode(root);
        // Every context starts with this mean; each then moves its own as it goes.
        const std::function<void(KRSyntaxNode*)> preset = [&](KRSyntaxNode* node) {
            node->setAverageMatchDistance({average, average > 0 ? 1u : 0u});
        };
        preset(root);
        for (const auto& pattern : *root->patterns())
            preset(pattern->node());
        KRSyntaxParserRecorder recorder;
        KRLineListDataSource source(splitLines(text));
        KRSyntaxParser parser;
        parser.setLongLineLength(GetParam());
        parser.setDelegate(&recorder);
        parser.setDataSource(&source);
        parser.continueParsingWithStack(KRSyntaxParserStackEntry::initialStack(root));
        // The first run's result becomes the reference for the others.
        if (reference.empty()) reference = recorder.markedText();
        EXPECT_EQ(recorder.markedText(), reference);
    }
    // Inside the block, "{" ties between the rule listed first and the block's own begin: the first wins.
    EXPECT_EQ(reference,
              "a kw[if] paren[(b str[\"cesc[\\\"]d\"] kw[else])] block[open[{]kw[while] x xs[xxxx] "
              "open[{]}]} 😀paren[(kw[if])]\n"
              "                                            kw[while]\n");
}

// ---------------------------------------------------------------------------------------------------------
// Includes

TEST_P(KRSyntaxParserTest, BaseAndOtherGrammarsAreIncluded) {
    // Its parenthesis region includes "$base", so its content follows whichever grammar is the
    // base of the run.
    grammar(R"~({"scopeName": "source.inner", "patterns": [
        {"match": "\\binner\\b", "name": "kw.inner"},
        {"begin": "\\(", "end": "\\)", "name": "paren.inner", "patterns": [{"include": "$base"}]},
        {"include": "#word"}],
        "repository": {
    "word" : {
        "match" : "\\bword\\b", "name" : "word.inner"
    }
}
})~");
    // Includes the inner grammar inside "<< >>" and names a grammar that does not exist.
    KRSyntaxNode* outer = grammar(R"~({"scopeName": "source.outer", "patterns": [
        {"begin": "<<", "end": ">>", "name": "embedded", "patterns": [{"include": "source.inner"}]},
        {"match": "\\bouter\\b", "name": "kw.outer"}, {"include": "source.missing"}]})~");
    // Captures the log so that the missing grammar's message stays out of the test output; its
    // count is not checked.
    LogLines log;
    // With outer as base, "(outer inner)" inside the inner grammar's parenthesis gets outer's
    // rules, so "outer" is marked and "inner" is not, and "inner" after ">>" is outside the
    // embedded region.
    EXPECT_EQ(
        parse(outer, "outer << inner word (outer inner) >> inner\n").markedText(),
        "kw.outer[outer] embedded[<< kw.inner[inner] word.inner[word] paren.inner[(kw.outer[outer] inner)] "
        ">>] inner\n");
    // Looked up by scope name, since only the outer root was kept.
    KRSyntaxNode* inner = collection.rootSyntaxNodeForScopeName("source.inner");
    // With inner as its own base, the parenthesis now gets inner's rules.
    EXPECT_EQ(parse(inner, "inner (outer inner)\n").markedText(),
              "kw.inner[inner] paren.inner[(outer kw.inner[inner])]\n");
}

// One parser keeps what it learnt of a context's rules from run to run: it must notice when "$base" stands
// for another grammar, and when a grammar an include names has come since.
TEST_P(KRSyntaxParserTest, AParserUsedAgainSeesANewBaseAndAGrammarAddedSince) {
    KRSyntaxNode* inner = grammar(R"~({"scopeName": "source.inner2", "patterns": [
        {"begin": "\\(", "end": "\\)", "name": "paren", "patterns": [{"include": "$base"},
            {"include": "source.later"}]}]})~");
    KRSyntaxNode* outer = grammar(R"~({"scopeName": "source.outer2", "patterns": [
        {"match": "\\bout\\b", "name": "kw.outer"}, {"include": "source.inner2"}]})~");
    // One parser serves all four runs, while base, root and grammars change between them.
    KRSyntaxParser parser;
    parser.setLongLineLength(GetParam());
    const auto run = [&](KRSyntaxNode* root, KRSyntaxNode* base, const char* text) {
        // Each run sets the base before parsing, the same order the parse helper uses.
        collection.setCurrentBaseNode(base);
        KRSyntaxParserRecorder recorder;
        KRLineListDataSource source(splitLines(text));
        parser.setDelegate(&recorder);
        parser.setDataSource(&source);
        parser.continueParsingWithStack(KRSyntaxParserStackEntry::initialStack(root));
        return recorder.markedText();
    };
    LogLines log;
    // "$base" is outer, so "out" is marked, and "source.later" is not loaded yet, so "new" stays
    // plain.
    EXPECT_EQ(run(outer, outer, "(out new)\n"), "paren[(kw.outer[out] new)]\n");
    // "$base" is now inner, which has no "out" rule.
    EXPECT_EQ(run(inner, inner, "(out new)\n"), "paren[(out new)]\n");
    // Loading "source.later" after two runs must make "new" match in the next run of the same
    // parser.
    grammar(R"~({"scopeName": "source.later", "patterns": [{"match": "new", "name": "kw.later"}]})~");
    EXPECT_EQ(run(inner, inner, "(out new)\n"), "paren[(out kw.later[new])]\n");
    // Both changes together: outer as base and the grammar added since.
    EXPECT_EQ(run(outer, outer, "(out new)\n"), "paren[(kw.outer[out] kw.later[new])]\n");
}

TEST_P(KRSyntaxParserTest, IncludesThatLeadBackToTheirContainerEndTheSearch) {
    // "#a" includes "#b", which includes "#a" again as well as "$base", and both root and "$self"
    // lead back to the root.
    KRSyntaxNode* root =
        grammar(R"~({"scopeName": "source.cycle", "patterns": [{"include": "#a"}, {"include": "$self"}],
        "repository": {"a": {"patterns": [{"include": "#b"}, {"match": "a", "name": "a"}]},
                       "b": {"patterns": [{"include": "#a"}, {"include": "$base"}, {"match": "b", "name": "b"}]}}})~");
    // The search ends despite the cycles and still finds "a" and "b".
    EXPECT_EQ(parse(root, "ab\n").markedText(), "a[a]b[b]\n");
}

TEST_P(KRSyntaxParserTest, InjectionsTakePartWhereTheirSelectorMatchesThePath) {
    // Builds a grammar whose injection under the given selector adds one rule named "injected" to
    // its own contexts; the top-level "x" is "top" and the one inside the string is "own".
    const auto injecting = [](const char* scope, const char* selector, const char* injected) {
        return std::string(R"~({"scopeName": ")~") + scope + R"~(", "injections": {")~" + selector +
               R"~(": {"patterns": [{"match": ")~" + injected + R"~(", "name": "injected"}]}},
               "patterns": [{"begin": "\"", "end": "\"", "name": "string.q", "patterns": [{"match": "x", "name": "own"}]},
                            {"match": "x", "name": "top"}]})~";
    };
    struct InjectionCase {
        const char* name;
        std::string grammar;
        const char* expected;
    };
    // L: beats the tied own rule, no prefix loses the tie, R: with "\\w" loses too, and "comment"
    // does not match the path. "L:source.ie - string" applies at top level, where it beats "top",
    // but not inside the string. In "comment, L:string.q" the second part matches with its own
    // priority.
    const InjectionCase cases[] = {
        {"L: beats the rule it ties with", injecting("source.ia", "L:string", "x"),
         "top[x] string.q[\"injected[x]\"]\n"},
        {"without a prefix the context's own rule wins a tie", injecting("source.ib", "string", "x"),
         "top[x] string.q[\"own[x]\"]\n"},
        {"R: loses a tie", injecting("source.ic", "R:string", "\\\\w"), "top[x] string.q[\"own[x]\"]\n"},
        {"a selector that does not match the path", injecting("source.id", "L:comment", "x"),
         "top[x] string.q[\"own[x]\"]\n"},
        {"an exclusion", injecting("source.ie", "L:source.ie - string", "x"),
         "injected[x] string.q[\"own[x]\"]\n"},
        {"one of several parts, each with its own priority",
         injecting("source.if", "comment, L:string.q", "x"), "top[x] string.q[\"injected[x]\"]\n"},
    };
    for (const InjectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each grammar is parsed over the same text: one "x" outside a string and one inside it.
        EXPECT_EQ(marked(c.grammar, "x \"x\"\n"), c.expected);
    }
    // An injection that matches before the context's own rule wins without a prefix.
    EXPECT_EQ(marked(injecting("source.ig", "string", "a"), "\"ax\"\n"), "string.q[\"injected[a]own[x]\"]\n");
}

TEST_P(KRSyntaxParserTest, AnInjectionGrammarTakesPartInTheGrammarsItNamesWhicheverLoadsFirst) {
    // The same rules for both hosts: a comment region from "#" to the line's end, and plain words.
    const char* rules =
        R"~("patterns": [{"begin": "#", "end": "$", "name": "comment", "patterns": [{"match": "\\w+", "name": "word"}]},
        {"match": "\\w+", "name": "word"}]})~";
    // Loaded before the grammar it names and injected only into "source.host", and only inside
    // paths that match "comment".
    grammar(R"~({"scopeName": "text.todo", "injectTo": ["source.host"], "injectionSelector": "L:comment",
        "patterns": [{"match": "TODO", "name": "keyword.todo"}]})~");
    KRSyntaxNode* host = grammar(std::string(R"~({"scopeName": "source.host", )~") + rules);
    KRSyntaxNode* other = grammar(std::string(R"~({"scopeName": "source.other", )~") + rules);
    const char* text = "TODO # TODO x\n";
    EXPECT_EQ(parse(host, text).markedText(), "word[TODO] comment[# keyword.todo[TODO] word[x]]\n");
    // "source.other" is not named, so nothing is injected into it.
    EXPECT_EQ(parse(other, text).markedText(), "word[TODO] comment[# word[TODO] word[x]]\n");

    // A parser that has parsed the other grammar sees one injected into it since.
    KRSyntaxParser parser;
    parser.setLongLineLength(GetParam());
    const auto run = [&] {
        KRSyntaxParserRecorder recorder;
        KRLineListDataSource source(splitLines(text));
        parser.setDelegate(&recorder);
        parser.setDataSource(&source);
        parser.continueParsingWithStack(KRSyntaxParserStackEntry::initialStack(other));
        return recorder.markedText();
    };
    EXPECT_EQ(run(), "word[TODO] comment[# word[TODO] word[x]]\n");
    // Added between the two runs and injected into "source.other".
    grammar(R"~({"scopeName": "text.fixme", "injectTo": ["source.other"], "injectionSelector": "L:comment",
        "patterns": [{"match": "TODO", "name": "keyword.fixme"}]})~");
    EXPECT_EQ(run(), "word[TODO] comment[# keyword.fixme[TODO] word[x]]\n");
}

// ---------------------------------------------------------------------------------------------------------
// Runs, stacks and line ends

TEST_P(KRSyntaxParserTest, WholeLineByLineAndOtherLineEndsGiveTheSameScopes) {
    // Block comments with a whole-match capture, line comments, strings ending at a quote or the
    // line's end, heredocs, keywords, calls split into name and "(", and nested blocks.
    KRSyntaxNode* root = grammar(R"~({"scopeName": "source.same", "patterns": [
        {"begin": "/\\*", "end": "\\*/", "name": "comment.block", "captures": {"0": {"name": "x"}}},
        {"match": "//.*$", "name": "comment.line"},
        {"begin": "\"", "end": "\"|$", "name": "string", "patterns": [{"match": "\\\\.", "name": "escape"}]},
        {"begin": "<<(\\w+)", "end": "^\\1$", "name": "heredoc", "contentName": "body"},
        {"match": "\\b(if|else|return)\\b", "name": "keyword"},
        {"match": "(\\w+)(\\()", "captures": {"1": {"name": "function"}, "2": {"name": "paren"}}},
        {"begin": "\\{", "end": "\\}", "name": "block", "patterns": [{"include": "$self"}]}]
})~");
    // The last line has no delimiter.
    const std::string text = "if (a) { // note\n"
                             "  return f(\"x\\\"y\"); /* open\n"
                             "  still */ else {\n"
                             "\"unterminated\n"
                             "s = <<END\n"
                             "  😀 if\n"
                             "END\n"
                             "}}\n"
                             "last";
    // segments() leaves delimiters out, so the expected rows hold for any line ending.
    const std::string expected = parse(root, text).segments();
    EXPECT_NE(expected.find("3 0 8 block comment.block\n3 8 10 block comment.block x\n"), std::string::npos)
        << expected;
    // "  😀 if" is 7 UTF-16 units inside two blocks, the heredoc and its body; "if" there is
    // unmarked.
    EXPECT_NE(expected.find("6 0 7 block block heredoc body"), std::string::npos) << expected;
    EXPECT_EQ(parseLineByLine(root, text, false).segments(), expected);
    EXPECT_EQ(parseLineByLine(root, text, true).segments(), expected);
    // The same text with every LF turned into CR LF, and into CR alone.
    std::string crlf, cr;
    for (char c : text) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        cr += c == '\n' ? '\r' : c;
    }
    // The same rows for CR LF both whole and line by line, and for CR in one run.
    EXPECT_EQ(parse(root, crlf).segments(), expected);
    EXPECT_EQ(parseLineByLine(root, crlf, true).segments(), expected);
    EXPECT_EQ(parse(root, cr).segments(), expected);
}

TEST_P(KRSyntaxParserTest, ARepeatedLineFromAnEqualStateIsAnsweredAsBeforeAndOnlyThen) {
    // Regions of several kinds, each with a state the same line text can meet again: a comment, a
    // heredoc, a string, and "at", which opens on empty text before "@" and never ends.
    KRSyntaxNode* root = grammar(R"~({"scopeName": "source.memo", "patterns": [
        {"begin": "/\\*", "end": "\\*/", "name": "comment"},
        {"begin": "<<(\\w+)", "end": "^\\1$", "name": "heredoc", "contentName": "body"},
        {"begin": "\"", "end": "\"", "name": "string", "patterns": [{"match": "\\\\.", "name": "escape"}]},
        {"begin": "(?=@)", "end": "(?!)", "name": "at", "patterns": [{"match": "@", "name": "sign"}]},
        {"match": "\\bkw\\b", "name": "kw"}]
})~");
    // The same texts in and out of a comment, a string, and heredocs ending at other words; lines that
    // close one region and open another; a region opened on empty text.
    const char* text =
        "kw \"a\nkw \"a\n/*\n*/ kw /*\n*/ kw /*\n*/ kw\n*/ kw /*\n*/\n<<EOT\nEOF\nkw \"a\nEOT\n"
        "<<EOF\nEOT\nEOF\nEOT\n<<EOT\nkw \"a\nEOT\n@ kw\n@ kw\n@ kw\n";
    const std::string expected =
        "kw[kw] string[\"a\nkw \"]a\ncomment[/*\n*/] kw[kw] comment[/*\n*/] kw[kw] comment[/*\n*/] kw[kw]\n"
        "*/ kw[kw] comment[/*\n*/]\n"
        "heredoc[<<EOTbody[\nEOF\nkw \"a\n]EOT]\nheredoc[<<EOFbody[\nEOT\n]EOF]\nEOT\n"
        "heredoc[<<EOTbody[\nkw \"a\n]EOT]\n"
        "at[sign[@] kw\nsign[@] kw\nsign[@] kw\n";
    const KRSyntaxParserRecorder once = parse(root, text);
    const KRSyntaxParserRecorder fresh = parseLineByLine(root, text, true);
    EXPECT_EQ(once.markedText(), expected);
    EXPECT_EQ(fresh.markedText(), expected);
    ASSERT_EQ(once.lines.size(), fresh.lines.size());
    // With or without one parser for all lines, every line ends with an equal stack.
    for (size_t n = 0; n < once.lines.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(KRSyntaxParserStackEntry::stacksAreEqual(once.lines[n].stack, fresh.lines[n].stack));
    }
    // The second "*/ kw /*" in a comment was answered from the first: the comment it opens is the same
    // entry. A parser of its own opens another. Long lines are always parsed.
    EXPECT_EQ(once.lines[4].stack->peek() == once.lines[3].stack->peek(), GetParam() != 0);
    // A parser per line cannot answer from an earlier line, so the entries differ although they
    // are equal.
    EXPECT_NE(fresh.lines[4].stack->peek(), fresh.lines[3].stack->peek());
}

TEST_P(KRSyntaxParserTest, ARepeatedLineThatMetBaseIsParsedAgainForAnotherBase) {
    // The parenthesis includes "$base", so what "x" becomes inside it depends on the base of the
    // run.
    KRSyntaxNode* host = grammar(R"~({"scopeName": "source.host", "patterns": [
        {"begin": "\\(", "end": "\\)", "name": "paren", "patterns": [{"include": "$base"}]}]})~");
    KRSyntaxNode* a =
        grammar(R"~({"scopeName": "source.basea", "patterns": [{"match": "x", "name": "x.a"}]})~");
    KRSyntaxNode* b =
        grammar(R"~({"scopeName": "source.baseb", "patterns": [{"match": "x", "name": "x.b"}]})~");
    KRSyntaxParser parser;
    parser.setLongLineLength(GetParam());
    // One parser, the same two lines each time, only the base changes.
    const auto run = [&](KRSyntaxNode* base) {
        collection.setCurrentBaseNode(base);
        KRSyntaxParserRecorder recorder;
        KRLineListDataSource source(splitLines("(x)\n(x)\n"));
        parser.setDelegate(&recorder);
        parser.setDataSource(&source);
        parser.continueParsingWithStack(KRSyntaxParserStackEntry::initialStack(host));
        return recorder.markedText();
    };
    // The switch from a to b and back must change "x.a" into "x.b" and back again, also for the
    // repeated second line.
    EXPECT_EQ(run(a), "paren[(x.a[x])]\nparen[(x.a[x])]\n");
    EXPECT_EQ(run(b), "paren[(x.b[x])]\nparen[(x.b[x])]\n");
    EXPECT_EQ(run(a), "paren[(x.a[x])]\nparen[(x.a[x])]\n");
}

TEST_P(KRSyntaxParserTest, ARunReportsItsScopesAndEveryLineItsStack) {
    KRSyntaxNode* root = grammar(R"~({"scopeName": "source.run", "patterns": [
        {"begin": "\\{", "end": "\\}", "name": "block"}, {"match": "x", "name": "x"}]})~");
    const KRSyntaxParserRecorder result = parse(root, "x\n{\nx\n}\n");
    // One run reports its scope once at its start and once at its end.
    EXPECT_EQ(result.runStarts, (std::vector<std::optional<std::string>>{"source.run"}));
    EXPECT_EQ(result.runEnds, (std::vector<std::optional<std::string>>{"source.run"}));
    ASSERT_EQ(result.lines.size(), 4u);
    // "x" leaves only the root, and "{" adds the block.
    EXPECT_EQ(depth(result.lines[0].stack), 1u);
    EXPECT_EQ(depth(result.lines[1].stack), 2u);
    // A line that opens and closes nothing hands on the very stack it started from.
    EXPECT_EQ(result.lines[2].stack, result.lines[1].stack);
    // Closing the region goes back to the stack it was opened on.
    EXPECT_EQ(result.lines[3].stack, result.lines[0].stack);

    // A run that ends inside a region reports the region's rule, which has no scope name of its own.
    const KRSyntaxParserRecorder open = parse(root, "{\n");
    // A run ending inside the open block still reports a single end.
    EXPECT_EQ(open.runEnds, (std::vector<std::optional<std::string>>{std::nullopt}));
}

TEST_P(KRSyntaxParserTest, TheGrammarsRootNeverCloses) {
    // The root declares an "end" and a "name", but the test expects neither to take effect.
    KRSyntaxNode* root = grammar(R"~({"scopeName": "source.root", "end": "x", "name": "whole",
        "patterns": [{"match": "y", "name": "y"}]})~");
    const KRSyntaxParserRecorder result = parse(root, "x y x\ny\n");
    // "x" does not close anything and "whole" is never reported.
    EXPECT_EQ(result.markedText(), "x y[y] x\ny[y]\n");
    // Only the root is left on the stack after the last line.
    EXPECT_EQ(depth(result.lines.back().stack), 1u);
}

TEST_P(KRSyntaxParserTest, StackEntriesCompareByRuleAndBeginMatchText) {
    // The log is checked for what an unequal comparison reports.
    LogLines log;
    // The lookahead group 2 takes the empty text both for "<<A" and for "<<A ", so the begin
    // matches agree although the lines differ.
    KRSyntaxNode* root = grammar(R"~({"scopeName": "source.eq", "patterns": [
        {"begin": "<<(\\w+)(?=(\\w*))", "end": "^\\1$", "name": "heredoc"
}, {"begin": "\\{", "end": "\\}"}]
})~");
    // Lines 1 and 3 open equal heredocs (from lines that differ, as a repeated line would share its
    // entries), line 5 one with another text.
    const KRSyntaxParserRecorder result = parse(root, "<<A\nA\n<<A \nA\n<<B\nB\n{\n}\n{\n");
    const auto& lines = result.lines;
    const auto top = [&](size_t line) { return lines[line].stack->peek(); };
    ASSERT_EQ(lines.size(), 9u);
    // Different objects opened on different lines, yet equal by rule and begin text.
    EXPECT_NE(top(0), top(2));
    EXPECT_TRUE(top(0)->isEqualToSyntaxParserStackEntry(*top(2)));
    EXPECT_TRUE(KRSyntaxParserStackEntry::stacksAreEqual(lines[0].stack, lines[2].stack));
    // No message while the entries were equal.
    EXPECT_EQ(log.count("targetA:"), 0u);
    EXPECT_FALSE(top(0)->isEqualToSyntaxParserStackEntry(*top(4)));
    // The comparison of "<<A" with "<<B" is expected to log both begin texts once.
    EXPECT_EQ(log.count("targetA: <<A\n targetB: <<B\n"), 1u);
    EXPECT_FALSE(top(0)->isEqualToSyntaxParserStackEntry(*top(6))); // another rule
    EXPECT_TRUE(top(6)->isEqualToSyntaxParserStackEntry(*top(8)));  // no begin match kept
    EXPECT_FALSE(KRSyntaxParserStackEntry::stacksAreEqual(lines[0].stack, lines[1].stack));
    EXPECT_FALSE(KRSyntaxParserStackEntry::stacksAreEqual(lines[0].stack, nullptr));
    // Two null stacks count as equal, while a stack and null do not.
    EXPECT_TRUE(KRSyntaxParserStackEntry::stacksAreEqual(nullptr, nullptr));
    // Both are the root alone after a heredoc closed.
    EXPECT_TRUE(KRSyntaxParserStackEntry::stacksAreEqual(lines[1].stack, lines[3].stack));
}

TEST_P(KRSyntaxParserTest, BeginMatchesWithTheSameWholeTextButOtherGroupsDiffer) {
    // The whole begin match is only "<<", while the group in the lookahead takes the name.
    KRSyntaxNode* root = grammar(R"~({"scopeName": "source.ahead", "patterns": [
        {"begin": "<<(?=(\\w+))", "end": "^\\1$", "name": "heredoc"}]
})~");
    const KRSyntaxParserRecorder result = parse(root, "<<A\nA\n<<B\nB\n");
    ASSERT_EQ(result.markedText(), "heredoc[<<A\nA]\nheredoc[<<B\nB]\n");
    const auto& a = result.lines[0].stack->peek();
    const auto& b = result.lines[2].stack->peek();
    // Same rule and same whole text, but group 1 is "A" in one and "B" in the other, so the
    // entries differ.
    EXPECT_FALSE(a->isEqualToSyntaxParserStackEntry(*b));
}

TEST_P(KRSyntaxParserTest, ParsersOnSeveralThreadsShareOneGrammar) {
    // Keywords, a string reached through the repository, and an unnamed heredoc whose end refers
    // back to its begin.
    KRSyntaxNode* root = grammar(R"~({"scopeName": "source.threads", "patterns": [
        {"match": "\\b(alpha|beta)\\b", "name": "kw"}, {"include": "#str"}, {"begin": "<<(\\w+)", "end": "\\1"}],
        "repository": {
    "str" : {
        "begin" : "'", "end" : "'", "name" : "str"
    }
}
})~");
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += "alpha 'beta' <<X beta X gamma\n";
    // The base is set once before the threads start, and the threads share the collection and
    // root.
    collection.setCurrentBaseNode(root);
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t) {
        // Each thread has its own recorder, source and parser; the parameter is copied into the
        // capture before the thread runs.
        threads.emplace_back([&, t, longLineLength = GetParam()] {
            KRSyntaxParserRecorder recorder;
            KRLineListDataSource source(splitLines(text));
            KRSyntaxParser parser;
            parser.setLongLineLength(longLineLength);
            parser.setDelegate(&recorder);
            parser.setDataSource(&source);
            parser.continueParsingWithStack(KRSyntaxParserStackEntry::initialStack(root));
            // Each thread writes only its own slot, and the results are read after every join.
            results[t] = recorder.markedText();
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Every thread must produce the same marked text.
    for (const auto& result : results)
        EXPECT_EQ(result, results[0]);
    // 29 characters: "kw[alpha] " (10), "str['beta'] " (12) and "<<X bet" (7); inside the heredoc
    // "beta" is not a keyword and the region has no name to show.
    EXPECT_EQ(results[0].substr(0, 29), "kw[alpha] str['beta'] <<X bet");
}

TEST_P(KRSyntaxParserTest, HostileBacktrackingGivesUpInsteadOfHanging) {
    LogLines log;
    // "(\w+\s?)*$" fails on forty letters followed by "!", trying every way to split the letters
    // before it gives up.
    KRSyntaxNode* root = grammar(R"~({"scopeName": "source.hostile", "patterns": [
        {"match": "(\\w+\\s?)*$", "name": "bad"}, {"match": "!", "name": "bang"}]})~");
    const std::string line = std::string(40, 'a') + "!\n";
    // The search for "bad" is abandoned, and "!" is still found by the other rule.
    EXPECT_EQ(parse(root, line).markedText(), std::string(40, 'a') + "bang[!]\n");
    // Giving up is logged once for the line.
    EXPECT_EQ(log.count("gave up"), 1u);
}

// The two parameters: the default long-line length, and 0, which counts every line as long.
INSTANTIATE_TEST_SUITE_P(BothRuleSearches, KRSyntaxParserTest,
                         ::testing::Values(KRSyntaxParser::kDefaultLongLineLength, size_t(0)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             // Suffixes for the test names, one per parameter.
                             return info.param == 0 ? "RuleByRule" : "RulesTogether";
                         });

} // namespace
} // namespace kr
