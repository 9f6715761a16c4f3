#pragma once

#include <string>
#include <string_view>

namespace kr {

// What the search screen's fields mean by a backslash: "\n" and "\r" a line feed, "\t" a tab, and, unless
// the text is a regular expression (whose own escapes need the pair), "\\" one backslash. Any other
// backslash stays as typed.
struct KRSearchEscapes {
    static std::u16string stringByUnescapingCharacters(std::u16string_view text, bool regularExpression);
};

} // namespace kr
