#pragma once

#include "editing/KRDelayedCallScheduler.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kr {

// The editor's undo manager. An inverse operation is registered after every edit; everything registered
// while one event of the main loop is handled forms one step (the group closes on the next pass of the
// loop, through a delayed call), or what lies between an explicit beginUndoGrouping and
// endUndoGrouping. Undoing a step runs its inverses in reverse order; what they register while undoing
// becomes the redo step, and what is registered while redoing becomes the undo step again. A new step
// clears the redo steps. At most levelsOfUndo steps are kept, the oldest going first.
//
// Action names are keys of the strings table ("undo.insertText"); the view localizes them for menus.
class KRUndoStack {
public:
    explicit KRUndoStack(KRDelayedCallScheduler& scheduler, uint32_t levelsOfUndo = 100);
    ~KRUndoStack();
    KRUndoStack(const KRUndoStack&) = delete;
    KRUndoStack& operator=(const KRUndoStack&) = delete;

    // Adds an inverse to the open step (opening one when none is open). Ignored while registration is
    // off.
    void registerUndo(std::function<void()> inverse);
    // Names the open step (or, while undoing or redoing, the step being built).
    void setActionName(std::string name);

    void beginUndoGrouping();
    void endUndoGrouping();
    // Ends the group the current event opened; the delayed call does this on the next pass of the loop.
    void closeEventGroup();

    bool canUndo() const;
    bool canRedo() const;
    // Closes an open group, then undoes the last step; nothing when there is none.
    void undo();
    void redo();
    bool isUndoing() const { return undoing_; }
    bool isRedoing() const { return redoing_; }

    std::optional<std::string> undoActionName() const;
    std::optional<std::string> redoActionName() const;

    void removeAllActions();
    // Nested: registration is on again after as many enables as disables.
    void disableUndoRegistration();
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return disabled_ == 0; }

    uint32_t levelsOfUndo() const { return levels_; }
    size_t undoCount() const { return undoSteps_.size() + (open_ && !open_->inverses.empty() ? 1 : 0); }
    size_t redoCount() const { return redoSteps_.size(); }

private:
    struct Step {
        std::vector<std::function<void()>> inverses;
        std::string actionName;
    };

    void closeOpenGroup();
    void push(std::deque<Step>& steps, Step step);
    void run(Step step, bool undoing);

    const uint32_t levels_;
    std::unique_ptr<KRDelayedCall> closeGroupCall_;
    std::deque<Step> undoSteps_; // most recent last
    std::deque<Step> redoSteps_;
    std::optional<Step> open_;
    uint32_t explicitDepth_ = 0;
    uint32_t disabled_ = 0;
    bool undoing_ = false;
    bool redoing_ = false;
    std::optional<Step> building_; // the inverse step registered while undoing or redoing
};

} // namespace kr
