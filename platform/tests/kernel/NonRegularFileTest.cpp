// FIFOs and devices where a file is expected: never waited on, and refused.
#include "kernel.h"
#include "kernel_read.h"

#include "TempFolder.h"
#include "test_fifo_watch.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

// dir must stay the first member: the two paths below are built from it, and it is destroyed last.
// They are only strings until the constructor creates what they name.
struct SpecialFolder {
    TempFolder dir;
    std::string fifo = dir / "IMG_0002.JPG";
    // A device that ends at once: a copy that read it would still stop.
    std::string device = dir / "null.jpg";
    SpecialFolder()
    {
        // EXPECT is used because a fatal gtest assertion returns from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(lum::test::MakeFifo(fifo));
        // A link reaches a real device without the rights needed to create a device node. It also
        // makes the calls under test follow a link before judging the file's type.
        std::filesystem::create_symlink("/dev/null", device);
    }
};

} // namespace

TEST(KernelNonRegularFiles, OpenRegularFileOpensFilesAndNothingElse)
{
    SpecialFolder folder;
    folder.dir.write("photo.jpg", "bytes");
    std::filesystem::create_symlink(folder.dir / "photo.jpg", folder.dir / "link.jpg");
    std::filesystem::create_directory(folder.dir / "album.jpg");
    struct Case {
        const char* name;
        std::string path;
        int error; // 0: opens
    } cases[] = {
        { "a file", folder.dir / "photo.jpg", 0 },
        { "a link to a file", folder.dir / "link.jpg", 0 },
        { "a FIFO", folder.fifo, ENODEV },
        { "a link to a device", folder.device, ENODEV },
        { "a folder", folder.dir / "album.jpg", EISDIR },
        { "nothing", folder.dir / "missing.jpg", ENOENT },
    };
    // Set up before the first open and asked after the last, so the watch spans all the cases.
    lum::test::FifoWatch watch({ folder.fifo });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = lum::OpenRegularFile(c.path.c_str());
        // Saved at once, because later calls, the assertions' own output among them, may change
        // errno.
        const int error = errno;
        if (c.error == 0) {
            ASSERT_GE(fd, 0);
            char bytes[8] = {};
            EXPECT_EQ(::read(fd, bytes, sizeof bytes), 5) << "the descriptor reads as an ordinary one";
            ::close(fd);
        } else {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(error, c.error);
        }
    }
    EXPECT_FALSE(watch.Waited());
}

TEST(KernelNonRegularFiles, CreateFileAndCopyFileRefuseFifosAndDevices)
{
    SpecialFolder folder;
    lum::test::FifoWatch watch({ folder.fifo });
    for (const std::string& path : { folder.fifo, folder.device }) {
        SCOPED_TRACE(path);
        // Tried for reading and for reading with writing, so a refusal cannot depend on the access
        // asked for. The casts give the list a single element type.
        for (DWORD access : { DWORD(GENERIC_READ), DWORD(GENERIC_READ | GENERIC_WRITE) }) {
            HANDLE handle = CreateFile(path.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
            EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
            // Reached only if the refusal failed; it keeps a wrongly opened handle from leaking
            // into the next round.
            if (handle != INVALID_HANDLE_VALUE)
                CloseHandle(handle);
        }
        const std::string copy = folder.dir / "copy.jpg";
        EXPECT_FALSE(CopyFile(path.c_str(), copy.c_str(), TRUE));
        EXPECT_FALSE(std::filesystem::exists(copy)) << "nothing is left under the copy's name";
        // Clears a wrongly made copy so that it cannot spoil the second path's check. Removing a
        // name that does not exist is no error here.
        std::filesystem::remove(copy);
    }
    EXPECT_FALSE(watch.Waited());
}

TEST(KernelNonRegularFiles, ReadFileToEndReadsFromTheOffsetUpToTheLimit)
{
    TempFolder dir;
    // Longer than one read's buffer, so the pieces must be joined in order.
    std::string contents(200000, '\0');
    // The letters repeat every 26 bytes, so most wrong offsets show: offset 70000 must begin with
    // 'i', as 70000 % 26 is 8.
    for (size_t i = 0; i < contents.size(); ++i)
        contents[i] = char('a' + i % 26);
    dir.write("journal", contents);
    const int fd = lum::OpenRegularFile((dir / "journal").c_str());
    ASSERT_GE(fd, 0);
    struct Case {
        const char* name;
        LONGLONG offset;
        size_t limit;
        std::string expected;
    } cases[] = {
        { "the whole file", 0, SIZE_MAX, contents },
        { "from an offset", 70000, SIZE_MAX, contents.substr(70000) },
        { "cut at the limit", 3, 100000, contents.substr(3, 100000) },
        { "from the end", LONGLONG(contents.size()), SIZE_MAX, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Old content shows whether the call replaces the string or appends to it. It matters most
        // in the last case, where success must leave it empty.
        std::string bytes = "left over";
        // One descriptor serves all the cases, so each must start from the offset given and not
        // from where the case before it stopped.
        ASSERT_TRUE(lum::ReadFileToEnd(fd, bytes, c.offset, c.limit));
        EXPECT_EQ(bytes, c.expected);
    }
    ::close(fd);

    // A pipe has no file offset, which is why ESPIPE is expected. The write end stays open during
    // the call, so a plain read of this empty pipe would block.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    std::string bytes = "left over";
    EXPECT_FALSE(lum::ReadFileToEnd(pipeEnds[0], bytes));
    EXPECT_EQ(errno, ESPIPE);
    EXPECT_TRUE(bytes.empty()) << "a failed read leaves nothing half read";
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}
