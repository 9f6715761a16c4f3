// Random edits of a text document, each checked against a plain model: the text as a std::u16string and
// its lines from the independent reference split. Replay a failing case with QUILLOMAT_SEED=<seed>.

#include "KRTextDocumentTestSupport.h"

#include "document/KRTextDocument.h"

#include "KRTestSeeds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace kr;
using namespace kr::test;

namespace {

constexpr uint64_t kDefaultSeed = 0x51A7C0DE;
constexpr int kStepsPerSeed = 2000;

std::vector<uint64_t> seedsToRun() {
    return test::KRTestSeeds({kDefaultSeed, 1, 2, 3, 4});
}

// What one edit does, and what the model expects of it.
struct Edit {
    KRRange range;
    std::u16string text;
    std::string kind;

    // An empty range with no text changes nothing, so apply expects no will-change or did-change
    // notification for it.
    bool isNoop() const { return range.length == 0 && text.empty(); }
    // On an empty text the range {0, 0} also counts as full, so apply pairs this check with isNoop
    // before treating an edit as a rebuild.
    bool isFull(size_t textLength) const { return range.location == 0 && range.length == textLength; }
};

// A delimiter length of 2 is a CRLF pair; every other break, whether CR, LF, U+0085, U+2028 or
// U+2029, takes one code unit.
uint32_t breakLength(const RefLine& line) {
    if (!line.endsWithBreak) return 0;
    return line.delimiter == 2 ? 2 : 1;
}

// Checks for the same five break characters that randomText can produce.
bool containsBreak(std::u16string_view text) {
    for (char16_t c : text) {
        if (c == u'\r' || c == u'\n' || c == 0x85 || c == 0x2028 || c == 0x2029) return true;
    }
    return false;
}

// Owns the document, the model text and a seeded generator, so one seed always replays the same
// sequence of edits; the observers count the notifications that a single edit posts.
class ModelRun {
public:
    // Each observer watches only this document_, so notifications from other documents never reach
    // the counters.
    explicit ModelRun(uint64_t seed) : random_(seed) {
        auto& center = KRNotificationCenter::defaultCenter();
        const void* object = &document_;
        tokens_.push_back(center.addObserver(KRTextDocumentWillChangeNotification, object,
                                             [this](const KRNotification&) { ++counts_.willChange; }));
        tokens_.push_back(center.addObserver(KRTextDocumentDidChangeNotification, object,
                                             [this](const KRNotification&) { ++counts_.didChange; }));
        tokens_.push_back(center.addObserver(KRTextDocumentDidRebuildDocumentNotification, object,
                                             [this](const KRNotification&) { ++counts_.rebuilds; }));
        tokens_.push_back(center.addObserver(
            KRTextDocumentDidInsertLineNotification, object, [this](const KRNotification& n) {
                ++counts_.inserted;
                auto line = n.userInfo.get<KRDocumentLineRef>(KRTextDocumentLineUserInfoKey);
                // A line notification with no line in its user info, or with a line already marked
                // deleted, counts as a bad line.
                if (!line || (*line)->deleted) ++counts_.badLine;
                checkTextDuringLineNotification();
            }));
        tokens_.push_back(center.addObserver(
            KRTextDocumentWillRemoveLineNotification, object, [this](const KRNotification& n) {
                auto line = n.userInfo.get<KRDocumentLineRef>(KRTextDocumentLineUserInfoKey);
                if (!line || (*line)->deleted) ++counts_.badLine;
                checkTextDuringLineNotification();
            }));
        tokens_.push_back(center.addObserver(
            KRTextDocumentDidRemoveLineNotification, object, [this](const KRNotification& n) {
                ++counts_.removed;
                auto number = n.userInfo.get<uint32_t>(KRTextDocumentLineNumberUserInfoKey);
                // Line numbers start at 1, so a removed-line notification that reports 0 is bad.
                if (!number || *number == 0) ++counts_.badLine;
            }));
        tokens_.push_back(center.addObserver(
            KRTextDocumentWillChangeLineLengthNotification, object, [this](const KRNotification& n) {
                ++counts_.lengthChanges;
                auto line = n.userInfo.get<KRDocumentLineRef>(KRTextDocumentLineUserInfoKey);
                auto length = n.userInfo.get<uint32_t>(KRTextDocumentLineLengthUserInfoKey);
                if (!line || !length || (*line)->deleted) ++counts_.badLine;
                checkTextDuringLineNotification();
            }));
    }

