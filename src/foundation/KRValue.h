#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace kr {

// One value of a property list, a JSON document or a stored configuration: null, boolean, integer, real,
// string, date, data, array or dictionary. Readers of definition and configuration files use the typed
// getters, under which a value of the wrong type counts as absent.
class KRValue {
public:
    using Array = std::vector<KRValue>;
    using Dictionary = std::map<std::string, KRValue, std::less<>>;
    using Data = std::vector<uint8_t>;

    // A point in time, kept as the ISO 8601 text in UTC that the XML form writes ("2001-01-01T00:00:00Z").
    struct Date {
        std::string iso8601;
        bool operator==(const Date&) const = default;
    };

    enum class Type { Null, Boolean, Integer, Real, String, Date, Data, Array, Dictionary };

    KRValue() = default;
    KRValue(std::nullptr_t) {}
    KRValue(bool value) : storage_(value) {}
    // Every integer type except bool; an unsigned value beyond the signed range becomes a real.
    template <std::integral T>
    requires(!std::same_as<T, bool>) KRValue(T value) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(int64_t)) {
            if (value > static_cast<T>(INT64_MAX)) {
                storage_ = static_cast<double>(value);
                return;
            }
        }
        storage_ = static_cast<int64_t>(value);
    }
    KRValue(double value) : storage_(value) {}
    KRValue(std::string value) : storage_(std::move(value)) {}
    KRValue(std::string_view value) : storage_(std::string(value)) {}
    // Without it a literal would convert to bool.
    KRValue(const char* value) : storage_(std::string(value)) {}
    // Any other pointer would silently become a boolean.
    template <typename T>
    KRValue(T*) = delete;
    KRValue(Date value) : storage_(std::move(value)) {}
    KRValue(Data value) : storage_(std::move(value)) {}
    KRValue(Array value) : storage_(std::move(value)) {}
    KRValue(Dictionary value) : storage_(std::move(value)) {}

    // How stored configurations write a boolean: the text "YES" or "NO".
    static KRValue yesNo(bool value) { return KRValue(value ? "YES" : "NO"); }

    Type type() const { return static_cast<Type>(storage_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBoolean() const { return type() == Type::Boolean; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isNumber() const { return isInteger() || isReal(); }
    bool isString() const { return type() == Type::String; }
    bool isDate() const { return type() == Type::Date; }
    bool isData() const { return type() == Type::Data; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    // The value itself when it has that exact type, otherwise nullptr.
    const std::string* asString() const { return std::get_if<std::string>(&storage_); }
    const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&storage_); }
    const Array* asArray() const { return std::get_if<Array>(&storage_); }
    const Data* asData() const { return std::get_if<Data>(&storage_); }
    const Date* asDate() const { return std::get_if<Date>(&storage_); }
    std::string* asMutableString() { return std::get_if<std::string>(&storage_); }
    Dictionary* asMutableDictionary() { return std::get_if<Dictionary>(&storage_); }
    Array* asMutableArray() { return std::get_if<Array>(&storage_); }

    // A boolean, a number (non-zero is true) or a text read as Cocoa's boolValue reads it: after white
    // space, an optional sign and zeros, true when the next character is one of Y y T t 1-9. Any text
    // therefore gives an answer; other types give nullopt.
    std::optional<bool> asBool() const;

    // An integer, a real (truncated toward zero, clamped to the range), a boolean (0 or 1) or a text read
    // as Cocoa's integerValue reads it: white space, optional sign, decimal digits, clamped on overflow,
    // 0 when no digits follow. Other types give nullopt.
    std::optional<int64_t> asInteger() const;

    // A real, an integer, a boolean (0 or 1) or a text read as Cocoa's doubleValue reads it (leading white
    // space, a decimal number with optional exponent, 0 when there is none). Other types give nullopt.
    std::optional<double> asDouble() const;

    // Look-ups in a dictionary value; on any other value, and for a missing key, nullptr or nullopt. The
    // typed forms apply the accessor above to the entry.
    const KRValue* objectForKey(std::string_view key) const;
    const std::string* stringForKey(std::string_view key) const;
    const Dictionary* dictionaryForKey(std::string_view key) const;
    const Array* arrayForKey(std::string_view key) const;
    std::optional<bool> boolForKey(std::string_view key) const;
    std::optional<int64_t> integerForKey(std::string_view key) const;
    std::optional<double> doubleForKey(std::string_view key) const;

    bool operator==(const KRValue&) const = default;

private:
    // The order of the alternatives is that of Type.
    std::variant<std::monostate, bool, int64_t, double, std::string, Date, Data, Array, Dictionary> storage_;
};

} // namespace kr
