#include "preview/PreviewPageParts.h"

#include <algorithm>
#include <array>

namespace kr {

namespace {

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

template <size_t N>
bool isOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements without end tags.
bool isVoid(std::string_view name) {
    static constexpr std::array<std::string_view, 14> names{"area",  "base",   "br",    "col",  "embed",
                                                            "hr",    "img",    "input", "link", "meta",
                                                            "param", "source", "track", "wbr"};
    return isOneOf(name, names);
}

// Elements whose content is text up to their end tag, whatever it looks like.
bool isRawText(std::string_view name) {
    static constexpr std::array<std::string_view, 9> names{"script", "style",   "textarea", "title",   "xmp",
                                                           "iframe", "noembed", "noframes", "noscript"};
    return isOneOf(name, names);
}

// The blocks Discount writes at the top level; a part begins only in front of one.
bool isBlock(std::string_view name) {
    static constexpr std::array<std::string_view, 16> names{
        "p",  "h1", "h2",  "h3", "h4",         "h5",    "h6",  "ul",
        "ol", "dl", "pre", "hr", "blockquote", "table", "div", "center"};
    return isOneOf(name, names);
}

// The tag name starting at i, in lower case; empty when no letter starts there.
std::string tagName(std::string_view html, size_t i) {
    std::string name;
    if (i >= html.size() || !isLetter(html[i])) return name;
    while (i < html.size() && (isLetter(html[i]) || (html[i] >= '0' && html[i] <= '9') || html[i] == '-'))
        name += lower(html[i++]);
    return name;
}

// The position of the ">" that ends the tag whose name starts at i, quoted values skipped.
size_t tagEnd(std::string_view html, size_t i) {
    char quote = 0;
    for (; i < html.size(); ++i) {
        const char c = html[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string_view::npos;
}

// Where "</name" begins at or after i, in any case.
size_t findEndTag(std::string_view html, std::string_view name, size_t i) {
    for (i = html.find("</", i); i != std::string_view::npos; i = html.find("</", i + 2)) {
        size_t k = 0;
        while (k < name.size() && i + 2 + k < html.size() && lower(html[i + 2 + k]) == name[k])
            ++k;
        if (k == name.size()) return i;
    }
    return std::string_view::npos;
}

// The room a part takes before it is laid out: its text at about forty characters a line of 1.2 em,
// which is near what a phone shows; once laid out, the engine remembers the real height.
size_t estimatedHeight(size_t textBytes) {
    return std::max<size_t>(1, textBytes * 12 / 400);
}

} // namespace

std::vector<PreviewPageParts::Part> PreviewPageParts::parts(std::string_view html, size_t partSize) {
    std::vector<Part> parts;
    size_t begin = 0;
    size_t text = 0;
    size_t depth = 0;
    size_t i = 0;
    const size_t size = html.size();
    // Ends at the end of the page or where its markup cannot be followed (the rest stays one part).
    while (i < size) {
        if (html[i] != '<') {
            ++text;
            ++i;
            continue;
        }
        if (depth == 0 && i - begin >= partSize && i >= 2 && html[i - 1] == '\n' && html[i - 2] == '\n' &&
            isBlock(tagName(html, i + 1))) {
            parts.push_back({begin, i, estimatedHeight(text)});
            begin = i;
            text = 0;
        }
        if (html.substr(i, 4) == "<!--") {
            const size_t close = html.find("-->", i + 4);
            if (close == std::string_view::npos) break;
            i = close + 3;
            continue;
        }
        if (i + 1 < size && (html[i + 1] == '!' || html[i + 1] == '?')) {
            const size_t close = html.find('>', i);
            if (close == std::string_view::npos) break;
            i = close + 1;
            continue;
        }
        const bool closing = i + 1 < size && html[i + 1] == '/';
        const size_t nameStart = i + 1 + (closing ? 1 : 0);
        const std::string name = tagName(html, nameStart);
        if (name.empty()) { // a "<" of the text
            ++text;
            ++i;
            continue;
        }
        const size_t end = tagEnd(html, nameStart + name.size());
        if (end == std::string_view::npos) break;
        if (closing) {
            // An end tag of nothing open: what the engine makes of the rest is not ours to guess.
            if (depth == 0) break;
            --depth;
            i = end + 1;
            continue;
        }
        if (isRawText(name)) {
            const size_t close = findEndTag(html, name, end + 1);
            const size_t closeEnd =
                close == std::string_view::npos ? close : tagEnd(html, close + 2 + name.size());
            if (closeEnd == std::string_view::npos) break;
            i = closeEnd + 1;
            continue;
        }
        if (!isVoid(name) && html[end - 1] != '/') ++depth;
        i = end + 1;
    }
    if (i < size) text += size - i;
    parts.push_back({begin, size, estimatedHeight(text)});
    return parts;
}

std::string PreviewPageParts::openingTag(const Part& part) {
    std::string tag = "<";
    tag.append(element);
    tag.append(" style=\"contain-intrinsic-size: auto ");
    tag.append(std::to_string(part.estimatedHeight));
    tag.append("em\">\n");
    return tag;
}

} // namespace kr
