#pragma once

#include <optional>
#include <string_view>

namespace kr {

class KRSyntaxParser;

// Where a parser takes its lines from.
class KRSyntaxParserDataSource {
public:
    virtual ~KRSyntaxParserDataSource() = default;

    // The next line's text including its line delimiter, valid until the next call; none ends the run.
    virtual std::optional<std::u16string_view> nextLineOrNilForSyntaxParser(KRSyntaxParser& parser) = 0;
};

} // namespace kr
