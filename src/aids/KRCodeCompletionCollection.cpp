/*
 * Loads completion definitions and answers completion requests from them. Loading reads the user
 * folder before the resource folder; each file is checked whole by validate before its sets and
 * contexts are added, so the loaders can dereference keys without checking them again.
 * completionSets_ maps a set name to its entries, contexts_ keeps contexts in load order, and
 * loadedUUIDs_ records accepted files. At request time, completionContextsForScope picks the
 * contexts for the caret's scope path. completionResultWithCompletionContexts then finds each
 * context's partial word ending at the caret, expands its set names against the match, and gathers
 * and sorts the entries whose prefix fits.
 */
#include "aids/KRCodeCompletionCollection.h"

#include "aids/KRDefinitionFiles.h"
#include "foundation/KRLog.h"
#include "foundation/KRPaths.h"
#include "foundation/KRUTF8.h"
#include "syntax/KRCaseMapping.h"
#include "syntax/KRReplaceStringParser.h"

#include <algorithm>
#include <mutex>

namespace kr {

namespace fs = std::filesystem;

namespace {

// Names a value's type for validate's messages; integers and reals both read as "a number".
const char* typeName(const KRValue& value) {
    switch (value.type()) {
    case KRValue::Type::Null:
        return "null";
    case KRValue::Type::Boolean:
        return "a boolean";
    case KRValue::Type::Integer:
    case KRValue::Type::Real:
        return "a number";
    case KRValue::Type::String:
        return "a string";
    case KRValue::Type::Date:
        return "a date";
    case KRValue::Type::Data:
        return "data";
    case KRValue::Type::Array:
        return "an array";
    case KRValue::Type::Dictionary:
        return "an object";
    }
    return "unknown";
}

// A key that, when present, must hold a string.
bool optionalString(const KRValue::Dictionary& object, std::string_view key) {
    auto it = object.find(key);
    return it == object.end() || it->second.isString();
}

// Converts the UTF-8 value to UTF-16; when the key gives no string, the fallback is returned
// instead.
std::u16string stringForKey(const KRValue& object, std::string_view key, std::u16string_view fallback) {
    const std::string* value = object.stringForKey(key);
    return value ? KRUTF8ToUTF16(*value) : std::u16string(fallback);
}

// A scope name that begins a grammar's own scope, where an embedded language starts.
bool beginsLanguage(std::string_view name) {
    // The dot is required, so "text.html.basic" and "source.css" begin a language but "texture"
    // does not.
    return name == "source" || name == "text" || name.starts_with("source.") || name.starts_with("text.");
}

} // namespace

// A static local is initialised once even when first calls race; the collection is never deleted,
// so it stays usable during exit.
KRCodeCompletionCollection& KRCodeCompletionCollection::sharedCodeCompletionCollection() {
    static KRCodeCompletionCollection* collection = [] {
        auto* created = new KRCodeCompletionCollection();
        created->loadCodeCompletionDefinitions();
        return created;
    }();
    return *collection;
}

void KRCodeCompletionCollection::loadCodeCompletionDefinitions() {
    // The user folder is read first so its uuids are registered first, and a resource file
    // repeating one of them is skipped.
    loadCodeCompletionDefinitionsWithBasePath(KRPaths::userDefinitionsFolder() / "CodeCompletion");
    const fs::path resources = KRPaths::resourceFolder();
    // With no resource folder, only the user's definitions are loaded.
    if (!resources.empty()) loadCodeCompletionDefinitionsWithBasePath(resources / "CodeCompletion");
}

void KRCodeCompletionCollection::loadCodeCompletionDefinitionsWithBasePath(const fs::path& folder) {
    // Each file stands alone: one skipped file does not stop the rest of the folder.
    for (const fs::path& file : KRDefinitionFiles::jsonFilesInFolder(folder))
        loadCodeCompletionDefinitionFile(file);
}

bool KRCodeCompletionCollection::loadCodeCompletionDefinitionFile(const fs::path& path) {
    std::optional<KRValue::Dictionary> definition = KRDefinitionFiles::readDefinitionFile(path);
    if (!definition) return false;
    const std::string name = path.filename().string();
    const KRValue value(std::move(*definition));
    const std::string* uuid = value.stringForKey("uuid");
    if (!uuid) {
        KRLog("skipping code completion definition %s - no uuid string found", name.c_str());
        return false;
    }
    // The uuid check runs before validation, so a duplicate is reported as a duplicate even when
    // it is also malformed.
    if (loadedUUIDs_.contains(*uuid)) {
        KRLog("skipping code completion definition %s - file with same uuid already loaded", name.c_str());
        return false;
    }
    // The uuid is recorded only after validation passes, so an invalid file does not reserve its
    // uuid and a later valid file with the same uuid can still load.
    if (std::optional<std::string> reason = validate(*value.asDictionary())) {
        KRLog("skipping code completion definition %s - %s", name.c_str(), reason->c_str());
        return false;
    }
    loadedUUIDs_.insert(*uuid);
    if (const KRValue::Array* sets = value.arrayForKey("completionSets")) loadCompletionSets(*sets);
    if (const KRValue::Array* contexts = value.arrayForKey("contexts")) loadContexts(*contexts);
    return true;
}

// Checks without side effects and returns the first problem as a message. For example,
// where("completionSets", 2) gives "completionSets[2]", leading to messages such as
// "completionSets[2].strings[0] must be a string or an object with a \"string\", is a number".
std::optional<std::string> KRCodeCompletionCollection::validate(const KRValue::Dictionary& definition) {
    const KRValue object(definition);
    auto where = [](std::string_view array, size_t index) {
        return std::string(array) + "[" + std::to_string(index) + "]";
    };
    const KRValue* sets = object.objectForKey("completionSets");
    if (sets && !sets->isArray())
        return std::string("completionSets must be an array, is ") + typeName(*sets);
    // A missing "completionSets" key is allowed; the loop condition stops at once when sets is
    // null.
    for (size_t i = 0; sets && i < sets->asArray()->size(); ++i) {
        const KRValue& set = (*sets->asArray())[i];
        const std::string at = where("completionSets", i);
        if (!set.isDictionary()) return at + " must be an object, is " + typeName(set);
        if (!set.stringForKey("name")) return at + " needs a \"name\" string";
        const KRValue* strings = set.objectForKey("strings");
        if (!strings || !strings->isArray()) return at + " needs a \"strings\" array";
        if (!optionalString(*set.asDictionary(), "defaultAppend") ||
            !optionalString(*set.asDictionary(), "defaultReplace"))
            return at + ": \"defaultAppend\" and \"defaultReplace\" must be strings";
        for (size_t j = 0; j < strings->asArray()->size(); ++j) {
            const KRValue& entry = (*strings->asArray())[j];
            if (entry.isString()) continue;
            const std::string entryAt = at + ".strings[" + std::to_string(j) + "]";
            if (!entry.isDictionary() || !entry.stringForKey("string"))
                return entryAt + " must be a string or an object with a \"string\", is " + typeName(entry);
            if (!optionalString(*entry.asDictionary(), "append") ||
                !optionalString(*entry.asDictionary(), "replace"))
                return entryAt + ": \"append\" and \"replace\" must be strings";
        }
    }
    const KRValue* contexts = object.objectForKey("contexts");
    if (contexts && !contexts->isArray())
        return std::string("contexts must be an array, is ") + typeName(*contexts);
    for (size_t i = 0; contexts && i < contexts->asArray()->size(); ++i) {
        const KRValue& context = (*contexts->asArray())[i];
        const std::string at = where("contexts", i);
        if (!context.isDictionary()) return at + " must be an object, is " + typeName(context);
        if (!context.stringForKey("scope") || !context.stringForKey("pattern"))
            return at + " needs \"scope\" and \"pattern\" strings";
        const KRValue::Array* names = context.arrayForKey("completionSetNames");
        if (!names) return at + " needs a \"completionSetNames\" array";
        for (const KRValue& setName : *names) {
            if (!setName.isString())
                return std::string("invalid completionSets entry: must be a string, is ") +
                       typeName(setName) + " instead";
        }
        // The key is optional, but when present it must be an integer from 0 to 999, so 1000 or a
        // string is rejected.
        if (const KRValue* index = context.objectForKey("completionCaptureIndex")) {
            const std::optional<int64_t> number = index->asInteger();
            if (!number || *number < 0 || *number > 999)
                return at + ": \"completionCaptureIndex\" must be a group number";
        }
    }
    return std::nullopt;
}

// A bare string entry takes the set's defaultAppend and leaves replace empty. An object entry
// falls back to the set's defaultAppend and defaultReplace for each key it lacks.
void KRCodeCompletionCollection::loadCompletionSets(const KRValue::Array& sets) {
    for (const KRValue& set : sets) {
        const std::u16string defaultAppend = stringForKey(set, "defaultAppend", u"");
        const std::u16string defaultReplace = stringForKey(set, "defaultReplace", u"");
        std::vector<KRCodeCompletionEntry> entries;
        for (const KRValue& element : *set.arrayForKey("strings")) {
            KRCodeCompletionEntry entry;
            if (const std::string* string = element.asString()) {
                entry.string = KRUTF8ToUTF16(*string);
                entry.append = defaultAppend;
            } else {
                entry.string = KRUTF8ToUTF16(*element.stringForKey("string"));
                entry.append = stringForKey(element, "append", defaultAppend);
                entry.replace = stringForKey(element, "replace", defaultReplace);
            }
            if (entry.string.empty()) continue; // offers nothing to complete
            entry.foldedString = KRFoldCaseString(entry.string);
            entries.push_back(std::move(entry));
        }
        // A set left with no non-empty strings is not stored, so an earlier set of that name
        // survives. Otherwise a later set with the same name replaces the earlier one through the
        // map assignment.
        if (entries.empty()) continue;
        const std::string name = *set.stringForKey("name");
        completionSets_[name] = std::make_shared<const KRCodeCompletionSet>(name, std::move(entries));
    }
}

void KRCodeCompletionCollection::loadContexts(const KRValue::Array& contexts) {
    for (const KRValue& object : contexts) {
        auto context = std::make_unique<KRCodeCompletionContext>();
        context->scopeSelector = KRScopeSelector::scopeSelectorWithString(*object.stringForKey("scope"));
        std::string message;
        // When the pattern fails to compile, it stays null and the context is still stored; the
        // request loop then skips that context.
        context->pattern = KRRegularExpression::compile(*object.stringForKey("pattern"),
                                                        KRRegexOptionCaptureGroup, &message);
        if (!context->pattern)
            KRLog("code completion pattern %s: %s", object.stringForKey("pattern")->c_str(), message.c_str());
        for (const KRValue& name : *object.arrayForKey("completionSetNames"))
            context->completionSetNames.push_back(*name.asString());
        // When the key is absent, group 0 (the whole match) is taken as the partial word.
        context->completionCaptureIndex =
            static_cast<uint32_t>(object.integerForKey("completionCaptureIndex").value_or(0));
        contexts_.push_back(std::move(context));
    }
}

std::shared_ptr<const KRCodeCompletionSet>
KRCodeCompletionCollection::completionSet(std::string_view name) const {
    auto it = completionSets_.find(name);
    return it == completionSets_.end() ? nullptr : it->second;
}

std::vector<const KRCodeCompletionContext*>
KRCodeCompletionCollection::completionContextsForScope(std::span<const std::string> scope) const {
    std::vector<const KRCodeCompletionContext*> matching;
    // The first pass keeps every context whose selector matches the whole path; with fewer than
    // two matches there is nothing to choose between.
    for (const auto& context : contexts_)
        if (scopeScorer_.scopeSelector(*context->scopeSelector, scope)) matching.push_back(context.get());
    if (matching.size() < 2) return matching;
    // Walks from the innermost name down to index 1, since index 0 was already tested in the first
    // pass. For ["text.html.basic", "meta.embedded", "source.css", "meta.property"], start 2 tests
    // the matches against ["source.css", "meta.property"]. If none match there, the walk passes
    // "meta.embedded", which does not begin a language, and returns all matches.
    for (size_t start = scope.size(); start-- > 1;) {
        if (!beginsLanguage(scope[start])) continue;
        std::vector<const KRCodeCompletionContext*> inner;
        for (const KRCodeCompletionContext* context : matching)
            if (scopeScorer_.scopeSelector(*context->scopeSelector, scope.subspan(start)))
                inner.push_back(context);
        if (!inner.empty()) return inner;
    }
    return matching;
}

std::optional<KRCodeCompletionResult> KRCodeCompletionCollection::completionResultWithCompletionContexts(
    std::span<const KRCodeCompletionContext* const> contexts, std::u16string_view forLine,
    uint32_t atPosition) const {
    // Position 0 has no character before the caret, and a position past the end is out of range.
    if (atPosition == 0 || atPosition > forLine.size()) return std::nullopt;
    // A caret inside a surrogate pair has no character before it.
    if (atPosition < forLine.size() && forLine[atPosition] >= 0xDC00 && forLine[atPosition] <= 0xDFFF &&
        forLine[atPosition - 1] >= 0xD800 && forLine[atPosition - 1] <= 0xDBFF)
        return std::nullopt;
    // The expressions run on UTF-8, so the caret becomes a byte offset. For u"é = fo" at position
    // 6, the prefix is 7 bytes because é takes two.
    const std::string line = KRUTF16ToUTF8(forLine);
    const size_t caret = KRUTF16ToUTF8(forLine.substr(0, atPosition)).size();
    // Bounds the backward search; for a caret at byte 5000, starts are tried down to byte 904.
    const size_t earliest = caret > maximumPartialWordLength ? caret - maximumPartialWordLength : 0;

    KRCodeCompletionResult result;
    std::vector<const KRCodeCompletionEntry*> taken;
    KRRegexRegion region;
    for (const KRCodeCompletionContext* context : contexts) {
        if (!context || !context->pattern) continue;
        // The match with the rightmost start: try each character start from the caret backwards.
        std::optional<size_t> found;
        // Tries starts from caret-1 downwards and skips UTF-8 continuation bytes (10xxxxxx), so
        // each match starts on a character.
        for (size_t start = caret; start-- > earliest;) {
            if ((static_cast<unsigned char>(line[start]) & 0xC0) == 0x80) continue;
            const int length = context->pattern->matchAt(line, start, region);
            // The first start that matches stops the search even when its match ends short of the
            // caret; such a context is then skipped at the next check.
            if (length >= 0) {
                found = start + static_cast<size_t>(length);
                break;
            }
        }
        if (!found || *found != caret) continue;
        const uint32_t group = context->completionCaptureIndex;
        // A capture index beyond the expression's groups makes the context offer nothing.
        if (group >= static_cast<uint32_t>(region.count())) continue;
        std::u16string partial;
        // A negative begin means the group took no part in the match, so the partial word stays
        // empty.
        if (region.begin(static_cast<int>(group)) >= 0) {
            const auto begin = static_cast<size_t>(region.begin(static_cast<int>(group)));
            partial = KRUTF8ToUTF16(
                std::string_view(line).substr(begin, region.end(static_cast<int>(group)) - begin));
        }
        const std::u16string folded = KRFoldCaseString(partial);
        for (const std::string& name : context->completionSetNames) {
            // Each name is a template expanded against this match: "$1Functions" with group 1
            // holding "php" asks for the set "phpFunctions".
            const std::string setName =
                KRReplaceStringParser::replacementStringWithSourceString(line, region, name);
            std::shared_ptr<const KRCodeCompletionSet> set = completionSet(setName);
            if (!set) continue;
            // taken is reused across sets and must be cleared, since appendEntriesWithPrefix
            // appends to it.
            taken.clear();
            set->appendEntriesWithPrefix(partial, folded, taken);
            if (taken.empty()) continue;
            for (const KRCodeCompletionEntry* entry : taken)
                result.codeCompletionEntries.push_back({entry, partial});
            // Only sets that contributed candidates are kept, which keeps alive the entries those
            // candidates point into.
            result.sets.push_back(std::move(set));
        }
    }
    if (result.codeCompletionEntries.empty()) return std::nullopt;
    // A stable sort keeps equal entries, such as one entry offered by two sets, in the order they
    // were gathered.
    std::stable_sort(result.codeCompletionEntries.begin(), result.codeCompletionEntries.end(),
                     [](const KRCodeCompletionCandidate& a, const KRCodeCompletionCandidate& b) {
                         return KRCodeCompletionEntry::compare(*a.entry, *b.entry);
                     });
    return result;
}

} // namespace kr
