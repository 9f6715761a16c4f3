#pragma once

#include <functional>
#include <string>

// Developer log lines: stderr by default, never shown to the user. Tests and embedders can install a
// sink to capture them.

namespace kr {

void KRLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

using KRLogSink = std::function<void(const std::string& line)>;

// Replaces the sink and returns the previous one; an empty sink restores stderr.
KRLogSink KRSetLogSink(KRLogSink sink);

} // namespace kr
