// Pixel operations on TImage pictures: depth conversion, blur, smooth resizing,
// rotations, colour key to transparency, and blending by the fourth byte.
#pragma once

#include "duzo_image.h"

class TEffectImage {
public:
    // In place: to 24 or 32 bits (from any format), or 8 (grey). FALSE when the
    // picture is not valid or the depth is not one of those.
    static BOOL ConvertDepth(TImage* image, int bitCount);
    // In place: a 3 x 3 smoothing ([1 2 1] both ways) of 8-bit grey, 24 and 32
    // bit pictures; other formats are first converted to 24 bits.
    static BOOL Blur3x3(TImage* image);
    // Smooth scaling: area averaging where a side shrinks, bilinear where it
    // grows. Into `destination`'s size and format (made valid beforehand), or in
    // place to width x height (each at least 1).
    static BOOL Resize(TImage* destination, const TImage* source);
    static BOOL Resize(TImage* image, LONG width, LONG height);
    // The same smooth scaling of the area `from` of a 24 or 32-bit picture
    // (picture rows: top 0) into width x height pixels of 32 bits at `bits`,
    // top row first, rows `stride` bytes apart, the fourth byte 255: a picture
    // shown at another size made straight into a kept section, without a
    // picture in between. FALSE for other formats or an empty area.
    static BOOL ResizeToRgb32(const TImage& source, const RECT& from, BYTE* bits, LONG stride, LONG width, LONG height);

    // In place; quarter turns keep the picture's format (4- and 1-bit
    // pictures come back as 8-bit ones with the same palette).
    static BOOL RotateLeft90(TImage* image);   // counter-clockwise
    static BOOL RotateRight90(TImage* image);  // clockwise
    static BOOL RotateRight180(TImage* image);
    // The turn or mirror that an Exif orientation code asks for to show the
    // picture upright: 1 none, 2 mirror left-right, 3 half turn, 4 mirror
    // top-bottom, 5 transpose, 6 clockwise, 7 transverse, 8 counter-clockwise.
    static BOOL Rotate(TImage* image, int orientation);

    // An indexed picture becomes 32 bits with fourth byte 255 where the pixel is
    // the key index (key -1: the "color_key" attribute) and 0 elsewhere; the
    // attribute is removed. FALSE without a key or for other formats.
    static BOOL ConvertIndexToAlpha(TImage* image, int key = -1);
    // Whether two pictures show the same photo: the same proportions and a mean
    // difference per channel of at most `tolerance` once both are reduced to one
    // small size (a re-encoded or reduced copy still matches).
    static BOOL CheckIdentification(const TImage* a, const TImage* b, int tolerance);
};

// A picture with a region of interest, in the stored-row coordinates of the
// bottom-up layout (y = 0 is the bottom row).
class TIplImage {
public:
    // Interpolation codes.
    static constexpr int kNearest = 0;
    static constexpr int kLinear = 1;
    static constexpr int kCubic = 2;
    static constexpr int kSuper = 3;   // area averaging
    static constexpr int kSmoothEdge = 16;

    TIplImage(TImage* image) : m_image(image) { } // NOLINT: converts implicitly on purpose
    void SetROI(LONG x, LONG y, LONG width, LONG height);
    void ResetROI() { m_hasRoi = false; }
    TImage* GetImage() const { return m_image; }
    // The region of interest clipped to the picture (the whole picture without one).
    RECT GetRect() const;

    // Scales the source region into the destination region. Interpolation:
    // nearest, else smooth (area averaging when shrinking; linear or cubic when
    // growing). Both pictures must share their bytes per pixel (8, 24 or 32 bits).
    static BOOL Resize(const TIplImage& source, const TIplImage& destination, int interpolation);
    // Area-averaged reduction into the destination region. A destination that is
    // not yet valid is made at half the source size in the source's format.
    static BOOL Shrink(const TIplImage& source, const TIplImage& destination, int interpolation);
    // Maps the source region onto a quadrilateral of the destination, in stored-row
    // coordinates of both: the source region's corners (left, bottom row),
    // (right, bottom row), (right, top row), (left, top row) in stored-row terms,
    // that is (left, rect.top), (right, rect.top), (right, rect.bottom), (left,
    // rect.bottom), land on quadrilateral points 0, 1, 2, 3. Only destination
    // pixels whose centre lies inside both the quadrilateral and the destination
    // region are written. Interpolation: kNearest, else bilinear. Sources of 24
    // or 32 bits into destinations of 24 or 32 bits; a 32-bit destination's
    // fourth byte takes the source's, or 0 (shown) from a 24-bit source.
    static BOOL Bilinear(const TIplImage& source, const TIplImage& destination, const double quadrilateral[4][2],
                         int interpolation);

private:
    TImage* m_image { nullptr };
    bool m_hasRoi { false };
    RECT m_roi {};
};

class TAlphaBlend {
public:
    // Blends source (x, y from the top) over destination (x, y from the top) over
    // width x height, clipped to both. A 32-bit source blends by its fourth byte
    // (0 shows the source, 255 keeps the destination), scaled by `opacity`
    // (255 full, 0 none); a 24-bit source blends by opacity alone. A 32-bit
    // destination keeps, in its fourth byte, what remains uncovered.
    static BOOL BltAlpha(TImage* destination, LONG x, LONG y, LONG width, LONG height,
                         const TImage* source, LONG sourceX, LONG sourceY, int opacity = 255);
    // The 32-bit source scaled to width x height, turned by `turn` (4096 a full
    // turn, counter-clockwise on the screen) about its centre placed at (centerX,
    // centerY) counted from the top, and blended by its fourth byte, smoothly
    // sampled; only pixels inside `clip` (counted from the top; null: all) change.
    static BOOL BltAlpha(TImage* destination, LONG centerX, LONG centerY, LONG width, LONG height, int turn,
                         const TImage* source, const RECT* clip = nullptr);
};
