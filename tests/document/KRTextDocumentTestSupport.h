#pragma once

// Helpers shared by the text document, line manager and line tree tests: a reference line split written
// independently of the document model, a recorder of the document's notifications, and printing.

#include "document/KRTextDocument.h"
#include "foundation/KRNotificationCenter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kr::test {

// Readable form of UTF-16 text for failure messages: printable ASCII as is, everything else escaped.
inline std::string show(std::u16string_view text) {
    std::string out = "\"";
    for (char16_t c : text) {
        if (c == u'\r') {
            out += "\\r";
        } else if (c == u'\n') {
            out += "\\n";
        } else if (c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\') {
            out += static_cast<char>(c);
        } else {
            char buffer[12];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out + "\"";
}

// One line of the reference split: where it starts, its length with its break, and the part of the break
// recorded as the delimiter (CR, LF, CR LF; U+0085, U+2028 and U+2029 end a line but count 0).
struct RefLine {
    uint32_t start = 0;
    uint32_t total = 0;
    uint32_t delimiter = 0;
    bool endsWithBreak = false;
    bool operator==(const RefLine&) const = default;
};

inline std::vector<RefLine> referenceLines(std::u16string_view text) {
    std::vector<RefLine> lines;
    const size_t n = text.size();
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        char16_t c = text[i];
        size_t breakLength = 0;
        uint32_t delimiter = 0;
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
            breakLength = 2;
            delimiter = 2;
        } else if (c == u'\r' || c == u'\n') {
            breakLength = 1;
            delimiter = 1;
        } else if (c == 0x85 || c == 0x2028 || c == 0x2029) {
            breakLength = 1;
        }
        if (breakLength == 0) continue;
        size_t end = i + breakLength;
        lines.push_back({uint32_t(start), uint32_t(end - start), delimiter, true});
        start = end;
        i = end - 1;
    }
    if (start < n) lines.push_back({uint32_t(start), uint32_t(n - start), 0, false});
    return lines;
}

inline std::string describe(const std::vector<RefLine>& lines) {
    std::string out;
    for (const RefLine& line : lines) {
        out += "{" + std::to_string(line.start) + "," + std::to_string(line.total) + "," +
               std::to_string(line.delimiter) + "} ";
    }
    return out;
}

// The lines of the document as (total length, delimiter length) pairs, read through the tree by index.
inline std::vector<std::pair<uint32_t, uint32_t>> lineShapes(const KRTextDocument& document) {
    std::vector<std::pair<uint32_t, uint32_t>> shapes;
    for (uint32_t i = 0; i < document.lineCount(); ++i) {
        KRDocumentLineRef line = document.documentLineAtIndex(i);
        shapes.emplace_back(uint32_t{line->totalLength}, line->delimiterLength());
    }
    return shapes;
}

using Shapes = std::vector<std::pair<uint32_t, uint32_t>>;

