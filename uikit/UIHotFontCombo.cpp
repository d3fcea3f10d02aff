/*
 * Draws a list of font names in their own typefaces, splitting the work between the window's
 * thread and a worker. InitItems, called once the names are in the list, builds a RenderState with
 * one record per entry. StartRenderThread hands a shared reference to ThdProc, which renders both
 * looks of a record. DrawItem copies a finished picture or falls back to text. Both threads claim
 * a record through its busy flag before taking its lock, so painting need not wait for rendering.
 * The running flag marks a run in progress and, once cleared, asks it to stop.
 */
#include "uikit/UIHotFontCombo.h"

#include "duzo_effect.h"
#include "duzo_font.h"
#include "duzo_image.h"
#include "env/PrivateMessages.h"
#include "kernel.h"

#include <algorithm>
#include <cstring>

namespace {

// How long the box waits for its worker when it goes: a record takes far less.
constexpr DWORD kWorkerWait = 10000;

// Copies the picture's header and pixels into one block.
std::vector<BYTE> DibBlock(const TImage& image)
{
    std::vector<BYTE> block;
    const BITMAPINFOHEADER* header = image.GetBITMAPINFOHEADER();
    if (!header || !image.GetBits())
        return block;
    block.resize(sizeof(BITMAPINFOHEADER) + image.GetSize());
    std::memcpy(block.data(), header, sizeof(BITMAPINFOHEADER));
    std::memcpy(block.data() + sizeof(BITMAPINFOHEADER), image.GetBits(), image.GetSize());
    return block;
}

} // namespace

BEGIN_MESSAGE_MAP(UIHotFontCombo, UIComboBox)
    ON_WM_CREATE()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_MOUSEWHEEL()
    ON_WM_KEYDOWN()
    ON_CONTROL_REFLECT_EX(CBN_SELCHANGE, OnReflectSelChange)
    ON_CONTROL_REFLECT_EX(CBN_CLOSEUP, OnReflectCloseUp)
END_MESSAGE_MAP()

UIHotFontCombo::UIHotFontCombo() : m_state(std::make_shared<RenderState>()) { }

UIHotFontCombo::~UIHotFontCombo()
{
    StopRenderThread();
    m_scrollPainter.HookWindow(nullptr);
}

void UIHotFontCombo::StopRenderThread()
{
    // Both flags change before the wait, so a worker that reaches its final check afterwards finds
    // boxAlive false and posts nothing for a window that is going.
    m_state->running = false;
    m_state->boxAlive = false;
    if (!m_thread)
        return;
    // The worker checks the flag before every record. Should it still be busy
    // after the wait, it keeps the records alive itself and posts nothing.
    ::WaitForSingleObject(m_thread, kWorkerWait);
    ::CloseHandle(m_thread);
    m_thread = nullptr;
}

BOOL UIHotFontCombo::PreTranslateMessage(MSG* msg)
{
    // A face list keeps the keys of an ordinary combo box.
    return CComboBox::PreTranslateMessage(msg);
}

void UIHotFontCombo::OnKeyDown(UINT key, UINT repeat, UINT flags) { CComboBox::OnKeyDown(key, repeat, flags); }

int UIHotFontCombo::OnCreate(LPCREATESTRUCT create)
{
    const int result = CComboBox::OnCreate(create);
    if (result == -1)
        return result;
    SendMessage(CB_SETMINVISIBLE, 5);
    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    m_hint.Create(client, this);
    m_height = GetItemHeight(0);
    return result;
}

void UIHotFontCombo::InitItems(const char* plainFace)
{
    if (m_state->running) {
        // The records are replaced: the running worker keeps the old ones.
        m_state->running = false;
        WaitForRenderThread(kWorkerWait);
    }
    m_plainFace = plainFace ? plainFace : "";
    SelectCurrentFace();
    const int height = GetItemHeight(0) + 2;
    SetItemHeight(0, static_cast<UINT>(height));
    SetItemHeight(0, static_cast<UINT>(height + 3));
    m_height = height;
    auto state = std::make_shared<RenderState>();
    const int count = GetCount();
    // Record i stands for list entry i, and DrawItem looks it up by that index: entries added,
    // removed or reordered later need another InitItems call.
    for (int i = 0; i < count; ++i) {
        auto record = std::make_unique<FontPreviewRecord>();
        CString text;
        GetLBText(i, text);
        record->faceName = text.Str();
        record->height = height;
        state->records.push_back(std::move(record));
    }
    // No worker knows the new state yet, so filling it needed no lock. The old pictures are freed
    // here unless a worker still holds them.
    m_state = std::move(state);
}

