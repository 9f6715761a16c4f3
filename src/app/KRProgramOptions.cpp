/*
 * Parses the command line in one pass from left to right. Options that take a value consume the
 * next argument, and --root and --resources go to KRPaths at once. Numbers are checked against
 * ranges, and at most one file or address is kept. Any refusal returns none with a one-line
 * message, and --help returns at once. windowSize later turns the parsed size or form factor into
 * a window size.
 */
#include "app/KRProgramOptions.h"

#include "foundation/KRPaths.h"

#include <QUrl>

#include <charconv>
#include <string_view>

namespace kr {

namespace {

// Accepts only text that from_chars reads completely: "1.5" gives 1.5, while "1.5x", "", " 2" and
// "+2" give none.
std::optional<double> number(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

// --size wins over the form factor: "--form-factor phone --size 500x900" yields 500×900.
QSize KRProgramOptions::windowSize() const {
    if (size) return *size;
    if (formFactor == "phone") return {390, 760};
    if (formFactor == "tablet") return {1024, 768};
    return {800, 600};
}

std::optional<KRProgramOptions> KRProgramOptions::parse(std::span<char* const> arguments,
                                                        std::string* message) {
    KRProgramOptions options;
    // Repeated value options overwrite each other, so the last --theme counts; a repeated FILE is
    // refused instead.
    for (size_t index = 0; index < arguments.size(); ++index) {
        const std::string_view argument = arguments[index];
        const bool takesValue = argument == "--root" || argument == "--resources" ||
                                argument == "--form-factor" || argument == "--screenshot" ||
                                argument == "--size" || argument == "--scale" || argument == "--zoom" ||
                                argument == "--theme";
        if (takesValue) {
            // "--zoom" given as the last argument stops here with "--zoom needs a value".
            if (index + 1 >= arguments.size()) {
                *message = std::string(argument) + " needs a value";
                return std::nullopt;
            }
            // The ++index skips the value so it is not read again as an argument; a value starting
            // with "-", as in "--theme -x", is taken as it stands.
            const std::string value = arguments[++index];
            if (argument == "--root") {
                // KRPaths changes before the rest is parsed, so it stays changed even when a later
                // argument is refused.
                KRPaths::setRoot(value);
            } else if (argument == "--resources") {
                KRPaths::setResourceFolder(value);
            } else if (argument == "--form-factor") {
                if (value != "phone" && value != "tablet") {
                    *message = "unknown form factor '" + value + "' (phone or tablet)";
                    return std::nullopt;
                }
                options.formFactor = value;
            } else if (argument == "--screenshot") {
                options.screenshot = value;
            } else if (argument == "--theme") {
                options.theme = value;
            } else if (argument == "--size") {
                // Splits at the first 'x': "1024x768" gives 1024 and 768, "1024" has no x and is
                // refused, and "10x20x30" leaves "20x30" as the height, which number refuses.
                const size_t x = value.find('x');
                const std::optional<double> width =
                    x == std::string::npos ? std::nullopt : number(std::string_view(value).substr(0, x));
                const std::optional<double> height =
                    x == std::string::npos ? std::nullopt : number(std::string_view(value).substr(x + 1));
                if (!width || !height || *width < 50 || *height < 50 || *width > 8000 || *height > 8000) {
                    *message = "--size needs WIDTHxHEIGHT between 50 and 8000, not '" + value + "'";
                    return std::nullopt;
                }
                // Fractions are cut off: "500.7x600" becomes 500×600.
                options.size = QSize(static_cast<int>(*width), static_cast<int>(*height));
            } else {
                // Only --scale and --zoom reach this branch; both bounds are inclusive, so
                // "--scale 4" passes and "--zoom 3" is refused.
                const std::optional<double> value_ = number(value);
                const bool zoom = argument == "--zoom";
                const double low = zoom ? 0.25 : 0.5, high = zoom ? 2 : 4;
                if (!value_ || *value_ < low || *value_ > high) {
                    *message = std::string(argument) + " needs a number from " +
                               (zoom ? "0.25 to 2" : "0.5 to 4") + ", not '" + value + "'";
                    return std::nullopt;
                }
                (zoom ? options.zoom : options.scale) = *value_;
            }
        } else if (argument == "--help" || argument == "-h") {
            // Returns before the remaining arguments are checked, so an invalid one after --help
            // goes unnoticed.
            options.help = true;
            return options;
        } else if (argument == "--no-line-numbers") {
            options.lineNumbers = false;
        } else if (argument.size() > 1 && argument.starts_with("-")) {
            *message = "unknown option '" + std::string(argument) + "'";
            return std::nullopt;
        } else if (options.file || options.address) {
            *message = "only one FILE, not also '" + std::string(argument) + "'";
            // Comes before the address and file cases, so a second positional argument of either
            // kind is refused, as in "a.txt quillomat:x".
            return std::nullopt;
        } else if (argument.starts_with("quillomat:")) {
            options.address = std::string(argument);
        } else if (argument.starts_with("file://")) {
            // The desktop hands files over as addresses.
            const QUrl url(QString::fromUtf8(argument.data(), static_cast<qsizetype>(argument.size())));
            if (!url.isLocalFile()) {
                *message = "not a local file: '" + std::string(argument) + "'";
                return std::nullopt;
            }
            options.file = url.toLocalFile().toStdString();
        } else {
            // A lone "-" is too short for the option check and lands here as a file named "-".
            options.file = std::string(argument);
        }
    }
    // With no arguments the defaults stand: no file, scale and zoom 1, line numbers shown.
    return options;
}

} // namespace kr
