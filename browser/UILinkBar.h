// The link bar: the one-row strip under the browser's list with links
// related to what the user looks at. For a single selected photo it shows the
// photo, its folder, its keywords and the same day in the neighbouring days
// and years (the photo's date and keywords come from the library); for the
// calendar view the neighbouring year, months or days. A click sends
// WM_NAVIGATE_URI to the bar's parent with a location and, for photo links,
// the selected photos' paths. Links rise into place on a 33 ms ticker; those
// that do not fit are listed under a ">>" button; a handle that the user
// drags divides the fixed part from the links.
//
// User-interface thread only, apart from the ticker thread, which only posts
// WM_TICK.
#pragma once

#include "afxcmn.h"
#include "afxwin.h"
#include "browser/WindowTicker.h"
#include "photodb/RecordRef.h"

#include <memory>
#include <string>
#include <vector>

class ADODBAccessor;
class PhotoData;
class UIImageStrip;
class WrapCore;
class WrapCoreList;

constexpr UINT WM_LINKBAR_HANDLE_MOVED = 0x83E9;
constexpr UINT WM_LINKBAR_ACTIVATE_ITEM = 0x83F2;

// One link of the bar: a child window that glides toward its target place.
class UILinkItem : public CWnd {
public:
    enum Kind { kText = 0, kFolder = 1, kCategory = 2, kDate = 6, kHandle = 7, kAddCategory = 8 };
    static constexpr int kHeight = 21;

    UILinkItem(std::string text, UIImageStrip* icon);
    ~UILinkItem() override;

    BOOL CreateItem(CWnd* bar, const RECT& rect);
    virtual int GetKind() const = 0;
    virtual SIZE GetSize();
    // One step of the current rectangle toward the target; TRUE when it moved.
    BOOL Step();
    // Clickable items navigate; TRUE when they did.
    virtual BOOL Activate() { return FALSE; }
    // The location a click leads to, empty for none.
    virtual std::string GetUri() const { return {}; }

    const std::string& GetText() const { return m_text; }
    const UIImageStrip* GetIcon() const { return m_icon; }
    void SetSelectPaths(const std::vector<std::string>* paths) { m_selectPaths = paths; }
    RECT m_target {};
    RECT m_current {};

protected:
    // Sends WM_NAVIGATE_URI to the bar's parent; TRUE.
    BOOL Navigate(const std::string& uri);
    CFont* ItemFont() { return &m_font; }

    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnPaint();
    virtual void Paint(CDC* dc, const CRect& client);
    DECLARE_MESSAGE_MAP()

    std::string m_text;
    UIImageStrip* m_icon;
    CFont m_font;
    const std::vector<std::string>* m_selectPaths { nullptr };
};

// A clickable link: icon and text with a shadow, pressed and hover states.
class UILinkButtonItem : public UILinkItem {
public:
    UILinkButtonItem(std::string text, UIImageStrip* icon);
    SIZE GetSize() override;
    BOOL IsHot() const { return m_hot; }
    BOOL IsPressed() const { return m_pressed; }
    // Whether a link's click is running (a dialog it opened may still be up):
    // the bar then keeps the items it took out.
    static bool IsAnyActivating() { return s_activating > 0; }

protected:
    void Paint(CDC* dc, const CRect& client) override;
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg LRESULT OnMouseLeave(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void SetHot(BOOL hot);
    static int s_activating;
    BOOL m_pressed { FALSE };
    BOOL m_hot { FALSE };
};

class UILinkTextItem final : public UILinkItem {
public:
    // Keeps one reference on the photo, shown left of the text.
    UILinkTextItem(std::string text, WrapCore* photo);
    ~UILinkTextItem() override;
    int GetKind() const override { return kText; }
    SIZE GetSize() override;

protected:
    void Paint(CDC* dc, const CRect& client) override;
    // The photo's thumbnail may be made anew (after a turn): the item
    // listens to the photo and shows each new thumbnail as it is ready.
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnThumbnailReady(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    WrapCore* m_photo;
};

class UILinkFolderItem final : public UILinkButtonItem {
public:
    UILinkFolderItem(const std::string& photoPath, UIImageStrip* icon);
    int GetKind() const override { return kFolder; }
    BOOL Activate() override { return Navigate(GetUri()); }
    std::string GetUri() const override { return m_folder; }
    // The folder without its trailing separator, for the tooltip.
    std::string GetFolderTip() const;

private:
    std::string m_folder; // with its trailing separator
};

class UILinkCategoryItem final : public UILinkButtonItem {
public:
    UILinkCategoryItem(std::string name, int keywordId, UIImageStrip* icon);
    int GetKind() const override { return kCategory; }
    // FALSE when the keyword is not found.
    BOOL Activate() override;
    std::string GetUri() const override;
    int GetKeywordId() const { return m_keywordId; }

private:
    int m_keywordId;
};

class UILinkDateItem final : public UILinkButtonItem {
public:
    // A link labelled with string `label` to year/month/day (0 for none).
    UILinkDateItem(UINT label, int year, int month, int day, UIImageStrip* icon);
    // A link named after its own date.
    UILinkDateItem(int year, int month, int day, UIImageStrip* icon);
    int GetKind() const override { return kDate; }
    BOOL Activate() override { return Navigate(GetUri()); }
    std::string GetUri() const override;

private:
    int m_year;
    int m_month;
    int m_day;
};

class UILinkOverflowItem final : public UILinkButtonItem {
public:
    UILinkOverflowItem(std::vector<std::string> hidden, int firstHidden);
    int GetKind() const override { return kDate; }
    BOOL Activate() override;

private:
    std::vector<std::string> m_hidden;
    int m_firstHidden;
};

class UILinkAddCategoryItem final : public UILinkButtonItem {
public:
    UILinkAddCategoryItem(const std::vector<std::string>* paths, UIImageStrip* icon);
    int GetKind() const override { return kAddCategory; }
    BOOL Activate() override;

private:
    const std::vector<std::string>* m_paths;
};

class UILinkHandleItem final : public UILinkItem {
public:
    explicit UILinkHandleItem(int minimumX);
    int GetKind() const override { return kHandle; }
    SIZE GetSize() override { return SIZE { 20, kHeight }; }
    int GetMinimumX() const { return m_minimumX; }

protected:
    void Paint(CDC* dc, const CRect& client) override;
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    int m_minimumX;
    int m_pressX { 0 };
};

class UILinkBar : public CWnd {
public:
    // Flags of the context.
    static constexpr UINT kFolderLink = 0x01;
    static constexpr UINT kCategoryLinks = 0x02;
    static constexpr UINT kYearLinks = 0x04;
    static constexpr UINT kMonthLinks = 0x08;
    static constexpr UINT kDayLinks = 0x10;
    static constexpr UINT kOwnDateLink = 0x20;
    static constexpr UINT kAddCategoryLink = 0x40;
    static constexpr int kRightReserve = 30;

