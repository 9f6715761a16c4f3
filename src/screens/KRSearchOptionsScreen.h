#pragma once

#include <QWidget>

class QCheckBox;

namespace kr {

class KRSearchScreen;

// The four search options as switches, bound to the search screen's: each change searches again at once.
class KRSearchOptionsScreen : public QWidget {
    Q_OBJECT
public:
    explicit KRSearchOptionsScreen(KRSearchScreen& searchScreen, QWidget* parent = nullptr);

    QCheckBox* wholeWordsSwitch() const { return wholeWords_; }
    QCheckBox* caseSensitiveSwitch() const { return caseSensitive_; }
    QCheckBox* diacriticSensitiveSwitch() const { return diacriticSensitive_; }
    QCheckBox* regularExpressionSwitch() const { return regularExpression_; }

private:
    void apply();

    KRSearchScreen& searchScreen_;
    QCheckBox* wholeWords_;
    QCheckBox* caseSensitive_;
    QCheckBox* diacriticSensitive_;
    QCheckBox* regularExpression_;
};

} // namespace kr
