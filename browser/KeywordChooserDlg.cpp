/*
 * Lets the user pick one keyword from an embedded tree and gives it to a list of photos; a second
 * window holds two picture buttons for keyword commands. The tree reports a choice to the dialog
 * as WM_NAVIGATE_URI, which stores the location and enables OK. OnOK then takes the keyword id
 * from that location, links the photos and broadcasts the change. The button window decides
 * nothing itself: it hands commands on to its parent, which can enable the buttons and ask for
 * their window handles.
 */
#include "browser/KeywordChooserDlg.h"

#include "appshared/ApplicationStack.h"
#include "browser/KeywordBarWnd.h"
#include "env/AppEnv.h"
#include "env/PrivateMessages.h"
#include "photodb/DbManager.h"
#include "resources/browser_dates_ids.h"
#include "resources/browser_pictures_ids.h"
#include "uikit/AnchorLayout.h"
#include "uikit/FontManager.h"
#include "uikit/UIBitmapButton.h"

#include "afxmsg.h"
#include "afxstr.h"
#include "gdi.h"

#include <cstdlib>

// ---- the chooser

BEGIN_MESSAGE_MAP(KeywordChooserDlg, UIResizableDlg)
    ON_MESSAGE(WM_NAVIGATE_URI, OnNavigateURI)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

KeywordChooserDlg::KeywordChooserDlg(const std::vector<std::string>* photoPaths)
    : UIResizableDlg(IDD_KEYWORD_CHOOSER, nullptr)
{
    // The list is copied, so the caller's vector need not outlive the constructor. Null leaves it
    // empty, and OnOK then links nothing and keeps the dialog open.
    if (photoPaths)
        m_photoPaths = *photoPaths;
    AddAnchor(IDOK, kAnchorFollowRight | kAnchorFollowBottom);
    AddAnchor(IDCANCEL, kAnchorFollowRight | kAnchorFollowBottom);
    AddAnchor(IDC_KEYWORD_CHOOSER_TEXT, kAnchorFollowRight);
    AddAnchor(IDC_KEYWORD_TREE_AREA, kAnchorStretchWidth | kAnchorStretchHeight);
}

KeywordChooserDlg::~KeywordChooserDlg() = default;

