#include "syntax/KRRegexSet.h"

#include "syntax/KROniguruma.h"

namespace kr {

namespace {
OnigRegSet* onigSet(void* set) {
    return static_cast<OnigRegSet*>(set);
}

// Removes the borrowed expressions before freeing: the library would free them with the set.
void freeSet(OnigRegSet* set) {
    for (int i = onig_regset_number_of_regex(set); i > 0; --i)
        onig_regset_replace(set, i - 1, nullptr);
    onig_regset_free(set);
}
} // namespace

std::unique_ptr<KRRegexSet> KRRegexSet::make(const std::vector<const KRRegularExpression*>& expressions) {
    KROnigurumaInitialize();
    OnigRegSet* set = nullptr;
    if (onig_regset_new(&set, 0, nullptr) != ONIG_NORMAL) return nullptr;
    for (const KRRegularExpression* expression : expressions) {
        if (onig_regset_add(set, static_cast<regex_t*>(expression->raw())) != ONIG_NORMAL) {
            freeSet(set);
            return nullptr;
        }
    }
    return std::unique_ptr<KRRegexSet>(new KRRegexSet(set, expressions.size()));
}

KRRegexSet::~KRRegexSet() {
    freeSet(onigSet(set_));
}

int KRRegexSet::search(std::string_view subject, size_t start, unsigned searchOptions, size_t& matchStart) {
    if (count_ == 0 || start > subject.size()) return kNoMatch;
    // The library wants a parameter object per expression; the thread's one object serves them all, and it
    // stays the same object, so the list only grows.
    thread_local std::vector<OnigMatchParam*> parameters;
    OnigMatchParam* shared = KROnigurumaMatchParameters(subject.size() - start);
    if (parameters.size() < count_) parameters.resize(count_, shared);
    const auto* s = reinterpret_cast<const OnigUChar*>(subject.data());
    int position = 0;
    const int index = onig_regset_search_with_param(
        onigSet(set_), s, s + subject.size(), s + start, s + subject.size(), ONIG_REGSET_POSITION_LEAD,
        KROnigurumaSearchOptions(searchOptions), parameters.data(), &position);
    if (index >= 0) {
        matchStart = static_cast<size_t>(position);
        return index;
    }
    return index == ONIG_MISMATCH ? kNoMatch : kGaveUp;
}

void KRRegexSet::copyRegion(int index, KRRegexRegion& region) const {
    onig_region_copy(static_cast<OnigRegion*>(region.raw()), onig_regset_get_region(onigSet(set_), index));
}

} // namespace kr
