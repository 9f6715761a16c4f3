// The old-style (OpenStep) form of KRPropertyListReader, which many bundles' preference files use:
// { key = value; }, ( a, b ), quoted and unquoted strings, <hex data>, // and /* */ comments. Every
// scalar is a string; the typed getters of KRValue read numbers and booleans from it.

#include "foundation/KRPropertyListReader.h"
#include "foundation/KRUTF8.h"

#include <algorithm>
#include <string>

namespace kr {

namespace {

// The characters an unquoted string may hold. Any run of them is one string, so "12", "YES" and
// "a/b.c" are all read as strings, and the first character outside this set ends the run.
bool isUnquotedCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
}

// Serves both as a test and as a conversion: 'c' gives 12, and a non-digit gives -1.
int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A recursive-descent parser over one view of the text. position_ only moves forward, except when
// an unterminated string rewinds it for the error report. Every failure goes through fail, which
// keeps only the first message and its position, so an outer caller's later fail never hides the
// inner cause.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Turns the recorded failure into the caller's error, with a 1-based line number counted at
    // the failure position. errorCode_ keeps the syntax code unless a size or nesting limit
    // changed it.
    std::optional<KRValue> parse(KRError* error) {
        std::optional<KRValue> result = parseDocument();
        if (!result && error) {
            *error = {KRPropertyListErrorDomain, errorCode_,
                      "old-style property list, line " + std::to_string(lineOf(errorPosition_)) + ": " +
                          errorText_};
        }
        return result;
    }

private:
    // A document is one value, with optional space and comments around it. Extra text after that
    // value is accepted only when the value is a string followed by '='. Example: `a = 1; b = 2;`
    // reads "a" as the first value, sees '=', and continues as entries up to the end of the text.
    std::optional<KRValue> parseDocument() {
        if (!skipSpace()) return std::nullopt;
        if (atEnd()) return fail("no value");
        std::optional<KRValue> first = parseValue();
        if (!first) return std::nullopt;
        if (!skipSpace()) return std::nullopt;
        if (atEnd()) return first;
        // A strings file: the entries of a dictionary without its braces.
        if (first->isString() && peek() == '=') {
            KRValue::Dictionary dictionary;
            // The first value was parsed as a string value, so its text is moved out to become the
            // first key.
            std::string key = std::move(*first->asMutableString());
            if (!parseEntryAfterKey(dictionary, std::move(key)) || !skipSpace()) return std::nullopt;
            // The first entry's ';' may be left out only when nothing follows it; otherwise the
            // next key would have to start straight after the value.
            if (peek() == ';') {
                ++position_;
            } else if (!atEnd()) {
                return fail("missing ';'");
            }
            // '\0' as the closing character means the entries run to the end of the text.
            if (!parseEntries(dictionary, '\0')) return std::nullopt;
            return KRValue(std::move(dictionary));
        }
        return fail("unexpected text after the value");
    }

    // Every value, scalar or container, counts toward maximumObjects before it is read. A
    // container also raises depth_ while its contents are parsed, and depth_ is lowered again
    // whatever the result.
    std::optional<KRValue> parseValue() {
        if (++count_ > KRPropertyListReader::maximumObjects) {
            errorCode_ = KRPropertyListTooLargeError;
            return fail("more than " + std::to_string(KRPropertyListReader::maximumObjects) + " values");
        }
        char c = peek();
        if (c == '{' || c == '(') {
            if (++depth_ > KRPropertyListReader::maximumDepth) {
                errorCode_ = KRPropertyListNestingError;
                return fail("arrays and dictionaries nested deeper than " +
                            std::to_string(KRPropertyListReader::maximumDepth) + " levels");
            }
            // Consumes the opening brace or parenthesis, so the container parsers start at their
            // first element.
            ++position_;
            std::optional<KRValue> result = c == '{' ? parseDictionary() : parseArray();
            --depth_;
            return result;
        }
        if (c == '<') return parseData();
        if (c == '"' || c == '\'') return parseQuotedString();
        // The unquoted run cannot be empty here, because c itself is an unquoted character.
        if (isUnquotedCharacter(c)) return KRValue(parseUnquotedString());
        return fail(std::string("unexpected character '") + c + "'");
    }

    std::optional<KRValue> parseDictionary() {
        KRValue::Dictionary dictionary;
        if (!parseEntries(dictionary, '}')) return std::nullopt;
        std::optional<KRValue> result;
        result.emplace(std::move(dictionary));
        return result;
    }

