/*
 * Carries out the edits that change, move, turn, scale and align glyphs. A Do reads the current
 * properties, works out new ones and writes them through m_recorder; the geometry commands then
 * mark the photo page with the same recorder, so the mark is undone together with the edit, and
 * SetUndone(false) closes the run. PX and PY hold a glyph's centre, PW and PH its size and PA its
 * angle in tenths of a degree. Plain sums are made in 64 bits and cut back by Wrap, while turned
 * or scaled values go through RoundNearestEven.
 */
#include "editor/PropertyCommands.h"

#include "editor/Glyph.h"
#include "editor/GlyphComposite.h"
#include "editor/GlyphPage.h"
#include "env/Rotation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lum::editor {

namespace {

// Keeps the low 32 bits, so a sum that leaves the range wraps round instead of overflowing a
// signed 32-bit addition: 2147483647 + 1 becomes -2147483648.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(value); }

} // namespace

int32_t RoundNearestEven(double value)
{
    // NaN fails every comparison below and would reach the cast, where converting it is undefined.
    if (std::isnan(value))
        return 0;
    double floor = std::floor(value);
    double diff = value - floor;
    double rounded = floor;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0.0))
        rounded = floor + 1.0;
    // The limits are tested before the cast, because converting a double outside the 32-bit range
    // is undefined. Infinities end here too.
    if (rounded >= 2147483647.0)
        return INT32_MAX;
    if (rounded <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(rounded);
}

ChangePropertyCommand::ChangePropertyCommand(const GlyphList& targets, int32_t tag, int32_t type, const void* data, int32_t size)
    : EditCommand(targets), m_tag(tag), m_type(type)
{
    // The bytes are copied, so the caller's buffer may go away after construction. Null data or a
    // size of zero or less leaves the value empty.
    if (data && size > 0)
        m_value.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
}

bool ChangePropertyCommand::Do()
{
    for (Glyph* target : m_targets) {
        if (!target)
            continue;
        int32_t type = 0;
        if (!target->GetProperty(m_tag, &type, nullptr, nullptr) || type != m_type)
            continue;
        target->SetProperty(m_tag, m_type, static_cast<int32_t>(m_value.size()), m_value.data(), &m_recorder);
    }
    SetUndone(false);
    // The answer is true even if no target had a matching property.
    return true;
}

// Passing the address of the parameter works because the base constructor copies its four bytes at
// once.
HidePhotoObjectCommand::HidePhotoObjectCommand(const GlyphList& glyphs, int32_t value, const GlyphList& selection)
    : ChangePropertyCommand(glyphs, tag::Hidden, kPropInt, &value, 4), m_selection(selection)
{
}

PhotoPageCommand::PhotoPageCommand(const GlyphList& targets) : EditCommand(targets), m_photoPage(FindPhotoObjectPage(targets)) { }

void PhotoPageCommand::MarkPhotoPage()
{
    // A null page means there is nothing to mark.
    if (m_photoPage)
        m_photoPage->SetBool(tag::PhotoObjectChanged, true, &m_recorder);
}

MoveCommand::MoveCommand(const GlyphList& targets, int32_t dx, int32_t dy) : PhotoPageCommand(targets), m_dx(dx), m_dy(dy) { }

bool MoveCommand::Do()
{
    // Only the listed glyphs are written here; unlike AlignCommand, this loop does not gather a
    // container's descendants.
    for (Glyph* g : m_targets) {
        if (!g)
            continue;
        g->SetInt(tag::PX, Wrap(int64_t { g->GetInt(tag::PX) } + m_dx), &m_recorder);
        g->SetInt(tag::PY, Wrap(int64_t { g->GetInt(tag::PY) } + m_dy), &m_recorder);
    }
    MarkPhotoPage();
    SetUndone(false);
    return true;
}

RotateCommand::RotateCommand(const GlyphList& targets, int32_t cx, int32_t cy, int32_t angle)
    : PhotoPageCommand(targets), m_cx(cx), m_cy(cy), m_angle(angle)
{
}

