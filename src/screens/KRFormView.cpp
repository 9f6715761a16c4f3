/*
 * Builds a scrolling settings form. addSection puts a header label, a row container and a footer
 * label ahead of the trailing stretch, and each add…Row call creates a Row in the latest
 * container, fits its control and shows the value held for its key. Every row reads one shared
 * value map. setValue writes it and redraws quietly, while a control's signal goes through
 * userChanged, which writes it, emits valueChanged, then redraws so a value the receiver put back
 * shows. Taps on a Row reach selectRow, which flips a switch, pushes a choice list or reports
 * rowSelected.
 */
#include "screens/KRFormView.h"

#include "screens/KRChromePalette.h"

#include "screens/KRFormChoiceList.h"
#include "screens/KRFormSwitch.h"
#include "screens/KRNavigationStack.h"
#include "screens/KRUpDownControl.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kr {

namespace {

// Left and right inset of row text, separators and section labels; the chevron tip also sits just
// inside it.
constexpr int kSideMargin = 16;
// Extra right margin kept free on rows that lead on, so the value text stays clear of the chevron
// drawn there.
constexpr int kChevronWidth = 20;

} // namespace

// One row: draws its label at the left, its value text (label and choice rows) at the right before a
// chevron where a tap leads on, and holds its control at the right.
class KRFormView::Row : public QWidget {
public:
    // Margins are set here from leadsOn(), but selectable is still false at this point, so
    // addLabelRow sets them again after it sets selectable. Stepper rows are 93 high, all others
    // 44.
    Row(KRFormView& form, Kind kind, QString key, QString label, QWidget* parent)
        : QWidget(parent), form(form), kind(kind), key(std::move(key)), label(std::move(label)) {
        // The row's name is derived from its key: a key "tabWidth" gives "row_tabWidth", while the
        // control itself takes the bare key.
        setObjectName("row_" + this->key);
        setAccessibleName(this->label);
        setAttribute(Qt::WA_Hover);
        layout = new QHBoxLayout(this);
        layout->setContentsMargins(kSideMargin, 0, leadsOn() ? kSideMargin + kChevronWidth : kSideMargin, 0);
        // The stretch comes first so any control added later is pushed to the right edge.
        layout->addStretch(1);
        setFixedHeight(kind == Kind::stepper ? kStepperRowHeight : kRowHeight);
        if (leadsOn() || kind == Kind::toggle) setCursor(Qt::PointingHandCursor);
    }

    // Choice rows and selectable label rows lead on: they get the chevron, the wider right margin
    // and a pointing cursor.
    bool leadsOn() const { return kind == Kind::choice || (kind == Kind::label && selectable); }

