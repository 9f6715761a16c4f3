#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

// Options of a compiled expression (a subset of Oniguruma's, named for what they do).
enum KRRegexOptions : unsigned {
    KRRegexOptionNone = 0,
    KRRegexOptionCaptureGroup = 1u << 0, // plain groups capture even when named groups exist
    KRRegexOptionSingleLine = 1u << 1,   // '$' matches only at the very end
    KRRegexOptionIgnoreCase = 1u << 2,
};

// The groups of one match, reusable from search to search. Offsets are bytes of the UTF-8 subject; a
// group that took no part in the match has -1 for both ends.
class KRRegexRegion {
public:
    KRRegexRegion();
    ~KRRegexRegion();
    KRRegexRegion(const KRRegexRegion&) = delete;
    KRRegexRegion& operator=(const KRRegexRegion&) = delete;

    int count() const;
    int begin(int group) const;
    int end(int group) const;
    // The library's region (an OnigRegion), for code of the syntax engine that hands it on.
    void* raw() const { return region_; }

private:
    void* region_;
};

// One compiled Oniguruma expression (Ruby syntax, UTF-8). Compiling and freeing are serialised process-wide,
// as the library asks; searching is done by callers with their own regions and may run on several threads
// at once. The library's header stays out of this one: it collides with the C library's <regex.h>.
class KRRegularExpression {
public:
    // Compiles pattern; none, with the library's message in errorMessage, when it does not compile.
    static std::unique_ptr<KRRegularExpression> compile(std::string_view pattern, unsigned options = 0,
                                                        std::string* errorMessage = nullptr);
    ~KRRegularExpression();
    KRRegularExpression(const KRRegularExpression&) = delete;
    KRRegularExpression& operator=(const KRRegularExpression&) = delete;

    const std::string& pattern() const { return pattern_; }

    // The first match starting in [start, rangeEnd] of subject; its groups go to region. False when there
    // is none (or the subject is not searchable).
    bool search(std::string_view subject, size_t start, size_t rangeEnd, KRRegexRegion& region) const;
    // The length of a match anchored at position, or -1.
    int matchAt(std::string_view subject, size_t position, KRRegexRegion& region) const;
    // The numbers of the groups called name; empty when there is no such group.
    std::vector<int> groupNumbersForName(std::string_view name) const;

    // The library's compiled expression (a regex_t), for code of the syntax engine that hands it on.
    void* raw() const { return regex_; }

private:
    KRRegularExpression(void* regex, std::string pattern) : regex_(regex), pattern_(std::move(pattern)) {}

    void* regex_;
    std::string pattern_;
};

} // namespace kr
