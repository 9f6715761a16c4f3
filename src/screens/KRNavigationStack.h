#pragma once

#include <QWidget>

#include <vector>

class QLabel;
class QStackedWidget;
class QToolButton;
class QHBoxLayout;

namespace kr {

// The application's navigation: screens pushed and popped, one shown at a time under a bar with a back
// button, the screen's title and the screen's own actions (its QWidget::actions(), shown as buttons at
// the bar's right). A screen decides whether it may go: pop() closes it first, and a screen that ignores
// its close event stays. The stack owns its screens; a popped screen is deleted unless it is kept when popped
// (then it stays the stack's, hidden, and can be pushed again).
class KRNavigationStack : public QWidget {
    Q_OBJECT
public:
    // Touch targets of the bar are at least this many logical pixels on a side.
    static constexpr int kMinimumTouchSize = 44;

    explicit KRNavigationStack(QWidget* parent = nullptr);
    ~KRNavigationStack() override;

    // The stack a widget is shown in (the nearest one among its ancestors), or none.
    static KRNavigationStack* of(const QWidget* widget);

    void push(QWidget* screen);
    // A screen kept when popped survives with its state (the editor screen and its open document).
    static void setKeptWhenPopped(QWidget* screen, bool kept);
    static bool isKeptWhenPopped(const QWidget* screen);
    bool contains(const QWidget* screen) const;
    // Closes and removes the top screen (never the last one); false when it refused or was the root.
    bool pop();
    // Pops until screen is on top; false when a screen on the way refused.
    bool popTo(QWidget* screen);
    QWidget* topScreen() const;
    int count() const { return static_cast<int>(screens_.size()); }
    QWidget* screenAt(int index) const { return screens_.at(static_cast<size_t>(index)); }

    // Hides or shows the bar (a screen that draws its own, a full-screen preview).
    void setBarHidden(bool hidden);
    QWidget* bar() const { return bar_; }

signals:
    void screenPushed(QWidget* screen);
    // The screen is already removed and, unless kept, will be deleted when the event loop next runs.
    void screenPopped(QWidget* screen);
    void topScreenChanged(QWidget* screen);
    // The title was tapped (the editor screen answers with the recent files).
    void titleClicked(QWidget* screen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshBar();
    // A long back title gives way to "Back" and a long title is cut in the middle, so neither squeezes the
    // other off the bar.
    void fitBarTexts();
    bool barRefreshQueued_ = false;

    std::vector<QWidget*> screens_;
    QWidget* bar_;
    QToolButton* backButton_;
    QToolButton* titleButton_;
    // The whole texts; the buttons show them cut to the room they have.
    QString titleText_;
    QString backTitle_;
    QHBoxLayout* actionsLayout_;
    QStackedWidget* pages_;
};

} // namespace kr