void KeywordChooserDlg::DoDataExchange(CDataExchange* dx)
{
    UIResizableDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

BOOL KeywordChooserDlg::OnInitDialog()
{
    UIResizableDlg::OnInitDialog();
    // The placeholder's rectangle must be read before the placeholder is destroyed. The keywords
    // load asynchronously, so the tree may still be empty when the dialog appears.
    if (CWnd* area = GetDlgItem(IDC_KEYWORD_TREE_AREA)) {
        CRect rect;
        area->GetWindowRect(&rect);
        ScreenToClient(&rect);
        area->DestroyWindow();
        if (!m_keywordTree)
            m_keywordTree = std::make_unique<KeywordBarWnd>();
        // The tree takes over the placeholder's id, and so its anchor.
        if (m_keywordTree->Create(rect, this, IDC_KEYWORD_TREE_AREA, FALSE))
            m_keywordTree->RequestKeywords();
    }
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(FALSE);
    // FALSE tells the dialog manager not to set the focus itself.
    return FALSE;
}

// The location is copied because the pointer belongs to the sender. A null one becomes empty,
// which OnOK ignores even though the button is enabled.
LRESULT KeywordChooserDlg::OnNavigateURI(WPARAM wParam, LPARAM)
{
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(TRUE);
    const char* uri = reinterpret_cast<const char*>(wParam);
    m_chosenUri = uri ? uri : "";
    return 1;
}

void KeywordChooserDlg::OnOK()
{
    const size_t slash = m_chosenUri.rfind('/');
    const std::string last = slash == std::string::npos ? m_chosenUri : m_chosenUri.substr(slash + 1);
    if (last.empty())
        return;
    const int keywordId = std::atoi(last.c_str());
    DbManager* library = DbManager::Instance();
    // Another program may have deleted the keyword since it was chosen: the
    // library would refuse its link to every photo, a message each. The user
    // is told once, the tree read again and a keyword chosen anew.
    std::string name;
    // Only a successful lookup with an empty name counts as deleted. If the lookup itself fails,
    // the loop below still runs and reports each photo's own error.
    if (library->GetKeywordName(keywordId, name, TRUE) && name.empty()) {
        CString text;
        text.LoadString(IDS_KEYWORD_GONE);
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        m_chosenUri.clear();
        if (CWnd* ok = GetDlgItem(IDOK))
            ok->EnableWindow(FALSE);
        if (m_keywordTree && m_keywordTree->m_hWnd)
            m_keywordTree->RequestKeywords();
        return;
    }
    // One success is enough to go on. If one of three photos fails, the user sees its error, then
    // the other two are announced and the dialog closes.
    bool given = false;
    for (const std::string& path : m_photoPaths) {
        std::string error;
        if (library->AddKeywordToPhoto(path.c_str(), keywordId, error))
            given = true;
        else
            AfxMessageBox(error.c_str(), MB_OK);
    }
    if (!given)
        return; // nothing changed: the choice stays for another try
    // The browser's link bar, its keyword lists and the suite's other
    // programs show the photos' keywords: they read them again.
    if (ApplicationStack* stack = ApplicationStack::GetInstance())
        stack->Broadcast(WM_PHOTO_INDEX_CHANGED, 0, 0);
    // If the name can't be read now, the closing message shows an empty one; the links are already
    // stored.
    if (!library->GetKeywordName(keywordId, name, TRUE))
        name.clear();
    CString format;
    format.LoadString(IDS_KEYWORD_GIVEN);
    CString message;
    message.Format(format, name.c_str());
    AfxMessageBox(message, MB_OK);
    EndDialog(IDOK);
}

// The tree's window is destroyed while its object is still whole. Left to the CWnd destructor,
// this would come after the derived parts are gone, and the tree's own OnDestroy would not run.
void KeywordChooserDlg::OnDestroy()
{
    if (m_keywordTree) {
        if (m_keywordTree->m_hWnd)
            m_keywordTree->DestroyWindow();
        m_keywordTree.reset();
    }
    m_photoPaths.clear();
    UIResizableDlg::OnDestroy();
}

// ---- the keyword window

BEGIN_MESSAGE_MAP(KeywordWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
END_MESSAGE_MAP()

KeywordWnd::KeywordWnd() = default;

KeywordWnd::~KeywordWnd() = default;

BOOL KeywordWnd::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(nullptr, "Lumarchive Keyword Window", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent,
                        id);
}

int KeywordWnd::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    // Without a data path the folder is empty, so the first try is "/RegistKeyword.bmp" and
    // LoadSkin is the fallback.
    const char* data = AppEnv::Instance()->GetUIDataPath();
    const std::string folder = data ? data : "";
    // Each entry refers to the member itself, so the loop below can store the finished button
    // there.
    struct Button {
        std::unique_ptr<UIBitmapButton>& button;
        int left;
        const char* image;
        UINT label;
        UINT tip;
    } buttons[] = { { m_newButton, 16, "RegistKeyword.bmp", IDS_KEYWORD_NEW_LABEL, IDS_KEYWORD_NEW_TIP },
                    { m_deleteButton, 111, "UnRegistKeyword.bmp", IDS_KEYWORD_DELETE_LABEL, IDS_KEYWORD_DELETE_TIP } };
    // The label, centred right of the picture's icon; grey while the button is disabled.
    const RECT labelRect { 30, 0, kButtonWidth - 2, kButtonHeight };
    const COLORREF ink = RGB(40, 46, 80), grey = RGB(170, 170, 166);
    // Indexed by button state, so the order matters: the third entry, grey, is the disabled one.
    const COLORREF labelColors[UIBitmapButton::StateCount] = { ink, ink, grey, ink, ink, ink, ink };
    const HFONT font = static_cast<HFONT>(FontManager::Instance()->GetFont()->GetSafeHandle());
    for (Button& entry : buttons) {
        if (entry.button)
            continue;
        auto button = std::make_unique<UIBitmapButton>();
        const RECT rect { entry.left, 8, entry.left + kButtonWidth, 8 + kButtonHeight };
        // A button that can't be created is skipped and its member stays null, yet the window
        // still opens. The other methods therefore test for null.
        if (!button->Create(&rect, this, 0))
            continue;
        // The program's own folder first, then the suite's and the resource library.
        if (!button->LoadImage((folder + "/" + entry.image).c_str()))
            button->LoadSkin(entry.image);
        // The picture stays in place while the button is pressed.
        button->m_fixedText = TRUE;
        button->SetText(font, entry.label, &labelRect);
        button->SetTextColors(labelColors);
        button->SetToolTip(entry.tip);
        entry.button = std::move(button);
    }
    return 0;
}

void KeywordWnd::OnDestroy()
{
    for (std::unique_ptr<UIBitmapButton>* button : { &m_newButton, &m_deleteButton }) {
        if (*button && (*button)->m_hWnd)
            (*button)->DestroyWindow();
        button->reset();
    }
    CWnd::OnDestroy();
}

void KeywordWnd::EnableNewButton(BOOL enable)
{
    if (m_newButton)
        m_newButton->Enable(enable);
}

void KeywordWnd::EnableDeleteButton(BOOL enable)
{
    if (m_deleteButton)
        m_deleteButton->Enable(enable);
}

HWND KeywordWnd::GetNewButtonWindow() const { return m_newButton ? m_newButton->m_hWnd : nullptr; }

HWND KeywordWnd::GetDeleteButtonWindow() const { return m_deleteButton ? m_deleteButton->m_hWnd : nullptr; }

// Replaces CWnd's own command routing, so the parent's answer is the result. For a control's
// command, lParam is its window handle, which the parent can compare with the two handle getters
// above.
BOOL KeywordWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    CWnd* parent = GetParent();
    return parent ? static_cast<BOOL>(parent->SendMessage(WM_COMMAND, wParam, lParam)) : FALSE;
}

// Claims the background is erased, which avoids flicker; OnPaint must therefore fill the whole
// client area. WS_CLIPCHILDREN keeps that fill off the buttons.
BOOL KeywordWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void KeywordWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kBackground);
}
