/*
 * Turns raw mouse messages into one press, drag and release gesture for a drawing tool, and hands
 * change notices to observers. A press takes the mouse and stores its point; later moves and the
 * release shift the current point into the previous one before the tool's own hook runs. Outside a
 * gesture the point getters answer with the live cursor instead. An observer list delivers only
 * after SetChanged, and a window notifier turns a delivered record back into a window message.
 */
#include "editor_ui/DrawTool.h"

#include "editor_ui/PageLayout.h"

#include "editor/GlyphComposite.h"

#include "afxwin.h"
#include "user.h"

#include <algorithm>
#include <cstdlib>

namespace lum::editor {

HWND DrawTool::GetWindowHandle() const { return m_window ? m_window->GetSafeHwnd() : nullptr; }

bool DrawTool::Activate(bool active)
{
    // A tool let go in the middle of a gesture (the wheel, a scroll or a
    // resize ends a pen stroke) gives back the mouse its press took: the
    // window would otherwise keep it, and the next click anywhere would come
    // to it instead of to the button it was aimed at.
    const bool releaseMouse = m_pressed && GetWindowHandle() && ::GetCapture() == GetWindowHandle();
    m_active = active;
    // The press is cleared before the mouse is given back: ReleaseCapture sends WM_CAPTURECHANGED
    // at once, and a release started from that message must find no gesture to finish.
    m_pressed = false;
    if (releaseMouse)
        ::ReleaseCapture();
    m_drawn = false;
    return false;
}

bool DrawTool::ButtonDown(UINT flags, POINT point)
{
    if (!m_active || m_pressed)
        return false;
    // OnPress runs before the press and its point are stored, so during it the point getters still
    // answer with the live cursor; the hook has to use its own argument. Its result is only passed
    // on: the mouse is taken even when it is false.
    const bool result = OnPress(flags, point);
    if (HWND window = GetWindowHandle())
        ::SetCapture(window);
    m_pressed = true;
    m_start = m_current = m_previous = point;
    return result;
}

bool DrawTool::ButtonUp(UINT flags, POINT point)
{
    if (!m_active || !m_pressed)
        return false;
    AdjustPoint(flags, &point);
    m_previous = m_current;
    m_current = point;
    // The press flag stays set during OnRelease, so the hook can still read the start, previous
    // and final points of the gesture.
    const bool result = OnRelease(flags, point);
    if (GetWindowHandle() && ::GetCapture() == GetWindowHandle())
        ::ReleaseCapture();
    m_pressed = false;
    return result;
}

bool DrawTool::MouseMove(UINT flags, POINT point)
{
    if (!m_active || !m_pressed)
        return false;
    AdjustPoint(flags, &point);
    m_previous = m_current;
    m_current = point;
    return OnDrag(flags, point);
}

POINT DrawTool::GetCursorPagePoint() const
{
    POINT point {};
    ::GetCursorPos(&point);
    if (HWND window = GetWindowHandle())
        ::ScreenToClient(window, &point);
    if (PageView* page = GetPageView())
        page->WindowToPage(&point, 1);
    return point;
}

POINT DrawTool::GetStartPoint() const { return m_pressed ? m_start : GetCursorPagePoint(); }
POINT DrawTool::GetCurrentPoint() const { return m_pressed ? m_current : GetCursorPagePoint(); }
POINT DrawTool::GetPreviousPoint() const { return m_pressed ? m_previous : GetCursorPagePoint(); }

SIZE DrawTool::GetDragPixels() const
{
    // Both points are converted before they are subtracted, so the distance follows the zoom of
    // the view. Without a current page the result stays in the units of the points.
    POINT points[2] = { GetCurrentPoint(), GetStartPoint() };
    if (PageView* page = GetPageView())
        page->LogicalToView(points, 2);
    return SIZE { std::abs(points[0].x - points[1].x), std::abs(points[0].y - points[1].y) };
}

PageView* DrawTool::GetPageView() const { return m_layout ? m_layout->GetCurrentPage() : nullptr; }

GlyphComposite* DrawTool::GetLayer() const { return m_layout ? AsContainer(m_layout->GetCurrentLayer()) : nullptr; }

GlyphComposite* DrawTool::GetLayerOf(int32_t index) const
{
    return m_layout ? AsContainer(m_layout->GetLayer(index)) : nullptr;
}

// ---- observers

void ObserverList::Attach(Observer* observer)
{
    if (observer && !Contains(observer))
        m_observers.push_back(observer);
}

void ObserverList::Detach(Observer* observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

bool ObserverList::Contains(const Observer* observer) const
{
    return std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}

void ObserverList::Notify(void* argument, const ObserverMessage* record)
{
    if (!m_changed)
        return;
    // The flag drops before the round, so an observer that calls SetChanged asks for a further
    // round instead of having its request wiped. The round walks a copy of the list, because an
    // Update may attach or detach observers; one detached meanwhile is still called this time.
    m_changed = false;
    const std::vector<Observer*> observers = m_observers;
    for (Observer* observer : observers)
        observer->Update(this, argument, record);
}

void ObserverList::NotifyMessage(UINT message, WPARAM wParam, LPARAM lParam, bool post, void* argument)
{
    // Both parameters travel as 32-bit integers, so only values that fit may be sent this way, not
    // pointers or handles.
    ObserverMessage record;
    record.kind = 1;
    record.message = static_cast<int32_t>(message);
    record.wParam = static_cast<int32_t>(wParam);
    record.lParam = static_cast<int32_t>(lParam);
    record.post = post ? 1 : 0;
    Notify(argument, &record);
}

bool WindowNotifier::Update(ObserverList* source, void* argument, const ObserverMessage* record)
{
    if (!record || !m_notifierWindow || !::IsWindow(m_notifierWindow) || record->kind != 1)
        return false;
    const auto message = static_cast<UINT>(record->message);
    const auto wParam = static_cast<WPARAM>(record->wParam);
    const auto lParam = static_cast<LPARAM>(record->lParam);
    if (record->post)
        ::PostMessage(m_notifierWindow, message, wParam, lParam);
    else
        ::SendMessage(m_notifierWindow, message, wParam, lParam);
    return true;
}

Glyph* HitTopLevelGlyph(GlyphComposite* layer, POINT point)
{
    if (!layer)
        return nullptr;
    // Only direct children are tested, so a hit inside a group answers with the group.
    for (size_t i = 0; i < layer->GetChildCount(); ++i) {
        Glyph* child = layer->GetChild(i);
        if (child && child->HitTest(&point))
            return child;
    }
    return nullptr;
}

} // namespace lum::editor
