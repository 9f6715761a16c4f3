/*
 * Builds the registry of grammars, colour themes and bundle preferences read from disk, and
 * answers lookups by scope name, file extension and theme name. loadSyntaxDefinitions scans the
 * user folder first, then the resource folder: bundles are taken in sorted order, their "syntaxes"
 * and "preferences" subfolders are read, and a grammar that the folder's index still describes is
 * registered from its summary with a loader that reads the file only when its rules are first
 * needed. Grammars sit in a map keyed by scope name, or by uuid. Registering a key again replaces
 * the old grammar but keeps it alive, and every registration bumps generation_. Themes keep the
 * first file registered under a name and may be read later under themesLock_.
 */
#include "syntax/KRSyntaxDefinitionCollection.h"

#include "foundation/KRFolderEntries.h"
#include "foundation/KRLog.h"
#include "foundation/KRPaths.h"
#include "foundation/KRPropertyListReader.h"
#include "foundation/KRSettingsStore.h"
#include "syntax/KRDefaultThemeName.h"
#include "syntax/KRGrammarIndex.h"
#include "syntax/KRSyntaxPreferences.h"
#include "syntax/KRSyntaxTheme.h"
#include "syntax/KRThemeIndex.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <system_error>

namespace kr {

namespace fs = std::filesystem;

namespace {

// Settings key of a dictionary from lower-case file extensions to scope names;
// userDidSelectSyntaxNode writes it and guessSyntaxNodeForPathExtension reads it before looking at
// the grammars' fileTypes.
constexpr std::string_view kOverridesKey = "SyntaxNodeFileExtensionOverrides";

// Lower-cases byte by byte with std::tolower, so only bytes that the current C locale maps are
// changed; the bytes of multibyte UTF-8 characters are passed as unsigned char and are not split
// or reordered.
std::string lowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Compares lower-cased copies, so "Syntaxes" and "SYNTAXES" both equal "syntaxes".
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return lowercased(a) == lowercased(b);
}

// A folder on the same device, not reached through a link.
bool isFolderOnDevice(const fs::path& path, dev_t device) {
    // lstat does not follow links, so a symbolic link to a folder is not a directory here and is
    // skipped. The device check keeps the scan from entering another mounted file system.
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_dev == device;
}

// A regular file, following links.
bool isRegularFile(const fs::path& path) {
    // A missing file or a broken link fills error and leaves a status that is not a regular file,
    // so the answer is false rather than an exception.
    std::error_code error;
    return fs::is_regular_file(fs::status(path, error));
}

// The extension of a path as file names show it: "php" for a.PHP (case kept), "" for Makefile and
// for .bashrc.
std::string extensionOf(const fs::path& path) {
    // filename() comes first so that a dot in a folder name never counts. For "a.tar.gz"
    // extension() gives ".gz", and substr(1) drops the dot, giving "gz".
    std::string extension = path.filename().extension().string();
    return extension.empty() ? extension : extension.substr(1);
}

// The key a grammar is registered under: its scope name, else its uuid when the scope name is empty.
std::optional<std::string> registryKeyOf(const KRValue::Dictionary& dictionary) {
    // A missing or non-string scopeName rejects the grammar even when it has a uuid. An empty
    // scopeName falls back to the uuid, which must then be a string: {scopeName: "", uuid: "ABC"}
    // gives "ABC". The answer is a copy, so the dictionary can be moved afterwards.
    auto scope = dictionary.find("scopeName");
    if (scope == dictionary.end() || !scope->second.isString()) return std::nullopt;
    if (!scope->second.asString()->empty()) return *scope->second.asString();
    auto uuid = dictionary.find("uuid");
    if (uuid == dictionary.end() || !uuid->second.isString()) return std::nullopt;
    return *uuid->second.asString();
}

// Reads a grammar file; logs and answers none when it is not one.
std::optional<KRValue::Dictionary> readGrammar(const fs::path& path) {
    // Failures to open the file or oversized files are logged as reading errors, and anything else
    // the reader reports is logged as a parsing error. A property list whose top level is not a
    // dictionary is also logged as a parsing error.
    KRError error;
    std::optional<KRValue> value = KRPropertyListReader::readFile(path, &error);
    if (!value) {
        const bool unreadable =
            error.domain == KRPropertyListErrorDomain &&
            (error.code == KRPropertyListFileError || error.code == KRPropertyListTooLargeError);
        KRLog(unreadable ? "error reading %s: %s" : "error parsing %s: %s", path.c_str(),
              error.description.c_str());
        return std::nullopt;
    }
    KRValue::Dictionary* dictionary = value->asMutableDictionary();
    if (!dictionary) {
        KRLog("error parsing %s: %s", path.c_str(), "the file does not hold a dictionary");
        return std::nullopt;
    }
    // Moves the dictionary out of the parsed value, so the grammar is not copied again.
    return std::move(*dictionary);
}

} // namespace

