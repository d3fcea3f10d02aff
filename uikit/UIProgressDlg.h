// The modal two-bar progress dialog. Its owner, usually a worker thread, sets
// counters, 64-bit totals and positions and texts from any thread; each
// setter stores the value and posts the registered message
// "UIProgressDlg_Refresh", and the dialog shows everything on its own thread.
#pragma once

#include "afxctrl.h"
#include "afxstr.h"
#include "env/Mutex.h"
#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"
#include "uikit/UIProgressCtrl.h"

#include <atomic>
#include <cstdint>
#include <string>

class UIProgressDlg : public UIDialog {
public:
    explicit UIProgressDlg(CWnd* parent = nullptr);
    ~UIProgressDlg() override;

    static UINT GetRefreshMessage();

    void SetTextVisible(int bar, BOOL visible);
    void SetBarVisible(int bar, BOOL visible);
    void SetBarOption(int bar, BOOL option);
    void SetLine2Visible(BOOL visible);
    void SetStatusVisible(BOOL visible);
    // The cancel button is enabled only for 1.
    void EnableCancel(BOOL enable);
    // Replaces the three format texts; null: the empty text. Kept for the
    // owner; the dialog does not read them.
    void SetFormats(LPCSTR first, LPCSTR second, LPCSTR third);
    void SetMessage(LPCSTR text);
    void SetCount(int bar, DWORD count);
    void SetDone(int bar, DWORD done);
    void IncrementDone(int bar);
    void DecrementDone(int bar);
    void SetTotal(int bar, DWORD low, DWORD high);
    void SetPosition(int bar, DWORD low, DWORD high);
    // Saturates at all ones.
    void AddPosition(int bar, DWORD low, DWORD high);
    // Stops at 0.
    void SubtractPosition(int bar, DWORD low, DWORD high);
    void SetStatusText(LPCSTR text);

    // Posts the refresh message while the window exists; safe from any thread.
    void PostRefresh();

    // What a bar's control is given for a 64-bit total and position.
    struct BarSetting {
        int upper;
        int position;
    };
    static BarSetting ScaleBar(uint64_t total, uint64_t position);

    // Snapshot of what the setters stored, for the owner and for tests.
    DWORD GetCount(int bar) const;
    DWORD GetDone(int bar) const;
    uint64_t GetTotal(int bar) const;
    uint64_t GetPosition(int bar) const;
    CString GetFormat(int which) const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg LRESULT OnRefresh(WPARAM, LPARAM);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    struct Bar {
        BYTE textVisible { 1 };
        BYTE barVisible { 1 };
        BYTE option { 1 };
        DWORD count { 0 };
        DWORD done { 0 };
        uint64_t total { 0 };
        uint64_t position { 0 };
    };
    static bool IsBar(int bar) { return bar == 0 || bar == 1; }
    // Runs `change` (a lambda that REQUIRES(m_lock)) on the stored values
    // under the lock, then posts a refresh.
    template <class Change>
    void Update(Change change) EXCLUDES(m_lock);
    template <class T>
    T ReadBar(int bar, T Bar::*field) const EXCLUDES(m_lock);
    void ApplyFlags() EXCLUDES(m_lock);
    static void SetTextIfChanged(CWnd& control, const CString& text);

    // Controls, in the order the template's ids run.
    CStatic m_text;
    UIProgressCtrl m_bars[2];
    CStatic m_line2;
    CStatic m_status;
    UIFlatButton m_cancel;

    // The values below are set from any thread.
    mutable lum::Mutex m_lock;
    Bar m_bar[2] GUARDED_BY(m_lock);
    BYTE m_line2Visible GUARDED_BY(m_lock) { 0 };
    BYTE m_statusVisible GUARDED_BY(m_lock) { 1 };
    BYTE m_cancelEnabled GUARDED_BY(m_lock) { 1 };
    CString m_formats[3] GUARDED_BY(m_lock) { "%3u / %3u", "%10u / %10u", "Remain: %10u seconds" };
    CString m_message GUARDED_BY(m_lock);
    CString m_statusText GUARDED_BY(m_lock);

    // The window the setters post to: set while the window exists.
    std::atomic<HWND> m_refreshTarget { nullptr };
};
