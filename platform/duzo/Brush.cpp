/*
 * Holds the behaviour of the brush kinds apart from painting: comparing them, copying a texture,
 * writing them to a stream and reading them back. TBrush::Store writes a common head and has the
 * kind's StoreBody append the rest; TBrushFactory::Create reads the same layout, so a change to
 * one side must be made in the other. Words are stored low byte first. Colour gradations are built
 * here too, as a plain list of steps that the gradation brushes store colour by colour.
 */
#include "duzo_brush.h"

#include "duzo_effect.h"

#include <cstring>
#include <string>

namespace {

void PutWord(std::vector<BYTE>& out, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// Bounds-checked reading of a stored brush body: every read past the end
// fails, and a failed reader stays failed.
class BodyReader {
public:
    BodyReader(const BYTE* data, size_t size) : m_data(data), m_size(size) { }
    // A failed read leaves value as it was, so the caller has to test the result or rely on AtEnd
    // at the finish. m_pos does not pass m_size, so the subtraction can't wrap.
    bool Word(DWORD& value)
    {
        if (m_failed || m_size - m_pos < 4)
            return Fail();
        value = static_cast<DWORD>(m_data[m_pos]) | (static_cast<DWORD>(m_data[m_pos + 1]) << 8)
            | (static_cast<DWORD>(m_data[m_pos + 2]) << 16) | (static_cast<DWORD>(m_data[m_pos + 3]) << 24);
        m_pos += 4;
        return true;
    }
    const BYTE* Bytes(size_t count)
    {
        if (m_failed || m_size - m_pos < count) {
            Fail();
            return nullptr;
        }
        const BYTE* at = m_data + m_pos;
        m_pos += count;
        return at;
    }
    size_t Remaining() const { return m_failed ? 0 : m_size - m_pos; }
    bool AtEnd() const { return !m_failed && m_pos == m_size; }

private:
    bool Fail()
    {
        m_failed = true;
        return false;
    }
    const BYTE* m_data;
    size_t m_size;
    size_t m_pos { 0 };
    bool m_failed { false };
};

// Stored textures keep 8, 24 or 32 bits a pixel, rows top first without
// padding; an 8-bit one is preceded by its palette of 256 entries (a paper's
// grain is read by its bytes, so it must not come back as colours).
int StoredBytesPerPixel(int bitCount) { return bitCount == 32 ? 4 : bitCount == 8 ? 1 : 3; }
constexpr size_t kStoredPaletteBytes = 256 * sizeof(RGBQUAD);

bool SamePixels(const TImage& a, const TImage& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetBitCount() != b.GetBitCount()
        || a.GetPaletteCount() != b.GetPaletteCount())
        return false;
    if (a.GetPaletteCount() && std::memcmp(a.GetPalette(), b.GetPalette(), a.GetPaletteCount() * sizeof(RGBQUAD)))
        return false;
    // Compares the bytes that hold pixels and leaves out any line padding. Five pixels of 4 bits
    // take (20 + 7) / 8 = 3 bytes.
    size_t rowBytes = (static_cast<size_t>(a.GetWidth()) * a.GetBitCount() + 7) / 8;
    for (LONG y = 0; y < a.GetHeight(); ++y)
        if (std::memcmp(a.GetLine(y), b.GetLine(y), rowBytes))
            return false;
    return true;
}

} // namespace

// --- colours

TColorGradation::TColorGradation(TColor from, TColor to, int steps)
{
    // The start colour is itself a step, so Append gets one fewer: 5 steps are this one and 4
    // more. With steps of 1 or less it stays alone.
    m_steps.push_back(from.GetRGBA());
    Append(to, steps - 1);
}

// Goes from the last colour to the new one in equal parts, without repeating the last. Each of the
// four bytes moves by itself: from 0 to 200 in 4 steps gives 50, 100, 150, 200, so the final step
// is exactly the new colour. On an empty list the added steps all have that colour.
void TColorGradation::Append(TColor to, int steps)
{
    if (steps < 1)
        return;
    DWORD from = m_steps.empty() ? to.GetRGBA() : m_steps.back();
    for (int i = 1; i <= steps; ++i) {
        DWORD colour = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            int a = static_cast<int>((from >> shift) & 0xFF), b = static_cast<int>((to.GetRGBA() >> shift) & 0xFF);
            colour |= static_cast<DWORD>(a + (b - a) * i / steps) << shift;
        }
        m_steps.push_back(colour);
    }
}

// An index outside the list answers the nearest end, an empty list a default TColor.
TColor TColorGradation::GetColor(int index) const
{
    if (m_steps.empty())
        return TColor();
    if (index < 0)
        index = 0;
    if (index >= GetStepCount())
        index = GetStepCount() - 1;
    return TColor(m_steps[static_cast<size_t>(index)]);
}

