/*
 * Table-driven tests of snippet insertion and field navigation through KRSnippetTestSession, plus
 * direct tests of KRSnippetParser. Each case gives an initial text with a marked selection, an
 * environment of indent strings and variable values, and a list of steps. After every step the
 * session is rendered with ⟦…⟧ around the selection and compared with the expected string. The
 * parser tests check the ranges reported for fields, mirrors and transformations, the nesting
 * limit, huge field numbers, and a transformation whose regex does not compile.
 */
#include "KRSnippetTestSession.h"

#include "aids/KRSnippetParser.h"
#include "foundation/KRUTF8.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kr {
namespace {

using test::KRSnippetTestSession;

// The selection is written ⟦…⟧ (a caret ⟦⟧); " (ended)" follows once snippet mode is over.
constexpr std::string_view kOpen = "⟦";
constexpr std::string_view kClose = "⟧";

// The selection is counted in UTF-16 units, so the text is cut in UTF-16 before each part is
// turned back into UTF-8.
std::string render(const KRSnippetTestSession& session) {
    const std::u16string& text = session.text;
    std::string result = KRUTF16ToUTF8(std::u16string_view(text).substr(0, session.selection.location));
    result += kOpen;
    result += KRUTF16ToUTF8(session.selectedText());
    result += kClose;
    result += KRUTF16ToUTF8(std::u16string_view(text).substr(session.selection.end()));
    // A null snippet means snippet mode has ended.
    if (!session.snippet) result += " (ended)";
    return result;
}

// Sets the text and the selection from the marked form.
void load(KRSnippetTestSession& session, std::string_view marked) {
    const size_t open = marked.find(kOpen);
    const size_t close = marked.find(kClose);
    // A failed ASSERT returns from this helper only; the test goes on with the session unchanged.
    ASSERT_NE(open, std::string_view::npos);
    const std::u16string before = KRUTF8ToUTF16(marked.substr(0, open));
    const std::u16string selected =
        KRUTF8ToUTF16(marked.substr(open + kOpen.size(), close - open - kOpen.size()));
    session.text = before + selected + KRUTF8ToUTF16(marked.substr(close + kClose.size()));
    // The location and length are UTF-16 unit counts, matching the way render cuts the text.
    session.selection = {static_cast<uint32_t>(before.size()), static_cast<uint32_t>(selected.size())};
}

struct Step {
    std::string action; // "insert", "tab", "backtab", "type:TEXT", "select:MARKED"
    std::string expected;
};

// The defaults give a caret in empty text, no variables, a tab as the indent unit and no indent
// for new lines.
struct SnippetCase {
    std::string name;
    std::string snippet;
    std::vector<Step> steps;
    std::string initial = "⟦⟧";
    std::map<std::string, std::string> variables = {};
    std::string indent = "\t";
    std::string newLineIndent = "";
};

class KRSnippetExpansionTest : public ::testing::TestWithParam<SnippetCase> {};

TEST_P(KRSnippetExpansionTest, StepsGiveTheMarkedText) {
    const SnippetCase& c = GetParam();
    KRSnippetTestSession session;
    load(session, c.initial);
    KRSnippetEnvironment environment;
    environment.indentString = KRUTF8ToUTF16(c.indent);
    environment.newLineIndentString = KRUTF8ToUTF16(c.newLineIndent);
    // Names missing from the case return nullopt, so "$NOPE" inserts nothing and "${NOPE:default}"
    // uses its default.
    environment.variableValue = [&](std::string_view name) -> std::optional<std::u16string> {
        auto it = c.variables.find(std::string(name));
        if (it == c.variables.end()) return std::nullopt;
        return KRUTF8ToUTF16(it->second);
    };
    for (const Step& step : c.steps) {
        if (step.action == "insert") {
            session.insert(KRUTF8ToUTF16(c.snippet), environment);
        } else if (step.action == "tab") {
            session.tab();
        } else if (step.action == "backtab") {
            session.backTab();
        } else if (step.action.starts_with("type:")) {
            session.type(KRUTF8ToUTF16(step.action.substr(5)));
        } else if (step.action.starts_with("select:")) {
            // "select:" resets both the text and the selection from the marked form, so it can
            // also move the caret outside the fields.
            load(session, step.action.substr(7));
        }
        EXPECT_EQ(render(session), step.expected) << "after " << step.action;
    }
}

// Each row gives a name, the snippet, and its steps, optionally followed by the initial text,
// variables, indent and new-line indent. In the first row each tab in the snippet becomes the
// four-space indent. Each new line also gets the four-space new-line indent, so "\n\t$0" becomes a
// line of eight blanks.
const SnippetCase kCases[] = {
    {"ForLoopWithMirrorsAndIndent",
     "for (${1:i} = 0; $1 < ${2:n}; $1++) {\n\t$0\n}",
     {{"insert", "    for (⟦i⟧ = 0; i < n; i++) {\n        \n    }"},
      {"type:k", "    for (k⟦⟧ = 0; k < n; k++) {\n        \n    }"},
      {"tab", "    for (k = 0; k < ⟦n⟧; k++) {\n        \n    }"},
      {"tab", "    for (k = 0; k < n; k++) {\n        ⟦⟧\n    } (ended)"}},
     "    ⟦⟧",
     {},
     "    ",
     "    "},
    {"NoFieldsEndsAtOnce", "hello", {{"insert", "hello⟦⟧ (ended)"}}},
    {"ReplacesTheSelection", "<$1>", {{"insert", "a<⟦⟧>c"}}, "a⟦b⟧c"},
    {"TypingOverAPlaceholderRemovesItsFields",
     "${1:outer ${2:inner}}",
     {{"insert", "⟦outer inner⟧"},
      {"tab", "outer ⟦inner⟧"},
      {"backtab", "⟦outer inner⟧"},
      {"type:x", "x⟦⟧"},
      {"tab", "x⟦⟧ (ended)"}}},
    {"TabOrderFollowsNumbersNotText",
     "$3-$1-$2",
     {{"insert", "-⟦⟧-"},
      {"tab", "--⟦⟧"},
      {"tab", "⟦⟧--"},
      {"backtab", "--⟦⟧"},
      {"tab", "⟦⟧--"},
      {"tab", "--⟦⟧ (ended)"}}},
    {"BackTabFromTheFirstFieldStays", "${1:a} ${2:b}", {{"insert", "⟦a⟧ b"}, {"backtab", "⟦a⟧ b"}}},
    {"TransformationReplacesTheFirstMatch",
     "${1:x} ${1/a/bb/}",
     {{"insert", "⟦x⟧ x"}, {"type:banana", "banana⟦⟧ bbbnana"}}},
    {"GlobalTransformation", "${1:aa}=${1/a/b/g}", {{"insert", "⟦aa⟧=bb"}, {"type:cat", "cat⟦⟧=cbt"}}},
    {"TransformationWithCaseAndGroups",
     "${1:my_var}: ${1/_(\\w)/\\u$1/g}",
     {{"insert", "⟦my_var⟧: myVar"}, {"type:a_b_c", "a_b_c⟦⟧: aBC"}}},
    {"TransformationConditional",
     "${1:x}${1/(.+)|.*/(?1:, )/}${2:y}",
     {{"insert", "⟦x⟧, y"}, {"select:⟦x⟧, y", "⟦x⟧, y"}, {"type:", "⟦⟧y"}}},
    {"TransformationWithEmptyFormat", "${1:a b c}>${1/ //g}", {{"insert", "⟦a b c⟧>abc"}}},
    {"TransformationBeforeItsFieldStaysEmpty", "${1/a/b/}|${1:a}", {{"insert", "|⟦a⟧"}}},
    {"VariableDefaultWithoutValue", "${NOPE:default}", {{"insert", "default⟦⟧ (ended)"}}},
    {"VariableWithValueSkipsItsDefault",
     "${COMPLETION:x} $1",
     {{"insert", "word ⟦⟧"}},
     "⟦⟧",
     {{"COMPLETION", "word"}}},
    {"VariableDefaultHoldingAFieldIsSkippedWhole",
     "${COMPLETION:${1:x}}!",
     {{"insert", "word!⟦⟧ (ended)"}},
     "⟦⟧",
     {{"COMPLETION", "word"}}},
    {"VariableDefaultWithAField", "(${NOPE:${1:x}})", {{"insert", "(⟦x⟧)"}}},
    {"PlainVariable", "$NAME and $NOPE.", {{"insert", "Ada and .⟦⟧ (ended)"}}, "⟦⟧", {{"NAME", "Ada"}}},
    {"VariableTransformation",
     "${TM_FILENAME/(\\w+)\\.txt/\\U$1/}",
     {{"insert", "NOTES⟦⟧ (ended)"}},
     "⟦⟧",
     {{"TM_FILENAME", "notes.txt"}}},
    {"Escapes", "\\$1 ${1:a\\}b} \\\\ \\x", {{"insert", "$1 ⟦a}b⟧ \\ \\x"}}},
    {"DollarAtTheEndIsText", "a$", {{"insert", "a$⟦⟧ (ended)"}}},
    {"DollarBraceBeforeOtherIsText", "${-}", {{"insert", "${-}⟦⟧ (ended)"}}},
    {"DollarBraceAtTheEndIsText", "x${", {{"insert", "x${⟦⟧ (ended)"}}},
    {"UnclosedTransformationIsText", "${1/a/b", {{"insert", "${1/a/b⟦⟧ (ended)"}}},
    {"BadTransformationOptionIsText", "${1/a/b/q}", {{"insert", "${1/a/b/q}⟦⟧ (ended)"}}},
    {"UnclosedPlaceholderRunsToTheEnd", "${1:abc", {{"insert", "⟦abc⟧"}}},
    {"StrayClosingBraceIsText", "a}b", {{"insert", "a}b⟦⟧ (ended)"}}},
    {"DollarBeforeOtherIsText", "$-$ ", {{"insert", "$-$ ⟦⟧ (ended)"}}},
    {"CRLFIsOneLineEnd", "a\r\nb\rc", {{"insert", "  a\n  b\n  c⟦⟧ (ended)"}}, "  ⟦⟧", {}, "\t", "  "},
    {"SoftTabs", "\tx", {{"insert", "  x⟦⟧ (ended)"}}, "⟦⟧", {}, "  "},
    {"EmptyFieldBeforeTheEnd",
     "<$1>$0",
     {{"insert", "<⟦⟧>"}, {"type:ab", "<ab⟦⟧>"}, {"tab", "<ab>⟦⟧ (ended)"}}},
    {"EndRightAfterAnEmptyField", "$1$0", {{"insert", "⟦⟧"}, {"type:ab", "ab⟦⟧"}, {"tab", "ab⟦⟧ (ended)"}}},
    {"EndRightBeforeAnEmptyField", "$0$1", {{"insert", "⟦⟧"}, {"type:ab", "ab⟦⟧"}, {"tab", "⟦⟧ab (ended)"}}},
    {"TypingInAFieldLeavesTheNextAlone",
     "$1$2",
     {{"insert", "⟦⟧"}, {"type:a", "a⟦⟧"}, {"tab", "a⟦⟧"}, {"type:b", "ab⟦⟧"}, {"backtab", "⟦a⟧b"}}},
    {"TypingBeforeTheFieldEnds",
     "x ${1:a} $1",
     {{"insert", "x ⟦a⟧ a"}, {"select:⟦⟧x a a", "⟦⟧x a a"}, {"type:y", "y⟦⟧x a a (ended)"}}},
    {"TypingPastTheFieldEnds",
     "${1:a} $1!",
     {{"insert", "⟦a⟧ a!"}, {"select:a ⟦a⟧!", "a ⟦a⟧!"}, {"type:z", "a z⟦⟧! (ended)"}}},
    {"TypingAtTheFieldEndExtendsIt",
     "${1:a} $1",
     {{"insert", "⟦a⟧ a"}, {"select:a⟦⟧ a", "a⟦⟧ a"}, {"type:b", "ab⟦⟧ ab"}, {"type:c", "abc⟦⟧ abc"}}},
    {"DeletingAFieldEmptiesItsMirrors", "${1:abc}-$1", {{"insert", "⟦abc⟧-abc"}, {"type:", "⟦⟧-"}}},
    {"MirrorInsideAnotherPlaceholderGoesWithIt",
     "${1:a} ${2:x $1}",
     {{"insert", "⟦a⟧ x a"},
      {"type:q", "q⟦⟧ x q"},
      {"tab", "q ⟦x q⟧"},
      {"type:z", "q z⟦⟧"},
      {"backtab", "⟦q⟧ z"},
      {"type:w", "w⟦⟧ z"}}},
    {"FieldInsideAMirrorCollapsesWhenTheMirrorIsFilled",
     "${1:a} ${1:${2:b}}.",
     {{"insert", "⟦a⟧ a."}, {"tab", "a a⟦⟧."}, {"backtab", "⟦a⟧ a."}, {"type:xy", "xy⟦⟧ xy."}}},
    {"NestedMirrorOfItself", "${1:a ${1:b}}", {{"insert", "⟦a a b⟧"}, {"type:z", "z⟦⟧"}}},
    {"TabStopZeroIsNeverVisited", "${0:end} ${1:a}", {{"insert", "end ⟦a⟧"}, {"tab", "end a⟦⟧ (ended)"}}},
    {"SurrogatePairsCountAsTwoUnits",
     "😀${1:é😀}$1",
     {{"insert", "😀⟦é😀⟧é😀"}, {"type:🙂", "😀🙂⟦⟧🙂"}}},
};

// Each instantiated test is named after its case, so a failure names the row that failed.
INSTANTIATE_TEST_SUITE_P(Snippets, KRSnippetExpansionTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

TEST(KRSnippetParserTest, ReportsFieldsMirrorsAndTransformationsInTabOrder) {
    // Mirrors and transformations are empty in the parsed text. For "b a   ." the mirror of 2 sits
    // at 4, the transformation of 1 at 5 and $0 at 6.
    const KRSnippetExpansion snippet = KRSnippetParser::parse(u"${2:b} ${1:a} $2 ${1/a/A/} $0.", {});
    EXPECT_EQ(snippet.text(), u"b a   .");
    // Tab order follows the field numbers, not their position in the text, and 0 is not a tab
    // stop.
    EXPECT_EQ(snippet.tabStopNumbersInTabOrder(), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(snippet.rangeOfTabStop(1), (KRRange{2, 1}));
    EXPECT_EQ(snippet.rangeOfTabStop(2), (KRRange{0, 1}));
    EXPECT_EQ(snippet.mirrorRangesOfTabStop(2), (std::vector<KRRange>{{4, 0}}));
    // The transformation is reported as a mirror of field 1.
    EXPECT_EQ(snippet.mirrorRangesOfTabStop(1), (std::vector<KRRange>{{5, 0}}));
    EXPECT_EQ(snippet.endLocation(), 6u);
    EXPECT_EQ(snippet.maxTabIndex(), 2u);
    // No field 3 exists, so no range is returned.
    EXPECT_FALSE(snippet.rangeOfTabStop(3));
}

TEST(KRSnippetParserTest, DeepNestingIsReadAsTextBeyondTheLimit) {
    std::u16string snippet;
    for (int i = 0; i < 10000; ++i)
        snippet += u"${1:";
    const KRSnippetExpansion expansion = KRSnippetParser::parse(snippet, {});
    // Openings beyond KRSnippetParser::maximumNesting stay as text, four units each. Exactly
    // maximumNesting tab intervals are made, one per opening that was parsed.
    EXPECT_EQ(expansion.text().size(), (10000 - KRSnippetParser::maximumNesting) * 4u);
    EXPECT_EQ(expansion.tabIntervals().size(), size_t(KRSnippetParser::maximumNesting));
}

TEST(KRSnippetParserTest, HugeFieldNumbersDoNotOverflow) {
    KRSnippetTestSession session;
    // One field number exceeds 64 bits and the other is the largest 32-bit value. The first field
    // is still selected and a single tab ends the snippet.
    session.insert(u"${99999999999999999999:a}$4294967295");
    EXPECT_EQ(session.selectedText(), u"a");
    session.tab();
    EXPECT_FALSE(session.snippet);
}

TEST(KRSnippetParserTest, TransformationThatDoesNotCompileKeepsTheText) {
    KRSnippetTestSession session;
    // The regex "(" does not compile, so the transformation shows the field text unchanged instead
    // of an empty range.
    session.insert(u"${1:abc} ${1/(/x/}");
    EXPECT_EQ(session.text, u"abc abc");
}

} // namespace
} // namespace kr
