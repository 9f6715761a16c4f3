#include "syntax/KRSyntaxSymbolListPreference.h"

#include "document/KRLineBreak.h"
#include "foundation/KRUTF8.h"
#include "syntax/KRSymbolTransformation.h"

namespace kr {

namespace {

bool isLineBreak(char32_t c) {
    return c <= 0xFFFF && KRIsLineBreakCharacter(static_cast<char16_t>(c));
}

// The text without the line breaks at its start and end; blanks stay.
std::string_view trimmingLineBreaks(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t next = start;
        if (!isLineBreak(KRNextCodePoint(text, next))) break;
        start = next;
    }
    size_t end = text.size();
    while (end > start) {
        // The start of the last character: step back over continuation bytes.
        size_t last = end - 1;
        while (last > start && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80)
            --last;
        size_t next = last;
        if (!isLineBreak(KRNextCodePoint(text, next)) || next != end) break;
        end = last;
    }
    return text.substr(start, end - start);
}

} // namespace

std::unique_ptr<KRSyntaxSymbolListPreference>
KRSyntaxSymbolListPreference::symbolListPreferenceWithValue(const KRValue& value) {
    const std::string* name = value.stringForKey("name");
    const std::string* scope = value.stringForKey("scope");
    if (!name || name->empty() || !scope || scope->empty()) return nullptr;
    const KRValue* settings = value.objectForKey("settings");
    if (!settings) return nullptr;
    // Both getters answer none on a value that is not a dictionary.
    const std::string* transformation = settings->stringForKey("symbolTransformation");
    std::optional<bool> show = settings->boolForKey("showInSymbolList");
    if (!show) {
        if (!transformation) return nullptr;
        show = true;
    }
    return std::make_unique<KRSyntaxSymbolListPreference>(
        *name, *scope, transformation ? std::optional<std::string>(*transformation) : std::nullopt, *show);
}

KRSyntaxSymbolListPreference::KRSyntaxSymbolListPreference(std::string_view name,
                                                           std::string_view scopeSelector,
                                                           std::optional<std::string> symbolTransformation,
                                                           bool showInSymbolList)
    : name_(name), scopeSelector_(scopeSelector), symbolTransformation_(std::move(symbolTransformation)),
      showInSymbolList_(showInSymbolList) {
    // Scanned and compiled here rather than per symbol: the highlighter transforms many symbols, and a
    // faulty transformation is then reported once.
    if (symbolTransformation_ && !symbolTransformation_->empty())
        transformation_ = std::make_unique<const KRSymbolTransformation>(*symbolTransformation_);
}

KRSyntaxSymbolListPreference::~KRSyntaxSymbolListPreference() = default;

std::string KRSyntaxSymbolListPreference::transformSymbolString(std::string_view string) const {
    if (!transformation_) return std::string(string);
    return transformation_->apply(trimmingLineBreaks(string));
}

std::u16string KRSyntaxSymbolListPreference::transformSymbolString(std::u16string_view string) const {
    if (!transformation_) return std::u16string(string);
    return KRUTF8ToUTF16(transformSymbolString(KRUTF16ToUTF8(string)));
}

} // namespace kr
