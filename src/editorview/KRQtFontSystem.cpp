/*
 * Maps theme face names to installed font families through fontconfig and builds Qt fonts and
 * metrics from them. resolve() caches each name's family plus bold and italic traits under a
 * mutex, trying the exact PostScript name, then the base name as PostScript and as family name,
 * then a listed replacement family, then fontconfig's best monospace match. fontWithName and
 * fontWithVariant only build descriptors that keep the requested name; font() turns a descriptor
 * into a QFont, and the metric methods measure through that QFont.
 */
#include "editorview/KRQtFontSystem.h"

#include <QFontMetricsF>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>

namespace kr {

namespace {

// Each byte goes through unsigned char first, because std::tolower accepts only values
// representable as unsigned char or EOF.
std::string lowercase(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// The family fontconfig lists for a pattern property, or empty.
QString familyMatching(const char* property, const std::string& value, bool exact) {
    // In exact mode, installed fonts whose property equals value are listed and the first one's
    // family is taken. Otherwise the pattern gets fontconfig's configured and default
    // substitutions, and FcFontMatch picks the best font.
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, property, reinterpret_cast<const FcChar8*>(value.c_str()));
    QString family;
    if (exact) {
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
        if (fonts && fonts->nfont > 0) {
            FcChar8* name = nullptr;
            if (FcPatternGetString(fonts->fonts[0], FC_FAMILY, 0, &name) == FcResultMatch)
                family = QString::fromUtf8(reinterpret_cast<const char*>(name));
        }
        // The family string belongs to the font set, so it is copied into the QString before the
        // set is destroyed.
        if (fonts) FcFontSetDestroy(fonts);
        FcObjectSetDestroy(objects);
    } else {
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        if (match) {
            FcChar8* name = nullptr;
            if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
                family = QString::fromUtf8(reinterpret_cast<const char*>(name));
            FcPatternDestroy(match);
        }
    }
    FcPatternDestroy(pattern);
    return family;
}

// "SourceCodePro-Bold" → "SourceCodePro"; "CourierNewPS-BoldItalicMT" → "CourierNewPS".
std::string baseName(std::string_view faceName) {
    // When there is no dash, find returns npos and substr keeps the whole name.
    const size_t dash = faceName.find('-');
    return std::string(faceName.substr(0, dash));
}

// Faces the editor offers that no free package ships, and the installed family of the same cut that the
// set-up puts in their place: Liberation Mono keeps Courier New's metrics.
struct StandIn {
    std::string_view baseName;
    const char* family;
};
// Entries are matched against the part before the first dash. Each replacement family is looked up
// exactly, so one that is not installed gives an empty family and resolution moves on.
constexpr StandIn kStandIns[] = {
    {"CourierNewPSMT", "Liberation Mono"},
    {"CourierNewPS", "Liberation Mono"},
    {"LuxiMono", "Go Mono"},
    {"SourceCodePro", "Noto Sans Mono"},
};

QString standInFamily(const std::string& base) {
    for (const StandIn& standIn : kStandIns)
        if (standIn.baseName == base) return familyMatching(FC_FAMILY, standIn.family, true);
    return {};
}

} // namespace

// FcInit loads fontconfig's configuration before any lookup runs through this object.
KRQtFontSystem::KRQtFontSystem() {
    FcInit();
}

KRQtFontSystem& KRQtFontSystem::shared() {
    // A function-local static is initialised once, in a thread-safe way, on the first call.
    static KRQtFontSystem instance;
    return instance;
}

KRQtFontSystem::Face KRQtFontSystem::resolve(std::string_view faceName) const {
    // The lock covers the cache lookup, the fontconfig queries and the insertion, so concurrent
    // first requests for a name resolve it one at a time.
    std::lock_guard lock(mutex_);
    if (auto found = faces_.find(faceName); found != faces_.end()) return found->second;

    const std::string lower = lowercase(faceName);
    Face face;
    const size_t dash = lower.find('-');
    // Traits come only from the part after the first dash. "BoldFace-Regular" gives "-regular",
    // which is neither bold nor italic; "Mono-BoldItalic" gives "-bolditalic", which sets both.
    const std::string traits = dash == std::string::npos ? std::string() : lower.substr(dash);
    face.bold = traits.find("bold") != std::string::npos;
    face.italic = traits.find("italic") != std::string::npos || traits.find("oblique") != std::string::npos;

    // The face itself, then a family of its base name ("Inconsolata-Bold" → Inconsolata made bold), then
    // its stand-in, then the system's monospace family.
    face.family = familyMatching(FC_POSTSCRIPT_NAME, std::string(faceName), true);
    if (face.family.isEmpty()) face.family = familyMatching(FC_POSTSCRIPT_NAME, baseName(faceName), true);
    if (face.family.isEmpty()) face.family = familyMatching(FC_FAMILY, baseName(faceName), true);
    if (face.family.isEmpty()) face.family = standInFamily(baseName(faceName));
    if (face.family.isEmpty()) face.family = familyMatching(FC_FAMILY, "monospace", false);
    // When fontconfig returns nothing at all, Qt is given the generic name "monospace".
    if (face.family.isEmpty()) face.family = QStringLiteral("monospace");
    // Found families and fallbacks are both cached, so each face name costs fontconfig queries
    // only once for this object.
    faces_.emplace(std::string(faceName), face);
    return face;
}

std::optional<KRFontDescriptor> KRQtFontSystem::fontWithName(std::string_view faceName,
                                                             float pointSize) const {
    // An empty name gives no descriptor. Any other name is resolved here so that the cache is
    // filled early, and the descriptor is regular and not synthesized.
    if (faceName.empty()) return std::nullopt;
    resolve(faceName);
    return KRFontDescriptor{std::string(faceName), pointSize, KRFontVariant::regular, false};
}

std::optional<KRFontDescriptor> KRQtFontSystem::fontWithVariant(const KRFontDescriptor& font,
                                                                KRFontVariant variant) const {
    // Marks the variant as synthesized, so font() adds the variant's bold and italic on top of the
    // traits the face name already carries.
    return KRFontDescriptor{font.faceName, font.pointSize, variant, true};
}

QString KRQtFontSystem::familyForFaceName(std::string_view faceName) const {
    return resolve(faceName).family;
}

QFont KRQtFontSystem::font(const KRFontDescriptor& descriptor) const {
    const Face face = resolve(descriptor.faceName);
    QFont font(face.family);
    // Sizes are logical pixels, as the editor's points are, whatever the screen's resolution.
    font.setPixelSize(std::max(1, static_cast<int>(descriptor.pointSize + 0.5f)));
    // For synthesized descriptors only, bit value 2 of the variant turns on bold and bit value 1
    // turns on italic; traits from the face name always stay.
    const bool bold = face.bold || (descriptor.synthesized && (static_cast<int>(descriptor.variant) & 2));
    const bool italic = face.italic || (descriptor.synthesized && (static_cast<int>(descriptor.variant) & 1));
    font.setBold(bold);
    font.setItalic(italic);
    // Without hinting or kerning, a character's advance does not depend on the pixel grid or on
    // its neighbours. The monospace style hint steers Qt's own fallback towards fixed-width fonts.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    font.setStyleHint(QFont::Monospace);
    return font;
}

float KRQtFontSystem::advanceOfCharacter(char32_t character, const KRFontDescriptor& font) const {
    // A new QFont and new metrics are built on every call; resolve answers from the cache after
    // the first time.
    const QFontMetricsF metrics(this->font(font));
    return static_cast<float>(metrics.horizontalAdvance(QString::fromUcs4(&character, 1)));
}

float KRQtFontSystem::lineHeight(const KRFontDescriptor& font) const {
    const QFontMetricsF metrics(this->font(font));
    // The line height includes the font's leading as well as its ascent and descent.
    return static_cast<float>(metrics.ascent() + metrics.descent() + metrics.leading());
}

} // namespace kr
