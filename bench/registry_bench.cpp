// Settings (registry) benchmark, in a fresh temporary settings folder:
//   Write/LargeHive   10,000 value changes, one open-set-close each as the
//                     program's settings code does, into a hive that already
//                     holds 10,000 values in one key (the worst case: every
//                     change looks its value up among 10,000)
//   Write/TwoProcesses two processes started together, each writing 2,000 new
//                     values into one shared key; the time until both are done
//   Read/LargeHive    one open-query-close of a value of that hive, no change
//                     in between (the cost every settings read pays)
//   Read/SmallHive    the same in a key of 20 values
//   Read/AfterChange  the same read after another, still running, process
//                     changed one value
// Targets: Write/LargeHive under 2 s, Write/TwoProcesses under 3 s, reads no
// slower than before.
#include "registry.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kChildRole = "LUM_REGISTRY_BENCH_CHILD";
constexpr const char* kBigKey = "Software\\Bench\\Big";
constexpr const char* kSharedKey = "Software\\Bench\\Shared";
constexpr int kHiveValues = 10000;
constexpr int kWrites = 10000;
constexpr int kValuesPerProcess = 2000;

std::string FreshFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/registry-bench.XXXXXX";
    return ::mkdtemp(pattern.data());
}

// Points the user's hive into a new folder and answers the folder.
std::string UseFreshHive()
{
    const std::string folder = FreshFolder();
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("LUM_MACHINE_REGISTRY", (folder + "/machine.json").c_str(), 1);
    return folder;
}

// Writes a hive of `count` REG_DWORD values "Value-i" = i under kBigKey as a
// file, as a long-used program would have left it.
void WriteLargeHive(const std::string& folder, int count)
{
    std::filesystem::create_directories(folder + "/config/lumarchive");
    std::ofstream out(folder + "/config/lumarchive/registry.json");
    out << "{\n    \"format\": \"lumarchive-registry\",\n    \"version\": 1,\n    \"root\": {\n"
           "        \"keys\": [ { \"name\": \"Software\", \"keys\": [ { \"name\": \"Bench\", \"keys\": [\n"
           "            { \"name\": \"Big\", \"values\": [\n";
    for (int i = 0; i < count; ++i)
        out << "                { \"name\": \"Value-" << i << "\", \"type\": \"REG_DWORD\", \"dword\": " << i << " }"
            << (i + 1 < count ? ",\n" : "\n");
    out << "            ] } ] } ] } ]\n    }\n}\n";
}

bool SetDword(const char* keyPath, const std::string& name, DWORD value)
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return false;
    const bool ok = RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4)
        == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

bool GetDword(const char* keyPath, const char* name, DWORD& value)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD size = 4;
    const bool ok = RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size)
        == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