    KRFormView& form;
    const Kind kind;
    const QString key;
    const QString label;
    // Text drawn at the right. showValue sets it for choice rows (the chosen item) and label rows
    // (the value as text).
    QString detail;
    QStringList items;
    // Fonts by item index; the chosen item's family is used for the detail text.
    QList<QFont> fonts;
    QString hint;
    QHBoxLayout* layout;
    // The right-hand widget; it stays null for choice and label rows, which paint their value
    // instead.
    QWidget* control = nullptr;
    // Set only on segment rows; button ids are the title indexes, so a value index maps straight
    // to a button.
    QButtonGroup* segments = nullptr;
    bool selectable = false;
    bool warning = false;
    // Set by updateSeparators on each visible row except the first in its section.
    bool separator = false;
    // True between a tap's press and its release or the pointer leaving; while set, the row is
    // filled with AlternateBase.
    bool pressed = false;

protected:
    // Paints from the right edge leftward: the chevron, then the detail text, then the label in
    // whatever width is left, each step moving the right bound further left.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& colours = palette();
        const QColor base = colours.color(QPalette::Base);
        const QColor text =
            colours.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);
        painter.fillRect(rect(), pressed ? colours.color(QPalette::AlternateBase) : base);
        if (separator) {
            painter.setPen(QPen(KRChromePalette::mix(base, text, 0.14), 1));
            // The line starts at the side margin, so it is indented on the left only. Half a pixel
            // puts the 1-pixel pen on a single pixel row.
            painter.drawLine(QPointF(kSideMargin, 0.5), QPointF(width(), 0.5));
        }
        // Text ends at the layout's inner right edge, or 8 pixels left of a visible control.
        int right = width() - layout->contentsMargins().right();
        if (control && control->isVisible()) right = control->geometry().left() - 8;
        if (leadsOn()) {
            // The chevron's tip is 4 pixels inside the side margin and vertically centred; its
            // arms reach 6 pixels back, up and down.
            const QPointF tip(width() - kSideMargin - 4, height() / 2.0);
            QPainterPath chevron;
            chevron.moveTo(tip + QPointF(-6, -6));
            chevron.lineTo(tip);
            chevron.lineTo(tip + QPointF(-6, 6));
            painter.setPen(
                QPen(KRChromePalette::mix(base, text, 0.4), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(chevron);
        }
        const QFontMetrics metrics(font());
        if (!detail.isEmpty()) {
            QFont detailFont = font();
            if (kind == Kind::choice && !fonts.isEmpty()) {
                // An index outside fonts, including the -1 of no value, keeps the row's own font.
                const int index = form.value(key).toInt();
                if (index >= 0 && index < fonts.size()) detailFont.setFamily(fonts[index].family());
            }
            // Measured in the font it is drawn in, with a pixel to spare so rounding never elides it.
            const QFontMetrics detailMetrics(detailFont);
            const int wanted = detailMetrics.horizontalAdvance(detail) + 2;
            // The value takes what the label leaves, at least half of the row.
            const int available = right - kSideMargin;
            const int labelWidth = metrics.horizontalAdvance(label);
            // The detail gets what it wants, up to the larger of half the space or what the label
            // leaves after a 12-pixel gap. For example, with 300 available and a 200-wide label,
            // the cap is max(150, 88) = 150; with a 100-wide label it is max(150, 188) = 188.
            const int detailWidth = std::min(wanted, std::max(available / 2, available - labelWidth - 12));
            painter.setFont(detailFont);
            painter.setPen(KRChromePalette::mix(base, text, 0.62));
            const QRect area(right - detailWidth, 0, detailWidth, height());
            painter.drawText(area, Qt::AlignVCenter | Qt::AlignRight,
                             detailMetrics.elidedText(detail, Qt::ElideRight, detailWidth));
            // The label must end 12 pixels before the detail's area.
            right = area.left() - 12;
            painter.setFont(font());
        }
        // Clamped at zero so a crowded row never gets a negative width.
        const int labelWidth = std::max(0, right - kSideMargin);
        // A warning row's label is drawn in a fixed red, whatever the palette.
        painter.setPen(warning ? QColor(214, 48, 40) : text);
        painter.drawText(QRect(kSideMargin, 0, labelWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         metrics.elidedText(label, Qt::ElideRight, labelWidth));
    }

    void mousePressEvent(QMouseEvent* event) override {
        // Presses other than the left button, and presses on segment, stepper, number and
        // unselectable label rows, go to QWidget's handler and leave the row unshaded.
        if (event->button() != Qt::LeftButton || !takesTaps()) return QWidget::mousePressEvent(event);
        pressed = true;
        update();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!pressed) return QWidget::mouseReleaseEvent(event);
        pressed = false;
        update();
        // Only a release inside the row acts, and it acts just as a call to selectRow with this
        // row's key.
        if (rect().contains(event->position().toPoint())) form.selectRow(key);
    }

    // Leaving cancels the press, so a release after the pointer comes back does nothing.
    void leaveEvent(QEvent*) override {
        if (!pressed) return;
        pressed = false;
        update();
    }

private:
    // Switch rows take taps as well as the rows that lead on.
    bool takesTaps() const { return kind == Kind::toggle || leadsOn(); }
};

// The content widget resizes with the viewport and horizontal scrolling is off, so rows always fit
// the view's width.
KRFormView::KRFormView(QWidget* parent) : QScrollArea(parent) {
    setObjectName("formView");
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget;
    content_->setObjectName("formContent");
    content_->setBackgroundRole(QPalette::Window);
    content_->setAutoFillBackground(true);
    layout_ = new QVBoxLayout(content_);
    // The trailing stretch keeps sections packed at the top; addSection inserts before it.
    layout_->setContentsMargins(0, 8, 0, 24);
    layout_->setSpacing(0);
    layout_->addStretch(1);
    setWidget(content_);
    viewport()->setBackgroundRole(QPalette::Window);
}