// --- brushes

BOOL TBrush::IsEqualBrush(const TBrush* other) const
{
    // The overrides call this first: equal types are what make their static_cast valid.
    return other && other->GetType() == GetType() && other->m_extraType == m_extraType;
}

// Layout: kind, byte count, extra type, body. The count leaves out the 8 bytes of kind and count
// but includes the extra type, so a solid brush takes 16 bytes with a count of 8. It is put in as
// 0 and patched once the body's length is known.
BOOL TBrush::Store(TStream* stream) const
{
    if (!stream)
        return FALSE;
    std::vector<BYTE> block;
    PutWord(block, static_cast<DWORD>(GetType()));
    PutWord(block, 0);
    PutWord(block, m_extraType);
    StoreBody(block);
    if (block.size() - 8 > 0xFFFFFFFFu)
        return FALSE;
    DWORD count = static_cast<DWORD>(block.size() - 8);
    std::memcpy(block.data() + 4, &count, 4); // little-endian like every stored word here
    return stream->Write(block.data(), static_cast<LONGLONG>(block.size())) == static_cast<LONGLONG>(block.size());
}

BOOL TBrushSolid::IsEqualBrush(const TBrush* other) const
{
    return TBrush::IsEqualBrush(other) && static_cast<const TBrushSolid*>(other)->m_color == m_color;
}

void TBrushSolid::StoreBody(std::vector<BYTE>& out) const { PutWord(out, m_color.GetRGBA()); }

TBrushTexture::TBrushTexture(const TBrushTexture& other)
    : TBrush(other)
    , m_texture(other.m_texture ? std::make_unique<TImage>(*other.m_texture) : nullptr)
    , m_origin(other.m_origin)
    , m_angle(other.m_angle)
    , m_ratioX(other.m_ratioX)
    , m_ratioY(other.m_ratioY)
{
}

// Keeps a copy, so the caller's picture stays its own. A refused image leaves the present texture
// in place.
BOOL TBrushTexture::SetTextureImage(const TImage* image)
{
    if (!image || !image->IsValid())
        return FALSE;
    m_texture = std::make_unique<TImage>(*image);
    return TRUE;
}

// Two textures match by file name, palette and pixels; origin, angle and ratios are not compared.
// A brush without a picture equals another without one.
BOOL TBrushTexture::IsEqualBrush(const TBrush* other) const
{
    if (!TBrush::IsEqualBrush(other))
        return FALSE;
    const auto* texture = static_cast<const TBrushTexture*>(other);
    if (!m_texture || !texture->m_texture)
        return !m_texture && !texture->m_texture;
    return std::strcmp(m_texture->GetFileName(), texture->m_texture->GetFileName()) == 0
        && SamePixels(*m_texture, *texture->m_texture);
}

// Writes path length, path, width, height, bits, then the palette of an 8-bit picture and the
// rows. Origin, angle and ratios are not stored, so a brush read back has those its constructor
// gives it.
void TBrushTexture::StoreBody(std::vector<BYTE>& out) const
{
    std::string path = m_texture ? m_texture->GetFileName() : "";
    PutWord(out, static_cast<DWORD>(path.size()));
    out.insert(out.end(), path.begin(), path.end());
    if (!m_texture) {
        PutWord(out, 0), PutWord(out, 0), PutWord(out, 0);
        return;
    }
    const TImage* picture = m_texture.get();
    TImage converted;
    if (picture->GetBitCount() != 8 && picture->GetBitCount() != 24 && picture->GetBitCount() != 32) {
        converted = *picture;
        TEffectImage::ConvertDepth(&converted, 24);
        picture = &converted;
    }
    int bytesPerPixel = StoredBytesPerPixel(picture->GetBitCount());
    PutWord(out, static_cast<DWORD>(picture->GetWidth()));
    PutWord(out, static_cast<DWORD>(picture->GetHeight()));
    PutWord(out, static_cast<DWORD>(bytesPerPixel * 8));
    if (bytesPerPixel == 1) {
        RGBQUAD palette[256] {};
        picture->GetPalette(palette, 256);
        const BYTE* bytes = reinterpret_cast<const BYTE*>(palette);
        out.insert(out.end(), bytes, bytes + kStoredPaletteBytes);
    }
    size_t rowBytes = static_cast<size_t>(picture->GetWidth()) * bytesPerPixel;
    for (LONG y = 0; y < picture->GetHeight(); ++y)
        out.insert(out.end(), picture->GetLine(y), picture->GetLine(y) + rowBytes);
}

