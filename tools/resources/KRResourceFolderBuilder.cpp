/*
 * Builds the resource folder beside the output, in "<output>.partial", and swaps it in only once
 * it is complete. buildInto first copies the own resources, then converts grammars into "Bundles"
 * and themes into "Themes", skipping any name that already exists, so copied files are never
 * overwritten. It writes the two index files last and finally renames the old output to
 * "<output>.previous" and the partial folder to the output. Conversion problems only add lines to
 * the Report. Only file system failures return false, and build then deletes the partial folder.
 */
#include "KRResourceFolderBuilder.h"

#include "KRGrammarBundleConverter.h"
#include "KRThemeConverter.h"

#include "foundation/KRJSON.h"
#include "foundation/KRPropertyListReader.h"
#include "foundation/KRPropertyListWriter.h"
#include "syntax/KRGrammarIndex.h"
#include "syntax/KRThemeIndex.h"

#include <algorithm>
#include <fstream>
#include <map>

namespace kr {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDomain = "KRResourceFolderBuilderErrorDomain";

// A failure to create the parent folders is kept in code and reported only after the write is
// attempted; testing the stream after close also catches errors raised while flushing. Errors have
// code 1.
bool writeFile(const fs::path& path, std::string_view contents, KRError* error) {
    std::error_code code;
    fs::create_directories(path.parent_path(), code);
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    stream.close();
    if (!code && stream) return true;
    if (error) *error = {kDomain, 1, "could not write " + path.string()};
    return false;
}

// An unreadable or missing folder gives an empty list. Sorting makes the conversion order, and so
// which of two clashing names wins, the same on every run. The ".json" match is case-sensitive.
std::vector<fs::path> jsonFilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code code;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, code)) {
        if (entry.is_regular_file(code) && entry.path().extension() == ".json") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A theme or bundle name as a file name: path separators and leading dots would escape the folder.
std::string safeFileName(std::string name) {
    std::replace(name.begin(), name.end(), '/', '-');
    while (!name.empty() && name.front() == '.')
        name.erase(name.begin());
    return name;
}

// Missing files are skipped, and the target folder is made only when there is something to copy. A
// failure to make it shows up when copy_file fails, reported with code 2.
bool copyLicences(const fs::path& package, const fs::path& target, KRError* error) {
    for (const char* name : {"LICENSE", "NOTICE", "README.md", "package.json"}) {
        std::error_code code;
        if (!fs::is_regular_file(package / name, code)) continue;
        fs::create_directories(target, code);
        fs::copy_file(package / name, target / name, fs::copy_options::overwrite_existing, code);
        if (code) {
            if (error)
                *error = {kDomain, 2, "could not copy " + (package / name).string() + ": " + code.message()};
            return false;
        }
    }
    return true;
}

bool addGrammars(const fs::path& package, const fs::path& output, KRResourceFolderBuilder::Report& report,
                 KRError* error) {
    // Keyed by short name; emplace keeps the first of two entries with the same name.
    std::map<std::string, KRGrammarCatalogueEntry> catalogue;
    // Shared by every step below, so its description is always the most recent read or conversion
    // failure.
    KRError failure;
    if (std::optional<KRValue> value = KRPropertyListReader::readFile(package / "catalogue.json", &failure)) {
        if (auto entries = KRGrammarBundleConverter::readCatalogue(*value, &failure)) {
            for (KRGrammarCatalogueEntry& entry : *entries)
                catalogue.emplace(entry.name, std::move(entry));
        }
    }
    // The note is also added when the file reads fine but no entry survives; grammars then convert
    // without catalogue data.
    if (catalogue.empty()) report.notes.push_back("no grammar catalogue: " + failure.description);

    for (const fs::path& file : jsonFilesIn(package / "grammars")) {
        // The sanitised stem names the bundle folder and the syntax file, and is also the key for
        // the catalogue lookup.
        const std::string name = safeFileName(file.stem().string());
        const fs::path bundleFolder = output / "Bundles" / name;
        std::error_code code;
        // An existing folder, whether from the own resources or from an earlier file that
        // sanitised to the same name, makes the grammar be skipped without being counted or
        // reported.
        if (name.empty() || fs::exists(bundleFolder, code)) continue;
        // When reading fails, the read error is what goes into the left-out line, since convert is
        // not called.
        std::optional<KRValue> grammar = KRPropertyListReader::readFile(file, &failure);
        auto found = catalogue.find(name);
        std::optional<KRGrammarBundle> bundle;
        if (grammar) {
            bundle = KRGrammarBundleConverter::convert(
                *grammar, name, found == catalogue.end() ? nullptr : &found->second, &failure);
        }
        if (!bundle) {
            report.leftOut.push_back(file.filename().string() + ": " + failure.description);
            continue;
        }
        // Unlike a conversion failure, a failed write aborts the whole build and reports through
        // the caller's error.
        if (!writeFile(bundleFolder / "info.plist", KRPropertyListWriter::xml(bundle->info), error) ||
            !writeFile(bundleFolder / "Syntaxes" / (name + ".json"),
                       KRJSON::write(bundle->grammar, KRJSON::Layout::Compact), error)) {
            return false;
        }
        ++report.grammars;
    }
    // Licences are copied whenever the grammar package exists, even if no grammar converted.
    return copyLicences(package, output / "Licenses" / "tm-grammars", error);
}

bool addThemes(const fs::path& package, const fs::path& output, KRResourceFolderBuilder::Report& report,
               KRError* error) {
    // Only name and display name are read from the theme catalogue. Entries missing either are
    // skipped, later duplicates overwrite earlier ones, and a missing catalogue adds no note.
    std::map<std::string, std::string> displayNames;
    KRError failure;
    if (std::optional<KRValue> value = KRPropertyListReader::readFile(package / "catalogue.json", &failure);
        value && value->asArray()) {
        for (const KRValue& entry : *value->asArray()) {
            const std::string* name = entry.stringForKey("name");
            const std::string* displayName = entry.stringForKey("displayName");
            if (name && displayName) displayNames[*name] = *displayName;
        }
    }
    for (const fs::path& file : jsonFilesIn(package / "themes")) {
        // Unlike grammars, themes are looked up by the raw stem, not the sanitised one.
        auto found = displayNames.find(file.stem().string());
        std::optional<KRValue> source = KRPropertyListReader::readFile(file, &failure);
        std::optional<KRValue> theme;
        if (source) {
            theme = KRThemeConverter::convert(
                *source, found == displayNames.end() ? std::string() : found->second, &failure);
        }
        if (!theme) {
            report.leftOut.push_back(file.filename().string() + ": " + failure.description);
            continue;
        }
        // The file is named after the converted theme's "name", which convert always sets as a
        // string, so the display name, not the source file, decides the file name.
        const std::string fileName = safeFileName(*theme->stringForKey("name"));
        const fs::path target = output / "Themes" / (fileName + ".tmTheme");
        std::error_code code;
        // A clash with an own theme or an earlier one in sorted order is skipped without being
        // counted or reported.
        if (fileName.empty() || fs::exists(target, code)) continue;
        if (!writeFile(target, KRPropertyListWriter::xml(*theme), error)) return false;
        ++report.themes;
    }
    return copyLicences(package, output / "Licenses" / "tm-themes", error);
}

} // namespace

