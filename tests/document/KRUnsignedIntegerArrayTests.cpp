/*
 * Checks the unsigned array's removals: by value every copy of 3 goes and the rest keep their
 * order, by index later values shift down, and removing all leaves it empty.
 */
#include "document/KRIntegerArrayBase.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

TEST(KRUnsignedIntegerArray, RemovingAValueRemovesEveryCopyAndKeepsTheOrder) {
    KRUnsignedIntegerArray array;
    for (uint32_t value : {3u, 1u, 3u, 3u, 7u, 0xFFFFFFFFu})
        array.addUnsignedInteger(value);
    array.removeValuesIdenticalToUnsignedIntegerValue(3);
    ASSERT_EQ(array.count(), 3u);
    EXPECT_EQ(array.unsignedIntegerAtIndex(0), 1u);
    EXPECT_EQ(array.unsignedIntegerAtIndex(1), 7u);
    EXPECT_EQ(array.unsignedIntegerAtIndex(2), 0xFFFFFFFFu);
    // Index 1 holds 7, so after its removal the last value moves down to index 1.
    array.removeValueAtIndex(1);
    EXPECT_EQ(array.unsignedIntegerAtIndex(1), 0xFFFFFFFFu);
    array.removeAllValues();
    EXPECT_EQ(array.count(), 0u);
}

} // namespace
} // namespace kr
