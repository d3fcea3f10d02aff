/*
 * Shows a row of links for a set of photos or a date, each link a child window with its own
 * painting and click. Rebuild fills the row: fixed items, a movable handle, then the links. A
 * single photo's links are added later, when the database answers the latest question put by
 * AskForPhotoLinks. Relayout starts the items one row below their places and ticks slide them up;
 * Arrange sets them out from the handle and puts what does not fit behind an overflow button.
 * Items replaced during use wait in m_retired until a tick finds no click in progress.
 */
#include "browser/UILinkBar.h"

#include "browser/CalendarElements.h"
#include "browser/KeywordChooserDlg.h"
#include "browser/PhotoListView.h"
#include "env/AppEnv.h"
#include "env/PathFunctions.h"
#include "env/PrivateMessages.h"
#include "photodb/DbManager.h"
#include "photodb/KeywordTreeCache.h"
#include "photodb/PhotoData.h"
#include "photodb/PhotoRecords.h"
#include "render/WrapCore.h"
#include "render/WrapCoreFinderCalendar.h"
#include "render/WrapCoreList.h"
#include "resources/browser_dates_ids.h"
#include "uikit/FlatPopupMenu.h"
#include "uikit/FontManager.h"
#include "uikit/UIImageStrip.h"

#include "afxmsg.h"
#include "afxstr.h"
#include "gdi.h"
#include "kernel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr COLORREF kBarColor = RGB(178, 178, 178);
// Paint asks for frames 0 and 1 normally and for 5 and 6 while hot, so the entries at 2 to 4 are
// not drawn by the buttons.
const int kLinkIconMap[7] = { 1, 4, 0, 0, 0, 2, 3 };

std::string LinkBarText(UINT id)
{
    CString text;
    text.LoadString(id);
    return static_cast<LPCSTR>(text);
}

// Measures on a screen DC, so an item can be sized before its window exists; the overflow button
// depends on that.
SIZE TextSize(CFont* font, const std::string& text)
{
    CClientDC dc(nullptr);
    CFont* old = dc.SelectObject(font);
    SIZE size = dc.GetTextExtent(text.c_str(), static_cast<int>(text.size()));
    if (old)
        dc.SelectObject(old);
    return size;
}

// Zero for a missing or unloaded picture makes the buttons lay out and paint text alone.
int IconWidth(const UIImageStrip* icon) { return icon && icon->IsLoaded() ? icon->GetWidth() : 0; }

} // namespace

// ---- the item base

BEGIN_MESSAGE_MAP(UILinkItem, CWnd)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
END_MESSAGE_MAP()

UILinkItem::UILinkItem(std::string text, UIImageStrip* icon) : m_text(std::move(text)), m_icon(icon)
{
    LOGFONT font {};
    FontManager::Instance()->GetFont()->GetLogFont(&font);
    m_font.CreateFontIndirect(&font);
}

UILinkItem::~UILinkItem()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL UILinkItem::CreateItem(CWnd* bar, const RECT& rect)
{
    return CWnd::Create(nullptr, "UILinkItem", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect, bar, 0);
}

SIZE UILinkItem::GetSize()
{
    const SIZE text = TextSize(ItemFont(), m_text);
    return SIZE { text.cx + 8, kHeight };
}

BOOL UILinkItem::Step()
{
    MoveStrategyNorm mover;
    return mover.Step(m_target, m_current) != 0;
}

// Climbs from the item to the bar to the bar's parent and sends it the address. The message is
// synchronous, so the text and the path list need to last just for this call; an empty list goes
// as null. FALSE means nothing was sent.
BOOL UILinkItem::Navigate(const std::string& uri)
{
    CWnd* bar = GetParent();
    CWnd* scene = bar ? bar->GetParent() : nullptr;
    if (!scene || uri.empty())
        return FALSE;
    const std::string text = uri;
    scene->SendMessage(WM_NAVIGATE_URI, reinterpret_cast<WPARAM>(text.c_str()),
                       reinterpret_cast<LPARAM>(m_selectPaths && !m_selectPaths->empty() ? m_selectPaths : nullptr));
    return TRUE;
}

// Reported as erased: Paint covers the whole client, and erasing first would flicker.
BOOL UILinkItem::OnEraseBkgnd(CDC*) { return TRUE; }

void UILinkItem::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    Paint(&dc, client);
}

void UILinkItem::Paint(CDC* dc, const CRect& client) { dc->FillSolidRect(&client, kBarColor); }

// ---- buttons

BEGIN_MESSAGE_MAP(UILinkButtonItem, UILinkItem)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
END_MESSAGE_MAP()

int UILinkButtonItem::s_activating = 0;

UILinkButtonItem::UILinkButtonItem(std::string text, UIImageStrip* icon) : UILinkItem(std::move(text), icon)
{
    LOGFONT font {};
    FontManager::Instance()->GetFont()->GetLogFont(&font);
    font.lfHeight = -std::abs(font.lfHeight) - 2;
    // The base constructor has already made a font; it is freed before the CFont takes another.
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&font);
}

