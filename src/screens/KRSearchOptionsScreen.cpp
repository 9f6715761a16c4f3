/*
 * Offers the search screen's four options as checkboxes, each set from the screen's options at
 * construction. Any toggle calls apply. apply reads all four boxes and hands them to the search
 * screen in one call, so the screen always gets a complete set of options and never a single
 * changed flag.
 */
#include "screens/KRSearchOptionsScreen.h"

#include "foundation/KRLocalizedStrings.h"
#include "screens/KRNavigationStack.h"
#include "screens/KRSearchScreen.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace kr {

KRSearchOptionsScreen::KRSearchOptionsScreen(KRSearchScreen& searchScreen, QWidget* parent)
    : QWidget(parent), searchScreen_(searchScreen) {
    setObjectName("searchOptionsScreen");
    setWindowTitle(QString::fromStdString(KRLocalizedString("searchSettings.title")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(0);
    const KRSearchOptions options = searchScreen.options();
    // The lambda captures layout by reference, so it must run before the constructor returns. Each
    // box's object name lets other code find it.
    const auto add = [&](const char* name, std::string_view key, bool on) {
        auto* box = new QCheckBox(QString::fromStdString(KRLocalizedString(key)), this);
        box->setObjectName(name);
        box->setChecked(on);
        // Each row is at least a touch target high.
        box->setMinimumHeight(KRNavigationStack::kMinimumTouchSize);
        box->setLayoutDirection(Qt::RightToLeft); // the label at the left, the switch at the right
        layout->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &KRSearchOptionsScreen::apply);
        return box;
    };
    wholeWords_ = add("wholeWords", "searchSettings.wholeWords", options.wholeWords);
    caseSensitive_ = add("caseSensitive", "searchSettings.caseSensitive", options.caseSensitive);
    diacriticSensitive_ =
        add("diacriticSensitive", "searchSettings.diacriticSensitive", options.diacriticSensitive);
    regularExpression_ =
        add("regularExpression", "searchSettings.regularExpression", options.regularExpression);
    layout->addStretch();
}

void KRSearchOptionsScreen::apply() {
    // The braced initializer is positional: its order must follow KRSearchOptions, or a switch
    // would set the wrong option.
    searchScreen_.setOptions({wholeWords_->isChecked(), caseSensitive_->isChecked(),
                              diacriticSensitive_->isChecked(), regularExpression_->isChecked()});
}

} // namespace kr
