// Photo frames: what draws a photo into its glyph's turned box. The plain frame
// (code 0) shows the photo alone, fitted into the box or covering it; the
// framing styles and the frames of the suite's frame library derive from it.
#pragma once

#include "wintypes.h"

#include <cstdint>
#include <memory>

class TImage;

namespace lum::editor {

class CanvasMapper;

class PhotoFrame {
public:
    // The built-in styles the frame picker lists before the library's frames.
    static constexpr int32_t kBuiltInStyles = 7;

    virtual ~PhotoFrame() = default;
    // 0 gives the plain frame; -1 and codes no frame answers give null.
    static std::unique_ptr<PhotoFrame> Create(int32_t code);
    // The library's frame count + the seven built-in styles.
    static int32_t GetStyleCount();
    // The code of style `index`; 0 for an unknown or negative index.
    static int32_t GetStyleCode(int32_t index);

    virtual int32_t GetType() const { return 0; }
    // Draws the image (its `crop` in image pixels counted from the top, null for
    // all of it) into the box of w x h page units centred on (cx, cy) and turned
    // by `angle`; `fill` makes the photo cover the box, else it fits inside.
    virtual void Draw(CanvasMapper* canvas, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t angle,
        const TImage* image, const RECT* crop, bool fill);
    void SetColor(uint32_t color) { m_color = color; }
    uint32_t GetColor() const { return m_color; }

private:
    uint32_t m_color { 0 };
};

} // namespace lum::editor
