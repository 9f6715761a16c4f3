#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kr {

// The general clipboard as the editor uses it: one string. The Qt view implements it over QClipboard;
// KRMemoryClipboard holds the string in memory.
class KRClipboard {
public:
    virtual ~KRClipboard() = default;

    virtual bool hasString() const = 0;
    virtual std::optional<std::u16string> string() const = 0;
    virtual void setString(std::u16string_view string) = 0;
};

// A clipboard in memory, for tests and headless use.
class KRMemoryClipboard final : public KRClipboard {
public:
    bool hasString() const override { return string_.has_value(); }
    std::optional<std::u16string> string() const override { return string_; }
    void setString(std::u16string_view string) override { string_ = std::u16string(string); }

private:
    std::optional<std::u16string> string_;
};

} // namespace kr
