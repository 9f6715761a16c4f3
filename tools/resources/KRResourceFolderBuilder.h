#pragma once

#include "foundation/KRError.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kr {

// Builds the application's resource folder: our own resources copied as they are, then one bundle per
// published grammar under "Bundles" and one theme file per published theme under "Themes", with the
// collections' licence files under "Licenses", and the grammar index of "Bundles" (KRGrammarIndex). Our
// own files win over converted ones of the same name.
// The folder is made beside the output and swapped in at the end, so a failed build leaves the previous
// folder as it was.
class KRResourceFolderBuilder {
public:
    struct Options {
        std::filesystem::path ownResources;   // our resources/ folder; may be empty
        std::filesystem::path grammarPackage; // the unpacked tm-grammars package; may be missing
        std::filesystem::path themePackage;   // the unpacked tm-themes package; may be missing
        std::filesystem::path output;
    };
    struct Report {
        size_t grammars = 0;
        size_t themes = 0;
        std::vector<std::string> leftOut; // one line per grammar or theme that did not convert
        std::vector<std::string> notes;   // missing packages and the like
    };

    // False only when the folder could not be written; conversion failures are in the report.
    static bool build(const Options& options, Report& report, KRError* error);

private:
    static bool buildInto(const std::filesystem::path& partial, const Options& options, Report& report,
                          KRError* error);
};

} // namespace kr