    UILinkBar();
    ~UILinkBar() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    void Clear() { Rebuild(nullptr, -1, -1, -1, 0); }
    void SetYear(int year) { Rebuild(nullptr, year, -1, -1, kYearLinks); }
    void SetMonth(int year, int month) { Rebuild(nullptr, year, month, -1, kMonthLinks); }
    void SetDay(int year, int month, int day) { Rebuild(nullptr, year, month, day, kDayLinks); }
    void SetItems(WrapCoreList* photos, UINT flags) { Rebuild(photos, -1, -1, -1, flags); }
    // The one content call: a selection (or none) and a date context.
    void Rebuild(WrapCoreList* photos, int year, int month, int day, UINT flags);
    // The library changed (a keyword given, a date corrected, here or in
    // another program of the suite): the one photo shown asks for its links
    // again, which replace those shown when they differ.
    void RefreshPhotoLinks();

    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    UILinkItem* GetItem(int index) const { return m_items[static_cast<size_t>(index)].get(); }
    int GetHandleIndex() const { return m_handleIndex; }
    int GetHandlePosition() const { return m_handlePosition; }
    int GetFirstHidden() const { return m_firstHidden; }
    UILinkItem* GetOverflowButton() const { return m_overflow.get(); }
    int GetPendingRequestCount() const { return static_cast<int>(m_pending.size()); }
    // Runs the item's link; what a chosen ">>" entry does.
    BOOL ActivateItem(int index);

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg LRESULT OnTick(WPARAM, LPARAM);
    afx_msg LRESULT OnDbCommandDone(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHandleMoved(WPARAM, LPARAM);
    afx_msg LRESULT OnActivateItem(WPARAM wParam, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void DestroyItems();
    UILinkItem* Append(std::unique_ptr<UILinkItem> item, UINT tip = 0, const std::string& tipText = {});
    void AddDayLinks(int year, int month, int day);
    bool AskForPhotoLinks();
    std::vector<std::string> PhotoLinkKeys(PhotoData* data) const;
    void AddPhotoLinks(PhotoData* data);
    void RemovePhotoLinks();
    void Relayout();
    void Arrange();

    std::vector<std::unique_ptr<UILinkItem>> m_items;
    int m_handleIndex { -1 };
    int m_handlePosition { 0 };
    int m_firstHidden { -1 };
    std::unique_ptr<UILinkItem> m_overflow;
    // Items taken out of the bar, destroyed at the next tick.
    std::vector<std::unique_ptr<UILinkItem>> m_retired;
    UINT m_flags { 0 };
    std::vector<std::string> m_paths;
    // The library's answers asked for, each held until it comes (so that no
    // later request takes the address an earlier answer names).
    std::vector<RecordRef<ADODBAccessor>> m_pending;
    // The one of them asked for the photo shown now; null when the photo
    // shown asked nothing (the answers of photos chosen before are dropped).
    const ADODBAccessor* m_wanted { nullptr };
    // The one photo shown (empty for none or several), where its library
    // links begin among the items (-1 before the first answer) and what they
    // were made of, so that an answer that changes nothing moves nothing.
    std::string m_photoPath;
    int m_photoLinksFrom { -1 };
    std::vector<std::string> m_photoLinkKeys;
    CToolTipCtrl m_tooltip;
    std::unique_ptr<UIImageStrip> m_calendarIcon;
    std::unique_ptr<UIImageStrip> m_folderIcon;
    std::unique_ptr<UIImageStrip> m_categoryIcon;
    std::unique_ptr<UIImageStrip> m_addCategoryIcon;
    LinkBarTicker m_ticker;
};
