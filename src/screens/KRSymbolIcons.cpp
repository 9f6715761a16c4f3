/*
 * Draws a symbol-list icon on request. The name is looked up in a fixed table of six styles, and
 * the icon is a rounded square in that style's colour with the style's sign in bold white,
 * centred. Nothing is cached, so every call paints a new image at the ratio it is given.
 */
#include "screens/KRSymbolIcons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace kr {

namespace {

struct IconStyle {
    std::string_view name;
    QRgb colour;
    const char16_t* sign;
};

// Colours dark enough for white signs and apart enough to tell at a glance, in light and dark themes.
constexpr std::array<IconStyle, 6> kIcons = {{
    {"symbol_list_function", 0x7d3c98, u"f"},
    {"symbol_list_class", 0xc0560f, u"C"},
    {"symbol_list_module", 0x1f6fb2, u"M"},
    {"symbol_list_define", 0x1e8449, u"#"},
    {"symbol_list_tag", 0x117a65, u"<>"},
    {"symbol_list_unknown", 0x7f8c8d, u"?"},
}};

} // namespace

QImage KRSymbolIcons::imageNamed(std::string_view name, qreal devicePixelRatio) {
    const IconStyle* style = nullptr;
    for (const IconStyle& candidate : kIcons)
        if (candidate.name == name) style = &candidate;
    if (!style) return {};
    // The pixel size scales with the ratio (22 at ratio 2 gives 44×44), while setDevicePixelRatio
    // keeps the logical size at 22.
    QImage image(QSize(kSize, kSize) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QPainterPath square;
    // The half-pixel inset keeps the antialiased edge of the square inside the image.
    square.addRoundedRect(QRectF(0.5, 0.5, kSize - 1, kSize - 1), 5, 5);
    painter.fillPath(square, QColor(style->colour));
    QFont font;
    // The two-character sign "<>" is drawn at 10 pixels to fit; single signs use 14.
    font.setPixelSize(std::u16string_view(style->sign).size() > 1 ? 10 : 14);
    font.setBold(true);
    font.setItalic(name == "symbol_list_function");
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, kSize, kSize), Qt::AlignCenter, QString::fromStdU16String(style->sign));
    return image;
}

} // namespace kr
