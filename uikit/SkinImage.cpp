/*
 * Finds skin pictures on disk or in the resource module and decodes them through the image
 * library. The loaders that take a folder build a path and go through LoadImageFile; their
 * fallbacks hand the same name to the resource loaders, which open the picture from memory. In
 * both cases the source is closed after decoding, and success needs a valid image as well as a
 * good decode result.
 */
#include "uikit/SkinImage.h"

#include "uikit/UIImageStrip.h"

#include "env/AppEnv.h"

#include "afxwin.h"
#include "duzo_image.h"
#include "kernel.h"
#include "user.h"

#include <cstring>
#include <string>
#include <vector>

// A bitmap resource is a .bmp file without its 14-byte file header: put one
// back so that the image library reads it as the file it was.
BOOL LoadBitmapResourceImage(TImage& image, LPCSTR name)
{
    HINSTANCE module = ToolkitResources();
    HRSRC resource = ::FindResource(module, name, RT_BITMAP);
    if (!resource)
        return FALSE;
    const DWORD size = ::SizeofResource(module, resource);
    const BYTE* data = static_cast<const BYTE*>(::LockResource(::LoadResource(module, resource)));
    // The copy below reads a whole BITMAPINFOHEADER, so a shorter resource must be refused first.
    if (!data || size < sizeof(BITMAPINFOHEADER))
        return FALSE;
    BITMAPINFOHEADER header;
    std::memcpy(&header, data, sizeof header);
    // Where the pixels start, counted from the beginning of the rebuilt file: a DIB header size of
    // 40 gives 54.
    const DWORD offset = 14 + GetDibHeaderSize(&header);
    // The vector starts zeroed, which leaves the reserved bytes 6 to 9 of the file header at zero.
    std::vector<BYTE> file(14 + size);
    const DWORD fileSize = static_cast<DWORD>(file.size());
    file[0] = 'B';
    file[1] = 'M';
    // The size belongs at byte 2 and the pixel offset at byte 10; copying bytes avoids unaligned
    // DWORD writes.
    std::memcpy(&file[2], &fileSize, 4);
    std::memcpy(&file[10], &offset, 4);
    std::memcpy(&file[14], data, size);
    image.SetNoHandleMode(1);
    if (image.Open(file.data(), DUZO_OPEN_MEMORY, static_cast<LONGLONG>(file.size()), 0) < 0)
        return FALSE;
    const int decoded = image.GetImage(0);
    image.Close();
    return decoded >= 0 && image.IsValid();
}

BOOL LoadPngResourceImage(TImage& image, const char* name)
{
    HINSTANCE module = ToolkitResources();
    HRSRC resource = name ? ::FindResource(module, name, "PNG") : nullptr;
    if (!resource)
        return FALSE;
    const DWORD size = ::SizeofResource(module, resource);
    const void* data = ::LockResource(::LoadResource(module, resource));
    if (!data || size == 0)
        return FALSE;
    // Decoded into a local object and assigned at the end, so a failure leaves the caller's image
    // as it was.
    TImagePNG png;
    png.SetNoHandleMode(1);
    if (png.Open(data, DUZO_OPEN_MEMORY, static_cast<LONGLONG>(size), 0) < 0)
        return FALSE;
    const int decoded = png.GetImage(0);
    png.Close();
    if (decoded < 0 || !png.IsValid())
        return FALSE;
    image = png;
    return TRUE;
}

BOOL LoadAlphaSkinImage(TImage& image, const char* folder, const char* name)
{
    if (!name)
        return FALSE;
    TImage loaded;
    // A null folder gives an empty path, which leads straight to the PNG resource.
    const std::string path = folder ? std::string(folder) + "/" + name : std::string();
    const bool inFolder = !path.empty() && ::GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!(inFolder ? LoadImageFile(loaded, path.c_str()) : LoadPngResourceImage(loaded, name)))
        return FALSE;
    // Refused before the assignment, so a picture without 32 bits does not disturb the caller's
    // image.
    if (loaded.GetBitCount() != 32)
        return FALSE;
    image = loaded;
    return TRUE;
}

HINSTANCE ToolkitResources()
{
    HINSTANCE module = AfxGetResourceHandle();
    return module ? module : lum::ResourceSource();
}

BOOL LoadImageFile(TImage& image, const char* path)
{
    if (!path || ::GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    image.SetNoHandleMode(1);
    if (image.Open(path, DUZO_OPEN_PATH, -1, 0) < 0)
        return FALSE;
    const int decoded = image.GetImage(0);
    image.Close();
    return decoded >= 0 && image.IsValid();
}

BOOL LoadSkinImage(TImage& image, const char* name)
{
    return LoadSkinImageFrom(image, AppEnv::Instance()->GetSharedUIDataPath(), name);
}

BOOL LoadSkinImageFrom(TImage& image, const char* folder, const char* name)
{
    if (!name)
        return FALSE;
    // An empty folder is skipped because "/" plus the name would point at the root of the current
    // drive.
    if (folder && *folder && LoadImageFile(image, (std::string(folder) + "/" + name).c_str()))
        return TRUE;
    return LoadBitmapResourceImage(image, name) || LoadPngResourceImage(image, name);
}

BOOL LoadSharedSkinFile(TImage& image, const char* name)
{
    const char* folder = AppEnv::Instance()->GetSharedUIDataPath();
    if (!name || !folder)
        return FALSE;
    return LoadImageFile(image, (std::string(folder) + "/" + name).c_str());
}
