/*
 * Builds the editor screen's bottom bar: the undo/redo control at the left, five icon buttons and
 * a bold Done button, spread evenly by stretches, with each button's click re-emitted as a signal.
 * The bar starts with the four file buttons disabled and Done hidden, so the screen must call
 * setFileButtonsEnabled and setDoneVisible as a file opens and the keyboard comes and goes. Icons
 * are tinted with the palette's button-text colour and tinted again on every palette change.
 */
#include "screens/KREditorToolbar.h"

#include "foundation/KRLocalizedStrings.h"
#include "screens/KRIcons.h"
#include "screens/KRNavigationStack.h"
#include "screens/KRUndoRedoControl.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace kr {

namespace {

// Every icon button is a square of the navigation stack's minimum touch size, and the undo/redo
// control is built with the same size.
constexpr int kTouch = KRNavigationStack::kMinimumTouchSize;

// Makes one flat icon button of the touch size whose tooltip and accessible name both come from
// the localized string for key; it gets its icon later, in refreshIcons.
QToolButton* toolButton(const char* name, std::string_view key, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    // No focus, so tapping a bar button does not take keyboard focus away from whatever widget
    // holds it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(kTouch, kTouch);
    button->setIconSize(QSize(24, 24));
    const QString label = QString::fromStdString(KRLocalizedString(key));
    button->setAccessibleName(label);
    button->setToolTip(label);
    return button;
}

} // namespace

KREditorToolbar::KREditorToolbar(QWidget* parent) : QWidget(parent) {
    setObjectName("editorToolbar");
    setAutoFillBackground(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->setSpacing(0);
    undoRedo_ = new KRUndoRedoControl(kTouch, this);
    preview_ = toolButton("previewButton", kPreviewKey, this);
    search_ = toolButton("searchButton", kSearchKey, this);
    symbolList_ = toolButton("symbolListButton", kSymbolListKey, this);
    documentSettings_ = toolButton("documentSettingsButton", kDocumentSettingsKey, this);
    settings_ = toolButton("settingsButton", kSettingsKey, this);
    done_ = new QToolButton(this);
    done_->setObjectName("doneButton");
    done_->setAutoRaise(true);
    done_->setFocusPolicy(Qt::NoFocus);
    // Done shows a word, not an icon, so it gets a minimum width 12 pixels above the touch square
    // to fit the text.
    done_->setText(QString::fromStdString(KRLocalizedString("main.done")));
    done_->setMinimumSize(kTouch + 12, kTouch);
    QFont bold = done_->font();
    bold.setBold(true);
    done_->setFont(bold);
    done_->hide();

    layout->addWidget(undoRedo_);
    // A stretch before each icon button and before Done spreads them evenly over the bar, while
    // undo/redo stays at the left edge.
    for (QToolButton* button : {preview_, search_, symbolList_, documentSettings_, settings_}) {
        layout->addStretch(1);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    layout->addWidget(done_);

    connect(preview_, &QToolButton::clicked, this, &KREditorToolbar::previewRequested);
    connect(search_, &QToolButton::clicked, this, &KREditorToolbar::searchRequested);
    connect(symbolList_, &QToolButton::clicked, this, &KREditorToolbar::symbolListRequested);
    connect(documentSettings_, &QToolButton::clicked, this, &KREditorToolbar::documentSettingsRequested);
    connect(settings_, &QToolButton::clicked, this, &KREditorToolbar::settingsRequested);
    connect(done_, &QToolButton::clicked, this, &KREditorToolbar::doneRequested);
    // Settings is left enabled, since setFileButtonsEnabled touches only the four buttons that
    // need a file.
    setFileButtonsEnabled(false);
    refreshIcons();
}

void KREditorToolbar::setFileButtonsEnabled(bool enabled) {
    for (QToolButton* button : {preview_, search_, symbolList_, documentSettings_})
        button->setEnabled(enabled);
}

void KREditorToolbar::setDoneVisible(bool visible) {
    done_->setVisible(visible);
}

void KREditorToolbar::changeEvent(QEvent* event) {
    // The icons are pixmaps tinted with a palette colour, so they must be made again when the
    // palette changes or they keep the old colour.
    if (event->type() == QEvent::PaletteChange) refreshIcons();
    QWidget::changeEvent(event);
}

void KREditorToolbar::paintEvent(QPaintEvent*) {
    // The bar's colour with a hairline above it, as the navigation bar has below it.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    // A line at y 0.5 lies along the top pixel row, the counterpart of the navigation bar's line
    // at its bottom.
    painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
}

void KREditorToolbar::refreshIcons() {
    const QColor color = palette().color(QPalette::ButtonText);
    preview_->setIcon(KRIcons::icon(KRIcon::preview, color));
    search_->setIcon(KRIcons::icon(KRIcon::search, color));
    symbolList_->setIcon(KRIcons::icon(KRIcon::symbolList, color));
    documentSettings_->setIcon(KRIcons::icon(KRIcon::documentSettings, color));
    settings_->setIcon(KRIcons::icon(KRIcon::settings, color));
}

} // namespace kr
