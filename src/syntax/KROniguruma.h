#pragma once

#include <oniguruma.h>

namespace kr {

// Oniguruma's process-wide set-up for UTF-8, done once however many threads ask at the same time. Every
// user of the library calls it before compiling a pattern: the library's own lazy set-up is not safe
// against concurrent first use.
void KROnigurumaInitialize();

} // namespace kr
