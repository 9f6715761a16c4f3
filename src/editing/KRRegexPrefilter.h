#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kr {

// What lets a regular-expression search skip text the expression cannot match: a literal of at least two
// units that every match contains, for an expression whose matches never cross a line end. The search
// then looks for the literal with a fast scan and asks the expression only about the lines that hold
// it. The analysis is conservative: any construct it does not fully understand (alternation, inline
// options, classes or escapes that may match a line end, case-insensitive letters) answers none, and the
// search runs over the whole text.
class KRRegexPrefilter {
public:
    static std::optional<KRRegexPrefilter> analyze(std::u16string_view pattern, bool caseSensitive);

    const std::u16string& literal() const { return literal_; }
    // The first occurrence of the literal at or after from; text.size() when there is none.
    size_t find(std::u16string_view text, size_t from) const;

private:
    explicit KRRegexPrefilter(std::u16string literal);

    std::u16string literal_;
    size_t rare_ = 0;   // the index of the literal's unit the scan looks for first
    uint8_t skip_[256]; // by a unit's low byte: how far the window may move (conservative)
};

} // namespace kr
