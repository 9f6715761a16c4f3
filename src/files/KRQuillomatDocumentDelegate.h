#pragma once

#include <optional>
#include <string>

namespace kr {

class KRQuillomatDocument;

// What the editor screen does for the document container. Called through the document's main executor.
class KRQuillomatDocumentDelegate {
public:
    virtual ~KRQuillomatDocumentDelegate() = default;
    // The decoded text with every line end made LF; the screen loads it into the editor view.
    virtual void didLoadString(KRQuillomatDocument& document, std::u16string text) = 0;
    // The editor's whole text (without the view's own terminating line feed), clearing its modified flag;
    // none when there is no text to give.
    virtual std::optional<std::u16string> stringForSavingDocument(KRQuillomatDocument& document) = 0;
};

} // namespace kr
