#pragma once

// Program-like texts the benchmarks share, deterministic, so that their figures compare.

#include "foundation/KRUTF8.h"

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace kr::bench {

// Functions with blocks, calls, strings, numbers and comments. Every line is a text of its own (its number
// is in it), as in real code: the parser answers a repeated line in the same state without searching,
// which would make the figures those of repeats.
inline std::string cLikeSource(uint32_t lines) {
    std::mt19937 random(3);
    const char* statements[] = {
        "    int count = compute(value, #);",
        "    if (count > #) return count; // done",
        "    printf(\"%d items #\\n\", count);",
        "    for (int i = 0; i < #; i++) total += weigh(i, 3.5);",
        "    /* a short note */ static const char *name# = \"box\";",
        "    while (ready()) { step#(); }",
    };
    std::string text;
    for (uint32_t line = 0; line < lines;) {
        text += "static int function" + std::to_string(line) + "(int value) {\n";
        ++line;
        for (int i = 0; i < 8 && line < lines; ++i, ++line) {
            const std::string_view statement = statements[random() % 6];
            const size_t mark = statement.find('#');
            text += statement.substr(0, mark);
            text += std::to_string(line);
            text += statement.substr(mark + 1);
            text += '\n';
        }
        text += "}\n";
        ++line;
    }
    return text;
}

inline std::u16string cLikeText(uint32_t lines) {
    return KRUTF8ToUTF16(cLikeSource(lines));
}

// Shaped like the SQLite amalgamation: a third of the lines in block comments that explain the functions
// below them, the rest code as above, about 32 bytes a line.
inline std::string amalgamationLikeSource(uint32_t lines) {
    const std::string code = cLikeSource(lines);
    std::string text;
    text.reserve(code.size() + lines * 16);
    uint32_t written = 0;
    size_t position = 0;
    while (written < lines && position < code.size()) {
        if (written % 30 == 0) {
            text += "/*\n** The routine below " + std::to_string(written) + " does its part of the work.\n";
            for (int i = 0; i < 7; ++i)
                text += "** It keeps the invariants of the tree " + std::to_string(i) + ".\n";
            text += "*/\n";
            written += 10;
            continue;
        }
        size_t end = code.find('\n', position);
        if (end == std::string::npos) break;
        text.append(code, position, end + 1 - position);
        position = end + 1;
        ++written;
    }
    return text;
}

} // namespace kr::bench
