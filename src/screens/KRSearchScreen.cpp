/*
 * Lets the user search and replace in one editor's text through its content model. Each search
 * unescapes the field's text, asks the model for results, reloads the result list and updates the
 * status label. A single-shot timer delays the search while the user types. A zero-interval timer
 * then fills in the remaining results in pieces. The replace actions change the model and search
 * again, so rows and counts always match the current text. Hiding the screen completes every
 * result, and showing it searches again.
 */
#include "screens/KRSearchScreen.h"

#include "editing/KRCodeEditorContentModel.h"
#include "editing/KRSearchEscapes.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "foundation/KRLocalizedStrings.h"
#include "screens/KRNavigationStack.h"
#include "screens/KRRangeHighlight.h"
#include "screens/KRSearchOptionsScreen.h"
#include "screens/KRSearchResultList.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kr {

namespace {

// Every field and button is at least as tall as the navigation stack's minimum touch size, which
// also sets the heights used in controlsHeight.
constexpr int kControlHeight = KRNavigationStack::kMinimumTouchSize;
constexpr int kMargin = 8;

QString localized(std::string_view key) {
    return QString::fromStdString(KRLocalizedString(key));
}

// A clearable line edit whose placeholder is looked up by key; object names let tests and styles
// find the field.
QLineEdit* makeField(const char* name, std::string_view placeholderKey, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(localized(placeholderKey));
    field->setClearButtonEnabled(true);
    field->setMinimumHeight(kControlHeight);
    return field;
}

// Expanding horizontally makes the two checkable segments share the row's width equally.
QToolButton* makeModeButton(const char* name, std::string_view titleKey, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(localized(titleKey));
    button->setCheckable(true);
    button->setMinimumHeight(kControlHeight);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace

// Builds the controls column, the result list and the Replace All bar. Then it wires the timers
// and signals; nothing is searched until the screen is shown.
KRSearchScreen::KRSearchScreen(KRCodeEditorView& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName("searchScreen");
    setWindowTitle(localized("search.mode.find"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kMargin, 0, 0);
    layout->setSpacing(6);
    auto* controls = new QVBoxLayout;
    controls->setContentsMargins(kMargin, 0, kMargin, 0);
    controls->setSpacing(6);
    layout->addLayout(controls);

    // Find / Find & Replace, one segment always on.
    auto* modes = new QHBoxLayout;
    modes->setSpacing(0);
    // The find button is checked before the toggled connection exists. Only user or setReplaceMode
    // toggles of the replace button reach setReplaceMode.
    findModeButton_ = makeModeButton("findMode", "search.mode.find", this);
    replaceModeButton_ = makeModeButton("replaceMode", "search.mode.findReplace", this);
    // In an exclusive group, checking one segment unchecks the other, so replaceModeButton_'s
    // toggled fires for both directions of a switch.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(findModeButton_);
    group->addButton(replaceModeButton_);
    findModeButton_->setChecked(true);
    modes->addWidget(findModeButton_);
    modes->addWidget(replaceModeButton_);
    controls->addLayout(modes);
    connect(replaceModeButton_, &QToolButton::toggled, this, [this](bool on) { setReplaceMode(on); });

    searchField_ = makeField("searchField", "search.placeholder", this);
    controls->addWidget(searchField_);
    replaceField_ = makeField("replaceField", "search.replace.placeholder", this);
    replaceField_->hide();
    controls->addWidget(replaceField_);

    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName("searchStatus");
    statusLabel_->setWordWrap(true);
    statusLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    controls->addWidget(statusLabel_);

    // Stays hidden until a search yields at least one result; doSearch shows or hides it by count.
    list_ = new KRSearchResultList(editor, this);
    list_->hide();
    layout->addWidget(list_, 1);
    // A zero-factor stretch below the list keeps the controls at the top when the list is hidden.
    layout->addStretch(0);

    replaceBar_ = new QWidget(this);
    auto* barLayout = new QHBoxLayout(replaceBar_);
    barLayout->setContentsMargins(kMargin, 4, kMargin, 4);
    barLayout->addStretch();
    replaceAllButton_ = new QPushButton(localized("search.replaceAllButton.title"), replaceBar_);
    replaceAllButton_->setObjectName("replaceAllButton");
    replaceAllButton_->setMinimumHeight(kControlHeight);
    // Enabled only by doSearch when there are results, so Replace All is never offered for an
    // empty list.
    replaceAllButton_->setEnabled(false);
    barLayout->addWidget(replaceAllButton_);
    replaceBar_->hide();
    layout->addWidget(replaceBar_);

    auto* options = new QAction(localized("searchSettings.title"), this);
    options->setObjectName("searchOptionsAction");
    addAction(options);
    connect(options, &QAction::triggered, this, &KRSearchScreen::showOptions);

    // An interval of zero runs one piece per pass of the event loop. It stops itself once the
    // model reports nothing left to fill.
    fillResults_.setInterval(0);
    connect(&fillResults_, &QTimer::timeout, this, [this] {
        if (!model().fillSearchResults(kResultsPerPiece)) fillResults_.stop();
    });
    // Single-shot, and start() restarts it. Each keystroke pushes the search back, and only a
    // pause as long as the delay runs it.
    liveSearch_.setSingleShot(true);
    connect(&liveSearch_, &QTimer::timeout, this, &KRSearchScreen::doSearch);
    connect(searchField_, &QLineEdit::textChanged, this, &KRSearchScreen::scheduleSearch);
    // Return searches at once; doSearch stops the pending live search so it does not run a second
    // time.
    connect(searchField_, &QLineEdit::returnPressed, this, &KRSearchScreen::doSearch);
    connect(replaceAllButton_, &QPushButton::clicked, this, &KRSearchScreen::replaceAll);
    connect(list_, &KRSearchResultList::resultSelected, this, &KRSearchScreen::selectResultAtRow);
    connect(list_, &KRSearchResultList::replaceRequested, this, &KRSearchScreen::replaceResultAtRow);
}

KRSearchScreen::~KRSearchScreen() = default;

// Fetched through the editor's content view on each call rather than kept, so it is always the
// view's current model.
KRCodeEditorContentModel& KRSearchScreen::model() const {
    return editor_.editorContentView()->model();
}

void KRSearchScreen::scheduleSearch() {
    // The delay is read when each keystroke arrives. Toggling the regular-expression option
    // changes only later delays.
    liveSearch_.start(options_.regularExpression ? kRegularExpressionDelayMs : kLiveSearchDelayMs);
}

// A failed search still reloads the list and sets the count. The status label shows the error
// description instead of the count.
void KRSearchScreen::doSearch() {
    liveSearch_.stop();
    const std::u16string query = KRSearchEscapes::stringByUnescapingCharacters(
        searchField_->text().toStdU16String(), options_.regularExpression);
    KRError error;
    const bool found = model().searchForString(query, options_, error);
    // The list must reload before count() is read below; the count is what the model has found so
    // far.
    list_->reloadResults();
    // The results after the first piece are found in pieces while nothing else waits.
    fillResults_.start();
    const int count = list_->count();
    // For example, with three results the list shows and Replace All is enabled; with none, both
    // go away.
    list_->setVisible(count > 0);
    replaceAllButton_->setEnabled(count > 0);
    if (!found) {
        // Nothing changed in the text; the reason is shown where the count would be.
        searchError_ = error;
        statusLabel_->setStyleSheet("color: #c0392b;");
        statusLabel_->setText(QString::fromStdString(error.description));
    } else {
        searchError_.reset();
        statusLabel_->setStyleSheet(QString());
        if (query.empty())
            statusLabel_->clear();
        else if (count == 0)
            statusLabel_->setText(localized("search.resultCount.none"));
        else if (count == 1)
            statusLabel_->setText(localized("search.resultCount.one"));
        else
            statusLabel_->setText(
                QString::fromStdString(KRLocalizedFormat("search.resultCount", {std::to_string(count)})));
    }
    // sizeHint depends on the result count, so the layout is asked to measure again after every
    // search.
    updateGeometry();
}

void KRSearchScreen::clearSearch() {
    searchField_->clear();
    doSearch();
}

void KRSearchScreen::setOptions(KRSearchOptions options) {
    options_ = options;
    doSearch();
}

// Called both by the replace button's toggled signal and directly.
void KRSearchScreen::setReplaceMode(bool replaceMode) {
    replaceMode_ = replaceMode;
    // The guard ends the recursion. Checking the other segment fires toggled and calls this again
    // with the same value, and then the states already agree.
    if (replaceModeButton_->isChecked() != replaceMode) {
        (replaceMode ? replaceModeButton_ : findModeButton_)->setChecked(true);
    }
    replaceField_->setVisible(replaceMode);
    replaceBar_->setVisible(replaceMode);
    list_->setReplaceMode(replaceMode);
    setWindowTitle(localized(replaceMode ? "search.mode.findReplace" : "search.mode.find"));
    updateGeometry();
}

// Out-of-range rows are ignored, so a stale row from a list that has just been reloaded does
// nothing.
void KRSearchScreen::replaceResultAtRow(int row) {
    if (row < 0 || row >= list_->count()) return;
    const KRCodeEditorSearchResult result = list_->resultAtRow(row);
    std::u16string replacement = replaceField_->text().toStdU16String();
    // With a regular expression the template parser reads the backslashes itself.
    if (!options_.regularExpression)
        replacement = KRSearchEscapes::stringByUnescapingCharacters(replacement, false);
    // For example, text of 100 characters, a found range of 5 and a replacement that expands to 4
    // give 99 after replacing. inserted is 99 + 5 − 100 = 4.
    const uint32_t before = model().textLength();
    model().replaceSearchResult(result, replacement);
    // What the replacement became (a template's expansion) is measured in the text.
    const uint32_t inserted = model().textLength() + result.foundRange.length - before;
    // The search runs again before the highlight, so the list reflects the new text. The highlight
    // starts at the replaced result's old location.
    doSearch();
    KRRangeHighlight::highlightRange(editor_, {result.foundRange.location, inserted});
    emit textReplaced();
}

// The unescaping here passes the regular-expression option through, rather than skipping it as
// replaceResultAtRow does.
void KRSearchScreen::replaceAll() {
    if (list_->count() == 0) return;
    model().replaceAllWithText(KRSearchEscapes::stringByUnescapingCharacters(
        replaceField_->text().toStdU16String(), options_.regularExpression));
    doSearch();
    emit textReplaced();
}

void KRSearchScreen::selectResultAtRow(int row) {
    // The range is read before the screen leaves, because popping schedules this screen's
    // deletion.
    if (row < 0 || row >= list_->count()) return;
    const KRRange range = list_->resultAtRow(row).foundRange;
    searchField_->clearFocus();
    // Popping deletes this screen later; the editor stays.
    KRCodeEditorView& editor = editor_;
    if (KRNavigationStack* stack = KRNavigationStack::of(this); stack && stack->topScreen() == this)
        stack->pop();
    else
        hide();
    KRRangeHighlight::highlightRange(editor, range);
}

void KRSearchScreen::insertText(const QString& text, QLineEdit* field) {
    // Text is inserted only into this screen's own two fields; any other field pointer is ignored.
    if (field == searchField_ || field == replaceField_) field->insert(text);
}

QSize KRSearchScreen::sizeHint() const {
    // For example, ten results add 10 × 52 = 520 pixels below the controls.
    return QSize(kPreferredWidth, controlsHeight() + list_->count() * KRSearchResultList::kRowHeight);
}

int KRSearchScreen::controlsHeight() const {
    // Mode switch, search field and status, the replace field and the Replace All bar in replace mode.
    const int find = kMargin + 3 * (kControlHeight + 6);
    // Each control counts its height plus the layout spacing of 6. Replace mode adds two more
    // controls.
    return replaceMode_ ? find + 2 * (kControlHeight + 6) : find;
}

// The options screen is pushed when a navigation stack holds this screen. Otherwise it opens as a
// dialog that deletes itself on close.
void KRSearchScreen::showOptions() {
    auto* screen = new KRSearchOptionsScreen(*this);
    if (KRNavigationStack* stack = KRNavigationStack::of(this)) {
        stack->push(screen);
    } else {
        screen->setAttribute(Qt::WA_DeleteOnClose);
        screen->setWindowFlag(Qt::Dialog);
        screen->show();
    }
}

void KRSearchScreen::hideEvent(QHideEvent* event) {
    // The editor comes back with every result marked.
    fillResults_.stop();
    // Filling is stopped first, then the model finishes finding all remaining results at once
    // before the editor is seen again.
    model().completeSearchResults();
    QWidget::hideEvent(event);
}

void KRSearchScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Focus goes to the search field only when it is empty, so coming back to a previous query
    // does not raise the keyboard over its results.
    if (searchField_->text().isEmpty()) searchField_->setFocus();
    // Coming back after edits shows the results of the text as it is now.
    doSearch();
}

} // namespace kr
