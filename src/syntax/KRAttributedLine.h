#pragma once

#include "document/KRRange.h"
#include "syntax/KRParagraphStyle.h"
#include "syntax/KRTextAttributes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kr {

// One run of equally attributed text of a line, in UTF-16 offsets of the line.
struct KRAttributeRun {
    KRRange range;
    std::shared_ptr<const KRTextAttributes> attributes;
};

// A highlighted line as the view lays it out: the text including its delimiter, attribute runs in order
// (text outside every run keeps no attributes), the paragraph style over the whole text when it is not
// empty, and the tabs, each its own range, that the view marks as invisible characters.
struct KRAttributedLine {
    std::u16string string;
    std::vector<KRAttributeRun> runs;
    std::optional<KRParagraphStyle> paragraphStyle;
    std::vector<KRRange> invisibleTabs;
};

} // namespace kr