// Agrees with Paint. With an icon 20 wide and text of 50, the width is 58 + 24 = 82; Paint puts
// the icon at 4 and the text at 28, which leaves 4 pixels at the right. An icon of 24 alone gives
// 4 + 28 = 32.
SIZE UILinkButtonItem::GetSize()
{
    int width = m_text.empty() ? 4 : TextSize(ItemFont(), m_text).cx + 8;
    if (IconWidth(m_icon) > 0)
        width += IconWidth(m_icon) + 4;
    return SIZE { width, kHeight };
}

void UILinkButtonItem::Paint(CDC* dc, const CRect& client)
{
    CRect rest = client;
    const int iconWidth = IconWidth(m_icon);
    if (iconWidth > 0) {
        const int y = (client.Height() - m_icon->GetFrameHeight()) / 2;
        m_icon->Draw(dc, 4, y, (m_hot ? 5 : 0) + (m_pressed ? 1 : 0));
        // Cut out of the clip region so that the fill that follows does not paint over the icon.
        dc->ExcludeClipRect(4, y, 4 + iconWidth, y + m_icon->GetFrameHeight());
    }
    dc->FillSolidRect(&rest, kBarColor);
    const int x = (iconWidth > 0 ? iconWidth + 8 : 4) + (m_pressed ? 1 : 0);
    CFont* old = dc->SelectObject(ItemFont());
    const SIZE size = dc->GetTextExtent(m_text.c_str(), static_cast<int>(m_text.size()));
    const int y = (client.Height() - size.cy) / 2 + (m_pressed ? 1 : 0);
    // The text is drawn twice: a shadow one pixel down and right, which in the hot state also
    // brings a coloured background, then the white text without background on top.
    dc->SetBkMode(OPAQUE);
    dc->SetTextColor(m_hot ? RGB(25, 35, 69) : RGB(152, 148, 160));
    dc->SetBkColor(m_hot ? RGB(84, 85, 149) : kBarColor);
    dc->TextOut(x + 1, y + 1, m_text.c_str(), static_cast<int>(m_text.size()));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(255, 255, 255));
    dc->TextOut(x, y, m_text.c_str(), static_cast<int>(m_text.size()));
    if (old)
        dc->SelectObject(old);
}

void UILinkButtonItem::SetHot(BOOL hot)
{
    if (hot == m_hot)
        return;
    m_hot = hot;
    if (hot) {
        // WM_MOUSELEAVE is sent once per request, so each change to hot has to ask anew.
        TRACKMOUSEEVENT track {};
        track.cbSize = sizeof track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = m_hWnd;
        TrackMouseEvent(&track);
    }
    Invalidate(FALSE);
}

void UILinkButtonItem::OnLButtonDown(UINT, CPoint point)
{
    // With the capture the button-up comes here even when the mouse is released outside, where
    // OnLButtonUp treats it as cancelled.
    SetCapture();
    CRect client;
    GetClientRect(&client);
    if (client.PtInRect(point) && !m_pressed) {
        m_pressed = TRUE;
        Invalidate(FALSE);
    }
}

// The second press of a quick pair arrives as a double click; handled as a press, it counts as a
// click too.
void UILinkButtonItem::OnLButtonDblClk(UINT flags, CPoint point) { OnLButtonDown(flags, point); }

void UILinkButtonItem::OnLButtonUp(UINT, CPoint point)
{
    ReleaseCapture();
    CRect client;
    GetClientRect(&client);
    const bool inside = client.PtInRect(point) != FALSE;
    m_pressed = FALSE;
    Invalidate(FALSE);
    if (inside) {
        SetHot(TRUE);
        // The click may rebuild the bar: the bar keeps this window until a
        // tick after the click has ended.
        ++s_activating;
        // A counter rather than a flag, because a menu or dialog runs its own message loop, in
        // which ticks arrive and another click could begin. While it is above zero OnTick leaves
        // m_retired alone.
        Activate();
        --s_activating;
    } else {
        SetHot(FALSE);
    }
}

void UILinkButtonItem::OnMouseMove(UINT, CPoint point)
{
    CRect client;
    GetClientRect(&client);
    SetHot(client.PtInRect(point));
}

LRESULT UILinkButtonItem::OnMouseLeave(WPARAM, LPARAM)
{
    SetHot(FALSE);
    return 0;
}

// ---- the kinds

UILinkTextItem::UILinkTextItem(std::string text, WrapCore* photo) : UILinkItem(std::move(text), nullptr), m_photo(photo)
{
    if (m_photo)
        m_photo->AddRef();
}

BEGIN_MESSAGE_MAP(UILinkTextItem, UILinkItem)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_THUMBNAIL_READY, OnThumbnailReady)
END_MESSAGE_MAP()

