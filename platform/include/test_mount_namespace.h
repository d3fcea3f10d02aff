// For tests that need file systems of their own (a small tmpfs that fills up,
// a card): one test of the running test program is run again, as a child, in
// a mount namespace of its own (scripts/in-mount-namespace), where it mounts
// what it needs; the machine's mounts are never touched, and the child's
// mounts end with it. The child's test is a DISABLED_ one, run only so.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace lum::test {

// Empty when a mount namespace of its own can be had here; otherwise why not,
// for the test to skip with, loudly.
inline std::string MountNamespaceUnavailable()
{
    if (std::system("unshare -m --propagation private true > /dev/null 2>&1") != 0)
        return "SKIPPED LOUDLY: no mount namespace of its own for this user (unshare -m failed)";
    return {};
}

// Runs the tests of this program that `filter` names (disabled ones too) in a
// mount namespace of their own, with `variables` ("NAME=value") added to the
// environment (replacing those of the same names). Answers the child's exit
// status: 0 when its tests passed; -1 when it could not be started.
inline int RunInMountNamespace(const std::string& scriptsDir, const std::string& filter,
                               const std::vector<std::string>& variables)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& variable : variables)
            replaced |= entry.compare(0, variable.find('=') + 1, variable, 0, variable.find('=') + 1) == 0;
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), variables.begin(), variables.end());
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string script = scriptsDir + "/in-mount-namespace";
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filterArgument = "--gtest_filter=" + filter;
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = { script.data(), self.data(), filterArgument.data(), disabled.data(), nullptr };
    pid_t child = 0;
    if (posix_spawn(&child, script.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// In the child: a tmpfs of `bytes` (whole pages) on the folder, made first.
inline bool MountSmallTmpfs(const std::string& folder, size_t bytes)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    return mount("lumarchive-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

// Fills the file system of `folder` with a file of its own until it is full.
inline bool FillUp(const std::string& folder)
{
    std::FILE* file = std::fopen((folder + "/filler").c_str(), "wb");
    if (!file)
        return false;
    std::vector<char> block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), file) == block.size() && std::fflush(file) == 0) { }
    std::fclose(file);
    return true;
}

} // namespace lum::test
