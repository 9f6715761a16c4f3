#include "syntax/KRScopeSelector.h"

#include "foundation/KRLog.h"
#include "foundation/KRUTF8.h"
#include "syntax/KRScopeSelectorSplitter.h"

#include <mutex>

namespace kr {

namespace {

// Concurrent first uses of selectors (main thread and highlighter) compile each selector once.
std::mutex& compileLock() {
    static std::mutex lock;
    return lock;
}

// Tab and the Unicode space separators (general category Zs); line ends are not among them.
bool isBlank(char32_t c) {
    return c == u'\t' || c == u' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point at the start of well-formed UTF-8 text, and its length in bytes.
// The code point at the start of text and the length of its sequence (bounds-checked, so even text that
// is not well-formed is never read past its end).
char32_t firstCodePoint(std::string_view text, size_t& length) {
    length = 0;
    return KRNextCodePoint(text, length);
}

// The text without leading and trailing blanks; the text is well-formed UTF-8.
std::string_view trimBlanks(std::string_view text) {
    size_t length = 0;
    while (!text.empty() && isBlank(firstCodePoint(text, length)))
        text.remove_prefix(length);
    while (!text.empty()) {
        size_t start = text.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        if (!isBlank(firstCodePoint(text.substr(start), length))) break;
        text.remove_suffix(text.size() - start);
    }
    return text;
}

bool isGroup(std::string_view operand) {
    return operand.size() >= 2 && operand.front() == '(' && operand.back() == ')';
}

void logOperandCountError(const std::string& selectorString, size_t count) {
    KRLog("Error in scope string: '%.*s' - %lu is not a valid number of operands",
          static_cast<int>(selectorString.size()), selectorString.data(), static_cast<unsigned long>(count));
}

} // namespace

std::unique_ptr<KRScopeSelector> KRScopeSelector::scopeSelectorWithString(std::string_view string) {
    return std::make_unique<KRScopeSelector>(string);
}

KRScopeSelector::KRScopeSelector(std::string_view string) : scopeSelectorString_(string) {}

const std::vector<KRScopeSelectorOrPart>& KRScopeSelector::scopeSelectorOrParts() const {
    if (!didCompile_.load(std::memory_order_acquire)) compile();
    return scopeSelectorOrParts_;
}

void KRScopeSelector::compile() const {
    std::lock_guard lock(compileLock());
    if (didCompile_.load(std::memory_order_relaxed)) return;

    using Separator = KRScopeSelectorSplitter::Separator;
    const std::vector<std::string> pieces =
        KRScopeSelectorSplitter::split(scopeSelectorString_, Separator::alternatives);
    std::vector<KRScopeSelectorOrPart> result;
    result.reserve(pieces.size());
    for (const std::string& piece : pieces) {
        KRScopeSelectorOrPart& orPart = result.emplace_back();
        const std::vector<std::string> operands = KRScopeSelectorSplitter::split(piece, Separator::exclusion);
        if (operands.empty()) {
            logOperandCountError(scopeSelectorString_, 0);
            continue;
        }
        if (operands.size() == 1) {
            // Without an exclusion nothing is a group: '(a | b)' is the chain '(a', '|', 'b)'.
            orPart.scopeSelectorComponents.push_back({andSplitString(piece), std::nullopt});
            continue;
        }
        orPart.scopeSelectorComponents.reserve(operands.size());
        for (const std::string& operand : operands) {
            KRScopeSelectorComponent& component = orPart.scopeSelectorComponents.emplace_back();
            // Blanks at the very start or end of the selector belong to no separator; they must not hide
            // a group's parentheses. (The splitter's pieces are well-formed UTF-8.)
            const std::string_view trimmed = trimBlanks(operand);
            if (!isGroup(trimmed)) {
                component.scopeSelectorAndParts = andSplitString(operand);
                continue;
            }
            std::vector<KRScopeSelectorInnerOrPart>& group = component.scopeSelectorInnerOrParts.emplace();
            for (const std::string& alternative : KRScopeSelectorSplitter::split(
                     trimmed.substr(1, trimmed.size() - 2), Separator::groupAlternatives))
                group.push_back({andSplitString(alternative)});
        }
    }
    scopeSelectorOrParts_ = std::move(result);
    didCompile_.store(true, std::memory_order_release);
}

std::vector<std::string> KRScopeSelector::andSplitString(std::string_view string) {
    std::string repaired;
    if (!KRIsWellFormedUTF8(string)) {
        repaired = KRSanitizedUTF8(string);
        string = repaired;
    }
    return KRScopeSelectorSplitter::split(trimBlanks(string), KRScopeSelectorSplitter::Separator::descendant);
}

} // namespace kr
