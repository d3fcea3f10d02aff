// Kill tests: a new process of the test program runs one test as its child
// role and stops itself with SIGKILL at the n-th step the program passes
// (env/TestSteps.h); the test then looks at what the next start finds. Going
// through n = 1, 2, ... until the child runs to its end stops it at every step
// boundary of the operation once.
#pragma once

#include "env/TestSteps.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace steptest {

inline constexpr const char* kKillAtVariable = "LUM_TEST_KILL_AT_STEP";
inline constexpr const char* kReportVariable = "LUM_TEST_KILL_REPORT";

// In the child role: the step at which to stop (its count, or its name),
// null when this process is not a child (the role's test then skips).
inline const char* KillStep() { return std::getenv(kKillAtVariable); }

// Installs the hook that stops this process at KillStep(), after writing the
// step's name where the parent reads it.
inline void StopAtChosenStep()
{
    static std::atomic<int> passed { 0 };
    lum::SetStepHook([](const char* step) {
        const std::string chosen = KillStep() ? KillStep() : "";
        const bool counted = !chosen.empty() && chosen.find_first_not_of("0123456789") == std::string::npos;
        if (counted ? ++passed != std::stoi(chosen) : chosen != step)
            return;
        if (const char* report = std::getenv(kReportVariable))
            std::ofstream(report) << step;
        std::raise(SIGKILL);
    });
}

struct ChildEnd {
    bool killed { false };   // stopped at the chosen step
    bool finished { false }; // ran to its end and its test passed
    std::string step;        // the step it was stopped at
};

// Runs the test `role` (a gtest filter) of this program in a new process to
// be stopped at the step'th step passed, or at the step of that name.
inline ChildEnd RunChildKilledAt(const char* program, const std::string& role, const std::string& step,
                                 const std::string& reportFile)
{
    std::remove(reportFile.c_str());
    const pid_t child = fork();
    if (child == 0) {
        setenv(kKillAtVariable, step.c_str(), 1);
        setenv(kReportVariable, reportFile.c_str(), 1);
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
    if (std::ifstream in(reportFile); in)
        std::getline(in, end.step);
    return end;
}

} // namespace steptest
