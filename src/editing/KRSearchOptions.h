#pragma once

namespace kr {

// The options of a search in the editor's text.
struct KRSearchOptions {
    bool wholeWords = false;
    bool caseSensitive = true;
    bool diacriticSensitive = true;
    bool regularExpression = false; // ICU syntax, "^" and "$" at line starts and ends

    bool operator==(const KRSearchOptions&) const = default;
};

} // namespace kr
