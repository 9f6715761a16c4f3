/*
 * Compiles a snippet transformation's pattern once, with capture groups and optionally ignoring
 * case, and rewrites text with it. The UTF-16 input becomes UTF-8 for the search, each match is
 * replaced with the format through KRReplaceStringParser, and the result goes back to UTF-16.
 */
#include "aids/KRCodeEditorSnippetTransformation.h"

#include "foundation/KRLog.h"
#include "foundation/KRUTF8.h"
#include "syntax/KRRegularExpression.h"
#include "syntax/KRReplaceStringParser.h"

namespace kr {

KRCodeEditorSnippetTransformation::KRCodeEditorSnippetTransformation(uint32_t intervalIndex,
                                                                     std::string regExString,
                                                                     std::string format, bool global,
                                                                     bool ignoreCase)
    : intervalIndex(intervalIndex), regExString(std::move(regExString)), format(std::move(format)),
      global(global), ignoreCase(ignoreCase) {
    std::string message;
    const unsigned options =
        KRRegexOptionCaptureGroup | (ignoreCase ? unsigned(KRRegexOptionIgnoreCase) : 0u);
    regularExpression_ = KRRegularExpression::compile(this->regExString, options, &message);
    // The failure is only logged; transformedText then returns its input as is.
    if (!regularExpression_)
        KRLog("snippet transformation /%s/: %s", this->regExString.c_str(), message.c_str());
}

std::u16string KRCodeEditorSnippetTransformation::transformedText(std::u16string_view text) const {
    if (!regularExpression_) return std::u16string(text);
    const std::string subject = KRUTF16ToUTF8(text);
    std::string result;
    KRRegexRegion region;
    size_t copied = 0;
    size_t start = 0;
    // start may equal the subject's size so that an empty match at the very end is still found.
    // copied marks how much of the subject is already in result.
    while (start <= subject.size() && regularExpression_->search(subject, start, subject.size(), region)) {
        const auto matchStart = static_cast<size_t>(region.begin(0));
        const auto matchEnd = static_cast<size_t>(region.end(0));
        result.append(subject, copied, matchStart - copied);
        result += KRReplaceStringParser::replacementStringWithSourceString(subject, region, format);
        copied = matchEnd;
        if (!global) break;
        start = matchEnd;
        // Example: global "x*" with format "-" on "ab" matches empty at 0, 1 and 2, giving
        // "-a-b-".
        if (matchEnd == matchStart) {
            // An empty match would be found again at the same place: step over one character.
            if (start == subject.size()) break;
            size_t next = start;
            KRNextCodePoint(subject, next);
            result.append(subject, start, next - start);
            copied = start = next;
        }
    }
    result.append(subject, copied);
    return KRUTF8ToUTF16(result);
}

} // namespace kr
