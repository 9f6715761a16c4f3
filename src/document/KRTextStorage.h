#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kr {

// The document's mutable UTF-16 text, kept as a gap buffer: typing at one place costs only the characters
// typed, not a move of everything after them, even in a text of many megabytes.
class KRTextStorage {
public:
    // The longest text a storage holds, in UTF-16 units.
    static constexpr uint32_t kMaximumLength = UINT32_MAX / 2;
    // The room a text of length units is given: the text plus a gap for typing. A reader that builds a
    // text to be adopted reserves this much, so the first edit does not copy the whole text.
    static uint64_t capacityFor(uint64_t length);

    uint32_t length() const { return capacity_ - gapLength(); }
    char16_t at(uint32_t index) const {
        return index < gapStart_ ? buffer_[index] : buffer_[index + gapLength()];
    }

    void assign(std::u16string_view text);
    // Takes text's own buffer instead of copying it, so a large file is not held twice while it is
    // loaded; the string's spare capacity becomes the gap at the first insertion, without a copy.
    void adopt(std::u16string&& text);
    void insert(uint32_t location, std::u16string_view text);
    void erase(uint32_t location, uint32_t length);

    // The whole text in one piece: closes the gap (moving it to the end), so it is cheap when called again
    // before the next edit. Valid until the next change.
    std::u16string_view contiguous();

    std::u16string copy(uint32_t location, uint32_t length) const;

private:
    uint32_t gapLength() const { return gapEnd_ - gapStart_; }
    void moveGap(uint32_t location);
    void reserveGap(uint32_t needed);

    // Always capacity_ units long, the gap included. Filled piece by piece when it grows, so only the
    // gap is ever zeroed, not a large file first.
    std::u16string buffer_;
    uint32_t capacity_ = 0;
    uint32_t gapStart_ = 0;
    uint32_t gapEnd_ = 0;
};

} // namespace kr