void UIHotFontCombo::SelectCurrentFace()
{
    // -1 searches the whole list. A name not found leaves the selection alone, and SetCurSel sends
    // no CBN_SELCHANGE, so the parent is not told of a new choice.
    const int index = FindStringExact(-1, m_currentFace.c_str());
    if (index >= 0 && !m_currentFace.empty())
        SetCurSel(index);
}

int UIHotFontCombo::GetRecordCount() const { return static_cast<int>(m_state->records.size()); }

FontPreviewRecord* UIHotFontCombo::GetRecord(int index) const
{
    if (index < 0 || index >= GetRecordCount())
        return nullptr;
    return m_state->records[static_cast<size_t>(index)].get();
}

BOOL UIHotFontCombo::IsRunning() const { return m_state->running; }

BOOL UIHotFontCombo::WaitForRenderThread(DWORD milliseconds)
{
    if (!m_thread)
        return TRUE;
    // On a timeout the handle is kept so that a later call can wait again; it is closed only after
    // the thread has ended.
    if (::WaitForSingleObject(m_thread, milliseconds) != WAIT_OBJECT_0)
        return FALSE;
    ::CloseHandle(m_thread);
    m_thread = nullptr;
    return TRUE;
}

BOOL UIHotFontCombo::StartRenderThread()
{
    if (m_state->running)
        return FALSE;
    // The worker clears running before its last steps, so its thread may still be ending here, as
    // may one that outlasted the wait in InitItems. Its handle must be closed before m_thread is
    // overwritten.
    WaitForRenderThread(INFINITE); // a finished earlier run
    m_state->parent = ::GetParent(m_hWnd);
    m_state->box = m_hWnd;
    // Set before the thread exists: a worker that found it false would leave its loop at the first
    // record.
    m_state->running = true;
    // The copy lives on the heap because this function may return before the worker reads it. The
    // worker deletes it; only when no thread was created is that done here.
    auto* held = new std::shared_ptr<RenderState>(m_state);
    m_thread = ::CreateThread(nullptr, 0, &UIHotFontCombo::ThdProc, held, 0, nullptr);
    if (!m_thread) {
        delete held;
        m_state->running = false;
        return FALSE;
    }
    return TRUE;
}

void UIHotFontCombo::RenderRecord(FontPreviewRecord& record, TImage& work, TImage& output)
{
    const int height = record.height;
    TFont font;
    if (!font.Create(record.faceName.c_str(), 144 * height / 96, FALSE, FALSE, FALSE, 0, 0))
        return; // drawn as plain text for good
    struct Look {
        int background;
        int text;
        std::vector<BYTE>* target;
    } looks[] = { { COLOR_WINDOW, COLOR_WINDOWTEXT, &record.normalPreview },
                  { COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT, &record.selectedPreview } };
    for (const Look& look : looks) {
        // Twice the size, smoothed and halved: even edges whatever the
        // system's own font smoothing.
        HDC dc = work.GetDC();
        if (!dc)
            return;
        const RECT whole { 0, 0, work.GetWidth(), work.GetHeight() };
        HBRUSH brush = ::CreateSolidBrush(::GetSysColor(look.background));
        ::FillRect(dc, &whole, brush);
        ::DeleteObject(brush);
        // The text starts 10 pixels in, which becomes 5 after halving, the same indent as in
        // DrawPlainItem. Its bottom line lies 2 pixels below the image: at a height of 18, y is 38
        // in a picture 36 high.
        HGDIOBJ oldFont = ::SelectObject(dc, font.GetHFONT());
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(look.text));
        ::SetTextAlign(dc, TA_BOTTOM);
        ::TextOut(dc, 10, 2 * height + 2, record.faceName.c_str(), static_cast<int>(record.faceName.size()));
        ::SelectObject(dc, oldFont);
        work.ReleaseDC();
        TEffectImage::Blur3x3(&work);
        TIplImage::Resize(&work, &output, 2);
        *look.target = DibBlock(output);
    }
    // One flag serves both looks, so DrawItem may use a record only when both pictures exist.
    record.rendered = !record.normalPreview.empty() && !record.selectedPreview.empty();
}

