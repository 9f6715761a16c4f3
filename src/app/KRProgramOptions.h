#pragma once

#include <QSize>

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace kr {

// The command line of the quillomat program.
struct KRProgramOptions {
    std::optional<std::filesystem::path> file; // a path, or a file:// address made one
    std::optional<std::string> address;        // a "quillomat:" address to import
    std::optional<std::string> formFactor;     // "phone" or "tablet"; none: from the window's width
    std::optional<std::filesystem::path> screenshot;
    std::optional<QSize> size; // --size; none: what suits the form factor (windowSize)
    double scale = 1;          // device pixels per logical pixel
    double zoom = 1;           // the editor's own zoom, 0.25 … 2
    std::optional<std::string> theme;
    bool lineNumbers = true;
    bool help = false; // --help: print the usage and stop

    static constexpr const char* kUsage =
        "usage: quillomat [--root DIR] [--resources DIR] [--form-factor phone|tablet] [--theme NAME]\n"
        "                 [--screenshot OUT.png [--size WxH] [--scale S] [--zoom Z]] [FILE]\n"
        "(--screenshot without FILE draws the start: the last file, else the file list)";

    // The window's size in logical pixels: --size, else that of a phone or a tablet when one is asked
    // for, else a desktop window's.
    QSize windowSize() const;

    // Reads the arguments after the program's name (--root and --resources take effect at once). None and
    // a one-line message for anything it does not accept.
    static std::optional<KRProgramOptions> parse(std::span<char* const> arguments, std::string* message);
};

} // namespace kr
