/*
 * Builds a colour theme from a theme dictionary and answers style and layout queries for it. The
 * constructor walks the "settings" array once: named entries become styles through addStyle,
 * unnamed ones feed readGlobalSettings, and addBuiltInStyles appends four more, after which
 * colours and styles stay fixed. bestStyleForScope scores every style against a scope path once
 * and keeps the answer in a tree of BestStyleNode maps. The font setters publish a new Fonts
 * bundle atomically, then drop the theme's attribute maps and reset each style's, all under lock_.
 * The character-size and tab-size setters drop only the theme's maps.
 */
#include "syntax/KRSyntaxTheme.h"

#include "foundation/KRUTF8.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace kr {

namespace {

// A transparent hash lets the children maps be searched with a string_view, without building a
// std::string for each lookup. It works only together with the std::equal_to<> that BestStyleNode
// declares.
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// An absent settings dictionary, an absent key and a non-text value all give nullopt. Text is
// handed to colorWithHexString, and that call's result is passed on unchanged.
std::optional<KRColor> colorForKey(const KRValue::Dictionary* settings, std::string_view key) {
    if (!settings) return std::nullopt;
    const auto entry = settings->find(key);
    if (entry == settings->end()) return std::nullopt;
    const std::string* string = entry->second.asString();
    return string ? KRColor::colorWithHexString(*string) : std::nullopt;
}

// Takes a reference because its callers always hold an entry. A missing key or a non-dictionary
// value gives nullptr, which colorForKey and stringForKey both accept.
const KRValue::Dictionary* dictionaryForKey(const KRValue::Dictionary& dictionary, std::string_view key) {
    const auto entry = dictionary.find(key);
    return entry == dictionary.end() ? nullptr : entry->second.asDictionary();
}

// Accepting null lets calls nest: stringForKey(dictionaryForKey(entry, "settings"), key) gives
// nullptr when either level is missing or has the wrong type.
const std::string* stringForKey(const KRValue::Dictionary* dictionary, std::string_view key) {
    if (!dictionary) return nullptr;
    const auto entry = dictionary->find(key);
    return entry == dictionary->end() ? nullptr : entry->second.asString();
}

// Case folding covers ASCII A–Z only, so any other byte, including UTF-8 multibyte sequences, must
// match exactly. An empty word matches any non-empty text, because std::search returns
// text.begin() for an empty pattern.
bool containsIgnoringCase(std::string_view text, std::string_view word) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::search(text.begin(), text.end(), word.begin(), word.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

// These are substring tests, so the words may come in any order with any separators: "Bold Italic"
// gives bold | italic. A null pointer, or text naming none of the three words, gives 0.
uint32_t fontStyleFromString(const std::string* string) {
    if (!string) return 0;
    uint32_t fontStyle = 0;
    if (containsIgnoringCase(*string, "italic")) fontStyle |= KRSyntaxStyle::italic;
    if (containsIgnoringCase(*string, "bold")) fontStyle |= KRSyntaxStyle::bold;
    if (containsIgnoringCase(*string, "underline")) fontStyle |= KRSyntaxStyle::underline;
    return fontStyle;
}

// An empty name counts as no name, so setNormalFontName falls back instead of asking the font
// system for an empty face.
bool isGiven(const std::optional<std::string>& name) {
    return name && !name->empty();
}

} // namespace

// Holds one node per scope-path prefix. slot tells "not yet scored" apart from "scored, no style
// found", which a null style pointer alone could not show.
struct KRSyntaxTheme::BestStyleNode {
    enum class Slot : uint8_t { unscored, style, noStyle };
    Slot slot = Slot::unscored;
    const KRSyntaxStyle* style = nullptr;
    std::unordered_map<std::string, std::unique_ptr<BestStyleNode>, StringHash, std::equal_to<>> children;
};

// fonts_ starts as an empty bundle rather than null, and every later store in this file also
// passes a bundle, so fonts()->normalFont can always be dereferenced.
KRSyntaxTheme::KRSyntaxTheme(const KRValue::Dictionary& themeDictionary)
    : bestStyleDictionary_(std::make_unique<BestStyleNode>()), fonts_(std::make_shared<const Fonts>()) {
    if (const std::string* name = stringForKey(&themeDictionary, "name")) name_ = *name;

    // When "settings" is missing or is not an array, readGlobalSettings never runs. The caret,
    // selection and highlight defaults then stay unset, and only the built-in styles exist.
    const auto settings = themeDictionary.find("settings");
    if (settings != themeDictionary.end()) {
        if (const KRValue::Array* entries = settings->second.asArray()) {
            for (const KRValue& value : *entries) {
                const KRValue::Dictionary* entry = value.asDictionary();
                if (!entry) continue;
                // "name" alone decides an entry's role. A named entry becomes a style even without
                // "scope", and each unnamed entry overwrites only the global keys it holds.
                if (const std::string* styleName = stringForKey(entry, "name"))
                    addStyle(*entry, *styleName);
                else
                    readGlobalSettings(*entry);
            }
        }
    }
    // The built-in styles come after the theme's own. Because bestStyleForScope keeps the first of
    // equal scores, a theme style wins a tie with a built-in one.
    addBuiltInStyles();
    // Decided once from the final background. With no background colour the theme counts as light.
    dark_ = isDarkColor(backgroundColor_);
}

KRSyntaxTheme::~KRSyntaxTheme() = default;

void KRSyntaxTheme::readGlobalSettings(const KRValue::Dictionary& entry) {
    const KRValue::Dictionary* settings = dictionaryForKey(entry, "settings");
    // Only what this entry holds replaces what an earlier global entry set.
    const auto read = [&](std::optional<KRColor>& color, std::string_view key) {
        if (std::optional<KRColor> value = colorForKey(settings, key)) color = value;
    };
    read(backgroundColor_, "background");
    read(foregroundColor_, "foreground");
    read(caretColor_, "caret");
    read(selectionColor_, "selection");
    read(invisiblesColor_, "invisibles");
    read(lineHighlightColor_, "lineHighlight");
    read(searchHighlightColor_, "searchHighlight");
    read(bracketHighlightColor_, "bracketHighlight");
    read(gutterColor_, "gutter");
    read(multiEditHighlightColor_, "multiEditHighlight");
    // Caret and selection are forced to alpha 1 after reading, so an alpha given in their hex text
    // has no effect.
    if (caretColor_) caretColor_ = caretColor_->colorWithAlphaComponent(1);
    if (selectionColor_) selectionColor_ = selectionColor_->colorWithAlphaComponent(1);

    // The defaults fill gaps after every unnamed entry, and selection copies the caret as it
    // stands at that moment.
    if (!caretColor_) caretColor_ = KRColor::colorWithHue(214.0f / 360.0f, 0.73f, 0.95f, 1);
    if (!selectionColor_) selectionColor_ = caretColor_;
    if (!searchHighlightColor_) searchHighlightColor_ = KRColor::colorWithRed(1.0f, 0.9f, 0, 1);
    if (!bracketHighlightColor_) bracketHighlightColor_ = KRColor::colorWithRed(1.0f, 0.9f, 0, 1);
    if (!gutterColor_) gutterColor_ = KRColor::colorWithRed(0.5f, 0.5f, 0.5f, 1);
    if (!multiEditHighlightColor_) multiEditHighlightColor_ = KRColor::colorWithRed(0.5f, 0.5f, 0.5f, 1);
}

void KRSyntaxTheme::addStyle(const KRValue::Dictionary& entry, const std::string& name) {
    const std::string* scope = stringForKey(&entry, "scope");
    // The selector's splitter expects well-formed UTF-8; a dictionary from anywhere may not hold it.
    auto selector = std::make_unique<KRScopeSelector>(scope ? KRSanitizedUTF8(*scope) : std::string());
    const KRValue::Dictionary* settings = dictionaryForKey(entry, "settings");
    // The style receives a pointer to this theme, and styles_ owns it for the theme's lifetime.
    styles_.push_back(KRSyntaxStyle::syntaxStyleWithTheme(
        this, name, std::move(selector), colorForKey(settings, "background"),
        colorForKey(settings, "foreground"), fontStyleFromString(stringForKey(settings, "fontStyle"))));
}

void KRSyntaxTheme::addBuiltInStyles() {
    const auto add = [&](const char* name, const char* selector, std::optional<KRColor> background,
                         std::optional<KRColor> foreground, uint32_t fontStyle) {
        styles_.push_back(KRSyntaxStyle::syntaxStyleWithTheme(
            this, name, std::make_unique<KRScopeSelector>(selector), background, foreground, fontStyle));
    };
    add("Style: Bold", "markup.bold", std::nullopt, std::nullopt, KRSyntaxStyle::bold);
    add("Style: Italic", "markup.italic", std::nullopt, std::nullopt, KRSyntaxStyle::italic);
    add("Style: Underline", "markup.underline", std::nullopt, std::nullopt, KRSyntaxStyle::underline);
    add("Style: Separator", "meta.separator", KRColor::colorWithHexString("#3467D1"),
        KRColor::colorWithHexString("#FFFFFF"), KRSyntaxStyle::bold);
}

bool KRSyntaxTheme::isDarkColor(const std::optional<KRColor>& color) {
    if (!color) return false;
    // A weighted sum of the components. A mid grey of 0.5, 0.5, 0.5 gives exactly 0.5, which is
    // not below 0.5, so it counts as light. Pure blue gives 0.11, which is dark.
    const double luminance = 0.3 * color->red + 0.59 * color->green + 0.11 * color->blue;
    return luminance < 0.5;
}

const KRSyntaxStyle* KRSyntaxTheme::bestStyleForScope(std::span<const std::string> scope) const {
    // The whole walk and any scoring run under lock_, because this const method fills a cache that
    // several threads may share.
    std::lock_guard lock(lock_);
    BestStyleNode* node = bestStyleDictionary_.get();
    // Every prefix gets a node as the walk passes, even on a first visit. The tree therefore grows
    // with each distinct path and is never pruned. An empty path stops at the root, whose slot
    // caches that answer.
    for (const std::string& name : scope) {
        auto child = node->children.find(std::string_view(name));
        if (child == node->children.end())
            child = node->children.emplace(name, std::make_unique<BestStyleNode>()).first;
        node = child->second.get();
    }
    switch (node->slot) {
    case BestStyleNode::Slot::style:
        return node->style;
    case BestStyleNode::Slot::noStyle:
        return nullptr;
    case BestStyleNode::Slot::unscored:
        break;
    }

    const KRSyntaxStyle* best = nullptr;
    // bestScore starts at 0 and the test below is strict, so a style must score above 0 to be
    // chosen. Among equal scores the earliest wins: scores 0.5, 0.8, 0.8 choose the second style.
    double bestScore = 0;
    for (const std::unique_ptr<KRSyntaxStyle>& style : styles_) {
        const double score = scopeScorer_.scoreOfScopeSelector(style->scopeSelector(), scope);
        if (score > bestScore) {
            bestScore = score;
            best = style.get();
        }
    }
    // A miss is cached as noStyle, so a path that matches nothing is not scored again.
    node->slot = best ? BestStyleNode::Slot::style : BestStyleNode::Slot::noStyle;
    node->style = best;
    return best;
}

std::shared_ptr<const KRTextAttributes> KRSyntaxTheme::attributedStringAttributes() const {
    std::lock_guard lock(lock_);
    // Built lazily and shared. A caller keeps its shared_ptr even after a setter drops the cache,
    // and the next call rebuilds from the current fonts. fonts() is an atomic load, so reading it
    // here needs no second lock.
    if (!attributedStringAttributes_) {
        KRTextAttributes attributes;
        attributes.foregroundColor = foregroundColor_;
        attributes.font = fonts()->normalFont;
        attributes.ligature = KRLigatureNone;
        attributedStringAttributes_ = std::make_shared<const KRTextAttributes>(std::move(attributes));
    }
    return attributedStringAttributes_;
}

std::shared_ptr<const KRTextAttributes> KRSyntaxTheme::attributedStringAttributesForGutter() const {
    std::lock_guard lock(lock_);
    if (!attributedStringAttributesForGutter_) {
        KRTextAttributes attributes;
        attributes.foregroundColor = foregroundColor_;
        attributes.font = fonts()->normalFont;
        // Only the copied descriptor is scaled, so the normal font in fonts_ keeps its size. With
        // no normal font the gutter attributes carry no font at all.
        if (attributes.font) attributes.font->pointSize *= 0.8f;
        attributes.ligature = KRLigatureNone;
        attributedStringAttributesForGutter_ =
            std::make_shared<const KRTextAttributes>(std::move(attributes));
    }
    return attributedStringAttributesForGutter_;
}

KRParagraphStyle KRSyntaxTheme::createParagraphStyleForString(std::u16string_view string, float textRectWidth,
                                                              bool indentWrappedLines) const {
    unsigned tabSize;
    float characterWidth;
    {
        std::lock_guard lock(lock_);
        tabSize = tabSize_;
        characterWidth = characterSize_.width;
    }

    float headIndent = 0;
    if (indentWrappedLines) {
        uint64_t columns = 0;
        // Counts leading columns. A space adds 1, a tab moves to the next multiple of tabSize, and
        // anything else stops the scan. Example with tabSize 4 and " \tx": the space gives 1, the
        // tab adds 3 to reach 4, and x stops. headIndent is then (4 + 4) × width. The modulo
        // relies on tabSize being at least 1, which setTabSize and the default of 4 keep.
        for (char16_t c : string) {
            if (c == u' ')
                columns += 1;
            else if (c == u'\t')
                columns += tabSize - columns % tabSize;
            else
                break;
        }
        headIndent = static_cast<float>(columns + tabSize) * characterWidth;
        // The cap applies only for a positive textRectWidth. Example: width 100 with characters 8
        // wide caps the indent at 100 − 80 = 20.
        if (textRectWidth > 0) headIndent = std::min(headIndent, textRectWidth - 10 * characterWidth);
        // A text narrower than ten characters would otherwise give a negative indent.
        headIndent = std::max(headIndent, 0.0f);
    }

    KRParagraphStyle style;
    style.alignment = KRTextAlignment::left;
    style.defaultTabInterval = characterWidth * static_cast<float>(tabSize);
    // With the tab stops cleared, tabs are placed only by defaultTabInterval, one tab width of
    // characters apart.
    style.tabStops.clear();
    style.headIndent = headIndent;
    style.baseWritingDirection = KRWritingDirection::leftToRight;
    style.lineBreakMode = KRLineBreakMode::wordWrapping;
    return style;
}

void KRSyntaxTheme::setNormalFontName(const KRFontMetricsProvider& fontSystem,
                                      const std::optional<std::string>& normalFontName,
                                      const std::optional<std::string>& italicFontName,
                                      const std::optional<std::string>& boldFontName,
                                      const std::optional<std::string>& boldItalicFontName, float size) {
    // An explicitly named face is marked with the requested variant and as not synthesized.
    const auto named = [&](const std::string& name, KRFontVariant variant) {
        std::optional<KRFontDescriptor> font = fontSystem.fontWithName(name, size);
        if (font) {
            font->variant = variant;
            font->synthesized = false;
        }
        return font;
    };

    // Fonts are looked up before lock_ is taken, so calls into the font system never hold the
    // theme's lock. Only the swap and the cache drops are locked.
    auto fonts = std::make_shared<Fonts>();
    if (isGiven(normalFontName)) fonts->normalFont = named(*normalFontName, KRFontVariant::regular);
    // Used when no normal name was given or the named face was not found. If the fallback is
    // missing as well, normalFont stays absent, and so does every variant that has no name of its
    // own.
    if (!fonts->normalFont) fonts->normalFont = named(std::string(fallbackFontName), KRFontVariant::regular);

    const auto variantFont = [&](const std::optional<std::string>& name,
                                 KRFontVariant variant) -> std::optional<KRFontDescriptor> {
        // A named variant that is not found stays absent. It is not derived from the normal font
        // instead.
        if (isGiven(name)) return named(*name, variant);
        if (!fonts->normalFont) return std::nullopt;
        std::optional<KRFontDescriptor> font = fontSystem.fontWithVariant(*fonts->normalFont, variant);
        if (font) font->variant = variant;
        return font;
    };
    fonts->italicFont = variantFont(italicFontName, KRFontVariant::italic);
    fonts->boldFont = variantFont(boldFontName, KRFontVariant::bold);
    fonts->boldItalicFont = variantFont(boldItalicFontName, KRFontVariant::boldItalic);

    std::lock_guard lock(lock_);
    // Publish the fonts before resetting the styles: see KRSyntaxStyle::attributedStringAttributes.
    fonts_.store(std::move(fonts), std::memory_order_release);
    dropThemeAttributes();
    // The styles are reset only after the new bundle is stored, so a style rebuilding its map
    // reads the new fonts.
    for (const std::unique_ptr<KRSyntaxStyle>& style : styles_)
        style->resetAttributedStringAttributes();
}

void KRSyntaxTheme::setFontName(const KRFontMetricsProvider& fontSystem,
                                const std::optional<std::string>& fontName, float size) {
    // Passing no variant names makes italic, bold and bold-italic all derive from the normal font.
    setNormalFontName(fontSystem, fontName, std::nullopt, std::nullopt, std::nullopt, size);
}

void KRSyntaxTheme::releaseFonts() {
    std::lock_guard lock(lock_);
    // Stores an empty bundle, not null, so normalFont() and the other accessors stay callable
    // after the release.
    fonts_.store(std::make_shared<const Fonts>(), std::memory_order_release);
    dropThemeAttributes();
    for (const std::unique_ptr<KRSyntaxStyle>& style : styles_)
        style->resetAttributedStringAttributes();
}

void KRSyntaxTheme::dropThemeAttributes() {
    attributedStringAttributes_.reset();
    attributedStringAttributesForGutter_.reset();
}

void KRSyntaxTheme::setCharacterSize(KRSize characterSize) {
    std::lock_guard lock(lock_);
    // Returning early on an equal size keeps the cached maps. Only the theme's maps are dropped
    // here; the styles' maps are left alone.
    if (characterSize_ == characterSize) return;
    characterSize_ = characterSize;
    dropThemeAttributes();
}

void KRSyntaxTheme::setTabSize(unsigned tabSize) {
    // The value is clamped before the lock is taken, so a request for 0 that meets a stored 1
    // changes nothing.
    tabSize = std::max(tabSize, 1u);
    std::lock_guard lock(lock_);
    if (tabSize_ == tabSize) return;
    tabSize_ = tabSize;
    dropThemeAttributes();
}

KRSize KRSyntaxTheme::characterSize() const {
    std::lock_guard lock(lock_);
    return characterSize_;
}

unsigned KRSyntaxTheme::tabSize() const {
    std::lock_guard lock(lock_);
    return tabSize_;
}

KRSize KRSyntaxTheme::measureCharacterSize(const KRFontMetricsProvider& fontSystem) {
    const std::optional<KRFontDescriptor> font = normalFont();
    if (!font) return characterSize();
    // The width is the advance of "M", and the height is the line height rounded up: a line height
    // of 14.2 gives 15. Storing goes through setCharacterSize, so an unchanged size keeps the
    // caches.
    const KRSize size{fontSystem.advanceOfCharacter(U'M', *font), std::ceil(fontSystem.lineHeight(*font))};
    setCharacterSize(size);
    return size;
}

} // namespace kr
