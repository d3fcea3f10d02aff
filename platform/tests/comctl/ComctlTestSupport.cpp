/*
 * Gives control tests a real parent window and drives it with injected mouse and key input. What a
 * control sends reaches the window procedure, which finds its Parent object through the window's
 * extra bytes, copies the message into a log and, for WM_NOTIFY, lets the test's callback choose
 * the answer. Creating a window, clicking and pressing a key each pump messages until idle before
 * returning, so a test can read the log straight after the call.
 */
#include "ComctlTestSupport.h"

namespace comctltest {

namespace {
const char kParentClass[] = "ComctlTestParent";
}

Parent::Parent(int width, int height)
{
    // The static initialiser registers the class on the first construction only; later Parent
    // objects reuse it.
    static bool registered = [] {
        WNDCLASSEX wc;
        wc.lpfnWndProc = Proc;
        // Room for one pointer per window, where Proc keeps the Parent object at offset 0.
        wc.cbWndExtra = sizeof(void*);
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = kParentClass;
        return RegisterClassEx(&wc) != 0;
    }();
    (void)registered;
    // Passing this as the creation parameter lets Proc find the object while CreateWindowEx is
    // still running, before m_hwnd is set.
    m_hwnd = CreateWindowEx(0, kParentClass, "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width, height, nullptr,
                            nullptr, nullptr, this);
    SetForegroundWindow(m_hwnd);
    lum::user::PumpUntilIdle();
}

Parent::~Parent()
{
    // The window goes while the members are still alive, because Proc may append to m_log during
    // destruction.
    DestroyWindow(m_hwnd);
    lum::user::PumpUntilIdle();
}

HWND Parent::Child(const char* className, DWORD style, int x, int y, int w, int h, int id, const char* text)
{
    HWND child = CreateWindowEx(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, m_hwnd,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    lum::user::PumpUntilIdle();
    return child;
}

// Returns copies in order of arrival. The code narrows WM_NOTIFY alone, and 0 lets every
// notification code through.
std::vector<Received> Parent::Only(UINT msg, UINT code) const
{
    std::vector<Received> out;
    for (const auto& r : m_log)
        if (r.msg == msg && (msg != WM_NOTIFY || code == 0 || r.code == code))
            out.push_back(r);
    return out;
}

LRESULT CALLBACK Parent::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<Parent*>(GetWindowLongPtr(hwnd, 0));
    // Messages that arrive before WM_NCCREATE has stored the pointer find zero here and get
    // default handling.
    if (!self)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    if (msg == WM_NOTIFY || msg == WM_HSCROLL || msg == WM_VSCROLL || msg == WM_COMMAND) {
        Received r;
        r.msg = msg;
        r.wParam = wParam;
        r.lParam = lParam;
        if (msg == WM_NOTIFY) {
            auto* hdr = reinterpret_cast<NMHDR*>(lParam);
            r.code = hdr->code;
            r.from = hdr->hwndFrom;
            // The structure belongs to the sender and is valid only during the message, so it is
            // copied now. The code decides which structure lParam points to; copying a larger one
            // than was sent would read past its end.
            switch (hdr->code) {
            case TVN_SELCHANGING: case TVN_SELCHANGED: case TVN_ITEMEXPANDING: case TVN_ITEMEXPANDED:
            case TVN_DELETEITEM: case TVN_BEGINDRAG: case TVN_BEGINRDRAG:
                r.tree = *reinterpret_cast<NMTREEVIEW*>(lParam);
                break;
            case LVN_ITEMCHANGING: case LVN_ITEMCHANGED: case LVN_COLUMNCLICK: case LVN_DELETEITEM:
            case LVN_INSERTITEM: case LVN_BEGINDRAG:
                r.list = *reinterpret_cast<NMLISTVIEW*>(lParam);
                break;
            case UDN_DELTAPOS:
                r.updown = *reinterpret_cast<NMUPDOWN*>(lParam);
                break;
            case NM_CLICK: case NM_DBLCLK: case NM_RCLICK: case LVN_ITEMACTIVATE: {
                // Only list views send the larger structure with these codes.
                char name[32] = {};
                GetClassName(hdr->hwndFrom, name, sizeof name);
                if (std::string(name) == WC_LISTVIEW)
                    r.activate = *reinterpret_cast<NMITEMACTIVATE*>(lParam);
                break;
            }
            }
        }
        // The entry is logged before the callback runs, so a callback can already find its own
        // notification in the log.
        self->m_log.push_back(r);
        if (msg == WM_NOTIFY && self->onNotify)
            return self->onNotify(reinterpret_cast<NMHDR*>(lParam));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void AddColumns(HWND list, std::initializer_list<std::pair<const char*, int>> columns)
{
    int index = 0;
    for (const auto& [header, width] : columns) {
        LVCOLUMN col;
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.pszText = const_cast<LPSTR>(header);
        col.cx = width;
        SendMessage(list, LVM_INSERTCOLUMN, index++, reinterpret_cast<LPARAM>(&col));
    }
}

// Appends a row and returns the index the list reports. The texts must hold at least one entry,
// the item itself; entries from 1 on become sub-items of the same number. A negative image leaves
// LVIF_IMAGE out of the mask, so iImage is ignored.
int AddRow(HWND list, std::initializer_list<std::string> texts, LPARAM param, int image)
{
    // The texts are copied because pszText needs a writable pointer and an initializer_list gives
    // const strings.
    std::vector<std::string> cells(texts);
    LVITEM item;
    item.mask = LVIF_TEXT | LVIF_PARAM | (image >= 0 ? LVIF_IMAGE : 0);
    item.iItem = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = cells[0].data();
    item.lParam = param;
    item.iImage = image;
    int at = static_cast<int>(SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
    for (size_t sub = 1; sub < cells.size(); ++sub) {
        LVITEM text;
        text.iSubItem = static_cast<int>(sub);
        text.pszText = cells[sub].data();
        SendMessage(list, LVM_SETITEMTEXT, at, reinterpret_cast<LPARAM>(&text));
    }
    return at;
}

POINT ScreenPoint(HWND hwnd, int x, int y)
{
    POINT pt { x, y };
    ClientToScreen(hwnd, &pt);
    return pt;
}

void Click(HWND hwnd, int x, int y, UINT down)
{
    POINT pt = ScreenPoint(hwnd, x, y);
    lum::user::InjectMouse(WM_MOUSEMOVE, pt);
    lum::user::InjectMouse(down, pt);
    // Each button's up message follows its down message by one: WM_LBUTTONDOWN is 0x201 and
    // WM_LBUTTONUP 0x202. A double-click message passed as down would break this.
    lum::user::InjectMouse(down + 1, pt);
    lum::user::PumpUntilIdle();
}

void Key(UINT vk)
{
    lum::user::InjectKey(vk, true);
    lum::user::InjectKey(vk, false);
    lum::user::PumpUntilIdle();
}

} // namespace comctltest
