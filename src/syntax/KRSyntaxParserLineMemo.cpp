/*
 * Caches what a parse made of a line, keyed by its text and start stack: the scope events it
 * reported and how it changed the stack. remember stores a line under a hash. find checks the full
 * text, the whole start stack and the "$base" grammar before returning a stored line. endStack
 * rebuilds the end stack from any equal start stack, using the stored pops and pushed entries.
 */
#include "syntax/KRSyntaxParserLineMemo.h"

#include "syntax/KRSyntaxDefinitionCollection.h"
#include "syntax/KRSyntaxProxy.h"

#include <algorithm>
#include <functional>

namespace kr {

size_t KRSyntaxParserLineMemo::keyOf(std::u16string_view text, const KRSyntaxParserStack::Ref& start) {
    // The top entry's rule tells most states apart; the full comparison is left to find.
    const size_t rule = std::hash<const void*>()(start->peek() ? start->peek()->syntaxNode() : nullptr);
    return std::hash<std::u16string_view>()(text) ^ (rule + 0x9e3779b97f4a7c15ull + (rule << 6));
}

const KRSyntaxParserLineMemo::Line*
KRSyntaxParserLineMemo::find(std::u16string_view text, const KRSyntaxParserStack::Ref& start) const {
    if (text.size() > kMaximumLineLength) return nullptr;
    const auto it = lines_.find(keyOf(text, start));
    if (it == lines_.end()) return nullptr;
    const Line& line = it->second;
    // A slot holds one line per key, so a key shared with another text or stack shows up here and
    // counts as a miss.
    if (line.text != text || !KRSyntaxParserStackEntry::stacksAreEqual(line.start, start)) return nullptr;
    // A line that met a "$base" include stays valid only while its collection still resolves
    // "$base" to the grammar recorded then.
    if (line.baseCollection && KRSyntaxProxy::currentBaseNode(line.baseCollection) != line.base)
        return nullptr;
    return &line;
}

void KRSyntaxParserLineMemo::remember(std::u16string_view text, const KRSyntaxParserStack::Ref& start,
                                      const KRSyntaxParserStack::Ref& end, std::vector<Event> events,
                                      const KRSyntaxDefinitionCollection* baseCollection,
                                      const KRSyntaxNode* base) {
    if (text.size() > kMaximumLineLength) return;
    // Dropping everything at once keeps the count bounded without tracking which lines are used.
    if (lines_.size() >= kMaximumLines) lines_.clear();
    // The end stack shares a tail with the start stack (at least the empty stack below everything).
    std::vector<const KRSyntaxParserStack*> startLinks;
    for (const KRSyntaxParserStack* s = start.get(); s; s = s->pop().get())
        startLinks.push_back(s);
    Line line;
    const KRSyntaxParserStack* link = end.get();
    // Example: start root,A,B (B on top) and end root,A,C,D give startLinks B,A,root and below;
    // the walk meets A's link at index 1, so pops is 1 and pushed gets D then C, reversed below to
    // C,D. Links match by object identity, not by equality.
    for (; link; link = link->pop().get()) {
        const auto shared = std::find(startLinks.begin(), startLinks.end(), link);
        if (shared != startLinks.end()) {
            line.pops = size_t(shared - startLinks.begin());
            break;
        }
        line.pushed.push_back(link->peek());
    }
    if (!link) return; // no shared tail: not a stack this parser made from start
    std::reverse(line.pushed.begin(), line.pushed.end());
    line.text = text;
    line.start = start;
    line.events = std::move(events);
    line.baseCollection = baseCollection;
    line.base = base;
    // A different line with the same key replaces the one stored before.
    lines_[keyOf(text, start)] = std::move(line);
}

KRSyntaxParserStack::Ref KRSyntaxParserLineMemo::endStack(const Line& line, KRSyntaxParserStack::Ref start) {
    // Stops early if the start stack runs out before pops entries are removed.
    for (size_t i = 0; i < line.pops && start; ++i)
        start = start->pop();
    for (const KRSyntaxParserStackEntryRef& entry : line.pushed)
        start = start->push(entry);
    return start;
}

} // namespace kr
