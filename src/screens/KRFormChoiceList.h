#pragma once

#include <QFont>
#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;

namespace kr {

// A screen listing the items of one choice, the current one with a check mark: the list a form's choice
// row pushes, and the base of the grammar chooser. A tap reports the item (chosen); the owner decides
// whether it becomes current, so a choice that is refused keeps its check mark where it was. Lists longer
// than kFilterThreshold get a filter field above them.
class KRFormChoiceList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFilterThreshold = 20;
    static constexpr int kRowHeight = 44;

    // fonts: each item's font (empty: the screen's font for all).
    KRFormChoiceList(const QString& title, const QStringList& items, int current,
                     const QList<QFont>& fonts = {}, QWidget* parent = nullptr);

    int currentIndex() const { return current_; }
    // Moves the check mark (none for an index outside the list).
    void setCurrentIndex(int index);
    // A line above the list saying what a choice does.
    void setHint(const QString& hint);

    QListWidget* listWidget() const { return list_; }
    // None for a short list.
    QLineEdit* filterField() const { return filter_; }
    // Shows only the items containing text, ignoring case.
    void setFilterText(const QString& text);
    // The items shown, by index, after filtering.
    QList<int> visibleIndexes() const;
    // As a tap on the item at index.
    void choose(int index);

signals:
    void chosen(int index);

protected:
    // Replaces the items (a long list gains the filter field); the check mark goes.
    void setItems(const QStringList& items, const QList<QFont>& fonts = {});
    void showEvent(QShowEvent* event) override;

private:
    void scrollToCurrent();

    QListWidget* list_;
    QLineEdit* filter_ = nullptr;
    QLabel* hint_;
    int current_ = -1;
};

} // namespace kr
