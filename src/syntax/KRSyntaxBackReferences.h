#pragma once

#include <string>
#include <string_view>

namespace kr {

class KRSyntaxParserMatchResult;

// Back-references of end expressions to groups of their region's begin match: "\1" to "\9" (one digit)
// and "\k<name>". A backslash escapes the character after it, so "\\1" is a backslash and a 1, not a
// reference.
class KRSyntaxBackReferences {
public:
    static bool containsBackReference(std::string_view source);

    // source with every reference written out as the text of its group in beginMatch, escaped to match
    // literally; a group that took no part, or that does not exist, gives the empty text. A named
    // reference is written out when the begin expression has a group of that name and kept otherwise.
    // replaced tells whether anything was written out.
    static std::string expand(std::string_view source, const KRSyntaxParserMatchResult* beginMatch,
                              bool& replaced);

    // Appends text so that it matches itself literally, also in extended mode.
    static void appendLiteral(std::string& expression, std::string_view text);
};

} // namespace kr
