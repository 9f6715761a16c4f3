#include "editing/KRTextSearch.h"

#include "editing/KRRegexPrefilter.h"
#include "foundation/KRUnits8.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uregex.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace kr {
namespace {

bool isAlphanumeric(UChar32 c) {
    int8_t type = u_charType(c);
    return u_isalnum(c) || type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK ||
           type == U_COMBINING_SPACING_MARK;
}

// A text folded for comparison: one code point per kept character and the offset each came from.
struct FoldedText {
    std::u32string points;
    std::vector<uint32_t> starts;
};

// One code point as the comparison sees it: case folded unless caseSensitive, its base character when nfd
// is given (diacritics ignored); none for a diacritic that is ignored.
std::optional<char32_t> foldedPoint(UChar32 c, bool caseSensitive, const UNormalizer2* nfd) {
    if (c < 0x80) return static_cast<char32_t>(!caseSensitive && c >= u'A' && c <= u'Z' ? c + 32 : c);
    if (nfd) {
        if (u_charType(c) == U_NON_SPACING_MARK) return std::nullopt;
        UChar decomposition[8];
        UErrorCode decomposeStatus = U_ZERO_ERROR;
        int32_t n = unorm2_getDecomposition(nfd, c, decomposition, 8, &decomposeStatus);
        if (n > 0 && U_SUCCESS(decomposeStatus)) {
            int32_t j = 0;
            U16_NEXT(decomposition, j, n, c);
        }
    }
    if (!caseSensitive) c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    return static_cast<char32_t>(c);
}

const UNormalizer2* decompositionFor(bool diacriticSensitive) {
    UErrorCode status = U_ZERO_ERROR;
    return diacriticSensitive ? nullptr : unorm2_getNFDInstance(&status);
}

FoldedText fold(std::u16string_view text, bool caseSensitive, bool diacriticSensitive) {
    const UNormalizer2* nfd = decompositionFor(diacriticSensitive);
    FoldedText folded;
    folded.points.reserve(text.size());
    folded.starts.reserve(text.size());
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const uint32_t start = static_cast<uint32_t>(i);
        UChar32 c;
        U16_NEXT(text.data(), i, length, c);
        if (std::optional<char32_t> point = foldedPoint(c, caseSensitive, nfd)) {
            folded.points.push_back(*point);
            folded.starts.push_back(start);
        }
    }
    return folded;
}

// Passes over text where no match can begin, eight units at a time: a match begins only at a non-ASCII
// unit (it may fold or decompose to anything) or at the needle's first character (either case) followed
// by its second (either case), by a non-ASCII unit, or by nothing known yet. Only ASCII characters are
// compared, since the folding maps ASCII letters to their lower case and nothing else.
class CandidateSkipper {
public:
    CandidateSkipper(const std::u32string& needle, bool caseSensitive) {
        const auto upper = [&](char32_t c) {
            return static_cast<uint16_t>(!caseSensitive && c >= u'a' && c <= u'z' ? c - 32 : c);
        };
        // A non-ASCII first character: only non-ASCII units can begin a match, and 0xFFFF is one of them.
        first_ = needle[0] < 0x80 ? static_cast<uint16_t>(needle[0]) : 0xFFFF;
        firstUpper_ = needle[0] < 0x80 ? upper(needle[0]) : 0xFFFF;
        if (needle.size() > 1 && needle[1] < 0x80) {
            second_ = static_cast<uint16_t>(needle[1]);
            secondUpper_ = upper(needle[1]);
        } else {
            anySecond_ = KRMask8{} - 1;
        }
    }

    // The first unit at or after i where a match may begin; i itself when fewer than nine units are left.
    int32_t skip(const char16_t* data, int32_t i, int32_t length) const {
        while (i + 9 <= length) {
            const KRUnits8 here = KRLoadUnits8(data + i), next = KRLoadUnits8(data + i + 1);
            const KRMask8 secondFits =
                (next == second_) | (next == secondUpper_) | (next >= 0x80) | anySecond_;
            const KRMask8 candidates =
                (here >= 0x80) | (((here == first_) | (here == firstUpper_)) & secondFits);
            if (!KRAnyLane(candidates)) {
                i += 8;
                continue;
            }
            for (int lane = 0; lane < 8; ++lane)
                if (candidates[lane]) return i + lane;
        }
        return i;
    }

private:
    uint16_t first_ = 0, firstUpper_ = 0, second_ = 0, secondUpper_ = 0;
    KRMask8 anySecond_{}; // all ones: any unit may follow the first (no ASCII second character to check)
};

