/*
 * Turns a menu key and size into the path of an existing picture, then decodes it with the reader
 * that matches its extension.
 */
#include "uikit/MenuIcon.h"

#include "env/AppEnv.h"

#include "kernel.h"

#include <cstdio>
#include <cstring>

std::string FindMenuIconFile(const char* key, int iconSize)
{
    // A key names a file inside the folders, never a path of its own.
    if (!key || !key[0] || std::strchr(key, '/') || std::strcmp(key, "..") == 0)
        return {};
    AppEnv* env = AppEnv::Instance();
    const char* folders[] = { env->GetUIDataPath(), env->GetSharedUIDataPath() };
    // The extension is the outer loop, so a PNG in the shared folder wins over a BMP in the
    // program's own.
    for (const char* extension : { "png", "bmp" }) {
        for (const char* folder : folders) {
            if (!folder)
                continue;
            char path[MAX_PATH * 2];
            // Key "Copy" gives Menu_Copy.png for size 0 and Menu_Copy_16.png for size 16.
            if (iconSize <= 0)
                std::snprintf(path, sizeof path, "%s/Menu_%s.%s", folder, key, extension);
            else
                std::snprintf(path, sizeof path, "%s/Menu_%s_%d.%s", folder, key, iconSize, extension);
            const DWORD attributes = GetFileAttributes(path);
            if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                return path;
        }
    }
    return {};
}

BOOL LoadMenuIcon(const char* key, int iconSize, TImage* icon)
{
    if (!icon)
        return FALSE;
    const std::string path = FindMenuIconFile(key, iconSize);
    if (path.empty())
        return FALSE;
    // The search yields just .png and .bmp names, so whatever is not PNG is BMP.
    const bool png = path.ends_with(".png");
    TImagePNG pngImage;
    TImageBMP bmpImage;
    TImage& image = png ? static_cast<TImage&>(pngImage) : static_cast<TImage&>(bmpImage);
    image.SetNoHandleMode(1);
    if (image.Open(path.c_str(), DUZO_OPEN_PATH) < 0 || image.GetImage(0) < 0 || !image.IsValid()) {
        *icon = TImage();
        return FALSE;
    }
    *icon = image;
    return TRUE;
}