int UILinkTextItem::OnCreate(LPCREATESTRUCT create)
{
    if (UILinkItem::OnCreate(create) == -1)
        return -1;
    // Registered by window handle, so not before the window exists; OnDestroy takes it back while
    // the handle is still valid.
    if (m_photo)
        m_photo->AddListener(m_hWnd);
    return 0;
}

void UILinkTextItem::OnDestroy()
{
    if (m_photo)
        m_photo->RemoveListener(m_hWnd);
    UILinkItem::OnDestroy();
}

LRESULT UILinkTextItem::OnThumbnailReady(WPARAM, LPARAM)
{
    Invalidate(FALSE);
    return 0;
}

UILinkTextItem::~UILinkTextItem()
{
    // Has to happen here: from the base destructor this class's OnDestroy would no longer be
    // reached, and the photo would keep a listener whose window is gone. The photo is released
    // after that, since OnDestroy still uses it.
    if (m_hWnd)
        DestroyWindow();
    if (m_photo)
        m_photo->Release();
}

SIZE UILinkTextItem::GetSize()
{
    SIZE size = UILinkItem::GetSize();
    if (m_photo)
        size.cx += 34;
    return size;
}

void UILinkTextItem::Paint(CDC* dc, const CRect& client)
{
    if (m_photo) {
        const RECT picture { 0, 0, 30, client.Height() };
        dc->FillSolidRect(&picture, kBarColor);
        m_photo->DrawIntoDC(dc->GetSafeHdc(), picture, nullptr);
        dc->ExcludeClipRect(&picture);
    }
    CFont* old = dc->SelectObject(ItemFont());
    const SIZE size = dc->GetTextExtent(m_text.c_str(), static_cast<int>(m_text.size()));
    dc->SetBkMode(OPAQUE);
    dc->SetBkColor(kBarColor);
    dc->SetTextColor(RGB(255, 255, 255));
    dc->FillSolidRect(&client, kBarColor);
    dc->TextOut(m_photo ? 34 : 4, (client.Height() - size.cy) / 2, m_text.c_str(), static_cast<int>(m_text.size()));
    if (old)
        dc->SelectObject(old);
}

UILinkFolderItem::UILinkFolderItem(const std::string& photoPath, UIImageStrip* icon)
    : UILinkButtonItem(LinkBarText(IDS_LINK_FOLDER), icon), m_folder(GetDirectoryPart(photoPath.c_str()))
{
    if (!m_folder.empty() && m_folder.back() != '/')
        m_folder += '/';
}

std::string UILinkFolderItem::GetFolderTip() const { return RemoveBackslash(m_folder.c_str()); }

UILinkCategoryItem::UILinkCategoryItem(std::string name, int keywordId, UIImageStrip* icon)
    : UILinkButtonItem(std::move(name), icon), m_keywordId(keywordId)
{
}

std::string UILinkCategoryItem::GetUri() const
{
    std::string uri;
    // Looked up when the address is asked for, not kept from when the link was made; an ID that is
    // not found gives an empty string, and Activate then sends nothing.
    KeywordTreeCache cache;
    if (!cache.GetURIByID(m_keywordId, uri))
        return {};
    return uri;
}

BOOL UILinkCategoryItem::Activate()
{
    const std::string uri = GetUri();
    return uri.empty() ? FALSE : Navigate(uri);
}

UILinkDateItem::UILinkDateItem(UINT label, int year, int month, int day, UIImageStrip* icon)
    : UILinkButtonItem(LinkBarText(label), icon), m_year(year), m_month(month), m_day(day)
{
}

UILinkDateItem::UILinkDateItem(int year, int month, int day, UIImageStrip* icon)
    : UILinkButtonItem(WrapCoreFinderCalendar::PeriodName(year, month > 0 ? month : 0, month > 0 && day > 0 ? day : 0),
                       icon),
      m_year(year), m_month(month), m_day(day)
{
}

std::string UILinkDateItem::GetUri() const
{
    char uri[64];
    std::snprintf(uri, sizeof uri, "CAL://%d/%d/%d", m_year, std::max(m_month, 0), std::max(m_day, 0));
    return uri;
}

UILinkOverflowItem::UILinkOverflowItem(std::vector<std::string> hidden, int firstHidden)
    : UILinkButtonItem(">>", nullptr), m_hidden(std::move(hidden)), m_firstHidden(firstHidden)
{
}

BOOL UILinkOverflowItem::Activate()
{
    FlatPopupMenu menu;
    menu.Init(AfxGetInstanceHandle());
    // Commands start at 1 because a result of 0 from Track means that nothing was chosen.
    for (size_t i = 0; i < m_hidden.size(); ++i)
        menu.AppendItem(0, m_hidden[i].c_str(), static_cast<UINT>(i + 1), 0);
    CRect window;
    GetWindowRect(&window);
    menu.SetAnchorSize(window.Width(), window.Height());
    const UINT chosen = menu.Track(window.left, window.bottom, m_hWnd, TRUE, FALSE, FALSE, FALSE);
    // Turns the menu position back into an index of the bar's items: with the first hidden at 6,
    // the second entry is 7. Posted rather than sent, so the link is activated after this click
    // has returned.
    if (chosen > 0)
        if (CWnd* bar = GetParent())
            bar->PostMessage(WM_LINKBAR_ACTIVATE_ITEM, static_cast<WPARAM>(m_firstHidden + static_cast<int>(chosen) - 1),
                             0);
    return TRUE;
}