    // The trace is built before apply runs, so it shows the text as it was before the failing
    // edit; ASSERT_NO_FATAL_FAILURE ends the run at the first broken step.
    void run(int steps) {
        for (int step = 0; step < steps; ++step) {
            Edit edit = nextEdit();
            SCOPED_TRACE("step " + std::to_string(step) + ": " + edit.kind + " at " +
                         std::to_string(edit.range.location) + " length " +
                         std::to_string(edit.range.length) + " text " + show(edit.text) + " into " +
                         show(text_));
            ASSERT_NO_FATAL_FAILURE(apply(edit));
            ASSERT_NO_FATAL_FAILURE(checkDocument());
        }
    }

private:
    struct Counts {
        int willChange = 0, didChange = 0, rebuilds = 0, inserted = 0, removed = 0, lengthChanges = 0;
        int badLine = 0, staleText = 0;
    };

    // Returns 0 for a bound of 0, so on an empty text the offset helpers yield 0 instead of
    // dividing by zero.
    uint32_t below(uint32_t bound) { return bound == 0 ? 0 : static_cast<uint32_t>(random_() % bound); }
    // For example, chance(15) is true when below(100) lands in 0..14, which is 15 of the 100
    // outcomes.
    bool chance(uint32_t percent) { return below(100) < percent; }

    std::u16string randomText(uint32_t maxPieces) {
        // Letters are the most common so that lines have contents to edit.
        static const std::u16string pieces[] = {u"a",    u"a",      u"a",      u"b",     u"b",
                                                u"\r",   u"\r",     u"\n",     u"\n",    u"\r\n",
                                                u"\r\n", u"\u2028", u"\u0085", u"\u2029"};
        std::u16string text;
        // Always at least one piece: below(maxPieces) gives 0..maxPieces-1, so count runs from 1
        // to maxPieces.
        const uint32_t count = 1 + below(maxPieces);
        for (uint32_t i = 0; i < count; ++i)
            text += pieces[below(std::size(pieces))];
        return text;
    }

    // Offsets of interest: between CR and LF, just after a CR, just before an LF.
    uint32_t interestingOffset() {
        std::vector<uint32_t> offsets;
        // For "a\r\nb", only i = 2 qualifies, because text_[1] is CR and text_[2] is LF, so the
        // offset between CR and LF is collected.
        for (uint32_t i = 1; i < text_.size(); ++i) {
            if (text_[i - 1] == u'\r' || text_[i] == u'\n') offsets.push_back(i);
        }
        // A trailing CR puts the end of the text on the list, because an LF inserted there would
        // join that CR.
        if (text_.size() && text_.back() == u'\r') offsets.push_back(static_cast<uint32_t>(text_.size()));
        // With no CR or LF, falls back to a uniform offset in 0..length.
        if (offsets.empty()) return below(static_cast<uint32_t>(text_.size()) + 1);
        return offsets[below(static_cast<uint32_t>(offsets.size()))];
    }

    uint32_t randomOffset() {
        const uint32_t length = static_cast<uint32_t>(text_.size());
        // Out of eight outcomes: one picks the start, one picks the end, two pick an interesting
        // offset and four pick a uniform offset.
        switch (below(8)) {
        case 0:
            return 0;
        case 1:
            return length;
        case 2:
        case 3:
            return interestingOffset();
        default:
            return below(length + 1);
        }
    }

