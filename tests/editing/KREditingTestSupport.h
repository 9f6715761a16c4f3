#pragma once

#include "editing/KRCodeEditorContentModel.h"
#include "editing/KRFixedPitchLineLayoutService.h"
#include "editing/KRManualDelayedCallScheduler.h"
#include "foundation/KRJSON.h"
#include "foundation/KRUTF8.h"
#include "syntax/KRSyntaxTheme.h"

#include <memory>
#include <string>
#include <string_view>

namespace kr::test {

inline std::shared_ptr<KRSyntaxTheme> plainTheme() {
    KRError error;
    auto value = KRJSON::read(R"({"name": "Plain", "settings": []})", &error);
    auto theme = std::make_shared<KRSyntaxTheme>(std::move(*value->asMutableDictionary()));
    theme->setCharacterSize({7, 14});
    return theme;
}

inline std::u16string u16(std::string_view text) {
    return KRUTF8ToUTF16(text);
}
inline std::string u8(std::u16string_view text) {
    return KRUTF16ToUTF8(text);
}

// A content model on the fixed-pitch layout (7 × 14 cells), a hand-turned event loop and an in-memory
// clipboard, holding a loaded text. Selections in tests are written as [location, length].
struct KREditorFixture {
    KRFixedPitchLineLayoutService layout{{7, 14}, 4};
    KRManualDelayedCallScheduler scheduler;
    KRMemoryClipboard clipboard;
    std::unique_ptr<KRCodeEditorContentModel> model;

    explicit KREditorFixture(std::string_view text = "") {
        model = std::make_unique<KRCodeEditorContentModel>(KRCodeEditorServices{layout, scheduler, clipboard},
                                                           plainTheme());
        model->loadString(u16(text), nullptr);
        model->geometry().setContainerWidth(400);
        model->geometry().updateBounds();
    }

    std::string text() const { return u8(model->text()); }
    // Types as the keyboard does: one event per call.
    void type(std::string_view text) {
        model->insertText(u16(text));
        scheduler.endEvent();
    }
    void select(uint32_t location, uint32_t length = 0) { model->setSelectedRange({location, length}); }
    void endEvent() { scheduler.endEvent(); }
};

} // namespace kr::test
