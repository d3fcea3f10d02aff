// What the hand-over tests share: photos made on the spot, items over them,
// and environment variables pointed elsewhere for one test.
#pragma once

#include "render/WrapCoreForImage.h"
#include "render/WrapCoreList.h"

#include "duzo_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace handovertest {

// The format comes from `type` alone, not from the file's extension, so a PNG can be written under
// a .jpg name. Missing folders are made first.
inline void WritePhoto(const std::string& path, int width, int height, int type = DUZO_IMAGE_JPEG)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    TImage picture;
    ASSERT_TRUE(picture.Create(width, height, DUZO_PF_24BIT));
    for (int y = 0; y < height; ++y) {
        BYTE* line = picture.GetLine(y);
        for (int x = 0; x < width; ++x) {
            // The ramps stay within a byte: at width 800 the last column gives 40 + 799 * 200 /
            // 800 = 239, and the rows stay below 210.
            line[x * 3] = static_cast<BYTE>(40 + x * 200 / width);
            line[x * 3 + 1] = static_cast<BYTE>(60 + y * 150 / height);
            line[x * 3 + 2] = 30;
        }
    }
    std::unique_ptr<TImage> codec(TImageGenerator::CreateByType(type));
    ASSERT_TRUE(codec);
    ASSERT_GE(picture.SetImage(codec.get(), path.c_str()), 0);
}

// The item is new and passes to the caller. With the error_code, a missing file does not make
// file_size throw.
inline WrapCore* PhotoItem(const std::string& path)
{
    auto* item = new WrapCoreForImage(path.c_str(), nullptr, nullptr, FALSE);
    std::error_code ec;
    item->SetFileSize(std::filesystem::file_size(path, ec));
    return item;
}

// A file that cannot be opened gives 0 by 0.
inline SIZE SizeOfPhoto(const std::string& path)
{
    std::unique_ptr<TImage> picture(TImageGenerator::CreateInstance(path.c_str(), -1));
    LONG width = 0, height = 0;
    if (picture && picture->Open(path.c_str(), DUZO_OPEN_PATH, -1, 0) >= 0)
        picture->GetDimension(width, height);
    return { width, height };
}

// Points a variable elsewhere (or removes it, for a null value) for one test.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            // Tells a variable that was unset from one that was empty, so each is put back as it
            // was.
            m_had = true;
            // The text is copied, since setenv may invalidate what getenv returned.
            m_old = old;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }
    // A copy would restore the variable a second time.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object, as a literal does.
    const char* m_name;
    bool m_had { false };
    std::string m_old;
};

} // namespace handovertest
