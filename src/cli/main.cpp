#include <cstdio>
#include <cstring>

namespace {

const char* const kUsage = "usage: quillomat-cli [--version] [--help] <command> [<arguments>]\n"
                           "\n"
                           "Headless tools over the Quillomat editor engine.\n"
                           "\n"
                           "options:\n"
                           "  --version   print the version and exit\n"
                           "  --help      print this text and exit\n";

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const char* command = argv[1];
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
