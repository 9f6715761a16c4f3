/*
 * Reads the grammar catalogue into entries and turns one published grammar value into a bundle.
 * The bundle holds a copy of the grammar with its "fileTypes", "name" and, for injections,
 * "injectTo" rewritten, plus a description dictionary. A catalogue entry from readCatalogue is
 * optional input to convert: it supplies the display name, aliases for file types, licence fields
 * and injection hosts. Failures leave the result empty and fill the KRError, code 1 for the
 * catalogue and code 2 for a grammar.
 */
#include "KRGrammarBundleConverter.h"

#include "KRDeterministicUUID.h"
#include "KRGrammarFileTypes.h"

namespace kr {

namespace {

constexpr const char* kDomain = "KRGrammarBundleConverterErrorDomain";

// A null array gives an empty list, and non-string items are dropped without complaint.
std::vector<std::string> strings(const KRValue::Array* array) {
    std::vector<std::string> result;
    if (!array) return result;
    for (const KRValue& value : *array) {
        if (const std::string* text = value.asString()) result.push_back(*text);
    }
    return result;
}

// A missing key or a non-string value gives the fallback, which is moved out rather than copied.
std::string stringOr(const KRValue& dictionary, std::string_view key, std::string fallback = {}) {
    const std::string* text = dictionary.stringForKey(key);
    return text ? *text : std::move(fallback);
}

} // namespace

std::optional<std::vector<KRGrammarCatalogueEntry>>
KRGrammarBundleConverter::readCatalogue(const KRValue& catalogue, KRError* error) {
    const KRValue::Array* entries = catalogue.asArray();
    if (!entries) {
        if (error) *error = {kDomain, 1, "the grammar catalogue is not a list"};
        return std::nullopt;
    }
    std::vector<KRGrammarCatalogueEntry> result;
    for (const KRValue& value : *entries) {
        KRGrammarCatalogueEntry entry;
        entry.name = stringOr(value, "name");
        entry.scopeName = stringOr(value, "scopeName");
        // Incomplete entries are dropped without an error, so a list whose entries are all
        // incomplete still succeeds with an empty result; duplicate names are all kept here.
        if (entry.name.empty() || entry.scopeName.empty()) continue;
        // Without its own display name, an entry is listed under its short name.
        entry.displayName = stringOr(value, "displayName", entry.name);
        entry.aliases = strings(value.arrayForKey("aliases"));
        entry.license = stringOr(value, "license");
        entry.licenseUrl = stringOr(value, "licenseUrl");
        entry.source = stringOr(value, "source");
        entry.injectTo = strings(value.arrayForKey("injectTo"));
        result.push_back(std::move(entry));
    }
    return result;
}

std::optional<KRGrammarBundle> KRGrammarBundleConverter::convert(const KRValue& grammar,
                                                                 const std::string& name,
                                                                 const KRGrammarCatalogueEntry* entry,
                                                                 KRError* error) {
    // Every grammar failure has code 2 and is prefixed with the file name, for example "grammar
    // foo: no scopeName".
    auto fail = [&](std::string why) -> std::optional<KRGrammarBundle> {
        if (error) *error = {kDomain, 2, "grammar " + name + ": " + why};
        return std::nullopt;
    };
    if (name.empty()) return fail("no name");
    if (!grammar.isDictionary()) return fail("not a dictionary");
    const std::string* scopeName = grammar.stringForKey("scopeName");
    if (!scopeName || scopeName->empty()) return fail("no scopeName");
    // An injection grammar may have no patterns of its own, so either a "patterns" list or an
    // "injectionSelector" string is enough.
    if (!grammar.arrayForKey("patterns") && !grammar.stringForKey("injectionSelector"))
        return fail("no patterns");

    KRGrammarBundle bundle;
    bundle.folderName = name;
    bundle.grammar = grammar;
    // The dictionary check above is what makes the mutable copy a dictionary here.
    KRValue::Dictionary& dictionary = *bundle.grammar.asMutableDictionary();
    static const std::vector<std::string> none;
    // A grammar that only injects itself into others is never a file's own grammar.
    const bool injection = grammar.stringForKey("injectionSelector") != nullptr;
    // The ternary yields a copy of the shared empty list for an injection, so its own "fileTypes"
    // are replaced by none at all.
    const std::vector<std::string> fileTypes =
        injection ? none
                  : KRGrammarFileTypes::merged(strings(grammar.arrayForKey("fileTypes")), name,
                                               entry ? entry->aliases : none);
    KRValue::Array fileTypeValues(fileTypes.begin(), fileTypes.end());
    // The key is always written, replacing whatever list the grammar carried.
    dictionary["fileTypes"] = KRValue(std::move(fileTypeValues));
    // The grammar chooser lists grammars by "name"; the language's own name reads better than an id.
    std::string displayName =
        entry ? entry->displayName : stringOr(grammar, "displayName", stringOr(grammar, "name", name));
    dictionary["name"] = KRValue(displayName);
    // Without catalogue hosts, any "injectTo" already in the grammar is left as copied.
    if (entry && !entry->injectTo.empty()) {
        KRValue::Array hosts(entry->injectTo.begin(), entry->injectTo.end());
        dictionary["injectTo"] = KRValue(std::move(hosts));
    }

    // The uuid depends only on the folder name, so editing a grammar keeps its identity, but
    // renaming its file gives a new one.
    KRValue::Dictionary info{
        {"name", KRValue(displayName)},
        {"uuid", KRValue(KRDeterministicUUID("quillomat.bundle." + name))},
        {"scopeName", KRValue(*scopeName)},
    };
    // Licence fields come only from the catalogue, and empty ones are left out rather than written
    // as empty strings.
    if (entry) {
        if (!entry->license.empty()) info["license"] = KRValue(entry->license);
        if (!entry->licenseUrl.empty()) info["licenseUrl"] = KRValue(entry->licenseUrl);
        if (!entry->source.empty()) info["source"] = KRValue(entry->source);
    }
    bundle.info = KRValue(std::move(info));
    return bundle;
}

} // namespace kr
