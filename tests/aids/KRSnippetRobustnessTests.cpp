// Random snippet texts built from the characters that mean something to the parser, inserted and then
// edited, tabbed through and tabbed back at random: nothing may crash, and every field, mirror and the
// end position must stay inside the inserted text as it changes.

#include "KRSnippetTestSession.h"
#include "KRTestSeeds.h"

#include "foundation/KRUTF8.h"

#include <gtest/gtest.h>

#include <random>

namespace kr {
namespace {

using test::KRSnippetTestSession;

// Joins 0 to 23 random pieces, so empty snippets and unbalanced braces come up often.
std::u16string randomSnippet(std::mt19937& random) {
    // Mixes single characters with whole or half-open constructs such as "${1:" and "${1/a/b/}";
    // the last piece is a surrogate pair, two UTF-16 units.
    static const std::u16string_view pieces[] = {
        u"$",  u"{", u"}", u":",    u"/",    u"\\", u"1",         u"2",    u"0", u"a", u"b",         u"\t",
        u"\n", u"g", u"X", u"${1:", u"${2:", u"$1", u"${1/a/b/}", u"${X:", u"(", u")", u"\U0001F600"};
    std::u16string text;
    const size_t count = random() % 24;
    for (size_t i = 0; i < count; ++i)
        text += pieces[random() % std::size(pieces)];
    return text;
}

TEST(KRSnippetRobustnessTest, RandomSnippetsAndEditsKeepEveryIntervalInsideTheText) {
    // The seed, narrowed to 32 bits, goes into every failure message together with the round and
    // the snippet, so a failing case can be run again.
    for (const uint64_t seed : test::KRTestSeeds({1, 2})) {
        std::mt19937 random(static_cast<uint32_t>(seed));
        for (int round = 0; round < 2000; ++round) {
            KRSnippetTestSession session;
            // The brackets fence the insertion: the caret {1,0} puts the snippet at 1, and
            // anything ending past size()-1 has run over the closing '>'.
            session.text = u"<>";
            session.selection = {1, 0};
            const std::u16string snippet = randomSnippet(random);
            KRSnippetEnvironment environment;
            // Only the variable X resolves, to "xa"; every other name gives nullopt.
            environment.variableValue = [](std::string_view name) -> std::optional<std::u16string> {
                if (name == "X") return u"xa";
                return std::nullopt;
            };
            // insert parses, places, fills mirrors and tabs to the first stop; the steps stop
            // early once the session drops the snippet.
            session.insert(snippet, environment);
            for (int step = 0; step < 12 && session.snippet; ++step) {
                const KRSnippetExpansion& expansion = *session.snippet;
                // Field and mirror ranges count from insertLocation, so they get start added,
                // while endEditorLocation is already a document position. Example: inserted at 1,
                // a field {2,3} ends at 1+5=6.
                const uint32_t start = expansion.insertLocation();
                const auto end = static_cast<uint32_t>(session.text.size()) - 1; // before the closing '>'
                for (uint32_t number : expansion.tabStopNumbersInTabOrder()) {
                    const KRRange field = *expansion.rangeOfTabStop(number);
                    ASSERT_LE(start + field.end(), end)
                        << "seed " << seed << " round " << round << ": " << KRUTF16ToUTF8(snippet);
                    for (KRRange mirror : expansion.mirrorRangesOfTabStop(number))
                        ASSERT_LE(start + mirror.end(), end)
                            << "seed " << seed << " round " << round << ": " << KRUTF16ToUTF8(snippet);
                }
                ASSERT_LE(expansion.endEditorLocation(), end)
                    << "seed " << seed << " round " << round << ": " << KRUTF16ToUTF8(snippet);
                // Each step picks tab, back-tab, typing or deleting with equal odds.
                switch (random() % 4) {
                case 0:
                    session.tab();
                    break;
                case 1:
                    session.backTab();
                    break;
                case 2:
                    // Types either one UTF-16 unit or a two-unit surrogate pair.
                    session.type(random() % 2 ? u"q" : u"\U0001F642");
                    break;
                default: {
                    // Deletes the current field's text, or moves the caret to a random place first.
                    if (random() % 3 == 0) {
                        // Picks a location from 1 to size()-1, always between the brackets, which
                        // may land inside a surrogate pair or outside every field.
                        session.selection = {1 + static_cast<uint32_t>(random() % (session.text.size() - 1)),
                                             0};
                    }
                    // Typing nothing deletes the selection; if the expansion rejects the edit, the
                    // session drops the snippet.
                    session.type(u"");
                    break;
                }
                }
            }
            // No edit may reach outside the insertion, so both brackets must survive.
            ASSERT_EQ(session.text.front(), u'<');
            ASSERT_EQ(session.text.back(), u'>');
        }
    }
}

} // namespace
} // namespace kr
