/*
 * Finds the handler for a command, notification or reflected message in a chain of message maps
 * and calls it, and keeps menu items and controls in step with those handlers. DoUpdate sends a
 * CCmdUI through OnCmdMsg as the extra argument, and the handler answers by calling Enable,
 * SetCheck or SetText on it. If enabling was left alone, a second OnCmdMsg only asks whether the
 * command has a handler.
 */
#include "afxwin.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // This is the root of the chain: the entry without a function ends the table, and the null
    // base map ends the search.
    static const AFX_MSGMAP_ENTRY entries[] = { { 0, 0, 0, 0, nullptr, nullptr } };
    static const AFX_MSGMAP map = { nullptr, &entries[0] };
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

// Searches the object's own map before its base maps and takes the first match, so a derived class
// overrides its base and an earlier entry wins over a later one.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            // A registered message gets its number at run time, so the entry points to a variable.
            // The test against 0 keeps a variable not yet filled from matching.
            if (e->pnRegistered) {
                if (message != 0 && *e->pnRegistered == message && code == 0 && id == 0)
                    return e;
                continue;
            }
            // Both ends of the range count: an entry for 100 to 109 takes 109 but not 110.
            if (e->nMessage == message && e->nCode == code && id >= e->nID && id <= e->nLastID)
                return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // Notifications travel as MAKELONG(code, WM_NOTIFY) (or a reflected
    // message); everything else is a WM_COMMAND code.
    UINT message = HIWORD(static_cast<UINT>(nCode));
    // For NM_CLICK (-2) sent by WM_NOTIFY, nCode is 0x004EFFFE: the message is 0x4E and the code
    // 0xFFFE, not sign-extended. A plain command code is kept whole.
    UINT code = static_cast<UINT>(nCode);
    if (message == WM_NOTIFY || message == WM_REFLECT_BASE + WM_NOTIFY || message == WM_REFLECT_BASE + WM_COMMAND) {
        code = LOWORD(static_cast<UINT>(nCode));
    } else {
        message = WM_COMMAND;
    }
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, code, nID);
    if (!entry)
        return FALSE;
    // With handlerInfo the call is only a question: the handler is reported but not run.
    if (handlerInfo) {
        handlerInfo->pTarget = this;
        handlerInfo->pfn = entry->pfn;
        return TRUE;
    }
    AFX_MSGCALL call;
    call.message = message;
    call.nID = nID;
    call.nCode = static_cast<int>(code);
    call.pExtra = pExtra;
    // A handler that answers FALSE looks to the caller just like a missing one.
    return entry->pfn(this, call);
}

// The wait cursor calls are passed to the application object and do nothing while there is none.
void CCmdTarget::BeginWaitCursor()
{
    if (CWinApp* app = AfxGetApp())
        app->BeginWaitCursor();
}

void CCmdTarget::EndWaitCursor()
{
    if (CWinApp* app = AfxGetApp())
        app->EndWaitCursor();
}

void CCmdTarget::RestoreWaitCursor()
{
    if (CWinApp* app = AfxGetApp())
        app->RestoreWaitCursor();
}

// ---- CCmdUI ----

namespace {

constexpr UINT kButtonSetCheck = BM_SETCHECK;

} // namespace

void CCmdUI::Enable(BOOL on)
{
    if (m_pMenu) {
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_pOther) {
        // A control losing its enabling must not keep the focus.
        if (!on && ::GetFocus() == m_pOther->m_hWnd) {
            if (HWND parent = ::GetParent(m_pOther->m_hWnd))
                ::SendMessage(parent, WM_NEXTDLGCTL, 0, FALSE);
        }
        m_pOther->EnableWindow(on);
    }
    // Tells DoUpdate that the handler has decided, so the automatic enabling must not override it.
    m_bEnableChanged = TRUE;
}

// A menu item is either checked or not, but a button gets the number itself, so 2 can show the
// third state of a three-state button.
void CCmdUI::SetCheck(int check)
{
    if (m_pMenu)
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    else if (m_pOther && (m_pOther->SendMessage(WM_GETDLGCODE) & DLGC_BUTTON))
        m_pOther->SendMessage(kButtonSetCheck, static_cast<WPARAM>(check));
}

// The radio group passed is this one item, so its neighbours keep their marks and each needs its
// own update.
void CCmdUI::SetRadio(BOOL on)
{
    if (m_pMenu && on)
        m_pMenu->CheckMenuRadioItem(m_nIndex, m_nIndex, m_nIndex, MF_BYPOSITION);
    else
        SetCheck(on ? 1 : 0);
}

void CCmdUI::SetText(LPCSTR text)
{
    if (!text)
        return;
    if (m_pMenu) {
        // The new text keeps the item's enabling and check.
        const UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        // ModifyMenu replaces the identifier as well, so the old one is passed again.
        m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, text);
        return;
    }
    if (!m_pOther)
        return;
    CString current;
    m_pOther->GetWindowText(current);
    // Setting the same text again would only make the control flicker.
    if (current != text)
        m_pOther->SetWindowText(text);
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler)
{
    // Separators and static labels carry such identifiers; they have no command to ask about and
    // count as handled.
    if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF)
        return TRUE;
    m_bEnableChanged = FALSE;
    const BOOL handled = target->OnCmdMsg(m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), this, nullptr);
    if (disableIfNoHandler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info;
        // An item with a command handler but no update handler is enabled here, yet the function
        // still answers FALSE, since the result speaks of the update alone.
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}
