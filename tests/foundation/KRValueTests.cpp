/*
 * Tests KRValue: its numeric readings, its keyed typed getters, yesNo, which type each constructor
 * picks, and equality. A parameterized suite checks asBool, asInteger and asDouble over texts,
 * numbers and non-numeric kinds; each case gives the three expected answers, with nullopt meaning
 * there is no reading. The remaining tests work on a sample dictionary that mixes strings, arrays,
 * a nested dictionary, numeric texts and numbers.
 */
#include "foundation/KRValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kr;

namespace {

// Limits used as the expected results where integer readings clamp.
constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t int64Min = std::numeric_limits<int64_t>::min();
constexpr double infinity = std::numeric_limits<double>::infinity();

// One case: a label for printing, the value, and the expected boolean, integer and real readings,
// where nullopt means none.
struct NumericCase {
    const char* label;
    KRValue value;
    std::optional<bool> boolean;
    std::optional<int64_t> integer;
    std::optional<double> real;
};

// Makes gtest print only the label of a case, not its KRValue.
void PrintTo(const NumericCase& c, std::ostream* os) {
    *os << c.label;
}

class KRValueNumericTest : public testing::TestWithParam<NumericCase> {};

TEST_P(KRValueNumericTest, ReadsBooleanIntegerAndReal) {
    const NumericCase& c = GetParam();
    // Texts are read as a prefix. "-2.5e1" gives the integer -2, because the digits stop at the
    // point, but the real -25. "1e400" gives the integer 1 but an infinite real.
    EXPECT_EQ(c.value.asBool(), c.boolean);
    EXPECT_EQ(c.value.asInteger(), c.integer);
    // NaN never equals itself, so an expected NaN is checked with isnan instead of EXPECT_EQ.
    if (c.real && std::isnan(*c.real)) {
        ASSERT_TRUE(c.value.asDouble());
        EXPECT_TRUE(std::isnan(*c.value.asDouble()));
    } else {
        EXPECT_EQ(c.value.asDouble(), c.real);
    }
}

// Texts read the way Cocoa's boolValue, integerValue and doubleValue read them: leading white space,
// an optional sign, digits, and whatever follows ignored.
INSTANTIATE_TEST_SUITE_P(
    Texts, KRValueNumericTest,
    testing::Values(
        NumericCase{"YES", KRValue("YES"), true, 0, 0.0}, NumericCase{"NO", KRValue("NO"), false, 0, 0.0},
        NumericCase{"true", KRValue("true"), true, 0, 0.0},
        NumericCase{"false", KRValue("false"), false, 0, 0.0}, NumericCase{"y", KRValue("y"), true, 0, 0.0},
        NumericCase{"T", KRValue("T"), true, 0, 0.0},
        NumericCase{"spaced yes", KRValue(" \t\nyes"), true, 0, 0.0},
        NumericCase{"1", KRValue("1"), true, 1, 1.0}, NumericCase{"0", KRValue("0"), false, 0, 0.0},
        NumericCase{"00", KRValue("00"), false, 0, 0.0},
        NumericCase{"zeros then digit", KRValue("-0009"), true, -9, -9.0},
        NumericCase{"plus", KRValue("+42"), true, 42, 42.0},
        NumericCase{"trailing text", KRValue("  42abc"), true, 42, 42.0},
        NumericCase{"hex is not read", KRValue("0x1F"), false, 0, 0.0},
        NumericCase{"word", KRValue("abc"), false, 0, 0.0}, NumericCase{"empty", KRValue(""), false, 0, 0.0},
        NumericCase{"sign alone", KRValue("-"), false, 0, 0.0},
        NumericCase{"decimal", KRValue("1.9"), true, 1, 1.9},
        NumericCase{"exponent", KRValue("-2.5e1"), true, -2, -25.0},
        NumericCase{"leading point", KRValue(".5"), false, 0, 0.5},
        NumericCase{"int64 max", KRValue("9223372036854775807"), true, int64Max, 9223372036854775807.0},
        NumericCase{"int64 min", KRValue("-9223372036854775808"), true, int64Min, -9223372036854775808.0},
        NumericCase{"overflow clamps", KRValue("99999999999999999999"), true, int64Max, 1e20},
        NumericCase{"underflow clamps", KRValue("-99999999999999999999"), true, int64Min, -1e20},
        NumericCase{"huge exponent", KRValue("1e400"), true, 1, infinity},
        NumericCase{"tiny exponent", KRValue("1e-400"), true, 1, 0.0}),
    [](const testing::TestParamInfo<NumericCase>& info) { return "Case" + std::to_string(info.index); });

// Reals truncate toward zero (2.7 gives 2, -2.7 gives -2) and clamp outside the int64 range (1e300
// gives int64Max). Any nonzero real is true, even 0.25, whose integer is 0, and NaN reads true
// with integer 0. The test names use the index because the labels contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Numbers, KRValueNumericTest,
    testing::Values(NumericCase{"integer 0", KRValue(0), false, 0, 0.0},
                    NumericCase{"integer 2", KRValue(2), true, 2, 2.0},
                    NumericCase{"negative", KRValue(-7), true, -7, -7.0},
                    NumericCase{"real truncates", KRValue(2.7), true, 2, 2.7},
                    NumericCase{"negative real truncates", KRValue(-2.7), true, -2, -2.7},
                    NumericCase{"real 0.25 is true", KRValue(0.25), true, 0, 0.25},
                    NumericCase{"real beyond range", KRValue(1e300), true, int64Max, 1e300},
                    NumericCase{"real below range", KRValue(-1e300), true, int64Min, -1e300},
                    NumericCase{"NaN", KRValue(std::nan("")), true, 0, std::nan("")},
                    NumericCase{"true", KRValue(true), true, 1, 1.0},
                    NumericCase{"false", KRValue(false), false, 0, 0.0}),
    [](const testing::TestParamInfo<NumericCase>& info) { return "Case" + std::to_string(info.index); });

