/*
 * Converts JSON text to KRValue and back through nlohmann::json. Reading drives the library's SAX
 * parser with a Builder, which assembles containers on a stack of frames while counting values and
 * open containers. read() accepts the result only when the parse succeeded, a root value was
 * completed and no limit failed. Writing first turns a KRValue into an nlohmann::json tree with
 * toJson, then dumps it with ill-formed UTF-8 replaced and a newline appended.
 */
#include "foundation/KRJSON.h"
#include "foundation/KRBase64.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <utility>
#include <vector>

namespace kr {

namespace {

using Json = nlohmann::json;

// Builds the KRValue straight from the parser's events: no intermediate tree, and the depth limit stops
// a hostile text before it costs memory or stack.
class Builder : public nlohmann::json_sax<Json> {
public:
    bool null() override { return add(KRValue()); }
    bool boolean(bool value) override { return add(KRValue(value)); }
    bool number_integer(number_integer_t value) override { return add(KRValue(static_cast<int64_t>(value))); }
    bool number_unsigned(number_unsigned_t value) override {
        return add(KRValue(static_cast<uint64_t>(value)));
    }
    bool number_float(number_float_t value, const string_t&) override { return add(KRValue(value)); }
    // The parser's string buffer is moved into the value rather than copied.
    bool string(string_t& value) override { return add(KRValue(std::move(value))); }
    // Returning false from any handler makes sax_parse stop and return false, so one failure ends
    // the whole read.
    bool binary(binary_t&) override { return fail(KRJSONSyntaxError, "binary values are not JSON"); }

    bool start_object(std::size_t) override { return open(KRValue(KRValue::Dictionary())); }
    // The key waits in key_ until the next value or container takes it, through add() or open().
    bool key(string_t& value) override {
        key_ = std::move(value);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(KRValue(KRValue::Array())); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& exception) override {
        return fail(KRJSONSyntaxError, exception.what());
    }

    // Holds a value only once a root was stored by add() on an empty stack; the root is moved out.
    std::optional<KRValue> result() {
        return done_ ? std::optional<KRValue>(std::move(root_)) : std::nullopt;
    }
    const KRError& error() const { return error_; }
    bool failed() const { return failed_; }

private:
    struct Frame {
        KRValue container;
        std::string key; // the key under which the container goes into its parent dictionary
    };

    // A container was counted when it was opened.
    bool add(KRValue value, bool count = true) {
        if (count && ++count_ > KRJSON::maximumValues) {
            return fail(KRJSONTooLargeError,
                        "more than " + std::to_string(KRJSON::maximumValues) + " values");
        }
        // An empty stack means the value is the root: a scalar text such as "5" arrives here
        // directly, and a container arrives here when its last frame closes.
        if (stack_.empty()) {
            root_ = std::move(value);
            done_ = true;
            return true;
        }
        KRValue& top = stack_.back().container;
        if (KRValue::Array* array = top.asMutableArray()) {
            array->push_back(std::move(value));
        } else {
            // insert_or_assign makes the last of duplicate keys win.
            top.asMutableDictionary()->insert_or_assign(std::move(key_), std::move(value));
        }
        return true;
    }
    bool open(KRValue container) {
        if (++count_ > KRJSON::maximumValues) {
            return fail(KRJSONTooLargeError,
                        "more than " + std::to_string(KRJSON::maximumValues) + " values");
        }
        // stack_.size() is the number of open containers, so with maximumDepth 512, opening the
        // 513th nested container fails.
        if (static_cast<int>(stack_.size()) >= KRJSON::maximumDepth) {
            return fail(KRJSONNestingError, "arrays and objects nested deeper than " +
                                                std::to_string(KRJSON::maximumDepth) + " levels");
        }
        // The frame saves the key it will go under, because keys inside the new container
        // overwrite key_ before it closes.
        stack_.push_back({std::move(container), std::move(key_)});
        return true;
    }
    bool close() {
        // The parser sends end events only for containers it opened, so the stack is never empty
        // here.
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        key_ = std::move(frame.key);
        return add(std::move(frame.container), false);
    }
    bool fail(KRJSONErrorCode code, std::string description) {
        // Only the first error is kept, so a later parse_error cannot hide a limit that stopped
        // the parse.
        if (!failed_) error_ = {KRJSONErrorDomain, code, std::move(description)};
        failed_ = true;
        return false;
    }

    std::vector<Frame> stack_;
    size_t count_ = 0;
    std::string key_;
    KRValue root_;
    bool done_ = false;
    bool failed_ = false;
    KRError error_;
};

// Recurses once per nesting level of value, through arrays and dictionaries.
Json toJson(const KRValue& value) {
    switch (value.type()) {
    case KRValue::Type::Null:
        return nullptr;
    case KRValue::Type::Boolean:
        return *value.asBool();
    case KRValue::Type::Integer:
        return *value.asInteger();
    case KRValue::Type::Real:
        return *value.asDouble();
    case KRValue::Type::String:
        return *value.asString();
    case KRValue::Type::Date:
        return value.asDate()->iso8601;
    case KRValue::Type::Data:
        return KRBase64Encode(*value.asData());
    case KRValue::Type::Array: {
        Json array = Json::array();
        for (const KRValue& element : *value.asArray())
            array.push_back(toJson(element));
        return array;
    }
    case KRValue::Type::Dictionary: {
        Json object = Json::object();
        for (const auto& [key, element] : *value.asDictionary())
            object[key] = toJson(element);
        return object;
    }
    }
    // Reached only for a type value that none of the cases names.
    return nullptr;
}

} // namespace

std::optional<KRValue> KRJSON::read(std::string_view text, KRError* error) {
    Builder builder;
    bool parsed = false;
    try {
        parsed = Json::sax_parse(text.begin(), text.end(), &builder, Json::input_format_t::json,
                                 /*strict=*/true, /*ignore_comments=*/true);
    } catch (const std::exception& exception) {
        // The parser reports through the handler; this only guards against allocation failures.
        if (error) *error = {KRJSONErrorDomain, KRJSONSyntaxError, exception.what()};
        return std::nullopt;
    }
    std::optional<KRValue> result = builder.result();
    // All three are needed: a limit failure makes parsed false, and a parse that ended without a
    // root leaves no result.
    if (parsed && result && !builder.failed()) return result;
    if (error) {
        *error = builder.failed() ? builder.error()
                                  : KRError{KRJSONErrorDomain, KRJSONSyntaxError, "not a complete JSON text"};
    }
    return std::nullopt;
}

std::string KRJSON::write(const KRValue& value, Layout layout) {
    // error_handler_t::replace: a string that is not UTF-8 must not stop the settings from being saved.
    const int indent = layout == Layout::Pretty ? 4 : -1;
    return toJson(value).dump(indent, ' ', false, Json::error_handler_t::replace) + "\n";
}

} // namespace kr
