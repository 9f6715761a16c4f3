#pragma once

#include "editing/KRCodeEditorChange.h"
#include "foundation/KRNotificationCenter.h"

namespace kr {

class KRCodeEditorLayoutCache;
class KRTextDocument;

// The change bookkeeping: follows one document's line notifications between begin() and end() and
// gathers which lines the change inserted, removed and re-sized. A re-sized line's cached layout goes at
// once; shifting the rest of the cache is decided once the change is complete.
class KRCodeEditorChangeTracker {
public:
    KRCodeEditorChangeTracker(KRTextDocument& document, KRCodeEditorLayoutCache& layoutCache);

    void begin();
    KRCodeEditorChange end();

private:
    void didRemoveLine(const KRNotification& notification);
    void didInsertLine(const KRNotification& notification);
    void willChangeLineLength(const KRNotification& notification);

    KRCodeEditorLayoutCache& layoutCache_;
    KRCodeEditorChange change_;
    KRObserverToken rebuildObserver_;
    KRObserverToken removeObserver_;
    KRObserverToken insertObserver_;
    KRObserverToken lengthObserver_;
};

} // namespace kr
