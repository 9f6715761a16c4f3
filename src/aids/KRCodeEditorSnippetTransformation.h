#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kr {

class KRRegularExpression;

// ${n/pattern/format/options}: an interval that shows field n's text rewritten. Every match of the
// pattern (the first only without the "g" option) is replaced by the format, a replacement template
// ($1, \u, (?1:…) and so on); the text between matches stays. A pattern that does not compile leaves
// the text unchanged.
class KRCodeEditorSnippetTransformation {
public:
    KRCodeEditorSnippetTransformation(uint32_t intervalIndex, std::string regExString, std::string format,
                                      bool global, bool ignoreCase);

    uint32_t intervalIndex;
    std::string regExString; // UTF-8, as written in the snippet
    std::string format;
    bool global;
    bool ignoreCase;

    [[nodiscard]] std::u16string transformedText(std::u16string_view text) const;

private:
    std::shared_ptr<const KRRegularExpression> regularExpression_; // none when it does not compile
};

} // namespace kr
