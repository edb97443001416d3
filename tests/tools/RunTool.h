// Running a command-line tool of the project in a shell, as a user would,
// and reading back the files it wrote.
#pragma once

#include "platform/Streams.h"

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace kvelo::testing {

struct RunResult {
    int exitCode = -1;
    std::string out, err;
};

inline std::string readFile(const std::string& path) {
    const auto bytes = ReadWholeFile(path);
    return {bytes.begin(), bytes.end()};
}

inline void writeFile(const std::string& path, const std::string& text) {
    WriteFileAtomic(path, text.data(), text.size());
}

// Runs `command` (whose standard error the caller sends to `errPath`) and
// collects its standard output, exit code and that error text.
inline RunResult runShell(const std::string& command, const std::string& errPath) {
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    while (const size_t n = fread(buffer, 1, sizeof buffer, pipe))
        result.out.append(buffer, n);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = readFile(errPath);
    return result;
}

} // namespace kvelo::testing
