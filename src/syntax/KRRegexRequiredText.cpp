#include "syntax/KRRegexRequiredText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace kr {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isAlnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

using Clause = KRRegexRequiredText::Clause;

// How strongly a text rules lines out: longer texts more, and of equal lengths one with punctuation,
// which fewer lines hold than letters. A clause is as strong as its weakest text.
size_t scoreOf(const std::string& text) {
    const bool punctuation = std::any_of(
        text.begin(), text.end(), [](char c) { return std::ispunct(static_cast<unsigned char>(c)) != 0; });
    return text.size() * 2 + (punctuation ? 1 : 0);
}
size_t scoreOf(const Clause& clause) {
    size_t score = SIZE_MAX;
    for (const std::string& text : clause)
        score = std::min(score, scoreOf(text));
    return clause.empty() ? 0 : score;
}

// What a part of a pattern requires: clauses that each of its matches satisfies, and, when the part is
// plain text without any operator, that text (it may join the text beside it).
struct Requirement {
    std::vector<Clause> clauses;
    std::optional<std::string> literal;

    void add(std::string text) {
        if (!text.empty()) clauses.push_back({std::move(text)});
    }
    // The clauses with the literal as one more.
    std::vector<Clause> all() const {
        std::vector<Clause> result = clauses;
        if (literal && !literal->empty()) result.push_back({*literal});
        return result;
    }
};

// A recursive-descent reading of the pattern. Anything it is unsure of breaks the run of plain text
// (always safe: a shorter text is still required) or, where it could misread what follows, fails.
class Reader {
public:
    explicit Reader(std::string_view pattern) : p_(pattern) {}

    bool failed = false;
    bool ignoreCase = false;

    Requirement readAlternation(int depth) {
        if (depth > 64) {
            failed = true;
            return {};
        }
        std::vector<Requirement> branches;
        branches.push_back(readSequence(depth));
        while (!failed && i_ < p_.size() && p_[i_] == '|') {
            ++i_;
            branches.push_back(readSequence(depth));
        }
        if (branches.size() == 1) return std::move(branches.front());
        // One of the branches matches: each branch's strongest clause joins one clause for the whole, which
        // holds as long as every branch has one.
        Requirement result;
        Clause joined;
        for (const Requirement& branch : branches) {
            const std::vector<Clause> clauses = branch.all();
            if (clauses.empty()) return result;
            const Clause& strongest =
                *std::max_element(clauses.begin(), clauses.end(),
                                  [](const Clause& a, const Clause& b) { return scoreOf(a) < scoreOf(b); });
            joined.insert(joined.end(), strongest.begin(), strongest.end());
        }
        // A text that holds another of the clause adds nothing to it ("foo" or "barfoo").
        std::sort(joined.begin(), joined.end(), [](const std::string& a, const std::string& b) {
            return a.size() < b.size() || (a.size() == b.size() && a < b);
        });
        Clause minimal;
        for (const std::string& text : joined) {
            if (std::none_of(minimal.begin(), minimal.end(),
                             [&](const std::string& kept) { return text.find(kept) != std::string::npos; }))
                minimal.push_back(text);
        }
        result.clauses.push_back(std::move(minimal));
        return result;
    }

    bool atEnd() const { return i_ >= p_.size(); }

private:
    enum class Kind { Text, Group, Other };
    struct Atom {
        Kind kind = Kind::Other;
        std::string text;        // Kind::Text
        Requirement requirement; // Kind::Group
    };

    Requirement readSequence(int depth) {
        Requirement result;
        std::string run;
        bool plain = true;
        const auto flush = [&] {
            result.add(std::move(run));
            run.clear();
        };
        while (!failed && i_ < p_.size() && p_[i_] != '|' && p_[i_] != ')') {
            Atom atom = readAtom(depth);
            if (failed) break;
            bool quantified = false, optional = false;
            readQuantifiers(quantified, optional);
            if (atom.kind == Kind::Text && !quantified) {
                run += atom.text;
                continue;
            }
            if (atom.kind == Kind::Group && !quantified && atom.requirement.literal) {
                run += *atom.requirement.literal;
                continue;
            }
            flush();
            plain = false;
            if (optional) continue;
            if (atom.kind == Kind::Text) result.add(std::move(atom.text));
            if (atom.kind == Kind::Group) {
                for (Clause& clause : atom.requirement.all())
                    result.clauses.push_back(std::move(clause));
            }
        }
        // Plain text is its literal alone (nothing was flushed before it).
        if (plain)
            result.literal = std::move(run);
        else
            flush();
        return result;
    }

