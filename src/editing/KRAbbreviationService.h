#pragma once

#include "document/KRRange.h"
#include "foundation/KRError.h"

#include <string_view>

namespace kr {

// The answer of an abbreviation-expansion service to a planned edit.
enum class KRAbbreviationAnswer : uint8_t {
    allow,  // the edit goes on
    refuse, // the service handles the keys itself: nothing changes
    failed  // the service could not be asked; the edit goes on and the error is logged
};

// A link to an abbreviation-expansion service that watches typing. Linux has none, so the editor's
// default, KRNoAbbreviationService, allows every edit and keeps no record of typed keys.
class KRAbbreviationService {
public:
    virtual ~KRAbbreviationService() = default;

    // Whether range may be replaced by text. On failed, error says why.
    [[nodiscard]] virtual KRAbbreviationAnswer shouldReplace(KRRange range, std::u16string_view text,
                                                             KRError& error) = 0;
    // Forgets the keys typed so far (the caret moved elsewhere, or a new text was loaded).
    virtual void forgetTypedKeys() = 0;
};

class KRNoAbbreviationService final : public KRAbbreviationService {
public:
    KRAbbreviationAnswer shouldReplace(KRRange, std::u16string_view, KRError&) override {
        return KRAbbreviationAnswer::allow;
    }
    void forgetTypedKeys() override {}
};

} // namespace kr
