/*
 * Builds the message-box form of KRQuestion.
 */
#include "app/KRQuestion.h"

#include <QMessageBox>
#include <QPointer>

namespace kr {

KRQuestion messageBoxQuestion(QWidget* parent) {
    // The QPointer turns null when the parent widget is destroyed, so the box then opens without a
    // parent. Only Yes answers true; closing the box counts as no.
    return [guard = QPointer<QWidget>(parent)](const QString& title, const QString& message) {
        return QMessageBox::question(guard, title, message) == QMessageBox::Yes;
    };
}

} // namespace kr