// The folded search without folding the text first: ASCII units that cannot begin the needle are passed
// over (CandidateSkipper), and only where one can, the text is folded as far as the needle reaches. Finds
// what a search of the whole folded text finds: leftmost matches that do not overlap, each ending before
// the next kept character (so ignored diacritics after a match belong to it).
// Starts at from; add answers whether to go on. Answers where the search stopped (the text's size at its
// end).
template <typename Add>
uint32_t foldedSearch(std::u16string_view text, uint32_t from, const std::u32string& needle,
                      bool caseSensitive, const UNormalizer2* nfd, Add add) {
    const char32_t first = needle.front();
    const bool firstIsASCII = first < 0x80;
    const char16_t firstUpper =
        static_cast<char16_t>(!caseSensitive && first >= u'a' && first <= u'z' ? first - 32 : first);
    const char16_t* data = text.data();
    const int32_t length = static_cast<int32_t>(text.size());
    const CandidateSkipper skipper(needle, caseSensitive);
    int32_t i = static_cast<int32_t>(from);
    while (i < length) {
        i = skipper.skip(data, i, length);
        const char16_t unit = data[i];
        if (unit < 0x80 && (!firstIsASCII || (unit != first && unit != firstUpper))) {
            ++i;
            continue;
        }
        int32_t j = i;
        size_t k = 0;
        bool matched = true;
        while (k < needle.size()) {
            if (j >= length) {
                matched = false;
                break;
            }
            UChar32 c;
            U16_NEXT(data, j, length, c);
            const std::optional<char32_t> point = foldedPoint(c, caseSensitive, nfd);
            if (!point) {
                if (k == 0) matched = false; // an ignored diacritic begins nothing
                if (k == 0) break;
                continue;
            }
            if (*point != needle[k]) {
                matched = false;
                break;
            }
            ++k;
        }
        if (!matched) {
            UChar32 c;
            U16_NEXT(data, i, length, c);
            continue;
        }
        while (j < length) {
            int32_t next = j;
            UChar32 c;
            U16_NEXT(data, next, length, c);
            if (foldedPoint(c, caseSensitive, nfd)) break;
            j = next;
        }
        const bool goOn = add(KRRange{static_cast<uint32_t>(i), static_cast<uint32_t>(j - i)});
        i = j;
        if (!goOn) return static_cast<uint32_t>(i);
    }
    return static_cast<uint32_t>(length);
}

// The plain search from offset from; found answers whether to go on. Answers where it stopped.
template <typename Found>
uint32_t plainSearch(std::u16string_view text, std::u16string_view query, KRSearchOptions options,
                     uint32_t from, Found found) {
    const auto add = [&](KRRange range) {
        if (options.wholeWords && !KRTextSearch::isWholeWordRange(range, text)) return true;
        return found(range);
    };
    const auto end = static_cast<uint32_t>(text.size());
    if (from >= end) return end;
    if (options.caseSensitive && options.diacriticSensitive) {
        std::boyer_moore_horspool_searcher searcher(query.begin(), query.end());
        auto it = text.begin() + from;
        while (true) {
            auto [first, last] = searcher(it, text.end());
            if (first == text.end() || first == last) break;
            it = last;
            if (!add({static_cast<uint32_t>(first - text.begin()), static_cast<uint32_t>(query.size())}))
                return static_cast<uint32_t>(it - text.begin());
        }
        return end;
    }
    const std::u32string needle = fold(query, options.caseSensitive, options.diacriticSensitive).points;
    if (needle.empty()) return end;
    return foldedSearch(text, from, needle, options.caseSensitive,
                        decompositionFor(options.diacriticSensitive), add);
}

bool isLineTerminator(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

struct RegexCloser {
    void operator()(URegularExpression* regex) const { uregex_close(regex); }
};

} // namespace

std::u32string KRTextSearch::foldedText(std::u16string_view text, bool caseSensitive,
                                        bool diacriticSensitive) {
    return fold(text, caseSensitive, diacriticSensitive).points;
}

uint32_t KRTextSearch::searchPlainPiece(std::u16string_view text, std::u16string_view query,
                                        KRSearchOptions options, uint32_t from, size_t limit,
                                        std::vector<KRCodeEditorSearchResult>& results) {
    if (query.empty() || limit == 0) return static_cast<uint32_t>(text.size());
    size_t added = 0;
    return plainSearch(text, query, options, from, [&](KRRange range) {
        results.push_back(KRCodeEditorSearchResult::searchResultWithFoundRange(range));
        return ++added < limit;
    });
}