    Edit nextEdit() {
        const uint32_t length = static_cast<uint32_t>(text_.size());
        const uint32_t roll = below(100);
        // Rolls 0 and 1 (2%) replace the whole text, and 15% of those replace it with nothing.
        if (roll < 2) return {{0, length}, chance(15) ? u"" : randomText(30), "full replacement"};
        // Above 150 code units, rolls 2..79 delete instead of 2..44, which pulls long texts back
        // down.
        const bool shrink = length > 150 ? roll < 80 : roll < 45;
        // Since shrink requires roll < 80, rolls 92..99 are the only replacements, and a non-empty
        // text is needed for either branch.
        if (length > 0 && (shrink || roll >= 92)) {
            uint32_t location = randomOffset();
            // Moves an offset at the end of the text back by one, so a deletion or replacement
            // always removes at least one code unit.
            if (location == length) location = length - 1;
            uint32_t count;
            if (chance(10)) {
                count = length - location; // to the end of the text
            } else if (chance(50)) {
                count = 1;
            } else {
                count = 2 + below(5);
            }
            // Keeps the range inside the text: at location length-1, a count of 4 becomes 1.
            count = std::min(count, length - location);
            if (roll >= 92) return {{location, count}, randomText(3), "replacement"};
            return {{location, count}, u"", "deletion"};
        }
        // Everything else inserts, including every edit on an empty text; 20% of insertions use up
        // to 8 pieces, the rest up to 2.
        return {{randomOffset(), 0}, randomText(chance(20) ? 8 : 2), "insertion"};
    }

    void checkTextDuringLineNotification() {
        // The text changes before the tree is told; a replacement tells the tree twice, after its
        // deletion and after its insertion.
        std::u16string_view now = document_.text();
        // Accepts either the final text or the text after only the removal; anything else counts
        // as stale.
        if (now != expectedText_ && now != intermediateText_) ++counts_.staleText;
    }

