#include "document/KRTextStorage.h"

#include "foundation/KRAssert.h"

#include <algorithm>
#include <cstring>

namespace kr {

namespace {
// Slack kept after a whole-text assignment or a growth: enough that typing rarely reallocates, small
// enough not to double a large file's memory.
uint32_t slackFor(uint64_t length) {
    return static_cast<uint32_t>(std::clamp<uint64_t>(length / 16, 4096, 16u << 20));
}
// How far a gap grows at a time into room the buffer already has: the pages written become resident, so
// a large file's reserved room is taken as typing needs it; each step moves the text after the gap once,
// as a move of the gap there would.
constexpr uint64_t kGapStepInPlace = 1u << 16;
} // namespace

uint64_t KRTextStorage::capacityFor(uint64_t length) {
    return length + slackFor(length);
}

void KRTextStorage::assign(std::u16string_view text) {
    KR_ASSERT(text.size() <= kMaximumLength, "text.length <= KRTextStorageMaximumLength");
    uint32_t length = static_cast<uint32_t>(text.size());
    capacity_ = static_cast<uint32_t>(capacityFor(length));
    std::u16string buffer;
    buffer.reserve(capacity_);
    buffer.append(text);
    buffer.resize(capacity_);
    buffer_ = std::move(buffer);
    gapStart_ = length;
    gapEnd_ = capacity_;
}

void KRTextStorage::adopt(std::u16string&& text) {
    KR_ASSERT(text.size() <= kMaximumLength, "text.length <= KRTextStorageMaximumLength");
    // No gap yet: the string's spare capacity becomes one at the first insertion (reserveGap), so a file
    // that is only read never has its gap's pages written.
    buffer_ = std::move(text);
    capacity_ = static_cast<uint32_t>(buffer_.size());
    gapStart_ = capacity_;
    gapEnd_ = capacity_;
}

void KRTextStorage::moveGap(uint32_t location) {
    if (gapStart_ == gapEnd_) {
        gapStart_ = gapEnd_ = location;
    } else if (location < gapStart_) {
        uint32_t count = gapStart_ - location;
        std::memmove(&buffer_[gapEnd_ - count], &buffer_[location], count * sizeof(char16_t));
        gapStart_ -= count;
        gapEnd_ -= count;
    } else if (location > gapStart_) {
        uint32_t count = location - gapStart_;
        std::memmove(&buffer_[gapStart_], &buffer_[gapEnd_], count * sizeof(char16_t));
        gapStart_ += count;
        gapEnd_ += count;
    }
}

void KRTextStorage::reserveGap(uint32_t needed) {
    if (gapLength() >= needed) return;
    uint64_t length = this->length();
    KR_ASSERT(length + needed <= kMaximumLength, "text.length <= KRTextStorageMaximumLength");
    uint32_t after = capacity_ - gapEnd_;
    if (buffer_.capacity() >= length + needed) {
        // Room the string already has (an adopted text's): the gap grows into it where it is.
        const uint64_t wanted =
            length + needed + std::min<uint64_t>(slackFor(length + needed), kGapStepInPlace);
        const auto capacity =
            static_cast<uint32_t>(std::min<uint64_t>({buffer_.capacity(), wanted, kMaximumLength}));
        buffer_.resize(capacity);
        std::memmove(&buffer_[capacity - after], &buffer_[gapEnd_], after * sizeof(char16_t));
        gapEnd_ = capacity - after;
        capacity_ = capacity;
        return;
    }
    uint64_t newGap = needed + slackFor(length + needed);
    uint32_t capacity = static_cast<uint32_t>(length + newGap);
    std::u16string buffer;
    buffer.reserve(capacity);
    buffer.append(buffer_.data(), gapStart_);
    buffer.resize(capacity - after);
    buffer.append(buffer_.data() + gapEnd_, after);
    gapEnd_ = capacity - after;
    capacity_ = capacity;
    buffer_ = std::move(buffer);
}

void KRTextStorage::insert(uint32_t location, std::u16string_view text) {
    KR_ASSERT(location <= length(), "location <= [self length]");
    if (text.empty()) return;
    KR_ASSERT(text.size() <= kMaximumLength, "text.length <= KRTextStorageMaximumLength");
    moveGap(location);
    reserveGap(static_cast<uint32_t>(text.size()));
    std::copy(text.begin(), text.end(), buffer_.data() + gapStart_);
    gapStart_ += static_cast<uint32_t>(text.size());
}

void KRTextStorage::erase(uint32_t location, uint32_t length) {
    KR_ASSERT(location <= this->length() && length <= this->length() - location,
              "NSMaxRange(range) <= [self length]");
    if (length == 0) return;
    moveGap(location);
    gapEnd_ += length;
}

std::u16string_view KRTextStorage::contiguous() {
    moveGap(length());
    return {buffer_.data(), gapStart_};
}

std::u16string KRTextStorage::copy(uint32_t location, uint32_t length) const {
    KR_ASSERT(location <= this->length() && length <= this->length() - location,
              "NSMaxRange(range) <= [self length]");
    std::u16string result(length, u'\0');
    uint32_t end = location + length;
    // The part before the gap, then the part after it.
    uint32_t firstEnd = std::min(end, gapStart_);
    uint32_t written = 0;
    if (location < firstEnd) {
        std::copy(buffer_.data() + location, buffer_.data() + firstEnd, result.begin());
        written = firstEnd - location;
    }
    uint32_t secondStart = std::max(location, gapStart_);
    if (secondStart < end) {
        std::copy(buffer_.data() + secondStart + gapLength(), buffer_.data() + end + gapLength(),
                  result.begin() + written);
    }
    return result;
}

} // namespace kr
