// The owner's side of every modal loop (user_modal.h).
#include "user_modal.h"

#include "dialog/Dialog.h"

namespace {

bool OwnedBy(HWND window, HWND owner)
{
    for (HWND h = GetWindow(window, GW_OWNER); h; h = GetWindow(h, GW_OWNER))
        if (h == owner)
            return true;
    return false;
}

struct OwnedSearch {
    HWND owner;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectOwned(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<OwnedSearch*>(param);
    if (OwnedBy(window, search->owner))
        search->found.push_back(window);
    return TRUE;
}

} // namespace

namespace lum {

ModalOwner::ModalOwner(HWND window)
{
    m_owner = window && IsWindow(window) ? GetAncestor(window, GA_ROOT) : nullptr;
    if (!m_owner)
        return;
    // The whole family the owner belongs to: a modal window opened for a palette
    // holds the frame that owns the palette too. The top first, so that the
    // focus leaves it before anything else moves.
    HWND top = GetAncestor(m_owner, GA_ROOTOWNER);
    if (!top)
        top = m_owner;
    OwnedSearch search { top, { top } };
    EnumThreadWindows(GetWindowThreadProcessId(top, nullptr), CollectOwned, reinterpret_cast<LPARAM>(&search));
    for (HWND h : search.found) {
        if (IsWindow(h) && IsWindowEnabled(h)) {
            EnableWindow(h, FALSE);
            m_disabled.push_back(h);
        }
    }
}

void ModalOwner::ReleaseAtEndOf(HWND dialog)
{
    if (!dialog || !lum::dialog::IsDialog(dialog))
        return;
    m_dialog = dialog;
    lum::dialog::Info(dialog)->modalOwner = this;
}

void ModalOwner::Release()
{
    if (m_dialog && lum::dialog::IsDialog(m_dialog))
        lum::dialog::Info(m_dialog)->modalOwner = nullptr;
    m_dialog = nullptr;
    // The owner last, as it was disabled first.
    for (auto it = m_disabled.rbegin(); it != m_disabled.rend(); ++it)
        if (IsWindow(*it))
            EnableWindow(*it, TRUE);
    m_disabled.clear();
}

} // namespace lum