DWORD WINAPI UIHotFontCombo::ThdProc(LPVOID param)
{
    std::unique_ptr<std::shared_ptr<RenderState>> held(static_cast<std::shared_ptr<RenderState>*>(param));
    RenderState& state = **held;
    // One pair of images serves the whole run, sized by the first record, because InitItems gives
    // all records the same height. With no records the loop is skipped, yet the end is still
    // announced.
    const int height = state.records.empty() ? 0 : state.records.front()->height;
    TImage work;
    TImage output;
    if (height > 0 && work.Create(2 * kListWidth, 2 * height, DUZO_PF_24BIT) &&
        output.Create(kListWidth, height, DUZO_PF_24BIT)) {
        for (auto& record : state.records) {
            if (!state.running)
                break;
            if (record->busy.exchange(true))
                continue; // being painted: the next run renders it
            {
                lum::MutexLock guard(record->lock);
                if (!record->rendered)
                    RenderRecord(*record, work, output);
            }
            record->busy = false;
        }
    }
    // Cleared before the message goes out, so that the parent can start the next run from its
    // handler. The message is posted rather than sent, since the window's thread may be blocked
    // waiting for this one and could not answer.
    state.running = false;
    if (state.boxAlive && state.parent)
        ::PostMessage(state.parent, WM_FONT_PREVIEW_IDLE, reinterpret_cast<WPARAM>(state.box), 0);
    return 0;
}

void UIHotFontCombo::DrawItem(LPDRAWITEMSTRUCT item)
{
    // An empty box can pass an itemID of -1, which GetRecord answers with null: nothing is
    // painted.
    FontPreviewRecord* record = GetRecord(static_cast<int>(item->itemID));
    if (!record)
        return;
    CDC* dc = CDC::FromHandle(item->hDC);
    const CRect rect(item->rcItem);
    const BOOL selected = (item->itemState & ODS_SELECTED) != 0;
    // The dropped state is tested before the exchange. In the other order a closed box would set
    // busy without ever clearing it, and the worker would skip that record from then on.
    bool drawn = false;
    // A record the worker is rendering is drawn as text rather than waited for.
    if (GetDroppedState() && !record->busy.exchange(true)) {
        {
            lum::MutexLock guard(record->lock);
            const std::vector<BYTE>& block = selected ? record->selectedPreview : record->normalPreview;
            if (record->rendered && block.size() > sizeof(BITMAPINFOHEADER)) {
                const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(block.data());
                const int width = header->biWidth;
                // A negative biHeight marks a top-down picture. The size used here is positive,
                // while the header itself carries the orientation.
                const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
                ::SetStretchBltMode(item->hDC, COLORONCOLOR);
                ::StretchDIBits(item->hDC, rect.left, rect.top, width, height, 0, 0, width, height,
                                block.data() + sizeof(BITMAPINFOHEADER), reinterpret_cast<const BITMAPINFO*>(header),
                                DIB_RGB_COLORS, SRCCOPY);
                drawn = true;
            }
        }
        record->busy = false;
    }
    if (!drawn)
        DrawPlainItem(dc, rect, record->faceName.c_str(), selected);
}