// The partial folder is a sibling made by appending to the path text, for example "out/Resources"
// becomes "out/Resources.partial". Errors while removing it are ignored, so the caller's error
// stays the one that caused the failure.
bool KRResourceFolderBuilder::build(const Options& options, Report& report, KRError* error) {
    const fs::path partial = options.output.string() + ".partial";
    if (buildInto(partial, options, report, error)) return true;
    std::error_code ignored;
    fs::remove_all(partial, ignored);
    return false;
}

bool KRResourceFolderBuilder::buildInto(const fs::path& partial, const Options& options, Report& report,
                                        KRError* error) {
    const fs::path previous = options.output.string() + ".previous";
    std::error_code code;
    // Leftovers of an interrupted earlier run are cleared first; the filesystem calls reset code
    // on success, so only the create_directories result is tested below.
    fs::remove_all(partial, code);
    fs::remove_all(previous, code);
    fs::create_directories(partial, code);
    if (code) {
        if (error) *error = {kDomain, 3, "could not make " + partial.string() + ": " + code.message()};
        return false;
    }
    // An empty path means no own resources; a non-empty path that is not a folder only adds a
    // note, while a failed copy is an error with code 4.
    if (!options.ownResources.empty() && !fs::is_directory(options.ownResources, code)) {
        report.notes.push_back("no own resources at " + options.ownResources.string());
    } else if (!options.ownResources.empty()) {
        fs::copy(options.ownResources, partial, fs::copy_options::recursive, code);
        if (code) {
            if (error)
                *error = {kDomain, 4,
                          "could not copy " + options.ownResources.string() + ": " + code.message()};
            return false;
        }
    }
    // A package counts as present only when its "grammars" subfolder exists; themes below need a
    // "themes" subfolder.
    if (fs::is_directory(options.grammarPackage / "grammars", code)) {
        if (!addGrammars(options.grammarPackage, partial, report, error)) return false;
    } else {
        report.notes.push_back("no grammar package at " + options.grammarPackage.string());
    }
    if (fs::is_directory(options.themePackage / "themes", code)) {
        if (!addThemes(options.themePackage, partial, report, error)) return false;
    } else {
        report.notes.push_back("no theme package at " + options.themePackage.string());
    }
    // Last, so that they record the grammar and theme files as they stay.
    if (const fs::path bundles = partial / "Bundles"; fs::is_directory(bundles, code)) {
        if (!writeFile(bundles / KRGrammarIndex::fileName, KRGrammarIndex::indexText(bundles), error))
            return false;
    }
    if (const fs::path themes = partial / "Themes"; fs::is_directory(themes, code)) {
        if (!writeFile(themes / KRThemeIndex::fileName, KRThemeIndex::indexText(themes), error)) return false;
    }

    // Swap the new folder in; the old one stays in place until the new one is ready.
    if (fs::exists(options.output, code)) fs::rename(options.output, previous, code);
    if (!code) fs::rename(partial, options.output, code);
    if (code) {
        if (error)
            *error = {kDomain, 5, "could not move " + partial.string() + " into place: " + code.message()};
        return false;
    }
    // Failure to delete the old folder is not reported, because the new folder is already in
    // place.
    fs::remove_all(previous, code);
    return true;
}

} // namespace kr
