/*
 * Derives a whole QPalette for the surrounding interface from an editor theme's two colours by
 * linear mixing. paletteForTheme decides between dark and light by comparing the two colours'
 * lightness. It then builds bar, button and text colours from them and fills every role of the
 * three colour groups. isDark applies the same test to a finished palette's window and window-text
 * colours.
 */
#include "screens/KRChromePalette.h"

#include "editorview/KRQtColor.h"
#include "syntax/KRSyntaxTheme.h"

namespace kr {

QColor KRChromePalette::mix(const QColor& from, const QColor& to, double amount) {
    // Per channel, from + (to − from) × amount, with alpha left at its default (opaque); for
    // example black to white at 0.25 gives a grey of about 64 in each channel.
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * amount,
                            from.greenF() + (to.greenF() - from.greenF()) * amount,
                            from.blueF() + (to.blueF() - from.blueF()) * amount);
}

bool KRChromePalette::isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

QPalette KRChromePalette::paletteForTheme(const KRSyntaxTheme* theme) {
    QColor background = theme ? toQColor(theme->backgroundColor(), Qt::white) : QColor(Qt::white);
    QColor foreground = theme ? toQColor(theme->foregroundColor(), Qt::black) : QColor(Qt::black);
    // Alphas are forced opaque so a translucent theme colour cannot carry through into the bars.
    background.setAlpha(255);
    foreground.setAlpha(255);
    const bool dark = background.lightness() < foreground.lightness();
    // Bars sit a little apart from the text's background; their text is the theme's, at full contrast.
    const QColor text = dark ? mix(foreground, Qt::white, 0.6) : mix(foreground, Qt::black, 0.6);
    // For example, with a white background and black text the theme is light, so the bar is about
    // (240, 240, 241) and the button, halfway on to white, about (247, 247, 248).
    const QColor bar = dark ? mix(background, foreground, 0.07) : mix(background, QColor(236, 236, 238), 0.8);
    // Buttons stay close to the bar, so a hovered flat button is a hint, not a block.
    const QColor button = dark ? mix(bar, foreground, 0.06) : mix(bar, Qt::white, 0.5);
    const QColor mid = mix(bar, text, 0.25);

    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        // Active and Inactive get the same colours; in Disabled, the bar text is pulled 60% toward
        // the bar and editor text 60% toward its background.
        const QColor ink = disabled ? mix(text, bar, 0.6) : text;
        palette.setColor(group, QPalette::Window, bar);
        palette.setColor(group, QPalette::WindowText, ink);
        palette.setColor(group, QPalette::Base, background);
        palette.setColor(group, QPalette::AlternateBase, mix(background, foreground, 0.04));
        palette.setColor(group, QPalette::Text, disabled ? mix(foreground, background, 0.6) : foreground);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, ink);
        palette.setColor(group, QPalette::BrightText, dark ? QColor(Qt::white) : QColor(Qt::black));
        palette.setColor(group, QPalette::Light, dark ? mix(button, foreground, 0.15) : QColor(Qt::white));
        palette.setColor(group, QPalette::Midlight, mix(button, mid, 0.5));
        palette.setColor(group, QPalette::Mid, mid);
        palette.setColor(group, QPalette::Dark, mix(bar, text, 0.45));
        palette.setColor(group, QPalette::Shadow, dark ? QColor(Qt::black) : mix(bar, text, 0.35));
        palette.setColor(group, QPalette::Highlight, dark ? QColor(64, 128, 214) : QColor(48, 112, 208));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::ToolTipBase, button);
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::PlaceholderText, mix(text, bar, 0.5));
        palette.setColor(group, QPalette::Link, dark ? QColor(110, 170, 255) : QColor(0, 90, 200));
    }
    return palette;
}

} // namespace kr
