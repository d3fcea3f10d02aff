/*
 * Checks the Windows clipboard calls on top of Qt's clipboard, and the drop file lists that travel
 * through it. Some tests stay within the Windows calls: opening by thread, text conversion,
 * promised formats, registered names. Others set data on one side and read it on the other,
 * Windows formats against MIME types, to show what other programs see and send. The clipboard is
 * shared by the whole process, so the fixture empties it before each of its tests, and data is set
 * and fetched between OpenClipboard and CloseClipboard.
 */
#include "kernel.h"
#include "shell.h"
#include "user.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Returns an unlocked, movable block, as SetClipboardData requires. Once the clipboard accepts the
// block it owns it, so the tests do not free it.
HGLOBAL BlockOf(const void* bytes, size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
    memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    return block;
}

// Copies the block's full size, closing zero byte included. The handle stays the clipboard's and
// must not be freed here.
std::string ClipboardBytes(HANDLE block)
{
    const SIZE_T size = GlobalSize(block);
    std::string bytes(static_cast<const char*>(GlobalLock(block)), size);
    GlobalUnlock(block);
    return bytes;
}

std::vector<UINT> Formats()
{
    std::vector<UINT> formats;
    // Zero starts the enumeration and a zero answer ends it. The clipboard has to be open
    // meanwhile.
    for (UINT format = EnumClipboardFormats(0); format; format = EnumClipboardFormats(format))
        formats.push_back(format);
    return formats;
}

// A 2 x 1 picture, red then blue, as a 24-bit bottom-up DIB.
std::string TwoPixelDib()
{
    BITMAPINFOHEADER header;
    header.biWidth = 2;
    header.biHeight = 1;
    header.biBitCount = 24;
    std::string dib(reinterpret_cast<const char*>(&header), sizeof header);
    // The explicit length is needed because the data contains zero bytes. Two pixels take 6 bytes,
    // and a DIB row is filled up to a multiple of four, here 8.
    dib += std::string("\x00\x00\xff\xff\x00\x00\x00\x00", 8); // B G R, B G R, padding
    return dib;
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
    }
};

TEST_F(ClipboardTest, TextSetInOneFormatReadsInTheOther)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    // The literal is split because "e" is a hex digit and would otherwise be read as part of the
    // escape before it.
    const char text[] = "Gr\xc3\xbc\xc3\x9f" "e";
    ASSERT_NE(SetClipboardData(CF_TEXT, BlockOf(text, sizeof text)), nullptr);
    // The Unicode format was not set: it is listed because it can be made from the text, after the
    // format that was really set.
    EXPECT_EQ(Formats(), (std::vector<UINT> { CF_TEXT, CF_UNICODETEXT }));
    EXPECT_EQ(CountClipboardFormats(), 2);
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(wide))), u"Grüße");
    GlobalUnlock(wide);
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), wide); // made once, kept by the clipboard
    ASSERT_TRUE(CloseClipboard());

    // Unicode text alone gives UTF-8 text.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const char16_t unicode[] = u"日本";
    SetClipboardData(CF_UNICODETEXT, BlockOf(unicode, sizeof unicode));
    // GetClipboardData is called again for the unlock. That pairs up because a converted format
    // keeps one handle while it is on the clipboard.
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT)))), "日本");
    GlobalUnlock(GetClipboardData(CF_TEXT));
    CloseClipboard();
    // Asking whether a format is available does not need an open clipboard.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
}

TEST_F(ClipboardTest, OnlyTheThreadThatOpenedItMayUseIt)
{
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLIPBOARD_NOT_OPEN));
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());

    ASSERT_TRUE(OpenClipboard(nullptr));
    BOOL openedElsewhere = TRUE;
    DWORD error = 0;
    // The thread is joined at once, so the variables it writes by reference can be read afterwards
    // without a lock.
    std::thread([&] {
        openedElsewhere = OpenClipboard(nullptr);
        error = GetLastError();
        EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
    }).join();
    EXPECT_FALSE(openedElsewhere);
    EXPECT_EQ(error, DWORD(ERROR_ACCESS_DENIED));
    CloseClipboard();

    bool openedAfterClose = false;
    std::thread([&] {
        openedAfterClose = OpenClipboard(nullptr);
        // The clipboard is held per thread, so the thread that opened it also has to close it.
        CloseClipboard();
    }).join();
    EXPECT_TRUE(openedAfterClose);
}

