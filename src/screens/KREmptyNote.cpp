/*
 * Shows a bold title with a hint under it, centred on the base colour, and keeps the labels' text
 * colours in step with the widget's palette, setting them at construction and again on each
 * palette change.
 */
#include "screens/KREmptyNote.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace kr {

KREmptyNote::KREmptyNote(const QString& title, const QString& hint, QWidget* parent)
    : QWidget(parent), title_(new QLabel(title, this)), hint_(new QLabel(hint, this)) {
    setObjectName("emptyNote");
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);
    // A little above the middle, where the eye rests on an empty screen.
    layout->addStretch(2);
    layout->addWidget(title_);
    layout->addWidget(hint_);
    layout->addStretch(3);
    for (QLabel* label : {title_, hint_}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        // Plain text, so any markup characters in a title or hint show as typed.
        label->setTextFormat(Qt::PlainText);
    }
    QFont font = title_->font();
    // The title is 1.35 times the inherited size, so 12 pt becomes 16.2 pt.
    font.setPointSizeF(font.pointSizeF() * 1.35);
    font.setBold(true);
    title_->setFont(font);
    followPalette();
}

QString KREmptyNote::title() const {
    return title_->text();
}

QString KREmptyNote::hint() const {
    return hint_->text();
}

void KREmptyNote::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) followPalette();
}

void KREmptyNote::followPalette() {
    // The labels take the text colours of the list or editor they stand in for.
    QPalette title = palette();
    // Labels draw with WindowText, so mapping it to Text and PlaceholderText gives the title and
    // hint the colours of text and of placeholder text over Base.
    title.setColor(QPalette::WindowText, palette().color(QPalette::Text));
    title_->setPalette(title);
    QPalette hint = palette();
    hint.setColor(QPalette::WindowText, palette().color(QPalette::PlaceholderText));
    hint_->setPalette(hint);
}

} // namespace kr
