/*
 * Holds the record and flags shared by the tabs as plain pointers owned elsewhere, and passes
 * edits and favourite clicks on to the owner.
 */
#include "palettes/TextTabWnd.h"

#include "palettes/PaletteMessages.h"

#include "uikit/UIBitmapButton.h"

using namespace lum::palettes;

TextTabWnd::TextTabWnd(const char* title, const RECT& rect) : m_title(title), m_rect(rect) { }

TextTabWnd::~TextTabWnd() = default;

BOOL TextTabWnd::CreateTab(CWnd* owner) { return CreateSubPanel(owner, m_title, m_rect); }

// A null record only unbinds: the controls keep their last values, and the outline and shadow
// handlers then ignore edits.
void TextTabWnd::SetData(TextSettings* record, TextChangeFlags* flags)
{
    m_record = record;
    m_flags = flags;
    if (record)
        ShowRecord();
}

void TextTabWnd::Enable(BOOL enable)
{
    if (m_favourite)
        m_favourite->Enable(enable);
}

void TextTabWnd::Changed(TextChangeFlags::Flag flag)
{
    if (m_flags)
        m_flags->Set(flag);
    TellOwner();
}

BOOL TextTabWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 0 && m_favourite && reinterpret_cast<HWND>(lParam) == m_favourite->GetSafeHwnd()) {
        // Posted, not sent, so the click finishes before the owner acts on it.
        PostToOwner(WM_ADD_TEXT_FAVORITE, 0);
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}
