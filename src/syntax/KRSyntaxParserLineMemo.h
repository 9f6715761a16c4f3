#pragma once

#include "syntax/KRSyntaxParserStackEntry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kr {

class KRSyntaxDefinitionCollection;
class KRSyntaxNode;

// What the parser made of lines it has parsed, so that a line with the same text, starting in the same
// state, is answered without searching: the scope events it reported, and how it changed the stack. Data
// files and code repeat many lines ("},", "return nil;", blank ones), and each repeat would otherwise cost
// a full parse. Only lines whose parse depended on nothing but their text and the stack are kept; one that
// met a "$base" include remembers which grammar stood for it then.
class KRSyntaxParserLineMemo {
public:
    struct Event {
        const std::optional<std::string>* scope; // the grammar's own, which outlives the memo
        uint32_t position;
        bool isStart;
    };
    struct Line {
        std::u16string text;
        KRSyntaxParserStack::Ref start;
        std::vector<Event> events;
        // The line's end stack is its start stack less pops entries, with pushed (bottom first) on top.
        size_t pops = 0;
        std::vector<KRSyntaxParserStackEntryRef> pushed;
        const KRSyntaxDefinitionCollection* baseCollection = nullptr;
        const KRSyntaxNode* base = nullptr;
    };

    // Lines up to this many UTF-16 units are kept, this many at most; when full, the memo starts over.
    static constexpr size_t kMaximumLineLength = 400;
    static constexpr size_t kMaximumLines = 8192;

    // The line parsed before with this text from an equal stack; none if there is none.
    const Line* find(std::u16string_view text, const KRSyntaxParserStack::Ref& start) const;
    // Keeps what parsing text from start gave: events, and the stack end it left.
    void remember(std::u16string_view text, const KRSyntaxParserStack::Ref& start,
                  const KRSyntaxParserStack::Ref& end, std::vector<Event> events,
                  const KRSyntaxDefinitionCollection* baseCollection, const KRSyntaxNode* base);
    // The end stack of line when it starts from start (equal to the line's own start).
    static KRSyntaxParserStack::Ref endStack(const Line& line, KRSyntaxParserStack::Ref start);
    void clear() { lines_.clear(); }
    size_t count() const { return lines_.size(); }

private:
    static size_t keyOf(std::u16string_view text, const KRSyntaxParserStack::Ref& start);
    std::unordered_map<size_t, Line> lines_;
};

} // namespace kr