bool RotateCommand::Do()
{
    // The factor is pi / 1800, since angles are in tenths of a degree: 900 becomes pi / 2.
    double radians = m_angle * 0.0017453292519943279;
    double s = std::sin(radians);
    double c = std::cos(radians);
    for (Glyph* g : m_targets) {
        if (!g)
            continue;
        // Both offsets are read before either coordinate is written, so the new PX cannot leak
        // into the sum for PY.
        double dx = double(g->GetInt(tag::PX)) - m_cx;
        double dy = double(g->GetInt(tag::PY)) - m_cy;
        // With an angle of 900, a centre 100 to the right of (cx, cy), offset (100, 0), moves to
        // offset (0, -100).
        g->SetInt(tag::PX, RoundNearestEven(dx * c + dy * s + m_cx), &m_recorder);
        g->SetInt(tag::PY, RoundNearestEven(dy * c - dx * s + m_cy), &m_recorder);
        // The remainder keeps the sign of the sum: a negative angle stays negative.
        g->SetInt(tag::PA, Wrap((int64_t { g->GetInt(tag::PA) } + m_angle) % 3600), &m_recorder);
    }
    MarkPhotoPage();
    SetUndone(false);
    return true;
}

ScaleCommand::ScaleCommand(const GlyphList& targets, const RECT& oldBox, const RECT& newBox, int32_t angle)
    : PhotoPageCommand(targets), m_old(oldBox), m_new(newBox), m_angle(angle)
{
}

bool ScaleCommand::Do()
{
    int64_t ow = int64_t { m_old.right } - m_old.left;
    int64_t oh = int64_t { m_old.bottom } - m_old.top;
    int64_t nw = int64_t { m_new.right } - m_new.left;
    int64_t nh = int64_t { m_new.bottom } - m_new.top;
    // Nothing maps a box without width or height to another one.
    if (ow == 0 || oh == 0)
        return false;
    float sx = static_cast<float>(double(nw) / double(ow));
    float sy = static_cast<float>(double(nh) / double(oh));
    int32_t oldCx = Wrap(m_old.left + ow / 2);
    int32_t oldCy = Wrap(m_old.top + oh / 2);
    int32_t newCx = Wrap(m_new.left + nw / 2);
    int32_t newCy = Wrap(m_new.top + nh / 2);
    // Whole turns are dropped and the sign is kept, so the angle can be negated below without
    // overflow.
    int32_t angle = m_angle % 3600;

    for (Glyph* g : m_targets) {
        if (!g)
            continue;
        // The centre is taken relative to the old box, turned back by the box's angle, scaled
        // along the box's own axes, turned forward again and placed about the new centre. With
        // angle 0, a box from 0 to 100 mapped to 0 to 200 and PX 75, the offset 25 becomes 50 and
        // PX becomes 150.
        POINT p { Wrap(int64_t { g->GetInt(tag::PX) } - oldCx), Wrap(int64_t { g->GetInt(tag::PY) } - oldCy) };
        RotatePoint(&p, 0, 0, -angle);
        POINT q { RoundNearestEven(static_cast<float>(p.x * sx)), RoundNearestEven(static_cast<float>(p.y * sy)) };
        RotatePoint(&q, 0, 0, angle);
        g->SetInt(tag::PX, Wrap(int64_t { newCx } + q.x), &m_recorder);
        g->SetInt(tag::PY, Wrap(int64_t { newCy } + q.y), &m_recorder);
        // Sizes scale along the box's axes without any turning, and the lower bound of 1 keeps a
        // glyph from shrinking to nothing.
        g->SetInt(tag::PW, std::max(1, RoundNearestEven(static_cast<float>(g->GetInt(tag::PW) * sx))), &m_recorder);
        g->SetInt(tag::PH, std::max(1, RoundNearestEven(static_cast<float>(g->GetInt(tag::PH) * sy))), &m_recorder);
    }
    MarkPhotoPage();
    SetUndone(false);
    return true;
}

AlignCommand::AlignCommand(const GlyphList& targets, int32_t mode) : PhotoPageCommand(targets), m_working(targets), m_mode(mode)
{
    // Only this working copy is cut down to siblings; the base class keeps the full target list.
    KeepSiblingsInList(m_working);
}

