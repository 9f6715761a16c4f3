/*
 * Finds and writes out group references in scope names. referenceAt parses the reference, if any,
 * at one "$". containsReference and expand both scan every "$" through it. expand copies the text
 * between references unchanged, and it routes group text that needs a case change through UTF-16.
 */
#include "syntax/KRScopeNameCaptures.h"

#include "foundation/KRUTF8.h"
#include "syntax/KRCaseMapping.h"

#include <cctype>
#include <optional>

namespace kr {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

enum class Change { None, Downcase, Upcase };

// A reference at the '$' at position: its group, its change and its length.
struct Reference {
    int group;
    Change change;
    size_t length;
};

std::optional<Reference> referenceAt(std::string_view name, size_t position) {
    size_t i = position + 1;
    // This is the bare form, "$" followed by digits.
    if (i < name.size() && isDigit(name[i])) {
        int group = 0;
        // Reading stops once group reaches 1000. For "$12345" the result is group 1234 with length
        // 5, and the final "5" stays as text.
        for (; i < name.size() && isDigit(name[i]) && group < 1000; ++i)
            group = group * 10 + (name[i] - '0');
        return Reference{group, Change::None, i - position};
    }
    // This is the braced form, which needs "{" and at least one digit.
    if (i >= name.size() || name[i] != '{') return std::nullopt;
    ++i;
    if (i >= name.size() || !isDigit(name[i])) return std::nullopt;
    int group = 0;
    for (; i < name.size() && isDigit(name[i]) && group < 1000; ++i)
        group = group * 10 + (name[i] - '0');
    const std::string_view rest = name.substr(i);
    if (rest.starts_with("}")) return Reference{group, Change::None, i + 1 - position};
    // 11 and 9 are the lengths of ":/downcase}" and ":/upcase}", so length covers the whole
    // reference.
    if (rest.starts_with(":/downcase}")) return Reference{group, Change::Downcase, i + 11 - position};
    if (rest.starts_with(":/upcase}")) return Reference{group, Change::Upcase, i + 9 - position};
    // Any other text after "${n" means there is no reference, and the "$" stays as written.
    return std::nullopt;
}

} // namespace

bool KRScopeNameCaptures::containsReference(std::string_view name) {
    // An invalid reference does not stop the scan; the next "$" is still tried.
    for (size_t i = name.find('$'); i != std::string_view::npos; i = name.find('$', i + 1)) {
        if (referenceAt(name, i)) return true;
    }
    return false;
}

std::string KRScopeNameCaptures::expand(std::string_view name, std::string_view subject,
                                        const KRRegexRegion& region) {
    std::string result;
    result.reserve(name.size() + 16);
    size_t written = 0;
    for (size_t i = name.find('$'); i != std::string_view::npos; i = name.find('$', i + 1)) {
        const std::optional<Reference> reference = referenceAt(name, i);
        // written does not move here, so an unparsed reference, or one to a group beyond
        // region.count(), is copied later with the surrounding text.
        if (!reference || reference->group >= region.count()) continue;
        result.append(name.substr(written, i - written));
        // written moves past the reference before its group is checked, so a group with no usable
        // range drops the reference and writes nothing in its place.
        written = i + reference->length;
        const int begin = region.begin(reference->group);
        const int end = region.end(reference->group);
        // An unmatched group has a negative begin.
        if (begin < 0 || end < begin || size_t(end) > subject.size()) continue;
        std::string_view text = subject.substr(size_t(begin), size_t(end - begin));
        while (!text.empty() && text.front() == '.')
            text.remove_prefix(1);
        switch (reference->change) {
        case Change::None:
            result.append(text);
            break;
        case Change::Downcase:
            // Case mapping works on UTF-16, so the text is converted there and back.
            result += KRUTF16ToUTF8(KRLowercaseString(KRUTF8ToUTF16(text)));
            break;
        case Change::Upcase:
            result += KRUTF16ToUTF8(KRUppercaseString(KRUTF8ToUTF16(text)));
            break;
        }
    }
    // The text after the last written-out reference, or the whole name if none was written.
    result.append(name.substr(written));
    return result;
}

} // namespace kr
