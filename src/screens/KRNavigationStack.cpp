#include "screens/KRNavigationStack.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kr {

namespace {

constexpr const char* kKeptWhenPopped = "KRNavigationStackKeptWhenPopped";

// A bar button stays flat while hovered or focused, as on a touch screen, where a pointer resting over
// it (or Qt's idea of one) means nothing; only a press shows.
class KRFlatBarButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void initStyleOption(QStyleOptionToolButton* option) const override {
        QToolButton::initStyleOption(option);
        option->state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);
    }
};

QToolButton* barButton(QWidget* parent) {
    auto* button = new KRFlatBarButton(parent);
    button->setAutoRaise(true);
    button->setMinimumSize(KRNavigationStack::kMinimumTouchSize, KRNavigationStack::kMinimumTouchSize);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

KRNavigationStack::KRNavigationStack(QWidget* parent) : QWidget(parent) {
    bar_ = new QWidget(this);
    bar_->setObjectName("navigationBar");
    bar_->setMinimumHeight(kMinimumTouchSize);
    auto* barLayout = new QHBoxLayout(bar_);
    barLayout->setContentsMargins(4, 0, 4, 0);
    barLayout->setSpacing(2);
    backButton_ = barButton(bar_);
    backButton_->setObjectName("backButton");
    titleButton_ = barButton(bar_);
    titleButton_->setObjectName("titleButton");
    QFont titleFont = titleButton_->font();
    titleFont.setBold(true);
    titleButton_->setFont(titleFont);
    // The title takes what the back button and the actions leave, and its text is cut to fit that.
    titleButton_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleButton_->installEventFilter(this);
    bar_->installEventFilter(this);
    actionsLayout_ = new QHBoxLayout;
    actionsLayout_->setSpacing(2);
    barLayout->addWidget(backButton_);
    barLayout->addWidget(titleButton_, 1);
    barLayout->addLayout(actionsLayout_);

    pages_ = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar_);
    layout->addWidget(pages_, 1);

    connect(backButton_, &QToolButton::clicked, this, [this] { pop(); });
    connect(titleButton_, &QToolButton::clicked, this, [this] {
        if (QWidget* top = topScreen()) emit titleClicked(top);
    });
    refreshBar();
}

KRNavigationStack::~KRNavigationStack() {
    for (QWidget* screen : screens_)
        screen->removeEventFilter(this);
}

KRNavigationStack* KRNavigationStack::of(const QWidget* widget) {
    for (QWidget* parent = widget ? widget->parentWidget() : nullptr; parent; parent = parent->parentWidget())
        if (auto* stack = qobject_cast<KRNavigationStack*>(parent)) return stack;
    return nullptr;
}

void KRNavigationStack::setKeptWhenPopped(QWidget* screen, bool kept) {
    screen->setProperty(kKeptWhenPopped, kept);
}

bool KRNavigationStack::isKeptWhenPopped(const QWidget* screen) {
    return screen->property(kKeptWhenPopped).toBool();
}

bool KRNavigationStack::contains(const QWidget* screen) const {
    return std::find(screens_.begin(), screens_.end(), screen) != screens_.end();
}

void KRNavigationStack::push(QWidget* screen) {
    if (!screen || contains(screen)) return;
    screens_.push_back(screen);
    pages_->addWidget(screen);
    pages_->setCurrentWidget(screen);
    screen->installEventFilter(this);
    refreshBar();
    emit screenPushed(screen);
    emit topScreenChanged(screen);
}

bool KRNavigationStack::pop() {
    if (screens_.size() < 2) return false;
    QWidget* screen = screens_.back();
    // close() asks the screen; a screen with something to say (unsaved input) ignores the event and stays.
    if (!screen->close()) return false;
    screen->removeEventFilter(this);
    screens_.pop_back();
    pages_->removeWidget(screen);
    pages_->setCurrentWidget(screens_.back());
    refreshBar();
    emit screenPopped(screen);
    // A kept screen stays a hidden child of the pages, so the stack still deletes it in the end.
    if (isKeptWhenPopped(screen))
        screen->hide();
    else
        screen->deleteLater();
    emit topScreenChanged(screens_.back());
    return true;
}

bool KRNavigationStack::popTo(QWidget* screen) {
    while (!screens_.empty() && screens_.back() != screen)
        if (!pop()) return false;
    return !screens_.empty();
}

QWidget* KRNavigationStack::topScreen() const {
    return screens_.empty() ? nullptr : screens_.back();
}

void KRNavigationStack::setBarHidden(bool hidden) {
    bar_->setHidden(hidden);
}

bool KRNavigationStack::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == bar_ || watched == titleButton_) && event->type() == QEvent::Resize) fitBarTexts();
    if (watched == topScreen()) {
        switch (event->type()) {
        case QEvent::WindowTitleChange:
            refreshBar();
            break;
        case QEvent::ActionAdded:
        case QEvent::ActionRemoved:
        case QEvent::ActionChanged:
            // Later, not now: the action is walking its list of widgets while it sends this, and making
            // the bar's buttons again adds to that list under its feet.
            if (!barRefreshQueued_) {
                barRefreshQueued_ = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        barRefreshQueued_ = false;
                        refreshBar();
                    },
                    Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void KRNavigationStack::refreshBar() {
    QWidget* top = topScreen();
    titleText_ = top ? top->windowTitle() : QString();
    const bool canGoBack = screens_.size() > 1;
    backButton_->setVisible(canGoBack);
    if (canGoBack) {
        const QString previous = screens_[screens_.size() - 2]->windowTitle();
        backTitle_ = previous.isEmpty() ? tr("Back") : previous;
        backButton_->setToolTip(tr("Back"));
    }
    fitBarTexts();
    while (QLayoutItem* item = actionsLayout_->takeAt(0)) {
        // Later: the button may be the one whose click is running now.
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    if (!top) return;
    for (QAction* action : top->actions()) {
        auto* button = barButton(bar_);
        button->setDefaultAction(action);
        button->setToolButtonStyle(action->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
        actionsLayout_->addWidget(button);
        button->show();
    }
}

void KRNavigationStack::fitBarTexts() {
    // Text room inside a button: its frame and padding take the rest.
    constexpr int kPadding = 16;
    if (!backButton_->isHidden()) {
        const QString whole = QStringLiteral("‹ ") + backTitle_;
        const int room = std::max(kMinimumTouchSize * 2, bar_->width() * 35 / 100) - kPadding;
        const bool fits = bar_->width() <= 0 || backButton_->fontMetrics().horizontalAdvance(whole) <= room;
        backButton_->setText(fits ? whole : QStringLiteral("‹ ") + tr("Back"));
    }
    const int room = titleButton_->width() - kPadding;
    titleButton_->setText(room > 0 ? titleButton_->fontMetrics().elidedText(titleText_, Qt::ElideMiddle, room)
                                   : titleText_);
}

} // namespace kr
