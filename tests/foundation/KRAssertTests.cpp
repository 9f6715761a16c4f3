/*
 * Checks that the precondition and assert macros do nothing while their condition holds,
 * evaluating it exactly once. When the condition fails they stop the process with a message
 * carrying the condition text or the given text, plus the source file, even if the log sink
 * swallows output.
 */
#include "foundation/KRAssert.h"
#include "foundation/KRLog.h"

#include <gtest/gtest.h>

#include <string>

using namespace kr;

namespace {

TEST(KRAssertTest, HoldingConditionDoesNothingAndIsEvaluatedOnce) {
    int evaluations = 0;
    // The increments count evaluations: a second evaluation would make the later check see 3 and
    // fail.
    KR_PRECONDITION(++evaluations == 1);
    KR_ASSERT(++evaluations == 2, "second");
    EXPECT_EQ(evaluations, 2);
}

TEST(KRAssertDeathTest, PreconditionStopsWithTheConditionText) {
    int location = 5, length = 3;
    EXPECT_DEATH(KR_PRECONDITION(location <= length), "Invalid parameter not satisfying: location <= length");
}

TEST(KRAssertDeathTest, AssertStopsWithTheGivenText) {
    // The message carries the second argument, not the condition. The dot is escaped because
    // EXPECT_DEATH matches a regular expression.
    EXPECT_DEATH(KR_ASSERT(1 + 1 == 3, "parentNode.left == nil"),
                 "Invalid parameter not satisfying: parentNode\\.left == nil");
}

TEST(KRAssertDeathTest, MessageBypassesTheLogSink) {
    // A sink that swallows everything must not swallow the reason the program stops.
    EXPECT_DEATH(
        {
            KRSetLogSink([](const std::string&) {});
            KR_PRECONDITION(false);
        },
        "Invalid parameter not satisfying: false");
}

TEST(KRAssertDeathTest, MessageNamesTheSourceFile) {
    EXPECT_DEATH(KR_PRECONDITION(false), "KRAssertTests\\.cpp:[0-9]+");
}

} // namespace
