#include "foundation/KRPaths.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

const char* const kUsage =
    "usage: quillomat-cli [--root DIR] [--resources DIR] [--version] [--help] <command> "
    "[<arguments>]\n"
    "\n"
    "Headless tools over the Quillomat editor engine.\n"
    "\n"
    "options:\n"
    "  --root DIR       keep every file and setting of this run under DIR\n"
    "                   (default: $QUILLOMAT_ROOT, else the user's data folder)\n"
    "  --resources DIR  read the shipped grammars and themes from DIR\n"
    "                   (default: $QUILLOMAT_RESOURCES)\n"
    "  --version        print the version and exit\n"
    "  --help           print this text and exit\n";

} // namespace

int main(int argc, char** argv) {
    int index = 1;
    // Options that move the run's folders come before the command.
    while (index < argc) {
        std::string_view option = argv[index];
        if ((option == "--root" || option == "--resources") && index + 1 < argc) {
            if (option == "--root") {
                kr::KRPaths::setRoot(argv[index + 1]);
            } else {
                kr::KRPaths::setResourceFolder(argv[index + 1]);
            }
            index += 2;
        } else if (option == "--root" || option == "--resources") {
            std::fprintf(stderr, "quillomat-cli: %s needs a folder\n", argv[index]);
            return 2;
        } else {
            break;
        }
    }
    if (index >= argc) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const char* command = argv[index];
    if (std::strcmp(command, "--version") == 0) {
        std::printf("quillomat-cli %s\n", QUILLOMAT_VERSION);
        return 0;
    }
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::fprintf(stderr, "quillomat-cli: unknown command '%s'\n", command);
    std::fputs(kUsage, stderr);
    return 2;
}
