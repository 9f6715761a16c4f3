/*
 * Finds the partner of a bracket beside the caret by reading the document's storage directly under
 * the document lock. Nesting depth is counted for the same kind only. pairAtCaret tries the
 * character before the caret and then the one after, and it orders the result so that open
 * precedes close. partnerOf works out which kind, if any, the character is. It scans forward from
 * an opening bracket or backward from a closing one, and gives up after kScanLimit units.
 */
#include "editing/KRBracketMatcher.h"

#include "document/KRTextDocument.h"

#include <mutex>

namespace kr {
namespace {

struct BracketKind {
    char16_t open;
    char16_t close;
};
constexpr BracketKind kKinds[] = {{u'(', u')'}, {u'[', u']'}, {u'{', u'}'}};

std::optional<uint32_t> partnerOf(const KRTextStorage& text, uint32_t at) {
    const char16_t c = text.at(at);
    const uint32_t length = text.length();
    for (const BracketKind& kind : kKinds) {
        if (c == kind.open) {
            uint32_t depth = 0;
            // The scan is bounded at kScanLimit units past the bracket. For example, at 10 in a
            // 20-unit text, length - at - 1 is 9, which is under the limit, so stop is 20 and the
            // scan covers 11..19.
            const uint32_t stop = length - at - 1 > KRBracketMatcher::kScanLimit
                                      ? at + 1 + KRBracketMatcher::kScanLimit
                                      : length;
            for (uint32_t i = at + 1; i < stop; ++i) {
                const char16_t d = text.at(i);
                if (d == kind.open) {
                    ++depth;
                } else if (d == kind.close) {
                    if (depth == 0) return i;
                    --depth;
                }
            }
            return std::nullopt;
        }
        if (c == kind.close) {
            uint32_t depth = 0;
            const uint32_t stop = at > KRBracketMatcher::kScanLimit ? at - KRBracketMatcher::kScanLimit : 0;
            // i counts down from at - 1 to stop. Testing before the decrement keeps an unsigned i
            // from wrapping below 0 when stop is 0.
            for (uint32_t i = at; i-- > stop;) {
                const char16_t d = text.at(i);
                if (d == kind.close) {
                    ++depth;
                } else if (d == kind.open) {
                    if (depth == 0) return i;
                    --depth;
                }
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<KRBracketPair> KRBracketMatcher::pairAtCaret(KRTextDocument& document, uint32_t caret) {
    std::lock_guard lock(document.lock());
    // Reading the storage in place, under the lock, means the scan costs no copy of the text.
    const KRTextStorage& text = document.completeText();
    const uint32_t length = text.length();
    // caret - 1 wraps past the end at the start of the text and is passed over.
    for (const uint32_t at : {caret - 1, caret}) {
        if (at >= length) continue;
        if (const std::optional<uint32_t> partner = partnerOf(text, at))
            return at < *partner ? KRBracketPair{at, *partner} : KRBracketPair{*partner, at};
    }
    return std::nullopt;
}

} // namespace kr