BOOL TBrushGradation::IsEqualBrush(const TBrush* other) const
{
    return TBrush::IsEqualBrush(other) && static_cast<const TBrushGradation*>(other)->m_gradation == m_gradation;
}

void TBrushGradation::StoreBody(std::vector<BYTE>& out) const
{
    PutWord(out, static_cast<DWORD>(m_gradation.GetStepCount()));
    for (int i = 0; i < m_gradation.GetStepCount(); ++i)
        PutWord(out, m_gradation.GetColor(i).GetRGBA());
}

// --- reading

TBrush* TBrushFactory::Create(TStream* stream)
{
    if (!stream)
        return nullptr;
    // From here on a null result can leave the stream part read; on success the caller owns the
    // new brush.
    BYTE head[8];
    if (stream->Read(head, 8) != 8)
        return nullptr;
    DWORD kind, count;
    std::memcpy(&kind, head, 4);
    std::memcpy(&count, head + 4, 4);
    // The size is checked against what the stream holds before anything is allocated.
    LONGLONG remaining = stream->GetLength() - stream->GetPosition();
    if (remaining < 0 || static_cast<LONGLONG>(count) > remaining)
        return nullptr;
    std::vector<BYTE> body(count);
    if (count && stream->Read(body.data(), count) != static_cast<LONGLONG>(count))
        return nullptr;

    BodyReader in(body.data(), body.size());
    DWORD extra;
    if (!in.Word(extra))
        return nullptr;
    std::unique_ptr<TBrush> brush;
    switch (kind) {
    case TBrush::kSolid: {
        DWORD colour;
        if (!in.Word(colour))
            return nullptr;
        brush = std::make_unique<TBrushSolid>(colour);
        break;
    }
    case TBrush::kCircularGradation:
    case TBrush::kTopDownGradation:
    case TBrush::kLeftRightGradation: {
        DWORD steps;
        // Limits steps to the words really there before resizing: 12 bytes left allow 3. The reads
        // below therefore can't run out.
        if (!in.Word(steps) || steps > in.Remaining() / 4)
            return nullptr;
        TColorGradation gradation;
        gradation.m_steps.resize(steps);
        for (DWORD& colour : gradation.m_steps)
            in.Word(colour);
        if (kind == TBrush::kCircularGradation)
            brush = std::make_unique<TBrushCircularGradation>(gradation);
        else if (kind == TBrush::kTopDownGradation)
            brush = std::make_unique<TBrushTopDownGradation>(gradation);
        else
            brush = std::make_unique<TBrushLeftRightGradation>(gradation);
        break;
    }
    case TBrush::kTexture: {
        DWORD pathLength, width, height, bits;
        if (!in.Word(pathLength) || pathLength > in.Remaining())
            return nullptr;
        const BYTE* path = in.Bytes(pathLength);
        if (!in.Word(width) || !in.Word(height) || !in.Word(bits))
            return nullptr;
        auto texture = std::make_unique<TBrushTexture>();
        // All three zero means a texture without a picture; if one is set, all must be valid.
        if (width || height || bits) {
            if (bits != 8 && bits != 24 && bits != 32)
                return nullptr;
            const size_t paletteBytes = bits == 8 ? kStoredPaletteBytes : 0;
            uint64_t pixels = static_cast<uint64_t>(width) * height;
            // The palette is tested before the subtraction and the pixel limit before the product,
            // as either could otherwise wrap. The size must match exactly: 10 by 4 pixels of 8
            // bits need 1024 + 40 = 1064 bytes left.
            if (!width || !height || pixels > static_cast<uint64_t>(TImage::kMaxPixels)
                || in.Remaining() < paletteBytes || pixels * (bits / 8) != in.Remaining() - paletteBytes)
                return nullptr;
            TImage picture;
            if (!picture.Create(static_cast<LONG>(width), static_cast<LONG>(height), static_cast<int>(bits)))
                return nullptr;
            if (paletteBytes) {
                RGBQUAD palette[256];
                std::memcpy(palette, in.Bytes(paletteBytes), paletteBytes);
                picture.SetPalette(palette, 256);
            }
            size_t rowBytes = static_cast<size_t>(width) * (bits / 8);
            for (LONG y = 0; y < static_cast<LONG>(height); ++y)
                std::memcpy(picture.GetLine(y), in.Bytes(rowBytes), rowBytes);
            picture.SetFileName(std::string(reinterpret_cast<const char*>(path), pathLength).c_str());
            texture->SetTextureImage(&picture);
        }
        brush = std::move(texture);
        break;
    }
    default:
        return nullptr;
    }
    // Bytes left over mean the body isn't what its kind says, and a failed read is caught here
    // too.
    if (!in.AtEnd())
        return nullptr;
    brush->SetExtraType(extra);
    return brush.release();
}