// settings may be null; settings() then falls back to the standard store on each call, so that
// store is looked up when used, not fixed here.
KRSyntaxDefinitionCollection::KRSyntaxDefinitionCollection(KRSettingsStore* settings)
    : preferences_(std::make_unique<KRSyntaxPreferences>()), settings_(settings) {}

KRSyntaxDefinitionCollection::~KRSyntaxDefinitionCollection() = default;

KRSyntaxDefinitionCollection& KRSyntaxDefinitionCollection::sharedSyntaxDefinitionCollection() {
    // The function-local static is initialised once, and the language makes a concurrent first
    // call wait for it. The collection is never deleted here, so it stays valid while other
    // statics are destroyed.
    static KRSyntaxDefinitionCollection* shared = [] {
        auto* collection = new KRSyntaxDefinitionCollection;
        // Loading runs inside the initialiser, so every caller gets a fully loaded collection.
        collection->loadSyntaxDefinitions();
        return collection;
    }();
    return *shared;
}

fs::path KRSyntaxDefinitionCollection::documentsDirectory() {
    return KRPaths::documentsFolder();
}

KRSettingsStore& KRSyntaxDefinitionCollection::settings() const {
    return settings_ ? *settings_ : KRSettingsStore::standard();
}

void KRSyntaxDefinitionCollection::loadSyntaxDefinitions() {
    KRLog("loadSyntaxDefinitions: start");
    // Only grammars are cleared. Themes, loadedBundleUUIDs_ and preferences keep what earlier
    // loads registered, so a second call skips every bundle whose uuid was loaded before and every
    // theme name already known.
    syntaxDefinitions_.clear();
    KRLog("loading user-defined bundles");
    // Order matters: user bundles come first, so a resource bundle with the same uuid is skipped
    // whole, and a user theme keeps its name. A resource grammar with the same scope name as a
    // user grammar does replace it in addRootSyntaxNode.
    loadBundlesFromBasePath(KRPaths::userDefinitionsFolder());
    KRLog("loading user-defined themes");
    loadThemesFromBasePath(KRPaths::userDefinitionsFolder());
    // Without a resource folder there is nothing of the application's to load (and a relative
    // "Bundles" would be looked for in the current folder).
    const fs::path resources = KRPaths::resourceFolder();
    KRLog("loading app bundles");
    if (!resources.empty()) loadBundlesFromBasePath(resources / "Bundles");
    KRLog("loading app themes");
    if (!resources.empty()) loadThemesFromBasePath(resources / "Themes");
    KRLog("loadSyntaxDefinitions: finished");
}

