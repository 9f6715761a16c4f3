#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

class KRRegularExpression;

// The program that rewrites a symbol's text before the symbol list shows it: substitutions
// s/pattern/format/ (Oniguruma pattern, replacement-template format) applied in the order written, each
// to every match. '#' starts a comment up to the line feed; everything else between substitutions,
// option letters included, is skipped. The program is scanned and compiled once; a substitution that is
// not closed or does not compile is logged and left out. Applying reads only immutable data, so any
// thread may apply.
class KRSymbolTransformation {
public:
    // A substitution as written: pattern and format with their backslashes. complete is false for one
    // that the program ends before closing; it is always the last.
    struct Substitution {
        std::string pattern;
        std::string format;
        bool complete = true;
        bool operator==(const Substitution&) const = default;
    };

    // How much one substitution may lengthen a text; a substitution that would go beyond it leaves the
    // text as it was. Symbols are short; the limit only stops a program that doubles the text again and
    // again from eating the memory.
    static constexpr size_t maximumGrowth = size_t(64) << 10;

    // The substitutions of a program in the order written.
    static std::vector<Substitution> scanSubstitutions(std::string_view program);

    explicit KRSymbolTransformation(std::string_view program);
    ~KRSymbolTransformation();
    KRSymbolTransformation(const KRSymbolTransformation&) = delete;
    KRSymbolTransformation& operator=(const KRSymbolTransformation&) = delete;

    // The number of substitutions that compiled and will be applied.
    size_t commandCount() const { return commands_.size(); }

    // Applies every substitution to the UTF-8 text in turn. Each replaces all matches, left to right and
    // without overlap, found in the text as the previous substitution left it; after an empty match the
    // search goes on one character further.
    std::string apply(std::string_view text) const;

private:
    struct Command {
        std::unique_ptr<KRRegularExpression> expression;
        std::string format;
    };

    std::vector<Command> commands_;
};

} // namespace kr
