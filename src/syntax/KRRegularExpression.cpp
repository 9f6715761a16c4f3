#include "syntax/KRRegularExpression.h"

#include "syntax/KROniguruma.h"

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

std::unique_ptr<KRRegularExpression> KRRegularExpression::compile(std::string_view pattern, unsigned options,
                                                                  std::string* errorMessage) {
    KROnigurumaInitialize();
    regex_t* regex = nullptr;
    OnigErrorInfo info;
    int status;
    {
        std::lock_guard lock(libraryMutex());
        status = onig_new(&regex, bytes(pattern), bytes(pattern) + pattern.size(), onigOptions(options),
                          ONIG_ENCODING_UTF8, ONIG_SYNTAX_RUBY, &info);
    }
    if (status != ONIG_NORMAL) {
        if (errorMessage) {
            OnigUChar text[ONIG_MAX_ERROR_MESSAGE_LEN];
            onig_error_code_to_str(text, status, &info);
            *errorMessage = reinterpret_cast<const char*>(text);
        }
        return nullptr;
    }
    return std::unique_ptr<KRRegularExpression>(new KRRegularExpression(regex, std::string(pattern)));
}

KRRegularExpression::~KRRegularExpression() {
    std::lock_guard lock(libraryMutex());
    onig_free(static_cast<regex_t*>(regex_));
}

bool KRRegularExpression::search(std::string_view subject, size_t start, size_t rangeEnd,
                                 KRRegexRegion& region) const {
    if (start > subject.size() || rangeEnd > subject.size()) return false;
    const OnigUChar* s = bytes(subject);
    return onig_search(static_cast<regex_t*>(regex_), s, s + subject.size(), s + start, s + rangeEnd,
                       onigRegion(region), ONIG_OPTION_NONE) >= 0;
}

int KRRegularExpression::matchAt(std::string_view subject, size_t position, KRRegexRegion& region) const {
    if (position > subject.size()) return -1;
    const OnigUChar* s = bytes(subject);
    int length = onig_match(static_cast<regex_t*>(regex_), s, s + subject.size(), s + position,
                            onigRegion(region), ONIG_OPTION_NONE);
    return length >= 0 ? length : -1;
}

std::vector<int> KRRegularExpression::groupNumbersForName(std::string_view name) const {
    int* numbers = nullptr;
    int count = onig_name_to_group_numbers(static_cast<regex_t*>(regex_), bytes(name),
                                           bytes(name) + name.size(), &numbers);
    if (count <= 0) return {};
    return std::vector<int>(numbers, numbers + count);
}

} // namespace kr
