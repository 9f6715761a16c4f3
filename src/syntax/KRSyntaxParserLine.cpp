#include "syntax/KRSyntaxParserLine.h"

#include "foundation/KRUTF8.h"

#include <algorithm>

namespace kr {

void KRSyntaxParserLine::reset(std::u16string_view line) {
    if (size_t zero = line.find(u'\0'); zero != std::u16string_view::npos) line = line.substr(0, zero);
    // Matching sees every line delimiter as LF, so that "$" and "\n" in expressions behave alike on lines
    // that end in CR LF or CR; the delimiter keeps its own length in line offsets.
    size_t content = line.size();
    if (line.ends_with(u"\r\n"))
        content -= 2;
    else if (line.ends_with(u'\r') || line.ends_with(u'\n'))
        content -= 1;
    const size_t delimiter = line.size() - content;
    line = line.substr(0, content);

    // Begin matches of regions still open hold the previous line's text; they keep it, this line gets its
    // own.
    if (text_.use_count() > 1) text_ = std::make_shared<std::string>();
    std::string& text = *text_;
    text.clear();
    lineOffsets_.clear();
    byteOffsets_.clear();
    ascii_ =
        delimiter < 2 && std::all_of(line.begin(), line.end(), [](char16_t unit) { return unit < 0x80; });
    if (ascii_) {
        text.assign(line.begin(), line.end());
        if (delimiter) text += '\n';
        return;
    }
    text.reserve(line.size() * 3 + 1);
    byteOffsets_.reserve(line.size() + delimiter + 1);
    for (size_t i = 0; i < line.size();) {
        char32_t codePoint = line[i];
        size_t units = 1;
        if (codePoint >= 0xD800 && codePoint < 0xDC00 && i + 1 < line.size() && line[i + 1] >= 0xDC00 &&
            line[i + 1] < 0xE000) {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (line[i + 1] - 0xDC00);
            units = 2;
        }
        const size_t before = text.size();
        KRAppendUTF8(text, codePoint); // a lone surrogate comes out as U+FFFD
        lineOffsets_.insert(lineOffsets_.end(), text.size() - before, static_cast<uint32_t>(i));
        byteOffsets_.insert(byteOffsets_.end(), units, static_cast<uint32_t>(before));
        // The second unit of a pair is no boundary: it leads to the next character.
        if (units == 2) byteOffsets_.back() = static_cast<uint32_t>(text.size());
        i += units;
    }
    if (delimiter) {
        lineOffsets_.push_back(static_cast<uint32_t>(line.size()));
        byteOffsets_.push_back(static_cast<uint32_t>(text.size()));
        text += '\n';
        // The LF of a CR LF lies inside the one character that stands for both.
        if (delimiter == 2) byteOffsets_.push_back(static_cast<uint32_t>(text.size()));
    }
    lineOffsets_.push_back(static_cast<uint32_t>(line.size() + delimiter));
    byteOffsets_.push_back(static_cast<uint32_t>(text.size()));
}

size_t KRSyntaxParserLine::advance(size_t byteOffset, uint32_t units) const {
    if (ascii_) return std::min(length(), byteOffset + units);
    const size_t target = size_t(lineOffsets_[byteOffset]) + units;
    return target >= byteOffsets_.size() ? length() : byteOffsets_[target];
}

size_t KRSyntaxParserLine::nextCharacter(size_t byteOffset) const {
    return byteOffset >= length() ? length() : advance(byteOffset, 1);
}

} // namespace kr