KRFormView::~KRFormView() {
    // A list that was never pushed is ours to delete; a pushed one belongs to its stack.
    if (choiceList_ && !KRNavigationStack::of(choiceList_)) delete choiceList_;
}

// Adds three widgets in order before the stretch: header, row container and footer. The container
// becomes group_, which takes every later row.
void KRFormView::addSection(const QString& header, const QString& footer) {
    // The stretch is always the layout's last item, so this is its index.
    const int at = layout_->count() - 1; // before the stretch
    auto* top = new QLabel(header.toUpper(), content_);
    QFont small = top->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    top->setFont(small);
    top->setForegroundRole(QPalette::WindowText);
    // An empty header still adds a label, with a top margin of 10 instead of 18, so sections stay
    // spaced.
    top->setContentsMargins(kSideMargin, header.isEmpty() ? 10 : 18, kSideMargin, 6);
    layout_->insertWidget(at, top);

    group_ = new QWidget(content_);
    // Containers are named by their order: section0, section1 and so on.
    group_->setObjectName(QString("section%1").arg(groups_.size()));
    auto* rows = new QVBoxLayout(group_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    layout_->insertWidget(at + 1, group_);
    groups_.push_back(group_);

    auto* bottom = new QLabel(footer, content_);
    bottom->setFont(small);
    bottom->setWordWrap(true);
    bottom->setForegroundRole(QPalette::WindowText);
    bottom->setContentsMargins(kSideMargin, footer.isEmpty() ? 0 : 6, kSideMargin, footer.isEmpty() ? 4 : 8);
    // An empty footer is hidden and adds no space.
    bottom->setVisible(!footer.isEmpty());
    layout_->insertWidget(at + 2, bottom);
}

KRFormView::Row* KRFormView::addRow(Kind kind, const QString& key, const QString& label) {
    // A row added before any section gets an unnamed one without a footer.
    if (!group_) addSection();
    auto* row = new Row(*this, kind, key, label, group_);
    // The container's layout is the QVBoxLayout that addSection made.
    static_cast<QVBoxLayout*>(group_->layout())->addWidget(row);
    rows_.push_back(row);
    // Separators are recomputed across every section on each new row.
    updateSeparators();
    return row;
}

void KRFormView::addSwitchRow(const QString& key, const QString& label) {
    Row* row = addRow(Kind::toggle, key, label);
    auto* toggle = new KRFormSwitch(row);
    toggle->setObjectName(key);
    toggle->setAccessibleName(label);
    row->layout->addWidget(toggle, 0, Qt::AlignVCenter);
    row->control = toggle;
    // toggled fires for program changes too, but showValue blocks the switch's signals while it
    // sets it, so only the user's changes reach userChanged.
    connect(toggle, &QAbstractButton::toggled, this, [this, key](bool on) { userChanged(key, on); });
    showValue(*row);
}

void KRFormView::addChoiceRow(const QString& key, const QString& label, const QStringList& items,
                              const QList<QFont>& fonts) {
    Row* row = addRow(Kind::choice, key, label);
    row->items = items;
    row->fonts = fonts;
    showValue(*row);
}

void KRFormView::addSegmentRow(const QString& key, const QString& label, const QStringList& titles) {
    Row* row = addRow(Kind::segment, key, label);
    auto* box = new QWidget(row);
    box->setObjectName(key);
    auto* buttons = new QHBoxLayout(box);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    row->segments = new QButtonGroup(box);
    row->segments->setExclusive(true);
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new QToolButton(box);
        button->setText(titles[i]);
        button->setCheckable(true);
        button->setAutoRaise(true);
        // Each segment is at least a square of row height, a full touch target.
        button->setMinimumSize(kRowHeight, kRowHeight);
        button->setAccessibleName(label + " " + titles[i]);
        row->segments->addButton(button, i);
        buttons->addWidget(button);
    }
    row->layout->addWidget(box, 0, Qt::AlignVCenter);
    row->control = box;
    // idClicked comes from clicks only, not from the setChecked calls in showValue.
    connect(row->segments, &QButtonGroup::idClicked, this, [this, key](int id) { userChanged(key, id); });
    showValue(*row);
}

