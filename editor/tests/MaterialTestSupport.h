// Files and canvases for the material tests: pictures written into a private
// folder, and a canvas whose pixels a test reads back.
#pragma once

#include "editor/CanvasMapper.h"
#include "editor/Material.h"
#include "editor/MaterialStocker.h"

#include "duzo.h"
#include "gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace lum::editor::test {

// A folder of its own under the test's temporary directory, removed at the end.
class MaterialFiles {
public:
    MaterialFiles()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/materials-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        m_folder = mkdtemp(name.data()) ? name.data() : "";
    }
    ~MaterialFiles()
    {
        for (const std::string& file : m_files)
            std::remove(file.c_str());
        rmdir(m_folder.c_str());
    }

    std::string Path(const char* name)
    {
        m_files.push_back(m_folder + "/" + name);
        return m_files.back();
    }

    // A picture whose left half is `left` and right half `right` (B, G, R bytes
    // of one grey), written through `writer`'s codec.
    std::string WritePicture(const char* name, LONG width, LONG height, BYTE left = 40, BYTE right = 220,
        int bits = 24, bool png = false)
    {
        TImage image;
        image.Create(width, height, bits);
        const int c = bits / 8;
        for (LONG y = 0; y < height; ++y) {
            BYTE* row = image.GetLine(y);
            for (LONG x = 0; x < width; ++x) {
                std::memset(row + x * c, x < width / 2 ? left : right, 3);
                if (c == 4)
                    row[x * c + 3] = 0;
            }
        }
        std::string path = Path(name);
        TImageJPEG jpegWriter;
        TImagePNG pngWriter;
        TImage* writer = png || bits == 32 ? static_cast<TImage*>(&pngWriter) : static_cast<TImage*>(&jpegWriter);
        EXPECT_GE(image.SetImage(writer, path.c_str(), 1), 0) << path;
        return path;
    }

    std::string WriteBytes(const char* name, const std::vector<BYTE>& bytes)
    {
        std::string path = Path(name);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }

    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
    std::vector<std::string> m_files;
};

// The whole file in one read; empty when it cannot be read.
inline std::vector<BYTE> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<BYTE> bytes(in ? static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

inline bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A canvas of `width` x `height` page units at `scale` pixels per unit, the
// whole canvas queued for drawing.
inline std::unique_ptr<CanvasMapper> MakeCanvas(int32_t width, int32_t height, float scale)
{
    auto canvas = std::make_unique<CanvasMapper>();
    EXPECT_TRUE(canvas->Create(width, height, scale, scale));
    canvas->PrepareDirtyRect();
    return canvas;
}

// The B byte of the working image's pixel (x, y from the top).
inline BYTE WorkingBlue(const CanvasMapper& canvas, LONG x, LONG y)
{
    TImage* image = canvas.GetWorkingImage();
    return image->GetLine(y)[x * (image->GetBitCount() / 8)];
}

// A metafile made record by record: a frame, a description, a pen and a brush,
// and one rectangle drawn with them.
class MetafileBytes {
public:
    MetafileBytes(RECT frame, const std::u16string& description, uint32_t penColour, uint32_t penWidth,
        uint32_t brushStyle)
    {
        ENHMETAHEADER header;
        header.rclBounds = { 0, 0, 100, 100 };
        header.rclFrame = frame;
        header.nHandles = 3;
        header.szlDevice = { 1000, 1000 };
        header.szlMillimeters = { 100, 100 };
        std::vector<BYTE> text(description.size() * 2);
        for (size_t i = 0; i < description.size(); ++i) {
            text[2 * i] = BYTE(description[i]);
            text[2 * i + 1] = BYTE(description[i] >> 8);
        }
        while (text.size() % 4)
            text.push_back(0);
        header.nDescription = static_cast<DWORD>(description.size());
        header.offDescription = description.empty() ? 0 : 108;
        header.nSize = static_cast<DWORD>(108 + text.size());
        Append(&header, 108);
        Append(text.data(), text.size());
        // EMR_EXTCREATEPEN (handle 1), EMR_CREATEBRUSHINDIRECT (handle 2), selected, then a rectangle.
        Record({ EMR_EXTCREATEPEN, 52, 1, 0, 0, 0, 0, PS_SOLID, penWidth, 0, penColour, 0, 0 });
        Record({ EMR_CREATEBRUSHINDIRECT, 24, 2, brushStyle, 0x00FF00, 0 });
        Record({ EMR_SELECTOBJECT, 12, 1 });
        Record({ EMR_SELECTOBJECT, 12, 2 });
        Record({ EMR_RECTANGLE, 24, 10, 10, 90, 90 });
        Record({ EMR_EOF, 20, 0, 16, 20 });
        auto* h = reinterpret_cast<ENHMETAHEADER*>(m_bytes.data());
        h->nBytes = static_cast<DWORD>(m_bytes.size());
        h->nRecords = 7;
    }
    const std::vector<BYTE>& Bytes() const { return m_bytes; }

private:
    void Append(const void* data, size_t size)
    {
        const BYTE* b = static_cast<const BYTE*>(data);
        m_bytes.insert(m_bytes.end(), b, b + size);
    }
    void Record(std::initializer_list<uint32_t> fields)
    {
        for (uint32_t f : fields)
            Append(&f, 4);
    }
    std::vector<BYTE> m_bytes;
};

// Empties the stocker after each test, so each starts at id 1.
class StockerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        MaterialStocker::Release();
        SetMaterialPhysicalMemoryForTest(0);
    }
};

} // namespace lum::editor::test
