/*
 * Turns snippet source into a KRSnippetExpansion in one left-to-right pass over parseLocation_,
 * appending output to result_.text_ and recording intervals as it goes. parseContent copies text,
 * expanding tabs and line ends with the environment's indentation, and hands each "$" to
 * parseDollar. A placeholder's content is parsed by a recursive parseContent call, with
 * parentInterval_ and parentTabStop_ pointing at that field and restored afterwards. A braced form
 * that fails to parse rewinds to its "$", which is then copied literally.
 */
#include "aids/KRSnippetParser.h"

#include "foundation/KRUTF8.h"

#include <limits>

namespace kr {

namespace {

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool isLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool isNameCharacter(char16_t c) {
    return isLetter(c) || isDigit(c) || c == u'_';
}

} // namespace

KRSnippetParser::KRSnippetParser(std::u16string_view snippet, const KRSnippetEnvironment& environment)
    : snippet_(snippet), environment_(environment) {}

KRSnippetExpansion KRSnippetParser::parse(std::u16string_view snippet,
                                          const KRSnippetEnvironment& environment) {
    KRSnippetParser parser(snippet, environment);
    parser.parseContent(false, 0);
    KRSnippetExpansion& result = parser.result_;
    // Without $0 the end is the text's end, and every interval counts as written before it.
    if (parser.endLocation_) {
        result.endLocation_ = *parser.endLocation_;
    } else {
        result.endLocation_ = parser.resultLength();
        result.intervalsBeforeEnd_ = static_cast<uint32_t>(result.tabIntervals_.size());
    }
    result.length_ = parser.resultLength();
    return std::move(result);
}

void KRSnippetParser::parseContent(bool nested, int depth) {
    std::u16string& text = result_.text_;
    while (parseLocation_ < snippet_.size()) {
        const char16_t c = snippet_[parseLocation_];
        const char16_t next = parseLocation_ + 1 < snippet_.size() ? snippet_[parseLocation_ + 1] : 0;
        if (c == u'\t') {
            text += environment_.indentString;
        } else if (c == u'\n' || c == u'\r') {
            // A lone CR also becomes "\n", so the output holds only LF line ends.
            if (c == u'\r' && next == u'\n') ++parseLocation_; // a CR LF is one line end
            text += u'\n';
            text += environment_.newLineIndentString;
        } else if (c == u'\\' && (next == u'$' || next == u'\\' || next == u'}')) {
            text += next;
            ++parseLocation_;
        } else if (c == u'}' && nested) {
            ++parseLocation_;
            return;
        } else if (c == u'$') {
            if (parseDollar(depth)) continue;
            text += u'$';
        } else {
            text += c;
        }
        ++parseLocation_;
    }
}

bool KRSnippetParser::parseDollar(int depth) {
    const size_t dollar = parseLocation_;
    if (dollar + 1 >= snippet_.size()) return false;
    const char16_t c = snippet_[dollar + 1];
    if (isDigit(c)) {
        parseLocation_ = dollar + 1;
        const uint32_t number = readNumber();
        result_.maxTabIndex_ = std::max(result_.maxTabIndex_, number);
        // $0 makes no interval. It records the end and how many intervals came before it, and a
        // later $0 overrides an earlier one.
        if (number == 0) {
            endLocation_ = resultLength();
            result_.intervalsBeforeEnd_ = static_cast<uint32_t>(result_.tabIntervals_.size());
            return true;
        }
        const uint32_t interval = appendInterval(resultLength(), 0);
        // The first occurrence of a number owns the field. Each later one, braced or not, becomes
        // a mirror interval that fillMirrors fills.
        auto [it, created] = result_.tabStops_.try_emplace(number);
        if (created) {
            it->second.intervalIndex = interval;
            if (parentTabStop_)
                result_.tabStops_[*parentTabStop_].childTabStopIndexes.addUnsignedInteger(number);
        } else {
            it->second.mirrorIntervalIndexes.addUnsignedInteger(interval);
            // Recorded as the placeholder's, so that typing over the placeholder also drops this mirror.
            if (parentTabStop_)
                result_.tabStops_[*parentTabStop_].childMirrorIndexes.addUnsignedInteger(interval);
        }
        return true;
    }
    if (isLetter(c)) {
        parseLocation_ = dollar + 1;
        // An unknown variable, or no variableValue callback, inserts nothing.
        const std::string name = readName();
        if (environment_.variableValue) {
            if (std::optional<std::u16string> value = environment_.variableValue(name))
                result_.text_ += *value;
        }
        return true;
    }
    // Beyond maximumNesting, or when "${" is not followed by a digit or letter, the "$" is literal
    // and the rest is read as text.
    if (c != u'{' || depth >= maximumNesting || dollar + 2 >= snippet_.size()) return false;
    const char16_t first = snippet_[dollar + 2];
    if (!isDigit(first) && !isLetter(first)) return false;
    parseLocation_ = dollar + 2;
    const bool parsed = isDigit(first) ? parseField(depth) : parseVariable(depth);
    // Nothing has been appended when a braced form fails, so rewinding to the "$" leaves the
    // output as it was.
    if (!parsed) parseLocation_ = dollar;
    return parsed;
}

bool KRSnippetParser::parseField(int depth) {
    const uint32_t number = readNumber();
    const uint32_t start = resultLength();
    const char16_t next = parseLocation_ < snippet_.size() ? snippet_[parseLocation_] : 0;
    std::optional<Transformation> transformation;
    // A transformation makes an empty interval whose text fillMirrors computes. It is attached
    // only to a field number already met, so one written before its field's first occurrence is
    // never filled.
    if (next == u'/') {
        transformation = parseTransformation();
        if (!transformation) return false;
    }
    result_.maxTabIndex_ = std::max(result_.maxTabIndex_, number);
    const uint32_t interval = appendInterval(start, 0);
    if (transformation) {
        const auto index = static_cast<uint32_t>(result_.transformations_.size());
        result_.transformations_.emplace_back(interval, std::move(transformation->pattern),
                                              std::move(transformation->format), transformation->global,
                                              transformation->ignoreCase);
        auto it = result_.tabStops_.find(number);
        if (it != result_.tabStops_.end()) {
            it->second.transformIndexes.addUnsignedInteger(index);
            if (parentTabStop_)
                result_.tabStops_[*parentTabStop_].childTransformIndexes.addUnsignedInteger(index);
        }
        return true;
    }
    // Example: "${1x", or a "${1" that ends the snippet, leaves an empty interval but no tab stop,
    // and "x" is copied next.
    if (next != u'}' && next != u':') return true; // only the interval; the character is read normally
    auto [it, created] = result_.tabStops_.try_emplace(number);
    if (created) {
        it->second.intervalIndex = interval;
        if (parentTabStop_) result_.tabStops_[*parentTabStop_].childTabStopIndexes.addUnsignedInteger(number);
    } else {
        it->second.mirrorIntervalIndexes.addUnsignedInteger(interval);
        if (parentTabStop_)
            result_.tabStops_[*parentTabStop_].childMirrorIndexes.addUnsignedInteger(interval);
    }
    ++parseLocation_;
    if (next == u':') {
        // Saved and restored so that the nested content reports to this field and the outer
        // context resumes afterwards.
        const std::optional<uint32_t> outerInterval = parentInterval_;
        const std::optional<uint32_t> outerTabStop = parentTabStop_;
        parentInterval_ = interval;
        parentTabStop_ = number;
        parseContent(true, depth + 1);
        parentInterval_ = outerInterval;
        parentTabStop_ = outerTabStop;
        // The interval covers the placeholder's output: "${1:foo}" at position 0 gives range {0,
        // 3}.
        result_.tabIntervals_[interval].range.length = resultLength() - start;
    }
    return true;
}

bool KRSnippetParser::parseVariable(int depth) {
    const std::string name = readName();
    std::optional<std::u16string> value;
    if (environment_.variableValue) value = environment_.variableValue(name);
    // A name that runs to the end of the snippet, such as "${HOME", still inserts the value.
    if (parseLocation_ >= snippet_.size()) {
        if (value) result_.text_ += *value;
        return true;
    }
    const char16_t next = snippet_[parseLocation_];
    if (next == u'/') {
        std::optional<Transformation> transformation = parseTransformation();
        if (!transformation) return false;
        // The transformation is applied at once to the value, empty when unset. Its interval holds
        // the result, and the index is set once that interval exists.
        KRCodeEditorSnippetTransformation applied(0, std::move(transformation->pattern),
                                                  std::move(transformation->format), transformation->global,
                                                  transformation->ignoreCase);
        const std::u16string text = applied.transformedText(value.value_or(u""));
        applied.intervalIndex = appendInterval(resultLength(), static_cast<uint32_t>(text.size()));
        result_.text_ += text;
        result_.variableTransformations_.push_back(std::move(applied));
        return true;
    }
    // Any character after the name other than "/", "}" or ":" is left to be read next as ordinary
    // text.
    if (value) result_.text_ += *value;
    if (next == u'}') {
        ++parseLocation_;
    } else if (next == u':') {
        ++parseLocation_;
        if (value) {
            skipDefault();
        } else {
            parseContent(true, depth + 1);
        }
    }
    return true;
}

std::optional<KRSnippetParser::Transformation> KRSnippetParser::parseTransformation() {
    ++parseLocation_; // the "/"
    Transformation transformation;
    std::optional<std::string> pattern = readTransformationPart();
    if (!pattern) return std::nullopt;
    std::optional<std::string> format = readTransformationPart();
    if (!format) return std::nullopt;
    transformation.pattern = std::move(*pattern);
    transformation.format = std::move(*format);
    // Options run to the closing brace: g sets global, i ignores case, m is accepted with no
    // effect, and anything else, or a missing brace, fails. Example: "${1/a/b/gi}" gives pattern
    // "a", format "b" and both options.
    while (parseLocation_ < snippet_.size()) {
        const char16_t c = snippet_[parseLocation_++];
        if (c == u'}') return transformation;
        if (c == u'g') {
            transformation.global = true;
        } else if (c == u'i') {
            transformation.ignoreCase = true;
        } else if (c != u'm') {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::string> KRSnippetParser::readTransformationPart() {
    const size_t start = parseLocation_;
    while (parseLocation_ < snippet_.size()) {
        const char16_t c = snippet_[parseLocation_];
        if (c == u'/') {
            const std::u16string_view part = snippet_.substr(start, parseLocation_ - start);
            ++parseLocation_;
            return KRUTF16ToUTF8(part);
        }
        // The backslash stays in the part, for the regular expression or the format to read.
        parseLocation_ += c == u'\\' ? 2 : 1; // an escaped "/" belongs to the part
    }
    return std::nullopt;
}

uint32_t KRSnippetParser::readNumber() {
    uint64_t number = 0;
    while (parseLocation_ < snippet_.size() && isDigit(snippet_[parseLocation_])) {
        // The number is clamped at the uint32_t maximum, and leading zeros vanish, so "$01" is
        // field 1.
        number = std::min<uint64_t>(number * 10 + (snippet_[parseLocation_] - u'0'),
                                    std::numeric_limits<uint32_t>::max());
        ++parseLocation_;
    }
    return static_cast<uint32_t>(number);
}

std::string KRSnippetParser::readName() {
    std::string name;
    while (parseLocation_ < snippet_.size() && isNameCharacter(snippet_[parseLocation_]))
        name += static_cast<char>(snippet_[parseLocation_++]);
    return name;
}

void KRSnippetParser::skipDefault() {
    // Balanced, so that a default holding a field of its own is skipped whole.
    int depth = 0;
    while (parseLocation_ < snippet_.size()) {
        const char16_t c = snippet_[parseLocation_++];
        if (c == u'\\') {
            ++parseLocation_;
        } else if (c == u'$' && parseLocation_ < snippet_.size() && snippet_[parseLocation_] == u'{') {
            ++parseLocation_;
            ++depth;
        } else if (c == u'}') {
            if (depth == 0) return;
            --depth;
        }
    }
}

uint32_t KRSnippetParser::appendInterval(uint32_t location, uint32_t length) {
    // Intervals are numbered in writing order, which adjustIntervals and intervalsBeforeEnd_ use
    // to break ties at one position. Each takes the innermost open placeholder as its parent.
    result_.tabIntervals_.push_back({parentInterval_, {location, length}});
    return static_cast<uint32_t>(result_.tabIntervals_.size() - 1);
}

} // namespace kr
