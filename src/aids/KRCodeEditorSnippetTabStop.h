#pragma once

#include "document/KRIntegerArrayBase.h"

#include <cstdint>

namespace kr {

// One numbered field of a snippet: the interval of its first occurrence, the intervals that repeat its
// text, and what was written inside its placeholder (removed once the user types over the field).
struct KRCodeEditorSnippetTabStop {
    uint32_t intervalIndex = 0;
    KRUnsignedIntegerArray mirrorIntervalIndexes;
    KRUnsignedIntegerArray transformIndexes;      // into the snippet's transformations
    KRUnsignedIntegerArray childTabStopIndexes;   // field numbers first met inside the placeholder
    KRUnsignedIntegerArray childTransformIndexes; // transformations inside the placeholder
    KRUnsignedIntegerArray childMirrorIndexes;    // mirror intervals inside the placeholder
};

} // namespace kr
