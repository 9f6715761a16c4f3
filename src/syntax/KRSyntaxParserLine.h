#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

// The line being parsed in the two forms the parser needs: UTF-8 for Oniguruma, and the UTF-16 offsets of
// the document for everything it reports. Byte offsets (size_t) are only ever turned into line offsets
// (uint32_t, UTF-16 code units) here. The UTF-8 text is shared with the begin matches that outlive the line.
class KRSyntaxParserLine {
public:
    // Takes line up to its first zero code unit; a lone surrogate becomes U+FFFD and keeps its one unit, and
    // a final CR LF or CR becomes LF.
    void reset(std::u16string_view line);

    std::string_view text() const { return *text_; }
    std::shared_ptr<const std::string> sharedText() const { return text_; }
    size_t length() const { return text_->size(); }

    // The line offset of the character that starts at byteOffset.
    uint32_t lineOffset(size_t byteOffset) const {
        return ascii_ ? static_cast<uint32_t>(byteOffset) : lineOffsets_[byteOffset];
    }
    // The first character boundary at least units code units after byteOffset, or the end of the line.
    size_t advance(size_t byteOffset, uint32_t units) const;
    // The boundary after the character at byteOffset (the end of the line stays there).
    size_t nextCharacter(size_t byteOffset) const;

private:
    std::shared_ptr<std::string> text_ = std::make_shared<std::string>();
    bool ascii_ = true;
    // For every byte offset (and the end) the line offset of the character it lies in.
    std::vector<uint32_t> lineOffsets_;
    // For every line offset (and the end) the byte offset of the first character starting there or later.
    std::vector<uint32_t> byteOffsets_;
};

} // namespace kr