    // Entries up to the closing character ('\0' for the end of the text), which is consumed.
    bool parseEntries(KRValue::Dictionary& dictionary, char closing) {
        while (true) {
            if (!skipSpace()) return false;
            // For a braced dictionary, the '}' ends the loop and is consumed. For the braceless
            // form, the end of the text ends it and nothing is consumed.
            if (closing == '\0' ? atEnd() : peek() == closing) {
                if (!atEnd()) ++position_;
                return true;
            }
            // Only the braced form gets here, since the braceless form has already returned at the
            // end.
            if (atEnd()) return (void)fail("missing '}'"), false;
            std::optional<std::string> key = parseKey();
            if (!key) return false;
            if (!skipSpace()) return false;
            if (!parseEntryAfterKey(dictionary, std::move(*key))) return false;
            if (!skipSpace()) return false;
            if (peek() == ';') {
                ++position_;
            } else if (!(closing == '\0' ? atEnd() : peek() == closing)) {
                // The last entry may go without its ';'.
                return (void)fail("missing ';'"), false;
            }
        }
    }

    // "= value", the key already read.
    bool parseEntryAfterKey(KRValue::Dictionary& dictionary, std::string key) {
        if (peek() != '=') return (void)fail("missing '='"), false;
        ++position_;
        if (!skipSpace()) return false;
        if (atEnd()) return (void)fail("missing value"), false;
        std::optional<KRValue> value = parseValue();
        if (!value) return false;
        // A repeated key keeps its last value: `{ a = 1; a = 2; }` reads a as "2".
        dictionary.insert_or_assign(std::move(key), std::move(*value));
        return true;
    }

    // Keys may be quoted or unquoted strings. A dictionary, an array or data in key position
    // fails.
    std::optional<std::string> parseKey() {
        char c = peek();
        if (c == '"' || c == '\'') {
            std::optional<KRValue> quoted = parseQuotedString();
            if (!quoted) return std::nullopt;
            return std::move(*quoted->asMutableString());
        }
        if (isUnquotedCharacter(c)) return parseUnquotedString();
        fail("a key must be a string");
        return std::nullopt;
    }

    // Elements are separated by ',' and ended by ')'. `( a, b, )` has two elements, while `( a b
    // )` fails with "missing ','".
    std::optional<KRValue> parseArray() {
        KRValue::Array array;
        while (true) {
            if (!skipSpace()) return std::nullopt;
            if (atEnd()) return fail("missing ')'");
            if (peek() == ')') {
                ++position_;
                return KRValue(std::move(array));
            }
            std::optional<KRValue> value = parseValue();
            if (!value) return std::nullopt;
            array.push_back(std::move(*value));
            if (!skipSpace()) return std::nullopt;
            if (peek() == ',') {
                ++position_; // a ',' before the ')' is allowed
            } else if (peek() != ')') {
                return fail(atEnd() ? "missing ')'" : "missing ','");
            }
        }
    }

    // Hex digits are paired into bytes, high nibble first, and white space is allowed between any
    // of them. `<0a 1B>` gives the bytes 0x0A and 0x1B, while `<abc>` fails because the last digit
    // has no partner.
    std::optional<KRValue> parseData() {
        ++position_;
        KRValue::Data data;
        int high = -1;
        // position_ advances inside the loop, so on return it points just past '>' or at the
        // offending character.
        for (; !atEnd(); ++position_) {
            char c = text_[position_];
            if (c == '>') {
                if (high >= 0) return fail("odd number of hexadecimal digits in data");
                ++position_;
                return KRValue(std::move(data));
            }
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
            int digit = hexDigitValue(c);
            if (digit < 0) return fail("data may hold only hexadecimal digits");
            if (high < 0) {
                high = digit;
            } else {
                // Example: high 1 and digit 11 give 0x1B.
                data.push_back(static_cast<uint8_t>(high << 4 | digit));
                high = -1;
            }
        }
        return fail("missing '>'");
    }

    std::string parseUnquotedString() {
        size_t start = position_;
        while (!atEnd() && isUnquotedCharacter(text_[position_]))
            ++position_;
        return std::string(text_.substr(start, position_ - start));
    }

