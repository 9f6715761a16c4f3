/*
 * Works out the file name extensions for a grammar from its own list, its catalogue name and
 * aliases, and a fixed table keyed by catalogue name. The same table is read backwards through
 * tableOwner, a lazily built map from lowercased extension to catalogue name. merged uses it to
 * drop any candidate that the table assigns to another grammar. Candidates are compared ignoring
 * case but kept in the spelling first met.
 */
#include "KRGrammarFileTypes.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace kr {

namespace {

// Extensions in common use that the grammars themselves do not claim.
const std::map<std::string_view, std::vector<std::string_view>>& table() {
    // Keys and extensions are views of string literals, so they stay valid for the whole run;
    // tableOwner's map refers to these keys.
    static const std::map<std::string_view, std::vector<std::string_view>> entries = {
        {"astro", {"astro"}},
        {"bat", {"bat", "cmd"}},
        {"c", {"c", "h"}},
        {"clojure", {"clj", "cljs", "cljc", "edn"}},
        {"cmake", {"cmake"}},
        {"coffee", {"coffee"}},
        {"cpp", {"cpp", "cc", "cxx", "c++", "hpp", "hh", "hxx", "h++", "ipp", "inl", "tpp"}},
        {"csharp", {"cs", "csx"}},
        {"css", {"css"}},
        {"dart", {"dart"}},
        {"diff", {"diff", "patch"}},
        {"docker", {"dockerfile"}},
        {"elixir", {"ex", "exs"}},
        {"erlang", {"erl", "hrl"}},
        {"fish", {"fish"}},
        {"fsharp", {"fs", "fsi", "fsx"}},
        {"go", {"go"}},
        {"graphql", {"graphql", "gql"}},
        {"groovy", {"groovy", "gradle"}},
        {"html", {"html", "htm", "xhtml", "shtml"}},
        {"ini", {"ini", "cfg", "conf", "properties"}},
        {"java", {"java"}},
        {"javascript", {"js", "cjs", "mjs"}},
        {"jinja", {"jinja", "j2"}},
        {"json", {"json", "webmanifest"}},
        {"jsonc", {"jsonc"}},
        {"jsonl", {"jsonl", "ndjson"}},
        {"jsx", {"jsx"}},
        {"julia", {"jl"}},
        {"latex", {"tex", "ltx", "sty", "cls"}},
        {"less", {"less"}},
        {"lua", {"lua"}},
        {"make", {"mk", "mak", "make"}},
        {"markdown", {"md", "markdown", "mdown", "mkd", "mkdn"}},
        {"nginx", {"nginx"}},
        {"nix", {"nix"}},
        {"objective-c", {"m"}},
        {"objective-cpp", {"mm"}},
        {"ocaml", {"ml", "mli"}},
        {"perl", {"pl", "pm", "t", "pod"}},
        {"php", {"php", "php3", "php4", "php5", "phtml", "phpt"}},
        {"powershell", {"ps1", "psm1", "psd1"}},
        {"proto", {"proto"}},
        {"python", {"py", "pyw", "pyi", "pyx"}},
        {"r", {"r"}},
        {"ruby", {"rb", "rbw", "rake", "gemspec", "ru"}},
        {"rust", {"rs"}},
        {"sass", {"sass"}},
        {"scss", {"scss"}},
        {"shellscript", {"sh", "bash", "zsh", "ksh", "bashrc", "zshrc", "profile"}},
        {"sql", {"sql", "ddl", "dml"}},
        {"svelte", {"svelte"}},
        {"swift", {"swift"}},
        {"tcl", {"tcl"}},
        {"toml", {"toml"}},
        {"tsx", {"tsx"}},
        {"typescript", {"ts", "cts", "mts"}},
        {"vb", {"vb", "bas", "vbs"}},
        {"vue", {"vue"}},
        {"xml", {"xml", "xsd", "xsl", "xslt", "svg", "plist", "rss", "atom", "tmTheme", "tmLanguage"}},
        {"yaml", {"yaml", "yml"}},
        {"zig", {"zig"}},
    };
    return entries;
}

// Each byte is lowered on its own, and it goes through unsigned char because std::tolower on a
// negative char is undefined.
std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// Catalogue aliases are language names as often as extensions ("bash", "c#", "objective-c"); only
// short names made of letters, digits and '+' can be extensions.
bool looksLikeExtension(std::string_view text) {
    // For example "bash" and "c++" pass, while "c#" fails on '#', "objective-c" on '-', and
    // ".json" on the dot; more than 12 characters also fails.
    if (text.empty() || text.size() > 12) return false;
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) || c == '+'; });
}

// The grammar the table gives an extension to; the table settles extensions that several grammars claim.
std::string_view tableOwner(const std::string& extension) {
    // Built once on first use and walked in the table's key order; emplace keeps the first name
    // met, so an extension listed under two names belongs to the alphabetically first one.
    static const std::map<std::string, std::string_view> owners = [] {
        std::map<std::string, std::string_view> result;
        for (const auto& [name, extensions] : table()) {
            for (std::string_view extension : extensions)
                result.emplace(lowered(extension), name);
        }
        return result;
    }();
    auto found = owners.find(extension);
    // An empty view means the table gives the extension to no grammar.
    return found == owners.end() ? std::string_view() : found->second;
}

} // namespace

// The lookup is by exact case, and an unknown name gives an empty list.
std::vector<std::string> KRGrammarFileTypes::knownExtensions(std::string_view name) {
    std::vector<std::string> result;
    auto found = table().find(name);
    if (found != table().end()) result.assign(found->second.begin(), found->second.end());
    return result;
}

// Traced for the "cpp" grammar with "h" in its own list: tableOwner("h") is "c", not "cpp", so "h"
// is dropped, and "cpp", "cc" and the rest come from the table at the end.
std::vector<std::string> KRGrammarFileTypes::merged(const std::vector<std::string>& own,
                                                    std::string_view name,
                                                    const std::vector<std::string>& aliases) {
    std::vector<std::string> result;
    std::vector<std::string> seen;
    // The lowered key serves both the repeat check and the owner lookup, while the candidate keeps
    // its own spelling; the owner is compared with name by exact case.
    auto add = [&](std::string_view candidate) {
        std::string key = lowered(candidate);
        if (candidate.empty() || std::find(seen.begin(), seen.end(), key) != seen.end()) return;
        const std::string_view owner = tableOwner(key);
        if (!owner.empty() && owner != name) return;
        seen.push_back(std::move(key));
        result.emplace_back(candidate);
    };
    for (const std::string& type : own)
        add(type);
    // A name that is a table key gets its extensions from the table below instead, so "python"
    // never becomes an extension, while an unlisted name such as "kotlin" becomes one.
    if (looksLikeExtension(name) && table().find(name) == table().end()) add(name);
    for (const std::string& alias : aliases) {
        // Only aliases shaped like extensions are used; language names among them are skipped.
        if (looksLikeExtension(alias)) add(alias);
    }
    // Table entries come last, so the grammar's own spellings and order take precedence, and
    // repeats are dropped.
    for (const std::string& extension : knownExtensions(name))
        add(extension);
    return result;
}

} // namespace kr
