#pragma once

#include <QImage>

#include <string_view>

namespace kr {

// The symbol list's icons, drawn by us: a coloured rounded square with a sign per kind
// ("symbol_list_function", "symbol_list_class", "symbol_list_module", "symbol_list_define",
// "symbol_list_tag", "symbol_list_unknown").
struct KRSymbolIcons {
    static constexpr int kSize = 22;
    // A null image for a name that is none of these.
    static QImage imageNamed(std::string_view name, qreal devicePixelRatio);
};

} // namespace kr
