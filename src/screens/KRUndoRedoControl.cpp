/*
 * Builds two equal-width flat buttons in a row with no margins or spacing, both starting disabled,
 * and forwards their clicks as segmentClicked(0) for undo and segmentClicked(1) for redo. The
 * owner enables each button on its own. Icons are tinted with the palette's button text colour at
 * construction and again whenever the palette changes.
 */
#include "screens/KRUndoRedoControl.h"

#include "foundation/KRLocalizedStrings.h"
#include "screens/KRIcons.h"
#include "screens/KRNavigationStack.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace kr {

namespace {

// Each segment is as tall as the navigation stack's minimum touch size and never takes keyboard
// focus, so tapping it leaves focus where it was. The localized label serves as both the
// accessible name and the tooltip.
QToolButton* segment(int width, const char* name, std::string_view key, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(width, KRNavigationStack::kMinimumTouchSize);
    button->setIconSize(QSize(22, 22));
    const QString label = QString::fromStdString(KRLocalizedString(key));
    button->setAccessibleName(label);
    button->setToolTip(label);
    button->setEnabled(false);
    return button;
}

} // namespace

KRUndoRedoControl::KRUndoRedoControl(int segmentWidth, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    undo_ = segment(segmentWidth, "undoButton", "undo", this);
    redo_ = segment(segmentWidth, "redoButton", "redo", this);
    layout->addWidget(undo_);
    layout->addWidget(redo_);
    connect(undo_, &QToolButton::clicked, this, [this] { emit segmentClicked(0); });
    connect(redo_, &QToolButton::clicked, this, [this] { emit segmentClicked(1); });
    refreshIcons();
}

void KRUndoRedoControl::setUndoEnabled(bool enabled) {
    undo_->setEnabled(enabled);
}

void KRUndoRedoControl::setRedoEnabled(bool enabled) {
    redo_->setEnabled(enabled);
}

bool KRUndoRedoControl::isUndoEnabled() const {
    return undo_->isEnabled();
}

bool KRUndoRedoControl::isRedoEnabled() const {
    return redo_->isEnabled();
}

void KRUndoRedoControl::changeEvent(QEvent* event) {
    // Without this, a theme switch would leave the icons in the old button text colour.
    if (event->type() == QEvent::PaletteChange) refreshIcons();
    QWidget::changeEvent(event);
}

void KRUndoRedoControl::refreshIcons() {
    const QColor color = palette().color(QPalette::ButtonText);
    undo_->setIcon(KRIcons::icon(KRIcon::undo, color));
    redo_->setIcon(KRIcons::icon(KRIcon::redo, color));
}

} // namespace kr