void KRFormView::addStepperRow(const QString& key, const QString& label, int minimum, int maximum,
                               const QString& unit) {
    Row* row = addRow(Kind::stepper, key, label);
    auto* stepper = new KRUpDownControl(row);
    stepper->setObjectName(key);
    stepper->setAccessibleName(label);
    stepper->setMinimumAllowedValue(minimum);
    stepper->setMaximumAllowedValue(maximum);
    stepper->setUnit(unit);
    stepper->setFixedSize(stepper->sizeHint());
    row->layout->addWidget(stepper, 0, Qt::AlignVCenter);
    row->control = stepper;
    connect(stepper, &KRUpDownControl::valueChanged, this,
            [this, key](int value) { userChanged(key, value); });
    showValue(*row);
}

void KRFormView::addNumberRow(const QString& key, const QString& label, int minimum, int maximum) {
    Row* row = addRow(Kind::number, key, label);
    auto* field = new QLineEdit(row);
    field->setObjectName(key);
    field->setAccessibleName(label);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // While typing, the field accepts 0 to maximum; the handler below applies the minimum. With a
    // range of 2 to 16, typing "1" stays in the field unreported, and editingFinished then shows
    // the stored value again.
    field->setValidator(new QIntValidator(0, maximum, field));
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setFixedWidth(88);
    field->setMinimumHeight(36);
    row->layout->addWidget(field, 0, Qt::AlignVCenter);
    row->control = field;
    // Only numbers in range are taken; what is left in the field when it is done shows the value again.
    connect(field, &QLineEdit::textEdited, this, [this, key, minimum, maximum](const QString& text) {
        bool number = false;
        const int value = text.toInt(&number);
        // A value equal to the stored one is not reported again.
        if (number && value >= minimum && value <= maximum && value != values_.value(key).toInt())
            userChanged(key, value);
    });
    connect(field, &QLineEdit::editingFinished, this, [this, row] { showValue(*row); });
    showValue(*row);
}

void KRFormView::addLabelRow(const QString& key, const QString& label, bool selectable) {
    Row* row = addRow(Kind::label, key, label);
    row->selectable = selectable;
    // Margins are set again now that selectable is known, widening the right one for the chevron.
    row->layout->setContentsMargins(kSideMargin, 0,
                                    row->leadsOn() ? kSideMargin + kChevronWidth : kSideMargin, 0);
    if (selectable) row->setCursor(Qt::PointingHandCursor);
    showValue(*row);
}

// Linear search; with duplicate keys, the first row added wins.
KRFormView::Row* KRFormView::find(const QString& key) const {
    for (Row* row : rows_)
        if (row->key == key) return row;
    return nullptr;
}

QWidget* KRFormView::row(const QString& key) const {
    return find(key);
}

QWidget* KRFormView::control(const QString& key) const {
    Row* row = find(key);
    return row ? row->control : nullptr;
}

QStringList KRFormView::choiceItems(const QString& key) const {
    Row* row = find(key);
    return row ? row->items : QStringList();
}

// The value is stored even when no row has the key, and a row added later shows it through the
// showValue call in its add method.
void KRFormView::setValue(const QString& key, const QVariant& value) {
    values_[key] = value;
    if (Row* row = find(key)) showValue(*row);
}

void KRFormView::userChanged(const QString& key, const QVariant& value) {
    values_[key] = value;
    emit valueChanged(key, value);
    // The receiver may have put the old value back (a refused choice): show what holds now.
    if (Row* row = find(key)) showValue(*row);
}

// Brings one row's display in line with the map. A missing value shows as off, no choice, no
// segment, 0 on the stepper, an empty field or an empty label value.
void KRFormView::showValue(Row& row) {
    const QVariant value = values_.value(row.key);
    switch (row.kind) {
    case Kind::toggle: {
        auto* toggle = static_cast<KRFormSwitch*>(row.control);
        // The blocker keeps this program change from coming back through toggled into userChanged.
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(value.toBool());
        break;
    }
    case Kind::choice: {
        const int index = value.isValid() ? value.toInt() : -1;
        row.detail = index >= 0 && index < row.items.size() ? row.items[index] : QString();
        // If this row's list is open, its check mark moves too; the formKey property ties the list
        // to the row.
        if (choiceList_ && choiceList_->property("formKey").toString() == row.key)
            choiceList_->setCurrentIndex(index);
        break;
    }
    case Kind::segment: {
        const int index = value.isValid() ? value.toInt() : -1;
        // button() gives null for -1 or an index beyond the titles, which falls to the branch that
        // clears the check.
        if (QAbstractButton* button = row.segments->button(index)) {
            button->setChecked(true);
        } else if (QAbstractButton* checked = row.segments->checkedButton()) {
            // None of them: all unchecked.
            row.segments->setExclusive(false);
            checked->setChecked(false);
            row.segments->setExclusive(true);
        }
        break;
    }
    case Kind::stepper:
        static_cast<KRUpDownControl*>(row.control)->setValue(value.toInt());
        break;
    case Kind::number: {
        auto* field = static_cast<QLineEdit*>(row.control);
        const QString text = value.isValid() ? QString::number(value.toInt()) : QString();
        // The text is only set when it differs, so a value the user just typed is not written back
        // into the field while they are still editing.
        if (field->text() != text) field->setText(text);
        break;
    }
    case Kind::label:
        row.detail = value.toString();
        break;
    }
    row.update();
}

