/*
 * A sheet form with one preset name field whose validity drives the done button. A tap on done,
 * Return in the field, or a direct call all end in finish. finish accepts the dialog only for an
 * unchanged name or when the operation reports success.
 */
#include "screens/KRNameDialog.h"

#include "foundation/KRLocalizedStrings.h"
#include "screens/KRFileNameField.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kr {

KRNameDialog::KRNameDialog(QWidget* parent, const QString& title, const QString& label, const QString& name,
                           const QString& unchangedName, Operation operation)
    : KRSheetDialog(parent, title), unchangedName_(unchangedName), operation_(std::move(operation)) {
    setObjectName("nameDialog");
    setDoneTitle(QString::fromStdString(KRLocalizedString("OK")));
    contentLayout()->addWidget(new QLabel(label, this));
    field_ = new KRFileNameField(this);
    field_->setText(name);
    contentLayout()->addWidget(field_);
    contentLayout()->addStretch(1);
    doneButton()->setEnabled(field_->isValid());
    connect(field_, &KRFileNameField::validityChanged, doneButton(), &QPushButton::setEnabled);
    connect(doneButton(), &QPushButton::clicked, this, &KRNameDialog::finish);
    // Return in the field reaches finish even while the done button is disabled.
    connect(field_->lineEdit(), &QLineEdit::returnPressed, this, &KRNameDialog::finish);
    // The field takes the keyboard as the form shows.
    QTimer::singleShot(0, field_->lineEdit(), [edit = field_->lineEdit()] {
        edit->setFocus();
        edit->selectAll();
    });
}

void KRNameDialog::finish() {
    // The check is repeated because the Return path is not gated by the button.
    if (!field_->isValid()) return;
    // An unchanged name closes without calling the operation; with no operation set, any other
    // name leaves the dialog open.
    if (field_->text() == unchangedName_ || (operation_ && operation_(field_->text()))) accept();
}

} // namespace kr
