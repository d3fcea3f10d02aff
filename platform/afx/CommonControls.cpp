/*
 * Gives typed methods to image lists and the Windows common controls by turning each call into an
 * ImageList function or a window message. Most methods fill a structure on the stack, whose mask
 * names the fields that count, and send it synchronously, so the structure need not outlive the
 * call. Image lists that come back from a control are bare handles and are wrapped in temporary
 * objects kept in the thread's state. DeleteTempMap clears those wrappers, so callers must not
 * hold on to them.
 */
#include "afx/ThreadState.h"
#include "afxcmn.h"
#include "afxctrl.h"

IMPLEMENT_DYNAMIC(CImageList, CObject)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

// ---- CImageList ----

CImageList* CImageList::FromHandle(HIMAGELIST list)
{
    if (!list)
        return nullptr;
    // The wrapper belongs to the thread's table, not to the caller, who must not delete it.
    return lum::afx::TemporaryFor(lum::afx::GetThreadState().tempImageLists, list, [list] {
        auto* wrapper = new CImageList;
        wrapper->m_hImageList = list;
        return wrapper;
    });
}

void CImageList::DeleteTempMap()
{
    // The handle is cleared first, so that discarding a wrapper does not touch the image list it
    // merely borrowed.
    lum::afx::DeleteTemporaries(lum::afx::GetThreadState().tempImageLists,
                                [](CImageList& list) { list.m_hImageList = nullptr; });
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
    return Attach(ImageList_Create(cx, cy, flags, initial, grow));
}

// Refuses a null handle, and also any handle while one is held, so a held list is not overwritten.
// Call Detach or DeleteImageList first to reuse the object.
BOOL CImageList::Attach(HIMAGELIST list)
{
    if (!list || m_hImageList)
        return FALSE;
    m_hImageList = list;
    return TRUE;
}

// The object forgets the list without destroying it; from here on the caller has to.
HIMAGELIST CImageList::Detach()
{
    HIMAGELIST list = m_hImageList;
    m_hImageList = nullptr;
    return list;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList)
        return FALSE;
    // Detaching first leaves the object empty even if the destruction fails, and so ready for
    // another Create.
    return ImageList_Destroy(Detach());
}

// The image list copies the pixels, so the caller keeps both bitmaps and may delete them
// afterwards. The answer is the index of the first new image, or -1 on failure.
int CImageList::Add(CBitmap* image, CBitmap* mask)
{
    return ImageList_Add(m_hImageList, image ? static_cast<HBITMAP>(*image) : nullptr,
                         mask ? static_cast<HBITMAP>(*mask) : nullptr);
}

// Pixels of maskColor become the transparent ones, which makes a separate mask bitmap unnecessary.
int CImageList::Add(CBitmap* image, COLORREF maskColor)
{
    return ImageList_AddMasked(m_hImageList, image ? static_cast<HBITMAP>(*image) : nullptr, maskColor);
}

BOOL CImageList::Replace(int index, CBitmap* image, CBitmap* mask)
{
    return ImageList_Replace(m_hImageList, index, image ? static_cast<HBITMAP>(*image) : nullptr,
                             mask ? static_cast<HBITMAP>(*mask) : nullptr);
}

// ---- Creation ----

namespace {

// WS_CHILD is added for the caller, but WS_VISIBLE is not: without it in the style the control
// starts hidden.
BOOL CreateCommonControl(CWnd& control, LPCSTR className, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return control.CreateEx(0, className, "", style | WS_CHILD, rect, parent, id);
}

} // namespace

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateCommonControl(*this, TRACKBAR_CLASS, style, rect, parent, id);
}

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateCommonControl(*this, UPDOWN_CLASS, style, rect, parent, id);
}

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateCommonControl(*this, PROGRESS_CLASS, style, rect, parent, id);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const
{
    PBRANGE range {};
    // The FALSE only picks which limit the message returns as its result; the structure receives
    // both.
    SendMessage(PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    lower = range.iLow;
    upper = range.iHigh;
}

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateCommonControl(*this, WC_TREEVIEW, style, rect, parent, id);
}

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateCommonControl(*this, WC_LISTVIEW, style, rect, parent, id);
}

