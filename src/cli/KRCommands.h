#pragma once

#include <span>

namespace kr::cli {

// The sub-commands; each takes the arguments after its name and answers the exit status.
int runTokensCommand(std::span<char* const> arguments);
int runSymbolsCommand(std::span<char* const> arguments);
int runHighlightCommand(std::span<char* const> arguments);
int runInfoCommand(std::span<char* const> arguments);

} // namespace kr::cli
