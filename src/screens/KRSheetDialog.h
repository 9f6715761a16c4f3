#pragma once

#include <QDialog>

class QDialogButtonBox;
class QPushButton;
class QVBoxLayout;

namespace kr {

// A form shown over a screen, as a phone presents one: it covers the whole window on a phone and is a
// centred sheet on a tablet or desktop. Subclasses put their rows into contentLayout(); the bar at the
// bottom holds "Abbrechen" and the subclass's done button, each at least 44 pixels high.
class KRSheetDialog : public QDialog {
    Q_OBJECT
public:
    explicit KRSheetDialog(QWidget* parent, const QString& title);

    QPushButton* doneButton() const { return done_; }

protected:
    QVBoxLayout* contentLayout() const { return content_; }
    void setDoneTitle(const QString& title);
    void showEvent(QShowEvent* event) override;

private:
    QVBoxLayout* content_;
    QPushButton* done_;
};

} // namespace kr
