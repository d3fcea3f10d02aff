#include "palettes/PaletteWnd.h"

std::unique_ptr<PaletteWnd> MakePropertyPalette(int type, bool isNew)
{
    (void)type;
    (void)isNew;
    return nullptr;
}
