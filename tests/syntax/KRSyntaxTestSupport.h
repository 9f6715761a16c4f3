#pragma once

#include "foundation/KRJSON.h"
#include "foundation/KRLog.h"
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

// Collects log lines while alive.
class LogCapture {
public:
    LogCapture() {
        previous_ = KRSetLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { KRSetLogSink(std::move(previous_)); }
    size_t count(std::string_view fragment) const {
        size_t n = 0;
        for (const auto& line : lines)
            n += line.find(fragment) != std::string::npos;
        return n;
    }
    std::vector<std::string> lines;

private:
    KRLogSink previous_;
};

} // namespace kr::test
