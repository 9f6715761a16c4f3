/*
 * Loads per-language tables of user-visible texts from JSON files and answers look-ups by key.
 * shared() builds one instance from the KRPaths resource folder and from preferredLanguages
 * applied to getenv. The first localizedString() or language() call runs load() once through
 * call_once; load() picks the first preferred language that has a file and reads that table and
 * the English one into tables_. localizedString then searches tables_ in order and falls back to
 * the key, and KRFormatWithTexts puts arguments into the resulting text.
 */
#include "foundation/KRLocalizedStrings.h"

#include "foundation/KRJSON.h"
#include "foundation/KRLog.h"
#include "foundation/KRPaths.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

namespace kr {

namespace {

using Table = std::map<std::string, std::string, std::less<>>;

// A strings table is a few hundred short texts; anything far larger is not one.
constexpr std::uintmax_t kMaximumTableSize = std::uintmax_t(4) << 20;

std::filesystem::path tablePath(const std::filesystem::path& folder, const std::string& language) {
    return folder / "Strings" / (language + ".json");
}

bool tableExists(const std::filesystem::path& folder, const std::string& language) {
    std::error_code ignored;
    // An empty folder counts as no table, and the error_code overload keeps a missing directory
    // from throwing.
    return !folder.empty() && std::filesystem::is_regular_file(tablePath(folder, language), ignored);
}

Table readTable(const std::filesystem::path& path) {
    std::error_code code;
    const std::uintmax_t size = std::filesystem::file_size(path, code);
    // The size is checked before reading, so an oversized file is never loaded; a stat failure is
    // logged with its system message.
    if (code || size > kMaximumTableSize) {
        KRLog("strings table %s: %s", path.c_str(), code ? code.message().c_str() : "too large");
        return {};
    }
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    // The stream's state after the rdbuf copy shows whether reading failed.
    if (!stream) {
        KRLog("strings table %s: cannot be read", path.c_str());
        return {};
    }
    KRError error;
    const std::optional<KRValue> value = KRJSON::read(bytes.str(), &error);
    // Only a top-level object is accepted; an array or scalar text is ignored as a whole.
    if (!value || !value->isDictionary()) {
        KRLog("strings table %s is not a JSON object and is ignored: %s", path.c_str(),
              value ? "another JSON value" : error.description.c_str());
        return {};
    }
    Table table;
    // Entries that are not strings are skipped one by one, and the rest of the table is kept.
    for (const auto& [key, text] : *value->asDictionary()) {
        if (const std::string* string = text.asString()) {
            table.emplace(key, *string);
        } else {
            KRLog("strings table %s: the entry '%s' is not a text and is ignored", path.c_str(), key.c_str());
        }
    }
    return table;
}

// "de_CH.UTF-8@euro" → "de_CH", "de"; "C" and "POSIX" → nothing.
void appendLocale(std::string_view locale, std::vector<std::string>& languages) {
    // "fr.UTF-8" becomes "fr", which has no territory and so adds one language.
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX") return;
    // Duplicates are dropped, so LANGUAGE="de_CH:de" yields "de_CH", "de" once each.
    const auto add = [&languages](std::string_view language) {
        for (const std::string& known : languages)
            if (known == language) return;
        languages.emplace_back(language);
    };
    add(locale);
    if (const size_t territory = locale.find('_'); territory != std::string_view::npos) {
        add(locale.substr(0, territory));
    }
}

} // namespace

KRLocalizedStrings::KRLocalizedStrings(std::filesystem::path resourceFolder,
                                       std::vector<std::string> languages)
    : resourceFolder_(std::move(resourceFolder)), languages_(std::move(languages)) {}

const KRLocalizedStrings& KRLocalizedStrings::shared() {
    // A function-local static, so it is built once even with concurrent first calls, and the
    // environment is read only then.
    static const KRLocalizedStrings strings(
        KRPaths::resourceFolder(), preferredLanguages([](const char* name) { return std::getenv(name); }));
    return strings;
}

std::vector<std::string>
KRLocalizedStrings::preferredLanguages(const std::function<const char*(const char*)>& environment) {
    std::vector<std::string> languages;
    if (const char* list = environment("LANGUAGE")) {
        std::string_view rest = list;
        while (!rest.empty()) {
            const size_t colon = rest.find(':');
            // Empty entries, as between "::", become empty locales and add nothing.
            appendLocale(rest.substr(0, colon), languages);
            // When no colon is left, rest becomes empty and the loop ends.
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* locale = environment(name);
        if (locale && *locale) {
            appendLocale(locale, languages);
            // Only the first of these variables that is set and non-empty contributes.
            break;
        }
    }
    return languages;
}

void KRLocalizedStrings::load() const {
    // "en" stays the language when no preferred language has a file.
    language_ = "en";
    for (const std::string& language : languages_) {
        if (tableExists(resourceFolder_, language)) {
            language_ = language;
            break;
        }
    }
    if (!tableExists(resourceFolder_, "en")) {
        KRLog("no strings table %s; texts show their keys", tablePath(resourceFolder_, "en").c_str());
    }
    // The preferred table goes in only when it is not English, so English is never read twice.
    // With LANGUAGE="fr" and Strings/fr.json present, tables_ becomes [fr, en].
    if (language_ != "en") tables_.push_back(readTable(tablePath(resourceFolder_, language_)));
    if (tableExists(resourceFolder_, "en")) tables_.push_back(readTable(tablePath(resourceFolder_, "en")));
}

std::string KRLocalizedStrings::localizedString(std::string_view key) const {
    // call_once makes tables_ and language_ fully written before any read; concurrent first
    // callers wait for load() to finish.
    std::call_once(loaded_, [this] { load(); });
    for (const Table& table : tables_) {
        if (auto found = table.find(key); found != table.end()) return found->second;
    }
    return std::string(key);
}

std::string KRLocalizedStrings::language() const {
    std::call_once(loaded_, [this] { load(); });
    return language_;
}

std::string KRLocalizedString(std::string_view key) {
    return KRLocalizedStrings::shared().localizedString(key);
}

std::string KRFormatWithTexts(std::string_view format, std::initializer_list<std::string_view> arguments) {
    std::string result;
    result.reserve(format.size());
    auto next = arguments.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        // A '%' as the last character fails this test and is copied unchanged.
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                result += '%';
                ++i;
                continue;
            }
            // Once arguments run out, the '%' and the next character are copied as text: "%d of
            // %d" with {"3"} gives "3 of %d".
            if ((format[i + 1] == '@' || format[i + 1] == 'd') && next != arguments.end()) {
                result += *next++;
                ++i;
                continue;
            }
        }
        result += format[i];
    }
    return result;
}

std::string KRLocalizedFormat(std::string_view key, std::initializer_list<std::string_view> arguments) {
    return KRFormatWithTexts(KRLocalizedString(key), arguments);
}

} // namespace kr
