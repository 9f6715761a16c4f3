#pragma once

#include <cstdint>

namespace kr {

// A hardware key as the editor's key bindings see it: the key's usage number (40 Return, 43 Tab,
// 81 down arrow, 82 up arrow, …), the UTF-16 character it produces (0 for none) and the modifiers that
// still matter once the character is known.
struct KRCodeEditorKeyboardEvent {
    static constexpr int32_t kCommand = 1 << 16; // Control on Linux keyboards
    static constexpr int32_t kShift = 1 << 17;
    static constexpr int32_t kCapsLock = 1 << 18;
    static constexpr int32_t kAlt = 1 << 19;

    uint16_t keyCode = 0;
    char16_t character = 0;
    int32_t modifierFlags = 0;

    static KRCodeEditorKeyboardEvent keyboardEventWithKeyCode(uint16_t keyCode, char16_t character,
                                                              int32_t modifierFlags) {
        return {keyCode, character, modifierFlags};
    }
};

// Receives hardware keys before any widget does; answers whether it consumed the key.
class KRCodeEditorKeyboardDelegate {
public:
    virtual ~KRCodeEditorKeyboardDelegate() = default;
    virtual bool handleKeyDown(const KRCodeEditorKeyboardEvent& event) = 0;
    virtual bool handleKeyUp(const KRCodeEditorKeyboardEvent& event) = 0;
};

} // namespace kr
