#pragma once

#include "foundation/KRValue.h"
#include "syntax/KRSyntaxNode.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

class KRSyntaxTheme;
class KRSyntaxPreferences;
class KRSettingsStore;

// The registry of what the syntax engine loads from disk: grammars by scope name, colour themes by name
// and the bundles' preference items. Bundles come from the user's "#Quillomat" folder, then from the
// resource folder; a bundle whose uuid is already loaded is skipped whole. Loaded once on the main thread,
// then only read, except for the current base grammar that "$base" includes resolve to. A bundle folder's
// grammar index (KRGrammarIndex) lets a grammar that it still describes be read whole only when first used;
// a theme folder's index (KRThemeIndex) does the same for themes.
class KRSyntaxDefinitionCollection {
public:
    using SyntaxDefinitions = std::map<std::string, std::shared_ptr<KRSyntaxNode>, std::less<>>;

    // An empty collection reading extension overrides from settings (none: the standard store).
    explicit KRSyntaxDefinitionCollection(KRSettingsStore* settings = nullptr);
    ~KRSyntaxDefinitionCollection();
    KRSyntaxDefinitionCollection(const KRSyntaxDefinitionCollection&) = delete;
    KRSyntaxDefinitionCollection& operator=(const KRSyntaxDefinitionCollection&) = delete;

    // The one collection of the process, created and fully loaded on first use.
    static KRSyntaxDefinitionCollection& sharedSyntaxDefinitionCollection();
    static std::filesystem::path documentsDirectory();

    // Loads the user's bundles and themes, then the resource folder's.
    void loadSyntaxDefinitions();
    void loadBundlesFromBasePath(const std::filesystem::path& basePath);
    void loadThemesFromBasePath(const std::filesystem::path& basePath);
    void loadSyntaxDefinitionFile(const std::filesystem::path& path);
    // Reads a theme file and registers it under its "name"; a name already registered keeps its theme.
    void loadTheme(const std::filesystem::path& path);
    // Registers one grammar from its dictionary under its "scopeName" (its "uuid" when that is empty);
    // answers the root rule, or none when the grammar has neither.
    KRSyntaxNode* addSyntaxDefinition(KRValue::Dictionary dictionary);
    // The same from a grammar's summary, the grammar read from path when its rules are first needed.
    KRSyntaxNode* addSyntaxDefinitionSummary(KRValue::Dictionary summary, const std::filesystem::path& path);

    KRSyntaxNode* rootSyntaxNodeForScopeName(std::string_view scopeName) const;
    // The injection grammars (with an "injectionSelector") that name scopeName in their "injectTo", in
    // scope-name order. Asked when parsing, so a grammar loaded before or after its host counts alike.
    std::vector<KRSyntaxNode*> injectionGrammarsFor(std::string_view scopeName) const;
    // Counts the grammars added so far: what was learnt from the registry holds while it stays the same.
    uint64_t generation() const { return generation_.load(std::memory_order_acquire); }
    KRSyntaxNode* guessSyntaxNodeForFile(const std::filesystem::path& path) const;
    // The grammar for a file-name extension: the user's choice for it, else the first grammar in scope
    // name order listing it; "txt" stands for a path without any extension.
    KRSyntaxNode* guessSyntaxNodeForPathExtension(const std::optional<std::string>& extension) const;
    // Remembers the grammar for every file with this file's extension (lower case; empty for none).
    void userDidSelectSyntaxNode(const KRSyntaxNode* syntaxNode, const std::filesystem::path& file);

    const SyntaxDefinitions& syntaxDefinitions() const { return syntaxDefinitions_; }
    // The names of every theme, in byte order.
    std::vector<std::string> themeNames() const;
    bool hasTheme(std::string_view name) const { return themes_.contains(name); }
    // The theme of kDefaultThemeName, else the first by name; none without themes.
    std::shared_ptr<KRSyntaxTheme> defaultTheme() const;
    // The theme of that name, its file read on first use (from any thread); none when there is no such
    // theme or its file no longer reads as one.
    std::shared_ptr<KRSyntaxTheme> theme(std::string_view name) const;
    KRSyntaxPreferences& preferences() { return *preferences_; }
    const std::set<std::string, std::less<>>& loadedBundleUUIDs() const { return loadedBundleUUIDs_; }
    KRSyntaxNode* currentBaseNode() const { return currentBaseNode_.load(std::memory_order_acquire); }
    void setCurrentBaseNode(KRSyntaxNode* node) { currentBaseNode_.store(node, std::memory_order_release); }

private:
    KRSettingsStore& settings() const;
    KRSyntaxNode* addRootSyntaxNode(std::string key, std::shared_ptr<KRSyntaxNode> root);
    // A theme's file and, once read, the theme.
    struct ThemeEntry {
        std::filesystem::path path;
        std::shared_ptr<KRSyntaxTheme> theme;
        bool unreadable = false;
    };
    bool registersTheme(const std::string& name) const;

    SyntaxDefinitions syntaxDefinitions_;
    std::vector<std::shared_ptr<KRSyntaxNode>> replacedSyntaxDefinitions_;
    std::atomic<KRSyntaxNode*> currentBaseNode_{nullptr};
    std::atomic<uint64_t> generation_{0};
    // Filled while loading; afterwards only the entries' themes change, under themesLock_.
    mutable std::map<std::string, ThemeEntry, std::less<>> themes_;
    mutable std::mutex themesLock_;
    std::unique_ptr<KRSyntaxPreferences> preferences_;
    std::set<std::string, std::less<>> loadedBundleUUIDs_;
    KRSettingsStore* settings_;
};

} // namespace kr
