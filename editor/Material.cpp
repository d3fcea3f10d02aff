/*
 * Holds where a material's bytes come from and turns that into an open CFile on request. The
 * setters overwrite all the source fields together, so one kind of source applies at a time:
 * length -1 with a path is a whole file, length -1 with a non-zero blob id is a blob, and another
 * length is a byte range. OpenSource picks its branch from those fields and parks the result in a
 * single slot, which CloseSource empties. A material that has had no setter call has none of
 * these, and OpenSource answers null.
 */
#include "editor/Material.h"

#include "editor/MaterialStocker.h"

#include "env/MemoryStatus.h"
#include "env/TempFiles.h"

#include "afxfile.h"
#include "duzo_image.h"
#include "gdi.h"
#include "kernel_files.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace lum::editor {

namespace {

constexpr uint32_t kBlobChunkTag = 0x44494D49; // "IMID"
constexpr UINT kMaterialCopyBlock = 65536;
constexpr UINT kSniffBytes = 1024;

std::atomic<uint64_t> g_memoryOverride { 0 };

bool MaterialFileExists(const char* path) { return path && *path && GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

} // namespace

void WriteLe32(CFile& file, uint32_t value)
{
    // Shifting fixes the byte order whatever the host: 0x44494D49 is written as 49 4D 49 44, which
    // reads "IMID" in the file.
    BYTE bytes[4] = { BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24) };
    file.Write(bytes, 4);
}

uint64_t GetMaterialPhysicalMemory()
{
    uint64_t pretended = g_memoryOverride.load();
    return pretended ? pretended : static_cast<uint64_t>(MemoryStatus::Instance()->GetTotalPhys());
}

void SetMaterialPhysicalMemoryForTest(uint64_t bytes) { g_memoryOverride = bytes; }

Material::Material() = default;

Material::~Material()
{
    // The file is closed before the delete, because on Windows an open handle can keep a file from
    // being deleted.
    CloseSource();
    if (m_deleteFile && !m_path.empty() && IsInTempFolder(m_path.c_str()))
        DeleteFile(m_path.c_str());
}

int32_t Material::Release()
{
    // The count is copied to a local because no member may be read after delete this.
    int32_t count = --m_refCount;
    if (count == 0)
        delete this;
    return count;
}

void Material::DrawDragFrame(HDC dc, const RECT* rect)
{
    if (!dc || !rect)
        return;
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // XOR drawing makes a second call with the same rectangle restore the pixels, and the null
    // brush keeps the inside untouched.
    int oldMode = SetROP2(dc, R2_XORPEN);
    Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
    SetROP2(dc, oldMode);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

bool Material::SetSource(const char* path, bool temporary)
{
    TString realPath;
    LONGLONG offset = 0, length = 0;
    // A path can itself describe a range inside a file. It then becomes a range source, and
    // `temporary` is ignored: SetFileRange clears the delete flag.
    if (path && TImageGenerator::HasOffsetData(path, &realPath, &offset, &length))
        return SetFileRange(realPath, static_cast<int32_t>(offset), static_cast<int32_t>(length));
    if (!MaterialFileExists(path))
        return false;
    SetStoredPath(path);
    m_length = -1;
    m_offset = 0;
    m_blobId = 0;
    m_deleteFile = temporary;
    return true;
}

bool Material::SetBlobId(uint32_t id)
{
    if (id == 0)
        return false;
    // OpenSource tests the path before the blob id, so a path left here would hide the blob.
    m_path.clear();
    m_deleteFile = false;
    m_offset = 0;
    m_length = -1;
    m_blobId = id;
    return true;
}

bool Material::SetFileRange(const char* path, int32_t offset, int32_t length)
{
    // A range reaching before the file's start or of negative size would read
    // bytes the record never named.
    if (!MaterialFileExists(path) || offset < 0 || length < 0)
        return false;
    SetStoredPath(path);
    m_deleteFile = false;
    m_blobId = 0;
    // A length of 0 is a valid empty range, distinct from the -1 that marks a whole source.
    m_offset = offset;
    m_length = length;
    return true;
}

CFile* Material::HoldOpenFile(std::unique_ptr<CFile> file)
{
    m_openFile = std::move(file);
    return m_openFile.get();
}

CFile* Material::OpenSource(int32_t mode)
{
    // This destroys the file handed out earlier, so a caller must drop the old pointer before
    // opening again.
    CloseSource();
    if (m_length == -1 && !m_path.empty()) {
        auto file = std::make_unique<CFile>();
        if (!file->Open(m_path.c_str(), CFile::modeRead | CFile::typeBinary))
            return nullptr;
        return HoldOpenFile(std::move(file));
    }
    if (m_length == -1 && m_blobId != 0) {
        // A blob is embedded as a 12-byte reference, not as its contents: the tag, the payload
        // size 4, then the id.
        auto memory = std::make_unique<CMemFile>(1024);
        WriteLe32(*memory, kBlobChunkTag);
        WriteLe32(*memory, 4);
        WriteLe32(*memory, m_blobId);
        memory->SeekToBegin();
        return HoldOpenFile(std::move(memory));
    }
    if (m_length == -1)
        return nullptr;
    return HoldOpenFile(CopyRangeToMemory());
}

std::unique_ptr<CFile> Material::CopyRangeToMemory()
{
    auto memory = std::make_unique<CMemFile>(1024);
    CFile source;
    if (!source.Open(m_path.c_str(), CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
        return memory;
    std::vector<BYTE> block(kMaterialCopyBlock);
    if (source.Seek(m_offset, CFile::begin) == m_offset) {
        UINT left = static_cast<UINT>(m_length);
        while (left > 0) {
            UINT got = source.Read(block.data(), std::min(left, kMaterialCopyBlock));
            if (got == 0)
                break;
            memory->Write(block.data(), got);
            left -= got;
            // A short read ends the copy. `left` is already reduced, so left + got is what was
            // still wanted before the read: with 34464 left and 20000 read, 20000 < 34464 stops
            // the loop.
            if (got < std::min(left + got, kMaterialCopyBlock))
                break;
        }
    }
    memory->SeekToBegin();
    // The writer names the embedded record by its file path's extension, so the
    // range gets a name that says what its bytes are; no file is made for it.
    UINT sniff = std::min<UINT>(static_cast<UINT>(m_length), kSniffBytes);
    std::vector<BYTE> head(sniff);
    // Only a full sniff gets a name; a range cut short by the file's end within its first 1024
    // bytes stays unnamed.
    if (sniff > 0 && memory->Read(head.data(), sniff) == sniff) {
        std::string name;
        const char* ext = TImageGenerator::GetExtension(head.data(), sniff);
        if (ext && MakeTempFileName(ext, name)) {
            DeleteFile(name.c_str());
            memory->SetFilePath(name.c_str());
        }
    }
    // Sniffing moved the position, and the caller expects to read from the start.
    memory->SeekToBegin();
    return memory;
}

void Material::CloseSource() { m_openFile.reset(); }

bool Material::BeginFullResolution()
{
    // The mode is a flag, not a counter: a second Begin answers false, and one End leaves the mode
    // however many Begins came before.
    bool changed = !m_fullResolution;
    m_fullResolution = true;
    return changed;
}

bool Material::EndFullResolution()
{
    bool changed = m_fullResolution;
    m_fullResolution = false;
    return changed;
}

} // namespace lum::editor
