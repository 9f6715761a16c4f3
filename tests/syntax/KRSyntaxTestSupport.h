#pragma once

#include "foundation/KRJSON.h"
#include "foundation/KRValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace kr::test {

// A dictionary written as JSON text in a test.
inline KRValue::Dictionary dictionaryFromJSON(std::string_view json) {
    KRError error;
    auto value = KRJSON::read(json, &error);
    EXPECT_TRUE(value && value->isDictionary()) << error.description << "\n" << json;
    if (!value || !value->isDictionary()) return {};
    return std::move(*value->asMutableDictionary());
}

// A scope path written as its names joined by blanks.
inline std::vector<std::string> scopePath(std::string_view text) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < text.size()) {
        const size_t blank = std::min(text.find(' ', start), text.size());
        if (blank > start) names.emplace_back(text.substr(start, blank - start));
        start = blank + 1;
    }
    return names;
}

} // namespace kr::test
