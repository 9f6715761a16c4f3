#pragma once

#include "editing/KRCodeEditorSearchResult.h"
#include "editing/KRSearchOptions.h"
#include "foundation/KRError.h"

#include <string>
#include <string_view>
#include <vector>

namespace kr {

// The editor's search over a text: plain (optionally ignoring case and diacritics) or an ICU regular
// expression with "^" and "$" at line starts and ends. Results are in order and never overlap; an
// expression that does not compile answers false with the reason in error and leaves results empty.
class KRTextSearch {
public:
    [[nodiscard]] static bool search(std::u16string_view text, std::u16string_view query,
                                     KRSearchOptions options, std::vector<KRCodeEditorSearchResult>& results,
                                     KRError& error);

    // A search without a regular expression in pieces: the results from offset from on, at most limit of
    // them, appended to results. Answers where the next piece starts (the text's size once all are found).
    static uint32_t searchPlainPiece(std::u16string_view text, std::u16string_view query,
                                     KRSearchOptions options, uint32_t from, size_t limit,
                                     std::vector<KRCodeEditorSearchResult>& results);
    // How many results a search without a regular expression finds from offset from on, without keeping
    // them.
    static size_t countPlain(std::u16string_view text, std::u16string_view query, KRSearchOptions options,
                             uint32_t from = 0);

    // Neither neighbour of the range is a letter, mark or digit (an underscore is neither); an empty range
    // is no word.
    static bool isWholeWordRange(KRRange range, std::u16string_view text);

    // The text as the plain search compares it: one code point per kept character, case folded unless
    // caseSensitive, diacritics dropped unless diacriticSensitive. Two texts so folded contain each other
    // exactly when the search would find the one in the other.
    static std::u32string foldedText(std::u16string_view text, bool caseSensitive, bool diacriticSensitive);

    static constexpr const char* errorDomain = "KRTextSearchErrorDomain";
};

} // namespace kr
