/*
 * Tests KRTextDocument: what an empty document answers, line look-ups by index and by offset on
 * text with every kind of break, substrings over edited storage, and which notifications each kind
 * of edit posts and in what order. It also covers which of those notifications are posted while
 * the document's lock is held, a reader thread that holds the lock during edits, and the stops for
 * ranges past the text. Edits go through setText, insertString, deleteCharactersInRange,
 * replaceCharactersInRange and adoptText. Results are checked against the reference line split and
 * the NotificationRecorder from the support header.
 */
#include "KRTextDocumentTestSupport.h"

#include "document/KRTextDocument.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace kr;
using namespace kr::test;

namespace {

using Events = std::vector<std::string>;

// A document without text has no lines at all, not one empty line, and every look-up past its end
// answers null, a NUL unit, nullopt or an empty string instead of stopping.
TEST(KRTextDocumentTest, NewDocumentIsEmptyWithoutLines) {
    KRTextDocument document;
    EXPECT_EQ(document.textLength(), 0u);
    EXPECT_TRUE(document.text().empty());
    EXPECT_EQ(document.lineCount(), 0u);
    EXPECT_EQ(document.lineTree().root(), nullptr);
    EXPECT_EQ(document.documentLineFromLocation(0), nullptr);
    EXPECT_EQ(document.documentLineAtIndex(0), nullptr);
    EXPECT_EQ(document.characterAtIndex(0), u'\0');
    EXPECT_EQ(document.stringOfLineAtIndex(0), std::nullopt);
    EXPECT_EQ(document.stringOfLineIncludingDelimiterAtIndex(0), std::nullopt);
    EXPECT_EQ(document.substringWithRange({0, 0}), u"");
    EXPECT_EQ(document.lineManager().document(), &document);
    EXPECT_EQ(document.lineManager().documentLineTree(), &document.lineTree());
    EXPECT_EQ(document.lineTree().textDocument(), &document);
}

// Every look-up of a document with lines of each delimiter kind, and one step past each end.
TEST(KRTextDocumentTest, LookupsByIndexAndOffset) {
    KRTextDocument document;
    // Worked split: a0 b1 CR2 LF3 c4 d5 LF6 U+2028 at 7, x8 CR9 y10 gives starts 0, 4, 7, 8, 10,
    // totals 4, 3, 1, 2, 1 and delimiters 2, 1, 0, 1, 0, the last line ending without a break.
    const std::u16string text = u"ab\r\ncd\n\u2028x\ry";
    document.setText(text);
    const std::vector<RefLine> expected = referenceLines(text);
    ASSERT_EQ(expected.size(), 5u);
    ASSERT_EQ(document.lineCount(), 5u);
    // The U+2028 line keeps its break in its contents because that break counts 0 as a delimiter.
    const std::vector<std::u16string> lineContents = {u"ab", u"cd", u"\u2028", u"x", u"y"};
    const std::vector<std::u16string> lineWhole = {u"ab\r\n", u"cd\n", u"\u2028", u"x\r", u"y"};
    for (uint32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        KRDocumentLineRef line = document.documentLineAtIndex(i);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(document.indexOfDocumentLine(line.get()), i);
        EXPECT_EQ(document.locationOfDocumentLine(line.get()), expected[i].start);
        EXPECT_EQ(line->range(), (KRRange{expected[i].start, expected[i].total - expected[i].delimiter}));
        EXPECT_EQ(document.stringOfLine(line.get()), lineContents[i]);
        EXPECT_EQ(document.stringOfLineIncludingDelimiter(line.get()), lineWhole[i]);
        EXPECT_EQ(document.stringOfLineAtIndex(i), lineContents[i]);
        EXPECT_EQ(document.stringOfLineIncludingDelimiterAtIndex(i), lineWhole[i]);
        // Every offset of the line, its delimiter included, finds it.
        for (uint32_t offset = expected[i].start; offset < expected[i].start + expected[i].total; ++offset) {
            EXPECT_EQ(document.documentLineFromLocation(offset), line) << "offset " << offset;
            EXPECT_EQ(document.characterAtIndex(offset), text[offset]);
        }
    }
    // Past the ends: none, 0 or nothing, never a stop.
    const uint32_t end = static_cast<uint32_t>(text.size());
    // Both the first offset past the text and values far past it, KRNotFound among them, must
    // answer null and NUL.
    for (uint32_t offset : {end, end + 1, KRNotFound, std::numeric_limits<uint32_t>::max()}) {
        EXPECT_EQ(document.documentLineFromLocation(offset), nullptr) << offset;
        EXPECT_EQ(document.characterAtIndex(offset), u'\0') << offset;
    }
    for (uint32_t index : {5u, 6u, std::numeric_limits<uint32_t>::max()}) {
        EXPECT_EQ(document.documentLineAtIndex(index), nullptr) << index;
        EXPECT_EQ(document.stringOfLineAtIndex(index), std::nullopt) << index;
        EXPECT_EQ(document.stringOfLineIncludingDelimiterAtIndex(index), std::nullopt) << index;
    }
    // A null line answers index 0 and location 0, not a stop.
    EXPECT_EQ(document.indexOfDocumentLine(nullptr), 0u);
    EXPECT_EQ(document.locationOfDocumentLine(nullptr), 0u);
    EXPECT_EQ(document.stringOfLine(nullptr), std::nullopt);
    EXPECT_EQ(document.stringOfLineIncludingDelimiter(nullptr), std::nullopt);
}

TEST(KRTextDocumentTest, SubstringWithRange) {
    KRTextDocument document;
    document.setText(u"hello\r\nworld");
    // Edit in the middle first so that the storage is not in one piece.
    document.insertString(u"++", 3);
    document.deleteCharactersInRange({3, 2});
    struct Case {
        KRRange range;
        std::u16string expected;
    };
    // In "hello\r\nworld", {4, 4} covers o, CR, LF and w at offsets 4 to 7, and {12, 0} is the
    // empty range at the very end, which is allowed because its end equals the length.
    for (const Case& c : {Case{{0, 12}, u"hello\r\nworld"}, Case{{0, 0}, u""}, Case{{12, 0}, u""},
                          Case{{4, 4}, u"o\r\nw"}, Case{{11, 1}, u"d"}, Case{{2, 3}, u"llo"}}) {
        EXPECT_EQ(document.substringWithRange(c.range), c.expected)
            << c.range.location << "," << c.range.length;
    }
}

TEST(KRTextDocumentTest, TextIsTheLiveStorage) {
    KRTextDocument document;
    document.setText(u"abc\ndef");
    document.insertString(u"X", 2);
    // text() is a view of the storage itself, so after the insertion it must close the gap to hand
    // out one piece.
    std::u16string_view first = document.text();
    std::u16string_view second = document.text();
    EXPECT_EQ(first, u"abXc\ndef");
    // Asking again without an edit hands out the same storage, not another copy.
    EXPECT_EQ(first.data(), second.data());
    // completeText() is the same storage, so its contiguous view starts at the same address.
    EXPECT_EQ(document.completeText().contiguous().data(), first.data());
}

TEST(KRTextDocumentTest, DescriptionOfLines) {
    KRTextDocument document;
    document.setText(u"ab\r\ncd");
    EXPECT_EQ(document.documentLineAtIndex(0)->description(),
              "<KRDocumentLine lineNumber:1, range:{0, 2}, totalLength:4, delimiterLength:2>");
    KRDocumentLineRef second = document.documentLineAtIndex(1);
    EXPECT_EQ(second->description(),
              "<KRDocumentLine lineNumber:2, range:{4, 2}, totalLength:2, delimiterLength:0>");
    // Removing "b\r\nc" joins the two lines into "ad": the second line object is marked deleted,
    // and the first now has total 2 and no delimiter.
    document.deleteCharactersInRange({1, 4});
    EXPECT_EQ(second->description(), "<KRDocumentLine deleted>");
    EXPECT_EQ(document.documentLineAtIndex(0)->description(),
              "<KRDocumentLine lineNumber:1, range:{0, 2}, totalLength:2, delimiterLength:0>");
}

TEST(KRTextDocumentTest, WrappersAreReplacements) {
    KRTextDocument document;
    NotificationRecorder recorder(document);
    document.setText(u"ab\ncd");
    recorder.labelLines();
    // The expected length is the line's new total: "ab\n" is 3 and becomes 4 with the X, then 3
    // again after the deletion.
    document.insertString(u"X", 1);
    EXPECT_EQ(document.text(), u"aXb\ncd");
    EXPECT_EQ(recorder.events(), (Events{"willChange", "willChangeLineLength L1 4", "didChange"}));
    recorder.clear();
    document.deleteCharactersInRange({1, 1});
    EXPECT_EQ(document.text(), u"ab\ncd");
    EXPECT_EQ(recorder.events(), (Events{"willChange", "willChangeLineLength L1 3", "didChange"}));
}

TEST(KRTextDocumentTest, EmptyReplacementChangesNothingAndPostsNothing) {
    KRTextDocument document;
    NotificationRecorder recorder(document);
    // On the empty text this is also "the whole text", yet nothing happens, not even a rebuild.
    document.replaceCharactersInRange({0, 0}, u"");
    document.setText(u"");
    EXPECT_TRUE(recorder.events().empty());
    document.setText(u"ab\ncd");
    recorder.labelLines();
    // The locations are the start, just before the first delimiter, the start of the second line,
    // and the end of the text.
    for (uint32_t location : {0u, 2u, 3u, 5u}) {
        document.replaceCharactersInRange({location, 0}, u"");
        document.insertString(u"", location);
        document.deleteCharactersInRange({location, 0});
    }
    EXPECT_TRUE(recorder.events().empty());
    // The lines keep their labels, so the same line objects survive every one of these no-op
    // calls.
    EXPECT_EQ(recorder.labelAt(0), "L1");
    EXPECT_EQ(recorder.labelAt(1), "L2");
}

// A full replacement builds new lines without announcing them one by one.
TEST(KRTextDocumentTest, FullReplacementPostsOnlyChangeAndRebuild) {
    struct Case {
        std::u16string before;
        KRRange range; // the whole text
        std::u16string text;
    };
    const Case cases[] = {
        {u"", {0, 0}, u"x\ny\n"},        // insertion into the empty text
        {u"a\nb\nc", {0, 5}, u"1\r\n2"}, // replacement of everything
        {u"a\nb\nc", {0, 5}, u""},       // deletion of everything
        {u"a\nb", {0, 3}, u"a\nb"},      // even when the text stays the same
    };
    // Adopting a string's buffer is the same replacement.
    for (const Case& c : cases)
        for (const bool adopt : {false, true}) {
            SCOPED_TRACE(show(c.before) + " -> " + show(c.text) + (adopt ? " adopted" : ""));
            KRTextDocument document;
            document.setText(c.before);
            NotificationRecorder recorder(document);
            // Holding references keeps the old line objects alive, so their deleted flag can be
            // read after the edit.
            std::vector<KRDocumentLineRef> oldLines;
            for (uint32_t i = 0; i < document.lineCount(); ++i)
                oldLines.push_back(document.documentLineAtIndex(i));

            if (adopt) {
                // adoptText takes the string by value, so a fresh copy of the case's text is moved
                // in.
                document.adoptText(std::u16string(c.text));
            } else {
                document.replaceCharactersInRange(c.range, c.text);
            }
            EXPECT_EQ(recorder.events(), (Events{"willChange", "didRebuild", "didChange"}));
            EXPECT_EQ(document.text(), c.text);
            expectLinesMatchText(document);
            // Every line object is replaced.
            for (const KRDocumentLineRef& old : oldLines) {
                EXPECT_TRUE(old->deleted);
                for (uint32_t i = 0; i < document.lineCount(); ++i)
                    EXPECT_NE(document.documentLineAtIndex(i), old);
            }
        }
}

TEST(KRTextDocumentTest, SetTextReplacesWhateverWasThere) {
    KRTextDocument document;
    NotificationRecorder recorder(document);
    // "" follows "\r\n\r\n" here, so unlike setText of "" on an empty document it is a real full
    // replacement and posts the three events.
    for (std::u16string text : {u"one", u"one\ntwo\n", u"\r\n\r\n", u"", u"x"}) {
        recorder.clear();
        document.setText(text);
        EXPECT_EQ(document.text(), text);
        expectLinesMatchText(document);
        EXPECT_EQ(recorder.events(), (Events{"willChange", "didRebuild", "didChange"})) << show(text);
    }
}

TEST(KRTextDocumentTest, NotificationsComeFromTheirOwnDocumentOnly) {
    // The recorder observes with the first document's address as the object, so edits of the
    // second never reach it.
    KRTextDocument first, second;
    NotificationRecorder recorder(first);
    second.setText(u"a\nb");
    second.insertString(u"c\n", 0);
    EXPECT_TRUE(recorder.events().empty());
    first.setText(u"x");
    // The three events are will-change, did-rebuild and did-change.
    EXPECT_EQ(recorder.events().size(), 3u);
}

// Will-change and did-change are posted outside the document's lock, everything in between under it:
// another thread can take the lock exactly during the first two.
TEST(KRTextDocumentTest, ChangeNotificationsOutsideTheLockLineNotificationsInsideIt) {
    KRTextDocument document;
    document.setText(u"ab\ncd");
    // The try runs on a new thread, so the answer shows whether the editing thread holds the lock
    // at that moment, not whether this thread could take it again.
    auto otherThreadCanLock = [&] {
        return std::async(std::launch::async,
                          [&] {
                              std::unique_lock lock(document.lock(), std::try_to_lock);
                              return lock.owns_lock();
                          })
            .get();
    };
    std::vector<std::pair<std::string, bool>> seen;
    auto& center = KRNotificationCenter::defaultCenter();
    std::vector<KRObserverToken> tokens;
    for (std::string_view name :
         {KRTextDocumentWillChangeNotification, KRTextDocumentDidChangeNotification,
          KRTextDocumentDidRebuildDocumentNotification, KRTextDocumentWillRemoveLineNotification,
          KRTextDocumentDidRemoveLineNotification, KRTextDocumentDidInsertLineNotification,
          KRTextDocumentWillChangeLineLengthNotification}) {
        tokens.push_back(center.addObserver(name, &document, [&, name](const KRNotification&) {
            seen.emplace_back(std::string(name), otherThreadCanLock());
        }));
    }
    // "ab\ncd" becomes "ax\nyb\ncd": the first line changes its length and a new line is inserted
    // after it.
    document.insertString(u"x\ny", 1);        // will-change-line-length and did-insert
    // Removing "ax\ny" from "ax\nyb\ncd" leaves "b\ncd", which removes a line.
    document.deleteCharactersInRange({0, 4}); // will-remove and did-remove
    document.setText(u"new");                 // did-rebuild
    std::set<std::string> names;
    for (const auto& [name, unlocked] : seen) {
        names.insert(name);
        const bool outside =
            name == KRTextDocumentWillChangeNotification || name == KRTextDocumentDidChangeNotification;
        EXPECT_EQ(unlocked, outside) << name;
    }
    // All seven notifications were observed at least once, so every lock expectation above was
    // checked.
    EXPECT_EQ(names.size(), 7u) << "not every notification was exercised";
}

// A reader on another thread that holds the lock sees only whole edits: the lines always add up to the
// text and the tree is always consistent.
TEST(KRTextDocumentTest, ReaderHoldingTheLockSeesConsistentStates) {
    KRTextDocument document;
    document.setText(u"start\n");
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    // The lengths add up to textLength only if the reader never sees an edit half done.
    std::thread reader([&] {
        while (!stop.load()) {
            std::lock_guard lock(document.lock());
            uint64_t sum = 0;
            for (uint32_t i = 0; i < document.lineCount(); ++i)
                sum += document.documentLineAtIndex(i)->totalLength;
            EXPECT_EQ(sum, document.textLength());
            EXPECT_EQ(document.lineTree().checkInvariants(), "");
            reads.fetch_add(1);
        }
    });
    // The text length stays near 60: above it, 10 units go from an offset below length minus 10,
    // so the range always fits; otherwise the insertion point is anywhere from 0 up to the end
    // itself.
    for (int i = 0; i < 400; ++i) {
        const uint32_t length = document.textLength();
        if (length > 60) {
            document.deleteCharactersInRange({static_cast<uint32_t>(i * 7) % (length - 10), 10});
        } else {
            document.insertString(i % 3 ? u"ab\n" : u"\r\nx", static_cast<uint32_t>(i * 5) % (length + 1));
        }
        if (i % 50 == 0) std::this_thread::yield();
    }
    // At least three reads must have run, so the reader overlapped the editing at least partly
    // before it is stopped.
    while (reads.load() < 3)
        std::this_thread::yield();
    stop.store(true);
    reader.join();
    expectLinesMatchText(document);
}

// --- Violated preconditions --------------------------------------------------------------------------

[[noreturn]] void exitBecauseNotified(const KRNotification&) {
    // _Exit ends the process at once with status 3 and without the expected message, so a death
    // test fails if will-change was posted before the range check.
    std::_Exit(3);
}

// The range is checked before anything is announced: an observer of the will-change notification would
// end the process without the message.
void replaceExpectingStop(KRRange range, std::u16string_view text) {
    // The text is 7 units long, so any range ending past 7 must stop.
    KRTextDocument document;
    document.setText(u"abc\ndef");
    auto token = KRNotificationCenter::defaultCenter().addObserver(KRTextDocumentWillChangeNotification,
                                                                   &document, exitBecauseNotified);
    document.replaceCharactersInRange(range, text);
}

TEST(KRTextDocumentDeathTest, ReplacementBeyondTheTextStopsBeforeAnnouncingIt) {
    // The brackets and parentheses are escaped because EXPECT_DEATH matches the message as a
    // regular expression.
    const char* message = "Invalid parameter not satisfying: NSMaxRange\\(range\\) <= \\[self textLength\\]";
    // {8, 0}, {7, 1} and {3, 5} all end at 8, one past the text.
    EXPECT_DEATH(replaceExpectingStop({8, 0}, u"x"), message);
    EXPECT_DEATH(replaceExpectingStop({7, 1}, u""), message);
    EXPECT_DEATH(replaceExpectingStop({3, 5}, u"x"), message);
    // A range whose end does not fit in 32 bits must not wrap around into the text.
    EXPECT_DEATH(replaceExpectingStop({1, std::numeric_limits<uint32_t>::max()}, u""), message);
    EXPECT_DEATH(replaceExpectingStop({std::numeric_limits<uint32_t>::max(), 2}, u"x"), message);
}

// Inserting at 1 in the empty text is past its end, and so is deleting {2, 1} from "ab", whose end
// is 3.
TEST(KRTextDocumentDeathTest, InsertionAndDeletionBeyondTheTextStop) {
    EXPECT_DEATH(
        {
            KRTextDocument document;
            document.insertString(u"x", 1);
        },
        "Invalid parameter not satisfying: NSMaxRange");
    EXPECT_DEATH(
        {
            KRTextDocument document;
            document.setText(u"ab");
            document.deleteCharactersInRange({2, 1});
        },
        "Invalid parameter not satisfying: NSMaxRange");
}

// {1, 2} ends at 3, one past the end of "ab".
TEST(KRTextDocumentDeathTest, SubstringBeyondTheTextStops) {
    EXPECT_DEATH(
        {
            KRTextDocument document;
            document.setText(u"ab");
            (void)document.substringWithRange({1, 2});
        },
        "Invalid parameter not satisfying: NSMaxRange");
}

} // namespace
