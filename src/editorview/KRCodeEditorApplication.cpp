/*
 * Routes key events through the application's notify before any widget gets them. Each press or
 * release aimed at a widget is translated by usageForKey and keyboardEventForKeyEvent and offered
 * to the registered delegates until one consumes it. The translation maps Qt key codes to usage
 * numbers and chooses which character to report. It also clears Shift or Alt when that modifier
 * only served to produce the character.
 */
#include "editorview/KRCodeEditorApplication.h"

#include <QKeyEvent>

#include <optional>

namespace kr {

namespace {

bool isPrintableASCII(char16_t c) {
    return c >= 33 && c <= 126;
}

} // namespace

KRCodeEditorApplication::KRCodeEditorApplication(int& argc, char** argv) : QApplication(argc, argv) {}

KRCodeEditorApplication* KRCodeEditorApplication::instance() {
    return qobject_cast<KRCodeEditorApplication*>(QCoreApplication::instance());
}

void KRCodeEditorApplication::addKeyboardDelegate(KRCodeEditorKeyboardDelegate* delegate) {
    delegates_.insert(delegate);
}

void KRCodeEditorApplication::removeKeyboardDelegate(KRCodeEditorKeyboardDelegate* delegate) {
    delegates_.erase(delegate);
}

uint16_t KRCodeEditorApplication::usageForKey(int key) {
    // Worked values: Key_C gives 4 + 2 = 6, Key_5 gives 30 + 4 = 34 and Key_F3 gives 58 + 2 = 60.
    // Key_0 comes after Key_9 here, so it is handled separately and gives 39.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint16_t>(4 + key - Qt::Key_A);
    if (key >= Qt::Key_1 && key <= Qt::Key_9) return static_cast<uint16_t>(30 + key - Qt::Key_1);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<uint16_t>(58 + key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_0:
        return 39;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 40;
    case Qt::Key_Escape:
        return 41;
    case Qt::Key_Backspace:
        return 42;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 43;
    case Qt::Key_Space:
        return 44;
    case Qt::Key_Minus:
        return 45;
    case Qt::Key_Equal:
        return 46;
    case Qt::Key_BracketLeft:
        return 47;
    case Qt::Key_BracketRight:
        return 48;
    case Qt::Key_Backslash:
        return 49;
    case Qt::Key_Semicolon:
        return 51;
    case Qt::Key_Apostrophe:
        return 52;
    case Qt::Key_QuoteLeft:
        return 53;
    case Qt::Key_Comma:
        return 54;
    case Qt::Key_Period:
        return 55;
    case Qt::Key_Slash:
        return 56;
    case Qt::Key_Insert:
        return 73;
    case Qt::Key_Home:
        return 74;
    case Qt::Key_PageUp:
        return 75;
    case Qt::Key_Delete:
        return 76;
    case Qt::Key_End:
        return 77;
    case Qt::Key_PageDown:
        return 78;
    case Qt::Key_Right:
        return 79;
    case Qt::Key_Left:
        return 80;
    case Qt::Key_Down:
        return 81;
    case Qt::Key_Up:
        return 82;
    default:
        return 0;
    }
}

std::optional<KRCodeEditorKeyboardEvent>
KRCodeEditorApplication::keyboardEventForKeyEvent(const QKeyEvent& event) {
    const uint16_t usage = usageForKey(event.key());
    // Keys without a usage number are never shown to delegates; notify passes them on to Qt
    // unchanged.
    if (usage == 0) return std::nullopt;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Qt's Control modifier is reported as kCommand.
    int32_t flags = 0;
    if (modifiers & Qt::ControlModifier) flags |= KRCodeEditorKeyboardEvent::kCommand;
    if (modifiers & Qt::ShiftModifier) flags |= KRCodeEditorKeyboardEvent::kShift;
    if (modifiers & Qt::AltModifier) flags |= KRCodeEditorKeyboardEvent::kAlt;

    // The produced character m and the key's own character u (what it types without modifiers).
    const QString text = event.text();
    // m is kept only when the event's text is exactly one UTF-16 unit; empty or longer text gives
    // 0.
    char16_t m = text.size() == 1 ? text.at(0).unicode() : 0;
    char16_t u = 0;
    const int key = event.key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        u = u'\t';
        if (key == Qt::Key_Backtab) m = u'\t'; // Shift + Tab is Tab with Shift held
    } else if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        u = static_cast<char16_t>(u'a' + (key - Qt::Key_A));
    } else if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) {
        u = static_cast<char16_t>(key);
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        u = u'\r';
    }
    char16_t character = 0;
    // Keys with no character of their own, such as the arrows, Escape or the F keys, report
    // character 0 and keep every modifier.
    if (u != 0) {
        if (m == 0) m = u;
        // If Alt produced a different printable ASCII character, that character is reported and
        // Alt is dropped; otherwise the key's own character is reported with Alt kept.
        if (flags & KRCodeEditorKeyboardEvent::kAlt) {
            if (isPrintableASCII(m) && m != u) {
                character = m;
                flags &= ~KRCodeEditorKeyboardEvent::kAlt; // Alt only served to type m
            } else {
                character = u;
            }
        } else if ((flags & KRCodeEditorKeyboardEvent::kCommand) &&
                   (flags & KRCodeEditorKeyboardEvent::kShift)) {
            character = u;
        } else if (flags & KRCodeEditorKeyboardEvent::kCommand) {
            character = u;
        } else {
            character = m;
        }
        // Shift only served to type the character.
        if ((isPrintableASCII(character) || character == 25) && character != u)
            flags &= ~KRCodeEditorKeyboardEvent::kShift;
    }
    // Only the four modifier bits the event type defines survive; nothing above ever sets
    // kCapsLock.
    flags &= KRCodeEditorKeyboardEvent::kCommand | KRCodeEditorKeyboardEvent::kShift |
             KRCodeEditorKeyboardEvent::kCapsLock | KRCodeEditorKeyboardEvent::kAlt;
    return KRCodeEditorKeyboardEvent{usage, character, flags};
}

