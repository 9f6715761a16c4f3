#pragma once

#include <cstdint>
#include <optional>

namespace kr {

class KRTextDocument;

// A bracket and its partner, as offsets of the two characters.
struct KRBracketPair {
    uint32_t open = 0;
    uint32_t close = 0;
    bool operator==(const KRBracketPair&) const = default;
};

// Finds the bracket pair the caret touches, so the view can mark both ends: the bracket just before the
// caret (where typing a closing one leaves it) wins over the one just after it. Partners are counted over
// nested pairs of the same kind; brackets of other kinds are passed over, as a quote or comment may hold
// any of them.
class KRBracketMatcher {
public:
    // How far the partner is looked for, so that moving the caret in a huge file stays instant.
    static constexpr uint32_t kScanLimit = 200000;

    static std::optional<KRBracketPair> pairAtCaret(KRTextDocument& document, uint32_t caret);
};

} // namespace kr