LRESULT CALLBACK RenderingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The running number goes into the text, so a second rendering would show up as "rendered 2".
    static int renders = 0;
    if (msg == WM_RENDERFORMAT && wParam == CF_TEXT) {
        const std::string text = "rendered " + std::to_string(++renders);
        // The owner answers without opening the clipboard, since the program that asked has it
        // open at that moment.
        SetClipboardData(CF_TEXT, BlockOf(text.c_str(), text.size() + 1));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(ClipboardTest, PromisedFormatsAreRenderedByTheOwnerOnceAskedFor)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = RenderingProc;
    wc.lpszClassName = "ClipboardRenderingOwner";
    RegisterClass(&wc);
    HWND owner = CreateWindow("ClipboardRenderingOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);

    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    EXPECT_EQ(GetClipboardOwner(), owner);
    // A null handle promises the format for later. The null answer is therefore expected here and
    // is no sign of failure.
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
    CloseClipboard();

    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(ClipboardBytes(GetClipboardData(CF_TEXT)), std::string("rendered 1", 11));
    // The second request gets the same text, so the first rendering was kept and the owner was not
    // asked again.
    EXPECT_EQ(ClipboardBytes(GetClipboardData(CF_TEXT)), std::string("rendered 1", 11));
    CloseClipboard();
    DestroyWindow(owner);
}

TEST_F(ClipboardTest, RegisteredFormatsHaveOneNumberPerName)
{
    const UINT effect = RegisterClipboardFormat("Preferred DropEffect");
    // Registered formats are numbered from 0xC000 up, clear of the predefined ones.
    EXPECT_GE(effect, 0xC000u);
    // Names are compared without regard to case.
    EXPECT_EQ(RegisterClipboardFormat("preferred dropeffect"), effect);
    EXPECT_NE(RegisterClipboardFormat("FileContents"), effect);
    char name[64];
    EXPECT_EQ(GetClipboardFormatName(effect, name, sizeof name), 20);
    EXPECT_STREQ(name, "Preferred DropEffect");
    // A buffer of 10 holds 9 characters and the terminator, so the name is cut to "Preferred" and
    // 9 is returned.
    EXPECT_EQ(GetClipboardFormatName(effect, name, 10), 9);
    EXPECT_STREQ(name, "Preferred");
    // A predefined format has no registered name, which is reported as length 0.
    EXPECT_EQ(GetClipboardFormatName(CF_TEXT, name, sizeof name), 0);
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);
}

TEST_F(ClipboardTest, OtherProgramsSeeFilesAsUrisPicturesAsPngAndTextAsUtf8)
{
    const UINT effectFormat = RegisterClipboardFormat("Preferred DropEffect");
    const UINT photoList = RegisterClipboardFormat("Framewright Studio PhotoList");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The names take 35 bytes with their terminators, so they fit in the 64 reserved after the
    // header.
    HGLOBAL drop = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + 64);
    auto* header = static_cast<DROPFILES*>(GlobalLock(drop));
    header->pFiles = sizeof(DROPFILES);
    const char names[] = "/photos/a b.jpg\0/photos/\xc3\xa9t\xc3\xa9.jpg\0";
    memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), names, sizeof names);
    GlobalUnlock(drop);
    SetClipboardData(CF_HDROP, drop);
    // The value 2 is DROPEFFECT_MOVE. It reaches file managers as the word "cut" in the list
    // checked below.
    const DWORD move = 2;
    SetClipboardData(effectFormat, BlockOf(&move, sizeof move));
    SetClipboardData(photoList, BlockOf("\x01\x02\x00\x03", 4));
    const std::string dib = TwoPixelDib();
    SetClipboardData(CF_DIB, BlockOf(dib.data(), dib.size()));
    SetClipboardData(CF_TEXT, BlockOf("caption", 8));
    CloseClipboard();

    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    // The URI list ends each entry with CR LF, while the file manager's list uses a bare LF
    // between entries and none at the end.
    EXPECT_EQ(mime->data("text/uri-list"), "file:///photos/a%20b.jpg\r\nfile:///photos/%C3%A9t%C3%A9.jpg\r\n");
    EXPECT_EQ(mime->data("x-special/gnome-copied-files"),
              "cut\nfile:///photos/a%20b.jpg\nfile:///photos/%C3%A9t%C3%A9.jpg");
    EXPECT_EQ(mime->data("text/plain;charset=utf-8"), "caption");
    const QImage png = QImage::fromData(mime->data("image/png"), "PNG");
    ASSERT_EQ(png.size(), QSize(2, 1));
    EXPECT_EQ(png.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(png.pixel(1, 0), qRgb(0, 0, 255));
    EXPECT_EQ(QImage::fromData(mime->data("image/bmp"), "BMP").pixel(1, 0), qRgb(0, 0, 255));
    // Our own programs get every format as it was set.
    bool foundPhotoList = false;
    // The MIME name given to a private format is not assumed here, so the test searches all
    // offered types for the four bytes.
    for (const QString& type : mime->formats())
        if (mime->data(type) == QByteArray("\x01\x02\x00\x03", 4))
            foundPhotoList = true;
    EXPECT_TRUE(foundPhotoList);
}

