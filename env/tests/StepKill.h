// Kill tests of the program's writes: a new process of the test program runs
// one test as its child role and is killed at a named point of the write
// (env/KillPoint.h); the test then looks at what the next start finds.
#pragma once

#include "env/KillPoint.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace steptest {

// In the child role: the point it is to be killed at, null when this process
// is not a child (the role's test then skips).
inline const char* KillPointChosen() { return std::getenv(lum::kKillPointVariable); }

struct ChildEnd {
    bool killed { false };   // killed at the point
    bool finished { false }; // ran to its end and its test passed
};

// Runs the test `role` (a gtest filter) of this program in a new process that
// is killed at `point` ("name", or "name#n" for its n-th passage).
inline ChildEnd RunChildKilledAt(const char* program, const std::string& role, const std::string& point)
{
    const pid_t child = fork();
    if (child == 0) {
        setenv(lum::kKillPointVariable, point.c_str(), 1);
        const std::string filter = "--gtest_filter=" + role;
        execl("/proc/self/exe", program, filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ChildEnd end;
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return end;
    end.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    end.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return end;
}

} // namespace steptest
