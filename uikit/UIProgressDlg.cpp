/*
 * Keeps the progress values behind a lock and copies them into the controls on the dialog's own
 * thread. A setter changes its value through Update, which then posts the registered message;
 * OnRefresh answers it by taking a snapshot under the lock and writing flags, counter text, bars
 * and status from that copy. Posting works only between OnInitDialog and OnDestroy, which set and
 * clear the target handle, so values set earlier are merely stored.
 */
#include "uikit/UIProgressDlg.h"

#include "afxmsg.h"
#include "env/TextFunctions.h"
#include "resources/uikit_dialogs_ids.h"

#include <limits>

namespace {

// Totals from this size up are shown as parts of 100000, as the control's
// range is 32-bit.
constexpr int64_t kScaledRange = 100000;

UINT g_refreshMessage = 0; // read by the message map at dispatch

} // namespace


BEGIN_MESSAGE_MAP(UIProgressDlg, UIDialog)
    ON_REGISTERED_MESSAGE(g_refreshMessage, OnRefresh)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

UINT UIProgressDlg::GetRefreshMessage()
{
    static const UINT message = ::RegisterWindowMessage("UIProgressDlg_Refresh");
    return message;
}

UIProgressDlg::UIProgressDlg(CWnd* parent) : UIDialog(IDD_UI_PROGRESS, parent)
{
    // The message map holds the address of this variable, not its value, so the number must be in
    // place before the window gets its first message.
    g_refreshMessage = GetRefreshMessage();
}

UIProgressDlg::~UIProgressDlg() = default;

UIProgressDlg::BarSetting UIProgressDlg::ScaleBar(uint64_t total, uint64_t position)
{
    // A total of 0 also leaves here, which keeps a zero divisor out of the division below.
    if (static_cast<int64_t>(total) < kScaledRange)
        return { static_cast<int>(static_cast<uint32_t>(total)), static_cast<int>(static_cast<uint32_t>(position)) };
    // A total of 200000 with a position of 50000 gives 25000 of 100000. Dividing in double avoids
    // the overflow that position * 100000 could cause in 64 bits.
    const double scaled = static_cast<double>(position) / static_cast<double>(total) * kScaledRange;
    return { static_cast<int>(kScaledRange), static_cast<int>(scaled) };
}

template <class Change>
void UIProgressDlg::Update(Change change)
{
    {
        // The inner block ends the lock before the post, so a refresh that starts at once on the
        // dialog's thread need not wait for this thread.
        lum::MutexLock guard(m_lock);
        change();
    }
    PostRefresh();
}

void UIProgressDlg::PostRefresh()
{
    // The handle is loaded once, so the test and the post use the same value even if OnDestroy
    // clears the target in between.
    if (HWND target = m_refreshTarget.load())
        ::PostMessage(target, GetRefreshMessage(), 0, 0);
}

void UIProgressDlg::SetTextVisible(int bar, BOOL visible)
{
    if (IsBar(bar))
        Update([&]() REQUIRES(m_lock) { m_bar[bar].textVisible = visible ? 1 : 0; });
}

void UIProgressDlg::SetBarVisible(int bar, BOOL visible)
{
    if (IsBar(bar))
        Update([&]() REQUIRES(m_lock) { m_bar[bar].barVisible = visible ? 1 : 0; });
}

void UIProgressDlg::SetBarOption(int bar, BOOL option)
{
    if (IsBar(bar))
        Update([&]() REQUIRES(m_lock) { m_bar[bar].option = option ? 1 : 0; });
}

void UIProgressDlg::SetLine2Visible(BOOL visible)
{
    Update([&]() REQUIRES(m_lock) { m_line2Visible = visible ? 1 : 0; });
}

void UIProgressDlg::SetStatusVisible(BOOL visible)
{
    Update([&]() REQUIRES(m_lock) { m_statusVisible = visible ? 1 : 0; });
}

void UIProgressDlg::EnableCancel(BOOL enable)
{
    Update([&]() REQUIRES(m_lock) { m_cancelEnabled = static_cast<BYTE>(enable == 1 ? 1 : 0); });
}