TEST_F(ClipboardTest, AnotherProgramsFilesPicturesAndTextArriveInOurFormats)
{
    auto* mime = new QMimeData;
    // Three URLs go in, but the web address has no local path, so the drop list has two entries
    // and index 1 is the PNG.
    mime->setUrls({ QUrl::fromLocalFile("/photos/one.jpg"), QUrl("https://example.org/x.jpg"),
                    QUrl::fromLocalFile("/photos/tw\xc3\xb6.png") });
    mime->setData("x-special/gnome-copied-files", "copy\nfile:///photos/one.jpg");
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    QByteArray png;
    {
        // The scope closes the buffer before the PNG bytes are handed on.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    mime->setData("image/png", png);
    mime->setText("hello");
    // Qt takes ownership of the MIME object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_HDROP));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The data came from outside the Windows calls, so no window owns it.
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    HDROP drop = static_cast<HDROP>(GetClipboardData(CF_HDROP));
    ASSERT_NE(drop, nullptr);
    ASSERT_EQ(DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0), 2u); // local files only
    char path[MAX_PATH];
    DragQueryFile(drop, 1, path, MAX_PATH);
    EXPECT_STREQ(path, "/photos/tw\xc3\xb6.png");

    HANDLE dib = GetClipboardData(CF_DIB);
    ASSERT_NE(dib, nullptr);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    EXPECT_EQ(header->biWidth, 3);
    EXPECT_EQ(header->biHeight, 2);
    // The pixels follow the header directly. All of them have the same colour, so the check does
    // not depend on the row order.
    const auto* bits = reinterpret_cast<const BYTE*>(header + 1);
    EXPECT_EQ(bits[0], 30); // blue, green, red
    EXPECT_EQ(bits[1], 200);
    EXPECT_EQ(bits[2], 10);
    GlobalUnlock(dib);

    const UINT effectFormat = RegisterClipboardFormat("Preferred DropEffect");
    // "copy" becomes DROPEFFECT_COPY, the value 1 as a little-endian DWORD.
    EXPECT_EQ(ClipboardBytes(GetClipboardData(effectFormat)), std::string("\x01\x00\x00\x00", 4));
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)))), u"hello");
    GlobalUnlock(GetClipboardData(CF_UNICODETEXT));
    CloseClipboard();
}

// A file name is bytes: one that is not UTF-8, or holds '%' or a line break,
// reaches other programs as a URI of those very bytes, and comes back as them.
TEST_F(ClipboardTest, FileNamesKeepTheirBytesInTheUriListsOfOtherPrograms)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Each name tests one hazard: bytes that are not UTF-8, a percent sign that has to become %25,
    // and a line break that would split the list unless written as %0A.
    const char names[] = "/photos/bad\xff\xfe.jpg\0/photos/100%.jpg\0/photos/new\nline.jpg\0";
    HGLOBAL drop = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + sizeof names);
    auto* header = static_cast<DROPFILES*>(GlobalLock(drop));
    header->pFiles = sizeof(DROPFILES);
    memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), names, sizeof names);
    GlobalUnlock(drop);
    SetClipboardData(CF_HDROP, drop);
    CloseClipboard();
    const QMimeData* ours = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(ours->data("text/uri-list"),
              "file:///photos/bad%FF%FE.jpg\r\nfile:///photos/100%25.jpg\r\nfile:///photos/new%0Aline.jpg\r\n");

    // What another program puts, as its bytes: comments, this host, other
    // hosts and schemes, and a name with a zero byte are not local files.
    auto* mime = new QMimeData;
    // Two of the five URIs survive: the one without a host and the one on localhost. A decoded %00
    // would end the path early in a zero-terminated list, so that entry is dropped whole.
    mime->setData("text/uri-list", "# two photos\r\nfile:///photos/bad%FF%FE.jpg\r\n"
                                   "file://localhost/photos/a%20b%25.jpg\r\nfile://elsewhere/x.jpg\r\n"
                                   "https://example.org/y.jpg\r\nfile:///photos/zero%00.jpg\r\n");
    QGuiApplication::clipboard()->setMimeData(mime);
    ASSERT_TRUE(IsClipboardFormatAvailable(CF_HDROP));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HDROP files = static_cast<HDROP>(GetClipboardData(CF_HDROP));
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(DragQueryFile(files, 0xFFFFFFFF, nullptr, 0), 2u);
    char path[MAX_PATH];
    DragQueryFile(files, 0, path, MAX_PATH);
    EXPECT_STREQ(path, "/photos/bad\xff\xfe.jpg");
    DragQueryFile(files, 1, path, MAX_PATH);
    EXPECT_STREQ(path, "/photos/a b%.jpg");
    CloseClipboard();
}

