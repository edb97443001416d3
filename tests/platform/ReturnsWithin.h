// Runs code that might block for good (an open of a named pipe, a connect)
// in a child process, so that a regression fails its test instead of
// hanging the whole run.
#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kvelo::testing {

// True when `action` returned within `seconds` without a failed expectation;
// a child still running then is ended by its alarm.
inline bool ReturnsWithin(const std::function<void()>& action, unsigned seconds) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(seconds);
        action();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace kvelo::testing
