#include "editing/KRRegexPrefilter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace kr {
namespace {

bool isLineTerminator(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Escapes after a backslash that stand for one literal character: punctuation and the blank.
bool isLiteralEscape(char16_t c) {
    return c < 0x80 && !isAsciiLetter(c) && !(c >= u'0' && c <= u'9');
}

// Escapes that may match a line end, or whose meaning this analysis does not follow.
bool mayCrossLines(char16_t c) {
    switch (c) {
    case u's':
    case u'S':
    case u'W':
    case u'D':
    case u'R':
    case u'v':
    case u'V':
    case u'h':
    case u'H':
    case u'n':
    case u'r':
    case u'x':
    case u'u':
    case u'U':
    case u'N':
    case u'p':
    case u'P':
    case u'X':
    case u'Q':
    case u'E':
    case u'0':
    case u'c':
    case u'e':
    case u'f':
    case u'a':
    case u't':
        return true;
    default:
        return false;
    }
}

// How often a unit stands in source code, roughly: the scan looks for the literal's least common unit.
int commonness(char16_t c) {
    if (c == u' ') return 100;
    if (c >= 0x80) return 5;
    if (std::u16string_view(u"etaoinsrlcdu").find(c) != std::u16string_view::npos) return 80;
    if (c >= u'a' && c <= u'z') return 50;
    if (std::u16string_view(u"();,.=_\t").find(c) != std::u16string_view::npos) return 40;
    if (c >= u'0' && c <= u'9') return 30;
    if (c >= u'A' && c <= u'Z') return 25;
    return 15;
}

} // namespace

std::optional<KRRegexPrefilter> KRRegexPrefilter::analyze(std::u16string_view pattern, bool caseSensitive) {
    // Runs of literal units at the top level, in order; a quantifier that allows fewer than one repeat
    // takes the unit before it out of its run.
    std::vector<std::u16string> runs(1);
    int depth = 0;
    bool inClass = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char16_t c = pattern[i];
        if (isLineTerminator(c)) return std::nullopt;
        if (inClass) {
            if (c == u'\\') {
                if (i + 1 >= pattern.size() || mayCrossLines(pattern[i + 1]) || pattern[i + 1] == u'\\')
                    return std::nullopt;
                ++i;
            } else if (c == u'[') {
                return std::nullopt; // nested sets and set operations
            } else if (c == u']') {
                inClass = false;
            }
            continue;
        }
        switch (c) {
        case u'\\': {
            if (i + 1 >= pattern.size()) return std::nullopt;
            const char16_t e = pattern[++i];
            if (mayCrossLines(e) || (e >= u'1' && e <= u'9') || e == u'k') return std::nullopt;
            if (depth == 0 && isLiteralEscape(e)) {
                runs.back().push_back(e);
            } else {
                runs.emplace_back(); // \d, \w, \b and the like: not a literal
            }
            break;
        }
        case u'[':
            if (i + 1 < pattern.size() && pattern[i + 1] == u'^') return std::nullopt; // may match a line end
            if (i + 1 < pattern.size() && pattern[i + 1] == u':') return std::nullopt;
            inClass = true;
            if (i + 1 < pattern.size() && pattern[i + 1] == u']') ++i; // "]" first is a member
            runs.emplace_back();
            break;
        case u'(':
            if (i + 1 < pattern.size() && pattern[i + 1] == u'?') {
                // Only plain non-capturing groups and look-arounds; options may change "." or case.
                if (i + 2 >= pattern.size()) return std::nullopt;
                const char16_t kind = pattern[i + 2];
                if (kind != u':' && kind != u'=' && kind != u'!' && kind != u'<' && kind != u'>')
                    return std::nullopt;
                if (kind == u'<' && i + 3 < pattern.size() && pattern[i + 3] != u'=' &&
                    pattern[i + 3] != u'!')
                    return std::nullopt; // named groups: their names are not text
            }
            ++depth;
            runs.emplace_back();
            break;
        case u')':
            if (depth == 0) return std::nullopt;
            --depth;
            runs.emplace_back();
            break;
        case u'|':
            return std::nullopt;
        case u'?':
        case u'*':
        case u'{':
            if (c == u'{') {
                // {n,m} with n ≥ 1 keeps the unit; anything else does not.
                size_t j = i + 1;
                uint32_t minimum = 0;
                bool digits = false;
                while (j < pattern.size() && pattern[j] >= u'0' && pattern[j] <= u'9') {
                    minimum = std::min<uint32_t>(minimum * 10 + (pattern[j] - u'0'), 1000);
                    digits = true;
                    ++j;
                }
                while (j < pattern.size() && pattern[j] != u'}')
                    ++j;
                if (!digits || j >= pattern.size()) return std::nullopt;
                i = j;
                if (minimum >= 1) {
                    runs.emplace_back(); // repeated: the run ends with that unit
                    break;
                }
            }
            if (depth == 0 && !runs.back().empty()) runs.back().pop_back();
            runs.emplace_back();
            if (i + 1 < pattern.size() && (pattern[i + 1] == u'?' || pattern[i + 1] == u'+')) ++i;
            break;
        case u'+':
            runs.emplace_back(); // one or more: the unit stays, but the run ends
            if (i + 1 < pattern.size() && (pattern[i + 1] == u'?' || pattern[i + 1] == u'+')) ++i;
            break;
        case u'.':
        case u'^':
        case u'$':
            runs.emplace_back();
            break;
        case u'#':
        default:
            if (depth == 0) runs.back().push_back(c);
            break;
        }
    }
    if (inClass || depth != 0) return std::nullopt;
    const std::u16string* best = nullptr;
    for (const std::u16string& run : runs) {
        if (!caseSensitive &&
            std::any_of(run.begin(), run.end(), [](char16_t c) { return c >= 0x80 || isAsciiLetter(c); }))
            continue;
        if (!best || run.size() > best->size()) best = &run;
    }
    if (!best || best->size() < 2) return std::nullopt;
    return KRRegexPrefilter(*best);
}

