/*
 * Keeps undo and redo history as two deques of steps, each step a list of inverse callbacks with
 * an action name. registerUndo gathers inverses into an open step. That step closes in one of two
 * ways: through a zero-delay call scheduled by the first registration of an event, or at the
 * outermost endUndoGrouping. Closing pushes the step onto the undo deque and clears redo. undo and
 * redo first close any open step, then run a popped step. While it runs, undoing_ or redoing_
 * sends new registrations into building_, which becomes the opposite step.
 */
#include "editing/KRUndoStack.h"

#include <utility>

namespace kr {

KRUndoStack::KRUndoStack(KRDelayedCallScheduler& scheduler, uint32_t levelsOfUndo)
    : levels_(levelsOfUndo), closeGroupCall_(scheduler.makeDelayedCall([this] { closeEventGroup(); })) {}

KRUndoStack::~KRUndoStack() = default;

void KRUndoStack::registerUndo(std::function<void()> inverse) {
    if (disabled_ > 0) return;
    // While a step runs, what its callbacks register goes into building_ instead of opening a
    // group, so closeOpenGroup never runs and the redo steps are not cleared.
    if (undoing_ || redoing_) {
        building_->inverses.push_back(std::move(inverse));
        return;
    }
    if (!open_) {
        open_.emplace();
        // Everything else this event registers joins the step; the next pass of the loop closes it.
        if (explicitDepth_ == 0) closeGroupCall_->schedule(std::chrono::milliseconds(0));
    }
    open_->inverses.push_back(std::move(inverse));
}

void KRUndoStack::setActionName(std::string name) {
    if (undoing_ || redoing_) {
        if (building_) building_->actionName = std::move(name);
    } else if (open_) {
        open_->actionName = std::move(name);
    }
}

void KRUndoStack::beginUndoGrouping() {
    // Only the outermost begin closes whatever is pending and opens a fresh step; nested begins
    // only raise the depth.
    if (explicitDepth_++ == 0) {
        closeOpenGroup();
        open_.emplace();
    }
}

void KRUndoStack::endUndoGrouping() {
    if (explicitDepth_ == 0) return;
    if (--explicitDepth_ == 0) closeOpenGroup();
}

void KRUndoStack::closeEventGroup() {
    if (explicitDepth_ == 0) closeOpenGroup();
}

void KRUndoStack::closeOpenGroup() {
    closeGroupCall_->cancel();
    if (!open_) return;
    Step step = std::move(*open_);
    open_.reset();
    // A step with no inverses leaves both deques untouched, so the redo history survives an empty
    // group.
    if (step.inverses.empty()) return;
    redoSteps_.clear();
    push(undoSteps_, std::move(step));
}

void KRUndoStack::push(std::deque<Step>& steps, Step step) {
    steps.push_back(std::move(step));
    // levels_ of 0 keeps every step; with 100, the 101st push drops the oldest.
    while (levels_ > 0 && steps.size() > levels_)
        steps.pop_front();
}

bool KRUndoStack::canUndo() const {
    return !undoSteps_.empty() || (open_ && !open_->inverses.empty());
}

bool KRUndoStack::canRedo() const {
    // A pending step with inverses will clear redo when it closes, so redo counts as unavailable
    // until then.
    return !redoSteps_.empty() && !(open_ && !open_->inverses.empty());
}

void KRUndoStack::run(Step step, bool undoing) {
    building_.emplace();
    building_->actionName = step.actionName;
    (undoing ? undoing_ : redoing_) = true;
    // Runs the callbacks in reverse so that the latest change of the step is reverted first.
    for (auto it = step.inverses.rbegin(); it != step.inverses.rend(); ++it)
        (*it)();
    (undoing ? undoing_ : redoing_) = false;
    Step inverse = std::move(*building_);
    building_.reset();
    if (inverse.inverses.empty()) return;
    push(undoing ? redoSteps_ : undoSteps_, std::move(inverse));
}

void KRUndoStack::undo() {
    if (undoing_ || redoing_) return;
    // Any explicit grouping still open is abandoned: with depth at 0, closeOpenGroup pushes the
    // pending step, and that step is the one undone.
    explicitDepth_ = 0;
    closeOpenGroup();
    if (undoSteps_.empty()) return;
    Step step = std::move(undoSteps_.back());
    undoSteps_.pop_back();
    run(std::move(step), true);
}

void KRUndoStack::redo() {
    if (undoing_ || redoing_) return;
    explicitDepth_ = 0;
    closeOpenGroup();
    if (redoSteps_.empty()) return;
    Step step = std::move(redoSteps_.back());
    redoSteps_.pop_back();
    run(std::move(step), false);
}

std::optional<std::string> KRUndoStack::undoActionName() const {
    if (open_ && !open_->inverses.empty()) return open_->actionName;
    if (undoSteps_.empty()) return std::nullopt;
    return undoSteps_.back().actionName;
}

std::optional<std::string> KRUndoStack::redoActionName() const {
    if (redoSteps_.empty()) return std::nullopt;
    return redoSteps_.back().actionName;
}

void KRUndoStack::removeAllActions() {
    closeGroupCall_->cancel();
    open_.reset();
    explicitDepth_ = 0;
    undoSteps_.clear();
    redoSteps_.clear();
}

void KRUndoStack::disableUndoRegistration() {
    ++disabled_;
}

void KRUndoStack::enableUndoRegistration() {
    if (disabled_ > 0) --disabled_;
}

} // namespace kr
