#pragma once

#include <QWidget>

class QToolButton;

namespace kr {

class KRUndoRedoControl;

// The editor screen's bottom bar: the undo/redo control, the buttons for the preview, search, the symbol
// list, the document settings and the settings, and Done, which ends editing (shown while the editor
// has the keyboard). It only reports taps; the editor screen's controls decide what they do.
class KREditorToolbar : public QWidget {
    Q_OBJECT
public:
    // The toolbar's buttons by their accessible names' keys.
    static constexpr const char* kPreviewKey = "file.preview";
    static constexpr const char* kSearchKey = "search.mode.find";
    static constexpr const char* kSymbolListKey = "symbollist.title";
    static constexpr const char* kDocumentSettingsKey = "documentsettings.title";
    static constexpr const char* kSettingsKey = "settings.title";

    explicit KREditorToolbar(QWidget* parent = nullptr);

    KRUndoRedoControl* undoRedoControl() const { return undoRedo_; }
    QToolButton* previewButton() const { return preview_; }
    QToolButton* searchButton() const { return search_; }
    QToolButton* symbolListButton() const { return symbolList_; }
    QToolButton* documentSettingsButton() const { return documentSettings_; }
    QToolButton* settingsButton() const { return settings_; }
    QToolButton* doneButton() const { return done_; }

    // The buttons that need an open file.
    void setFileButtonsEnabled(bool enabled);
    void setDoneVisible(bool visible);

signals:
    void previewRequested();
    void searchRequested();
    void symbolListRequested();
    void documentSettingsRequested();
    void settingsRequested();
    void doneRequested();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshIcons();

    KRUndoRedoControl* undoRedo_;
    QToolButton* preview_;
    QToolButton* search_;
    QToolButton* symbolList_;
    QToolButton* documentSettings_;
    QToolButton* settings_;
    QToolButton* done_;
};

} // namespace kr
