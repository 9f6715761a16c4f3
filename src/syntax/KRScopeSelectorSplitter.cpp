#include "syntax/KRScopeSelectorSplitter.h"

#include "foundation/KRAssert.h"
#include "foundation/KRLog.h"
#include "foundation/KRUTF8.h"
#include "syntax/KROniguruma.h"

#include <array>
#include <memory>

namespace kr {

namespace {

class SeparatorPatterns {
public:
    SeparatorPatterns() {
        KROnigurumaInitialize();
        constexpr std::array<std::string_view, 4> sources = {R"(\s*,\s*)", R"(\s*\B-\s*)", R"(\s+)",
                                                             R"(\s*\|\s*)"};
        for (size_t i = 0; i < sources.size(); ++i) {
            const auto* pattern = reinterpret_cast<const OnigUChar*>(sources[i].data());
            OnigErrorInfo errorInfo;
            const int result = onig_new(&regexes_[i], pattern, pattern + sources[i].size(), ONIG_OPTION_NONE,
                                        ONIG_ENCODING_UTF8, ONIG_SYNTAX_RUBY, &errorInfo);
            KR_ASSERT(result == ONIG_NORMAL, "the scope selector separator patterns compile");
        }
    }

    OnigRegex regex(KRScopeSelectorSplitter::Separator separator) const {
        return regexes_[static_cast<size_t>(separator)];
    }

private:
    std::array<OnigRegex, 4> regexes_{};
};

const SeparatorPatterns& separatorPatterns() {
    // Never destroyed: a selector used by another static object's destructor must still split.
    static const SeparatorPatterns* patterns = new SeparatorPatterns;
    return *patterns;
}

struct RegionDeleter {
    void operator()(OnigRegion* region) const { onig_region_free(region, 1); }
};

} // namespace

std::vector<std::string> KRScopeSelectorSplitter::split(std::string_view text, Separator separator) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    std::string repaired;
    if (!KRIsWellFormedUTF8(text)) {
        repaired = KRSanitizedUTF8(text);
        text = repaired;
    }

    // A compiled Oniguruma pattern is only read while searching, so all threads share the four.
    const OnigRegex regex = separatorPatterns().regex(separator);
    std::unique_ptr<OnigRegion, RegionDeleter> region(onig_region_new());
    const auto* begin = reinterpret_cast<const OnigUChar*>(text.data());
    const auto* end = begin + text.size();
    size_t pieceStart = 0;
    while (pieceStart < text.size()) {
        const int found =
            onig_search(regex, begin, end, begin + pieceStart, end, region.get(), ONIG_OPTION_NONE);
        if (found < 0) {
            if (found != ONIG_MISMATCH)
                KRLog("Scope selector splitting failed with Oniguruma error %d", found);
            break;
        }
        const auto matchStart = static_cast<size_t>(region->beg[0]);
        const auto matchEnd = static_cast<size_t>(region->end[0]);
        // None of the four patterns matches the empty text; an empty match would never move on.
        KR_ASSERT(matchEnd > matchStart, "a scope selector separator is never empty");
        pieces.emplace_back(text.substr(pieceStart, matchStart - pieceStart));
        pieceStart = matchEnd;
    }
    pieces.emplace_back(text.substr(pieceStart));
    while (!pieces.empty() && pieces.back().empty())
        pieces.pop_back();
    return pieces;
}

} // namespace kr