// Values that are neither numbers nor texts have no numeric reading.
INSTANTIATE_TEST_SUITE_P(
    WrongTypes, KRValueNumericTest,
    testing::Values(NumericCase{"null", KRValue(), std::nullopt, std::nullopt, std::nullopt},
                    NumericCase{"array", KRValue(KRValue::Array{KRValue(1)}), std::nullopt, std::nullopt,
                                std::nullopt},
                    NumericCase{"dictionary", KRValue(KRValue::Dictionary{{"a", KRValue(1)}}), std::nullopt,
                                std::nullopt, std::nullopt},
                    NumericCase{"data", KRValue(KRValue::Data{1}), std::nullopt, std::nullopt, std::nullopt},
                    NumericCase{"date", KRValue(KRValue::Date{"2001-01-01T00:00:00Z"}), std::nullopt,
                                std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<NumericCase>& info) { return "Case" + std::to_string(info.index); });

// "disabledText" and "flag" are texts that the numeric getters must parse. "disabledNumber" is an
// integer that the string getter must refuse.
KRValue sampleDictionary() {
    return KRValue(KRValue::Dictionary{
        {"name", KRValue("Mini")},
        {"patterns", KRValue(KRValue::Array{KRValue("a")})},
        {"repository", KRValue(KRValue::Dictionary{{"x", KRValue("y")}})},
        {"disabledText", KRValue("1")},
        {"disabledNumber", KRValue(2)},
        {"flag", KRValue::yesNo(true)},
        {"ratio", KRValue(0.5)},
    });
}

TEST(KRValueTest, TypedGettersAnswerOnlyForTheirType) {
    KRValue dictionary = sampleDictionary();
    // Getters for strings, arrays and dictionaries return a pointer, which is null when the key is
    // absent or holds another type.
    ASSERT_NE(dictionary.stringForKey("name"), nullptr);
    EXPECT_EQ(*dictionary.stringForKey("name"), "Mini");
    ASSERT_NE(dictionary.arrayForKey("patterns"), nullptr);
    EXPECT_EQ(dictionary.arrayForKey("patterns")->size(), 1u);
    ASSERT_NE(dictionary.dictionaryForKey("repository"), nullptr);
    EXPECT_EQ(dictionary.dictionaryForKey("repository")->count("x"), 1u);

    // Wrong types count as absent.
    EXPECT_EQ(dictionary.stringForKey("patterns"), nullptr);
    // A number is never turned into a string.
    EXPECT_EQ(dictionary.stringForKey("disabledNumber"), nullptr);
    EXPECT_EQ(dictionary.arrayForKey("name"), nullptr);
    EXPECT_EQ(dictionary.dictionaryForKey("patterns"), nullptr);
    EXPECT_EQ(dictionary.integerForKey("patterns"), std::nullopt);
    EXPECT_EQ(dictionary.boolForKey("repository"), std::nullopt);

    // Missing keys.
    EXPECT_EQ(dictionary.objectForKey("missing"), nullptr);
    EXPECT_EQ(dictionary.stringForKey("missing"), nullptr);
    EXPECT_EQ(dictionary.integerForKey("missing"), std::nullopt);
    EXPECT_EQ(dictionary.doubleForKey("missing"), std::nullopt);
}

TEST(KRValueTest, NumericKeysAcceptNumbersAndNumericTexts) {
    KRValue dictionary = sampleDictionary();
    // The text "1" reads as the integer 1, just as the number 2 does.
    EXPECT_EQ(dictionary.integerForKey("disabledText"), 1);
    EXPECT_EQ(dictionary.integerForKey("disabledNumber"), 2);
    EXPECT_EQ(dictionary.boolForKey("flag"), true);
    EXPECT_EQ(dictionary.doubleForKey("ratio"), 0.5);
    // The real 0.5 truncates to the integer 0.
    EXPECT_EQ(dictionary.integerForKey("ratio"), 0);
    EXPECT_EQ(dictionary.boolForKey("name"), false); // "Mini" begins with no Y, T or digit
}

TEST(KRValueTest, KeyedGettersOnANonDictionaryAnswerNothing) {
    // Keyed getters on a null, a string, an integer or an array give nothing, even though the
    // array holds the text "name".
    for (const KRValue& value :
         {KRValue(), KRValue("name"), KRValue(3), KRValue(KRValue::Array{KRValue("name")})}) {
        EXPECT_EQ(value.objectForKey("name"), nullptr);
        EXPECT_EQ(value.stringForKey("name"), nullptr);
        EXPECT_EQ(value.boolForKey("name"), std::nullopt);
    }
}

TEST(KRValueTest, YesNoWritesTextThatReadsBack) {
    EXPECT_EQ(KRValue::yesNo(true), KRValue("YES"));
    EXPECT_EQ(KRValue::yesNo(false), KRValue("NO"));
    EXPECT_EQ(KRValue::yesNo(true).asBool(), true);
    EXPECT_EQ(KRValue::yesNo(false).asBool(), false);
}

TEST(KRValueTest, ConstructorsPickTheIntendedType) {
    EXPECT_TRUE(KRValue("text").isString()); // not converted to bool
    EXPECT_TRUE(KRValue(std::string_view("text")).isString());
    EXPECT_TRUE(KRValue(true).isBoolean());
    // Unsigned and narrow integer arguments still make integer values.
    EXPECT_TRUE(KRValue(7u).isInteger());
    EXPECT_TRUE(KRValue(int16_t(7)).isInteger());
    EXPECT_TRUE(KRValue(1.5).isReal());
    EXPECT_TRUE(KRValue(nullptr).isNull());
    // Beyond the signed range an unsigned value cannot stay an integer without changing its meaning.
    KRValue huge(std::numeric_limits<uint64_t>::max());
    EXPECT_TRUE(huge.isReal());
    EXPECT_EQ(huge.asDouble(), 18446744073709551615.0);
    // The int64 maximum given as an unsigned value fits the signed range, so it stays an integer.
    EXPECT_EQ(KRValue(uint64_t(int64Max)).asInteger(), int64Max);
}

TEST(KRValueTest, EqualityComparesTypeAndContent) {
    EXPECT_EQ(sampleDictionary(), sampleDictionary());
    // Equality depends on the type: 1 differs from 1.0, from "1" and from true.
    EXPECT_NE(KRValue(1), KRValue(1.0));
    EXPECT_NE(KRValue(1), KRValue("1"));
    EXPECT_NE(KRValue(true), KRValue(1));
    KRValue changed = sampleDictionary();
    // Edits the copy in place; each call to sampleDictionary builds a fresh value, so the original
    // is unchanged.
    changed.asMutableDictionary()->insert_or_assign("name", KRValue("Other"));
    EXPECT_NE(changed, sampleDictionary());
}

} // namespace
