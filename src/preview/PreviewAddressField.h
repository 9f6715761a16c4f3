#pragma once

#include <string>
#include <string_view>

namespace kr {

class FileInformation;

// The preview's address field without the widget: what it shows for a loaded URL, and what the text the
// user typed does to the file's per-file settings.
class PreviewAddressField {
public:
    struct Display {
        std::string text;
        bool remote = false; // the mode switch's position
    };

    // A "preview" URL shows its documents path (without a preview page's suffix) in local mode; any other
    // URL shows itself in remote mode.
    static Display displayForURL(std::string_view url);

    // The remote address for typed text: "about:blank" for none; "http://" in front of a text without a
    // scheme ("example.com/a", "localhost:8080").
    static std::string remoteAddressForText(std::string_view text);

    // Ends an edit: in remote mode the address is stored and remote mode set; in local mode the text is
    // stored as the local preview path and remote mode cleared.
    static void commitText(FileInformation& file, std::string_view text, bool remoteMode);
};

} // namespace kr