void UIProgressDlg::SetFormats(LPCSTR first, LPCSTR second, LPCSTR third)
{
    Update([&]() REQUIRES(m_lock) {
        m_formats[0] = first ? first : "";
        m_formats[1] = second ? second : "";
        m_formats[2] = third ? third : "";
    });
}

void UIProgressDlg::SetMessage(LPCSTR text)
{
    // OnInitDialog puts this text into m_text; a refresh writes the counter text into the same
    // control.
    Update([&]() REQUIRES(m_lock) { m_message = text ? text : ""; });
}

void UIProgressDlg::SetCount(int bar, DWORD count)
{
    if (IsBar(bar))
        Update([&]() REQUIRES(m_lock) { m_bar[bar].count = count; });
}

void UIProgressDlg::SetDone(int bar, DWORD done)
{
    if (IsBar(bar))
        Update([&]() REQUIRES(m_lock) { m_bar[bar].done = done; });
}

void UIProgressDlg::IncrementDone(int bar)
{
    if (IsBar(bar)) {
        Update([&]() REQUIRES(m_lock) {
            // Stops at the largest DWORD instead of wrapping to 0.
            if (m_bar[bar].done != 0xFFFFFFFFu)
                ++m_bar[bar].done;
        });
    }
}

void UIProgressDlg::DecrementDone(int bar)
{
    if (IsBar(bar)) {
        Update([&]() REQUIRES(m_lock) {
            if (m_bar[bar].done != 0)
                --m_bar[bar].done;
        });
    }
}

void UIProgressDlg::SetTotal(int bar, DWORD low, DWORD high)
{
    // The cast widens high before the shift: high 1 with low 0 is 4294967296.
    if (IsBar(bar))
        Update([&]() REQUIRES(m_lock) { m_bar[bar].total = (static_cast<uint64_t>(high) << 32) | low; });
}

void UIProgressDlg::SetPosition(int bar, DWORD low, DWORD high)
{
    if (IsBar(bar))
        Update([&]() REQUIRES(m_lock) { m_bar[bar].position = (static_cast<uint64_t>(high) << 32) | low; });
}

void UIProgressDlg::AddPosition(int bar, DWORD low, DWORD high)
{
    const uint64_t amount = (static_cast<uint64_t>(high) << 32) | low;
    if (!IsBar(bar) || amount == 0)
        return;
    Update([&]() REQUIRES(m_lock) {
        uint64_t& position = m_bar[bar].position;
        // Unsigned addition wraps on overflow, and the sum is then smaller than the old position.
        const uint64_t sum = position + amount;
        position = sum < position ? std::numeric_limits<uint64_t>::max() : sum;
    });
}

void UIProgressDlg::SubtractPosition(int bar, DWORD low, DWORD high)
{
    const uint64_t amount = (static_cast<uint64_t>(high) << 32) | low;
    if (!IsBar(bar) || amount == 0)
        return;
    Update([&]() REQUIRES(m_lock) {
        uint64_t& position = m_bar[bar].position;
        // Compared before subtracting, since an unsigned difference below 0 would wrap to a huge
        // position.
        position = amount > position ? 0 : position - amount;
    });
}

void UIProgressDlg::SetStatusText(LPCSTR text)
{
    Update([&]() REQUIRES(m_lock) { m_statusText = text ? text : ""; });
}

template <class T>
T UIProgressDlg::ReadBar(int bar, T Bar::*field) const
{
    lum::MutexLock guard(m_lock);
    // An index other than 0 or 1 yields zero, so the getters need no check of their own.
    return IsBar(bar) ? m_bar[bar].*field : T {};
}

DWORD UIProgressDlg::GetCount(int bar) const { return ReadBar(bar, &Bar::count); }

DWORD UIProgressDlg::GetDone(int bar) const { return ReadBar(bar, &Bar::done); }

uint64_t UIProgressDlg::GetTotal(int bar) const { return ReadBar(bar, &Bar::total); }

uint64_t UIProgressDlg::GetPosition(int bar) const { return ReadBar(bar, &Bar::position); }

