#pragma once

#include "foundation/KRUTF8.h"
#include "syntax/KRSyntaxParser.h"
#include "syntax/KRSyntaxParserDataSource.h"
#include "syntax/KRSyntaxParserDelegate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kr::test {

// Lines of a text, each with its delimiter (LF, CR LF or CR), as the parser's data source wants them.
inline std::vector<std::u16string> splitLines(std::string_view utf8) {
    const std::u16string text = KRUTF8ToUTF16(utf8);
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n' && text[i] != u'\r') continue;
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        lines.push_back(text.substr(start, i + 1 - start));
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

class KRLineListDataSource : public KRSyntaxParserDataSource {
public:
    explicit KRLineListDataSource(std::vector<std::u16string> lines) : lines_(std::move(lines)) {}
    std::optional<std::u16string_view> nextLineOrNilForSyntaxParser(KRSyntaxParser&) override {
        if (next_ >= lines_.size()) return std::nullopt;
        return lines_[next_++];
    }

private:
    std::vector<std::u16string> lines_;
    size_t next_ = 0;
};

// Keeps everything a parser reports, and checks as it goes that scopes nest, that positions never go back
// within a line and never leave it.
class KRSyntaxParserRecorder : public KRSyntaxParserDelegate {
public:
    static constexpr size_t kMaximumEventsPerLine = 100'000;

    struct Event {
        bool start;
        std::optional<std::string> scope;
        uint32_t position;
    };
    struct Line {
        std::u16string text;
        std::vector<Event> events;
        KRSyntaxParserStack::Ref stack;
    };

    std::vector<std::optional<std::string>> runStarts, runEnds;
    std::vector<Line> lines;
    // Scopes open at the end of the last line (they may stay open across lines).
    std::vector<std::optional<std::string>> openScopes;

    void didStartParsingWithScope(KRSyntaxParser&, const std::optional<std::string>& scope) override {
        runStarts.push_back(scope);
    }
    void didEndParsingWithScope(KRSyntaxParser&, const std::optional<std::string>& scope) override {
        runEnds.push_back(scope);
    }
    void didStartLine(KRSyntaxParser&, std::u16string_view line) override {
        EXPECT_TRUE(lines.empty() || lines.back().stack) << "a line started before the last one ended";
        lines.push_back({std::u16string(line), {}, nullptr});
    }
    void didStartScope(KRSyntaxParser&, const std::optional<std::string>& scope, uint32_t position) override {
        record({true, scope, position});
        openScopes.push_back(scope);
    }
    void didEndScope(KRSyntaxParser&, const std::optional<std::string>& scope, uint32_t position) override {
        record({false, scope, position});
        EXPECT_FALSE(openScopes.empty()) << "a scope closed that never opened";
        if (openScopes.empty()) return;
        EXPECT_EQ(openScopes.back(), scope) << "scopes do not nest";
        openScopes.pop_back();
    }
    void didEndLineWithStack(KRSyntaxParser&, const KRSyntaxParserStack::Ref& stack) override {
        EXPECT_TRUE(stack && !stack->isEmpty());
        lines.back().stack = stack;
    }

    // The text with every reported scope written in: "name[" where it opens, "]" where it closes; a
    // capture without a name is "-[". Delimiters stay in the text.
    std::string markedText() const {
        std::string out;
        for (const Line& line : lines) {
            uint32_t written = 0;
            for (const Event& event : line.events) {
                out +=
                    KRUTF16ToUTF8(std::u16string_view(line.text).substr(written, event.position - written));
                written = event.position;
                out += event.start ? event.scope.value_or("-") + "[" : "]";
            }
            out += KRUTF16ToUTF8(std::u16string_view(line.text).substr(written));
        }
        return out;
    }

    // Rows "LINE START END SCOPES" (LINE from 1, START and END UTF-16 offsets, END excluded) for the runs
    // of equal scope paths within each line's content, its delimiter left out.
    std::string segments() const {
        struct Segment {
            uint32_t start, end;
            std::string path;
        };
        std::string out;
        std::vector<std::string> path;
        for (size_t n = 0; n < lines.size(); ++n) {
            const Line& line = lines[n];
            uint32_t content = uint32_t(line.text.size());
            while (content > 0 && (line.text[content - 1] == u'\n' || line.text[content - 1] == u'\r'))
                --content;
            std::vector<Segment> segments;
            uint32_t reached = 0;
            const auto addUpTo = [&](uint32_t position) {
                position = std::min(position, content);
                if (position <= reached) return;
                std::string joined;
                for (const auto& scope : path)
                    joined += (joined.empty() ? "" : " ") + scope;
                if (!segments.empty() && segments.back().path == joined)
                    segments.back().end = position;
                else
                    segments.push_back({reached, position, joined});
                reached = position;
            };
            for (const Event& event : line.events) {
                addUpTo(event.position);
                if (event.start)
                    path.push_back(event.scope.value_or("-"));
                else if (!path.empty())
                    path.pop_back();
            }
            addUpTo(content);
            for (const Segment& segment : segments) {
                out += std::to_string(n + 1) + " " + std::to_string(segment.start) + " " +
                       std::to_string(segment.end) + " " + segment.path + "\n";
            }
        }
        return out;
    }

private:
    void record(Event event) {
        EXPECT_FALSE(lines.empty()) << "a scope outside a line";
        if (lines.empty()) return;
        Line& line = lines.back();
        // A parser that loops would never return: stop it with a failure instead.
        if (line.events.size() > kMaximumEventsPerLine) {
            ADD_FAILURE() << "the parser reports without end";
            throw std::runtime_error("runaway parser");
        }
        EXPECT_LE(event.position, line.text.size()) << "a position past the end of the line";
        if (!line.events.empty()) {
            EXPECT_GE(event.position, line.events.back().position) << "a position went back";
        }
        line.events.push_back(std::move(event));
    }
};

} // namespace kr::test
