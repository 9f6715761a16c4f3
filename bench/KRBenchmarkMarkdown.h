#pragma once

// The Markdown document the preview benchmarks share, deterministic, so that their figures compare.

#include <cstddef>
#include <random>
#include <string>

namespace kr::bench {

inline constexpr size_t kMarkdownSize = 1u << 20;

// About kMarkdownSize bytes of headings, paragraphs with emphasis, code and links, lists, code blocks,
// quotes and tables, under a "%" title block.
inline std::string sampleMarkdown() {
    const char* words[] = {"preview",  "*page*", "`code`",   "file",   "[link](other.md)",
                           "**bold**", "text",   "Markdown", "folder", "editor"};
    std::mt19937 random(16);
    auto sentence = [&] {
        std::string text;
        const int count = 6 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            if (i) text += ' ';
            text += words[random() % 10];
        }
        return text + ".";
    };
    std::string text = "% A large document\n\n";
    for (int section = 1; text.size() < kMarkdownSize; ++section) {
        text += "## Section " + std::to_string(section) + "\n\n";
        text += sentence() + " " + sentence() + " " + sentence() + "\n\n";
        text += "- " + sentence() + "\n- " + sentence() + "\n  1. " + sentence() + "\n\n";
        text += "    int main(void) { return " + std::to_string(section) + "; }\n\n";
        text += "> " + sentence() + "\n\n";
        text += "| name | value |\n|------|-------|\n| a | " + std::to_string(section) + " |\n\n";
    }
    return text;
}

} // namespace kr::bench