CString UIProgressDlg::GetFormat(int which) const
{
    lum::MutexLock guard(m_lock);
    return which >= 0 && which < 3 ? m_formats[which] : CString();
}

void UIProgressDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PROGRESS_TEXT, m_text);
    DDX_Control(dx, IDC_PROGRESS_BAR1, m_bars[0]);
    DDX_Control(dx, IDC_PROGRESS_BAR2, m_bars[1]);
    DDX_Control(dx, IDC_PROGRESS_LINE2, m_line2);
    DDX_Control(dx, IDC_PROGRESS_STATUS, m_status);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

void UIProgressDlg::SetTextIfChanged(CWnd& control, const CString& text)
{
    CString current;
    control.GetWindowText(current);
    if (current != text)
        control.SetWindowText(text);
}

void UIProgressDlg::ApplyFlags()
{
    // The flags are copied under the lock but applied after it: showing and enabling windows sends
    // messages, and setters on other threads should not wait for those.
    BYTE text, bar0, bar1, line2, status, cancel;
    {
        lum::MutexLock guard(m_lock);
        text = m_bar[0].textVisible;
        bar0 = m_bar[0].barVisible;
        bar1 = m_bar[1].barVisible;
        line2 = m_line2Visible;
        status = m_statusVisible;
        cancel = m_cancelEnabled;
    }
    m_text.ShowWindow(text ? SW_SHOW : SW_HIDE);
    m_bars[0].ShowWindow(bar0 ? SW_SHOW : SW_HIDE);
    m_bars[1].ShowWindow(bar1 ? SW_SHOW : SW_HIDE);
    m_line2.ShowWindow(line2 ? SW_SHOW : SW_HIDE);
    m_status.ShowWindow(status ? SW_SHOW : SW_HIDE);
    m_cancel.EnableWindow(cancel == 1);
}

BOOL UIProgressDlg::OnInitDialog()
{
    // The member controls are bound to their windows by DoDataExchange, which must have run before
    // the calls below use them.
    UIDialog::OnInitDialog();
    CString message, status;
    {
        lum::MutexLock guard(m_lock);
        message = m_message;
        status = m_statusText;
    }
    m_text.SetWindowText(message);
    for (UIProgressCtrl& bar : m_bars) {
        bar.SetRange32(0, 0x7FFFFFFF);
        bar.SetPos(0);
    }
    m_line2.SetWindowText("");
    m_status.SetWindowText(status);
    ApplyFlags();
    SetWindowText(GetAppTitle().c_str());
    // From here on the setters post; until now PostRefresh found no target.
    m_refreshTarget = m_hWnd;
    return TRUE;
}

LRESULT UIProgressDlg::OnRefresh(WPARAM, LPARAM)
{
    if (!m_hWnd)
        return 0;
    ApplyFlags();
    // One copy of both bars and the status keeps this refresh consistent while setters go on.
    // ApplyFlags takes the same lock itself, so it has to be called outside this block.
    Bar bars[2];
    CString status;
    {
        lum::MutexLock guard(m_lock);
        bars[0] = m_bar[0];
        bars[1] = m_bar[1];
        status = m_statusText;
    }
    // The counter text comes from the resource library, whose format takes
    // two unsigned numbers.
    CString counter;
    counter.Format(static_cast<UINT>(IDS_PROGRESS_COUNTER), static_cast<unsigned>(bars[0].done),
                   static_cast<unsigned>(bars[0].count));
    SetTextIfChanged(m_text, counter);
    for (int i = 0; i < 2; ++i) {
        BarSetting setting = ScaleBar(bars[i].total, bars[i].position);
        // The range goes first because the control limits a new position to the range it has at
        // that moment.
        m_bars[i].SetRange32(0, setting.upper);
        m_bars[i].SetPos(setting.position);
    }
    SetTextIfChanged(m_status, status);
    return 0;
}

void UIProgressDlg::OnDestroy()
{
    // Cleared before the base class runs, so that setters stop posting to a window that is going
    // away.
    m_refreshTarget = nullptr;
    UIDialog::OnDestroy();
}