void KRFormView::selectRow(const QString& key) {
    Row* row = find(key);
    // Unknown keys and disabled rows are ignored; segment, stepper and number rows do nothing on a
    // tap.
    if (!row || !row->isEnabled()) return;
    switch (row->kind) {
    case Kind::toggle:
        // toggle() emits toggled, so the change goes through userChanged like a tap on the switch
        // itself.
        static_cast<KRFormSwitch*>(row->control)->toggle();
        break;
    case Kind::choice: {
        const int current = values_.value(key).isValid() ? values_.value(key).toInt() : -1;
        // A new list is made on each tap. choiceList_ is a QPointer, so it reads null once that
        // list is deleted.
        auto* list = new KRFormChoiceList(row->label, row->items, current, row->fonts);
        list->setProperty("formKey", key);
        list->setHint(row->hint);
        choiceList_ = list;
        connect(list, &KRFormChoiceList::chosen, this, [this, key](int index) {
            // Choosing the item already held reports nothing.
            if (values_.value(key).isValid() && values_.value(key).toInt() == index) return;
            userChanged(key, index);
        });
        if (KRNavigationStack* stack = KRNavigationStack::of(this)) {
            stack->push(list);
        } else {
            // No stack to show it in (a form on its own): kept, unshown, until the form goes.
            list->setParent(this, Qt::Window);
        }
        break;
    }
    case Kind::label:
        if (row->selectable) emit rowSelected(key);
        break;
    default:
        break;
    }
}

// Separators are recomputed because hiding or showing a row can change which row is first in its
// section.
void KRFormView::setRowVisible(const QString& key, bool visible) {
    if (Row* row = find(key)) {
        row->setVisible(visible);
        updateSeparators();
    }
}

bool KRFormView::isRowVisible(const QString& key) const {
    Row* row = find(key);
    // isHidden reads the row's own flag, so a row set visible counts as visible even while the
    // form itself is not shown.
    return row && !row->isHidden();
}

void KRFormView::setRowWarning(const QString& key, bool warning) {
    if (Row* row = find(key)) {
        row->warning = warning;
        row->update();
    }
}

bool KRFormView::rowWarning(const QString& key) const {
    Row* row = find(key);
    return row && row->warning;
}

void KRFormView::setChoiceHint(const QString& key, const QString& hint) {
    // The hint is read when selectRow builds the list, so it shows from the next tap on.
    if (Row* row = find(key)) row->hint = hint;
}

// Each section's first visible row draws no top line and every later one does; hidden rows are
// skipped, so they never count as first.
void KRFormView::updateSeparators() {
    for (QWidget* group : groups_) {
        bool first = true;
        for (Row* row : rows_) {
            if (row->parentWidget() != group || row->isHidden()) continue;
            row->separator = !first;
            first = false;
            row->update();
        }
    }
}

void KRFormView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // On a wide screen the rows stand apart from the sides, as a tablet's settings do.
    const int inset = width() >= kInsetWidth ? 40 : 0;
    for (QWidget* group : groups_)
        group->setContentsMargins(inset, 0, inset, 0);
    // Direct children of the content widget are the section headers and footers; their text moves
    // with the inset, keeping their own top and bottom margins.
    for (QLabel* text : content_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const QMargins margins = text->contentsMargins();
        text->setContentsMargins(inset + kSideMargin, margins.top(), inset + kSideMargin, margins.bottom());
    }
}

} // namespace kr
