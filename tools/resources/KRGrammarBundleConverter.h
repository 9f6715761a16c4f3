#pragma once

#include "foundation/KRError.h"
#include "foundation/KRValue.h"

#include <optional>
#include <string>
#include <vector>

namespace kr {

// What the collection's catalogue says about one grammar.
struct KRGrammarCatalogueEntry {
    std::string name;        // short identifier, also the grammar file's name without ".json"
    std::string displayName; // the language as users call it
    std::string scopeName;
    std::vector<std::string> aliases;
    std::string license;
    std::string licenseUrl;
    std::string source;
    std::vector<std::string> injectTo; // an injection grammar's hosts
};

// One grammar made ready for the bundle folder: the bundle description and the grammar itself.
struct KRGrammarBundle {
    std::string folderName;
    KRValue info;
    KRValue grammar;
};

// Turns a published JSON grammar into a bundle as the definition collection loads it: a description with
// a uuid that depends only on the grammar's name, so rebuilding gives the same bundles, and the grammar
// with the file types under which it is chosen, its language name as its "name" and, for an injection
// grammar, the scope names of the grammars it is injected into as its "injectTo".
class KRGrammarBundleConverter {
public:
    // The catalogue's entries; entries without a name or scope name are left out.
    static std::optional<std::vector<KRGrammarCatalogueEntry>> readCatalogue(const KRValue& catalogue,
                                                                             KRError* error);

    // name is the grammar file's name without extension; entry is its catalogue entry when it has one.
    // Fails for anything the collection could not load: not a dictionary, no scope name, no patterns.
    static std::optional<KRGrammarBundle> convert(const KRValue& grammar, const std::string& name,
                                                  const KRGrammarCatalogueEntry* entry, KRError* error);
};

} // namespace kr
