#pragma once

#include <oniguruma.h>

#include <cstddef>

namespace kr {

// Oniguruma's process-wide set-up for UTF-8, done once however many threads ask at the same time. Every
// user of the library calls it before compiling a pattern: the library's own lazy set-up is not safe
// against concurrent first use.
void KROnigurumaInitialize();

// The calling thread's match parameters, with the backtracking budgets of KRRegularExpression set for a
// search over searchedBytes bytes. Valid until the thread's next call.
OnigMatchParam* KROnigurumaMatchParameters(size_t searchedBytes);

// The library's options for a search with KRRegexSearchOptions.
OnigOptionType KROnigurumaSearchOptions(unsigned searchOptions);

} // namespace kr
