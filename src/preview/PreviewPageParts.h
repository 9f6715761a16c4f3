#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

// A long generated page cut into parts that the web engine may leave unstyled and unlaid out while they
// are off screen (CSS content-visibility). Laying out the whole of a megabyte of Markdown is what made
// its preview take seconds; with parts, the engine lays out little more than the screen it shows.
//
// Parts only ever begin where cutting cannot change the page: at the start of a line after a blank line,
// outside every element, in front of a block element. Discount separates its top-level blocks that way.
// Where the page's own markup (raw HTML of the document) cannot be followed, nothing after is cut.
class PreviewPageParts {
public:
    // The element that holds a part: a name of its own, so that a document's style or stray end tags
    // for common elements do not apply to it.
    static constexpr std::string_view element = "quillomat-part";
    // Rules for the part element, to go into the page's style sheet.
    static constexpr std::string_view styleRules =
        "  quillomat-part { display: block; content-visibility: auto }\n";
    static constexpr size_t defaultPartSize = 32 * 1024;

    struct Part {
        size_t begin = 0;
        size_t end = 0;
        // About how many em the part stands tall on a phone, for the room it takes before it is laid out.
        size_t estimatedHeight = 0;
    };

    // The parts of html in order, covering it whole; each at least partSize bytes but the last. A single
    // part needs no wrapping.
    static std::vector<Part> parts(std::string_view html, size_t partSize = defaultPartSize);

    // The opening tag of a part, with the room it takes before it is laid out.
    static std::string openingTag(const Part& part);
    static constexpr std::string_view closingTag = "</quillomat-part>\n";
};

} // namespace kr
