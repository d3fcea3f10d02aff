/*
 * Replays the recorded operations and works out their combined geometry without touching pixels.
 * ApplyExceptTrim passes one image through the operations in list order, while GetTrimRect and
 * GetRotation walk the same list to find the area and the turns. The size from SetImageSize must
 * be set first, as GetTrimRect starts from it.
 */
#include "adjust/ImageOperationList.h"

#include "adjust/ImageOperation.h"

#include <limits>
#include <utility>

namespace lum::adjust {

namespace {

// Null for a command that is not an ImageOperation; the callers must allow for that.
const ImageOperation* OperationAt(const ImageOperationList& list, size_t index)
{
    return dynamic_cast<const ImageOperation*>(list.GetCommand(index));
}

} // namespace

ImageOperationList::ImageOperationList()
    : UndoHistory(std::numeric_limits<uint64_t>::max())
{
}

void ImageOperationList::SetImageSize(int32_t width, int32_t height)
{
    m_width = width;
    m_height = height;
}

TImage* ImageOperationList::ApplyExceptTrim(TImage* image) const
{
    for (size_t i = 0; i < GetCount(); ++i) {
        auto* operation = dynamic_cast<ImageOperation*>(GetCommand(i));
        if (!operation || operation->GetKind() == ImageOperation::KindTrim)
            continue;
        // Ownership goes into the operation and comes back with TakeImage. The result of Do is not
        // looked at: after a failed step the next one carries on with whatever image is held.
        operation->SetImage(image);
        operation->Do();
        image = operation->TakeImage();
    }
    return image;
}

RECT ImageOperationList::MapRect(int32_t width, int32_t height, const RECT& rect, int32_t turns)
{
    const LONG w = width;
    const LONG h = height;
    switch (turns) {
    // In a 100 x 50 picture, the rectangle (10, 5, 30, 20) becomes (5, 70, 20, 90) in the turned
    // 50 x 100 one.
    case 1: return RECT { rect.top, w - rect.right, rect.bottom, w - rect.left };
    case 2: return RECT { w - rect.right, h - rect.bottom, w - rect.left, h - rect.top };
    case 3: return RECT { h - rect.bottom, rect.left, h - rect.top, rect.right };
    default: return rect;
    }
}

RECT ImageOperationList::GetTrimRect() const
{
    RECT rect { 0, 0, m_width, m_height };
    int32_t w = m_width;
    int32_t h = m_height;
    for (size_t i = 0; i < GetCount(); ++i) {
        const ImageOperation* operation = OperationAt(*this, i);
        if (!operation)
            continue;
        // A later trim replaces the area outright, so its corners count in the photo as turned up
        // to that point.
        if (const auto* trim = dynamic_cast<const ImageOperationTrim*>(operation)) {
            rect = RECT { trim->GetLeft(), trim->GetTop(), trim->GetRight(), trim->GetBottom() };
        } else if (const auto* rotate = dynamic_cast<const ImageOperationRotate*>(operation)) {
            rect = MapRect(w, h, rect, rotate->GetTurns());
            // An odd number of quarter turns exchanges the sides, and the next rotation must be
            // mapped with the new ones.
            if (rotate->GetTurns() % 2)
                std::swap(w, h);
        }
    }
    // A trim may have been recorded with its corners reversed; the answer has them in order.
    if (rect.left > rect.right)
        std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom)
        std::swap(rect.top, rect.bottom);
    return rect;
}

int32_t ImageOperationList::GetRotation() const
{
    int32_t turns = 0;
    for (size_t i = 0; i < GetCount(); ++i)
        if (const auto* rotate = dynamic_cast<const ImageOperationRotate*>(OperationAt(*this, i)))
            turns = (turns + rotate->GetTurns()) % 4;
    return turns;
}

bool ImageOperationList::IsRotateOnly() const
{
    for (size_t i = 0; i < GetCount(); ++i) {
        const ImageOperation* operation = OperationAt(*this, i);
        if (!operation || operation->GetKind() != ImageOperation::KindRotate)
            return false;
    }
    return true;
}

} // namespace lum::adjust
