#include "syntax/KROniguruma.h"

#include "foundation/KRLog.h"

#include <mutex>

namespace kr {

void KROnigurumaInitialize() {
    static std::once_flag once;
    std::call_once(once, [] {
        OnigEncoding encodings[] = {ONIG_ENCODING_UTF8};
        if (const int result = onig_initialize(encodings, 1); result != ONIG_NORMAL)
            KRLog("Oniguruma failed to initialise: %d", result);
    });
}

} // namespace kr
