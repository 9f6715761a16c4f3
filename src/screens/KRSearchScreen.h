#pragma once

#include "editing/KRCodeEditorSearchResult.h"
#include "editing/KRSearchOptions.h"
#include "foundation/KRError.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kr {

class KRCodeEditorContentModel;
class KRCodeEditorView;
class KRSearchResultList;

// The search screen: the user's front end to the editor's search and replace. Typing searches live (0.2 s
// after the last keystroke, 0.5 s with a regular expression) and shows the number of results and a
// picture of the editor around each; tapping one goes back to the editor and flashes it there. In replace
// mode each result has a Replace button and the screen a Replace All. The four options start off; the
// Options action in the bar opens their screen. An expression that does not compile shows why and
// changes nothing.
class KRSearchScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLiveSearchDelayMs = 200;
    static constexpr int kRegularExpressionDelayMs = 500;
    static constexpr int kPreferredWidth = 320;

    explicit KRSearchScreen(KRCodeEditorView& editor, QWidget* parent = nullptr);
    ~KRSearchScreen() override;

    // Runs the search with the field's text (unescaped) and the options, and refreshes the list.
    void doSearch();
    // Empties the search field and searches (which clears the results).
    void clearSearch();

    KRSearchOptions options() const { return options_; }
    // Takes the options and searches at once.
    void setOptions(KRSearchOptions options);
    bool isInReplaceMode() const { return replaceMode_; }
    void setReplaceMode(bool replaceMode);

    // Replaces one result with the replace field's text (a template with a regular expression).
    void replaceResultAtRow(int row);
    // Replaces every result, as one undo step.
    void replaceAll();
    // Goes back to the editor and flashes the result there.
    void selectResultAtRow(int row);
    // Inserts text typed by an extra-keys row into one of the two fields.
    void insertText(const QString& text, QLineEdit* field);

    QLineEdit* searchField() const { return searchField_; }
    QLineEdit* replaceField() const { return replaceField_; }
    KRSearchResultList* resultList() const { return list_; }
    QPushButton* replaceAllButton() const { return replaceAllButton_; }
    // The result count or, after a failed search, its reason.
    QLabel* statusLabel() const { return statusLabel_; }
    const std::optional<KRError>& searchError() const { return searchError_; }
    bool searchPending() const { return liveSearch_.isActive(); }

    // Width 320; height the controls plus one row per result.
    QSize sizeHint() const override;

signals:
    // The text changed through a replacement (the editor screen refreshes its undo button).
    void textReplaced();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    KRCodeEditorContentModel& model() const;
    void scheduleSearch();
    void showOptions();
    int controlsHeight() const;

    KRCodeEditorView& editor_;
    KRSearchOptions options_{false, false, false, false};
    bool replaceMode_ = false;
    std::optional<KRError> searchError_;
    // Results found per turn of the event loop after a search (a few milliseconds' work).
    static constexpr size_t kResultsPerPiece = 32768;
    QTimer liveSearch_;
    QTimer fillResults_;
    QToolButton* findModeButton_;
    QToolButton* replaceModeButton_;
    QLineEdit* searchField_;
    QLineEdit* replaceField_;
    QLabel* statusLabel_;
    KRSearchResultList* list_;
    QWidget* replaceBar_;
    QPushButton* replaceAllButton_;
};

} // namespace kr
