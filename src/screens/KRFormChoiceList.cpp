/*
 * Shows one choice's items in a QListWidget painted by ChoiceDelegate. The current item carries
 * kCheckedRole, and the delegate draws its check mark and colour from that role. A tap only emits
 * chosen, so the mark stays put until the owner calls setCurrentIndex. setItems replaces the rows
 * and clears the mark, and it adds a filter field once the list grows past kFilterThreshold. The
 * filter hides the rows that do not match. Each time the screen is shown, the list scrolls to the
 * checked row.
 */
#include "screens/KRFormChoiceList.h"

#include "foundation/KRLocalizedStrings.h"
#include "screens/KRNavigationStack.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace kr {

namespace {

// Only the current item holds true; the delegate reads this role for the check mark and the
// colour.
constexpr int kCheckedRole = Qt::UserRole + 1;

// The font made smaller, down to a limit, until label fits width: a long name (a font's and the face that
// stands in for it) is read whole on a phone; only past the limit is it cut short.
QFont fittingFont(QFont font, const QString& label, int width) {
    // For example, a label 400 px wide in a 300 px space scales by 0.75, so 20 px becomes 15 px;
    // in a 200 px space the 0.5 is raised to 0.7, giving 14 px, and the paint step then cuts the
    // label short.
    constexpr double kSmallest = 0.7;
    const double natural = QFontMetricsF(font).horizontalAdvance(label);
    // Also returns for an empty label, so the width is never divided by zero.
    if (natural <= width || natural <= 0) return font;
    const double scale = std::max(kSmallest, width / natural);
    // A font set in points has a pixelSize of -1, so whichever unit is set gets scaled; the pixel
    // size never drops below 1.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * scale)));
    else
        font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

// A row: the item's text in its own font at the left, a check mark at the right when it is current.
class ChoiceDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // Every row is kRowHeight tall, whatever its font.
        return {option.rect.width(), KRFormChoiceList::kRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QPalette& colours = option.palette;
        const QRect row = option.rect;
        // The list has no selection, so pressing is the only state that shows up as a change of
        // background.
        const bool pressed = option.state & QStyle::State_Sunken;
        painter->fillRect(row,
                          pressed ? colours.color(QPalette::AlternateBase) : colours.color(QPalette::Base));
        painter->setPen(QPen(colours.color(QPalette::Midlight), 1));
        painter->drawLine(QPointF(row.left() + 16, row.bottom() + 0.5),
                          QPointF(row.right(), row.bottom() + 0.5));

        const bool checked = index.data(kCheckedRole).toBool();
        const QVariant font = index.data(Qt::FontRole);
        const QString label = index.data().toString();
        // 16 px are left on the left and 44 px on the right for the check mark, whose centre is 24
        // px in from the right edge.
        const QRect text = row.adjusted(16, 0, -44, 0);
        painter->setFont(
            fittingFont(font.isValid() ? font.value<QFont>() : option.font, label, text.width()));
        painter->setPen(checked ? colours.color(QPalette::Highlight) : colours.color(QPalette::Text));
        // Text is cut short only when it is still too wide at the smallest scale.
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                          painter->fontMetrics().elidedText(label, Qt::ElideRight, text.width()));
        if (checked) {
            const QPointF centre(row.right() - 24, row.center().y() + 0.5);
            QPainterPath mark;
            mark.moveTo(centre + QPointF(-6, 0));
            mark.lineTo(centre + QPointF(-2, 4.5));
            mark.lineTo(centre + QPointF(6, -5.5));
            painter->setPen(
                QPen(colours.color(QPalette::Highlight), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(mark);
        }
        painter->restore();
    }
};

} // namespace

KRFormChoiceList::KRFormChoiceList(const QString& title, const QStringList& items, int current,
                                   const QList<QFont>& fonts, QWidget* parent)
    : QWidget(parent) {
    setObjectName("formChoiceList");
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    hint_ = new QLabel(this);
    hint_->setWordWrap(true);
    hint_->setContentsMargins(16, 10, 16, 6);
    hint_->setForegroundRole(QPalette::WindowText);
    hint_->hide();
    layout->addWidget(hint_);

    list_ = new QListWidget(this);
    list_->setObjectName("choiceList");
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setItemDelegate(new ChoiceDelegate(list_));
    layout->addWidget(list_, 1);
    setItems(items, fonts);
    setCurrentIndex(current);
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choose(list_->row(item)); });
}

void KRFormChoiceList::setItems(const QStringList& items, const QList<QFont>& fonts) {
    list_->clear();
    current_ = -1;
    // Uniform sizes are turned off when items carry their own fonts.
    list_->setUniformItemSizes(fonts.isEmpty());
    for (int i = 0; i < items.size(); ++i) {
        auto* item = new QListWidgetItem(items[i], list_);
        // When there are fewer fonts than items, the remaining items use the list's own font.
        if (i < fonts.size()) item->setData(Qt::FontRole, fonts[i]);
    }
    // The filter field is made at most once; a later short list keeps the field that was already
    // made.
    if (filter_ || items.size() <= kFilterThreshold) return;
    filter_ = new QLineEdit(this);
    filter_->setObjectName("choiceFilter");
    filter_->setPlaceholderText(QString::fromStdString(KRLocalizedString("form.filter")));
    filter_->setClearButtonEnabled(true);
    filter_->setMinimumHeight(KRNavigationStack::kMinimumTouchSize);
    filter_->setTextMargins(4, 0, 4, 0);
    auto* header = new QVBoxLayout;
    header->setContentsMargins(8, 6, 8, 6);
    header->addWidget(filter_);
    // Index 0 places the filter above the hint label and the list.
    static_cast<QVBoxLayout*>(layout())->insertLayout(0, header);
    connect(filter_, &QLineEdit::textChanged, this, &KRFormChoiceList::setFilterText);
}

void KRFormChoiceList::setCurrentIndex(int index) {
    // item(-1) gives null, so when nothing is current there is no old mark to clear.
    if (QListWidgetItem* old = list_->item(current_)) old->setData(kCheckedRole, false);
    // An index outside the list means no item is current.
    current_ = index >= 0 && index < list_->count() ? index : -1;
    if (QListWidgetItem* now = list_->item(current_)) now->setData(kCheckedRole, true);
}

void KRFormChoiceList::setHint(const QString& hint) {
    hint_->setText(hint);
    hint_->setVisible(!hint.isEmpty());
}

void KRFormChoiceList::setFilterText(const QString& text) {
    // The text is trimmed, so a field of only spaces shows every item.
    const QString wanted = text.trimmed();
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        item->setHidden(!wanted.isEmpty() && !item->text().contains(wanted, Qt::CaseInsensitive));
    }
}

QList<int> KRFormChoiceList::visibleIndexes() const {
    QList<int> shown;
    for (int i = 0; i < list_->count(); ++i)
        if (!list_->item(i)->isHidden()) shown.append(i);
    return shown;
}

void KRFormChoiceList::choose(int index) {
    // Indexes outside the list are ignored, so no chosen signal goes out for them.
    if (index < 0 || index >= list_->count()) return;
    emit chosen(index);
}

void KRFormChoiceList::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The checked row is centred each time the screen appears.
    scrollToCurrent();
}

void KRFormChoiceList::scrollToCurrent() {
    if (QListWidgetItem* item = list_->item(current_))
        list_->scrollToItem(item, QAbstractItemView::PositionAtCenter);
}

} // namespace kr