void KRSyntaxDefinitionCollection::loadBundlesFromBasePath(const fs::path& basePath) {
    const auto started = std::chrono::steady_clock::now();
    struct stat baseInfo;
    // stat follows links, so the base itself may be a link to a folder; a missing base or one that
    // is not a folder is skipped without a log.
    if (stat(basePath.c_str(), &baseInfo) != 0 || !S_ISDIR(baseInfo.st_mode)) return;
    // Device of the base: bundles and their subfolders on any other device are ignored by
    // isFolderOnDevice.
    const dev_t device = baseInfo.st_dev;
    KRError indexError;
    const std::optional<KRGrammarIndex> index = KRGrammarIndex::read(basePath, &indexError);
    // Only a failed read that comes with a description is logged; a failure with an empty
    // description passes silently, and the scan then reads every grammar whole.
    if (!index && !indexError.description.empty())
        KRLog("ignoring the grammar index: %s", indexError.description.c_str());

    for (const auto& bundle : KRSortedFolderEntries(basePath)) {
        if (!isFolderOnDevice(bundle, device)) continue;
        const std::string bundleName = bundle.filename().string();
        KRError error;
        // "info.plist" is tried before "Info.plist"; error then holds only the second attempt's
        // error.
        std::optional<KRValue> info = KRPropertyListReader::readFile(bundle / "info.plist", &error);
        if (!info) info = KRPropertyListReader::readFile(bundle / "Info.plist", &error);
        if (!info || !info->isDictionary()) {
            KRLog("skipping bundle %s - could not load info.plist", bundleName.c_str());
            continue;
        }
        const std::string* uuid = info->stringForKey("uuid");
        if (!uuid || uuid->empty()) {
            KRLog("skipping bundle %s - no uuid found in info.plist", bundleName.c_str());
            continue;
        }
        // The uuid is recorded before the bundle's contents load. A bundle whose grammars all fail
        // to read therefore still blocks later bundles with the same uuid, across base paths and
        // repeated loads.
        if (loadedBundleUUIDs_.contains(*uuid)) {
            KRLog("skipping bundle %s - bundle with same uuid already loaded", bundleName.c_str());
            continue;
        }
        loadedBundleUUIDs_.insert(*uuid);

        for (const auto& folder : KRSortedFolderEntries(bundle)) {
            if (!isFolderOnDevice(folder, device)) continue;
            const std::string folderName = folder.filename().string();
            // Subfolder names match case-insensitively; any other subfolder of a bundle is
            // ignored.
            const bool grammars = equalIgnoringCase(folderName, "syntaxes");
            const bool preferences = equalIgnoringCase(folderName, "preferences");
            if (!grammars && !preferences) continue;
            // Files are taken in sorted order. Every regular file in a syntaxes folder, links
            // followed, is treated as a grammar whatever its extension.
            for (const auto& file : KRSortedFolderEntries(folder)) {
                if (!isRegularFile(file)) continue;
                if (grammars) {
                    bool stale = false;
                    // summaryFor answers the indexed summary when the index still describes the
                    // file. Otherwise stale tells whether to log that the index is out of date,
                    // and the file is then read whole.
                    if (const KRValue::Dictionary* summary =
                            index ? index->summaryFor(file, &stale) : nullptr) {
                        addSyntaxDefinitionSummary(*summary, file);
                        continue;
                    }
                    if (stale) KRLog("the grammar index is out of date for %s", file.c_str());
                    loadSyntaxDefinitionFile(file);
                } else {
                    preferences_->loadSyntaxPreference(file);
                }
            }
        }
    }
    // Seconds as a double, measured on the steady clock so that wall-clock changes do not skew it.
    const std::chrono::duration<double> duration = std::chrono::steady_clock::now() - started;
    KRLog("duration: %f", duration.count());
}

void KRSyntaxDefinitionCollection::loadSyntaxDefinitionFile(const fs::path& path) {
    if (std::optional<KRValue::Dictionary> dictionary = readGrammar(path))
        addSyntaxDefinition(std::move(*dictionary));
}

KRSyntaxNode* KRSyntaxDefinitionCollection::addSyntaxDefinition(KRValue::Dictionary dictionary) {
    std::optional<std::string> key = registryKeyOf(dictionary);
    if (!key) return nullptr;
    // A null root makes the new node its own root. The key was copied out of the dictionary before
    // the dictionary is moved into the node.
    return addRootSyntaxNode(std::move(*key),
                             std::make_shared<KRSyntaxNode>(std::move(dictionary), nullptr, this));
}

KRSyntaxNode* KRSyntaxDefinitionCollection::addSyntaxDefinitionSummary(KRValue::Dictionary summary,
                                                                       const fs::path& path) {
    std::optional<std::string> key = registryKeyOf(summary);
    if (!key) return nullptr;
    // Runs under the root rule's lock on whichever thread uses the grammar first.
    auto load = [path, expected = summary]() -> std::optional<KRValue::Dictionary> {
        std::optional<KRValue::Dictionary> grammar = readGrammar(path);
        // A mismatch is only logged. The node keeps the summary's top-level fields, and
        // loadGrammar takes only the patterns, repository and injections from the file as it is
        // now.
        if (grammar && KRGrammarIndex::summaryOf(*grammar) != expected)
            KRLog("%s changed after the grammar index was made; its rules are read as they are now",
                  path.c_str());
        return grammar;
    };
    return addRootSyntaxNode(std::move(*key), std::make_shared<KRSyntaxNode>(std::move(summary), this, load));
}