    // Reads the quantifiers after an atom: whether there are any, and whether the atom may then be absent.
    void readQuantifiers(bool& quantified, bool& optional) {
        while (i_ < p_.size()) {
            const char c = p_[i_];
            if (c == '*' || c == '?') {
                quantified = optional = true;
                ++i_;
            } else if (c == '+') {
                quantified = true;
                ++i_;
            } else if (c == '{') {
                // An interval "{n}", "{n,}", "{,m}" or "{n,m}"; any other brace is plain text to the library.
                size_t j = i_ + 1;
                const size_t minimumStart = j;
                while (j < p_.size() && isDigit(p_[j]))
                    ++j;
                const std::string_view minimum = p_.substr(minimumStart, j - minimumStart);
                bool hasMaximum = false;
                if (j < p_.size() && p_[j] == ',') {
                    const size_t maximumStart = ++j;
                    while (j < p_.size() && isDigit(p_[j]))
                        ++j;
                    hasMaximum = j > maximumStart;
                }
                if (j >= p_.size() || p_[j] != '}' || (minimum.empty() && !hasMaximum)) return;
                quantified = true;
                if (minimum.find_first_not_of('0') == std::string_view::npos) optional = true;
                i_ = j + 1;
            } else {
                return;
            }
        }
    }

    Atom readAtom(int depth) {
        Atom atom;
        const char c = p_[i_];
        if (c == '(') return readGroup(depth);
        if (c == '[') {
            skipClass();
            return atom;
        }
        if (c == '\\') return readEscape();
        ++i_;
        if (c == '.' || c == '^' || c == '$' || c == '{' || c == '}' || c == '*' || c == '+' || c == '?')
            return atom;
        if (static_cast<unsigned char>(c) >= 0x80) {
            // The whole character is one atom: a quantifier after it applies to all its bytes.
            size_t end = i_;
            while (end < p_.size() && (static_cast<unsigned char>(p_[end]) & 0xC0) == 0x80)
                ++end;
            if (!ignoreCase) {
                atom.kind = Kind::Text;
                atom.text = std::string(p_.substr(i_ - 1, end - i_ + 1));
            }
            i_ = end;
            return atom;
        }
        atom.kind = Kind::Text;
        atom.text = std::string(1, c);
        return atom;
    }

    Atom readEscape() {
        Atom atom;
        if (i_ + 1 >= p_.size()) {
            failed = true;
            return atom;
        }
        const char c = p_[i_ + 1];
        i_ += 2;
        if (static_cast<unsigned char>(c) >= 0x80) {
            failed = true; // an escaped multi-byte character: rare, and not worth reading
            return atom;
        }
        if (!isAlnum(c)) {
            atom.kind = Kind::Text;
            atom.text = std::string(1, c);
            return atom;
        }
        // Escapes with arguments are skipped whole; the others stand for classes, anchors or characters
        // that are not read as text.
        switch (c) {
        case 'p':
        case 'P':
        case 'o':
            if (i_ < p_.size() && p_[i_] == '{')
                skipTo('}');
            else if (c != 'o')
                failed = true;
            break;
        case 'x':
            if (i_ < p_.size() && p_[i_] == '{') {
                skipTo('}');
            } else {
                for (int n = 0; n < 2 && i_ < p_.size() && std::isxdigit(static_cast<unsigned char>(p_[i_]));
                     ++n)
                    ++i_;
            }
            break;
        case 'u':
            for (int n = 0; n < 4 && i_ < p_.size() && std::isxdigit(static_cast<unsigned char>(p_[i_])); ++n)
                ++i_;
            break;
        case 'k':
        case 'g':
            if (i_ < p_.size() && p_[i_] == '<')
                skipTo('>');
            else if (i_ < p_.size() && p_[i_] == '\'') {
                ++i_;
                skipTo('\'');
            }
            break;
        case 'c':
            if (i_ < p_.size()) ++i_;
            break;
        case 'C':
        case 'M':
            failed = true;
            break;
        default:
            while (isDigit(c) && i_ < p_.size() && isDigit(p_[i_]))
                ++i_;
            break;
        }
        return atom;
    }

    // Moves past the next close character, or fails.
    void skipTo(char close) {
        const size_t end = p_.find(close, i_);
        if (end == std::string_view::npos) {
            failed = true;
            return;
        }
        i_ = end + 1;
    }

    // A class, which may nest; a "]" first in a class is one of its characters (the pattern compiled, so
    // another "]" closes it).
    void skipClass() {
        int depth = 0;
        while (i_ < p_.size()) {
            const char c = p_[i_++];
            if (c == '[') {
                ++depth;
                if (i_ < p_.size() && p_[i_] == '^') ++i_;
                if (i_ < p_.size() && p_[i_] == ']') ++i_;
            } else if (c == '\\') {
                ++i_;
            } else if (c == ']' && --depth == 0) {
                return;
            }
        }
        failed = true;
    }

