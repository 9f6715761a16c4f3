#pragma once

#include "syntax/KRMatchResult.h"

#include <cstdint>
#include <string>

namespace kr {

// The state of one template expansion: the match it reads, the case conversion in force and the output.
struct KRReplaceStringParserState {
    // The template was converted into allocatedTemplateCharacters, which the state owns; otherwise the
    // caller's buffer is only borrowed.
    bool didAllocateTemplateCharacters = false;
    const KRMatchResult* matchResult = nullptr;
    // The current case direction; at most one is set.
    bool upperCase = false;
    bool lowerCase = false;
    // Convert only the next character (\u, \l).
    bool caseChar = false;
    // Convert everything until \E (\U, \L).
    bool caseText = false;
    std::u16string replacementText;
    uint32_t templateLength = 0;
    const char16_t* templateCharacters = nullptr;
    std::u16string allocatedTemplateCharacters;
};

} // namespace kr