KRRegexPrefilter::KRRegexPrefilter(std::u16string literal) : literal_(std::move(literal)) {
    const size_t m = literal_.size();
    for (size_t i = 0; i < m; ++i)
        if (commonness(literal_[i]) <= commonness(literal_[rare_])) rare_ = i;
    const uint8_t longest = static_cast<uint8_t>(std::min<size_t>(m, 255));
    std::fill(std::begin(skip_), std::end(skip_), longest);
    for (size_t i = 0; i + 1 < m; ++i) {
        uint8_t& skip = skip_[literal_[i] & 0xFF];
        skip = std::min<uint8_t>(skip, static_cast<uint8_t>(std::min<size_t>(m - 1 - i, 255)));
    }
}

size_t KRRegexPrefilter::find(std::u16string_view text, size_t from) const {
    const size_t m = literal_.size();
    const size_t n = text.size();
    if (m == 0 || n < m || from > n - m) return n;
    const char16_t* data = text.data();
    const char16_t rare = literal_[rare_];
    if constexpr (std::endian::native == std::endian::little) {
        if (rare < 0x100) {
            // memchr over the bytes finds the rare unit's low byte fast; a hit at an odd byte is the high
            // byte of a unit, and the unit must match whole.
            const auto* bytes = reinterpret_cast<const unsigned char*>(data);
            size_t i = from + rare_;
            while (i + (m - rare_) <= n) {
                const void* hit = std::memchr(bytes + 2 * i, rare, 2 * (n - i));
                if (!hit) return n;
                const size_t offset = static_cast<size_t>(static_cast<const unsigned char*>(hit) - bytes);
                const size_t unit = offset / 2;
                if ((offset & 1) == 0 && data[unit] == rare && unit + (m - rare_) <= n &&
                    std::equal(literal_.begin(), literal_.end(), data + unit - rare_))
                    return unit - rare_;
                i = unit + 1;
            }
            return n;
        }
    }
    // Horspool's scan, its shift table keyed by the low byte of the window's last unit; units that share a
    // low byte share the smallest shift, so no occurrence is skipped.
    const char16_t last = literal_[m - 1];
    size_t i = from;
    while (i + m <= n) {
        const char16_t c = data[i + m - 1];
        if (c == last && std::equal(literal_.begin(), literal_.end() - 1, data + i)) return i;
        i += skip_[c & 0xFF];
    }
    return n;
}

} // namespace kr
