#include "foundation/KRJSON.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kr;

namespace {

TEST(KRJSONTest, ReadsEveryTypeAndIgnoresComments) {
    KRError error;
    // Line and block comments may appear before and between tokens, and both are skipped.
    std::optional<KRValue> value = KRJSON::read(R"(
        // line comment
        {
            "null": null, /* block comment */
            "yes": true, "no": false,
            "integer": -12,
            "big": 18446744073709551615,
            "real": 2.5e-3,
            "text": "tab\tquote\" \u00e9 \ud834\udd1e",
            "list": [1, [], {}]
        })",
                                                &error);
    ASSERT_TRUE(value) << error.description;
    // The "big" number is past the largest int64, so it is expected back as a double. The escaped
    // surrogate pair combines into one character beyond the Basic Multilingual Plane.
    KRValue expected(KRValue::Dictionary{
        {"null", KRValue()},
        {"yes", KRValue(true)},
        {"no", KRValue(false)},
        {"integer", KRValue(-12)},
        {"big", KRValue(18446744073709551615.0)},
        {"real", KRValue(2.5e-3)},
        {"text", KRValue("tab\tquote\" \u00E9 \U0001D11E")},
        {"list",
         KRValue(KRValue::Array{KRValue(1), KRValue(KRValue::Array()), KRValue(KRValue::Dictionary())})},
    });
    EXPECT_EQ(*value, expected);
}

TEST(KRJSONTest, MalformedTextsAreErrors) {
    // Each case must fail with the syntax code. Among them are an empty or blank text, a missing
    // colon, a trailing comma, a second top-level value, unquoted or single-quoted strings,
    // invalid UTF-8, an unterminated comment, a truncated literal, a leading zero and an exponent
    // without digits.
    const char* cases[] = {
        "",
        "   ",
        "{",
        "{\"a\" 1}",
        "{\"a\": 1,}",
        "[1 2]",
        "[1] [2]",
        "{a: 1}",
        "'single'",
        "\"unterminated",
        "\"\xFF\"", // not UTF-8
        "[1, /* unterminated comment ]",
        "nul",
        "01",
        "[1e]",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        KRError error;
        EXPECT_FALSE(KRJSON::read(text, &error));
        EXPECT_EQ(error.domain, KRJSONErrorDomain);
        EXPECT_EQ(error.code, KRJSONSyntaxError);
        EXPECT_FALSE(error.description.empty());
    }
}

TEST(KRJSONTest, DeepNestingIsAnError) {
    // Two texts go past the limit: 100,000 unclosed brackets and maximumDepth + 1 balanced ones.
    // Both report the nesting code, not the syntax code, even though the first is also
    // unterminated.
    for (std::string text : {std::string(100'000, '['), std::string(KRJSON::maximumDepth + 1, '[') +
                                                            std::string(KRJSON::maximumDepth + 1, ']')}) {
        KRError error;
        EXPECT_FALSE(KRJSON::read(text, &error));
        EXPECT_EQ(error.code, KRJSONNestingError);
    }
    // The limit is inclusive: exactly maximumDepth levels read successfully.
    std::string atLimit = std::string(KRJSON::maximumDepth, '[') + std::string(KRJSON::maximumDepth, ']');
    KRError error;
    EXPECT_TRUE(KRJSON::read(atLimit, &error)) << error.description;
}

TEST(KRJSONTest, WrittenTextReadsBackAsTheSameValue) {
    // The values cover doubles with no short exact decimal form (0.1, 1e300) and both int64
    // extremes. They also include escapes of quotes, backslashes, newlines and control characters,
    // characters outside ASCII, and an empty key. All of them must compare equal after a round
    // trip.
    KRValue value(KRValue::Dictionary{
        {"zeta", KRValue("last")},
        {"alpha",
         KRValue(KRValue::Array{KRValue(1), KRValue(-2.5), KRValue(0.1), KRValue(1e300), KRValue(1.0)})},
        {"flags", KRValue(KRValue::Dictionary{{"on", KRValue(true)}, {"off", KRValue::yesNo(false)}})},
        {"nothing", KRValue()},
        {"escapes", KRValue("quote\" backslash\\ newline\n control\x01 \u00E9\U0001D11E")},
        {"extremes", KRValue(KRValue::Array{KRValue(std::numeric_limits<int64_t>::min()),
                                            KRValue(std::numeric_limits<int64_t>::max())})},
        {"", KRValue("empty key")},
    });
    std::string text = KRJSON::write(value);
    KRError error;
    std::optional<KRValue> back = KRJSON::read(text, &error);
    ASSERT_TRUE(back) << error.description << "\n" << text;
    EXPECT_EQ(*back, value);
    EXPECT_TRUE(text.ends_with("\n"));
}

TEST(KRJSONTest, OutputIsStableAndSortedByKey) {
    // The same keys are inserted in two orders and must give byte-identical text. Keys sort by
    // byte value, so "B" comes before the lowercase ones.
    KRValue::Dictionary first, second;
    for (const char* key : {"b", "a", "c", "B"})
        first.emplace(key, KRValue(key));
    for (const char* key : {"c", "B", "a", "b"})
        second.emplace(key, KRValue(key));
    std::string text = KRJSON::write(KRValue(first));
    EXPECT_EQ(text, KRJSON::write(KRValue(second)));
    EXPECT_EQ(text, "{\n    \"B\": \"B\",\n    \"a\": \"a\",\n    \"b\": \"b\",\n    \"c\": \"c\"\n}\n");
    // The compact layout drops all spaces and newlines between tokens but still ends the text with
    // a newline.
    EXPECT_EQ(KRJSON::write(KRValue(first), KRJSON::Layout::Compact),
              "{\"B\":\"B\",\"a\":\"a\",\"b\":\"b\",\"c\":\"c\"}\n");
}

TEST(KRJSONTest, ValuesWithoutAJSONFormAreWrittenReadably) {
    // These values have no JSON form. NaN and infinity come back as null, and the date comes back
    // as its string. Data comes back as Base64, so bytes 00 01 02 FF give "AAEC/w==". A stray
    // invalid byte in a string becomes U+FFFD.
    KRValue value(KRValue::Array{
        KRValue(std::nan("")),
        KRValue(std::numeric_limits<double>::infinity()),
        KRValue(KRValue::Date{"2024-05-01T12:30:00Z"}),
        KRValue(KRValue::Data{0x00, 0x01, 0x02, 0xFF}),
        KRValue(KRValue::Data{'a'}),
        KRValue("bad \xFF byte"),
    });
    std::string text = KRJSON::write(value);
    KRError error;
    std::optional<KRValue> back = KRJSON::read(text, &error);
    ASSERT_TRUE(back) << error.description << "\n" << text;
    EXPECT_EQ(*back,
              KRValue(KRValue::Array{KRValue(), KRValue(), KRValue("2024-05-01T12:30:00Z"),
                                     KRValue("AAEC/w=="), KRValue("YQ=="), KRValue("bad \uFFFD byte")}));
}

} // namespace
