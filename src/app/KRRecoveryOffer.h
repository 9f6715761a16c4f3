#pragma once

#include "app/KRQuestion.h"

namespace kr {

class KRApplicationWindow;
class KRRecoveryStore;

// At start: text that did not reach its file last time (a killed process, a failed save) is offered back,
// the most recent first. Yes opens the file and puts the text in the editor, marked as changed, so the next
// save writes it (a file that is gone is made again, empty, to hold it); no removes the copy. A copy that
// equals its file is removed without asking. True when a file was opened with recovered text.
bool offerRecoveredText(KRApplicationWindow& window, KRRecoveryStore& store, const KRQuestion& ask);

} // namespace kr