TEST(DropFilesTest, NamesAreCountedCopiedAndCutAtCharacterBoundaries)
{
    const char names[] = "/a/\xc3\xa9t\xc3\xa9.jpg\0/b.png\0";
    std::string block(sizeof(DROPFILES), '\0');
    DROPFILES header {};
    header.pFiles = sizeof(DROPFILES);
    header.pt = { 400, 400 };
    // With fNC set the point lies outside the client area, so DragQueryPoint answers FALSE below
    // but still fills in the point.
    header.fNC = TRUE;
    memcpy(block.data(), &header, sizeof header);
    block.append(names, sizeof names);
    HDROP drop = static_cast<HDROP>(BlockOf(block.data(), block.size()));
    EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    // With no buffer the length is returned, in bytes and without the terminator: 3 for "/a/", 5
    // for "été" and 4 for ".jpg".
    EXPECT_EQ(DragQueryFile(drop, 0, nullptr, 0), 12u);
    char small[5];
    // The buffer has room for 4 bytes and a terminator. The fourth byte would be the first half of
    // "é", so the copy stops after 3.
    EXPECT_EQ(DragQueryFile(drop, 0, small, sizeof small), 3u); // not half of "é"
    EXPECT_STREQ(small, "/a/");
    // There are two names, so index 2 is past the end and yields 0.
    EXPECT_EQ(DragQueryFile(drop, 2, small, sizeof small), 0u);
    WCHAR wide[32];
    EXPECT_EQ(DragQueryFileW(drop, 1, wide, 32), 6u);
    EXPECT_EQ(std::u16string(wide), u"/b.png");
    POINT point;
    EXPECT_FALSE(DragQueryPoint(drop, &point));
    EXPECT_EQ(point.x, 400);
    // DragFinish frees the block, so the handle is not used after it.
    DragFinish(drop);

    // Wide names, and a block whose names would start past its end.
    std::string wideBlock(sizeof(DROPFILES), '\0');
    header.fWide = TRUE;
    memcpy(wideBlock.data(), &header, sizeof header);
    const char16_t wideNames[] = u"/c.jpg\0";
    // The size is in bytes: 8 UTF-16 units, the two closing zeros included, make 16.
    wideBlock.append(reinterpret_cast<const char*>(wideNames), sizeof wideNames);
    HDROP wideDrop = static_cast<HDROP>(BlockOf(wideBlock.data(), wideBlock.size()));
    char path[MAX_PATH];
    // A wide list can also be read through the narrow call, which converts the name.
    EXPECT_EQ(DragQueryFile(wideDrop, 0, path, MAX_PATH), 6u);
    EXPECT_STREQ(path, "/c.jpg");
    DragFinish(wideDrop);
    // The offset 4000 lies far beyond this small block. Such a list must count as empty, without a
    // read past the block's end.
    header.pFiles = 4000;
    memcpy(wideBlock.data(), &header, sizeof header);
    HDROP damaged = static_cast<HDROP>(BlockOf(wideBlock.data(), wideBlock.size()));
    EXPECT_EQ(DragQueryFile(damaged, 0xFFFFFFFF, nullptr, 0), 0u);
    DragFinish(damaged);
}

} // namespace
