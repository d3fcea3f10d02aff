/*
 * Gives a test process its own folder tree and environment before main, and runs the real
 * executable as a child with a separate environment. The tree is one static object behind Area(),
 * shared by the folder getters and NewFolder. A Program holds its child's process id from
 * posix_spawn until Wait, Running or Kill reaps the child and sets m_pid back to -1; after that,
 * none of them signals or waits on the old id.
 */
#include "AppTestSupport.h"

#include "user.h"
#include "user_harness.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace apptest {

namespace {

std::string MakeTemp(const std::string& parent, const char* stem)
{
    // mkdtemp replaces the six X's in place, so the string has to be writable and then holds the
    // real path. A failure gives an empty string.
    std::string pattern = parent + "/" + stem + ".XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

struct PrivateArea {
    std::string root;
    std::string data;
    std::string runtime;
    PrivateArea()
    {
        // A child process of a test (a step of its own to be killed) works in
        // its parent's area.
        const char* shared = std::getenv(kSharedAreaVariable);
        // A variable that is set but empty counts as unset and leads to a fresh folder.
        root = shared && *shared ? shared : MakeTemp(std::filesystem::temp_directory_path().string(), "app-tests");
        data = root + "/data";
        runtime = root + "/run";
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(root + "/pictures");
        // Mode 0700 keeps the runtime folder to its owner. In a shared area the folder already
        // exists, and the failing mkdir leaves it as it is.
        mkdir(runtime.c_str(), 0700);
        // Before main, while the process has one thread: every later reader
        // (the environment object, the window system) sees these.
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("XDG_PICTURES_DIR", (root + "/pictures").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
};

const PrivateArea& Area()
{
    static const PrivateArea area;
    return area;
}

// The comma expression forces the area to be built during static initialization; an earlier call
// from another initializer builds it just the same, once.
[[maybe_unused]] const bool g_areaMade = (Area(), true);

} // namespace

const std::string& DataHome() { return Area().data; }
const std::string& AreaRoot() { return Area().root; }
const std::string& RuntimeFolder() { return Area().runtime; }

std::string NewFolder(const std::string& name) { return MakeTemp(Area().root, name.c_str()); }

HWND FindMainWindow()
{
    for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window; window = GetWindow(window, GW_HWNDNEXT)) {
        // A hidden window is passed over, so waiting on this function also waits for the window to
        // be shown.
        if (GetProp(window, "lumarchive") && IsWindowVisible(window))
            return window;
    }
    return nullptr;
}

void ClickDialogItem(HWND dialog, int id)
{
    RECT area {};
    ::GetWindowRect(::GetDlgItem(dialog, id), &area);
    // GetWindowRect gives screen coordinates: edges 100 and 180 give 140.
    const POINT middle { (area.left + area.right) / 2, (area.top + area.bottom) / 2 };
    lum::user::InjectMouse(WM_MOUSEMOVE, middle);
    lum::user::InjectMouse(WM_LBUTTONDOWN, middle, MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, middle);
}

std::string OutputFolder()
{
    std::filesystem::create_directories(LUM_TEST_OUTPUT_DIR);
    return LUM_TEST_OUTPUT_DIR;
}

std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    // With an error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        names.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

Program::Program(const std::string& display, const std::string& home, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment)
{
    std::vector<std::string> env;
    // The '=' ends each name, so "HOME=" does not also match a longer name. Old entries go first
    // because a duplicate would leave it unclear which value the child reads.
    const char* replaced[] = { "DISPLAY=", "QT_QPA_PLATFORM=", "HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",
                               "XDG_CACHE_HOME=", "XDG_PICTURES_DIR=", "XDG_DOCUMENTS_DIR=", "TMPDIR=",
                               "LUM_MACHINE_REGISTRY=" };
    for (char** e = environ; *e; ++e) {
        bool keep = true;
        for (const char* name : replaced)
            keep = keep && std::strncmp(*e, name, std::strlen(name)) != 0;
        if (keep)
            env.emplace_back(*e);
    }
    for (const char* folder : { "/home", "/config", "/data", "/cache", "/pictures", "/documents", "/tmp", "/machine" })
        std::filesystem::create_directories(home + folder);
    env.push_back("DISPLAY=" + display);
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back("HOME=" + home + "/home");
    env.push_back("XDG_CONFIG_HOME=" + home + "/config");
    env.push_back("XDG_DATA_HOME=" + home + "/data");
    env.push_back("XDG_CACHE_HOME=" + home + "/cache");
    env.push_back("XDG_PICTURES_DIR=" + home + "/pictures");
    env.push_back("XDG_DOCUMENTS_DIR=" + home + "/documents");
    env.push_back("TMPDIR=" + home + "/tmp");
    // The build's machine settings name the build's shared root.
    env.push_back("LUM_MACHINE_REGISTRY=" + std::filesystem::path(LUM_PROGRAM_PATH).parent_path().string()
                  + "/machine-registry.json");
    for (const std::string& variable : environment) {
        // Keeps the name with its '=': "A=b=c" gives "A=". Each entry must contain one, since npos
        // + 1 is 0 and an empty name matches everything.
        const std::string name = variable.substr(0, variable.find('=') + 1);
        env.erase(std::remove_if(env.begin(), env.end(), [&](const std::string& e) { return e.rfind(name, 0) == 0; }),
                  env.end());
        env.push_back(variable);
    }
    // These pointers lead into the strings of env, which must not change from here until the
    // spawn.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args { LUM_PROGRAM_PATH };
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, LUM_PROGRAM_PATH, nullptr, nullptr, argv.data(), envp.data()) != 0)
        m_pid = -1;
}

Program::~Program() { Kill(); }

void Program::Kill()
{
    // The guard matters: kill with -1 would signal every process the user may signal.
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}

bool Program::Running()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    // Returns 0 while the child runs. Once it has ended, this call reaps it and drops the status,
    // so a later Wait returns -1.
    const pid_t done = waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
        m_pid = -1;
        return false;
    }
    return true;
}

int Program::Wait(int timeoutMs)
{
    if (m_pid <= 0)
        return -1;
    int status = 0;
    pid_t done = 0;
    // An error from waitpid (-1) also ends the wait; the check on done below tells it from a real
    // end.
    const bool ended = WaitFor([&] { return (done = waitpid(m_pid, &status, WNOHANG)) != 0; }, timeoutMs,
                               "the program to end");
    if (!ended || done != m_pid) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        return -1;
    }
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace apptest