size_t KRTextSearch::countPlain(std::u16string_view text, std::u16string_view query, KRSearchOptions options,
                                uint32_t from) {
    if (query.empty()) return 0;
    size_t count = 0;
    (void)plainSearch(text, query, options, from, [&](KRRange) {
        ++count;
        return true;
    });
    return count;
}

bool KRTextSearch::isWholeWordRange(KRRange range, std::u16string_view text) {
    if (range.length == 0) return false;
    if (range.location > 0) {
        int32_t i = static_cast<int32_t>(range.location);
        UChar32 c;
        U16_PREV(text.data(), 0, i, c);
        if (isAlphanumeric(c)) return false;
    }
    if (range.end() < text.size()) {
        int32_t i = static_cast<int32_t>(range.end());
        UChar32 c;
        U16_NEXT(text.data(), i, static_cast<int32_t>(text.size()), c);
        if (isAlphanumeric(c)) return false;
    }
    return true;
}

bool KRTextSearch::search(std::u16string_view text, std::u16string_view query, KRSearchOptions options,
                          std::vector<KRCodeEditorSearchResult>& results, KRError& error) {
    results.clear();
    if (query.empty()) return true;
    if (!options.regularExpression) {
        (void)plainSearch(text, query, options, 0, [&](KRRange range) {
            results.push_back(KRCodeEditorSearchResult::searchResultWithFoundRange(range));
            return true;
        });
        return true;
    }
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    uint32_t flags = UREGEX_MULTILINE | (options.caseSensitive ? 0 : UREGEX_CASE_INSENSITIVE);
    std::unique_ptr<URegularExpression, RegexCloser> regex(
        uregex_open(query.data(), static_cast<int32_t>(query.size()), flags, &parseError, &status));
    if (U_FAILURE(status)) {
        error = {errorDomain, status,
                 std::string("The regular expression is not valid: ") + u_errorName(status) + " at offset " +
                     std::to_string(parseError.offset)};
        return false;
    }
    uregex_setText(regex.get(), text.data(), static_cast<int32_t>(text.size()), &status);
    uregex_useTransparentBounds(regex.get(), true, &status);
    uregex_useAnchoringBounds(regex.get(), false, &status);
    const int32_t groups = uregex_groupCount(regex.get(), &status);
    if (U_FAILURE(status)) {
        error = {errorDomain, status, std::string("The search failed: ") + u_errorName(status)};
        return false;
    }
    auto collect = [&] {
        while (uregex_findNext(regex.get(), &status) && U_SUCCESS(status)) {
            std::vector<KRRange> ranges(static_cast<size_t>(groups) + 1);
            for (int32_t g = 0; g <= groups; ++g) {
                int32_t start = uregex_start(regex.get(), g, &status);
                int32_t end = uregex_end(regex.get(), g, &status);
                ranges[static_cast<size_t>(g)] =
                    start < 0 ? KRRange{KRNotFound, 0}
                              : KRRange{static_cast<uint32_t>(start), static_cast<uint32_t>(end - start)};
            }
            const KRRange found = ranges[0];
            if (options.wholeWords && !isWholeWordRange(found, text)) continue;
            results.push_back({found, std::move(ranges)});
        }
    };
    if (auto prefilter = KRRegexPrefilter::analyze(query, options.caseSensitive)) {
        // Only the lines holding the literal every match contains are searched, each as a region whose
        // bounds are transparent, so look-arounds and anchors see the text around it.
        const size_t n = text.size();
        size_t from = 0;
        size_t at = prefilter->find(text, 0);
        while (U_SUCCESS(status) && at < n) {
            size_t lineStart = at, lineEnd = at;
            while (lineStart > from && !isLineTerminator(text[lineStart - 1]))
                --lineStart;
            while (lineEnd < n && !isLineTerminator(text[lineEnd]))
                ++lineEnd;
            // Each such line is its own region: a region's reset costs less than letting the expression try
            // every position of the lines between (measured: five times faster when one line in five
            // holds the literal).
            at = prefilter->find(text, lineEnd);
            uregex_setRegion(regex.get(), static_cast<int32_t>(lineStart), static_cast<int32_t>(lineEnd),
                             &status);
            collect();
            from = lineEnd;
        }
    } else {
        collect();
    }
    if (U_FAILURE(status)) {
        // A runaway expression (ICU's limits): the results found so far stand, the reason is reported.
        error = {errorDomain, status, std::string("The search stopped: ") + u_errorName(status)};
        return false;
    }
    return true;
}

} // namespace kr
