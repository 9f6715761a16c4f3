#pragma once

#include "editorview/KRCodeEditorKeyboardEvent.h"

#include <QApplication>

#include <optional>
#include <set>
#include <string>

class QKeyEvent;

namespace kr {

// The application object: every hardware key event is offered to the registered keyboard delegates as a
// KRCodeEditorKeyboardEvent before any widget sees it; the first delegate that consumes it ends its way.
class KRCodeEditorApplication : public QApplication {
    Q_OBJECT
public:
    KRCodeEditorApplication(int& argc, char** argv);

    // The running application object when it is of this kind, else none.
    static KRCodeEditorApplication* instance();

    void addKeyboardDelegate(KRCodeEditorKeyboardDelegate* delegate);
    void removeKeyboardDelegate(KRCodeEditorKeyboardDelegate* delegate);

    // The keyboard event for a Qt key event: usage number, produced character and the modifiers left once
    // Shift, Caps Lock or Alt only served to type the character. None for keys without a usage number.
    static std::optional<KRCodeEditorKeyboardEvent> keyboardEventForKeyEvent(const QKeyEvent& event);
    // The usage number (keyboard page) of a Qt key, 0 when it has none here.
    static uint16_t usageForKey(int key);
    // "[Cmd, Shift]" and so on, for diagnostics.
    static std::string stringFromEventFlags(int32_t flags);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    std::set<KRCodeEditorKeyboardDelegate*> delegates_;
};

} // namespace kr
