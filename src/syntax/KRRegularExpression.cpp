#include "syntax/KRRegularExpression.h"

#include "foundation/KRLog.h"
#include "syntax/KROniguruma.h"

#include <algorithm>
#include <mutex>

namespace kr {

namespace {
std::mutex& libraryMutex() {
    static std::mutex mutex;
    return mutex;
}

OnigOptionType onigOptions(unsigned options) {
    OnigOptionType result = ONIG_OPTION_NONE;
    if (options & KRRegexOptionCaptureGroup) result |= ONIG_OPTION_CAPTURE_GROUP;
    if (options & KRRegexOptionSingleLine) result |= ONIG_OPTION_SINGLELINE;
    if (options & KRRegexOptionIgnoreCase) result |= ONIG_OPTION_IGNORECASE;
    return result;
}

const OnigUChar* bytes(std::string_view text) {
    return reinterpret_cast<const OnigUChar*>(text.data());
}
OnigRegion* onigRegion(const KRRegexRegion& region) {
    return static_cast<OnigRegion*>(region.raw());
}

} // namespace

KRRegexRegion::KRRegexRegion() : region_(onig_region_new()) {}
KRRegexRegion::~KRRegexRegion() {
    onig_region_free(static_cast<OnigRegion*>(region_), 1);
}
int KRRegexRegion::count() const {
    return onigRegion(*this)->num_regs;
}
int KRRegexRegion::begin(int group) const {
    return group < count() ? onigRegion(*this)->beg[group] : -1;
}
int KRRegexRegion::end(int group) const {
    return group < count() ? onigRegion(*this)->end[group] : -1;
}
void KRRegexRegion::copyFrom(const KRRegexRegion& other) {
    if (&other != this) onig_region_copy(onigRegion(*this), onigRegion(other));
}

uint32_t KRRegularExpression::serialNumber() const {
    uint32_t number = serialNumber_.load(std::memory_order_relaxed);
    if (number != 0) return number;
    static std::atomic<uint32_t> count{0};
    uint32_t fresh = count.fetch_add(1, std::memory_order_relaxed) + 1;
    // Two threads may ask at once; the first answer stays.
    return serialNumber_.compare_exchange_strong(number, fresh) ? fresh : number;
}

KRRegularExpression::KRRegularExpression(void* regex, std::string pattern, unsigned options)
    : regex_(regex), pattern_(std::move(pattern)), anchorsAtSearchStart_(false),
      matchesOnlyAtLineOrSearchStart_(beginsAtLineOrSearchStartOnly(pattern_)),
      requiredText_(pattern_, options & KRRegexOptionIgnoreCase) {
    for (size_t i = 0; i + 1 < pattern_.size(); ++i) {
        if (pattern_[i] != '\\') continue;
        if (pattern_[i + 1] == 'G') anchorsAtSearchStart_ = true;
        ++i; // the escaped character
    }
}

bool KRRegularExpression::beginsAtLineOrSearchStartOnly(std::string_view pattern) {
    size_t anchor = 0;
    for (std::string_view prefix : {"^", "\\G", "(^|\\G)", "(?:^|\\G)", "(\\G|^)", "(?:\\G|^)"}) {
        if (pattern.starts_with(prefix)) anchor = std::max(anchor, prefix.size());
    }
    // A quantifier after it could make the anchor optional ("^?").
    if (anchor == 0 ||
        (anchor < pattern.size() && std::string_view("?*{+").find(pattern[anchor]) != std::string_view::npos))
        return false;
    // No alternative at the top level ("^a|b" matches b anywhere). Escapes, classes (which nest, and may
    // begin with a literal "]") and groups are skipped; what this reading does not understand only makes
    // it answer no.
    int depth = 0;
    int classDepth = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\') {
            ++i;
            continue;
        }
        if (classDepth > 0) {
            if (c == '[') {
                ++classDepth;
                if (i + 1 < pattern.size() && pattern[i + 1] == '^') ++i;
                if (i + 1 < pattern.size() && pattern[i + 1] == ']') ++i;
            } else if (c == ']') {
                --classDepth;
            }
            continue;
        }
        if (c == '[') {
            classDepth = 1;
            if (i + 1 < pattern.size() && pattern[i + 1] == '^') ++i;
            if (i + 1 < pattern.size() && pattern[i + 1] == ']') ++i;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth < 0) return false;
        } else if (c == '|' && depth == 0) {
            return false;
        }
    }
    return depth == 0 && classDepth == 0;
}

