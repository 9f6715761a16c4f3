/*
 * Implements KRValue's lenient typed reads. Each accessor switches on the stored alternative,
 * returns its own type directly and converts the other scalars. Strings are parsed by the helpers
 * here, and null, dates, data, arrays and dictionaries yield nullopt. Every key look-up goes
 * through objectForKey, which returns null unless the value is a dictionary holding the key, and
 * then applies the matching accessor. A missing key and a wrongly typed entry therefore look the
 * same to the caller.
 */
#include "foundation/KRValue.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace kr {

namespace {

// The six characters the C locale counts as white space, tested directly so the process locale has
// no effect.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view skipSpace(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return text.substr(i);
}

bool textBoolValue(std::string_view text) {
    // Examples: " -007" gives true at '7'. "0" and "" give false, since nothing follows the zeros.
    // "0.5" gives false, because '.' is not an accepted character.
    text = skipSpace(text);
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0')
        ++i;
    if (i == text.size()) return false;
    char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

int64_t textIntegerValue(std::string_view text) {
    text = skipSpace(text);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulated as a negative number so that INT64_MIN itself is representable.
    int64_t value = 0;
    bool overflow = false;
    // Reading stops at the first non-digit, so "12abc" gives 12 and text with no digits gives 0.
    // After an overflow, the remaining digits are skipped without being used.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        if (overflow) continue;
        // value * 10 - digit must stay at or above INT64_MIN, which is value >= (INT64_MIN +
        // digit) / 10 with truncating division. From -922337203685477580, digit 8 fits exactly and
        // digit 9 overflows.
        if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) {
            overflow = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (overflow) return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    if (negative) return value;
    // Positive "9223372036854775808" accumulates to INT64_MIN, which cannot be negated, so it is
    // clamped to INT64_MAX.
    return value == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -value;
}

double textDoubleValue(std::string_view text) {
    text = skipSpace(text);
    bool negative = false;
    // from_chars does not accept a leading '+', so both signs are removed here and applied at the
    // end.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // from_chars rather than strtod: the latter follows the process locale's decimal separator.
    double value = 0;
    // from_chars reads the longest number it can, so trailing text is ignored; end marks where it
    // stopped.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        // On overflow, end still spans the number, which is inspected to choose between 0 and
        // infinity. A negative exponent, or an integer part with no non-zero digit, means tiny. So
        // "1e400" gives infinity and "1e-400" gives 0.
        std::string_view number(text.data(), static_cast<size_t>(end - text.data()));
        size_t exponent = number.find_first_of("eE");
        bool tiny;
        if (exponent != std::string_view::npos && exponent + 1 < number.size() &&
            number[exponent + 1] == '-') {
            tiny = true;
        } else {
            std::string_view integerPart = number.substr(0, std::min(number.find('.'), exponent));
            tiny = integerPart.find_first_not_of('0') == std::string_view::npos;
        }
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (error != std::errc()) {
        // Text with no number, such as "abc", gives 0.
        value = 0;
    }
    return negative ? -value : value;
}

int64_t clampedInteger(double value) {
    if (std::isnan(value)) return 0;
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (value >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    // -2^63 itself fits and is cast below; only values strictly under it are clamped.
    if (value < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    // The cast truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int64_t>(value);
}

} // namespace

std::optional<bool> KRValue::asBool() const {
    switch (type()) {
    case Type::Boolean:
        return std::get<bool>(storage_);
    case Type::Integer:
        return std::get<int64_t>(storage_) != 0;
    case Type::Real:
        return std::get<double>(storage_) != 0.0;
    case Type::String:
        return textBoolValue(std::get<std::string>(storage_));
    default:
        return std::nullopt;
    }
}

std::optional<int64_t> KRValue::asInteger() const {
    switch (type()) {
    case Type::Boolean:
        return std::get<bool>(storage_) ? 1 : 0;
    case Type::Integer:
        return std::get<int64_t>(storage_);
    case Type::Real:
        return clampedInteger(std::get<double>(storage_));
    case Type::String:
        return textIntegerValue(std::get<std::string>(storage_));
    default:
        return std::nullopt;
    }
}

std::optional<double> KRValue::asDouble() const {
    switch (type()) {
    case Type::Boolean:
        return std::get<bool>(storage_) ? 1.0 : 0.0;
    case Type::Integer:
        // Integers beyond 2^53 in magnitude are rounded; 2^53 + 1 gives 2^53.
        return static_cast<double>(std::get<int64_t>(storage_));
    case Type::Real:
        return std::get<double>(storage_);
    case Type::String:
        return textDoubleValue(std::get<std::string>(storage_));
    default:
        return std::nullopt;
    }
}

const KRValue* KRValue::objectForKey(std::string_view key) const {
    const Dictionary* dictionary = asDictionary();
    if (!dictionary) return nullptr;
    // The map's comparator is transparent, so the string_view key is looked up without building a
    // std::string.
    auto found = dictionary->find(key);
    return found == dictionary->end() ? nullptr : &found->second;
}

const std::string* KRValue::stringForKey(std::string_view key) const {
    const KRValue* value = objectForKey(key);
    return value ? value->asString() : nullptr;
}

const KRValue::Dictionary* KRValue::dictionaryForKey(std::string_view key) const {
    const KRValue* value = objectForKey(key);
    return value ? value->asDictionary() : nullptr;
}

const KRValue::Array* KRValue::arrayForKey(std::string_view key) const {
    const KRValue* value = objectForKey(key);
    return value ? value->asArray() : nullptr;
}

std::optional<bool> KRValue::boolForKey(std::string_view key) const {
    const KRValue* value = objectForKey(key);
    return value ? value->asBool() : std::nullopt;
}

std::optional<int64_t> KRValue::integerForKey(std::string_view key) const {
    const KRValue* value = objectForKey(key);
    return value ? value->asInteger() : std::nullopt;
}

std::optional<double> KRValue::doubleForKey(std::string_view key) const {
    const KRValue* value = objectForKey(key);
    return value ? value->asDouble() : std::nullopt;
}

} // namespace kr