// Starts this program as a child in `role`, its standard input (and output,
// when given) on the pipe ends.
pid_t Spawn(const std::string& role, int input, int output = -1)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(std::string(kChildRole) + "=" + role);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    char* argv[] = { const_cast<char*>(self.c_str()), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    if (output >= 0)
        posix_spawn_file_actions_adddup2(&actions, output, 1);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

bool Wait(pid_t pid)
{
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The changer: one change of "Value-0" for each byte read, answered by a byte.
int RunChanger()
{
    char byte;
    for (DWORD n = 1; read(0, &byte, 1) == 1; ++n)
        if (!SetDword(kBigKey, "Value-0", n) || write(1, &byte, 1) != 1)
            return 1;
    return 0;
}

// A writer: waits for its standard input to close, so that both start
// together, then writes its values.
int RunChild(const char* role)
{
    if (std::string(role) == "changer")
        return RunChanger();
    char byte;
    while (read(0, &byte, 1) > 0) { }
    for (int i = 0; i < kValuesPerProcess; ++i)
        if (!SetDword(kSharedKey, std::string(role) + "-" + std::to_string(i), static_cast<DWORD>(i)))
            return 1;
    return 0;
}

void WriteLargeHiveBench(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = UseFreshHive();
        WriteLargeHive(folder, kHiveValues);
        DWORD check = 0;
        if (!GetDword(kBigKey, "Value-9999", check) || check != 9999)
            state.SkipWithError("the large hive did not load");
        state.ResumeTiming();
        for (int i = 0; i < kWrites; ++i)
            if (!SetDword(kBigKey, "Value-" + std::to_string(i % kHiveValues), static_cast<DWORD>(i + 1)))
                state.SkipWithError("a write failed");
        state.PauseTiming();
        RegFlushKey(HKEY_CURRENT_USER);
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
    state.counters["us_per_write"]
        = benchmark::Counter(static_cast<double>(kWrites) * static_cast<double>(state.iterations()),
                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(WriteLargeHiveBench)->Name("Write/LargeHive")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void TwoProcessesBench(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = UseFreshHive();
        int gate[2];
        if (pipe(gate) != 0)
            state.SkipWithError("no pipe");
        fcntl(gate[1], F_SETFD, FD_CLOEXEC);
        const pid_t a = Spawn("A", gate[0]);
        const pid_t b = Spawn("B", gate[0]);
        close(gate[0]);
        // Let both children load before the gate opens.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        state.ResumeTiming();
        close(gate[1]);
        const bool ok = Wait(a) && Wait(b);
        state.PauseTiming();
        if (!ok)
            state.SkipWithError("a writer failed");
        HKEY key = nullptr;
        DWORD count = 0;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, kSharedKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            char name[64];
            DWORD length = sizeof name;
            while (RegEnumValue(key, count, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
                ++count;
                length = sizeof name;
            }
            RegCloseKey(key);
        }
        if (count != 2 * kValuesPerProcess)
            state.SkipWithError("values were lost");
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
}
BENCHMARK(TwoProcessesBench)->Name("Write/TwoProcesses")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReadBench(benchmark::State& state)
{
    const std::string folder = UseFreshHive();
    const int values = static_cast<int>(state.range(0));
    WriteLargeHive(folder, values);
    const std::string name = "Value-" + std::to_string(values / 2);
    DWORD value = 0;
    GetDword(kBigKey, name.c_str(), value);
    for (auto _ : state) {
        if (!GetDword(kBigKey, name.c_str(), value))
            state.SkipWithError("a read failed");
        benchmark::DoNotOptimize(value);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(ReadBench)->Name("Read/LargeHive")->Arg(kHiveValues)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadBench)->Name("Read/SmallHive")->Arg(20)->Unit(benchmark::kMicrosecond);

void ReadAfterChangeBench(benchmark::State& state)
{
    const std::string folder = UseFreshHive();
    WriteLargeHive(folder, kHiveValues);
    DWORD value = 0;
    GetDword(kBigKey, "Value-5000", value);
    int requests[2];
    int answers[2];
    if (pipe2(requests, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0)
        state.SkipWithError("no pipe");
    const pid_t changer = Spawn("changer", requests[0], answers[1]);
    close(requests[0]);
    close(answers[1]);
    DWORD expected = 0;
    for (auto _ : state) {
        state.PauseTiming();
        char byte = 'x';
        if (write(requests[1], &byte, 1) != 1 || read(answers[0], &byte, 1) != 1)
            state.SkipWithError("the other process failed");
        ++expected;
        state.ResumeTiming();
        if (!GetDword(kBigKey, "Value-0", value) || value != expected)
            state.SkipWithError("the change was not seen");
        benchmark::DoNotOptimize(value);
    }
    close(requests[1]);
    close(answers[0]);
    Wait(changer);
    std::filesystem::remove_all(folder);
}
BENCHMARK(ReadAfterChangeBench)->Name("Read/AfterChange")->Iterations(200)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (const char* role = std::getenv(kChildRole))
        return RunChild(role);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
