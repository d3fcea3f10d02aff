/*
 * Creates solid, texture and gradation brushes in the shared BrushTable and reads their main
 * properties back. The Register functions return the table's index, or 0 when a texture or
 * gradation cannot be made, and ReadBrush takes such an index and answers 0 with default facts.
 */
#include "palettes/PaletteBrushes.h"

#include "editor/BrushTable.h"

#include "duzo_brush.h"
#include "duzo_effect.h"
#include "duzo_image.h"

namespace lum::palettes {

int32_t RegisterSolidBrush(uint32_t rgba) { return editor::BrushTable::Instance().Register(new TBrushSolid(DWORD(rgba))); }

int32_t RegisterTextureBrush(const std::string& path)
{
    if (path.empty())
        return 0;
    TImage image;
    image.SetNoHandleMode(1);
    if (image.Open(path.c_str(), DUZO_OPEN_PATH, -1, 0) < 0)
        return 0;
    const int decoded = image.GetImage(0);
    // Closed before the result is checked, so a failed decode does not leave the file open.
    image.Close();
    if (decoded < 0 || !image.IsValid())
        return 0;
    // Pictures with fewer than 24 bits per pixel are converted, an 8-bit one for example; 24 and
    // 32 bits stay as they are.
    if (image.GetBitCount() < 24 && !TEffectImage::ConvertDepth(&image, 24))
        return 0;
    auto* brush = new TBrushTexture;
    if (!brush->SetTextureImage(&image)) {
        // The brush is not registered yet, so it has to be freed here.
        delete brush;
        return 0;
    }
    return editor::BrushTable::Instance().Register(brush);
}

int32_t RegisterGradationBrush(int32_t kind, uint32_t start, uint32_t end)
{
    const TColorGradation steps(TColor(DWORD(start)), TColor(DWORD(end)), 32);
    TBrush* brush = nullptr;
    switch (kind) {
    case 3: brush = new TBrushCircularGradation(steps); break;
    case 5: brush = new TBrushTopDownGradation(steps); break;
    case 6: brush = new TBrushLeftRightGradation(steps); break;
    // Leaves before Register, so an unknown kind never puts a null brush into the table.
    default: return 0;
    }
    return editor::BrushTable::Instance().Register(brush);
}

BrushFacts ReadBrush(int32_t index)
{
    BrushFacts facts;
    const TBrush* brush = index > 0 ? editor::BrushTable::Instance().GetBrush(index) : nullptr;
    if (!brush)
        return facts;
    facts.kind = brush->GetType();
    if (const auto* solid = dynamic_cast<const TBrushSolid*>(brush)) {
        // A solid brush reports its colour at both ends, like a gradation without change.
        facts.first = facts.last = solid->GetColor().GetRGBA();
    } else if (const auto* gradation = dynamic_cast<const TBrushGradation*>(brush)) {
        const TColorGradation& steps = gradation->GetGradation();
        if (steps.GetStepCount() > 0) {
            facts.first = steps.GetColor(0).GetRGBA();
            // For the 32 steps made above, this reads step 31.
            facts.last = steps.GetColor(steps.GetStepCount() - 1).GetRGBA();
        }
    } else if (const auto* texture = dynamic_cast<const TBrushTexture*>(brush)) {
        if (const TImage* picture = texture->GetTextureImage(); picture && picture->GetFileName())
            facts.texture = picture->GetFileName();
    }
    return facts;
}

} // namespace lum::palettes
