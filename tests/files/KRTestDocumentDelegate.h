#pragma once

#include "files/KRQuillomatDocument.h"

#include <mutex>
#include <optional>
#include <string>

namespace kr::test {

// Stands in for the editor screen: keeps the text it was given and answers it, with an edit applied, when
// the document saves.
class KRTestDocumentDelegate : public KRQuillomatDocumentDelegate {
public:
    void didLoadString(KRQuillomatDocument&, std::u16string text) override {
        std::lock_guard lock(mutex);
        loaded = std::move(text);
    }
    std::optional<std::u16string> stringForSavingDocument(KRQuillomatDocument&) override {
        std::lock_guard lock(mutex);
        ++savesAsked;
        return text();
    }
    // The editor's text: what was loaded, with the edit put in front.
    std::optional<std::u16string> text() const {
        if (!loaded) return std::nullopt;
        return prefix + *loaded;
    }

    mutable std::mutex mutex;
    std::optional<std::u16string> loaded;
    std::u16string prefix;
    int savesAsked = 0;
};

} // namespace kr::test