std::string KRCodeEditorApplication::stringFromEventFlags(int32_t flags) {
    static const std::pair<int, const char*> names[] = {
        {16, "Cmd, "},     {17, "Shift, "},      {18, "CapsLock, "},       {19, "Alt, "},
        {20, "Control, "}, {21, "RightShift, "}, {22, "RightAlternate, "}, {24, "RightCommand, "}};
    // Each known bit set in flags appends its name and ", " and is cleared from remaining. The
    // last two characters are then cut, so a lone bit 17 gives "[Shift]", and no bits give "[]".
    // Bits not in the table are appended as a number.
    std::string result = "[";
    int32_t remaining = flags;
    for (const auto& [bit, name] : names) {
        if (flags & (1 << bit)) {
            result += name;
            remaining &= ~(1 << bit);
        }
    }
    if (result.size() > 1) result.resize(result.size() - 2);
    result += "]";
    if (remaining != 0) result += " unknown bits set - remaining flags value: " + std::to_string(remaining);
    return result;
}

bool KRCodeEditorApplication::notify(QObject* receiver, QEvent* event) {
    if (!delegates_.empty() && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        receiver->isWidgetType()) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (std::optional<KRCodeEditorKeyboardEvent> keyboardEvent = keyboardEventForKeyEvent(*keyEvent)) {
            // Iterates over a copy so that a delegate may add or remove delegates while handling
            // the event without breaking the loop.
            const std::set<KRCodeEditorKeyboardDelegate*> delegates = delegates_;
            for (KRCodeEditorKeyboardDelegate* delegate : delegates) {
                const bool consumed = event->type() == QEvent::KeyPress
                                          ? delegate->handleKeyDown(*keyboardEvent)
                                          : delegate->handleKeyUp(*keyboardEvent);
                // A consumed event reaches neither the widget nor any later delegate; the set
                // orders delegates by pointer value.
                if (consumed) return true;
            }
        }
    }
    return QApplication::notify(receiver, event);
}

} // namespace kr
