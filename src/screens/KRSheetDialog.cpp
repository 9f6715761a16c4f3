/*
 * Builds a window-modal dialog with a bold centred heading, a content layout that subclasses fill,
 * and a bottom bar holding a cancel button and a done button. Cancel is wired to reject here; the
 * done button gets no connection or text here, so a subclass connects it and names it through
 * setDoneTitle. Each time the dialog is shown, it fits itself to the parent's window.
 */
#include "screens/KRSheetDialog.h"

#include "foundation/KRLocalizedStrings.h"
#include "screens/KREditorScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kr {

namespace {

const QSize kSheetSize(540, 620);

} // namespace

KRSheetDialog::KRSheetDialog(QWidget* parent, const QString& title) : QDialog(parent) {
    setWindowTitle(title);
    // Window-modal blocks input only to the parent's window, not to the rest of the application.
    setWindowModality(Qt::WindowModal);
    auto* heading = new QLabel(title, this);
    QFont font = heading->font();
    font.setBold(true);
    font.setPixelSize(18);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);
    heading->setMinimumHeight(44);

    content_ = new QVBoxLayout;
    content_->setSpacing(10);
    auto* cancel = new QPushButton(QString::fromStdString(KRLocalizedString("Abbrechen")), this);
    cancel->setObjectName("cancelButton");
    done_ = new QPushButton(this);
    done_->setObjectName("doneButton");
    done_->setDefault(true);
    for (QPushButton* button : {cancel, done_}) {
        button->setMinimumSize(96, 44);
        button->setAutoDefault(false);
    }
    // Enter triggers done_, and because auto-default is off on both buttons, keyboard focus on
    // Cancel does not take the default role from it.
    done_->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(done_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 12, 18, 18);
    layout->addWidget(heading);
    layout->addLayout(content_, 1);
    layout->addLayout(buttons);
}

void KRSheetDialog::setDoneTitle(const QString& title) {
    done_->setText(title);
}

void KRSheetDialog::showEvent(QShowEvent* event) {
    if (QWidget* window = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect area = window->geometry();
        // A window narrower than the phone limit is covered entirely. Otherwise the sheet is
        // 540×620, shrunk to the window if needed, and centred: for a 1000×700 window at (0,0),
        // the centre (499,349) less (270,310) puts the sheet's corner at (229,39).
        if (area.width() < KREditorScreen::kPhoneWidthLimit) {
            setGeometry(area);
        } else {
            const QSize size = kSheetSize.boundedTo(area.size());
            setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
        }
    }
    // The geometry is set before the base class shows the dialog, so it appears at its final place
    // and size.
    QDialog::showEvent(event);
}

} // namespace kr
