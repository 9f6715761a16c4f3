#pragma once

#include "editing/KRCodeEditorSearchResult.h"

#include <QAbstractScrollArea>
#include <QCache>
#include <QImage>

namespace kr {

class KRCodeEditorView;

// The search screen's list: one row per result, showing a picture of the editor around it (the editor's
// own drawing, the result emphasised) rather than text. Only the rows on screen are drawn, and their
// pictures are kept until the results or the width change, so a list of a hundred thousand results costs
// no more than one of ten. In replace mode each row has a Replace button at its right.
class KRSearchResultList : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 52;
    // The picture is the row less this much above and below.
    static constexpr int kPictureInset = 2;
    static constexpr int kReplaceButtonWidth = 96;

    explicit KRSearchResultList(KRCodeEditorView& editor, QWidget* parent = nullptr);

    // The editor's current results (its search model answers them; those not yet found are found when
    // their rows show).
    void reloadResults();
    int count() const { return count_; }
    KRCodeEditorSearchResult resultAtRow(int row) const;
    void setReplaceMode(bool replaceMode);
    bool replaceMode() const { return replaceMode_; }

    // Where a row and its Replace button lie in the viewport (tests, taps).
    QRect rowRect(int row) const;
    QRect replaceButtonRect(int row) const;
    int rowAt(QPoint viewportPoint) const;
    // The picture of a row at the viewport's width and pixel ratio.
    QImage pictureForRow(int row);
    // How many pictures were drawn since the results were set (benchmarks, tests).
    int picturesDrawn() const { return picturesDrawn_; }

signals:
    void resultSelected(int row);
    void replaceRequested(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Where a result's picture comes from, in the editor's unzoomed content coordinates: a band of whole
    // visual lines around the result's first line, from originX, moved down by yOffset; with a textShift
    // the text (not the line numbers left of textX) is moved left by that much.
    struct KRPictureFrame {
        QRectF band;
        double originX = 0;
        double yOffset = 0;
        double textX = 0;
        double textShift = 0;
    };
    KRPictureFrame pictureFrame(KRRange found, QSize size) const;
    void updateScrollBar();

    KRCodeEditorView& editor_;
    int count_ = 0;
    QCache<int, QImage> pictures_;
    bool replaceMode_ = false;
    int pressedRow_ = -1;
    int picturesDrawn_ = 0;
};

} // namespace kr