// Keeps a pointer to the bar's own list, which must outlive the item; the dialog thus gets the
// paths as they are at the click.
UILinkAddCategoryItem::UILinkAddCategoryItem(const std::vector<std::string>* paths, UIImageStrip* icon)
    : UILinkButtonItem("", icon), m_paths(paths)
{
}

BOOL UILinkAddCategoryItem::Activate()
{
    KeywordChooserDlg dialog(m_paths);
    dialog.DoModal();
    return TRUE;
}

// ---- the handle

BEGIN_MESSAGE_MAP(UILinkHandleItem, UILinkItem)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

UILinkHandleItem::UILinkHandleItem(int minimumX) : UILinkItem("", nullptr), m_minimumX(minimumX) { }

void UILinkHandleItem::Paint(CDC* dc, const CRect& client)
{
    dc->FillSolidRect(&client, kBarColor);
    dc->FillSolidRect(1, 0, 1, client.Height(), RGB(160, 160, 160));
    dc->FillSolidRect(3, 0, 1, client.Height(), RGB(220, 220, 220));
    for (int y : { 5, 10, 15 })
        dc->FillSolidRect(7, y, 2, 2, RGB(110, 110, 110));
}

void UILinkHandleItem::OnLButtonDown(UINT, CPoint point)
{
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point))
        return;
    SetCapture();
    m_pressX = point.x;
}

void UILinkHandleItem::OnMouseMove(UINT, CPoint point)
{
    if (GetCapture() != this)
        return;
    CWnd* bar = GetParent();
    if (!bar)
        return;
    CPoint inBar = point;
    MapWindowPoints(bar, &inBar, 1);
    CRect barRect;
    bar->GetClientRect(&barRect);
    const int width = GetSize().cx;
    int x = inBar.x - m_pressX;
    // The right limit is applied first, so in a bar too narrow for both the minimum wins and the
    // handle does not cover the fixed items.
    x = std::min(x, static_cast<int>(barRect.Width()) - width - UILinkBar::kRightReserve);
    x = std::max(x, m_minimumX);
    CRect window;
    GetWindowRect(&window);
    bar->ScreenToClient(&window);
    MoveWindow(x, window.top, width, window.Height());
    // Both rectangles follow, or the next tick would slide the handle back to its old target.
    m_current = m_target = RECT { x, window.top, x + width, window.bottom };
    // Sent after the move, because OnHandleMoved reads the position from the window.
    bar->SendMessage(WM_LINKBAR_HANDLE_MOVED, 0, 0);
}

void UILinkHandleItem::OnLButtonUp(UINT, CPoint)
{
    if (GetCapture() == this)
        ReleaseCapture();
}

BOOL UILinkHandleItem::OnSetCursor(CWnd*, UINT, UINT)
{
    ::SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
    return TRUE;
}

// ---- the bar

BEGIN_MESSAGE_MAP(UILinkBar, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_MESSAGE(WM_TICK, OnTick)
    ON_MESSAGE(WM_DB_COMMAND_DONE, OnDbCommandDone)
    ON_MESSAGE(WM_LINKBAR_HANDLE_MOVED, OnHandleMoved)
    ON_MESSAGE(WM_LINKBAR_ACTIVATE_ITEM, OnActivateItem)
END_MESSAGE_MAP()

UILinkBar::UILinkBar() = default;

// The items hold plain pointers to the bar's icon strips and paths, so they go before the members
// they point to.
UILinkBar::~UILinkBar()
{
    m_ticker.Stop();
    m_overflow.reset();
    m_items.clear();
    m_retired.clear();
}

BOOL UILinkBar::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(nullptr, "UILinkBar", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect, parent,
                        id);
}

int UILinkBar::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    DWORD style = TTS_ALWAYSTIP;
    if (AppEnv::Instance()->HasComCtl580())
        style |= TTS_BALLOON;
    if (m_tooltip.Create(this, style))
        m_tooltip.SetMaxTipWidth(600);
    auto load = [](const char* name) {
        auto strip = std::make_unique<UIImageStrip>();
        strip->LoadSkin(name, kLinkIconMap);
        return strip;
    };
    m_calendarIcon = load("LinkCalenderIcon_20x17.bmp");
    m_folderIcon = load("LinkFolderIcon_20x17.bmp");
    m_categoryIcon = load("LinkCategoryIcon_20x17.bmp");
    m_addCategoryIcon = load("LinkAddCategoryIcon_24x19.bmp");
    Clear();
    m_ticker.Start(m_hWnd);
    return 0;
}

