/*
 * Converts the syntax layer's floating-point RGBA colours to QColor; the optional overload returns
 * the given fallback when no colour is set.
 */
#pragma once

#include "syntax/KRColor.h"

#include <QColor>

#include <optional>

namespace kr {

inline QColor toQColor(const KRColor& color) {
    return QColor::fromRgbF(color.red, color.green, color.blue, color.alpha);
}

inline QColor toQColor(const std::optional<KRColor>& color, const QColor& fallback) {
    return color ? toQColor(*color) : fallback;
}

} // namespace kr
