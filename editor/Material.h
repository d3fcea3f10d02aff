// Materials: the shared, reference-counted things that material glyphs show (a
// photo, a picture, a part of an image file, a stamp, a shape outline, a pen
// path, a postmark, a metafile). Glyphs hold a material's id in the material
// stocker, never the material itself; every material is drawn into a canvas
// through the virtual interface below.
//
// A material's bytes come from a whole file, a byte range of a file, or a blob
// of the blob store. A temporary source file that the material owns is deleted
// with it, and only when it lies in the program's temporary folder.
//
// Materials are drawn and changed under the edit lock (EditLock.h); the image
// kinds' own lock only keeps two threads from building one thumbnail at once.
#pragma once

#include "env/Mutex.h"

#include "wintypes.h"

#include <cstdint>
#include <memory>
#include <string>

class CFile;
class RotatedRect;
class TImage;

namespace lum::editor {

class CanvasMapper;
class Glyph;

class Material {
public:
    Material();
    virtual ~Material();
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    virtual int32_t GetType() const { return 0; }
    // Natural size in the kind's own units.
    virtual int32_t GetWidth() { return 0; }
    virtual int32_t GetHeight() { return 0; }
    // Draws into a box of page units centred on (centerX, centerY), the angle in
    // tenths of a degree. `toComposite` sends picture, file-part and stamp pixels
    // to the canvas's composite image (the background picture).
    virtual void Draw(CanvasMapper* canvas, int32_t centerX, int32_t centerY, int32_t width, int32_t height,
        int32_t angle, bool toComposite)
    {
    }
    // The outline shown while a glyph is dragged, in device units; XOR drawing.
    virtual void DrawDragFrame(HDC dc, const RECT* rect);
    // A point or rotated rectangle in material units relative to the box centre.
    virtual bool HitTest(POINT point) { return true; }
    virtual bool HitTestRect(const RotatedRect& rect) { return true; }
    // A new material of the same kind and source, reference count 1; null for kinds without one.
    virtual Material* Clone() const { return nullptr; }

    // Each replaces the source; false (and nothing changes) for a missing file or a zero id.
    virtual bool SetSource(const char* path, bool temporary);
    virtual bool SetBlobId(uint32_t id);
    virtual bool SetFileRange(const char* path, int32_t offset, int32_t length);

    // The material's bytes for embedding in a glyph stream, read from start to
    // end by the caller; its file path's extension names the content. Owned by
    // the material and valid until CloseSource or the next OpenSource; null when
    // there is nothing to embed. Modes other than 0 concern photos and pictures.
    virtual CFile* OpenSource(int32_t mode);
    virtual void CloseSource();

    // Takes over the glyph properties that change the material's look.
    virtual void ApplyProperties(const Glyph* glyph) { }
    // Whether the stocker may replace this material by an equal stored one.
    virtual bool IsShareable() const { return false; }
    // True when the state changed.
    virtual bool BeginFullResolution();
    virtual bool EndFullResolution();
    virtual void DropThumbnail() { }
    virtual void EnsureThumbnail() { }
    // The full-resolution picture of an image kind while in full-resolution mode
    // (decoded whole on this call when drawing took a smaller one so far);
    // owned by the material, null otherwise.
    virtual const TImage* GetImageHandle() { return nullptr; }

    const std::string& GetPath() const { return m_path; }
    uint32_t GetBlobId() const { return m_blobId; }
    int32_t GetOffset() const { return m_offset; }
    int32_t GetLength() const { return m_length; }
    bool OwnsSourceFile() const { return m_deleteFile; }
    bool IsFullResolution() const { return m_fullResolution; }

    int32_t AddRef() { return ++m_refCount; }
    // At 0 the material destroys itself.
    int32_t Release();
    int32_t GetRefCount() const { return m_refCount; }

    // Where the glyph stream writer put this material's bytes (stream position and count).
    int32_t embeddedOffset { 0 };
    int32_t embeddedLength { -1 };

protected:
    // The path stored for a source chosen by the user; kept as given here (there
    // is no short form of a path on this system).
    void SetStoredPath(const char* path) { m_path = path ? path : ""; }
    CFile* GetOpenFile() const { return m_openFile.get(); }
    // Keeps `file` as the open source file and answers it.
    CFile* HoldOpenFile(std::unique_ptr<CFile> file);

private:
    std::unique_ptr<CFile> CopyRangeToMemory();

    uint32_t m_blobId { 0 };
    std::string m_path;
    bool m_deleteFile { false };
    int32_t m_offset { 0 };
    int32_t m_length { -1 };
    std::unique_ptr<CFile> m_openFile;
    int32_t m_refCount { 1 };
    bool m_fullResolution { false };
};

// Releases its material when it goes; for holders that may return early.
struct MaterialReleaser {
    void operator()(Material* material) const
    {
        if (material)
            material->Release();
    }
};
using MaterialRef = std::unique_ptr<Material, MaterialReleaser>;

// Appends a little-endian 32-bit value (the embedded bytes of the kinds).
void WriteLe32(CFile& file, uint32_t value);

// A default material of the kind named by the tag, reference count 1, no
// source; null for any other tag ("MVCI" included).
Material* CreateMaterial(int32_t kindTag);
// What a glyph stream's material record of that kind becomes: CreateMaterial's
// kinds and the vector image ("MVCI"), which only other programs make.
Material* CreateStreamMaterial(int32_t kindTag);

// The machine's physical memory as the image kinds' reduction rules see it;
// a test may pretend another size (0 goes back to the real one).
uint64_t GetMaterialPhysicalMemory();
void SetMaterialPhysicalMemoryForTest(uint64_t bytes);

} // namespace lum::editor
