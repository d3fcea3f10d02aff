// Test support of the import: a temporary folder, a memory card the desktop
// "mounted" there (the platform's test mounts), camera pictures on it, and
// prompts that answer instead of a person.
#pragma once

#include "env/tests/TempDir.h"
#include "import/ImportPrompts.h"
#include "kernel/MountTable.h"

#include "kernel_files.h"
#include "kernel_handles.h"
#include "resources/import_ids.h"
#include "user.h"
#include "user_dialog.h"
#include "user_harness.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;

// The environment tests' folder, whose files are written with their folders.
class ImportTempDir : public TempDir {
public:
    ImportTempDir() : TempDir("importtest") { }
    static void Write(const std::string& file, const std::string& text)
    {
        fs::create_directories(fs::path(file).parent_path());
        TempDir::Write(file, text);
    }
};

// A folder on a tmpfs of its own, `bytes` large, that the test can fill: a disk
// that refuses writes as a full one does. It is mounted in a mount namespace
// of the calling thread, which the threads it starts afterwards share (the
// copy's worker, the thread of a library made afterwards), and goes with the
// object. Why() says why there is none (no namespace or no mount allowed).
class SmallDisk {
public:
    SmallDisk(const std::string& folder, size_t bytes) : m_folder(folder)
    {
        fs::create_directories(folder);
        if (unshare(CLONE_NEWNS) != 0)
            m_why = std::string("a mount namespace of its own: ") + std::strerror(errno);
        else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            m_why = std::string("private mounts: ") + std::strerror(errno);
        else if (mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, Size(bytes).c_str()) != 0)
            m_why = std::string("mount tmpfs: ") + std::strerror(errno);
        else
            m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            umount2(m_folder.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    const std::string& Why() const { return m_why; }
    // Takes every free byte with a file of its own.
    void Fill() const
    {
        const int fd = ::open((m_folder + "/.filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        std::vector<char> block(4096, 'f');
        for (size_t size = block.size(); size > 0; size /= 2)
            while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) { }
        ::close(fd);
    }
    void Free() const { ::unlink((m_folder + "/.filler").c_str()); }
    // Makes the disk read-only, as a card with its lock switch set.
    bool MakeReadOnly() const
    {
        return mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }
    // Gives the disk a new size, keeping what it holds.
    bool Resize(size_t bytes) const
    {
        return mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV, Size(bytes).c_str()) == 0;
    }

private:
    static std::string Size(size_t bytes) { return "size=" + std::to_string(bytes) + ",mode=0700"; }
    std::string m_folder;
    std::string m_why;
    bool m_mounted { false };
};

// Points the scanner library at a configuration with the "test" backend (one
// flatbed of colour pictures at 50 dpi), or with no backend at all. The library
// takes the configuration folder's name once in a process, so every test of a
// program uses one folder and changes what is in it.
inline void ConfigureScanners(bool testBackend)
{
    static const std::string folder = [] {
        const fs::path made = fs::temp_directory_path() / ("lum-sane-" + std::to_string(::getpid()));
        fs::create_directories(made);
        return made.string();
    }();
    ImportTempDir::Write(folder + "/dll.conf", testBackend ? "test\n" : "");
    ImportTempDir::Write(folder + "/test.conf", "number_of_devices 1\nmode Color\ndepth 8\nresolution 50.0\n"
                                                "test-picture \"Color pattern\"\n");
    setenv("SANE_CONFIG_DIR", folder.c_str(), 1);
}

// A removable card mounted at "<dir>/card" for the test's lifetime.
class TestCard {
public:
    explicit TestCard(const std::string& dir, const std::string& label = "CARD") : m_root(dir + "/card")
    {
        fs::create_directories(m_root);
        lum::kernel::SetTestMounts({ lum::kernel::RemovableTestMount(m_root, label) });
    }
    ~TestCard() { lum::kernel::SetTestMounts({}); }
    TestCard(const TestCard&) = delete;
    TestCard& operator=(const TestCard&) = delete;

    const std::string& root() const { return m_root; }
    // Writes "<root>/<relative>" with the text, making its folders.
    std::string Put(const std::string& relative, const std::string& text = "picture") const
    {
        std::string path = m_root + "/" + relative;
        ImportTempDir::Write(path, text);
        return path;
    }

private:
    std::string m_root;
};

// A timer procedure (SetTimer(nullptr, 0, elapse, ClickCancelWhenShown)) that
// presses Cancel of the import's progress window as a person would, once the
// window shows, and stops.
inline void CALLBACK ClickCancelWhenShown(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND window = GetActiveWindow();
    HWND button = window ? GetDlgItem(window, IDC_IMPORT_COPY_CANCEL) : nullptr;
    if (!button || !IsWindowVisible(window))
        return;
    KillTimer(nullptr, id);
    RECT r;
    GetWindowRect(button, &r);
    POINT center { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    lum::user::InjectMouse(WM_MOUSEMOVE, center);
    lum::user::InjectMouse(WM_LBUTTONDOWN, center, MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, center);
}

// Answers every prompt with a fixed reply and remembers the texts.
class RecordingPrompts : public ImportPrompts {
public:
    explicit RecordingPrompts(int reply = IDOK) : m_reply(reply) { SetImportPrompts(this); }
    ~RecordingPrompts() override { SetImportPrompts(nullptr); }
    int Show(const std::string& text, UINT style) override
    {
        texts.push_back(text);
        return m_reply;
    }
    std::vector<std::string> texts;

private:
    int m_reply;
};
