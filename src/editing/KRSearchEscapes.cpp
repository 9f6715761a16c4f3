#include "editing/KRSearchEscapes.h"

namespace kr {

std::u16string KRSearchEscapes::stringByUnescapingCharacters(std::u16string_view text,
                                                             bool regularExpression) {
    std::u16string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c != u'\\' || i + 1 == text.size()) {
            result.push_back(c);
            continue;
        }
        switch (text[i + 1]) {
        case u'n':
        case u'r': // a line feed too: the editor's text holds no carriage returns
            result.push_back(u'\n');
            ++i;
            break;
        case u't':
            result.push_back(u'\t');
            ++i;
            break;
        case u'\\':
            result.push_back(u'\\');
            // In an expression the second backslash begins an escape of its own ("\\\\n" is "\\" and a
            // line feed).
            if (!regularExpression) ++i;
            break;
        default:
            result.push_back(u'\\');
            break;
        }
    }
    return result;
}

} // namespace kr
