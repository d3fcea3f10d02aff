/*
 * Saves glyph trees as a flat sequence of sized, tagged little-endian records and builds them
 * again, from files and from the clipboard. Behind a header, a glyph is an object chunk, its
 * property records and an end mark; a composite adds its children and a list end. Materials and
 * brushes travel inside the property records that name them, with their contents at first use. The
 * writer remembers what it has embedded, and the reader maps the stream's ids to newly stocked
 * ones. Both walk the tree depth first, so a change of layout must be made on both sides.
 */
#include "editor/GlyphStream.h"

#include "editor/BrushTable.h"
#include "editor/GlyphComposite.h"
#include "editor/GlyphFactory.h"
#include "editor/GlyphList.h"
#include "editor/GlyphMaterial.h"
#include "editor/Material.h"
#include "editor/MaterialStocker.h"
#include "editor/PenPathMaterial.h"
#include "editor/PhotoMaterial.h"
#include "editor/PictureMaterial.h"
#include "editor/PropertyValue.h"
#include "editor/ShapeMaterial.h"

#include "env/TempFiles.h"

#include "afxfile.h"
#include "duzo_brush.h"
#include "kernel.h"
#include "user.h"

#include <algorithm>
#include <iconv.h>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace lum::editor {

namespace {

constexpr int32_t kHeader = GlyphTag("GHED");
constexpr int32_t kPropertyEnd = GlyphTag("PEND");
constexpr int32_t kListEnd = GlyphTag("GEND");
constexpr int32_t kBlobChunk = GlyphTag("IMID");
constexpr uint32_t kCopyBlock = 65536;
// Eight characters without a terminator, filling the extension field of a material record. They
// say that the data is a list of chunks with a blob id instead of a picture file, and must be
// compared by length.
constexpr char kBlobExtension[8] = { '<', 'e', 'x', 't', 'e', 'n', 'd', '>' };

// Assembled byte by byte, so neither the host's byte order nor the alignment of p matters. 0C 00
// 00 00 reads as 12. The widening comes before the shift, as a promoted int could overflow at 24
// bits.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
int32_t LeInt(const uint8_t* p) { return int32_t(Le32(p)); }

void PutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

bool IsMaterialTag(int32_t tag, int32_t type)
{
    if (type == kPropReference)
        return false;
    if (tag == tag::MaterialId)
        return true;
    const uint32_t t = uint32_t(tag);
    // Asks that the three low bytes contain the bits of P, M and T, not that they equal them: 0x70
    // passes for 'P' (0x50) too. Writer and reader choose the record layout by this test, so
    // changing it changes the format.
    return (t & 'P') == 'P' && ((t >> 8) & 'M') == 'M' && ((t >> 16) & 'T') == 'T';
}

// A record with such a tag may be followed by a brush block that its own size does not include.
bool IsBrushTag(int32_t tag) { return (uint32_t(tag) & 0xFF) == 'b'; }

// A file error of the stream object, reported as a failed write.
bool WriteBytes(CFile* stream, const void* data, size_t size)
{
    // CFile reports errors by throwing, while the code above works with results. MFC exceptions
    // caught by pointer have to be freed with Delete.
    try {
        stream->Write(data, UINT(size));
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    } catch (...) {
        return false;
    }
}

UINT ReadBytes(CFile* stream, void* data, size_t size)
{
    try {
        // An error and the end of the stream both come back as a short count, so the parsing code
        // compares the answer with the number it asked for.
        return stream->Read(data, UINT(size));
    } catch (CException* e) {
        e->Delete();
        return 0;
    } catch (...) {
        return 0;
    }
}

// Signed, so that a position beyond the end gives a negative rest, which fails the size checks.
LONGLONG Remaining(CFile* stream) { return LONGLONG(stream->GetLength()) - LONGLONG(stream->GetPosition()); }

// Lives for one write call. An id found in a set has been dealt with already and is written
// without its contents.
struct WriteContext {
    const GlyphStreamOptions& options;
    std::set<int32_t> materials;
    std::set<int32_t> brushes;
};

// Lives for one read call and is shared by all nesting levels. The maps lead from ids in the
// stream to the ids the same objects received here.
struct ReadContext {
    const GlyphStreamOptions& options;
    std::map<int32_t, int32_t> materials;
    std::map<int32_t, int32_t> brushes;
    int32_t glyphs { 0 };
    // Ids of the stream whose pictures did not decode, and whether the glyph
    // being read named one.
    std::set<int32_t> unreadable {};
    // Cleared before a glyph's properties are read and examined right after them, before its
    // children could change it.
    bool unreadableGlyph { false };
};

HRESULT WriteGlyphChunk(CFile* stream, int32_t tag)
{
    uint8_t chunk[12];
    // Size, tag and a zero word; the size counts the whole chunk. The header, object starts and
    // both end marks share this form.
    PutLe32(chunk, 12), PutLe32(chunk + 4, uint32_t(tag)), PutLe32(chunk + 8, 0);
    return WriteBytes(stream, chunk, sizeof chunk) ? S_OK : E_FAIL;
}

bool WriteGenericRecord(CFile* stream, int32_t tag, int32_t type, int32_t length, const void* data)
{
    // Twenty bytes of head (size, tag, zero, type, length), then the data: a 4-byte integer makes
    // a record of 24. A negative length is written as 0, and null data leaves the zeros of the
    // vector.
    std::vector<uint8_t> record(20 + size_t(std::max(0, length)));
    PutLe32(record.data(), uint32_t(record.size()));
    PutLe32(record.data() + 4, uint32_t(tag));
    PutLe32(record.data() + 8, 0);
    PutLe32(record.data() + 12, uint32_t(type));
    PutLe32(record.data() + 16, uint32_t(std::max(0, length)));
    if (length > 0 && data)
        std::memcpy(record.data() + 20, data, size_t(length));
    return WriteBytes(stream, record.data(), record.size());
}

// The extension of a source file: after the last "." that follows the last separator.
void SourceExtension(const std::string& path, char out[8])
{
    std::memset(out, 0, 8);
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("\\/");
    // In "a.b/photo" the dot belongs to the folder, so the extension stays empty.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return;
    const std::string ext = path.substr(dot + 1);
    // "jpeg" is followed by zeros, while a longer extension is cut at eight and then has no
    // terminator.
    std::memcpy(out, ext.data(), std::min<size_t>(8, ext.size()));
}

// The head has 28 bytes: size at 0, tag at 4, id at 8, extension at 12, kind at 20 and data length
// at 24. Without embedding or without a source it stands alone with length 0, and the id lets the
// reader find contents that came earlier.
HRESULT WriteMaterialRecord(WriteContext& ctx, CFile* stream, Material* material, int32_t tag, int32_t id, bool embed)
{
    uint8_t record[28] {};
    PutLe32(record, 28);
    PutLe32(record + 4, uint32_t(tag));
    PutLe32(record + 8, uint32_t(id));
    PutLe32(record + 20, material ? uint32_t(material->GetType()) : 0);
    CFile* source = embed && material ? material->OpenSource(ctx.options.sourceMode) : nullptr;
    if (!source)
        return WriteBytes(stream, record, sizeof record) ? S_OK : E_FAIL;
    if (material->GetBlobId() != 0) {
        std::memcpy(record + 12, kBlobExtension, 8);
    } else {
        char ext[8];
        SourceExtension(std::string(source->GetFilePath()), ext);
        std::memcpy(record + 12, ext, 8);
    }
    source->SeekToBegin();
    const ULONGLONG length = source->GetLength();
    // Both lengths go out ahead of the data. A source of 1000 bytes gives a record size of 1028
    // and a data length of 1000.
    PutLe32(record, uint32_t(28 + length));
    PutLe32(record + 24, uint32_t(length));
    HRESULT result = WriteBytes(stream, record, sizeof record) ? S_OK : E_FAIL;
    // Taken after the head, so it is the offset in the stream where the material's own bytes
    // begin.
    const ULONGLONG position = stream->GetPosition();
    uint64_t written = 0;
    if (SUCCEEDED(result)) {
        std::vector<uint8_t> block(kCopyBlock);
        for (;;) {
            const UINT n = ReadBytes(source, block.data(), block.size());
            if (n == 0)
                break;
            if (!WriteBytes(stream, block.data(), n)) {
                result = E_FAIL;
                break;
            }
            written += n;
        }
    }
    // Pairs with OpenSource. A failed write is carried in the result instead of returning early,
    // so the source is closed on that path too.
    material->CloseSource();
    if (material->GetLength() != -1) {
        material->embeddedOffset = int32_t(position);
        material->embeddedLength = int32_t(written);
    }
    return result;
}

// Writes the glyph's own properties in walk order and closes them with the end mark. The walk
// position is kept in the glyph, so nothing called from this loop may restart it.
HRESULT WriteGlyphProperties(WriteContext& ctx, CFile* stream, Glyph* glyph)
{
    glyph->RestartPropertyWalk();
    for (int32_t tag = glyph->NextPropertyTag(); tag != 0; tag = glyph->NextPropertyTag()) {
        const PropertyValue* value = glyph->FindOwnProperty(tag);
        if (!value)
            continue;
        const int32_t type = value->GetType();
        if (IsMaterialTag(tag, type)) {
            const int32_t id = glyph->GetInt(tag);
            Material* material = id > 0 ? MaterialStocker::Instance().Get(id) : nullptr;
            // With id 7 on two glyphs, the first record carries the picture and the second just
            // the 28-byte head.
            const bool embed = id == 0 || !ctx.materials.count(id);
            // A property naming no stocked material is written empty: the reader skips it.
            HRESULT result = WriteMaterialRecord(ctx, stream, material, tag, id, embed && material);
            if (FAILED(result))
                return result;
            ctx.materials.insert(id);
            continue;
        }
        if (!WriteGenericRecord(stream, tag, type, value->GetSize(), value->GetData()))
            return E_FAIL;
        // The generic record above holds the brush's index; at its first use the stored brush
        // follows directly behind it. References are left out, as their data is not an index.
        if (IsBrushTag(tag) && type != kPropReference && value->GetSize() >= 4) {
            int32_t index = 0;
            std::memcpy(&index, value->GetData(), 4);
            if (!ctx.brushes.count(index)) {
                if (TBrush* brush = BrushTable::Instance().GetBrush(index)) {
                    TStreamMemory block;
                    if (brush->Store(&block))
                        WriteBytes(stream, block.GetBuffer(), size_t(block.GetLength()));
                }
                ctx.brushes.insert(index);
            }
        }
    }
    return WriteGlyphChunk(stream, kPropertyEnd);
}

HRESULT WriteGlyphObject(WriteContext& ctx, CFile* stream, Glyph* glyph)
{
    HRESULT result = WriteGlyphChunk(stream, glyph->GetType());
    return FAILED(result) ? result : WriteGlyphProperties(ctx, stream, glyph);
}

HRESULT WriteGlyphChildren(WriteContext& ctx, CFile* stream, GlyphComposite* container)
{
    for (size_t i = 0; i < container->GetChildCount(); ++i) {
        Glyph* child = container->GetChild(i);
        // The object comes first, then its nested list, so the reader has created the parent
        // before it meets the children. Whether a nested list follows is decided by AsComposite on
        // both sides, and the two must agree for a glyph type.
        HRESULT result = WriteGlyphObject(ctx, stream, child);
        if (SUCCEEDED(result) && child->AsComposite())
            result = WriteGlyphChildren(ctx, stream, child->AsComposite());
        if (ctx.options.progress)
            ctx.options.progress(0, 1, ctx.options.callbackData);
        if (FAILED(result))
            return result;
    }
    return WriteGlyphChunk(stream, kListEnd);
}

// A temporary file with the record's extension holding the bytes; "" on failure.
std::string WriteTemporary(const char ext[8], const uint8_t* data, size_t size)
{
    // One byte more than the field, so that an extension filling all eight characters is still
    // terminated.
    char extension[9] {};
    std::memcpy(extension, ext, 8);
    // The extension comes from outside: keep only characters a file name may carry.
    for (char& c : extension)
        if (c && !(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'))
            c = '_';
    std::string path;
    if (!MakeTempFileName(extension[0] ? extension : "dat", path))
        return std::string();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return std::string();
    const bool ok = std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    // A partly written file is removed, so a caller that receives an empty path has nothing to
    // clean up.
    if (!ok) {
        std::remove(path.c_str());
        return std::string();
    }
    return path;
}

bool IsPictureKind(int32_t kind)
{
    // ReadMaterialRecord casts materials of these kinds to MaterialImage, so a kind added here
    // must derive from it.
    return kind == PictureMaterial::kKind || kind == FilePartMaterial::kKind || kind == StampMaterial::kKind
        || kind == PhotoMaterial::kKind;
}

// A new stocked id for the record's material, 0 when none could be made.
// `checkPicture`: a picture kind whose bytes do not decode is not made, and
// `unreadable` is set.
int32_t ReadMaterialRecord(CFile* stream, const uint8_t* record, int32_t size, LONGLONG dataPosition,
    bool checkPicture, bool* unreadable)
{
    // The offsets are those of WriteMaterialRecord. The caller has checked that the record has its
    // 28 bytes and that the data length lies within it.
    const int32_t kind = LeInt(record + 20);
    const int32_t length = LeInt(record + 24);
    const uint8_t* data = record + 28;
    char ext[8];
    std::memcpy(ext, record + 12, 8);
    Material* material = CreateStreamMaterial(kind);
    if (!material)
        return 0;
    // Holds the new material, so the early returns below give it back. The stocker receives it at
    // the end.
    MaterialRef holder(material);
    bool ok = true;
    if (kind == PenPathMaterial::kKind) {
        if (length < 8)
            return 0;
        const int32_t penKind = LeInt(data);
        const int32_t n = LeInt(data + 4);
        if (n > 0) {
            // Eight bytes of head, then n points of 8 bytes and n values of 4. Two points need 32
            // bytes, with the values starting at 24. The product is taken in 64 bits, so a huge n
            // cannot wrap around and pass the test.
            if (int64_t(n) * 12 > int64_t(length) - 8)
                return 0;
            std::vector<POINT> points(static_cast<size_t>(n));
            std::vector<int32_t> values(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i) {
                points[size_t(i)] = { LeInt(data + 8 + 8 * i), LeInt(data + 12 + 8 * i) };
                values[size_t(i)] = LeInt(data + 8 + 8 * n + 4 * i);
            }
            auto* pen = static_cast<PenPathMaterial*>(material);
            // A pen kind that SetStroke refuses is tried again as "PNSD", which keeps the stroke
            // instead of dropping the material.
            ok = pen->SetStroke(penKind, points.data(), values.data(), n, 0, 300, 0, 0)
                || pen->SetStroke(GlyphTag("PNSD"), points.data(), values.data(), n, 0, 300, 0, 0);
        }
    } else if (kind == ShapeMaterial::kKind) {
        // A count and then 8 bytes per point. Unlike a pen path, a shape without points is
        // rejected.
        const int32_t n = length >= 4 ? LeInt(data) : 0;
        if (n <= 0 || int64_t(n) * 8 > int64_t(length) - 4)
            return 0;
        std::vector<POINT> points(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            points[size_t(i)] = { LeInt(data + 4 + 8 * i), LeInt(data + 8 + 8 * i) };
        static_cast<ShapeMaterial*>(material)->AddPoints(points.data(), n);
    } else if (std::memcmp(ext, kBlobExtension, 8) == 0) {
        // Chunks of tag, length and body. The condition guarantees the 12 bytes up to the blob id,
        // the first four bytes of the body. A chunk of length 4 moves on by 12, and the lower
        // limit on the length keeps the loop advancing.
        for (int32_t at = 0; at + 12 <= length;) {
            const int32_t chunkTag = LeInt(data + at);
            if (chunkTag == kBlobChunk)
                material->SetBlobId(Le32(data + at + 8));
            const int32_t chunkLength = LeInt(data + at + 4);
            if (chunkLength < 4 || chunkLength > length - at - 8)
                break;
            at += 8 + chunkLength;
        }
    } else if (length > 0) {
        // A photo can point at its byte range inside the stream's own file and needs no copy. A
        // stream without a path, as in memory, and the other kinds go through a temporary file.
        const std::string streamPath = std::string(stream->GetFilePath());
        const bool ranged = material->GetType() == GlyphTag("MPHO") && !streamPath.empty()
            && material->SetFileRange(streamPath.c_str(), int32_t(dataPosition), length);
        if (!ranged) {
            const std::string path = WriteTemporary(ext, data, size_t(length));
            ok = !path.empty() && material->SetSource(path.c_str(), true);
            if (!ok && !path.empty())
                std::remove(path.c_str());
        }
        // A stamp is blended by its picture's own transparency: pasted with a
        // picture that has none (a photo, a 24-bit illustration) it would be
        // an invisible object, so it arrives as the ordinary picture it is,
        // as placing such a file as a stamp makes it.
        if (ok && checkPicture && kind == StampMaterial::kKind) {
            // A count of 24 turns the stamp into a picture; 32 keeps it. A count of 0 or less
            // means that nothing was decoded and is left to the check further down.
            const int bits = static_cast<MaterialImage*>(material)->DecodedBitCount();
            if (bits > 0 && bits != 32) {
                // The picture gets a temporary file of its own, because the first one was handed
                // to the stamp. If this fails, the stamp stays as it is.
                const std::string picturePath = WriteTemporary(ext, data, size_t(length));
                MaterialRef picture(new PictureMaterial);
                if (!picturePath.empty() && picture->SetSource(picturePath.c_str(), true)) {
                    material = picture.get();
                    // Replaces the stamp in the holder, which from here on keeps the new picture
                    // alive in its stead.
                    holder = std::move(picture);
                } else if (!picturePath.empty()) {
                    std::remove(picturePath.c_str());
                }
            }
        }
    }
    // This failure does not set `unreadable`, so the glyph is kept without the material. Just a
    // failed decode causes the glyph to be left out.
    if (!ok)
        return 0;
    // Bytes that do not decode would show as the placeholder, a black box,
    // and be saved into the photo as one.
    if (checkPicture && IsPictureKind(kind) && static_cast<MaterialImage*>(material)->DecodedBitCount() <= 0) {
        *unreadable = true;
        return 0;
    }
    return MaterialStocker::Instance().Add(holder.release());
}

bool IsUtf8(const uint8_t* text, size_t size)
{
    for (size_t i = 0; i < size;) {
        const uint8_t c = text[i];
        // The lead byte tells how many bytes follow, and 9 marks one that cannot lead. E3 81 82
        // needs two more: with size 3 it fits, while cut to size 2 the test 0 + 2 >= 2 rejects it.
        // Plain ASCII needs none and passes.
        const size_t more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
        if (more == 9 || i + more >= size + (more ? 0 : 1))
            return false;
        for (size_t k = 1; k <= more; ++k)
            if ((text[i + k] & 0xC0) != 0x80)
                return false;
        i += more + 1;
    }
    return true;
}

// Texts of streams written by the suite's programs on other systems arrive in
// their code page: Shift-JIS (932) on Japanese systems, else Windows-1252.
// Texts that are UTF-8 already are kept as they are.
std::string ToUtf8(const uint8_t* text, size_t size)
{
    // The order matters, because CP1252 accepts far more byte sequences than CP932 and would hide
    // Japanese text. A text ending in the single byte E9 fails as CP932, where E9 opens a pair,
    // and then becomes an accented e through CP1252.
    for (const char* codePage : { "CP932", "CP1252" }) {
        iconv_t convert = iconv_open("UTF-8", codePage);
        if (convert == iconv_t(-1))
            continue;
        // Four output bytes per input byte are enough for both code pages, so the conversion does
        // not stop for lack of room.
        std::string out(size * 4 + 4, '\0');
        char* in = const_cast<char*>(reinterpret_cast<const char*>(text));
        char* at = out.data();
        size_t left = size, room = out.size();
        const size_t result = iconv(convert, &in, &left, &at, &room);
        iconv_close(convert);
        if (result != size_t(-1) && left == 0) {
            // iconv has lowered `room` to the unused rest. With 16 bytes reserved and 7 left over,
            // the text is 9 long.
            out.resize(out.size() - room);
            return out;
        }
    }
    // When neither code page fits, the bytes are kept unchanged instead of losing the text.
    return std::string(reinterpret_cast<const char*>(text), size);
}

// Reads records up to the property end mark and sets them on the glyph. `used` adds up what was
// consumed, so that a size can be held against what the stream had left at the start. Damage is
// answered with E_ACCESSDENIED; properties set before that point stay on the glyph.
HRESULT ReadGlyphProperties(ReadContext& ctx, CFile* stream, Glyph* glyph)
{
    const LONGLONG remaining = Remaining(stream);
    LONGLONG used = 0;
    for (;;) {
        uint8_t sizeBytes[4];
        if (ReadBytes(stream, sizeBytes, 4) != 4)
            return E_ACCESSDENIED;
        const int32_t size = LeInt(sizeBytes);
        // Checked before the allocation, so a damaged size cannot ask for more memory than the
        // stream has bytes. The smallest record is a bare chunk of 12.
        if (size < 12 || size > remaining - used)
            return E_ACCESSDENIED;
        std::vector<uint8_t> record;
        try {
            record.resize(size_t(size));
        } catch (...) {
            return E_ACCESSDENIED;
        }
        std::memcpy(record.data(), sizeBytes, 4);
        if (ReadBytes(stream, record.data() + 4, size_t(size) - 4) != UINT(size - 4))
            return E_ACCESSDENIED;
        used += size;
        const int32_t tag = LeInt(record.data() + 4);
        if (tag == kPropertyEnd)
            return S_OK;
        if (size < 20)
            return E_ACCESSDENIED;
        const int32_t type = LeInt(record.data() + 12);
        const int32_t length = LeInt(record.data() + 16);
        // Offset 16 holds the length in generic records, but in a material record it lies inside
        // the extension. That is why material records are left to their own check below.
        if (type == kPropReference || !IsMaterialTag(tag, type)) {
            if (length < 0 || length > size - 20)
                return E_ACCESSDENIED;
        }
        if (type == kPropReference) {
            glyph->SetProperty(tag, type, length, record.data() + 20, nullptr);
        } else if (IsMaterialTag(tag, type)) {
            // The -1 stands for a record too short to hold a data length; reading offset 24 there
            // would run past the vector.
            const int32_t dataLength = size >= 28 ? LeInt(record.data() + 24) : -1;
            if (size < 28 || dataLength < 0 || dataLength > size - 28)
                return E_ACCESSDENIED;
            // Only a material glyph gives back the materials its ids name, and
            // only those of its own id tags: any other would be kept for good.
            if (glyph->GetType() != tag::MaterialGlyph || !GlyphMaterial::OwnsMaterialsIn(tag))
                continue;
            // An id already mapped is reused, one known not to decode is not tried again, and a
            // new one is read if the record names a kind. A kind of 0 is the writer's empty record
            // and leaves the property unset.
            const int32_t oldId = LeInt(record.data() + 8);
            int32_t newId = 0;
            auto mapped = ctx.materials.find(oldId);
            if (oldId != 0 && mapped != ctx.materials.end()) {
                newId = mapped->second;
                // The glyph about to store the id will release it in its destructor, so it needs a
                // reference of its own.
                if (Material* material = MaterialStocker::Instance().Get(newId))
                    material->AddRef();
            } else if (ctx.options.unreadablePictures && ctx.unreadable.count(oldId)) {
                ctx.unreadableGlyph = true;
            } else if (LeInt(record.data() + 20) != 0) {
                // The whole record has been read, so its data lies just behind the current
                // position. A record at 1000 with 500 data bytes ends at 1528, and its data starts
                // at 1028.
                const LONGLONG dataPosition = LONGLONG(stream->GetPosition()) - dataLength;
                bool unreadable = false;
                newId = ReadMaterialRecord(stream, record.data(), size, dataPosition,
                    ctx.options.unreadablePictures != nullptr, &unreadable);
                if (unreadable) {
                    ctx.unreadableGlyph = true;
                    if (oldId != 0)
                        ctx.unreadable.insert(oldId);
                }
            }
            if (newId > 0) {
                // A second record for the same id tag replaces the first.
                const int32_t replaced = glyph->GetInt(tag);
                // The new reference exists before the old one is released. If both ids are the
                // same material, the count therefore does not touch zero in between.
                glyph->SetInt(tag, newId);
                if (replaced > 0)
                    MaterialStocker::Instance().ReleaseId(replaced);
                ctx.materials[oldId] = newId;
            }
        } else if (IsBrushTag(tag) && length >= 4) {
            // The index in the record counts in the writer's table. A mapped one takes the local
            // index and has no block behind it, as the writer stores a brush once.
            const int32_t oldIndex = LeInt(record.data() + 20);
            auto mapped = ctx.brushes.find(oldIndex);
            if (oldIndex != 0 && mapped != ctx.brushes.end()) {
                glyph->SetInt(tag, mapped->second);
                continue;
            }
            // Looks at the first 8 bytes of the block to learn the length of its body, then goes
            // back, because the brush factory expects the block with its head. Fewer than 8 bytes
            // cannot be a block, so the position is restored and the property skipped.
            const ULONGLONG at = stream->GetPosition();
            uint8_t head[8];
            if (ReadBytes(stream, head, 8) != 8) {
                stream->Seek(LONGLONG(at), CFile::begin);
                continue;
            }
            stream->Seek(LONGLONG(at), CFile::begin);
            const uint32_t body = Le32(head + 4);
            if (LONGLONG(body) + 8 > remaining - used)
                return E_ACCESSDENIED;
            std::vector<uint8_t> block(size_t(body) + 8);
            if (ReadBytes(stream, block.data(), block.size()) != block.size())
                return E_ACCESSDENIED;
            // The block lies outside the size of its record and has to be charged to the budget
            // separately.
            used += LONGLONG(block.size());
            TStreamMemory memory(block.data(), LONGLONG(block.size()));
            memory.SeekFromBegin(0);
            const int32_t index = BrushTable::Instance().Register(TBrushFactory::Create(&memory));
            // A brush that could not be registered leaves the property unset and the index
            // unmapped.
            if (index > 0) {
                glyph->SetInt(tag, index);
                ctx.brushes[oldIndex] = index;
            }
        } else if (type == kPropString && length > 0) {
            const uint8_t* text = record.data() + 20;
            // The stored length may include a terminator, so the test for UTF-8 stops at the first
            // zero byte. Text that passes is stored with its original length; converted text has a
            // new length and goes through SetString.
            const size_t textLength = strnlen(reinterpret_cast<const char*>(text), size_t(length));
            if (IsUtf8(text, textLength)) {
                glyph->SetProperty(tag, type, length, text, nullptr);
            } else {
                const std::string converted = ToUtf8(text, textLength);
                glyph->SetString(tag, converted.c_str());
            }
        } else {
            glyph->SetProperty(tag, type, length, record.data() + 20, nullptr);
        }
    }
}

// Reads objects into the container until the list end and calls itself for composites. Glyphs
// added before a failure remain in the container, so the caller has to deal with a partly filled
// target.
HRESULT ReadGlyphObjects(ReadContext& ctx, CFile* stream, GlyphComposite* container, int depth)
{
    // Nesting deeper than any page holds is damage, not a document.
    if (depth > 256)
        return E_ACCESSDENIED;
    const LONGLONG remaining = Remaining(stream);
    LONGLONG used = 0;
    HRESULT result = S_OK;
    for (;;) {
        uint8_t head[kGlyphObjectRecordLimit];
        if (ReadBytes(stream, head, 4) != 4)
            return E_ACCESSDENIED;
        const int32_t size = LeInt(head);
        // The upper limit keeps the record within the fixed buffer; the lower one covers the size
        // and the tag.
        if (size < 8 || size >= kGlyphObjectRecordLimit || size > remaining - used)
            return E_ACCESSDENIED;
        if (ReadBytes(stream, head + 4, size_t(size) - 4) != UINT(size - 4))
            return E_ACCESSDENIED;
        used += size;
        const int32_t tag = LeInt(head + 4);
        if (tag == kListEnd)
            return result;
        // An unknown tag gives no glyph, and the loop goes on with whatever record comes next.
        std::unique_ptr<Glyph> glyph = CreateGlyphOfType(tag);
        // The counter sits in the shared context, so the limit covers the whole tree. With a limit
        // of 2 the third glyph ends the reading, and 0 means no limit.
        if (glyph && ctx.options.mostGlyphs > 0 && ++ctx.glyphs > ctx.options.mostGlyphs)
            return E_ACCESSDENIED;
        if (glyph) {
            const ULONGLONG before = stream->GetPosition();
            ctx.unreadableGlyph = false;
            if (FAILED(ReadGlyphProperties(ctx, stream, glyph.get())))
                return E_ACCESSDENIED;
            // A glyph whose picture does not decode is left out rather than
            // shown as a black box; a material glyph has no children to read.
            Glyph* added = nullptr;
            // The flag is raised just when the caller passed a counter, so the pointer is not null
            // here. The glyph, still held by the unique_ptr, is destroyed along with the materials
            // it had received.
            if (ctx.unreadableGlyph)
                ++*ctx.options.unreadablePictures;
            else
                added = container->AddChild(glyph.release());
            // Ownership has moved to the container, so the pointer AddChild returned is used from
            // here on.
            if (GlyphComposite* child = added ? added->AsComposite() : nullptr) {
                result = ReadGlyphObjects(ctx, stream, child, depth + 1);
                if (FAILED(result))
                    return result;
            }
            // Measured by position, which covers the properties, brush blocks and nested children
            // in one step.
            used += LONGLONG(stream->GetPosition() - before);
        }
        if (ctx.options.progress)
            ctx.options.progress(0, 1, ctx.options.callbackData);
    }
}

const GlyphStreamOptions& OptionsOrDefault(const GlyphStreamOptions* options)
{
    // Static, because the contexts keep a reference to the options for as long as they live.
    static const GlyphStreamOptions kNone;
    return options ? *options : kNone;
}

} // namespace

// Writes a header, the glyphs that share the first one's parent, and a list end. No root
// properties come before the objects, and ReadGlyphStream uses this to tell a selection from a
// document.
HRESULT WriteGlyphSelection(CFile* stream, const GlyphList& glyphs, const GlyphStreamOptions* options)
{
    if (!stream)
        return E_INVALIDARG;
    WriteContext ctx { OptionsOrDefault(options), {}, {} };
    HRESULT result = WriteGlyphChunk(stream, kHeader);
    const Glyph* parent = glyphs.GetCommonParent();
    for (Glyph* glyph : glyphs) {
        if (FAILED(result))
            return result;
        if (glyph->GetParent() != parent)
            continue;
        result = WriteGlyphObject(ctx, stream, glyph);
        if (SUCCEEDED(result) && glyph->AsComposite())
            result = WriteGlyphChildren(ctx, stream, glyph->AsComposite());
    }
    return FAILED(result) ? result : WriteGlyphChunk(stream, kListEnd);
}

HRESULT WriteGlyphDocument(CFile* stream, GlyphComposite* root, const GlyphStreamOptions* options)
{
    if (!stream || !root)
        return E_INVALIDARG;
    // The root's type is not written: its properties follow the header directly, and on reading
    // they land on the target itself.
    WriteContext ctx { OptionsOrDefault(options), {}, {} };
    // Bit 0 of the flags suppresses the recalculation here and after reading. Otherwise the whole
    // tree is brought up to date first, so that derived values are current when stored.
    if (!(ctx.options.flags & 1))
        root->Recalc(true);
    HRESULT result = WriteGlyphChunk(stream, kHeader);
    if (SUCCEEDED(result))
        result = WriteGlyphProperties(ctx, stream, root);
    return FAILED(result) ? result : WriteGlyphChildren(ctx, stream, root);
}

HRESULT ReadGlyphStream(CFile* stream, GlyphComposite* target, const GlyphStreamOptions* options)
{
    if (!stream || !target)
        return E_INVALIDARG;
    ReadContext ctx { OptionsOrDefault(options), {}, {}, 0 };
    uint8_t head[12];
    if (ReadBytes(stream, head, 12) != 12 || LeInt(head + 4) != kHeader)
        return E_ACCESSDENIED;
    const int32_t headerSize = LeInt(head);
    if (headerSize < 12 || headerSize - 12 > Remaining(stream))
        return E_ACCESSDENIED;
    // A header may be longer than the 12 bytes known here, and the surplus is skipped: a size of
    // 20 moves on by 8.
    stream->Seek(headerSize - 12, CFile::current);
    if (ReadBytes(stream, head, 12) != 12)
        return E_ACCESSDENIED;
    stream->Seek(-12, CFile::current);
    // The chunk after the header is looked at and then put back. If its tag makes a glyph, the
    // objects start at once; otherwise these are the root properties of a document. The glyph made
    // for this test is thrown away.
    if (!CreateGlyphOfType(LeInt(head + 4))) {
        HRESULT result = ReadGlyphProperties(ctx, stream, target);
        if (FAILED(result))
            return result;
    }
    HRESULT result = ReadGlyphObjects(ctx, stream, target, 0);
    if (SUCCEEDED(result) && !(ctx.options.flags & 1))
        target->Recalc(true);
    return result;
}

UINT GlyphClipboardFormat()
{
    // Windows answers the same number for the same name in every process of the session, which is
    // how separate programs share the format. It is asked for once.
    static const UINT format = RegisterClipboardFormat("Tagsmith Glyph Format");
    return format;
}

bool CopyGlyphsToClipboard(HWND owner, const GlyphList& glyphs)
{
    CSharedFile file;
    // The stream is finished before the clipboard is opened, so a failed write leaves the previous
    // contents in place.
    if (FAILED(WriteGlyphSelection(&file, glyphs)))
        return false;
    if (!OpenClipboard(owner))
        return false;
    EmptyClipboard();
    HGLOBAL block = file.Detach();
    // After success the system owns the memory block, and it must not be freed here; after a
    // failure it is still ours.
    const bool ok = SetClipboardData(GlyphClipboardFormat(), block) != nullptr;
    if (!ok)
        GlobalFree(block);
    CloseClipboard();
    return ok;
}

HRESULT PasteGlyphsFromClipboard(HWND owner, GlyphComposite* target, int32_t* unreadable)
{
    int32_t leftOut = 0;
    if (!target)
        return E_INVALIDARG;
    if (!OpenClipboard(owner))
        return E_FAIL;
    // Remains the answer when the clipboard holds nothing in this format, which callers can tell
    // from a failure.
    HRESULT result = S_FALSE;
    if (HANDLE block = GetClipboardData(GlyphClipboardFormat())) {
        const SIZE_T size = GlobalSize(block);
        const void* bytes = GlobalLock(block);
        // A private copy allows the block to be unlocked before parsing. If locking fails, both
        // iterators are null and the copy is empty. GlobalSize may exceed what was written, which
        // does no harm because the reader stops at the list end.
        std::vector<uint8_t> copy(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + (bytes ? size : 0));
        GlobalUnlock(block);
        // The memory file works directly on the vector, so `copy` has to outlive it.
        CMemFile file(copy.data(), UINT(copy.size()));
        GlyphStreamOptions options;
        options.mostGlyphs = kMostPastedGlyphs;
        // Passing the counter is what switches on the decoding check, so glyphs with undecodable
        // pictures are left out and counted.
        options.unreadablePictures = &leftOut;
        result = ReadGlyphStream(&file, target, &options);
    }
    CloseClipboard();
    if (unreadable)
        *unreadable = leftOut;
    return result;
}

} // namespace lum::editor
