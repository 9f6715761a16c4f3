// The program's command line: what it accepts, what it refuses in one line, and the window it asks for.
#include "app/KRProgramOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kr::test {
namespace {

// Points a char* vector into the by-value copy `words`, which outlives the call to
// KRProgramOptions::parse; the vector holds only the given words, with no program name in front.
std::optional<KRProgramOptions> parse(std::vector<std::string> words, std::string* message) {
    std::vector<char*> arguments;
    for (std::string& word : words)
        arguments.push_back(word.data());
    return KRProgramOptions::parse(arguments, message);
}

// Each case pairs the words with the expected window size. With no words the size is 800x600.
// --size wins over --form-factor in either order, so phone with 600x400 gives 600x400, not
// 390x760.
TEST(KRProgramOptionsTest, TheWindowSuitsTheFormFactorUnlessASizeIsGiven) {
    struct Case {
        std::vector<std::string> words;
        QSize size;
    };
    const std::vector<Case> cases = {
        {{}, {800, 600}},
        {{"--form-factor", "phone"}, {390, 760}},
        {{"--form-factor", "tablet"}, {1024, 768}},
        {{"--form-factor", "phone", "--size", "600x400"}, {600, 400}},
        {{"--size", "320x240", "--form-factor", "tablet"}, {320, 240}},
    };
    for (const Case& c : cases) {
        std::string message;
        const std::optional<KRProgramOptions> options = parse(c.words, &message);
        // ASSERT stops at the first case parse refuses and prints the message it wrote.
        ASSERT_TRUE(options) << message;
        EXPECT_EQ(options->windowSize(), c.size) << testing::PrintToString(c.words);
    }
}

TEST(KRProgramOptionsTest, BadValuesAreRefusedWithAMessage) {
    // Each entry must fail: an unknown form factor, a size of 10x10, a size not written as two
    // numbers, --zoom, a non-numeric --scale, --size with no value, and an unknown option.
    const std::vector<std::vector<std::string>> refused = {
        {"--form-factor", "watch"}, {"--size", "10x10"}, {"--size", "wide"}, {"--zoom", "3"},
        {"--scale", "x"},           {"--size"},          {"--bogus"},
    };
    for (const std::vector<std::string>& words : refused) {
        std::string message;
        EXPECT_FALSE(parse(words, &message)) << testing::PrintToString(words);
        // A refusal must also fill the message, so the user learns why.
        EXPECT_FALSE(message.empty()) << testing::PrintToString(words);
    }
}

} // namespace
} // namespace kr::test
