/*
 * Corrects photos through two printer makers' libraries, prints JPEG files directly, and writes
 * temporary JPEG or BMP copies. Both correction routes take the photo's path and fill a page
 * picture the caller supplies; when they answer false, that picture may already be partly written.
 * The first route needs its library loaded by Initialize before it can correct anything. The
 * second carries one photo through decoding, sampling and enhancing in a fixed order, with the
 * library handle and decoded rows held as members. The pass-through route offers the driver the
 * untouched file and falls back to drawing decoded pixels; it shares its decoder with the
 * temporary copies.
 */
#include "print/ExifPrint.h"

#include "print/EpsonImaging.h"

#include "env/TempFiles.h"

#include "duzo_effect.h"
#include "duzo_exif.h"
#include "duzo_image.h"
#include "gdi.h"
#include "kernel_files.h"
#include "kernel_read.h"
#include "kernel_system.h"

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace lum::print {
namespace {

// The whole photo decoded, 24 bits, turned a quarter to the right when asked;
// null when it cannot be read. The reader keeps the file's name, so a JPEG
// written of it carries the file's Exif block.
std::unique_ptr<TImage> Decode(const std::string& path, bool turn)
{
    std::unique_ptr<TImage> image(TImageGenerator::CreateInstance(path.c_str(), -1));
    if (!image)
        return nullptr;
    image->SetFileName(path.c_str());
    // The image is fetched only if opening succeeded, and the reader is closed on either outcome
    // before the result is judged. A failed turn discards the picture rather than returning it
    // unturned.
    const bool ok = image->Open(path.c_str(), DUZO_OPEN_PATH, -1, 0) >= 0 && image->GetImage(0) >= 0;
    image->Close();
    if (!ok || !image->IsValid() || (turn && !TEffectImage::RotateRight90(image.get())))
        return nullptr;
    return image;
}

// Encodes the picture in the writer's format under a fresh temporary name. `out` changes only on
// success, and the file then stays for the caller to delete; a failed write removes whatever was
// begun.
int WriteTemp(std::string* out, TImage& picture, const TImage& writer, const char* extension)
{
    std::string name;
    if (!out || !MakeTempFileName(extension, name))
        return 0;
    if (picture.SetImage(&writer, name.c_str(), 1) < 0) {
        DeleteFile(name.c_str());
        return 0;
    }
    *out = name;
    return 1;
}

// Bytes in one 24-bit bitmap row, rounded up to a multiple of four as Windows bitmaps require:
// width 5 needs 15 bytes and takes 16, width 4 needs 12 and takes 12.
size_t RowBytes(int width)
{
    return (size_t(width) * 3 + 3) & ~size_t(3);
}

// Results 0 to 7 count as success here. kLibraryMissing and kEntryMissing are negative, so a
// missing library or entry fails the same test as a library's own error.
bool Succeeded(int result)
{
    return result >= 0 && result <= 7;
}

// Serves for input and output pointers alike. Only the address is passed, so the object must live
// until the call returns.
EpsonArg Arg(const void* pointer)
{
    return reinterpret_cast<EpsonArg>(pointer);
}

// The photo's bytes as they are on disk; empty for anything but a readable
// regular file (a FIFO named like a photo would hold the print for ever).
std::string ReadPhotoBytes(const std::string& path)
{
    std::string bytes;
    const int fd = lum::OpenRegularFile(path.c_str());
    if (fd < 0)
        return bytes;
    lum::ReadFileToEnd(fd, bytes); // empty when a read fails
    ::close(fd);
    return bytes;
}

} // namespace

// Splits the four-character version into two numbers. The character '0' has code 48, so 528 (11
// times 48) removes both digits' offsets at once: "0220" gives 480 + 50 - 528 = 2 and 500 + 48 -
// 528 = 20. When the answer is false, neither output has been touched.
bool ExifPrint::ExifVersion(const std::string& path, int* major, int* minor)
{
    if (path.empty())
        return false;
    TExifFile file(path.c_str());
    if (!file.isExifFile())
        return false;
    const TString version = file.GetExifVersion();
    const char* d = version;
    if (!d || std::strlen(d) != 4)
        return false;
    *major = 10 * d[0] + d[1] - 528;
    *minor = 10 * d[2] + d[3] - 528;
    return true;
}

bool ExifPrint::IsExif21(const std::string& path)
{
    int major = 0, minor = 0;
    // "0210" gives 2 and 10 and passes, while "0200" gives minor 0 and does not. A file without a
    // readable version answers false.
    return ExifVersion(path, &major, &minor) && (major >= 3 || (major == 2 && minor >= 10));
}

bool ExifPrint::IsExif22(const std::string& path)
{
    int major = 0, minor = 0;
    return ExifVersion(path, &major, &minor) && (major >= 3 || (major == 2 && minor >= 20));
}

// Refuses a source without Exif before decoding it, then encodes it again as a JPEG at the default
// quality, so the copy is not the original's bytes.
int ExifPrint::CreateTempExifFile(std::string* out, const std::string& source, bool turn)
{
    if (source.empty() || !TExifFile(source.c_str()).isExifFile())
        return 0;
    std::unique_ptr<TImage> picture = Decode(source, turn);
    if (!picture)
        return 0;
    TImageJPEG writer(TImageJPEG::kDefaultQuality);
    return WriteTemp(out, *picture, writer, "jpg");
}

int ExifPrint::CreateTempBmpFile(std::string* out, const std::string& source, bool turn)
{
    if (source.empty())
        return 0;
    std::unique_ptr<TImage> picture = Decode(source, turn);
    if (!picture)
        return 0;
    TImageBMP writer;
    return WriteTemp(out, *picture, writer, "bmp");
}

// --- the Exif-print library route

ExifPrintCanon::~ExifPrintCanon() { Unload(); }

// The entry pointers are cleared along with the module because they point into the library's code;
// CorrectImage then refuses to run until Initialize succeeds again.
void ExifPrintCanon::Unload()
{
    if (m_module)
        FreeLibrary(m_module);
    m_module = nullptr;
    m_getInfo = nullptr;
    m_getInfoFromMemory = nullptr;
    m_getPrintImage = nullptr;
    m_getVersion = nullptr;
}

// Answers 1 as soon as the library loads, even if an entry was not found. Such a pointer stays
// null, and CorrectImage checks the two it calls.
int ExifPrintCanon::Initialize()
{
    Unload();
    m_module = LoadLibrary("BJEPMAN.dll");
    if (!m_module)
        return 0;
    m_getInfo = reinterpret_cast<GetInfo>(GetProcAddress(m_module, "dmGetDiPSInfo"));
    m_getInfoFromMemory = reinterpret_cast<GetInfoFromMemory>(GetProcAddress(m_module, "dmGetDiPSInfoFromMem"));
    m_getPrintImage = reinterpret_cast<GetPrintImage>(GetProcAddress(m_module, "dmGetExifPrintImage"));
    m_getVersion = reinterpret_cast<GetVersion>(GetProcAddress(m_module, "dmGetEpmanVersion"));
    return 1;
}

bool ExifPrintCanon::CorrectImage(
    BYTE* destination, const BYTE* source, const std::string& path, int width, int height)
{
    if (!m_getInfo || !m_getPrintImage || !destination || !source || width <= 0 || height <= 0 || !IsExif22(path))
        return false;
    char name[MAX_PATH] = {};
    std::strncpy(name, path.c_str(), sizeof name - 1);
    // The first call, with no buffer, asks how many bytes the photo's information takes; the
    // second fills a buffer of that size and must answer 0.
    const int size = m_getInfo(name, nullptr);
    if (size <= 0)
        return false;
    std::vector<BYTE> information(size_t(size), 0);
    if (m_getInfo(name, information.data()) != 0)
        return false;
    return m_getPrintImage(source, width, height, 0, information.data(), destination) == 0;
}

// --- the image-matching route

ExifPrintEpson::~ExifPrintEpson()
{
    if (m_pim)
        EP_DeletePimHandle(m_pim);
}

// Common exit for failures once work has begun: it drops the rows and the handle, so the next
// photo starts from nothing.
bool ExifPrintEpson::Fail()
{
    m_rows.reset();
    if (m_pim)
        EP_DeletePimHandle(m_pim);
    m_pim = 0;
    return false;
}

bool ExifPrintEpson::CorrectImage(
    BYTE* destination, const BYTE*, const std::string& path, int width, int height, int mode)
{
    if (!m_available || !destination || width <= 0 || height <= 0
        || TImageGenerator::GetImageType(path.c_str(), -1, 1) != DUZO_IMAGE_JPEG)
        return false;
    m_state = 1;
    // After a success the handle stays open until the next photo or the destructor, so an earlier
    // one is released here before it is overwritten.
    if (m_pim)
        EP_DeletePimHandle(m_pim);
    m_pim = 0;
    if (!Succeeded(EP_CreatePimHandle(Arg(path.c_str()), Arg(&m_pim))) || !Succeeded(EP_NotifyPIMMode(m_pim, mode)))
        return Fail();

    // The photo as rows of 3 bytes a pixel, the last row first.
    int32_t decodedWidth = 0, decodedHeight = 0;
    if (BeginYccDecode(Arg(path.c_str()), Arg(&decodedWidth), Arg(&decodedHeight)) != 0 || decodedWidth <= 0
        || decodedHeight <= 0)
        return Fail();
    // These rows are packed without padding, unlike the target's rows, so the two buffers are
    // stepped by different sizes.
    const size_t rowBytes = size_t(decodedWidth) * 3;
    m_rows.reset(new (std::nothrow) BYTE[rowBytes * size_t(decodedHeight)]);
    if (!m_rows) {
        // The decoder is already open at this point and Fail does not close it.
        EndYccDecode();
        return Fail();
    }
    for (int32_t i = 0; i < decodedHeight; ++i) {
        int32_t status = 0;
        // Of 480 lines, the first decoded goes to row 479 and the last to row 0, which gives the
        // bottom-up order used from here on.
        if (GetYccLine(Arg(m_rows.get() + rowBytes * size_t(decodedHeight - 1 - i)), Arg(&status)) != 0 || status == 0)
            break;
    }
    EndYccDecode();
    if (EP_SetInputDataType(m_pim, 601) < 0 || !Succeeded(EP_SetCurrentPIMMode(m_pim, 2)))
        return Fail();

    // Height comes before width. Sampling runs only when its start answers 2; any other answer
    // skips it and enhancing still follows.
    const int32_t size[2] = { decodedHeight, decodedWidth };
    if (EP_StartApfSampling(m_pim, Arg(size), mode) == 2) {
        for (int32_t i = 0; i < decodedHeight; ++i)
            if (EP_DoLineApfSampling(m_pim, Arg(m_rows.get() + rowBytes * size_t(i))) == 6)
                break;
        EP_EndApfSampling(m_pim);
    }

    // A photo whose sides both differ from the page picture's lies turned on it.
    std::unique_ptr<TImage> turned;
    BYTE* target = destination;
    // A 3000 x 2000 photo for a 2000 x 3000 page is enhanced into a picture of its own and turned
    // afterwards. Sides that are not an exact swap fail.
    if (decodedWidth != width && decodedHeight != height) {
        turned = std::make_unique<TImage>();
        if (!turned->Create(decodedWidth, decodedHeight, 24) || decodedWidth != height || decodedHeight != width)
            return Fail();
        target = turned->GetBits();
    }
    if (!Succeeded(EP_StartEnhance(m_pim, Arg(size), mode)))
        return Fail();
    const size_t targetRow = RowBytes(decodedWidth);
    BYTE* const end = target + targetRow * size_t(decodedHeight);
    BYTE* out = target;
    for (int32_t i = 0; i < decodedHeight; ++i) {
        const int lines = EP_SetLineEnhance(m_pim, Arg(m_rows.get() + rowBytes * size_t(i)));
        if (lines == -1009 || lines == -1007 || lines == -1005)
            return Fail();
        // One line put in may yield none or several lines out, so the output has its own position,
        // and `end` stops it from running past the picture.
        for (int k = 0; k < lines && out < end; ++k, out += targetRow) {
            const int got = EP_GetLineEnhance(m_pim, Arg(out));
            if (got == -1005 || got == -1009)
                return Fail();
        }
    }
    EP_EndEnhance(m_pim);
    // The libraries write red first; pictures keep blue first.
    for (int32_t y = 0; y < decodedHeight; ++y) {
        BYTE* row = target + targetRow * size_t(y);
        for (int32_t x = 0; x < decodedWidth; ++x)
            std::swap(row[x * 3], row[x * 3 + 2]);
    }
    if (turned) {
        if (!TEffectImage::RotateRight90(turned.get()))
            return Fail();
        // Now width x height, laid out as the page picture is.
        std::memcpy(destination, turned->GetBits(), RowBytes(width) * size_t(height));
    }
    m_rows.reset();
    return true;
}

// --- the pass-through route

bool JpegPassThroughPrint::DrawFile(HDC dc, const std::string& path, int x, int y, int width, int height, int sourceX,
    int sourceY, int sourceWidth, int sourceHeight)
{
    // Draw takes edges, not sizes, and subtracts them again; a null rectangle there means the
    // whole photo.
    const RECT source { sourceX, sourceY, sourceX + sourceWidth, sourceY + sourceHeight };
    return Draw(dc, path, x, y, width, height, &source);
}

bool JpegPassThroughPrint::DrawFileStretched(HDC dc, const std::string& path, int x, int y, int width, int height)
{
    return Draw(dc, path, x, y, width, height, nullptr);
}

bool JpegPassThroughPrint::Draw(HDC dc, const std::string& path, int x, int y, int width, int height, const RECT* part)
{
    if (path.empty())
        return false;
    // Decoding comes first even if the driver will take the file: it proves the photo readable,
    // gives its size and supplies the pixels for the fallback.
    std::unique_ptr<TImage> picture = Decode(path, false);
    const std::string bytes = picture ? ReadPhotoBytes(path) : std::string();
    if (!picture || bytes.empty())
        return false;
    const int imageWidth = int(picture->GetWidth()), imageHeight = int(picture->GetHeight());
    const RECT source = part ? *part : RECT { 0, 0, imageWidth, imageHeight };
    const int sourceWidth = source.right - source.left, sourceHeight = source.bottom - source.top;

    // The driver takes the file itself when it says it can read it.
    int escape = CHECKJPEGFORMAT;
    // First asks whether the driver knows the JPEG check at all, then hands it the whole file;
    // only a result of 1 accepts this photo.
    if (ExtEscape(dc, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape), 0, nullptr) > 0) {
        int32_t result = 0;
        if (ExtEscape(dc, CHECKJPEGFORMAT, int(bytes.size()), bytes.data(), sizeof result,
                reinterpret_cast<LPSTR>(&result))
                > 0
            && result == 1) {
            BITMAPINFO info {};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = imageWidth;
            // A negative height marks the image as top-down, so the source's top can be used
            // unchanged.
            info.bmiHeader.biHeight = -imageHeight;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 0;
            info.bmiHeader.biCompression = BI_JPEG;
            info.bmiHeader.biSizeImage = DWORD(bytes.size());
            // If the driver draws nothing despite accepting the file, control falls through to the
            // decoded picture.
            if (StretchDIBits(dc, x, y, width, height, int(source.left), int(source.top), sourceWidth, sourceHeight,
                    bytes.data(), &info, DIB_RGB_COLORS, SRCCOPY)
                > 0)
                return true;
        }
    }
    // Otherwise the decoded picture, same place and size. A bottom-up picture
    // counts its source rows from the bottom.
    const BITMAPINFO* info = picture->GetBITMAPINFO();
    // In a bottom-up picture 1000 rows high, a part with top 100 and height 300 starts at row 1000
    // - 100 - 300 = 600.
    const int sourceY
        = info->bmiHeader.biHeight > 0 ? imageHeight - int(source.top) - sourceHeight : int(source.top);
    return StretchDIBits(dc, x, y, width, height, int(source.left), sourceY, sourceWidth, sourceHeight,
               picture->GetBits(), info, DIB_RGB_COLORS, SRCCOPY)
        > 0;
}

} // namespace lum::print
