#pragma once

#include "foundation/KRValue.h"
#include "syntax/KRColor.h"
#include "syntax/KRFontDescriptor.h"
#include "syntax/KRFontMetricsProvider.h"
#include "syntax/KRParagraphStyle.h"
#include "syntax/KRSize.h"
#include "syntax/KRSyntaxScopeScorer.h"
#include "syntax/KRSyntaxStyle.h"
#include "syntax/KRTextAttributes.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

// A colour theme: the global colours of the editor surface, the styles that colour scopes, and the fonts,
// character size and tab size the editor view sets. Built once from a theme dictionary; colours, styles and
// name never change afterwards. Everything that reads or fills a cache (best styles, attribute maps) and
// the setters hold the theme's lock; a style's attribute map is built under the style's lock. Lock order:
// theme, then style.
class KRSyntaxTheme {
public:
    // The four fonts, replaced together so that styles can read them without the theme's lock.
    struct Fonts {
        std::optional<KRFontDescriptor> normalFont;
        std::optional<KRFontDescriptor> italicFont;
        std::optional<KRFontDescriptor> boldFont;
        std::optional<KRFontDescriptor> boldItalicFont;
    };

    // The face name used when the normal face asked for is not installed.
    static constexpr std::string_view fallbackFontName = "CourierNewPSMT";

    // Reads "name" and the "settings" entries: entries with a "name" become styles in order, entries
    // without set the global colours (the last one winning per key, gaps filled with defaults). Four
    // built-in styles (bold, italic, underline, separator) follow the theme's own. Malformed values count as
    // absent; nothing fails.
    explicit KRSyntaxTheme(const KRValue::Dictionary& themeDictionary);
    ~KRSyntaxTheme();
    KRSyntaxTheme(const KRSyntaxTheme&) = delete;
    KRSyntaxTheme& operator=(const KRSyntaxTheme&) = delete;

    static std::optional<KRColor> colorWithHexString(std::string_view string) {
        return KRColor::colorWithHexString(string);
    }
    // Dark: 0.3 red + 0.59 green + 0.11 blue below 0.5. No colour is not dark.
    static bool isDarkColor(const std::optional<KRColor>& color);
    bool isDark() const { return dark_; }

    const std::string& name() const { return name_; }
    // The theme's own styles in file order, then the built-in ones.
    const std::vector<std::unique_ptr<KRSyntaxStyle>>& styles() const { return styles_; }

    const std::optional<KRColor>& backgroundColor() const { return backgroundColor_; }
    const std::optional<KRColor>& foregroundColor() const { return foregroundColor_; }
    const std::optional<KRColor>& caretColor() const { return caretColor_; }
    const std::optional<KRColor>& selectionColor() const { return selectionColor_; }
    const std::optional<KRColor>& invisiblesColor() const { return invisiblesColor_; }
    const std::optional<KRColor>& lineHighlightColor() const { return lineHighlightColor_; }
    const std::optional<KRColor>& searchHighlightColor() const { return searchHighlightColor_; }
    const std::optional<KRColor>& bracketHighlightColor() const { return bracketHighlightColor_; }
    const std::optional<KRColor>& gutterColor() const { return gutterColor_; }
    const std::optional<KRColor>& multiEditHighlightColor() const { return multiEditHighlightColor_; }

    // The best-scoring style for a scope path (outermost name first), the earlier style winning equal
    // scores; none when no style scores above 0. Scored once per distinct path, then answered from a cache
    // that lives as long as the theme. The style belongs to the theme.
    const KRSyntaxStyle* bestStyleForScope(std::span<const std::string> scope) const;

    // The theme's text attributes: foreground colour, normal font, no optional ligatures.
    std::shared_ptr<const KRTextAttributes> attributedStringAttributes() const;
    // The gutter's: foreground colour, the normal font at 0.8 times its size, no optional ligatures.
    std::shared_ptr<const KRTextAttributes> attributedStringAttributesForGutter() const;

    // The paragraph style of one line. With indentWrappedLines, continuation lines sit one tab deeper than
    // the line's own leading blanks and tabs, but at least ten characters inside a positive textRectWidth.
    KRParagraphStyle createParagraphStyleForString(std::u16string_view string, float textRectWidth,
                                                   bool indentWrappedLines) const;

    // Sets the four fonts from face names; an absent or empty name of a variant gives the normal font with
    // that variant's traits added, which stays absent when the family lacks them. A normal face that is not
    // installed falls back to fallbackFontName. Drops every attribute map of the theme and its styles.
    void setNormalFontName(const KRFontMetricsProvider& fontSystem,
                           const std::optional<std::string>& normalFontName,
                           const std::optional<std::string>& italicFontName,
                           const std::optional<std::string>& boldFontName,
                           const std::optional<std::string>& boldItalicFontName, float size);
    void setFontName(const KRFontMetricsProvider& fontSystem, const std::optional<std::string>& fontName,
                     float size);
    // Forgets the four fonts, and with them every attribute map that holds one.
    void releaseFonts();

    std::shared_ptr<const Fonts> fonts() const { return fonts_.load(std::memory_order_acquire); }
    std::optional<KRFontDescriptor> normalFont() const { return fonts()->normalFont; }
    std::optional<KRFontDescriptor> italicFont() const { return fonts()->italicFont; }
    std::optional<KRFontDescriptor> boldFont() const { return fonts()->boldFont; }
    std::optional<KRFontDescriptor> boldItalicFont() const { return fonts()->boldItalicFont; }

    // Each stores a changed value and drops the theme's attribute maps; the same value changes nothing.
    void setCharacterSize(KRSize characterSize);
    // A tab of 0 columns has no meaning; it is taken as 1.
    void setTabSize(unsigned tabSize);
    KRSize characterSize() const;
    unsigned tabSize() const;

    // The character size of the normal font (the advance of "M"; ascent + descent + leading raised to a
    // whole number), stored with setCharacterSize and returned. Without a normal font nothing changes.
    KRSize measureCharacterSize(const KRFontMetricsProvider& fontSystem);

private:
    struct BestStyleNode;

    void readGlobalSettings(const KRValue::Dictionary& settings);
    void addStyle(const KRValue::Dictionary& entry, const std::string& name);
    void addBuiltInStyles();
    void dropThemeAttributes();

    mutable std::mutex lock_;
    const KRSyntaxScopeScorer scopeScorer_{};
    // The root of a tree of maps keyed by scope name, one level per name of a path; grows only.
    const std::unique_ptr<BestStyleNode> bestStyleDictionary_;

    std::optional<KRColor> backgroundColor_;
    std::optional<KRColor> foregroundColor_;
    std::optional<KRColor> caretColor_;
    std::optional<KRColor> selectionColor_;
    std::optional<KRColor> invisiblesColor_;
    std::optional<KRColor> lineHighlightColor_;
    std::optional<KRColor> searchHighlightColor_;
    std::optional<KRColor> bracketHighlightColor_;
    std::optional<KRColor> gutterColor_;
    std::optional<KRColor> multiEditHighlightColor_;

    std::vector<std::unique_ptr<KRSyntaxStyle>> styles_;
    std::string name_;

    mutable std::shared_ptr<const KRTextAttributes> attributedStringAttributes_;
    mutable std::shared_ptr<const KRTextAttributes> attributedStringAttributesForGutter_;
    std::atomic<std::shared_ptr<const Fonts>> fonts_;
    KRSize characterSize_;
    unsigned tabSize_ = 4;
    bool dark_ = false;
};

} // namespace kr
