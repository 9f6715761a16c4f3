/*
 * Converts an editor colour theme, a JSON dictionary with "tokenColors" and optional "colors",
 * into a tmTheme dictionary with "name", "uuid" and "settings". The first settings entry holds the
 * global colours, and each further entry is one scoped rule with usable styling. Global colours
 * are taken first from scope-less rules, then overwritten by editor colours through kGlobalColors,
 * then filled with defaults chosen by the theme's "type". Colours are normalised to uppercase
 * "#RRGGBB" or "#RRGGBBAA". The background is blended to an opaque colour, and the entries marked
 * madeOpaque are blended over it.
 */
#include "KRThemeConverter.h"

#include "KRDeterministicUUID.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace kr {

namespace {

constexpr const char* kDomain = "KRThemeConverterErrorDomain";

// Global colour key of the editor's theme, then the editor colours that fill it, first present wins.
struct GlobalColor {
    const char* key;
    // In order of preference; unused slots are zero-initialised to null, and the lookup loop stops
    // at the first null.
    std::array<const char*, 3> sources;
    bool madeOpaque; // the editor draws these without alpha, so translucency is resolved here
};

const std::array<GlobalColor, 10> kGlobalColors = {{
    {"background", {"editor.background"}, false},
    {"foreground", {"editor.foreground", "foreground"}, false},
    {"caret", {"editorCursor.foreground", "editorCursor.background"}, true},
    {"selection", {"editor.selectionBackground", "selection.background"}, true},
    {"invisibles", {"editorWhitespace.foreground"}, false},
    {"lineHighlight", {"editor.lineHighlightBackground"}, false},
    {"searchHighlight", {"editor.findMatchHighlightBackground", "editor.findMatchBackground"}, false},
    {"bracketHighlight", {"editorBracketMatch.background", "editorBracketMatch.border"}, false},
    {"gutter", {"editorLineNumber.foreground"}, false},
    {"multiEditHighlight", {"editor.selectionHighlightBackground", "editor.wordHighlightBackground"}, false},
}};

// Returns -1 for anything that is not a hexadecimal digit, which the callers use as a rejection.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Expects text already normalised; pairs are read from index 1 and a missing alpha stays 255, so
// "#FF000080" gives {255, 0, 0, 128}.
std::array<int, 4> components(const std::string& normalized) {
    std::array<int, 4> result{0, 0, 0, 255};
    for (size_t i = 1; i + 1 < normalized.size() && i / 2 < 4; i += 2)
        result[i / 2] = hexDigit(normalized[i]) * 16 + hexDigit(normalized[i + 1]);
    return result;
}

// Twelve bytes fit '#', eight digits and the terminator. An alpha of 255 is left out, so
// "#112233FF" comes back as "#112233".
std::string formatted(const std::array<int, 4>& rgba) {
    char buffer[12];
    if (rgba[3] == 255) {
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", rgba[0], rgba[1], rgba[2]);
    } else {
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    return buffer;
}

// A missing key or text that is not a hex colour gives nothing, so that setting is ignored rather
// than failing the theme.
std::optional<std::string> colorFrom(const KRValue& dictionary, std::string_view key) {
    const std::string* text = dictionary.stringForKey(key);
    return text ? KRThemeConverter::normalizedColor(*text) : std::nullopt;
}

// A rule's "scope" is one selector text (possibly already comma-separated) or a list of them.
std::string scopeText(const KRValue& rule) {
    if (const std::string* text = rule.stringForKey("scope")) return *text;
    std::string joined;
    if (const KRValue::Array* list = rule.arrayForKey("scope")) {
        for (const KRValue& item : *list) {
            const std::string* text = item.asString();
            if (!text || text->empty()) continue;
            if (!joined.empty()) joined += ", ";
            joined += *text;
        }
    }
    return joined;
}

} // namespace

// Examples: "#abc" repeats each digit by multiplying by 17 and gives "#AABBCC", and "#abcd" gives
// "#AABBCCDD". Lengths other than 3, 4, 6 or 8 digits, and names such as "red", are rejected.
std::optional<std::string> KRThemeConverter::normalizedColor(std::string_view text) {
    if (text.empty() || text[0] != '#') return std::nullopt;
    text.remove_prefix(1);
    for (char c : text) {
        if (hexDigit(c) < 0) return std::nullopt;
    }
    std::array<int, 4> rgba{0, 0, 0, 255};
    if (text.size() == 3 || text.size() == 4) {
        for (size_t i = 0; i < text.size(); ++i)
            rgba[i] = hexDigit(text[i]) * 17;
    } else if (text.size() == 6 || text.size() == 8) {
        for (size_t i = 0; i < text.size(); i += 2)
            rgba[i / 2] = hexDigit(text[i]) * 16 + hexDigit(text[i + 1]);
    } else {
        return std::nullopt;
    }
    return formatted(rgba);
}

// Only the top colour's alpha is used, and the result is always opaque. For example "#FF000080"
// over "#FFFFFF" gives green 0 × 0.502 + 255 × 0.498 = 127, so "#FF7F7F".
std::string KRThemeConverter::blended(const std::string& color, const std::string& background) {
    std::array<int, 4> top = components(color);
    std::array<int, 4> bottom = components(background);
    const double alpha = top[3] / 255.0;
    std::array<int, 4> result{0, 0, 0, 255};
    for (size_t i = 0; i < 3; ++i)
        result[i] = static_cast<int>(std::lround(top[i] * alpha + bottom[i] * (1 - alpha)));
    return formatted(result);
}

std::optional<KRValue> KRThemeConverter::convert(const KRValue& theme, const std::string& displayName,
                                                 KRError* error) {
    const std::string* ownDisplayName = theme.stringForKey("displayName");
    const std::string* ownName = theme.stringForKey("name");
    // The catalogue's display name wins, then the theme's own non-empty "displayName", then its
    // "name" even when empty.
    std::string name = !displayName.empty()                         ? displayName
                       : ownDisplayName && !ownDisplayName->empty() ? *ownDisplayName
                       : ownName                                    ? *ownName
                                                                    : std::string();
    // Every theme failure has code 1 and names the theme, or "(no name)" when none was found.
    auto fail = [&](std::string why) -> std::optional<KRValue> {
        if (error)
            *error = {kDomain, 1, "theme " + (name.empty() ? std::string("(no name)") : name) + ": " + why};
        return std::nullopt;
    };
    if (!theme.isDictionary()) return fail("not a dictionary");
    if (name.empty()) return fail("no name");
    const KRValue::Array* rules = theme.arrayForKey("tokenColors");
    if (!rules || rules->empty()) return fail("no token colours");

    // A missing or malformed "colors" is replaced by an empty dictionary, so the lookup loop below
    // needs no special case.
    static const KRValue emptyDictionary{KRValue::Dictionary{}};
    const KRValue* colors = theme.objectForKey("colors");
    if (!colors || !colors->isDictionary()) colors = &emptyDictionary;

    KRValue::Dictionary global;
    KRValue::Array entries;
    // Slot 0 is reserved so that the global entry comes first, however many rules follow.
    entries.emplace_back(); // the global entry, filled below
    for (const KRValue& rule : *rules) {
        const KRValue* settings = rule.objectForKey("settings");
        // Rules without a settings dictionary are dropped.
        if (!settings || !settings->isDictionary()) continue;
        const std::string scope = scopeText(rule);
        // Only foreground and background are taken from a scope-less rule, and a later one
        // overwrites an earlier one.
        if (scope.empty()) {
            // A rule without a scope sets the default text colours.
            for (const char* key : {"foreground", "background"}) {
                if (auto color = colorFrom(*settings, key)) global[key] = KRValue(*color);
            }
            continue;
        }
        KRValue::Dictionary style;
        for (const char* key : {"foreground", "background"}) {
            if (auto color = colorFrom(*settings, key)) style[key] = KRValue(*color);
        }
        // The font style is copied as written, even when empty, which alone makes a style
        // non-empty.
        if (const std::string* fontStyle = settings->stringForKey("fontStyle"))
            style["fontStyle"] = KRValue(*fontStyle);
        // A scoped rule with no usable colour or font style adds no entry.
        if (style.empty()) continue;
        const std::string* ruleName = rule.stringForKey("name");
        // Without a rule name, the entry is named after its scope text.
        entries.emplace_back(KRValue::Dictionary{
            {"name", KRValue(ruleName && !ruleName->empty() ? *ruleName : scope)},
            {"scope", KRValue(scope)},
            {"settings", KRValue(std::move(style))},
        });
    }

    // Editor colours win over the scope-less rule; a theme with neither gets the plain colours of its kind.
    const bool dark = theme.stringForKey("type") && *theme.stringForKey("type") == "dark";
    // The first source present in "colors" overwrites whatever a scope-less rule set for that key.
    for (const GlobalColor& target : kGlobalColors) {
        for (const char* source : target.sources) {
            if (!source) break;
            if (auto color = colorFrom(*colors, source)) {
                global[target.key] = KRValue(*color);
                break;
            }
        }
    }
    if (!global.count("background")) global["background"] = KRValue(dark ? "#1E1E1E" : "#FFFFFF");
    if (!global.count("foreground")) global["foreground"] = KRValue(dark ? "#D4D4D4" : "#333333");
    // A background with alpha would let whatever lies behind the editor show through.
    const std::string background = blended(*global["background"].asString(), dark ? "#000000" : "#FFFFFF");
    global["background"] = KRValue(background);
    // Only the caret and selection are blended, and over the now opaque background; other
    // translucent colours keep their alpha.
    for (const GlobalColor& target : kGlobalColors) {
        auto found = global.find(target.key);
        if (target.madeOpaque && found != global.end())
            found->second = KRValue(blended(*found->second.asString(), background));
    }
    // The global entry carries only settings, with no name or scope.
    entries[0] = KRValue(KRValue::Dictionary{{"settings", KRValue(std::move(global))}});

    return KRValue(KRValue::Dictionary{
        {"name", KRValue(name)},
        {"uuid", KRValue(KRDeterministicUUID("quillomat.theme." + (ownName ? *ownName : name)))},
        {"settings", KRValue(std::move(entries))},
    });
}

} // namespace kr
