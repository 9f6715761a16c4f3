#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace kr {

// The field where the user names a file or folder: a line edit and, under it, why the name typed cannot be
// a name (the files layer's rule and sentence), so a "/" or a NUL is refused with a message before Done.
class KRFileNameField : public QWidget {
    Q_OBJECT
public:
    explicit KRFileNameField(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setPlaceholderText(const QString& text);
    bool isValid() const { return valid_; }
    QLineEdit* lineEdit() const { return edit_; }
    // The sentence shown under the field; empty while the name is valid or empty.
    QString message() const;

signals:
    void validityChanged(bool valid);
    void textChanged(const QString& text);

private:
    void check();

    QLineEdit* edit_;
    QLabel* message_;
    bool valid_ = false;
};

} // namespace kr