// Records the document's notifications as short readable events. Lines are named by labels: the test can
// label the current lines L1, L2, ... before an edit; a line not seen before gets new1, new2, ...
class NotificationRecorder {
public:
    explicit NotificationRecorder(KRTextDocument& document) : document_(document) {
        auto& center = KRNotificationCenter::defaultCenter();
        const void* object = &document;
        auto observe = [&](std::string_view name, auto handler) {
            tokens_.push_back(center.addObserver(name, object, handler));
        };
        observe(KRTextDocumentWillChangeNotification, [this](const KRNotification&) { add("willChange"); });
        observe(KRTextDocumentDidChangeNotification, [this](const KRNotification&) { add("didChange"); });
        observe(KRTextDocumentDidRebuildDocumentNotification,
                [this](const KRNotification&) { add("didRebuild"); });
        observe(KRTextDocumentWillRemoveLineNotification, [this](const KRNotification& n) {
            const KRDocumentLineRef* line = n.userInfo.get<KRDocumentLineRef>(KRTextDocumentLineUserInfoKey);
            EXPECT_NE(line, nullptr);
            if (!line) return;
            EXPECT_FALSE((*line)->deleted) << "will-remove for a line already gone";
            add("willRemove " + label(*line));
        });
        observe(KRTextDocumentDidRemoveLineNotification, [this](const KRNotification& n) {
            const uint32_t* number = n.userInfo.get<uint32_t>(KRTextDocumentLineNumberUserInfoKey);
            EXPECT_NE(number, nullptr);
            if (!number) return;
            add("didRemove " + std::to_string(*number));
        });
        observe(KRTextDocumentDidInsertLineNotification, [this](const KRNotification& n) {
            const KRDocumentLineRef* line = n.userInfo.get<KRDocumentLineRef>(KRTextDocumentLineUserInfoKey);
            EXPECT_NE(line, nullptr);
            if (!line) return;
            EXPECT_FALSE((*line)->deleted);
            add("didInsert " + label(*line));
        });
        observe(KRTextDocumentWillChangeLineLengthNotification, [this](const KRNotification& n) {
            const KRDocumentLineRef* line = n.userInfo.get<KRDocumentLineRef>(KRTextDocumentLineUserInfoKey);
            const uint32_t* length = n.userInfo.get<uint32_t>(KRTextDocumentLineLengthUserInfoKey);
            EXPECT_NE(line, nullptr);
            EXPECT_NE(length, nullptr);
            if (!line || !length) return;
            add("willChangeLineLength " + label(*line) + " " + std::to_string(*length));
        });
    }

    // Names the document's current lines L1, L2, ... and forgets earlier events and labels.
    void labelLines() {
        labels_.clear();
        held_.clear();
        events_.clear();
        newCount_ = 0;
        for (uint32_t i = 0; i < document_.lineCount(); ++i) {
            KRDocumentLineRef line = document_.documentLineAtIndex(i);
            labels_[line.get()] = "L" + std::to_string(i + 1);
            held_.push_back(line);
        }
    }

    const std::vector<std::string>& events() const { return events_; }
    void clear() { events_.clear(); }

    // The label of the document's current line at index, as the recorder knows it.
    std::string labelAt(uint32_t index) { return label(document_.documentLineAtIndex(index)); }

private:
    void add(std::string event) { events_.push_back(std::move(event)); }

    std::string label(const KRDocumentLineRef& line) {
        auto it = labels_.find(line.get());
        if (it != labels_.end()) return it->second;
        std::string name = "new" + std::to_string(++newCount_);
        labels_[line.get()] = name;
        held_.push_back(line); // keeps the address from being reused by another line
        return name;
    }

    KRTextDocument& document_;
    std::vector<KRObserverToken> tokens_;
    std::map<const KRDocumentLine*, std::string> labels_;
    std::vector<KRDocumentLineRef> held_;
    std::vector<std::string> events_;
    int newCount_ = 0;
};

// Checks everything the document answers about its lines against the reference split of its text.
inline void expectLinesMatchText(KRTextDocument& document) {
    std::u16string text(document.text());
    SCOPED_TRACE("text " + show(text));
    const std::vector<RefLine> expected = referenceLines(text);
    ASSERT_EQ(document.lineTree().checkInvariants(), "");
    ASSERT_EQ(document.lineCount(), expected.size()) << describe(expected);
    ASSERT_EQ(document.textLength(), text.size());
    for (uint32_t i = 0; i < expected.size(); ++i) {
        KRDocumentLineRef line = document.documentLineAtIndex(i);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->totalLength, expected[i].total) << "line " << i << " of " << describe(expected);
        EXPECT_EQ(line->delimiterLength(), expected[i].delimiter)
            << "line " << i << " of " << describe(expected);
        EXPECT_EQ(line->location(), expected[i].start) << "line " << i;
        EXPECT_EQ(line->lineNumber(), i + 1);
    }
}

} // namespace kr::test
