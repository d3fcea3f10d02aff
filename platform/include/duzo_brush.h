// Brushes of the imaging library: a solid colour, a texture picture and three
// colour gradations. Brushes compare by what they paint, copy themselves, and
// store themselves into a stream from which TBrushFactory makes them again (the
// glyph clipboard format embeds them, so stored bytes are outside input).
//
// Colours are 32-bit values: the low 24 bits a colour reference (red in the
// lowest byte), the high byte the opacity (255 opaque).
#pragma once

#include "duzo_image.h"
#include "duzo_system.h"
#include "wintypes.h"

#include <memory>
#include <vector>

class TRegion;

class TColor {
public:
    TColor() = default;
    explicit TColor(DWORD rgba) : m_rgba(rgba) { }
    DWORD GetRGBA() const { return m_rgba; }
    bool operator==(const TColor& other) const { return m_rgba == other.m_rgba; }

private:
    DWORD m_rgba { 0xFF000000 };
};

// A run of colours: each segment appended blends linearly from the last colour
// to a new one in a number of steps.
class TColorGradation {
public:
    TColorGradation() = default;
    // `steps` colours from `from` to `to`, both ends included (at least 1).
    TColorGradation(TColor from, TColor to, int steps);
    // Adds `steps` colours after the last one, the final one being `to`.
    void Append(TColor to, int steps);
    int GetStepCount() const { return static_cast<int>(m_steps.size()); }
    // Step `index`, clamped into the run; opaque black for an empty gradation.
    TColor GetColor(int index) const;
    bool operator==(const TColorGradation& other) const { return m_steps == other.m_steps; }

private:
    friend class TBrushFactory;
    std::vector<DWORD> m_steps;
};

class TBrush {
public:
    // Kind numbers that stored brushes and the palettes carry.
    static constexpr int kSolid = 1;
    static constexpr int kCircularGradation = 3;
    static constexpr int kTexture = 4;
    static constexpr int kTopDownGradation = 5;
    static constexpr int kLeftRightGradation = 6;

    virtual ~TBrush() = default;
    virtual int GetType() const = 0;
    // Same kind and same paint (drawing placement of textures aside).
    virtual BOOL IsEqualBrush(const TBrush* other) const;
    virtual TBrush* Clone() const = 0;
    // Appends {kind, n} and n bytes of description; FALSE when the stream fails.
    BOOL Store(TStream* stream) const;
    // Paints the region (device pixels counted from the top) of a 24- or 32-bit
    // picture: flag 1 blends by the colour's opacity, flag 0 writes the colour
    // (and, in a 32-bit picture, 255 - opacity as the fourth byte).
    BOOL Fill(TImage* image, HRGN region, int flag) const;
    BOOL Fill(TImage* image, const TRegion& region, int flag) const;
    // The same through an 8-bit mask of the picture's size: a mask byte m gives
    // the pixel (255 - m) / 255 of the paint (0 full strength, 255 none).
    BOOL Fill(TImage* image, const TRegion& region, const TImage* mask, int flag) const;

    // A value carried with the brush for its user (the pen keeps its stroke's
    // centre offsets here).
    DWORD GetExtraType() const { return m_extraType; }
    void SetExtraType(DWORD value) { m_extraType = value; }

protected:
    TBrush() = default;
    TBrush(const TBrush&) = default;
    virtual void StoreBody(std::vector<BYTE>& out) const = 0;

private:
    DWORD m_extraType { 0 };
};

class TBrushSolid : public TBrush {
public:
    TBrushSolid() = default; // opaque black
    explicit TBrushSolid(TColor color) : m_color(color) { }
    explicit TBrushSolid(DWORD rgba) : m_color(rgba) { }
    int GetType() const override { return kSolid; }
    BOOL IsEqualBrush(const TBrush* other) const override;
    TBrush* Clone() const override { return new TBrushSolid(*this); }
    TColor GetColor() const { return m_color; }
    void SetColor(TColor color) { m_color = color; }

protected:
    void StoreBody(std::vector<BYTE>& out) const override;

private:
    TColor m_color;
};

// Paints a picture repeated. Origin, angle and ratio place the texture for one
// drawing and are not part of what the brush is.
class TBrushTexture : public TBrush {
public:
    TBrushTexture() = default;
    TBrushTexture(const TBrushTexture& other);
    int GetType() const override { return kTexture; }
    BOOL IsEqualBrush(const TBrush* other) const override;
    TBrush* Clone() const override { return new TBrushTexture(*this); }

    // Keeps a copy of the picture (with its file name); FALSE when it is not valid.
    BOOL SetTextureImage(const TImage* image);
    // Null until a picture is set.
    const TImage* GetTextureImage() const { return m_texture.get(); }

    void SetOrigin(POINT origin) { m_origin = origin; }
    POINT GetOrigin() const { return m_origin; }
    void SetAngle(int tenthsOfDegree) { m_angle = tenthsOfDegree; }
    int GetAngle() const { return m_angle; }
    void SetTextureRatio(float x, float y) { m_ratioX = x, m_ratioY = y; }
    float GetTextureRatioX() const { return m_ratioX; }
    float GetTextureRatioY() const { return m_ratioY; }

protected:
    void StoreBody(std::vector<BYTE>& out) const override;

private:
    std::unique_ptr<TImage> m_texture;
    POINT m_origin {};
    int m_angle { 0 };
    float m_ratioX { 1.0f };
    float m_ratioY { 1.0f };
};

class TBrushGradation : public TBrush {
public:
    BOOL IsEqualBrush(const TBrush* other) const override;
    const TColorGradation& GetGradation() const { return m_gradation; }
    void SetGradation(const TColorGradation& gradation) { m_gradation = gradation; }

protected:
    TBrushGradation() = default;
    explicit TBrushGradation(const TColorGradation& gradation) : m_gradation(gradation) { }
    void StoreBody(std::vector<BYTE>& out) const override;

private:
    TColorGradation m_gradation;
};

class TBrushCircularGradation : public TBrushGradation {
public:
    TBrushCircularGradation() = default;
    explicit TBrushCircularGradation(const TColorGradation& g) : TBrushGradation(g) { }
    int GetType() const override { return kCircularGradation; }
    TBrush* Clone() const override { return new TBrushCircularGradation(*this); }
};

class TBrushTopDownGradation : public TBrushGradation {
public:
    TBrushTopDownGradation() = default;
    explicit TBrushTopDownGradation(const TColorGradation& g) : TBrushGradation(g) { }
    int GetType() const override { return kTopDownGradation; }
    TBrush* Clone() const override { return new TBrushTopDownGradation(*this); }
};

class TBrushLeftRightGradation : public TBrushGradation {
public:
    TBrushLeftRightGradation() = default;
    explicit TBrushLeftRightGradation(const TColorGradation& g) : TBrushGradation(g) { }
    int GetType() const override { return kLeftRightGradation; }
    TBrush* Clone() const override { return new TBrushLeftRightGradation(*this); }
};

class TBrushFactory {
public:
    // Reads one stored brush from the stream's position: a new brush (the caller
    // deletes it), or nullptr when the bytes are short, damaged or of an unknown
    // kind. The stream is left after the block when its size could be read.
    static TBrush* Create(TStream* stream);
};