bool AlignCommand::Do()
{
    // One glyph has nothing to line up with, and the spacing modes divide by n - 1, which must not
    // be zero.
    if (m_working.GetCount() < 2)
        return false;
    auto& items = m_working.Items();
    // Spacing needs the items in order of their centres, so that front and back are the outer two.
    // The sort is stable, so glyphs with equal centres keep their order.
    if (m_mode == kAlignHEqual)
        std::stable_sort(items.begin(), items.end(), [](Glyph* a, Glyph* b) { return a->GetInt(tag::PX) < b->GetInt(tag::PX); });
    else if (m_mode == kAlignVEqual)
        std::stable_sort(items.begin(), items.end(), [](Glyph* a, Glyph* b) { return a->GetInt(tag::PY) < b->GetInt(tag::PY); });

    RECT u {};
    // The common bounds, largest sizes and outer items are measured before the loop writes
    // anything, so every item is placed against the starting layout.
    m_working.GetBounds(&u);
    int32_t maxW = INT32_MIN;
    int32_t maxH = INT32_MIN;
    for (Glyph* g : items) {
        maxW = std::max(maxW, g->GetInt(tag::PW));
        maxH = std::max(maxH, g->GetInt(tag::PH));
    }
    RECT f {}, l {};
    items.front()->GetBounds(&f);
    items.back()->GetBounds(&l);
    int32_t n = static_cast<int32_t>(items.size());
    int32_t fw = Wrap(int64_t { f.right } - f.left), lw = Wrap(int64_t { l.right } - l.left);
    int32_t fh = Wrap(int64_t { f.bottom } - f.top), lh = Wrap(int64_t { l.bottom } - l.top);

    for (int32_t i = 0; i < n; ++i) {
        Glyph* g = items[i];
        RECT r {};
        g->GetBounds(&r);
        int32_t px = g->GetInt(tag::PX);
        int32_t py = g->GetInt(tag::PY);
        int32_t dx = 0, dy = 0;
        switch (m_mode) {
        // Edge modes compare bounds, while the centre modes compare PX and PY. With u.left 10 and
        // r.left 35, dx is -25.
        case kAlignLeft: dx = Wrap(int64_t { u.left } - r.left); break;
        case kAlignRight: dx = Wrap(int64_t { u.right } - r.right); break;
        case kAlignTop: dy = Wrap(int64_t { u.top } - r.top); break;
        case kAlignBottom: dy = Wrap(int64_t { u.bottom } - r.bottom); break;
        case kAlignHCenter: dx = Wrap((int64_t { u.left } + u.right) / 2 - px); break;
        case kAlignVCenter: dy = Wrap((int64_t { u.top } + u.bottom) / 2 - py); break;
        case kAlignSameWidth: g->SetInt(tag::PW, maxW, &m_recorder); break;
        case kAlignSameHeight: g->SetInt(tag::PH, maxH, &m_recorder); break;
        case kAlignHEqual: {
            // The products are 32-bit, as the stored layouts were computed.
            int32_t span = Wrap(int64_t { u.right } - u.left - fw / 2 - lw / 2);
            // Multiplying by i before dividing lets the last item take the whole span with no
            // remainder lost. For bounds 0 to 500, three items and outer widths of 100, the span
            // is 400, the steps are 0, 200 and 400, and the centres land on 50, 250 and 450.
            int32_t step = Wrap(int64_t { span } * i) / (n - 1);
            dx = Wrap(int64_t { u.left } + fw / 2 + step - px);
            break;
        }
        case kAlignVEqual: {
            int32_t span = Wrap(int64_t { u.bottom } - u.top - fh / 2 - lh / 2);
            int32_t step = Wrap(int64_t { span } * i) / (n - 1);
            dy = Wrap(int64_t { u.top } + fh / 2 + step - py);
            break;
        }
        default: break;
        }
        // The same-size modes have already written their value and leave both offsets at zero, as
        // does an unknown mode.
        if (dx == 0 && dy == 0)
            continue;
        // The offset is worked out once, from the item itself, and then given to its descendants
        // too, so a container's inner layout is kept.
        GlyphList moving { g };
        if (GlyphComposite* container = AsContainer(g))
            container->CollectChildren(moving, true);
        for (Glyph* m : moving) {
            if (dx != 0)
                m->SetInt(tag::PX, Wrap(int64_t { m->GetInt(tag::PX) } + dx), &m_recorder);
            if (dy != 0)
                m->SetInt(tag::PY, Wrap(int64_t { m->GetInt(tag::PY) } + dy), &m_recorder);
        }
    }
    MarkPhotoPage();
    SetUndone(false);
    return true;
}

} // namespace lum::editor