    Atom readGroup(int depth) {
        Atom atom;
        ++i_; // "("
        enum class Use { Keep, Look, Drop } use = Use::Keep;
        if (i_ < p_.size() && p_[i_] == '?') {
            ++i_;
            const char c = i_ < p_.size() ? p_[i_] : '\0';
            if (c == ':' || c == '>') {
                ++i_;
            } else if (c == '=') {
                ++i_;
                use = Use::Look;
            } else if (c == '!' || c == '~') {
                ++i_;
                use = Use::Drop;
            } else if (c == '<' && i_ + 1 < p_.size() && (p_[i_ + 1] == '=' || p_[i_ + 1] == '!')) {
                use = p_[i_ + 1] == '=' ? Use::Look : Use::Drop;
                i_ += 2;
            } else if (c == '<' || c == '\'') {
                ++i_;
                skipTo(c == '<' ? '>' : '\'');
            } else if (c == '#') {
                skipTo(')');
                return atom;
            } else {
                // Options: "(?i)", "(?-i)", "(?i:...)". Extended mode changes what every character means.
                bool off = false;
                while (i_ < p_.size() && p_[i_] != ')' && p_[i_] != ':') {
                    const char option = p_[i_++];
                    if (option == '-')
                        off = true;
                    else if (option == 'i' && !off)
                        ignoreCase = true;
                    else if (option != 'i' && option != 'm') {
                        failed = true;
                        return atom;
                    }
                }
                if (i_ >= p_.size()) {
                    failed = true;
                    return atom;
                }
                // "(?i)" alone sets options for the rest of the group and matches nothing itself.
                if (p_[i_++] == ')') return atom;
            }
        }
        if (failed) return atom;
        Requirement inner = readAlternation(depth + 1);
        if (failed || i_ >= p_.size() || p_[i_] != ')') {
            failed = true;
            return atom;
        }
        ++i_;
        if (use == Use::Drop) return atom;
        atom.kind = Kind::Group;
        if (use == Use::Look) {
            // Its text is in the subject but not in the match: it joins no text beside it.
            inner.clauses = inner.all();
            inner.literal.reset();
        }
        atom.requirement = std::move(inner);
        return atom;
    }

    std::string_view p_;
    size_t i_ = 0;
};

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

} // namespace

KRRegexRequiredText::KRRegexRequiredText(std::string_view pattern, bool ignoreCase) {
    Reader reader(pattern);
    reader.ignoreCase = ignoreCase;
    // "(?i)" anywhere: case is ignored for the whole text, which only makes the test weaker. A first
    // look before reading, since the option may come after text it does not apply to.
    for (size_t at = pattern.find("(?"); at != std::string_view::npos; at = pattern.find("(?", at + 2)) {
        size_t j = at + 2;
        while (j < pattern.size() && (pattern[j] == 'm' || pattern[j] == '-'))
            ++j;
        if (j < pattern.size() && pattern[j] == 'i') reader.ignoreCase = true;
    }
    Requirement requirement = reader.readAlternation(0);
    if (reader.failed || !reader.atEnd()) return;
    clauses_ = requirement.all();
    // The strongest few: every clause costs a look at the line.
    std::stable_sort(clauses_.begin(), clauses_.end(),
                     [](const Clause& a, const Clause& b) { return scoreOf(a) > scoreOf(b); });
    if (clauses_.size() > kMaximumClauses) clauses_.resize(kMaximumClauses);
    ignoresCase_ = reader.ignoreCase && !clauses_.empty();
    if (ignoresCase_) {
        for (Clause& clause : clauses_) {
            for (std::string& text : clause)
                std::transform(text.begin(), text.end(), text.begin(), lower);
        }
    }
}

std::string KRRegexRequiredText::description() const {
    std::string result;
    for (const Clause& clause : clauses_) {
        if (!result.empty()) result += " & ";
        for (size_t i = 0; i < clause.size(); ++i)
            result += (i ? "|" : "") + clause[i];
    }
    return result;
}

bool KRRegexRequiredText::mayMatchIn(std::string_view subject) const {
    if (clauses_.empty()) return true;
    KRBytePairSet pairs;
    pairs.reset(subject);
    return mayMatchIn(subject, pairs);
}

bool KRRegexRequiredText::mayMatchIn(std::string_view subject, const KRBytePairSet& pairs) const {
    if (clauses_.empty()) return true;
    if (ignoresCase_ && !pairs.isASCII()) return true;
    const auto holds = [&](const std::string& text) {
        if (!pairs.mayHold(text)) return false;
        if (!ignoresCase_) return memmem(subject.data(), subject.size(), text.data(), text.size()) != nullptr;
        const char first = text[0];
        const char firstUpper = (first >= 'a' && first <= 'z') ? char(first - 'a' + 'A') : first;
        for (size_t at = 0; at + text.size() <= subject.size(); ++at) {
            if (subject[at] != first && subject[at] != firstUpper) continue;
            size_t n = 1;
            while (n < text.size() && lower(subject[at + n]) == text[n])
                ++n;
            if (n == text.size()) return true;
        }
        return false;
    };
    return std::all_of(clauses_.begin(), clauses_.end(), [&](const Clause& clause) {
        return std::any_of(clause.begin(), clause.end(), holds);
    });
}

} // namespace kr
