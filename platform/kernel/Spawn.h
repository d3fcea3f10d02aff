// Private to the platform layer: starting a program from an argument list,
// with no shell and no command line to split (the shell's opener uses it).
#pragma once

#include "kernel_process.h"

#include <string>
#include <vector>

namespace lum::kernel {

// Starts `program` (looked for on PATH with searchPath) with `args` as its
// arguments, the first being its name. `environment` is a Windows
// environment block or null for ours. Answers the process handle (and the
// main thread's), or null with the last error set.
HANDLE SpawnProcess(const std::vector<std::string>& args, const std::string& program, bool searchPath, LPVOID environment,
                    LPCSTR currentDirectory, const STARTUPINFO* startupInfo, HANDLE* threadHandle);

} // namespace lum::kernel
