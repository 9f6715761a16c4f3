#pragma once

#include "aids/KRCodeCompletionContext.h"
#include "aids/KRCodeCompletionResult.h"
#include "aids/KRCodeCompletionSet.h"
#include "foundation/KRValue.h"
#include "syntax/KRSyntaxScopeScorer.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

// The completion definitions: JSON files (comments allowed) with a "uuid", "completionSets" and
// "contexts", read from the user's "#Quillomat/CodeCompletion" folder and then the resource folder's
// "CodeCompletion", the first file with a uuid winning. A file that is not JSON, has no uuid, repeats a
// loaded uuid or holds a value of the wrong type anywhere is logged and skipped whole. Loaded once; only
// read afterwards, so requests may come from any thread.
class KRCodeCompletionCollection {
public:
    // The one collection of the process, loaded on first use (from any thread, once).
    static KRCodeCompletionCollection& sharedCodeCompletionCollection();

    void loadCodeCompletionDefinitions();
    // The ".json" files of folder (not its subfolders), in name order.
    void loadCodeCompletionDefinitionsWithBasePath(const std::filesystem::path& folder);
    // False when the file was skipped.
    bool loadCodeCompletionDefinitionFile(const std::filesystem::path& path);

    const std::vector<std::unique_ptr<KRCodeCompletionContext>>& contexts() const { return contexts_; }
    std::shared_ptr<const KRCodeCompletionSet> completionSet(std::string_view name) const;

    // The contexts for a scope path (outermost name first), in load order. When the caret is in a
    // language embedded in another (CSS inside HTML), the innermost language that has contexts of its own
    // chooses: the innermost scope beginning "source." or "text." whose part of the path a context still
    // matches. Empty when none matches.
    std::vector<const KRCodeCompletionContext*>
    completionContextsForScope(std::span<const std::string> scope) const;

    // The candidates for the caret at position (UTF-16 units) in line (without its line end); none when
    // no context applies or nothing is offered.
    std::optional<KRCodeCompletionResult>
    completionResultWithCompletionContexts(std::span<const KRCodeCompletionContext* const> contexts,
                                           std::u16string_view forLine, uint32_t atPosition) const;

    // How far back from the caret a partial word is looked for, in bytes of UTF-8.
    static constexpr size_t maximumPartialWordLength = 4096;

private:
    // A reason when the file's sets or contexts hold a value of the wrong type.
    static std::optional<std::string> validate(const KRValue::Dictionary& definition);
    void loadCompletionSets(const KRValue::Array& sets);
    void loadContexts(const KRValue::Array& contexts);

    std::vector<std::unique_ptr<KRCodeCompletionContext>> contexts_;
    std::map<std::string, std::shared_ptr<const KRCodeCompletionSet>, std::less<>> completionSets_;
    std::set<std::string, std::less<>> loadedUUIDs_;
    const KRSyntaxScopeScorer scopeScorer_{};
};

} // namespace kr
