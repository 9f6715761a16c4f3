#include "syntax/KRScopeSelectorSplitter.h"

#include "foundation/KRAssert.h"
#include "foundation/KRLog.h"
#include "foundation/KRUTF8.h"
#include "syntax/KRRegularExpression.h"

#include <array>
#include <memory>

namespace kr {

namespace {

class SeparatorPatterns {
public:
    SeparatorPatterns() {
        constexpr std::array<std::string_view, 4> sources = {R"(\s*,\s*)", R"(\s*\B-\s*)", R"(\s+)",
                                                             R"(\s*\|\s*)"};
        for (size_t i = 0; i < sources.size(); ++i) {
            expressions_[i] = KRRegularExpression::compile(sources[i]);
            KR_ASSERT(expressions_[i] != nullptr, "the scope selector separator patterns compile");
        }
    }

    const KRRegularExpression& expression(KRScopeSelectorSplitter::Separator separator) const {
        return *expressions_[static_cast<size_t>(separator)];
    }

private:
    std::array<std::unique_ptr<KRRegularExpression>, 4> expressions_;
};

const SeparatorPatterns& separatorPatterns() {
    // Never destroyed: a selector used by another static object's destructor must still split.
    static const SeparatorPatterns* patterns = new SeparatorPatterns;
    return *patterns;
}

} // namespace

std::vector<std::string> KRScopeSelectorSplitter::split(std::string_view text, Separator separator) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    std::string repaired;
    if (!KRIsWellFormedUTF8(text)) {
        repaired = KRSanitizedUTF8(text);
        text = repaired;
    }

    // A compiled expression is only read while searching, so all threads share the four.
    const KRRegularExpression& expression = separatorPatterns().expression(separator);
    KRRegexRegion region;
    size_t pieceStart = 0;
    while (pieceStart < text.size() && expression.search(text, pieceStart, text.size(), region)) {
        const auto matchStart = static_cast<size_t>(region.begin(0));
        const auto matchEnd = static_cast<size_t>(region.end(0));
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
