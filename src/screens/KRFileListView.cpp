/*
 * Turns presses on the list into two signals: rowChosen for a short tap or Return,
 * actionsRequested for a long press, a context menu or the menu key. A left press starts the
 * single-shot longPress_ timer; moving past the slop or releasing stops it, and its timeout calls
 * longPressed. A release counts as a tap only while the timer was still running, and
 * pressBecameLong_ swallows the release that follows a long press.
 */
#include "screens/KRFileListView.h"

#include "screens/KRFileRowDelegate.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace kr {

namespace {

// A finger that moves further than this is scrolling, not pressing.
constexpr int kPressSlop = 10;

} // namespace

KRFileListView::KRFileListView(QWidget* parent) : QListView(parent) {
    setItemDelegate(new KRFileRowDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    // Rows take the list's width and cut long names in the middle instead.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    longPress_.setSingleShot(true);
    longPress_.setInterval(kLongPressMilliseconds);
    connect(&longPress_, &QTimer::timeout, this, &KRFileListView::longPressed);
}

bool KRFileListView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Reset on every press so a previous long press cannot swallow this release.
        pressBecameLong_ = false;
        if (mouse->button() == Qt::LeftButton) {
            pressPosition_ = mouse->position().toPoint();
            longPress_.start();
        }
        break;
    }
    case QEvent::MouseMove:
        // Manhattan distance: moving 6 across and 5 down gives 11, which cancels the long press.
        if ((static_cast<QMouseEvent*>(event)->position().toPoint() - pressPosition_).manhattanLength() >
            kPressSlop)
            longPress_.stop();
        break;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Read before stop(): still running means neither timeout nor a move cancelled it. The
        // base class sees the release first to update selection, then the row is chosen only when
        // release and press fall on the same row.
        const bool wasPending = longPress_.isActive();
        longPress_.stop();
        if (mouse->button() == Qt::LeftButton && !pressBecameLong_ && wasPending) {
            const QModelIndex index = indexAt(mouse->position().toPoint());
            QListView::viewportEvent(event);
            if (index.isValid() && index == indexAt(pressPosition_)) emit rowChosen(index.row());
            return true;
        }
        if (pressBecameLong_) return true; // the press already showed the actions
        break;
    }
    case QEvent::ContextMenu: {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        const QModelIndex index = indexAt(menu->pos());
        if (index.isValid()) {
            setCurrentIndex(index);
            emit actionsRequested(index.row(), menu->globalPos());
        }
        // Accepted even outside rows, so no default menu appears.
        return true;
    }
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void KRFileListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex index = currentIndex();
    if (index.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit rowChosen(index.row());
        return;
    }
    if (index.isValid() && event->key() == Qt::Key_Menu) {
        emit actionsRequested(index.row(), viewport()->mapToGlobal(visualRect(index).center()));
        return;
    }
    QListView::keyPressEvent(event);
}

void KRFileListView::longPressed() {
    // A long press outside any row does nothing and leaves pressBecameLong_ false; the later
    // release then reaches the base class, not rowChosen, since the timer is no longer pending.
    const QModelIndex index = indexAt(pressPosition_);
    if (!index.isValid()) return;
    pressBecameLong_ = true;
    setCurrentIndex(index);
    emit actionsRequested(index.row(), viewport()->mapToGlobal(pressPosition_));
}

} // namespace kr
