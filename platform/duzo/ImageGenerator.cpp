/*
 * Picks the TImage subclass for a file, a range inside a file or a block of memory, and creates
 * it. At most 32 leading bytes are read for this: ReadHead fetches them, SniffType names the type,
 * Accepted holds it to the caller's mask and CreateByType makes the object. Type 0 stands for
 * "none or not wanted" all along this path and ends as a null pointer. The objects come from plain
 * new, so the caller owns them.
 */
#include "duzo_image.h"
#include "duzo/Codecs.h"
#include "kernel_files.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace lum::duzo;

namespace {

// -1 and 0xFFFF both mean "every type" to the callers.
bool Accepted(int type, int types)
{
    if (!type)
        return false;
    if (types == -1 || (types & 0xFFFF) == 0xFFFF)
        return true;
    // Otherwise types is a bit mask: one shared bit is enough, and a mask of 0 accepts nothing.
    return (type & types) != 0;
}

enum class Head {
    Read,
    Unreadable, // missing, or not ours to read: typed by its name
    NotAFile,   // a folder, FIFO or device: no picture whatever its name
};

// The first bytes of a file (enough for every signature).
Head ReadHead(const char* path, LONGLONG offset, BYTE* buffer, size_t size, size_t& got)
{
    const int fd = lum::OpenRegularFile(path);
    if (fd < 0)
        return errno == ENODEV || errno == EISDIR ? Head::NotAFile : Head::Unreadable;
    // Only these bytes: the system would read on ahead and leave a mark whose
    // reading by the next reader of the file's first bytes (its Exif block)
    // reads the whole photo ahead, which that reader may never need.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    // A short file, or an offset at or past its end, gives fewer bytes or none and still counts as
    // Read. Callers must go by got, since the rest of the buffer is not filled.
    const ssize_t n = ::pread(fd, buffer, size, offset);
    ::close(fd);
    if (n < 0)
        return Head::Unreadable;
    got = static_cast<size_t>(n);
    return Head::Read;
}

} // namespace

TImage* TImageGenerator::CreateByType(int type)
{
    switch (type) {
    case DUZO_IMAGE_JPEG: return new TImageJPEG();
    case DUZO_IMAGE_PNG: return new TImagePNG();
    case DUZO_IMAGE_BMP: return new TImageBMP();
    case DUZO_IMAGE_GIF: return new TImageGIF();
    case DUZO_IMAGE_TIFF: return new TImageTIFF();
    default: return nullptr;
    }
}

int TImageGenerator::GetTypeByExtension(const char* path, int types)
{
    if (!path)
        return 0;
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    // The dot is looked for after the last slash, so the folder's dot in "/a.b/photo" does not
    // count as an extension.
    const char* dot = std::strrchr(name, '.');
    if (!dot)
        return 0;
    std::string ext;
    // tolower is undefined for negative values, which a plain char above 127 can be, hence the
    // unsigned char.
    for (const char* p = dot + 1; *p; ++p)
        ext += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    int type = 0;
    if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif")
        type = DUZO_IMAGE_JPEG;
    else if (ext == "png")
        type = DUZO_IMAGE_PNG;
    else if (ext == "bmp" || ext == "dib")
        type = DUZO_IMAGE_BMP;
    else if (ext == "gif")
        type = DUZO_IMAGE_GIF;
    else if (ext == "tif" || ext == "tiff")
        type = DUZO_IMAGE_TIFF;
    return Accepted(type, types) ? type : 0;
}

int TImageGenerator::GetImageType(const BYTE* bytes, size_t count, int types)
{
    int type = SniffType({ bytes, count });
    return Accepted(type, types) ? type : 0;
}

int TImageGenerator::GetImageType(const char* path, int types, int flags)
{
    if (!path || !*path)
        return 0;
    // With bit 0 of flags set, the contents decide: once the head was read, its answer stands even
    // if it is 0, and the extension is not consulted. Only an unreadable file falls through to its
    // name.
    if (flags & 1) {
        BYTE head[32];
        size_t got = 0;
        switch (ReadHead(path, 0, head, sizeof head, got)) {
        case Head::Read: return GetImageType(head, got, types);
        case Head::NotAFile: return 0;
        case Head::Unreadable: break;
        }
    }
    return GetTypeByExtension(path, types);
}

const char* TImageGenerator::GetExtension(const BYTE* bytes, size_t count, int types)
{
    switch (GetImageType(bytes, count, types)) {
    case DUZO_IMAGE_JPEG: return "jpg";
    case DUZO_IMAGE_PNG: return "png";
    case DUZO_IMAGE_BMP: return "bmp";
    case DUZO_IMAGE_GIF: return "gif";
    case DUZO_IMAGE_TIFF: return "tif";
    default: return nullptr;
    }
}

TImage* TImageGenerator::CreateInstance(const char* path, int types)
{
    TImage* image = CreateByType(GetImageType(path, types, 1));
    if (image)
        image->SetFileName(path);
    return image;
}

TImage* TImageGenerator::CreateInstance(const BYTE* bytes, size_t size, int types)
{
    return CreateByType(GetImageType(bytes, size, types));
}

// The extension is no help here, as it belongs to the enclosing file, so an unreadable head means
// null.
TImage* TImageGenerator::CreateInstance(const char* path, LONGLONG offset, LONGLONG length, int types)
{
    BYTE head[32];
    size_t got = 0;
    if (offset < 0 || length <= 0 || ReadHead(path, offset, head, sizeof head, got) != Head::Read)
        return nullptr;
    // Bytes after the range are not part of the picture: with length 10 and 32 bytes read, only 10
    // are sniffed.
    TImage* image = CreateByType(GetImageType(head, std::min<size_t>(got, static_cast<size_t>(length)), types));
    if (image)
        image->SetFileName(path);
    return image;
}

// Splits "/a/b.dat,100,2000" into "/a/b.dat", 100 and 2000. Each output may be null, and none is
// written unless the result is TRUE.
BOOL TImageGenerator::HasOffsetData(const char* path, TString* realPath, LONGLONG* offset, LONGLONG* length)
{
    if (!path)
        return FALSE;
    std::string text = path;
    struct stat whole {};
    if (::stat(path, &whole) == 0)
        return FALSE; // a real file whose name merely looks like a range
    // "<path>,<offset>,<length>": two decimal numbers after the last two commas.
    size_t second = text.rfind(',');
    // A comma at position 0 must stop here: second - 1 would wrap round and the next search would
    // find the same comma again.
    if (second == std::string::npos || second == 0)
        return FALSE;
    size_t first = text.rfind(',', second - 1);
    if (first == std::string::npos || first == 0)
        return FALSE;
    auto number = [](const std::string& s, LONGLONG& out) {
        // Eighteen digits at most stay below the 64-bit limit of about 9.2e18, so strtoll cannot
        // overflow. Signs and spaces fail the digit check below.
        if (s.empty() || s.size() > 18)
            return false;
        for (char c : s)
            if (c < '0' || c > '9')
                return false;
        out = std::strtoll(s.c_str(), nullptr, 10);
        return true;
    };
    LONGLONG off = 0, len = 0;
    if (!number(text.substr(first + 1, second - first - 1), off) || !number(text.substr(second + 1), len))
        return FALSE;
    // Commas in the name itself survive: "a,b.dat,5,10" gives "a,b.dat".
    std::string real = text.substr(0, first);
    struct stat st {};
    if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return FALSE;
    if (realPath)
        *realPath = real.c_str();
    if (offset)
        *offset = off;
    if (length)
        *length = len;
    return TRUE;
}
