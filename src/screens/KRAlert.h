#pragma once

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

namespace kr {

// The screens' alerts: a title, a sentence and buttons from the strings table, shown window-modal without
// blocking the caller (the answer comes through a callback), as a phone's alerts do.
class KRAlert {
public:
    KRAlert() = delete;

    // Title and message with "OK".
    static QMessageBox* showMessage(QWidget* parent, const QString& title, const QString& message);
    // Title and message with "Nein" and "Ja"; yes runs only when "Ja" is chosen.
    static QMessageBox* ask(QWidget* parent, const QString& title, const QString& message,
                            std::function<void()> yes);
};

} // namespace kr