// Ruby syntax, with look-behinds of varying length allowed, as in the library's own default syntax: the
// published grammars use them widely ("(?<!(?:^|[^.])const)"), and Ruby syntax alone refuses every such
// pattern, which leaves regions that never end.
static OnigSyntaxType* syntax() {
    static OnigSyntaxType* instance = [] {
        static OnigSyntaxType copy;
        onig_copy_syntax(&copy, ONIG_SYNTAX_RUBY);
        copy.behavior |= ONIG_SYN_VARIABLE_LEN_LOOK_BEHIND;
        return &copy;
    }();
    return instance;
}

std::unique_ptr<KRRegularExpression> KRRegularExpression::compile(std::string_view pattern, unsigned options,
                                                                  std::string* errorMessage) {
    KROnigurumaInitialize();
    regex_t* regex = nullptr;
    OnigErrorInfo info;
    int status;
    {
        std::lock_guard lock(libraryMutex());
        status = onig_new(&regex, bytes(pattern), bytes(pattern) + pattern.size(), onigOptions(options),
                          ONIG_ENCODING_UTF8, syntax(), &info);
    }
    if (status != ONIG_NORMAL) {
        if (errorMessage) {
            OnigUChar text[ONIG_MAX_ERROR_MESSAGE_LEN];
            onig_error_code_to_str(text, status, &info);
            *errorMessage = reinterpret_cast<const char*>(text);
        }
        return nullptr;
    }
    return std::unique_ptr<KRRegularExpression>(
        new KRRegularExpression(regex, std::string(pattern), options));
}

KRRegularExpression::~KRRegularExpression() {
    std::lock_guard lock(libraryMutex());
    onig_free(static_cast<regex_t*>(regex_));
}

bool KRRegularExpression::search(std::string_view subject, size_t start, size_t rangeEnd,
                                 KRRegexRegion& region, unsigned searchOptions, bool* gaveUp) const {
    if (gaveUp) *gaveUp = false;
    // A start beyond the range's end would make the library search backwards.
    if (start > rangeEnd || rangeEnd > subject.size()) return false;
    // Given a range that ends before the subject, the library skips matches whose fixed text (the part it
    // looks for first) does not fit before the range's end; so it searches to the end, and the start is
    // checked here.
    const OnigUChar* s = bytes(subject);
    const int found = onig_search_with_param(static_cast<regex_t*>(regex_), s, s + subject.size(), s + start,
                                             s + subject.size(), onigRegion(region),
                                             KROnigurumaSearchOptions(searchOptions),
                                             KROnigurumaMatchParameters(subject.size() - start));
    if (found >= 0) return static_cast<size_t>(found) <= rangeEnd;
    if (found != ONIG_MISMATCH) {
        if (gaveUp) *gaveUp = true;
        reportGivingUp(found);
    }
    return false;
}

int KRRegularExpression::matchAt(std::string_view subject, size_t position, KRRegexRegion& region,
                                 unsigned searchOptions) const {
    if (position > subject.size()) return -1;
    const OnigUChar* s = bytes(subject);
    const int length = onig_match_with_param(
        static_cast<regex_t*>(regex_), s, s + subject.size(), s + position, onigRegion(region),
        KROnigurumaSearchOptions(searchOptions), KROnigurumaMatchParameters(0));
    if (length < ONIG_MISMATCH) reportGivingUp(length);
    return length >= 0 ? length : -1;
}

void KRRegularExpression::reportGivingUp(int status) const {
    if (reportedGivingUp_.exchange(true, std::memory_order_relaxed)) return;
    OnigUChar text[ONIG_MAX_ERROR_MESSAGE_LEN];
    onig_error_code_to_str(text, status);
    KRLog("Warning: expression %s gave up: %s", pattern_.c_str(), reinterpret_cast<const char*>(text));
}

std::vector<int> KRRegularExpression::groupNumbersForName(std::string_view name) const {
    int* numbers = nullptr;
    int count = onig_name_to_group_numbers(static_cast<regex_t*>(regex_), bytes(name),
                                           bytes(name) + name.size(), &numbers);
    if (count <= 0) return {};
    return std::vector<int>(numbers, numbers + count);
}

} // namespace kr
