#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace kr {

enum class KRIcon {
    preview,
    search,
    symbolList,
    documentSettings,
    settings,
    action,
    undo,
    redo,
    hideKeyboard
};

// The application's icons, drawn as paths in a 24-unit box, so they are sharp at any size and pixel ratio
// and take the colour of the palette they are shown in.
class KRIcons {
public:
    // An icon in colour; its disabled form is the same shape, faint.
    static QIcon icon(KRIcon icon, const QColor& color);
    // Draws the icon fitted into rect, centred.
    static void paint(QPainter& painter, KRIcon icon, const QRectF& rect, const QColor& color);
};

} // namespace kr
