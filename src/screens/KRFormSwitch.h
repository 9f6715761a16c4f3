#pragma once

#include <QAbstractButton>

namespace kr {

// An on/off switch drawn by us as a phone's settings draw one: a pill in the palette's highlight colour
// when on and a muted one when off, with a round knob at the chosen end. Checkable; toggled reports a
// change. Its size is the drawn pill; the form row around it gives the 44-pixel touch target.
class KRFormSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit KRFormSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {51, 31}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kr
