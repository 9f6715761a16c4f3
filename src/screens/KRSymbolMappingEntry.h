#pragma once

#include "syntax/KRScopeSelector.h"

#include <QImage>

#include <memory>
#include <string>
#include <string_view>

namespace kr {

// One icon rule of the symbol list: symbols whose scope the selector matches show the image.
class KRSymbolMappingEntry {
public:
    KRSymbolMappingEntry(std::string_view selector, std::string imageName, QImage image)
        : scopeSelector_(KRScopeSelector::scopeSelectorWithString(selector)),
          imageName_(std::move(imageName)), image_(std::move(image)) {}

    const KRScopeSelector& scopeSelector() const { return *scopeSelector_; }
    const std::string& imageName() const { return imageName_; }
    const QImage& image() const { return image_; }

private:
    std::unique_ptr<KRScopeSelector> scopeSelector_;
    std::string imageName_;
    QImage image_;
};

} // namespace kr