void UILinkBar::OnDestroy()
{
    m_ticker.Stop();
    // This only hides the windows and moves them to m_retired; with the ticker stopped no tick
    // will destroy them, hence the clear that follows.
    DestroyItems();
    m_retired.clear();
    if (m_tooltip.m_hWnd && ::IsWindow(m_tooltip.m_hWnd))
        m_tooltip.DestroyWindow();
    CWnd::OnDestroy();
}

BOOL UILinkBar::OnEraseBkgnd(CDC*) { return TRUE; }

void UILinkBar::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kBarColor);
}

void UILinkBar::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    Arrange();
}

BOOL UILinkBar::PreTranslateMessage(MSG* msg)
{
    // The tooltip does not see the item windows' mouse messages by itself; they are relayed here
    // before being dispatched.
    if (m_tooltip.m_hWnd && msg->message >= WM_MOUSEFIRST && msg->message <= 0x209)
        m_tooltip.RelayEvent(msg);
    return CWnd::PreTranslateMessage(msg);
}

void UILinkBar::DestroyItems()
{
    // A link's click may lead here while its own handler runs: the windows
    // are hidden now and destroyed at the next tick.
    for (auto& item : m_items) {
        if (m_tooltip.m_hWnd && item->m_hWnd)
            m_tooltip.DelTool(item.get(), 0);
        if (item->m_hWnd)
            item->ShowWindow(SW_HIDE);
        m_retired.push_back(std::move(item));
    }
    m_items.clear();
    if (m_overflow) {
        if (m_overflow->m_hWnd)
            m_overflow->ShowWindow(SW_HIDE);
        m_retired.push_back(std::move(m_overflow));
    }
    m_firstHidden = -1;
}

