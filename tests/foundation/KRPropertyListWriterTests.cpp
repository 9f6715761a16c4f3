/*
 * Checks that the XML property-list writer produces text the reader turns back into the same
 * value. It also checks what the writer does with values that have no property-list form: null,
 * infinite and NaN entries are left out, and text with bad bytes or control characters is
 * repaired.
 */
#include "foundation/KRPropertyListReader.h"
#include "foundation/KRPropertyListWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kr;

namespace {

// Parses the XML and reports failure with both the reader's error and the XML text. On failure it
// returns a null KRValue, so the caller's comparison fails instead of crashing on an empty
// optional.
KRValue readBack(const std::string& xml) {
    KRError error;
    std::optional<KRValue> value = KRPropertyListReader::readXML(xml, &error);
    EXPECT_TRUE(value) << error.description << "\n" << xml;
    return value.value_or(KRValue());
}

} // namespace

TEST(KRPropertyListWriterTest, EveryTypeReadsBackAsWritten) {
    // Covers each value kind: escaping of & and < in text, nested arrays and dictionaries, the
    // int64 minimum, 0.1 and a huge exponent that must read back exactly, data bytes including
    // 0x00 and 0xFF, a character outside the basic plane, tab and newline, and an empty key.
    KRValue value(KRValue::Dictionary{
        {"name", KRValue("Vintage & <friends>")},
        {"settings", KRValue(KRValue::Array{KRValue(KRValue::Dictionary{{"scope", KRValue("a, b")}}),
                                            KRValue(true), KRValue(false)})},
        {"numbers", KRValue(KRValue::Array{KRValue(std::numeric_limits<int64_t>::min()), KRValue(0.1),
                                           KRValue(-2.5e300)})},
        {"date", KRValue(KRValue::Date{"2024-05-01T12:30:00Z"})},
        {"data", KRValue(KRValue::Data{0x00, 0xFF, 'a', 'b'})},
        {"unicode", KRValue("\u00E9\U0001D11E tab\tline\n")},
        {"", KRValue(KRValue::Dictionary{})},
    });
    EXPECT_EQ(readBack(KRPropertyListWriter::xml(value)), value);
}

TEST(KRPropertyListWriterTest, ValuesWithoutAPropertyListFormAreLeftOutAndTextIsRepaired) {
    KRValue value(KRValue::Dictionary{
        {"gone", KRValue()},
        {"infinite", KRValue(std::numeric_limits<double>::infinity())},
        {"list", KRValue(KRValue::Array{KRValue(), KRValue(std::nan("")), KRValue(1)})},
        {"text", KRValue("bad \xFF byte, bell \x07 and escape \x1B")},
    });
    // The null entry and the infinite entry vanish, and so do the null and NaN elements of the
    // list, leaving only 1. The byte 0xFF becomes U+FFFD, while the bell and escape characters are
    // dropped and the spaces around them stay.
    KRValue expected(KRValue::Dictionary{
        {"list", KRValue(KRValue::Array{KRValue(1)})},
        {"text", KRValue("bad \uFFFD byte, bell  and escape ")},
    });
    EXPECT_EQ(readBack(KRPropertyListWriter::xml(value)), expected);
    // A null top-level value is written as an empty dictionary.
    EXPECT_EQ(readBack(KRPropertyListWriter::xml(KRValue())), KRValue(KRValue::Dictionary{}));
}
