#pragma once

#include "aids/KRSnippetExpansion.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kr {

// What the insertion point gives a snippet: the text a tab becomes (blanks with soft tabs), the
// indentation of the line the snippet goes into (repeated after every line end), and the values of
// variables ($NAME, ${NAME:default}); a variable without a value inserts nothing.
struct KRSnippetEnvironment {
    std::u16string indentString = u"\t";
    std::u16string newLineIndentString;
    std::function<std::optional<std::u16string>(std::string_view name)> variableValue;
};

// Reads snippet text: $n and ${n} fields, ${n:placeholder} with nested fields, repeated numbers as
// mirrors, ${n/pattern/format/options} transformations, $NAME and ${NAME:default} variables (also with
// a transformation), $0 for the final caret, and \$, \\ and \} for the characters themselves. Nothing
// is rejected: a "$" that begins no valid form (at the end, before an unexpected character, or a
// transformation that is not closed) is inserted as written, an unclosed placeholder runs to the end,
// and a "}" outside any placeholder is text.
class KRSnippetParser {
public:
    // Placeholders nested deeper than this are read as text, so hostile input cannot exhaust the stack.
    static constexpr int maximumNesting = 64;

    [[nodiscard]] static KRSnippetExpansion parse(std::u16string_view snippet,
                                                  const KRSnippetEnvironment& environment);

private:
    KRSnippetParser(std::u16string_view snippet, const KRSnippetEnvironment& environment);

    struct Transformation {
        std::string pattern;
        std::string format;
        bool global = false;
        bool ignoreCase = false;
    };

    // Reads up to the "}" that closes a placeholder (consumed) or the end of the text.
    void parseContent(bool nested, int depth);
    // At a "$"; false when it begins no valid form (nothing was consumed or written).
    bool parseDollar(int depth);
    bool parseField(int depth);
    bool parseVariable(int depth);
    // At the "/" after a field number or variable name, through the closing "}".
    std::optional<Transformation> parseTransformation();
    std::optional<std::string> readTransformationPart();
    uint32_t readNumber();
    std::string readName();
    void skipDefault();
    uint32_t appendInterval(uint32_t location, uint32_t length);
    uint32_t resultLength() const { return static_cast<uint32_t>(result_.text_.size()); }

    std::u16string_view snippet_;
    const KRSnippetEnvironment& environment_;
    size_t parseLocation_ = 0;
    std::optional<uint32_t> parentInterval_;
    std::optional<uint32_t> parentTabStop_;
    std::optional<uint32_t> endLocation_;
    KRSnippetExpansion result_;
};

} // namespace kr
