#pragma once

#include "document/KRRange.h"

#include <string>
#include <string_view>

namespace kr {

// What a snippet in the editor needs of the text it was inserted into: reading a range and replacing one
// without the typing rules (the editor's raw replace, which records undo). Ranges are UTF-16 offsets of
// the whole text.
class KRSnippetTextEditor {
public:
    virtual ~KRSnippetTextEditor() = default;
    virtual std::u16string textInRange(KRRange range) const = 0;
    virtual void replaceRange(KRRange range, std::u16string_view text) = 0;
};

} // namespace kr