// ---- CToolTipCtrl ----

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    // A tip is a popup so that it can reach beyond its parent's edges; the parent window becomes
    // its owner.
    return CreateEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, AfxGetSafeHwnd(parent), nullptr);
}

// Builds the pair of window and identifier by which the control recognises a tool. With toolId 0
// the window itself is the tool: uId is its handle and hwnd its parent. With toolId 5, hwnd is the
// window and uId is 5. Adding, changing and deleting must all arrive at the same pair.
void CToolTipCtrl::FillToolInfo(TOOLINFO& info, CWnd* wnd, UINT_PTR toolId) const
{
    info.hwnd = toolId ? AfxGetSafeHwnd(wnd) : ::GetParent(AfxGetSafeHwnd(wnd));
    info.uId = toolId ? toolId : reinterpret_cast<UINT_PTR>(AfxGetSafeHwnd(wnd));
    info.uFlags = toolId ? 0 : TTF_IDISHWND;
    // A top-level window has no parent and so stands in for it.
    if (!info.hwnd)
        info.hwnd = AfxGetSafeHwnd(wnd);
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCSTR text, LPCRECT rect, UINT_PTR toolId)
{
    TOOLINFO info;
    // A rectangle is ignored for a tool identified by its window handle, so a rectangle without a
    // toolId gets the identifier 1. Later calls must name that tool by 1, and several rectangles
    // in one window need identifiers of their own.
    FillToolInfo(info, wnd, rect ? (toolId ? toolId : 1) : toolId);
    if (rect) {
        info.hwnd = AfxGetSafeHwnd(wnd);
        info.rect = *rect;
    } else if (toolId == 0) {
        // Here the control watches the window's mouse messages itself. Tools added with a
        // rectangle or a toolId lack this flag, so their mouse messages have to be relayed to the
        // control.
        info.uFlags |= TTF_SUBCLASS;
    }
    info.lpszText = const_cast<LPSTR>(text);
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)));
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, UINT textId, LPCRECT rect, UINT_PTR toolId)
{
    CString text;
    text.LoadString(textId);
    // The loaded text lives only until this function returns, so this relies on the control
    // copying it while the message is handled.
    return AddTool(wnd, text, rect, toolId);
}

// Pass the toolId used when adding; another one makes a different pair and the tool is not found.
void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR toolId)
{
    TOOLINFO info;
    FillToolInfo(info, wnd, toolId);
    SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(LPCSTR text, CWnd* wnd, UINT_PTR toolId)
{
    TOOLINFO info;
    FillToolInfo(info, wnd, toolId);
    info.lpszText = const_cast<LPSTR>(text);
    SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&info));
}

// Works only for tools that were added under a number, because the pair is built here without the
// window-handle form. The rectangle is in the window's client coordinates and must not be null.
void CToolTipCtrl::SetToolRect(CWnd* wnd, UINT_PTR toolId, LPCRECT rect)
{
    TOOLINFO info;
    info.hwnd = AfxGetSafeHwnd(wnd);
    info.uId = toolId;
    info.rect = *rect;
    SendMessage(TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&info));
}

// ---- CTreeCtrl ----

HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                                LPARAM param, HTREEITEM parent, HTREEITEM after)
{
    TVINSERTSTRUCT insert;
    insert.hParent = parent;
    insert.hInsertAfter = after;
    // Fields not named in the mask are ignored, so the shorter overloads can pass zeros for them
    // without setting image 0 or clearing any state.
    insert.item.mask = mask;
    insert.item.pszText = const_cast<LPSTR>(text);
    insert.item.iImage = image;
    insert.item.iSelectedImage = selectedImage;
    insert.item.state = state;
    insert.item.stateMask = stateMask;
    insert.item.lParam = param;
    return InsertItem(&insert);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, HTREEITEM parent, HTREEITEM after)
{
    return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after)
{
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent, after);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const
{
    TVITEM info;
    info.hItem = item;
    info.mask = TVIF_CHILDREN | TVIF_HANDLE;
    // A failed query counts as having no children, and cChildren is read only after success.
    return GetItem(&info) && info.cChildren != 0;
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const
{
    // Grown until the text fits: the control cuts a longer one.
    for (int size = 256; size <= (1 << 20); size *= 4) {
        CString text;
        TVITEM info;
        info.hItem = item;
        info.mask = TVIF_TEXT | TVIF_HANDLE;
        info.pszText = text.GetBuffer(size);
        info.cchTextMax = size;
        if (!GetItem(&info))
            return CString();
        // Measures the text up to its terminator; GetLength below depends on this having been
        // done.
        text.ReleaseBuffer();
        // A text that fills the buffer may have been cut, so it is read again. One of 300
        // characters comes back as 255 from the buffer of 256, then whole from that of 1024. One
        // of exactly 255 also takes the second round.
        if (text.GetLength() < size - 1)
            return text;
    }
    // Reached when even the buffer of 1048576 was filled: the answer is then an empty text, not a
    // cut one.
    return CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCSTR text)
{
    TVITEM info;
    info.hItem = item;
    info.mask = TVIF_TEXT | TVIF_HANDLE;
    info.pszText = const_cast<LPSTR>(text);
    return SetItem(&info);
}

// Answers 0 both for a failed query and for an item whose stored value is 0.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const
{
    TVITEM info;
    info.hItem = item;
    info.mask = TVIF_PARAM | TVIF_HANDLE;
    return GetItem(&info) ? static_cast<DWORD_PTR>(info.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data)
{
    TVITEM info;
    info.hItem = item;
    info.mask = TVIF_PARAM | TVIF_HANDLE;
    info.lParam = static_cast<LPARAM>(data);
    return SetItem(&info);
}

// On failure both output values keep what they held before.
BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
{
    TVITEM info;
    info.hItem = item;
    info.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    if (!GetItem(&info))
        return FALSE;
    image = info.iImage;
    selectedImage = info.iSelectedImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage)
{
    TVITEM info;
    info.hItem = item;
    info.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    info.iImage = image;
    info.iSelectedImage = selectedImage;
    return SetItem(&info);
}

// Only the bits in stateMask change: state 0 with the mask TVIS_BOLD removes the bold and leaves
// the selection alone.
BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT stateMask)
{
    TVITEM info;
    info.hItem = item;
    info.mask = TVIF_STATE | TVIF_HANDLE;
    info.state = state;
    info.stateMask = stateMask;
    return SetItem(&info);
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const
{
    // The item's handle travels in the rectangle's first bytes.
    *reinterpret_cast<HTREEITEM*>(rect) = item;
    // FALSE means that the item is not visible. The rectangle has been overwritten by the handle
    // even then, so its old contents are lost.
    return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, static_cast<WPARAM>(textOnly), reinterpret_cast<LPARAM>(rect)));
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int kind)
{
    // The answer is the list used before, or null if there was none. The tree does not take
    // ownership of the new one, which must stay alive while the tree shows it. A null list removes
    // the images.
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr))));
}

// The point is in client coordinates. The answer is null where there is no item, and the flags
// then tell which area was hit.
HTREEITEM CTreeCtrl::HitTest(CPoint point, UINT* flags) const
{
    TVHITTESTINFO info;
    info.pt = point;
    HTREEITEM item = HitTest(&info);
    if (flags)
        *flags = info.flags;
    return item;
}

CEdit* CTreeCtrl::EditLabel(HTREEITEM item)
{
    // The tree creates this edit window and destroys it when editing ends, so the pointer must not
    // be kept beyond that.
    return static_cast<CEdit*>(CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(item)))));
}

// ---- CListCtrl ----

int CListCtrl::InsertItem(int index, LPCSTR text)
{
    LVITEM item;
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = const_cast<LPSTR>(text);
    // Use the returned index rather than the one passed in: a sorted list picks its own place, and
    // an index beyond the end is brought back to it.
    return InsertItem(&item);
}

int CListCtrl::InsertItem(int index, LPCSTR text, int image)
{
    LVITEM item;
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = index;
    item.pszText = const_cast<LPSTR>(text);
    item.iImage = image;
    return InsertItem(&item);
}