    // Reads between matching quotes ('"' or '\'') and decodes backslash escapes into UTF-8. A high
    // surrogate from \U waits in pendingHighSurrogate for the next character. A following low
    // surrogate joins it into one code point; anything else turns it into U+FFFD through
    // flushSurrogate.
    std::optional<KRValue> parseQuotedString() {
        size_t start = position_;
        char quote = text_[position_++];
        std::string result;
        char16_t pendingHighSurrogate = 0;
        auto flushSurrogate = [&] {
            if (pendingHighSurrogate) KRAppendUTF8(result, 0xFFFD);
            pendingHighSurrogate = 0;
        };
        while (!atEnd()) {
            char c = text_[position_++];
            if (c == quote) {
                flushSurrogate();
                return KRValue(std::move(result));
            }
            if (c != '\\') {
                flushSurrogate();
                result.push_back(c);
                continue;
            }
            // A backslash as the last character leaves the string unterminated.
            if (atEnd()) break;
            c = text_[position_++];
            if (c == 'U' || c == 'u') {
                char32_t unit = 0;
                int digits = 0;
                // Takes up to four hex digits and stops at the first non-digit. \U00e9 gives
                // U+00E9, and \U41x gives U+0041 followed by 'x'.
                for (; digits < 4 && !atEnd() && hexDigitValue(text_[position_]) >= 0; ++digits) {
                    unit = unit << 4 | hexDigitValue(text_[position_++]);
                }
                // With no digits after it, the escape stands for the letter itself.
                if (digits == 0) {
                    flushSurrogate();
                    result.push_back(c);
                } else if (unit >= 0xDC00 && unit <= 0xDFFF && pendingHighSurrogate) {
                    // Example: \Ud83d\Ude00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    KRAppendUTF8(result, 0x10000 + ((char32_t(pendingHighSurrogate) - 0xD800) << 10) +
                                             (unit - 0xDC00));
                    pendingHighSurrogate = 0;
                } else {
                    flushSurrogate();
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        pendingHighSurrogate = static_cast<char16_t>(unit);
                    } else {
                        KRAppendUTF8(result, unit);
                    }
                }
                continue;
            }
            // Any other escape also ends a pending high surrogate.
            flushSurrogate();
            if (c >= '0' && c <= '7') {
                // Up to three octal digits: a byte value, taken as the code point of that value.
                unsigned value = c - '0';
                for (int digits = 1;
                     digits < 3 && !atEnd() && text_[position_] >= '0' && text_[position_] <= '7'; ++digits) {
                    // Example: \101 gives 1*64 + 0*8 + 1 = 65, 'A'. \377 gives 255, which is
                    // appended as U+00FF, not as a raw byte.
                    value = value * 8 + (text_[position_++] - '0');
                }
                KRAppendUTF8(result, value);
                continue;
            }
            switch (c) {
            case 'a':
                result.push_back('\a');
                break;
            case 'b':
                result.push_back('\b');
                break;
            case 'f':
                result.push_back('\f');
                break;
            case 'n':
                result.push_back('\n');
                break;
            case 'r':
                result.push_back('\r');
                break;
            case 't':
                result.push_back('\t');
                break;
            case 'v':
                result.push_back('\v');
                break;
            default:
                result.push_back(c);
                break; // \" \' \\ and any other character stand for themselves
            }
        }
        // Rewinds to the opening quote, so the error names the line where the string began, not
        // the end of the text.
        position_ = start;
        return fail("unterminated string");
    }

    // Skips white space and comments; false for an unterminated /* comment.
    bool skipSpace() {
        while (!atEnd()) {
            char c = text_[position_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
                ++position_;
            } else if (text_.substr(position_).starts_with("//")) {
                size_t end = text_.find('\n', position_);
                position_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (text_.substr(position_).starts_with("/*")) {
                size_t end = text_.find("*/", position_ + 2);
                if (end == std::string_view::npos) return (void)fail("unterminated comment"), false;
                position_ = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    bool atEnd() const { return position_ >= text_.size(); }
    // Returns '\0' at the end, which matches none of the delimiters the callers test for, so they
    // can peek without checking atEnd first.
    char peek() const { return atEnd() ? '\0' : text_[position_]; }

    // Always returns nullopt, so callers can write return fail(...). Only the first call records
    // its text and position.
    std::optional<KRValue> fail(std::string text) {
        if (errorText_.empty()) {
            errorText_ = std::move(text);
            errorPosition_ = position_;
        }
        return std::nullopt;
    }

    // Positions past the end are clamped; the line number is one more than the count of newlines
    // before the position.
    int lineOf(size_t position) const {
        position = std::min(position, text_.size());
        return 1 + static_cast<int>(std::count(text_.begin(), text_.begin() + position, '\n'));
    }

    std::string_view text_;
    size_t position_ = 0;
    int depth_ = 0;
    size_t count_ = 0;
    KRPropertyListErrorCode errorCode_ = KRPropertyListSyntaxError;
    std::string errorText_;
    size_t errorPosition_ = 0;
};

} // namespace

std::optional<KRValue> KRPropertyListReader::readOpenStep(std::string_view bytes, KRError* error) {
    std::string storage;
    if (!KRDecodeUnicodeBytes(bytes, storage)) {
        if (error)
            *error = {KRPropertyListErrorDomain, KRPropertyListEncodingError,
                      "UTF-16 text with an odd number of bytes"};
        return std::nullopt;
    }
    if (bytes.size() > maximumSize) {
        if (error)
            *error = {KRPropertyListErrorDomain, KRPropertyListTooLargeError, "property list too large"};
        return std::nullopt;
    }
    // Files of the NeXT era may predate UTF-8; Latin-1 at least keeps their ASCII intact.
    std::string converted;
    // Text that is not well-formed UTF-8 is read as Latin-1 and converted into converted. bytes
    // then views converted, so converted has to outlive the parse.
    if (!KRIsWellFormedUTF8(bytes)) {
        converted = KRUTF8FromLatin1(bytes);
        bytes = converted;
    }
    // The parser holds only a view of the text, so the parse must finish while bytes and converted
    // are still alive; this single expression ensures that.
    return Parser(bytes).parse(error);
}

} // namespace kr
