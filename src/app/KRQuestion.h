#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kr {

// A yes-or-no question to the user (title, message): true for yes. The program asks with a message box;
// tests answer themselves.
using KRQuestion = std::function<bool(const QString& title, const QString& message)>;

// Asks with a QMessageBox over parent.
KRQuestion messageBoxQuestion(QWidget* parent);

} // namespace kr