KRSyntaxNode* KRSyntaxDefinitionCollection::addRootSyntaxNode(std::string key,
                                                              std::shared_ptr<KRSyntaxNode> root) {
    // The pointer is taken before root is moved into the map.
    KRSyntaxNode* result = root.get();
    auto [it, inserted] = syntaxDefinitions_.try_emplace(std::move(key), root);
    // When the key exists, the old node moves to replacedSyntaxDefinitions_, so raw pointers to it
    // stay valid for the collection's lifetime, and the new node takes the slot.
    if (!inserted) {
        // Includes elsewhere may already point at the grammar being replaced; keep it alive.
        replacedSyntaxDefinitions_.push_back(std::move(it->second));
        it->second = std::move(root);
    }
    // Bumped on every registration, replacements included; acq_rel pairs with the acquire load in
    // generation().
    generation_.fetch_add(1, std::memory_order_acq_rel);
    return result;
}

void KRSyntaxDefinitionCollection::loadThemesFromBasePath(const fs::path& basePath) {
    KRError indexError;
    const std::optional<KRThemeIndex> index = KRThemeIndex::read(basePath, &indexError);
    if (!index && !indexError.description.empty())
        KRLog("ignoring the theme index: %s", indexError.description.c_str());
    for (const auto& entry : KRSortedFolderEntries(basePath)) {
        const std::string name = entry.filename().string();
        // The suffix check is case-sensitive: "Dark.TMTHEME" is skipped.
        if (name.size() < 8 || !name.ends_with(".tmTheme")) continue;
        bool stale = false;
        // An indexed theme that has a name is registered with a null theme for theme() to read
        // later. A summary without a name falls through to reading the file whole.
        if (const KRValue::Dictionary* summary = index ? index->summaryFor(entry, &stale) : nullptr) {
            if (const std::string* themeName = KRThemeIndex::nameOf(*summary)) {
                // The first name wins; a later file with the same name is only logged.
                if (!registersTheme(*themeName)) themes_.emplace(*themeName, ThemeEntry{entry, nullptr});
                continue;
            }
        }
        if (stale) KRLog("the theme index is out of date for %s", entry.c_str());
        loadTheme(entry);
    }
}

// Only checks and logs; the callers do the emplacing.
bool KRSyntaxDefinitionCollection::registersTheme(const std::string& name) const {
    if (!themes_.contains(name)) return false;
    KRLog("Theme with name \"%s\" is already loaded -> skipping", name.c_str());
    return true;
}

void KRSyntaxDefinitionCollection::loadTheme(const fs::path& path) {
    KRError error;
    std::optional<KRValue> value = KRPropertyListReader::readFile(path, &error);
    // An unreadable file or one that is not a dictionary is ignored without a log.
    if (!value || !value->isDictionary()) return;
    const std::string* name = KRThemeIndex::nameOf(*value->asDictionary());
    if (!name || registersTheme(*name)) return;
    // The theme is built at once, so theme() finds it ready and never reads this file again.
    themes_.emplace(*name, ThemeEntry{path, std::make_shared<KRSyntaxTheme>(*value->asDictionary())});
}

// Map order, so names come sorted by bytes: "Zebra" before "apple".
std::vector<std::string> KRSyntaxDefinitionCollection::themeNames() const {
    std::vector<std::string> names;
    names.reserve(themes_.size());
    for (const auto& [name, entry] : themes_)
        names.push_back(name);
    return names;
}

