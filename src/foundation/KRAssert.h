#pragma once

// Violated preconditions of the trees and lists are programming errors: they stop the program with
// "Invalid parameter not satisfying: <condition>". The check stays on in optimised builds, since
// continuing with a corrupted tree would lose the user's text later instead of failing now.

namespace kr {
[[noreturn]] void assertionFailed(const char* condition, const char* file, int line);
}

#define KR_ASSERT(condition, text)                                                                           \
    do {                                                                                                     \
        if (!(condition)) [[unlikely]]                                                                       \
            ::kr::assertionFailed(text, __FILE__, __LINE__);                                                 \
    } while (0)

// The usual form: the condition's own source text is the message.
#define KR_PRECONDITION(condition) KR_ASSERT(condition, #condition)