    void apply(const Edit& edit) {
        // Snapshots the reference lines and the document's line objects before the edit, so they
        // can be compared with what the edit leaves behind.
        const std::vector<RefLine> oldLines = referenceLines(text_);
        std::vector<KRDocumentLineRef> oldObjects;
        for (uint32_t i = 0; i < document_.lineCount(); ++i)
            oldObjects.push_back(document_.documentLineAtIndex(i));
        // The document must already agree with the model line count before this edit is applied.
        ASSERT_EQ(oldObjects.size(), oldLines.size());

        const uint32_t location = edit.range.location;
        const uint32_t removed = edit.range.length;
        const bool full = edit.isFull(text_.size()) && !edit.isNoop();
        // The text after the removal alone; observers compare against it during the deletion half
        // of a replacement.
        intermediateText_ = text_.substr(0, location) + text_.substr(location + removed);
        expectedText_ = text_.substr(0, location) + edit.text + text_.substr(location + removed);

        // Which line objects must survive, and where they must end up (-1: no promise).
        std::vector<long> survivorIndex(oldObjects.size(), -1);
        if (!full) {
            const long lineDelta =
                static_cast<long>(referenceLines(expectedText_).size()) - static_cast<long>(oldLines.size());
            for (size_t i = 0; i < oldLines.size(); ++i) {
                const RefLine& line = oldLines[i];
                if (line.start + line.total <= location) survivorIndex[i] = static_cast<long>(i);
                // A line starting strictly after the removed range shifts by the net line change;
                // a line starting exactly at the range end gets no promise from this rule.
                if (line.start > location + removed) survivorIndex[i] = static_cast<long>(i) + lineDelta;
            }
            // A line edited only inside its contents keeps its object.
            if (const long inside = lineEditedInside(edit, oldLines); inside >= 0)
                survivorIndex[inside] = inside;
        }

        // Reset just before the call, so only this edit's notifications are counted.
        counts_ = {};
        document_.replaceCharactersInRange(edit.range, edit.text);
        // text_ only takes the new value after the call; during it, the observers read
        // expectedText_ and intermediateText_.
        text_ = expectedText_;

        const uint32_t newCount = document_.lineCount();
        if (edit.isNoop()) {
            EXPECT_EQ(counts_.willChange + counts_.didChange, 0);
        } else {
            // Any edit that changes something posts exactly one will-change and one did-change.
            EXPECT_EQ(counts_.willChange, 1);
            EXPECT_EQ(counts_.didChange, 1);
        }
        EXPECT_EQ(counts_.badLine, 0);
        EXPECT_EQ(counts_.staleText, 0) << "a line notification saw the old text";
        if (full) {
            // A full replacement must post one rebuild, no line notifications, and mark every old
            // line object deleted.
            EXPECT_EQ(counts_.rebuilds, 1);
            EXPECT_EQ(counts_.inserted + counts_.removed + counts_.lengthChanges, 0)
                << "a full replacement posted line notifications";
            for (const auto& old : oldObjects)
                EXPECT_TRUE(old->deleted);
        } else {
            EXPECT_EQ(counts_.rebuilds, 0);
            // Insertions minus removals must equal the change in line count; length-change
            // notifications are not constrained here.
            EXPECT_EQ(counts_.inserted - counts_.removed,
                      static_cast<long>(newCount) - static_cast<long>(oldObjects.size()))
                << "the line notifications do not account for the change in lines";
        }

        for (size_t i = 0; i < oldObjects.size(); ++i) {
            const KRDocumentLineRef& old = oldObjects[i];
            if (survivorIndex[i] >= 0) {
                ASSERT_FALSE(old->deleted) << "old line " << i + 1 << " should have kept its object";
                ASSERT_EQ(document_.documentLineAtIndex(static_cast<uint32_t>(survivorIndex[i])), old)
                    << "old line " << i + 1 << " should be line " << survivorIndex[i] + 1;
            }
            // Whatever left the tree says so; whatever did not is where its number says.
            if (!old->deleted) {
                ASSERT_GT(old->lineNumber(), 0u);
                ASSERT_EQ(document_.documentLineAtIndex(old->lineNumber() - 1), old)
                    << "old line " << i + 1 << " is neither in the tree nor marked deleted";
            } else {
                EXPECT_EQ(old->location(), KRNotFound);
                EXPECT_EQ(old->lineNumber(), 0u);
            }
        }
    }

    // The index of the line an insertion without breaks or a deletion stays inside of, or -1.
    long lineEditedInside(const Edit& edit, const std::vector<RefLine>& lines) const {
        const uint32_t location = edit.range.location;
        const uint32_t removed = edit.range.length;
        // Returns -1 both for a replacement (range and text both non-empty) and for a no-op (both
        // empty).
        if ((removed > 0) == !edit.text.empty()) return -1; // replacements make no promise
        if (containsBreak(edit.text)) return -1;
        long index = -1;
        for (size_t i = 0; i < lines.size(); ++i) {
            // Lines do not overlap, so at most one line contains location.
            if (lines[i].start <= location && location < lines[i].start + lines[i].total) index = long(i);
        }
        // An insertion at the end of a text whose last line has no break appends to that line. For
        // "ab" with an insertion at 2, no line contains 2, so index falls back to 0.
        if (index < 0 && removed == 0 && !lines.empty() && location == text_.size() &&
            !lines.back().endsWithBreak)
            index = long(lines.size()) - 1;
        if (index < 0) return -1;
        const RefLine& line = lines[size_t(index)];
        // For "ab\r\n" starting at 0, total is 4 and contentsEnd is 2.
        const uint32_t contentsEnd = line.start + line.total - breakLength(line);
        // An insertion at contentsEnd stays in the line, but one between CR and LF, at offset 3 in
        // that example, does not.
        if (removed == 0) return location <= contentsEnd ? index : -1;
        // A deletion that reaches into the delimiter changes the line structure.
        if (location + removed > contentsEnd) return -1;
        // Deleting every code unit of an unbroken last line removes the line.
        if (!line.endsWithBreak && removed == line.total) return -1; // the whole last line goes
        const bool allContents = removed == contentsEnd - line.start;
        // Only a lone LF qualifies, since a CRLF line has CR at contentsEnd. In "x\rab\n",
        // deleting (2, 2) leaves "x\r\n", which is a single line.
        if (allContents && line.endsWithBreak && text_[contentsEnd] == u'\n' && line.start > 0 &&
            text_[line.start - 1] == u'\r')
            return -1; // the lone LF left behind joins the CR before it
        return index;
    }

