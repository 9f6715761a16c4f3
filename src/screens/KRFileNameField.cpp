/*
 * Pairs a line edit with a message label and checks the typed name against KRCheckFileName on each
 * edit and on setText. The message shows the rule's sentence only for a name that is not empty and
 * not valid. validityChanged is emitted only when the result flips, so listeners such as a Done
 * button follow it without repeated signals.
 */
#include "screens/KRFileNameField.h"

#include "files/KRFileNameRule.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kr {

KRFileNameField::KRFileNameField(QWidget* parent) : QWidget(parent) {
    edit_ = new QLineEdit(this);
    edit_->setObjectName("fileNameEdit");
    edit_->setMinimumHeight(44);
    edit_->setClearButtonEnabled(true);
    message_ = new QLabel(this);
    message_->setObjectName("fileNameMessage");
    message_->setWordWrap(true);
    QPalette palette = message_->palette();
    // A fixed colour for the message text, set on the label's own palette so it does not follow
    // the window's text colour.
    palette.setColor(QPalette::WindowText, QColor(0xC6, 0x28, 0x28));
    message_->setPalette(palette);
    message_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_);
    layout->addWidget(message_);
    // check runs before textChanged is re-emitted, so a listener already sees the new isValid and
    // message.
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        check();
        emit textChanged(text);
    });
    // Sets valid_ for the empty field at construction; nothing is connected yet, so no listener
    // hears a signal from this call.
    check();
}

QString KRFileNameField::text() const {
    return edit_->text();
}

void KRFileNameField::setText(const QString& text) {
    edit_->setText(text);
    check();
}

void KRFileNameField::setPlaceholderText(const QString& text) {
    edit_->setPlaceholderText(text);
}

QString KRFileNameField::message() const {
    return message_->isHidden() ? QString() : message_->text();
}

void KRFileNameField::check() {
    // The rule takes bytes, so the name goes as UTF-8, and its size is passed explicitly so that
    // an embedded NUL still counts.
    const QByteArray name = edit_->text().toUtf8();
    KRError error;
    const bool valid =
        KRCheckFileName(std::string_view(name.constData(), static_cast<size_t>(name.size())), &error);
    // An empty field is not yet a mistake: Done stays off without a sentence.
    message_->setText(valid || name.isEmpty() ? QString() : QString::fromStdString(error.description));
    message_->setHidden(message_->text().isEmpty());
    // Comparing with the stored result makes validityChanged fire only when the result flips.
    if (valid != valid_) {
        valid_ = valid;
        emit validityChanged(valid);
    }
}

} // namespace kr
