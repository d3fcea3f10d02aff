// Whether two pictures show the same photo: both are reduced to one small
// size and compared by their mean difference per channel, so that a copy
// re-encoded or decoded at another size still counts as the same picture.
#include "duzo_effect.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr LONG kCompareSide = 64;

bool SmallCopy(const TImage& source, LONG width, LONG height, TImage* out)
{
    TImage copy(source);
    if (!TEffectImage::ConvertDepth(&copy, 24))
        return false;
    return out->Create(width, height, 24) && TEffectImage::Resize(out, &copy);
}

} // namespace

BOOL TEffectImage::CheckIdentification(const TImage* a, const TImage* b, int tolerance)
{
    if (!a || !b || !a->IsValid() || !b->IsValid())
        return FALSE;
    // Pictures of other proportions (a turned or trimmed copy) are not the same.
    const double ratioA = double(a->GetWidth()) / a->GetHeight(), ratioB = double(b->GetWidth()) / b->GetHeight();
    if (std::abs(ratioA - ratioB) > 0.02 * std::max(ratioA, ratioB))
        return FALSE;
    const LONG width = std::min<LONG>(kCompareSide, std::min(a->GetWidth(), b->GetWidth()));
    const LONG height = std::max<LONG>(1, width * a->GetHeight() / a->GetWidth());
    TImage smallA, smallB;
    if (!SmallCopy(*a, width, height, &smallA) || !SmallCopy(*b, width, height, &smallB))
        return FALSE;
    long long total = 0;
    for (LONG y = 0; y < height; ++y) {
        const BYTE* p = smallA.GetLine(y);
        const BYTE* q = smallB.GetLine(y);
        for (LONG i = 0; i < width * 3; ++i)
            total += std::abs(int(p[i]) - int(q[i]));
    }
    return total <= static_cast<long long>(tolerance) * width * height * 3 ? TRUE : FALSE;
}
