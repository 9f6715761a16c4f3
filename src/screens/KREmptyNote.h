#pragma once

#include <QWidget>

class QLabel;

namespace kr {

// What a screen shows in place of an empty list or an editor without a file: a title and a line that says
// what to do, centred in the window's colours, so an empty place never looks broken.
class KREmptyNote : public QWidget {
    Q_OBJECT
public:
    KREmptyNote(const QString& title, const QString& hint, QWidget* parent = nullptr);

    QString title() const;
    QString hint() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void followPalette();

    QLabel* title_;
    QLabel* hint_;
};

} // namespace kr
