#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

// The user-visible texts of the program, looked up by key in the strings tables of the resource folder:
// "Strings/<language>.json", one JSON object of key → text. The preferred language's table answers first,
// then the English one; a key neither holds shows as the key itself, so a missing text never hides a
// control. A table that is missing or malformed is logged and counts as empty; nothing fails. The tables
// are read on the first look-up, once; every member is thread-safe.
class KRLocalizedStrings {
public:
    // Tables from resourceFolder/Strings: the first of languages that has one, then "en".
    KRLocalizedStrings(std::filesystem::path resourceFolder, std::vector<std::string> languages);
    KRLocalizedStrings(const KRLocalizedStrings&) = delete;
    KRLocalizedStrings& operator=(const KRLocalizedStrings&) = delete;

    // The strings of the process: the resource folder of KRPaths and the languages of the environment,
    // both taken on the first call.
    static const KRLocalizedStrings& shared();

    // The languages the user prefers, best first, from the environment as gettext reads it: the entries
    // of LANGUAGE (separated by ':'), then the first of LC_ALL, LC_MESSAGES and LANG that is set. A locale
    // "de_CH.UTF-8@euro" gives "de_CH" and then "de"; "C" and "POSIX" give nothing.
    static std::vector<std::string>
    preferredLanguages(const std::function<const char*(const char*)>& environment);

    std::string localizedString(std::string_view key) const;

    // The language whose table answers first ("en" when no preferred one has a table).
    std::string language() const;

private:
    void load() const;

    const std::filesystem::path resourceFolder_;
    const std::vector<std::string> languages_;
    mutable std::once_flag loaded_;
    mutable std::string language_;
    // The preferred table, then the English one (the same table once when the preferred is English).
    mutable std::vector<std::map<std::string, std::string, std::less<>>> tables_;
};

// KRLocalizedStrings::shared().localizedString(key).
std::string KRLocalizedString(std::string_view key);

// The text of key with each "%@" (a text) or "%d" (a number, given as its text) replaced by the next of
// arguments, in order ("%%" is one "%"). A placeholder without an argument left stays as it is, so a
// table that asks for more than the program gives still shows; arguments are inserted as they are and
// never read as formats themselves.
std::string KRLocalizedFormat(std::string_view key, std::initializer_list<std::string_view> arguments);
std::string KRFormatWithTexts(std::string_view format, std::initializer_list<std::string_view> arguments);

} // namespace kr