    void checkDocument() {
        // An empty string from checkInvariants is treated as passing.
        ASSERT_EQ(document_.text(), text_);
        ASSERT_EQ(document_.lineTree().checkInvariants(), "");
        const std::vector<RefLine> expected = referenceLines(text_);
        SCOPED_TRACE("expected lines " + describe(expected));
        ASSERT_EQ(document_.lineCount(), expected.size());
        ASSERT_EQ(document_.textLength(), text_.size());

        std::vector<KRDocumentLineRef> lines;
        std::set<const KRDocumentLine*> distinct;
        for (uint32_t i = 0; i < expected.size(); ++i) {
            KRDocumentLineRef line = document_.documentLineAtIndex(i);
            ASSERT_NE(line, nullptr);
            ASSERT_FALSE(line->deleted);
            distinct.insert(line.get());
            lines.push_back(line);
        }
        // The set catches one object serving two indices.
        ASSERT_EQ(distinct.size(), lines.size()) << "one line object appears twice";
        for (uint32_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE("line " + std::to_string(i + 1));
            const KRDocumentLineRef& line = lines[i];
            ASSERT_EQ(line->totalLength, expected[i].total);
            ASSERT_EQ(line->delimiterLength(), expected[i].delimiter);
            ASSERT_EQ(line->location(), expected[i].start);
            ASSERT_EQ(line->lineNumber(), i + 1);
            ASSERT_EQ(document_.indexOfDocumentLine(line.get()), i);
            // The previous and next links must match the order of the indices, with nullptr at
            // both ends.
            ASSERT_EQ(line->previousLine(), i > 0 ? lines[i - 1] : nullptr);
            ASSERT_EQ(line->nextLine(), i + 1 < lines.size() ? lines[i + 1] : nullptr);
            ASSERT_EQ(document_.stringOfLineIncludingDelimiter(line.get()),
                      text_.substr(expected[i].start, expected[i].total));
            // Every offset inside a line, delimiter included, must map back to that line.
            for (uint32_t offset = expected[i].start; offset < expected[i].start + expected[i].total;
                 ++offset) {
                ASSERT_EQ(document_.documentLineFromLocation(offset), line) << "offset " << offset;
            }
        }
        const uint32_t end = static_cast<uint32_t>(text_.size());
        // The end offset maps to nullptr through the document but to the last line through the
        // line tree.
        ASSERT_EQ(document_.documentLineFromLocation(end), nullptr);
        if (!lines.empty()) {
            ASSERT_EQ(document_.lineTree().documentLineFromLocation(end), lines.back());
        }
    }

    // Each edit draws only from this generator, so the seed alone fixes every edit in the run.
    std::mt19937_64 random_;
    KRTextDocument document_;
    std::u16string text_;
    // Both of these are set by apply before the edit and read by the observers during it.
    std::u16string expectedText_;
    std::u16string intermediateText_;
    Counts counts_;
    std::vector<KRObserverToken> tokens_;
};

TEST(KRTextDocumentModelTest, RandomEditsMatchTheReferenceAfterEveryStep) {
    for (uint64_t seed : seedsToRun()) {
        SCOPED_TRACE("QUILLOMAT_SEED=" + std::to_string(seed));
        ModelRun run(seed);
        run.run(kStepsPerSeed);
        // Skips the remaining seeds once one seed has failed fatally.
        if (HasFatalFailure()) return;
    }
}

} // namespace
