/*
 * Builds, once per process, the two inputs that the syntax benchmarks score against each other: a
 * fixed ten-name scope path and 200 theme selectors. Both live in function-local statics, so every
 * caller gets a reference to the same vector, and the first call pays for construction. The
 * selectors begin with 54 written by hand. The rest are drawn with a fixed-seed Mersenne Twister,
 * which combines the first 43 with language scopes, so every run builds the same list.
 */
#pragma once

// What the syntax benchmarks score: a theme's worth of selectors (200) and one scope path of ten names,
// the same in every benchmark so that their figures compare.

#include <random>
#include <string>
#include <vector>

namespace kr::bench {

// The names run from the outermost scope inwards, a string inside a call inside a JavaScript block
// embedded in Markdown, so that a selector can match at several depths.
inline const std::vector<std::string>& scopePath() {
    static const std::vector<std::string> path = {
        "text.html.markdown",
        "markup.raw.block.markdown",
        "meta.embedded.block.javascript",
        "source.js",
        "meta.function.js",
        "meta.block.js",
        "meta.function-call.js",
        "meta.arguments.js",
        "string.quoted.double.js",
        "punctuation.definition.string.begin.js",
    };
    return path;
}

// Theme selectors as themes write them, then combinations of their parts with "," and "-" up to 200;
// deterministic.
inline const std::vector<std::string>& themeSelectors() {
    // The lambda runs once, during the static's initialisation, so all 200 strings are built
    // before the first caller reads them.
    static const std::vector<std::string> selectors = [] {
        std::vector<std::string> result = {"comment",
                                           "comment.line",
                                           "comment.block.documentation",
                                           "string",
                                           "string.quoted",
                                           "string.quoted.double",
                                           "string.regexp",
                                           "constant.numeric",
                                           "constant.language",
                                           "constant.character.escape",
                                           "variable",
                                           "variable.parameter",
                                           "variable.language.this",
                                           "keyword",
                                           "keyword.control",
                                           "keyword.operator",
                                           "storage",
                                           "storage.type",
                                           "storage.modifier",
                                           "entity.name.function",
                                           "entity.name.class",
                                           "entity.name.tag",
                                           "entity.other.attribute-name",
                                           "entity.other.inherited-class",
                                           "support.function",
                                           "support.class",
                                           "support.type",
                                           "support.constant",
                                           "meta.tag",
                                           "meta.tag string",
                                           "meta.function-call",
                                           "meta.function-call.arguments",
                                           "meta.embedded",
                                           "punctuation.definition.string",
                                           "punctuation.definition.comment",
                                           "punctuation.section.embedded",
                                           "markup.heading",
                                           "markup.bold",
                                           "markup.italic",
                                           "markup.underline.link",
                                           "markup.raw",
                                           "invalid",
                                           "invalid.deprecated",
                                           "source.js - comment",
                                           "text.html.markdown markup.heading",
                                           "text.html - source",
                                           "source.php - (comment | string)",
                                           "source.js meta.function string",
                                           "text.html meta.tag - string",
                                           "source.css support.type.property-name",
                                           "meta.diff, meta.diff.header",
                                           "markup.inserted, markup.deleted",
                                           "string.quoted.double.js, string.quoted.single.js",
                                           "source.js string.quoted punctuation.definition.string.begin.js"};
        // The first 43 entries, up to "invalid.deprecated", are the parts. They are all single
        // scopes except "meta.tag string". The 11 entries after them, which already use "-", ","
        // or several names, are never recombined.
        const std::vector<std::string> parts(result.begin(), result.begin() + 43);
        // Outer scopes put in front of a part, so that generated selectors need a scope above the
        // matched one.
        const std::vector<std::string> languages = {"source.js",     "source.css", "source.php",
                                                    "source.python", "text.html",  "text.html.markdown",
                                                    "source.ruby"};
        // A fixed seed makes the same 146 generated selectors in every run.
        std::mt19937 random(1);
        // The modulo picks an index in range for any non-empty list; each pick consumes one draw.
        auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
        // The list starts with 54 entries and each pass appends exactly one, so the loop ends at
        // exactly 200.
        while (result.size() < 200) {
            // Four shapes: descendant, union, exclusion, and a grouped exclusion followed by a
            // union.
            switch (random() % 4) {
            case 0:
                result.push_back(pick(languages) + " " + pick(parts));
                break;
            case 1:
                result.push_back(pick(parts) + ", " + pick(parts));
                break;
            case 2:
                result.push_back(pick(languages) + " " + pick(parts) + " - " + pick(parts));
                break;
            default:
                // For example, "source.js - (comment | string), markup.raw" is a grouped
                // exclusion, then "," with another part.
                result.push_back(pick(languages) + " - (" + pick(parts) + " | " + pick(parts) + "), " +
                                 pick(parts));
                break;
            }
        }
        return result;
    }();
    return selectors;
}

} // namespace kr::bench
