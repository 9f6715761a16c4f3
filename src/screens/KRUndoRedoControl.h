#pragma once

#include <QWidget>

class QToolButton;

namespace kr {

// Two momentary segments side by side, undo and redo, each enabled on its own. The toolbar shows it with
// 44-pixel segments, the extra-keys row with narrower ones.
class KRUndoRedoControl : public QWidget {
    Q_OBJECT
public:
    explicit KRUndoRedoControl(int segmentWidth, QWidget* parent = nullptr);

    void setUndoEnabled(bool enabled);
    void setRedoEnabled(bool enabled);
    bool isUndoEnabled() const;
    bool isRedoEnabled() const;
    QToolButton* undoButton() const { return undo_; }
    QToolButton* redoButton() const { return redo_; }

signals:
    // Segment 0 undoes, segment 1 redoes.
    void segmentClicked(int segment);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshIcons();

    QToolButton* undo_;
    QToolButton* redo_;
};

} // namespace kr
