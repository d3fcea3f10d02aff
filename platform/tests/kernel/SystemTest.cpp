/*
 * Tests the Windows-style system calls of kernel.h: environment variables, version, memory and
 * computer name, the processor count and FormatMessage. The cases share no C++ objects, but they
 * do touch process-wide state, so the environment test deletes its variable again and the affinity
 * test puts back the mask it found. Many checks concern the returned length, which leaves out the
 * closing zero when a text fits and may include it when the caller must supply a larger buffer.
 */
#include "kernel.h"
#include "kernel_processors.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <vector>

TEST(KernelSystem, EnvironmentVariablesAndExpansion)
{
    ASSERT_TRUE(SetEnvironmentVariable("LUM_TEST_PICTURES", "/home/me/Pictures"));
    char buffer[64];
    EXPECT_EQ(GetEnvironmentVariable("LUM_TEST_PICTURES", buffer, sizeof buffer), 17u);
    EXPECT_STREQ(buffer, "/home/me/Pictures");
    // The text has 17 characters, so a 4-byte buffer yields 18: success reports the length without
    // the zero, failure the size to allocate.
    EXPECT_EQ(GetEnvironmentVariable("LUM_TEST_PICTURES", buffer, 4), 18u) << "size needed, zero included";

    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        { "%LUM_TEST_PICTURES%/2024", "/home/me/Pictures/2024" },
        { "%LUM_TEST_UNSET%/x", "%LUM_TEST_UNSET%/x" },
        { "100%", "100%" },
        { "%%", "%%" },
        { "a%LUM_TEST_PICTURES%b%LUM_TEST_PICTURES%", "a/home/me/Picturesb/home/me/Pictures" },
    };
    // A name that is not set stays in the output with its percent signs, as do a lone % and an
    // empty %%. Unlike GetEnvironmentVariable, the count returned on success includes the closing
    // zero.
    for (const auto& c : cases) {
        char out[128];
        DWORD n = ExpandEnvironmentStrings(c.in, out, sizeof out);
        EXPECT_STREQ(out, c.out) << c.in;
        EXPECT_EQ(n, std::strlen(c.out) + 1) << c.in;
    }

    // A null value deletes the variable. The last error is then cleared, so that the code checked
    // below can only come from the lookup.
    ASSERT_TRUE(SetEnvironmentVariable("LUM_TEST_PICTURES", nullptr));
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariable("LUM_TEST_PICTURES", buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
}

TEST(KernelSystem, VersionMemoryAndComputerName)
{
    OSVERSIONINFO info;
    ASSERT_TRUE(GetVersionEx(&info));
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(info.dwMajorVersion, 5u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    EXPECT_FALSE(GetVersion() & 0x80000000u) << "the NT family";
    OSVERSIONINFO wrongSize;
    // A structure size the call does not know must make it fail.
    wrongSize.dwOSVersionInfoSize = 12;
    EXPECT_FALSE(GetVersionEx(&wrongSize));

    MEMORYSTATUS status;
    status.dwLength = 32;
    GlobalMemoryStatus(&status);
    EXPECT_GT(status.dwTotalPhys, 16u * 1024 * 1024);
    EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
    EXPECT_LE(status.dwMemoryLoad, 100u);

    // Leaves room for a host name longer than MAX_COMPUTERNAME_LENGTH.
    char name[MAX_COMPUTERNAME_LENGTH + 1 + 240];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetComputerName(name, &size));
    EXPECT_EQ(size, std::strlen(name));
    EXPECT_EQ(std::strchr(name, '.'), nullptr);
    // The size is both input and output: one byte cannot hold a non-empty name and its zero, so
    // the call fails and writes back the length plus one.
    DWORD tooSmall = 1;
    if (size > 0) {
        EXPECT_FALSE(GetComputerName(name, &tooSmall));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
        EXPECT_EQ(tooSmall, size + 1);
    }
    EXPECT_NE(std::strlen(GetCommandLine()), 0u);
}

TEST(KernelSystem, UsableProcessorsAreThoseTheAffinityAllows)
{
    // As taskset or a cgroup's cpuset would narrow it: the count follows the
    // affinity, not the machine's processors.
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(GetUsableProcessorCount(), CPU_COUNT(&before));
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &before))
            allowed.push_back(cpu);
    // A size is skipped when fewer processors are allowed, so the test also passes on a machine
    // with one.
    for (size_t take : { size_t(1), size_t(2) }) {
        if (take > allowed.size())
            continue;
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        // Takes processors from the end of the list: with 0 to 3 allowed, taking two sets 3 and 2.
        // A count derived from the highest processor number would then be wrong.
        for (size_t i = 0; i < take; ++i)
            CPU_SET(allowed[allowed.size() - 1 - i], &narrowed);
        ASSERT_EQ(sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
        EXPECT_EQ(GetUsableProcessorCount(), static_cast<int>(take));
    }
    // Later tests in this process would otherwise run with the narrowed mask.
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
}

namespace {
// Turns variadic arguments into the va_list that FormatMessage reads when
// FORMAT_MESSAGE_ARGUMENT_ARRAY is not given.
DWORD FormatWithList(char* out, DWORD size, const char* text, ...)
{
    va_list args;
    va_start(args, text);
    DWORD n = FormatMessage(FORMAT_MESSAGE_FROM_STRING, text, 0, 0, out, size, &args);
    va_end(args);
    return n;
}
} // namespace

TEST(KernelSystem, FormatMessageTextsAndInserts)
{
    char* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the output argument is really the address of a pointer,
    // hence the cast. The caller owns the text and releases it with LocalFree.
    DWORD n = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                            nullptr, ERROR_SHARING_VIOLATION, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(n, std::strlen(text));
    EXPECT_EQ(std::string(text), "The process cannot access the file because it is being used by another process.\r\n");
    LocalFree(text);

    char buffer[256];
    // An HRESULT that wraps a Win32 code finds the same text as the bare code.
    EXPECT_GT(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), 0, buffer,
                            sizeof buffer, nullptr), 0u);
    EXPECT_STREQ(buffer, "Access is denied.\r\n");
    EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0xDEAD, 0, buffer, sizeof buffer, nullptr), 0u);
    EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, buffer, 5, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    // The array form takes pointer-sized slots, so strings and the number 42 are both stored as
    // DWORD_PTR. A plain %1 reads its slot as a string, while !d! makes it a decimal.
    DWORD_PTR args[] = { reinterpret_cast<DWORD_PTR>("IMG_0001.JPG"), reinterpret_cast<DWORD_PTR>("Holidays"), 42 };
    n = FormatMessage(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                      "%1 was added to %2 (%3!d! files, 100%%).%n", 0, 0, buffer, sizeof buffer,
                      reinterpret_cast<va_list*>(args));
    EXPECT_STREQ(buffer, "IMG_0001.JPG was added to Holidays (42 files, 100%).\r\n");
    EXPECT_EQ(n, std::strlen(buffer));

    // The inserts appear in reverse order, so argument 1, an int, must be stepped over in the
    // va_list to reach the string. The width 5 pads 7 with four spaces, and %0 ends the message
    // there.
    FormatWithList(buffer, sizeof buffer, "%2 and %1!5d!|%0 ignored", 7, "second");
    EXPECT_STREQ(buffer, "second and     7|");

    FormatMessage(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS, "keep %1 as is", 0, 0, buffer, sizeof buffer, nullptr);
    EXPECT_STREQ(buffer, "keep %1 as is");
}
