#pragma once

// Runs the built quillomat-cli the way a user does and collects what it printed. Shared by the tests of
// tests/cli; QUILLOMAT_CLI_PATH is the program's path, set by the build.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace kr::test {

struct KRCliResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string KRFileContents(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    return buffer.str();
}

// quillomat-cli with the arguments; stdout and stderr pass through files in scratch, which must exist.
inline KRCliResult KRRunCli(const std::vector<std::string>& arguments, const std::filesystem::path& scratch) {
    std::vector<std::string> all = {QUILLOMAT_CLI_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const std::filesystem::path outPath = scratch / "stdout", errPath = scratch / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    KRCliResult result;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = KRFileContents(outPath);
    result.err = KRFileContents(errPath);
    return result;
}

} // namespace kr::test
