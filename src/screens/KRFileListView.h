#pragma once

#include <QListView>
#include <QTimer>

namespace kr {

// A list of file rows for fingers and mice: a tap (or click) chooses a row; a long press, the right button or
// the menu key asks for the row's actions. Rows are drawn by KRFileRowDelegate at one height, so a list of
// many thousand rows lays out at once.
class KRFileListView : public QListView {
    Q_OBJECT
public:
    // How long a finger rests on a row before its actions come.
    static constexpr int kLongPressMilliseconds = 500;

    explicit KRFileListView(QWidget* parent = nullptr);

signals:
    void rowChosen(int row);
    // globalPosition is where the menu should show.
    void actionsRequested(int row, QPoint globalPosition);

protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void longPressed();

    QTimer longPress_;
    QPoint pressPosition_;
    bool pressBecameLong_ = false;
};

} // namespace kr
