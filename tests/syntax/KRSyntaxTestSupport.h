#pragma once

#include "foundation/KRJSON.h"
#include "foundation/KRValue.h"

#include <gtest/gtest.h>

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

} // namespace kr::test
