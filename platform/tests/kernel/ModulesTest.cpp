/*
 * Drives the Win32 module calls through three kinds of library: a real plugin beside the test
 * program, files that are missing or malformed, and system names served from registered built-in
 * procedures. A load gives a handle, the handle gives entry points, and a failed call leaves its
 * reason in the last-error value, which the tests read before making another module call.
 * Successful loads are paired with FreeLibrary, because two loads of one plugin share a handle but
 * count separately.
 */
#include "kernel.h"
#include "kernel/BuiltinModules.h"

#include "TempFolder.h"

#include <gtest/gtest.h>
#include <string>

namespace {
int BuiltinAnswer() { return 7; }
std::string ExecutableFolder()
{
    // The path is built from the returned length, not from a terminator. A null module stands for
    // the running program.
    char path[4096];
    DWORD n = GetModuleFileName(nullptr, path, sizeof path);
    std::string exe(path, n);
    // The slash is kept, so "/opt/t/run" gives "/opt/t/" and callers append a bare file name. With
    // no slash, npos + 1 wraps to 0 and the result is empty.
    return exe.substr(0, exe.rfind('/') + 1);
}
} // namespace

TEST(KernelModules, PluginLoadsFromTheProgramFolderUnderItsDllName)
{
    HMODULE module = LoadLibrary("LumTestPlugin.DLL");
    ASSERT_NE(module, nullptr) << GetLastError();
    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "LumTestPluginAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);

    // A second load answers the same module; it stays until both are freed.
    HMODULE again = LoadLibraryEx((ExecutableFolder() + "LumTestPlugin.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    EXPECT_EQ(again, module);
    EXPECT_EQ(GetModuleHandle("lumtestplugin.dll"), module);
    char path[4096];
    DWORD n = GetModuleFileName(module, path, sizeof path);
    EXPECT_EQ(std::string(path, n), ExecutableFolder() + "LumTestPlugin.so");

    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, "NoSuchEntry"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(KernelModules, MissingLibrariesFailCleanly)
{
    SetLastError(0);
    EXPECT_EQ(LoadLibrary("NoSuchPlugin.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibrary("/no/such/folder/IFjpeg.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // A file that is there but is no library.
    TempFolder dir;
    // Written as .so but asked for as .dll, so ERROR_BAD_EXE_FORMAT also shows that the name was
    // mapped and the file found; otherwise the error would be ERROR_MOD_NOT_FOUND.
    dir.write("Bogus.so", "not a shared object");
    EXPECT_EQ(LoadLibrary((dir / "Bogus.dll").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    EXPECT_EQ(GetModuleHandle("NoSuchPlugin.dll"), nullptr);
}

TEST(KernelModules, SystemLibraryNamesAnswerBuiltInEntryPoints)
{
    lum::kernel::RegisterBuiltinProc("LumTest32.DLL", "Answer", reinterpret_cast<void*>(&BuiltinAnswer));
    HMODULE module = LoadLibrary("lumtest32"); // the extension is implied
    ASSERT_NE(module, nullptr);
    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "Answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 7);
    EXPECT_EQ(GetProcAddress(module, "answer"), nullptr) << "entry points keep their case";
    EXPECT_TRUE(FreeLibrary(module));

    // A system library loads before any entry point of it is registered; only the entry point is missing.
    HMODULE user32 = LoadLibrary("USER32.DLL");
    ASSERT_NE(user32, nullptr);
    EXPECT_EQ(GetModuleHandle("user32.dll"), user32);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(user32, "NoSuchFunctionAnywhere"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    FreeLibrary(user32);

    HMODULE self = GetModuleHandle(nullptr);
    // Eight bytes hold seven characters and the terminator. A return equal to the buffer size
    // signals truncation, since a path that fits returns less.
    char path[8];
    EXPECT_EQ(GetModuleFileName(self, path, sizeof path), sizeof path) << "truncated";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(path[7], '\0');
}
