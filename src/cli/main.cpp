/*
 * Entry point of the command-line tool. It first reads leading options that move the run's folders
 * or turn on the engine's log, then hands every argument after the command to one of four
 * commands. With no command it prints the usage text and exits 0. An unknown command prints the
 * usage on stderr and exits 2. An exception escaping a command is reported in one line and gives
 * status 1.
 */
#include "cli/KRCommands.h"
#include "foundation/KRLog.h"
#include "foundation/KRPaths.h"

#include <cstdio>
#include <exception>
#include <span>
#include <string_view>

namespace {

// Printed on stdout for --help or a command line with nothing after the options, and on stderr
// after an unknown command.
const char* const kUsage =
    "usage: quillomat-cli [--root DIR] [--resources DIR] [--verbose] [--version] [--help] <command>\n"
    "                     [<arguments>]\n"
    "\n"
    "Headless tools over the Quillomat editor engine.\n"
    "\n"
    "commands:\n"
    "  tokens FILE [--scope SCOPE] [--bundles DIR]...\n"
    "      Highlight FILE and print one line per run of equal scopes:\n"
    "      LINE<TAB>START<TAB>END<TAB>SCOPES. LINE counts from 1; START and END are UTF-16\n"
    "      offsets within the line, END exclusive, line ends left out; SCOPES is the scope path\n"
    "      from the grammar's own scope inwards, joined by blanks.\n"
    "  symbols FILE [--scope SCOPE] [--bundles DIR]...\n"
    "      Print the symbol list, one line per symbol: LINE<TAB>START<TAB>END<TAB>SYMBOL. LINE\n"
    "      counts from 1; START and END are UTF-16 offsets from the start of the file, END\n"
    "      exclusive; in SYMBOL a backslash, tab, line feed or carriage return is written as\n"
    "      \\\\, \\t, \\n or \\r.\n"
    "  highlight FILE [--theme NAME] [--format html|ansi] [--scope SCOPE] [--bundles DIR]...\n"
    "      Print FILE in the theme's colours and font styles: a standalone HTML page (the\n"
    "      default) or text with 24-bit ANSI colours. The theme is \"Vintage\" when there is\n"
    "      one, else the first by name.\n"
    "  info FILE... [--bundles DIR]...\n"
    "      Print one line per file as the editor would open it:\n"
    "      FILE<TAB>text|binary<TAB>ENCODING<TAB>LINE ENDS<TAB>SCOPE<TAB>LINES.\n"
    "\n"
    "  tokens, symbols and highlight read FILE as UTF-8. The grammar is the one --scope\n"
    "  names, else the one the file's name suggests, else \"text.plain\". Grammars and themes\n"
    "  come from the user's folder and the resource folder; --bundles adds a folder of\n"
    "  bundles (repeatable).\n"
    "\n"
    "options:\n"
    "  --root DIR       keep every file and setting of this run under DIR\n"
    "                   (default: $QUILLOMAT_ROOT, else the user's data folder)\n"
    "  --resources DIR  read the shipped grammars and themes from DIR\n"
    "                   (default: $QUILLOMAT_RESOURCES)\n"
    "  --verbose        print the engine's log on stderr\n"
    "  --version        print the version and exit\n"
    "  --help           print this text and exit\n"
    "\n"
    "exit status: 0 done, 1 an unreadable file or an unknown grammar or theme, 2 wrong arguments.\n";

int run(int argc, char** argv) {
    // Index 0 is the program's own name.
    int index = 1;
    bool verbose = false;
    // Options that move the run's folders come before the command (the file commands take them after it
    // too).
    while (index < argc) {
        std::string_view option = argv[index];
        // A folder option always takes the next argument as its folder, so '--root --verbose' sets
        // the root to '--verbose'. A folder option given as the last argument is a usage error.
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
        } else if (option == "--verbose") {
            verbose = true;
            ++index;
        } else {
            // The first other argument is treated as the command. --version and --help are
            // recognised only in this position, after any leading folder options or --verbose.
            break;
        }
    }
    // Nothing after the options, for example 'quillomat-cli --verbose' alone, prints the usage and
    // exits 0.
    if (index >= argc) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The engine's log is for developers; the commands report failures in one line of their own.
    if (!verbose) kr::KRSetLogSink([](const std::string&) {});

    const std::string_view command = argv[index];
    // The command's own arguments are everything after the command, possibly none. The file
    // commands parse their own --root and --resources from this span.
    const std::span<char* const> arguments(argv + index + 1, argv + argc);
    if (command == "--version") {
        std::printf("quillomat-cli %s\n", QUILLOMAT_VERSION);
        return 0;
    }
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "tokens") return kr::cli::runTokensCommand(arguments);
    if (command == "symbols") return kr::cli::runSymbolsCommand(arguments);
    if (command == "highlight") return kr::cli::runHighlightCommand(arguments);
    if (command == "info") return kr::cli::runInfoCommand(arguments);
    // This also catches an unrecognised option placed before the command, such as '-x', since the
    // option loop stops at it and treats it as the command.
    std::fprintf(stderr, "quillomat-cli: unknown command '%s'\n", argv[index]);
    std::fputs(kUsage, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    try {
        // Status 1 covers any exception a command throws, the same status the commands use for an
        // unreadable file or an unknown grammar or theme.
        return run(argc, argv);
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "quillomat-cli: %s\n", exception.what());
    } catch (...) {
        std::fprintf(stderr, "quillomat-cli: unexpected failure\n");
    }
    return 1;
}
