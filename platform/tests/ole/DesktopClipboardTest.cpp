// The clipboard between two processes on a private X server: what one of our
// programs copies, another program reads in its own types, and the reverse.
#include "XServer.h"

#include "kernel.h"
#include "shell.h"
#include "test_drop_files.h"
#include "user.h"

#include "../kernel/TempFolder.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Gives the folder through which parent and child processes exchange files. Unset gives an empty
// string, which CopiesTwoPhotos refuses before it builds any path from it.
std::string ChildDir()
{
    const char* dir = std::getenv("LUM_CHILD_DIR");
    return dir ? dir : "";
}

// The temporary stream is closed at the end of the statement, so the contents are written out
// before the caller goes on.
void WriteFile(const std::string& path, const std::string& contents) { std::ofstream(path, std::ios::binary) << contents; }


// ---- The children, run only by the tests below on their X server ----

TEST(DISABLED_ClipboardChild, CopiesTwoPhotos)
{
    const std::string dir = ChildDir();
    ASSERT_FALSE(dir.empty());
    // The space in the name makes the reader's list show whether paths are percent-encoded.
    const std::string a = dir + "/first photo.jpg";
    const std::string b = dir + "/second.jpg";
    HGLOBAL drop = lum::test::DropFileList({ a, b });
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // After a successful call the clipboard owns the block, so it is not freed here.
    ASSERT_NE(SetClipboardData(CF_HDROP, drop), nullptr);
    ASSERT_TRUE(CloseClipboard());
    QCoreApplication::processEvents();
    // Written only once the clipboard is closed and pending events have run, because the parent
    // starts the reader as soon as this file appears.
    WriteFile(dir + "/ready", "");
    // On X11 the owner of the selection hands over the data when it is asked, so this process has
    // to stay alive and pump events until the reader is done.
    EXPECT_TRUE(oletest::PumpUntilFile(dir + "/done", 20000));
}

TEST(DISABLED_ClipboardChild, ReadsUriListAsAnotherProgram)
{
    const std::string dir = ChildDir();
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    WriteFile(dir + "/uris", mime->data("text/uri-list").toStdString());
}

TEST(DISABLED_ClipboardChild, PutsPngAsAnotherProgram)
{
    const std::string dir = ChildDir();
    QImage image(4, 3, QImage::Format_RGB32);
    // Three different channel values make swapped red and blue visible in the answer.
    image.fill(qRgb(200, 100, 50));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    auto* mime = new QMimeData;
    mime->setData("image/png", png);
    // The clipboard takes ownership of the mime object.
    QGuiApplication::clipboard()->setMimeData(mime);
    QCoreApplication::processEvents();
    WriteFile(dir + "/ready", "");
    EXPECT_TRUE(oletest::PumpUntilFile(dir + "/done", 20000));
}

TEST(DISABLED_ClipboardChild, ReadsDib)
{
    const std::string dir = ChildDir();
    ASSERT_TRUE(OpenClipboard(nullptr));
    // "available" with no size after it means that the format was listed but could not be fetched.
    std::string answer = IsClipboardFormatAvailable(CF_DIB) ? "available" : "missing";
    if (HANDLE dib = GetClipboardData(CF_DIB)) {
        const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
        // The pixels are taken from right behind the header, which fits a DIB without a colour
        // table. They are stored blue, green, red, so indices 2, 1, 0 give red first. The image
        // has one colour, so the row order does not matter.
        const auto* bits = reinterpret_cast<const BYTE*>(header + 1);
        answer += " " + std::to_string(header->biWidth) + "x" + std::to_string(header->biHeight) + " " +
                  std::to_string(bits[2]) + "," + std::to_string(bits[1]) + "," + std::to_string(bits[0]);
        GlobalUnlock(dib);
    }
    CloseClipboard();
    WriteFile(dir + "/dib", answer);
}

// ---- The tests ----

class DesktopClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no child is started without a
        // server.
        if (!m_server.Running())
            GTEST_SKIP() << "needs Xvfb (/usr/bin/Xvfb) for a second process to share the clipboard with";
    }
    pid_t Child(const char* test) { return oletest::StartChildTest(m_server.Display(), test, { "LUM_CHILD_DIR=" + m_dir.path() }); }

    oletest::XServer m_server;
    TempFolder m_dir;
};

TEST_F(DesktopClipboardTest, PhotosCopiedHereAreReadAsFileUrisByAnotherProgram)
{
    const pid_t writer = Child("DISABLED_ClipboardChild.CopiesTwoPhotos");
    ASSERT_TRUE(oletest::WaitForFile(m_dir / "ready", 20000));
    const pid_t reader = Child("DISABLED_ClipboardChild.ReadsUriListAsAnotherProgram");
    EXPECT_TRUE(oletest::WaitChild(reader, 20000));
    // The writer is let go only after the reader has ended, or the data could vanish while it is
    // being read.
    m_dir.write("done", "");
    EXPECT_TRUE(oletest::WaitChild(writer, 20000));
    EXPECT_EQ(m_dir.read("uris"), "file://" + m_dir.path() + "/first%20photo.jpg\r\nfile://" + m_dir.path() + "/second.jpg\r\n");
}

TEST_F(DesktopClipboardTest, APngPutByAnotherProgramArrivesAsDib)
{
    const pid_t writer = Child("DISABLED_ClipboardChild.PutsPngAsAnotherProgram");
    ASSERT_TRUE(oletest::WaitForFile(m_dir / "ready", 20000));
    const pid_t reader = Child("DISABLED_ClipboardChild.ReadsDib");
    EXPECT_TRUE(oletest::WaitChild(reader, 20000));
    m_dir.write("done", "");
    EXPECT_TRUE(oletest::WaitChild(writer, 20000));
    EXPECT_EQ(m_dir.read("dib"), "available 4x3 200,100,50");
}

} // namespace
