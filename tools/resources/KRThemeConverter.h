#pragma once

#include "foundation/KRError.h"
#include "foundation/KRValue.h"

#include <optional>
#include <string>

namespace kr {

// Turns a colour theme in the JSON form that code editors publish (editor colours under "colors", token
// styles under "tokenColors") into the theme dictionary the editor reads: one global entry, then one
// style per token rule.
class KRThemeConverter {
public:
    // displayName names the theme; when empty the theme's own "displayName" or "name" is used. Fails for
    // a theme without a name or without any token rule.
    static std::optional<KRValue> convert(const KRValue& theme, const std::string& displayName,
                                          KRError* error);

    // "#rgb", "#rgba", "#rrggbb" and "#rrggbbaa" as "#RRGGBB" or "#RRGGBBAA" (the alpha only when not
    // opaque); nullopt for anything else, such as colour names.
    static std::optional<std::string> normalizedColor(std::string_view text);

    // A translucent colour laid over an opaque background, as an opaque colour; both in normalised form.
    static std::string blended(const std::string& color, const std::string& background);
};

} // namespace kr
