#pragma once

#include "document/KRRange.h"

#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

namespace kr {

class KRCodeEditorContentView;
class KRCodeEditorView;

// The flash that shows where a jump (a search result, a symbol) landed: the editor scrolls to the range's
// first line piece and a rounded band, a yellow to orange gradient with a white border, fades in over it
// with a short pop and fades out 0.7 s later. An editor shows at most one; a new jump moves it.
class KRRangeHighlight : public QWidget {
    Q_OBJECT
public:
    static KRRangeHighlight* highlightRange(KRCodeEditorView& editor, KRRange range);
    // The band's place in the editor view's coordinates (tests).
    QRectF bandRect() const { return band_.translated(pos()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit KRRangeHighlight(KRCodeEditorContentView* content);
    // The band over the range's first line piece, in the content view's coordinates.
    static QRectF bandFor(KRCodeEditorContentView& content, KRRange range);
    void flash(KRRange range);
    // Puts the band where the range is now; lines above it may have changed height since the flash.
    void place();

    KRCodeEditorContentView* content_;
    KRRange range_;

    QVariantAnimation fade_;
    QVariantAnimation pop_;
    QTimer removal_;
    double opacity_ = 0;
    double popScale_ = 1;
    QRectF band_; // in this widget
};

} // namespace kr
