#pragma once

#include <filesystem>
#include <optional>

namespace kr {

// The welcome document: "GettingStarted.quillomat" of the resource folder, copied into the documents
// folder so that saving never writes into the resources. A copy already there is the user's and is kept.
class KRGettingStartedFile {
public:
    static constexpr const char* kFileName = "GettingStarted.quillomat";
    // The setting that switches the copying off; absent means on.
    static constexpr const char* kSettingKey = "CreateGettingStartedFileOnStartup";

    // Copies the document when the documents folder lacks it; its path when it was copied now, none when
    // it was there already or could not be copied (logged).
    static std::optional<std::filesystem::path> install();
};

} // namespace kr