// Takes the item over and returns a borrowed pointer, or null when the bar or the item has no
// window; the item is then destroyed. A tip ID takes precedence over the text. The window starts
// with no width one row below the visible one, until Relayout places it.
UILinkItem* UILinkBar::Append(std::unique_ptr<UILinkItem> item, UINT tip, const std::string& tipText)
{
    if (!m_hWnd)
        return nullptr;
    if (!item->CreateItem(this, RECT { 0, UILinkItem::kHeight, 0, 2 * UILinkItem::kHeight }))
        return nullptr;
    item->SetSelectPaths(&m_paths);
    const std::string text = tip ? LinkBarText(tip) : tipText;
    if (m_tooltip.m_hWnd && !text.empty())
        m_tooltip.AddTool(item.get(), text.c_str());
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

void UILinkBar::Rebuild(WrapCoreList* photos, int year, int month, int day, UINT flags)
{
    DestroyItems();
    m_flags = flags;
    // An answer still on its way for the earlier photo no longer matches and is dropped in
    // OnDbCommandDone.
    m_wanted = nullptr;
    m_photoPath.clear();
    m_photoLinksFrom = -1;
    m_photoLinkKeys.clear();
    const int count = photos ? photos->Count() : 0;
    const bool single = count == 1;
    const bool any = count > 0;
    WrapCore* photo = single ? photos->At(0) : nullptr;
    bool asked = false;
    if (single && photo && photo->GetPath()) {
        m_photoPath = photo->GetPath();
        asked = AskForPhotoLinks();
        const char* name = GetFileNamePtr(photo->GetPath());
        Append(std::make_unique<UILinkTextItem>(name ? name : "", photo));
    }
    m_paths.clear();
    for (int i = 0; i < count; ++i)
        if (const char* path = photos->At(i)->GetPath())
            m_paths.emplace_back(path);
    if (any && (flags & kAddCategoryLink))
        Append(std::make_unique<UILinkAddCategoryItem>(&m_paths, m_addCategoryIcon.get()), IDS_LINK_ADD_KEYWORD_TIP);
    Append(std::make_unique<UILinkTextItem>(LinkBarText(IDS_LINK_LABEL), nullptr));
    m_handleIndex = static_cast<int>(m_items.size());
    // The summed width of the items before the handle is the handle's minimum position.
    int fixedWidth = 0;
    for (auto& item : m_items)
        fixedWidth += item->GetSize().cx;
    Append(std::make_unique<UILinkHandleItem>(fixedWidth));
    if (single) {
        if ((flags & kFolderLink) && photo && photo->GetPath()) {
            auto folder = std::make_unique<UILinkFolderItem>(photo->GetPath(), m_folderIcon.get());
            const std::string tip = folder->GetFolderTip();
            Append(std::move(folder), 0, tip);
        }
        // The photo's own links follow with the library's answer; a library
        // that could not be asked leaves the bar as it stands.
        if (asked)
            return;
        // No answer will come to trigger the layout, so it is done now; otherwise AddPhotoLinks
        // does it.
        Relayout();
        return;
    }
    // Several photos get the fixed items alone; the date links below are for an empty selection
    // with a year given.
    if (any) {
        Relayout();
        return;
    }
    if (year > 0) {
        UIImageStrip* icon = m_calendarIcon.get();
        auto link = [&](UINT label, int y, int m, int d) { Append(std::make_unique<UILinkDateItem>(label, y, m, d, icon)); };
        if (flags & kYearLinks) {
            link(IDS_LINK_PREVIOUS_YEAR, year - 1, 0, 0);
            link(IDS_LINK_NEXT_YEAR, year + 1, 0, 0);
        }
        if ((flags & kMonthLinks) && month > 0) {
            // January wraps into the year before: from 2006/1 the previous month is 2005/12 and
            // the next 2006/2.
            link(IDS_LINK_PREVIOUS_MONTH, month == 1 ? year - 1 : year, month == 1 ? 12 : month - 1, 0);
            link(IDS_LINK_NEXT_MONTH, month == 12 ? year + 1 : year, month == 12 ? 1 : month + 1, 0);
            link(IDS_LINK_YEAR_BEFORE, year - 1, month, 0);
            link(IDS_LINK_YEAR_AFTER, year + 1, month, 0);
        }
        if ((flags & kDayLinks) && month > 0 && day > 0)
            AddDayLinks(year, month, day);
    }
    Relayout();
}

// Makes links with whole dates, so each step has to land on an existing day: from 1 March 2004
// back to 29 February, from 31 December 2005 on to 1 January 2006.
void UILinkBar::AddDayLinks(int year, int month, int day)
{
    UIImageStrip* icon = m_calendarIcon.get();
    auto link = [&](UINT label, int y, int m, int d) { Append(std::make_unique<UILinkDateItem>(label, y, m, d, icon)); };
    // The previous and next day.
    if (day > 1)
        link(IDS_LINK_PREVIOUS_DAY, year, month, day - 1);
    else if (month > 1)
        link(IDS_LINK_PREVIOUS_DAY, year, month - 1, DaysInMonth(year, month - 1));
    else
        link(IDS_LINK_PREVIOUS_DAY, year - 1, 12, 31);
    if (day < DaysInMonth(year, month))
        link(IDS_LINK_NEXT_DAY, year, month, day + 1);
    else if (month < 12)
        link(IDS_LINK_NEXT_DAY, year, month + 1, 1);
    else
        link(IDS_LINK_NEXT_DAY, year + 1, 1, 1);
    // The same day a year before and after; a day that month lacks there
    // becomes the 1st of the next month.
    for (const auto& [label, y] : { std::pair<UINT, int> { IDS_LINK_YEAR_BEFORE, year - 1 },
                                    std::pair<UINT, int> { IDS_LINK_YEAR_AFTER, year + 1 } }) {
        // 29 February 2004 is missing in 2003, where February ends at 28, and becomes 1 March
        // 2003.
        if (day <= DaysInMonth(y, month))
            link(label, y, month, day);
        else if (month < 12)
            link(label, y, month + 1, 1);
        else
            link(label, y + 1, 1, 1);
    }
}

LRESULT UILinkBar::OnDbCommandDone(WPARAM wParam, LPARAM lParam)
{
    const char* name = reinterpret_cast<const char*>(wParam);
    if (!name || std::strcmp(name, "GetPhotoData") != 0)
        return 0;
    // lParam is compared as a plain address and used only once it matches a held record. The
    // reference in m_pending keeps that address from being reused while the question is open.
    auto at = std::find_if(m_pending.begin(), m_pending.end(), [&](const RecordRef<ADODBAccessor>& held) {
        return reinterpret_cast<LPARAM>(held.Get()) == lParam;
    });
    if (at == m_pending.end())
        return 0;
    // Moved out before the erase, so the record and the PhotoData read from it live to the end of
    // this function.
    RecordRef<ADODBAccessor> record = std::move(*at);
    m_pending.erase(at);
    if (record.Get() != m_wanted)
        return 0; // asked for a photo chosen before, or before a later change
    m_wanted = nullptr;
    PhotoData* data = static_cast<GetPhotoData*>(record.Get())->GetResult();
    if (m_photoLinksFrom >= 0) {
        // Asked again after a change of the library: links that stay as
        // they were are left in place, others replace them.
        if (PhotoLinkKeys(data) == m_photoLinkKeys)
            return 0;
        RemovePhotoLinks();
    }
    AddPhotoLinks(data);
    return 0;
}

bool UILinkBar::AskForPhotoLinks()
{
    if (m_photoPath.empty() || !m_hWnd)
        return false;
    RecordRef<ADODBAccessor> record(new GetPhotoData(m_photoPath.c_str(), nullptr));
    // When the submission is refused, m_pending and m_wanted stay as they were, so an earlier
    // question can still be answered.
    if (!DbManager::Instance()->Submit(record.Get(), m_hWnd, FALSE))
        return false;
    m_pending.push_back(record);
    // Only the latest question counts: one asked before the change may
    // still bring the photo's links as they were.
    m_wanted = record.Get();
    return true;
}

// Unless the bar shows exactly one photo, m_photoPath is empty and nothing is asked. Links on show
// stay until an answer proves different.
void UILinkBar::RefreshPhotoLinks()
{
    // Before the first answer the question in flight may predate the change:
    // it is asked again all the same, and only the new answer is taken.
    AskForPhotoLinks();
}

namespace {

// A photo without a date, all zeros, or with an impossible one such as 31 April gets no date
// links. The month is checked before DaysInMonth is asked about it.
bool IsLinkableDate(const SYSTEMTIME& date)
{
    return date.wYear > 0 && date.wMonth >= 1 && date.wMonth <= 12 && date.wDay >= 1
        && date.wDay <= DaysInMonth(date.wYear, date.wMonth);
}

} // namespace

// Describes the links that AddPhotoLinks would make, with the same flags and in the same order; a
// new kind of link added there has to be added here, or its changes go unnoticed. Keys look like
// "date 2004/2/29" or "keyword 12 Holiday", so a renamed keyword counts as a change.
std::vector<std::string> UILinkBar::PhotoLinkKeys(PhotoData* data) const
{
    std::vector<std::string> keys;
    if (!data)
        return keys;
    const SYSTEMTIME& date = data->GetDate();
    const std::string day = std::to_string(date.wYear) + "/" + std::to_string(date.wMonth) + "/"
        + std::to_string(date.wDay);
    if ((m_flags & kOwnDateLink) && IsLinkableDate(date))
        keys.push_back("date " + day);
    if ((m_flags & kCategoryLinks) && data->GetKeywords())
        for (const PhotoKeywordEntry& keyword : *data->GetKeywords())
            keys.push_back("keyword " + std::to_string(keyword.KeywordID) + " " + keyword.DisplayName);
    if ((m_flags & kDayLinks) && IsLinkableDate(date))
        keys.push_back("days " + day);
    return keys;
}

void UILinkBar::RemovePhotoLinks()
{
    if (m_photoLinksFrom < 0 || m_photoLinksFrom > static_cast<int>(m_items.size()))
        return;
    for (size_t i = static_cast<size_t>(m_photoLinksFrom); i < m_items.size(); ++i) {
        UILinkItem* item = m_items[i].get();
        if (m_tooltip.m_hWnd && item->m_hWnd)
            m_tooltip.DelTool(item, 0);
        if (item->m_hWnd)
            item->ShowWindow(SW_HIDE);
        m_retired.push_back(std::move(m_items[i]));
    }
    m_items.resize(static_cast<size_t>(m_photoLinksFrom));
    // The overflow button lists the texts of the links it was made for.
    if (m_overflow) {
        if (m_overflow->m_hWnd)
            m_overflow->ShowWindow(SW_HIDE);
        m_retired.push_back(std::move(m_overflow));
    }
    m_firstHidden = -1;
    m_photoLinksFrom = -1;
    m_photoLinkKeys.clear();
}

void UILinkBar::AddPhotoLinks(PhotoData* data)
{
    // Even without data the fixed items have to be brought up from the row where Append put them.
    if (!data) {
        Relayout();
        return;
    }
    // Noted before the first Append: from here to the end the items belong to the photo.
    m_photoLinksFrom = static_cast<int>(m_items.size());
    m_photoLinkKeys = PhotoLinkKeys(data);
    const SYSTEMTIME& date = data->GetDate();
    const bool dated = IsLinkableDate(date);
    if ((m_flags & kOwnDateLink) && dated)
        Append(std::make_unique<UILinkDateItem>(date.wYear, date.wMonth, date.wDay, m_calendarIcon.get()));
    if ((m_flags & kCategoryLinks) && data->GetKeywords())
        for (const PhotoKeywordEntry& keyword : *data->GetKeywords())
            Append(std::make_unique<UILinkCategoryItem>(keyword.DisplayName, keyword.KeywordID, m_categoryIcon.get()));
    if ((m_flags & kDayLinks) && dated)
        AddDayLinks(date.wYear, date.wMonth, date.wDay);
    Relayout();
}

void UILinkBar::Relayout()
{
    int x = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        UILinkItem* item = m_items[i].get();
        const SIZE size = item->GetSize();
        // This is the item just before the handle. It is pushed right to end at the handle's
        // position, or pushes the handle when there is no room: with 100 used and a width of 60, a
        // position of 120 becomes 160, while at 300 the item takes 240 to 300.
        if (static_cast<int>(i) + 1 == m_handleIndex) {
            if (m_handlePosition < x + size.cx)
                m_handlePosition = x + size.cx;
            else
                x = m_handlePosition - size.cx;
        }
        item->m_target = RECT { x, 0, x + size.cx, size.cy };
        item->m_current = RECT { x, size.cy, x + size.cx, 2 * size.cy };
        x += size.cx;
    }
    Arrange();
}

