/*
 * Holds the Oniguruma set-up the syntax code shares: one-time library initialisation, per-thread
 * match parameters carrying backtracking limits, and the translation of search flags into library
 * options. KROnigurumaMatchParameters returns the same thread-local object on every call and
 * rewrites its search limit for the bytes about to be searched.
 */
#include "syntax/KROniguruma.h"

#include "foundation/KRLog.h"
#include "syntax/KRRegularExpression.h"

#include <climits>
#include <mutex>

namespace kr {

namespace {
// The library wants one parameter object per running search; one per thread serves every expression.
class MatchParameters {
public:
    MatchParameters() : parameters_(onig_new_match_param()) {
        onig_initialize_match_param(parameters_);
        // The match limit is set once; only the search limit changes per call.
        onig_set_retry_limit_in_match_of_match_param(parameters_, KRRegularExpression::kRetryLimitInMatch);
    }
    ~MatchParameters() { onig_free_match_param(parameters_); }
    MatchParameters(const MatchParameters&) = delete;
    MatchParameters& operator=(const MatchParameters&) = delete;

    OnigMatchParam* withSearchedBytes(size_t bytes) {
        const unsigned long perByte = KRRegularExpression::kRetryLimitInSearchPerByte;
        // The allowance is bytes × perByte unless that would overflow unsigned long, in which case
        // it is ULONG_MAX / 2. With a per-byte limit of 10, 1000 bytes add 10000 to the base.
        const unsigned long allowance = bytes > ULONG_MAX / perByte ? ULONG_MAX / 2 : bytes * perByte;
        onig_set_retry_limit_in_search_of_match_param(parameters_,
                                                      KRRegularExpression::kRetryLimitInSearch + allowance);
        return parameters_;
    }

private:
    OnigMatchParam* parameters_;
};
} // namespace

OnigMatchParam* KROnigurumaMatchParameters(size_t searchedBytes) {
    // Built on each thread's first call and freed at thread exit; no thread shares it, so no lock
    // is needed.
    thread_local MatchParameters parameters;
    return parameters.withSearchedBytes(searchedBytes);
}

OnigOptionType KROnigurumaSearchOptions(unsigned searchOptions) {
    OnigOptionType options = ONIG_OPTION_NONE;
    // Flags not tested here have no effect on the options.
    if (searchOptions & KRRegexSearchOptionNotEmpty) options |= ONIG_OPTION_FIND_NOT_EMPTY;
    if (searchOptions & KRRegexSearchOptionNotAtStart) options |= ONIG_OPTION_NOT_BEGIN_POSITION;
    return options;
}

void KROnigurumaInitialize() {
    static std::once_flag once;
    // Concurrent first callers wait until the lambda finishes. A failure is only logged and never
    // retried, since the flag counts as set.
    std::call_once(once, [] {
        OnigEncoding encodings[] = {ONIG_ENCODING_UTF8};
        if (const int result = onig_initialize(encodings, 1); result != ONIG_NORMAL)
            KRLog("Oniguruma failed to initialise: %d", result);
    });
}

} // namespace kr
