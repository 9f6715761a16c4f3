#pragma once

#include "syntax/KRFontMetricsProvider.h"

#include <QFont>
#include <QString>

#include <map>
#include <mutex>
#include <string>

namespace kr {

// The font system of the Qt view. A theme's face names (PostScript names such as "DejaVuSansMono-Bold")
// are found through fontconfig; a face that is not installed is served by the nearest installed one: its
// family with the named traits when that family is present, else a free stand-in of the same cut (Courier
// New → Liberation Mono, Luxi Mono → Go Mono, Source Code Pro → Noto Sans Mono), else the system's
// monospace family. So every
// face name answers, and the theme's descriptors keep the names they asked for. Safe from any thread.
class KRQtFontSystem final : public KRFontMetricsProvider {
public:
    KRQtFontSystem();

    // The process-wide instance (fontconfig and Qt's font database are process-wide too).
    static KRQtFontSystem& shared();

    std::optional<KRFontDescriptor> fontWithName(std::string_view faceName, float pointSize) const override;
    std::optional<KRFontDescriptor> fontWithVariant(const KRFontDescriptor& font,
                                                    KRFontVariant variant) const override;
    float advanceOfCharacter(char32_t character, const KRFontDescriptor& font) const override;
    float lineHeight(const KRFontDescriptor& font) const override;

    // The Qt font for a descriptor: the resolved family and traits at the descriptor's size in logical
    // pixels, without hinting, so that layouts measured at scale 1 draw the same at every zoom.
    QFont font(const KRFontDescriptor& descriptor) const;
    // The installed family that serves a face name ("DejaVuSansMono-Oblique" → "DejaVu Sans Mono").
    QString familyForFaceName(std::string_view faceName) const;

private:
    struct Face {
        QString family;
        bool bold = false;
        bool italic = false;
    };
    Face resolve(std::string_view faceName) const;

    mutable std::mutex mutex_;
    mutable std::map<std::string, Face, std::less<>> faces_;
};

} // namespace kr
