#pragma once

#include <QPalette>

namespace kr {

class KRSyntaxTheme;

// The colours of everything around the editor (bars, rows, keys, menus, forms), taken from the editor
// theme's background and foreground, so a dark theme gets dark bars and every text stays readable.
class KRChromePalette {
public:
    // None: a light palette.
    static QPalette paletteForTheme(const KRSyntaxTheme* theme);
    static bool isDark(const QPalette& palette);
    // The colour `amount` (0 … 1) of the way from one colour to the other.
    static QColor mix(const QColor& from, const QColor& to, double amount);
};

} // namespace kr