CString CListCtrl::GetItemText(int index, int subItem) const
{
    // Grows the buffer as the tree's GetItemText does, but the message reports a length and no
    // failure, so a missing item simply gives an empty text.
    for (int size = 256; size <= (1 << 20); size *= 4) {
        CString text;
        LVITEM item;
        item.iSubItem = subItem;
        item.pszText = text.GetBuffer(size);
        item.cchTextMax = size;
        const int length = static_cast<int>(SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
        // A length outside the buffer is not trusted; -1 has the text measured up to its
        // terminator instead.
        text.ReleaseBuffer(length >= 0 && length < size ? length : -1);
        if (length < size - 1)
            return text;
    }
    return CString();
}

BOOL CListCtrl::SetItemText(int index, int subItem, LPCSTR text)
{
    LVITEM item;
    item.iSubItem = subItem;
    item.pszText = const_cast<LPSTR>(text);
    // The row travels in the message's first parameter, so the structure needs only the column;
    // subItem 0 is the item's own label.
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

DWORD_PTR CListCtrl::GetItemData(int index) const
{
    LVITEM item;
    item.mask = LVIF_PARAM;
    item.iItem = index;
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data)
{
    LVITEM item;
    item.mask = LVIF_PARAM;
    item.iItem = index;
    item.lParam = static_cast<LPARAM>(data);
    return SetItem(&item);
}

// Only bits in the mask change. An index of -1 applies the change to every item, so state 0 with
// the mask LVIS_SELECTED clears the whole selection.
BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask)
{
    LVITEM item;
    item.state = state;
    item.stateMask = mask;
    return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

// A position is the next selected index plus one, so that null ends the walk.
POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
    // The search begins after the given index, so -1 lets item 0 be found. With nothing selected
    // it answers -1, which becomes the null position.
    const int first = GetNextItem(-1, LVNI_SELECTED);
    return reinterpret_cast<POSITION>(static_cast<INT_PTR>(first + 1));
}

// With items 2 and 5 selected the position starts as 3; the first call answers 2 and leaves 6, the
// second answers 5 and leaves null. Calling with a null position would answer -1 and start the
// walk again.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const
{
    const int index = static_cast<int>(reinterpret_cast<INT_PTR>(pos)) - 1;
    // The following item is looked up before this one is returned, so the caller may deselect it.
    // Deleting it shifts the later indexes and makes the position wrong.
    const int next = GetNextItem(index, LVNI_SELECTED);
    pos = reinterpret_cast<POSITION>(static_cast<INT_PTR>(next + 1));
    return index;
}

int CListCtrl::InsertColumn(int column, LPCSTR heading, int format, int width, int subItem)
{
    LVCOLUMN info;
    info.mask = LVCF_FMT | LVCF_TEXT;
    info.fmt = format;
    info.pszText = const_cast<LPSTR>(heading);
    // A width or subItem of -1 means not given: its mask bit stays off and the control uses its
    // own default.
    if (width != -1) {
        info.mask |= LVCF_WIDTH;
        info.cx = width;
    }
    if (subItem != -1) {
        info.mask |= LVCF_SUBITEM;
        info.iSubItem = subItem;
    }
    return InsertColumn(column, &info);
}

BOOL CListCtrl::GetItemRect(int index, LPRECT rect, UINT code) const
{
    // The message reads from left which part is wanted, such as LVIR_BOUNDS or LVIR_LABEL, and
    // then overwrites it with the result.
    rect->left = static_cast<LONG>(code);
    return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}

// Answers -1 where there is no item; the flags may be left out by passing null.
int CListCtrl::HitTest(CPoint point, UINT* flags) const
{
    LVHITTESTINFO info;
    info.pt = point;
    const int index = HitTest(&info);
    if (flags)
        *flags = info.flags;
    return index;
}

CImageList* CListCtrl::SetImageList(CImageList* list, int kind)
{
    // Unlike a tree, a list view destroys its image lists along with itself unless it has the
    // LVS_SHAREIMAGELISTS style. Without that style the caller must not destroy the list as well.
    // The previous list comes back as a temporary wrapper.
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr))));
}