void UILinkBar::Arrange()
{
    if (!m_hWnd || m_handleIndex < 0 || m_handleIndex >= static_cast<int>(m_items.size()))
        return;
    CRect client;
    GetClientRect(&client);
    const int width = client.Width();
    UILinkItem* handle = m_items[static_cast<size_t>(m_handleIndex)].get();
    const int handleWidth = handle->GetSize().cx;
    // A local copy: a narrow bar pushes the handle left without forgetting the stored position,
    // which returns when the bar widens.
    int handleX = m_handlePosition;
    if (handleX + handleWidth > width)
        handleX = width - handleWidth - kRightReserve;
    handleX = std::max(handleX, static_cast<UILinkHandleItem*>(handle)->GetMinimumX());
    // Changes the horizontal places alone, in both rectangles, so an upward slide in progress goes
    // on undisturbed.
    auto place = [](UILinkItem* item, int x) {
        const int w = item->m_target.right - item->m_target.left;
        item->m_target.left = x;
        item->m_target.right = x + w;
        const int cw = item->m_current.right - item->m_current.left;
        item->m_current.left = x;
        item->m_current.right = x + cw;
        if (item->m_hWnd)
            item->SetWindowPos(nullptr, item->m_current.left, item->m_current.top, cw,
                               item->m_current.bottom - item->m_current.top, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    place(handle, handleX);
    // The item right before the handle moves with it; those further left keep their places.
    if (m_handleIndex > 0) {
        UILinkItem* before = m_items[static_cast<size_t>(m_handleIndex - 1)].get();
        place(before, handleX - (before->m_target.right - before->m_target.left));
    }
    int x = handleX + handleWidth;
    int firstHidden = -1;
    for (size_t i = static_cast<size_t>(m_handleIndex) + 1; i < m_items.size(); ++i) {
        UILinkItem* item = m_items[i].get();
        const int w = item->m_target.right - item->m_target.left;
        // Each item ends no further left than the one before, so once one is hidden the rest are
        // too, and the first hidden index describes them all.
        const bool hidden = width < x + w + kRightReserve;
        if (hidden && firstHidden < 0)
            firstHidden = static_cast<int>(i);
        place(item, x);
        item->ShowWindow(hidden ? SW_HIDE : SW_SHOWNA);
        x += w;
    }
    if (firstHidden < 0) {
        if (m_overflow)
            m_retired.push_back(std::move(m_overflow));
    } else if (firstHidden != m_firstHidden || !m_overflow) {
        // The button holds the texts and the index it was made with, so it is replaced when the
        // first hidden link changes. It goes to m_retired because its own click may be running.
        if (m_overflow)
            m_retired.push_back(std::move(m_overflow));
        std::vector<std::string> hidden;
        for (size_t i = static_cast<size_t>(firstHidden); i < m_items.size(); ++i)
            hidden.push_back(m_items[i]->GetText());
        m_overflow = std::make_unique<UILinkOverflowItem>(std::move(hidden), firstHidden);
        const int w = m_overflow->GetSize().cx;
        if (!m_overflow->CreateItem(this, RECT { width - w, 0, width, UILinkItem::kHeight }))
            m_overflow.reset();
    }
    if (m_overflow && m_overflow->m_hWnd) {
        const int w = m_overflow->GetSize().cx;
        m_overflow->SetWindowPos(nullptr, width - w, 0, w, UILinkItem::kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    for (auto& retired : m_retired)
        if (retired->m_hWnd)
            retired->ShowWindow(SW_HIDE);
    m_firstHidden = firstHidden;
}

LRESULT UILinkBar::OnTick(WPARAM, LPARAM)
{
    // Replaced items are destroyed here. Menus and dialogs opened by a click let ticks through,
    // and the clicked item must outlive its handler.
    if (!UILinkButtonItem::IsAnyActivating())
        m_retired.clear();
    for (auto& item : m_items) {
        if (!item->m_hWnd || !item->Step())
            continue;
        item->SetWindowPos(nullptr, item->m_current.left, item->m_current.top,
                           item->m_current.right - item->m_current.left, item->m_current.bottom - item->m_current.top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
    }
    m_ticker.TickHandled();
    return 0;
}

LRESULT UILinkBar::OnHandleMoved(WPARAM, LPARAM)
{
    if (m_handleIndex >= 0 && m_handleIndex < static_cast<int>(m_items.size())) {
        CRect window;
        // Read from the window, which the drag has already moved; m_handlePosition then holds
        // through later rebuilds.
        m_items[static_cast<size_t>(m_handleIndex)]->GetWindowRect(&window);
        ScreenToClient(&window);
        m_handlePosition = window.left;
    }
    Arrange();
    return 0;
}

BOOL UILinkBar::ActivateItem(int index)
{
    // The index may come from a posted message, and the bar may have been rebuilt with fewer items
    // by then.
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return FALSE;
    return m_items[static_cast<size_t>(index)]->Activate();
}

LRESULT UILinkBar::OnActivateItem(WPARAM wParam, LPARAM)
{
    ActivateItem(static_cast<int>(wParam));
    return 0;
}