std::shared_ptr<KRSyntaxTheme> KRSyntaxDefinitionCollection::theme(std::string_view name) const {
    auto it = themes_.find(name);
    if (it == themes_.end()) return nullptr;
    // The lock serialises the lazy read, so two threads asking for the same unread theme read its
    // file once.
    std::lock_guard lock(themesLock_);
    ThemeEntry& entry = it->second;
    // unreadable remembers a failure so the file is not read again on every request; such a theme
    // answers null from then on.
    if (!entry.theme && !entry.unreadable) {
        KRError error;
        std::optional<KRValue> value = KRPropertyListReader::readFile(entry.path, &error);
        if (value && value->isDictionary()) {
            entry.theme = std::make_shared<KRSyntaxTheme>(*value->asDictionary());
        } else {
            KRLog("cannot read the theme %s: %s", entry.path.c_str(), error.description.c_str());
            entry.unreadable = true;
        }
    }
    return entry.theme;
}

std::shared_ptr<KRSyntaxTheme> KRSyntaxDefinitionCollection::defaultTheme() const {
    if (std::shared_ptr<KRSyntaxTheme> vintage = theme(kDefaultThemeName)) return vintage;
    // Falls back to the first name in byte order. If that theme's file cannot be read, the answer
    // is null even though other themes exist.
    return themes_.empty() ? nullptr : theme(themes_.begin()->first);
}

KRSyntaxNode* KRSyntaxDefinitionCollection::rootSyntaxNodeForScopeName(std::string_view scopeName) const {
    // std::less<> lets the map be searched with a string_view without building a std::string.
    auto it = syntaxDefinitions_.find(scopeName);
    return it == syntaxDefinitions_.end() ? nullptr : it->second.get();
}

std::vector<KRSyntaxNode*>
KRSyntaxDefinitionCollection::injectionGrammarsFor(std::string_view scopeName) const {
    std::vector<KRSyntaxNode*> grammars;
    for (const auto& [scope, root] : syntaxDefinitions_) {
        // A grammar without injectionSelector is never returned, even when its injectTo names
        // scopeName. Every call scans all grammars in scope-name order.
        if (!root->injectionSelector()) continue;
        const auto& targets = root->injectTo();
        if (std::find(targets.begin(), targets.end(), scopeName) != targets.end())
            grammars.push_back(root.get());
    }
    return grammars;
}

KRSyntaxNode* KRSyntaxDefinitionCollection::guessSyntaxNodeForFile(const fs::path& path) const {
    // extensionOf answers "" for a file without an extension, an engaged optional. So "Makefile"
    // looks up the empty key, not "txt".
    return guessSyntaxNodeForPathExtension(extensionOf(path));
}

KRSyntaxNode* KRSyntaxDefinitionCollection::guessSyntaxNodeForPathExtension(
    const std::optional<std::string>& extension) const {
    // Only a missing optional becomes "txt"; any extension is lower-cased, so "PHP" and "php"
    // share overrides.
    const std::string key = extension ? lowercased(*extension) : std::string("txt");
    if (auto overrides = settings().dictionaryForKey(kOverridesKey)) {
        auto it = overrides->find(key);
        if (it != overrides->end() && it->second.isString()) {
            // An override counts only when it is a string naming a registered grammar; otherwise
            // the fileTypes scan decides.
            if (KRSyntaxNode* chosen = rootSyntaxNodeForScopeName(*it->second.asString())) return chosen;
        }
    }
    // Several grammars may claim one extension: the first in scope-name order wins.
    for (const auto& [scope, root] : syntaxDefinitions_) {
        for (const auto& type : root->fileTypes()) {
            // fileTypes compare case-insensitively with the lower-cased key.
            if (equalIgnoringCase(type, key)) return root.get();
        }
    }
    return nullptr;
}

void KRSyntaxDefinitionCollection::userDidSelectSyntaxNode(const KRSyntaxNode* syntaxNode,
                                                           const fs::path& file) {
    if (!syntaxNode) return;
    // Works on a copy of the stored dictionary, or an empty one, and writes the whole dictionary
    // back.
    KRValue::Dictionary overrides =
        settings().dictionaryForKey(kOverridesKey).value_or(KRValue::Dictionary{});
    // Keyed the way guessSyntaxNodeForFile looks it up: lower case, and "" for an extensionless
    // file. A node without a scope name stores the empty scope name, and lookups then fall back to
    // fileTypes when no grammar has that key.
    overrides[lowercased(extensionOf(file))] = syntaxNode->scopeName().value_or("");
    settings().setObject(std::move(overrides), kOverridesKey);
}

} // namespace kr
