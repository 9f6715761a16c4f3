/*
 * Builds window-modal message boxes with localized buttons at least 88 by 44 pixels. The boxes
 * delete themselves when closed, and open() returns at once.
 */
#include "screens/KRAlert.h"

#include "foundation/KRLocalizedStrings.h"

#include <QMessageBox>
#include <QPushButton>

namespace kr {

namespace {

QMessageBox* makeBox(QWidget* parent, const QString& title, const QString& message) {
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(title);
    // The title is both the frame's title and the box's main text, with the message below it.
    box->setText(title);
    box->setInformativeText(message);
    return box;
}

QPushButton* touchButton(QMessageBox* box, const char* key, QMessageBox::ButtonRole role) {
    QPushButton* button = box->addButton(QString::fromStdString(KRLocalizedString(key)), role);
    button->setMinimumHeight(44);
    button->setMinimumWidth(88);
    return button;
}

} // namespace

QMessageBox* KRAlert::showMessage(QWidget* parent, const QString& title, const QString& message) {
    QMessageBox* box = makeBox(parent, title, message);
    box->setIcon(QMessageBox::Warning);
    box->setDefaultButton(touchButton(box, "OK", QMessageBox::AcceptRole));
    box->open();
    return box;
}

QMessageBox* KRAlert::ask(QWidget* parent, const QString& title, const QString& message,
                          std::function<void()> yes) {
    QMessageBox* box = makeBox(parent, title, message);
    box->setIcon(QMessageBox::Question);
    QPushButton* no = touchButton(box, "Nein", QMessageBox::RejectRole);
    QPushButton* yesButton = touchButton(box, "Ja", QMessageBox::AcceptRole);
    // "Nein" is both the default and the escape button, so Enter and Escape both decline.
    box->setDefaultButton(no);
    box->setEscapeButton(no);
    // The connection is scoped to the box and ends when the box is deleted; an empty yes function
    // is skipped.
    QObject::connect(box, &QMessageBox::buttonClicked, box, [yesButton, yes = std::move(yes)](auto* clicked) {
        if (clicked == yesButton && yes) yes();
    });
    box->open();
    return box;
}

} // namespace kr