void UIHotFontCombo::DrawPlainItem(CDC* dc, const CRect& rect, const char* text, BOOL selected)
{
    CFont font;
    // A negative height asks for the character height without internal leading: 13 points at 96
    // dpi are 13 * 96 / 72, rounded to 17 pixels.
    font.CreateFont(-::MulDiv(13, dc->GetDeviceCaps(LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH,
                    m_plainFace.c_str());
    CFont* old = dc->SelectObject(&font);
    dc->FillSolidRect(&rect, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    dc->SetTextColor(::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    dc->SetBkMode(TRANSPARENT);
    dc->TextOut(rect.left + 5, rect.top, text, static_cast<int>(std::strlen(text)));
    dc->SelectObject(old);
}

void UIHotFontCombo::DrawDropButton(CDC* dc, const CRect& rect, BOOL disabled, BOOL pressed)
{
    m_framePainter.DrawButton(dc, rect, disabled, pressed, m_dropButtonHot);
    m_framePainter.DrawArrow(dc, rect, UIFramePainter::Down, pressed);
}

LRESULT UIHotFontCombo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CTLCOLORLISTBOX && lParam) {
        HWND list = reinterpret_cast<HWND>(lParam);
        const LRESULT result = UIComboBox::WindowProc(message, wParam, lParam);
        // The first time per opening the list is taken over: its scroll bar in
        // the program's colours, and the width the previews need.
        if (IsDropListAttached() && !m_listHooked) {
            // Stays false if the hook fails, so the next colour request tries again.
            m_listHooked = m_scrollPainter.HookWindow(&m_dropList) != FALSE;
            m_dropList.RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
        }
        CRect rect;
        ::GetWindowRect(list, &rect);
        // The list asks for its colours whenever it repaints; this test keeps SetWindowPos from
        // running each time and causing repaints itself.
        if (rect.Width() != kListWidth) {
            // Widened from its left edge, a list beside the screen's right
            // edge would run off it: it then opens leftwards, its right edge
            // under the box's, and never past the screen's left edge.
            int left = rect.left;
            MONITORINFO monitor {};
            monitor.cbSize = sizeof monitor;
            if (::GetMonitorInfo(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor)
                && left + kListWidth > monitor.rcWork.right) {
                CRect box;
                GetWindowRect(&box);
                // With a work area ending at 1920, a list at 1800 would reach 2045. Under a box
                // ending at 1900 it moves to 1655; under one ending past the screen, at 1930, to
                // 1675.
                left = std::max(std::min<int>(box.right, monitor.rcWork.right) - kListWidth, int(monitor.rcWork.left));
            }
            ::SetWindowPos(list, nullptr, left, rect.top, kListWidth, rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return result;
    }
    if (message == WM_FONTCHANGE) {
        const LRESULT result = UIComboBox::WindowProc(message, wParam, lParam);
        SelectCurrentFace();
        return result;
    }
    return UIComboBox::WindowProc(message, wParam, lParam);
}

void UIHotFontCombo::FollowPointer(CPoint point)
{
    TrackPointer(point);
    // While the list is open the hint watches where the mouse rests.
    if (m_dropPoll && !m_hintPoll) {
        // Started only when not already running: SetTimer on a live id restarts its interval, and
        // steady movement would keep postponing the hint.
        SetTimer(kHintTimer, kHintInterval);
        m_hintPoll = 1;
    }
}

void UIHotFontCombo::OnMouseMove(UINT flags, CPoint point)
{
    FollowPointer(point);
    CComboBox::OnMouseMove(flags, point);
}

void UIHotFontCombo::OnTimer(UINT_PTR id)
{
    if (id == kDropPollTimer) {
        // The open list holds the mouse: the pointer is followed from here.
        POINT cursor {};
        ::GetCursorPos(&cursor);
        ScreenToClient(&cursor);
        FollowPointer(CPoint(cursor));
        return;
    }
    if (id != kHintTimer) {
        UIComboBox::OnTimer(id);
        return;
    }
    POINT cursor {};
    ::GetCursorPos(&cursor);
    CRect list;
    GetDroppedControlRect(&list);
    if (!list.PtInRect(cursor)) {
        m_hint.Hide();
        return;
    }
    const int current = GetCurSel();
    // A changed selection gets one hint: the timer then stops, and the next pointer move through
    // FollowPointer starts it again. While the selection stays the same the timer just ticks on.
    if (current != m_lastHinted) {
        m_lastHinted = current;
        KillTimer(kHintTimer);
        m_hintPoll = 0;
        CString text;
        if (current >= 0)
            GetLBText(current, text);
        m_hint.SetText(text);
        m_hint.Show(cursor, list);
    }
}

BOOL UIHotFontCombo::OnMouseWheel(UINT flags, short delta, CPoint point)
{
    m_hint.Hide();
    return UIComboBox::OnMouseWheel(flags, delta, point);
}

BOOL UIHotFontCombo::OnReflectSelChange()
{
    const int index = GetCurSel();
    CString text;
    if (index >= 0)
        GetLBText(index, text);
    // Stored before the message is posted, so the parent's handler finds the new face through
    // GetCurrentFaceName. With no selection the name is empty.
    m_currentFace = text.Str();
    if (HWND parent = ::GetParent(m_hWnd))
        ::PostMessage(parent, WM_FONT_CHOSEN, 0, 0);
    // FALSE lets the parent receive the CBN_SELCHANGE itself as well.
    return FALSE;
}

BOOL UIHotFontCombo::OnReflectCloseUp()
{
    m_hint.Hide();
    KillTimer(kHintTimer);
    m_hintPoll = 0;
    // Clearing the flag lets WindowProc hook the list again at the next opening.
    if (m_listHooked) {
        m_scrollPainter.HookWindow(nullptr);
        m_listHooked = false;
    }
    return UIComboBox::OnReflectCloseUp();
}
