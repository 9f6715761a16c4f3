#pragma once

#include "screens/KRFormChoiceList.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <QVariantMap>

#include <vector>

class QVBoxLayout;

namespace kr {



// The settings screens' form: sections of rows, each row bound to a key of the form's value map. A change
// the user makes updates the map and reports valueChanged at once; setValue changes a value from the
// program and shows it without reporting. Rows: switches (bool), choices that push a list of their items
// (the item's index), segmented choices (index), the up/down stepper (int), number fields (int within their
// range; other text is not taken), and label rows showing their value as text, which may be selectable.
// Rows are 44 logical pixels high (the stepper's 93); colours come from the window's palette, rows on the
// base colour between section texts on the window colour, so light and dark themes both read.
class KRFormView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 44;
    static constexpr int kStepperRowHeight = 93;
    // From this width on, the rows sit inset from the sides (a tablet).
    static constexpr int kInsetWidth = 700;

    explicit KRFormView(QWidget* parent = nullptr);
    ~KRFormView() override;

    QVariant value(const QString& key) const { return values_.value(key); }
    const QVariantMap& values() const { return values_; }
    void setValue(const QString& key, const QVariant& value);

    // Later rows go into this section.
    void addSection(const QString& header = {}, const QString& footer = {});
    void addSwitchRow(const QString& key, const QString& label);
    // fonts: each item's font in the list (and the row's own, for the chosen one); title: the list's.
    void addChoiceRow(const QString& key, const QString& label, const QStringList& items,
                      const QList<QFont>& fonts = {});
    void addSegmentRow(const QString& key, const QString& label, const QStringList& titles);
    void addStepperRow(const QString& key, const QString& label, int minimum, int maximum,
                       const QString& unit);
    void addNumberRow(const QString& key, const QString& label, int minimum, int maximum);
    void addLabelRow(const QString& key, const QString& label, bool selectable = false);

    void setRowVisible(const QString& key, bool visible);
    bool isRowVisible(const QString& key) const;
    // The label drawn in red (a state to notice, such as read-only).
    void setRowWarning(const QString& key, bool warning);
    bool rowWarning(const QString& key) const;
    // A sentence above a choice row's list.
    void setChoiceHint(const QString& key, const QString& hint);
    QStringList choiceItems(const QString& key) const;

    QWidget* row(const QString& key) const;
    // The row's control: KRFormSwitch, KRUpDownControl, QLineEdit, or the segments' container; none else.
    QWidget* control(const QString& key) const;
    // The list the last choice row pushed, while it exists.
    KRFormChoiceList* choiceList() const { return choiceList_; }
    // As a tap on the row: a switch turns over, a choice row pushes its list, a selectable row reports.
    void selectRow(const QString& key);

signals:
    void valueChanged(const QString& key, const QVariant& value);
    void rowSelected(const QString& key);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Row;
    friend class Row;
    enum class Kind { toggle, choice, segment, stepper, number, label };

    Row* addRow(Kind kind, const QString& key, const QString& label);
    Row* find(const QString& key) const;
    // The user changed a value.
    void userChanged(const QString& key, const QVariant& value);
    void showValue(Row& row);
    void updateSeparators();

    QWidget* content_;
    QVBoxLayout* layout_;
    QWidget* group_ = nullptr;
    QVariantMap values_;
    std::vector<Row*> rows_;
    std::vector<QWidget*> groups_;
    QPointer<KRFormChoiceList> choiceList_;
};

} // namespace kr
