// The look of the controls, pinned: a window holding one of every control,
// standard and common, is rendered and compared with a kept picture. Set
// LUM_UPDATE_GOLDEN=1 to write the picture afresh after an intended change.
#include "ComctlTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

using namespace comctltest;

namespace {

// Both the comparing run and the updating run take the path from here, so a picture written by one
// is what the next one reads.
std::filesystem::path GoldenPath()
{
    return std::filesystem::path(LUM_TEST_SOURCE_DIR) / "golden" / "controls.png";
}

// A fixed face and size, whatever the machine's defaults.
HFONT PinnedFont()
{
    // A negative height asks for the size of the characters themselves, 11 pixels, not of the line
    // cell with its internal leading.
    LOGFONT lf {};
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    return CreateFontIndirect(&lf);
}

// Returns null when the class does not exist, so callers can leave out the contents of a control
// that was not created. For a child window the menu argument carries the control id.
HWND Make(HWND parent, HFONT font, const char* cls, const char* text, DWORD style, int x, int y, int w, int h,
          int id, DWORD exStyle = 0)
{
    HWND hwnd = CreateWindowEx(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    if (hwnd)
        SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return hwnd;
}

// The returned handle serves as the parent of the next level. Both image fields get the same
// index, so selecting a node does not change its icon.
HTREEITEM AddNode(HWND tree, HTREEITEM parent, const char* text, int image)
{
    TVINSERTSTRUCT ins;
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    ins.item.pszText = const_cast<LPSTR>(text);
    ins.item.iImage = image;
    ins.item.iSelectedImage = image;
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins)));
}

// Two 12 x 12 images: a yellow folder-like square and a blue one, on magenta for the mask.
HIMAGELIST MakeImages()
{
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 24;
    // A negative height stores the rows from the top down, so px[y * 24 + x] addresses row y
    // counted from the top.
    info.bmiHeader.biHeight = -12;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP strip = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* px = static_cast<uint32_t*>(bits);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x) {
            // The remainder by 12 applies one shape to both halves: columns 1 to 10 and rows 2 to
            // 10 are filled. At x = 12 the remainder is 0, so the blue square gets its own magenta
            // edge and starts at 13.
            bool inside = (x % 12) >= 1 && (x % 12) <= 10 && y >= 2 && y <= 10;
            px[y * 24 + x] = !inside ? 0xFF00FF : x < 12 ? 0xE0C040 : 0x3060C0;
        }
    HIMAGELIST list = ImageList_Create(12, 12, ILC_COLOR24 | ILC_MASK, 2, 1);
    // The strip is cut into images of the list's width, so 24 pixels give two, and magenta becomes
    // the transparent part. The list keeps its own copy, which is why the strip can be deleted
    // next.
    ImageList_AddMasked(list, strip, RGB(255, 0, 255));
    DeleteObject(strip);
    return list;
}

// Every position, text and state here ends up in the kept picture, so a change to any of them
// calls for writing it afresh. The tree and the list view share the caller's image list, which
// stays the caller's to destroy.
void Build(HWND parent, HFONT font, HIMAGELIST images)
{
    // Standard controls, where the layer has their classes.
    Make(parent, font, "Button", "Group", BS_GROUPBOX, 8, 4, 170, 132, 10);
    Make(parent, font, "Button", "Push", BS_PUSHBUTTON, 16, 20, 70, 24, 11);
    Make(parent, font, "Button", "Default", BS_DEFPUSHBUTTON, 96, 20, 74, 24, 12);
    HWND check = Make(parent, font, "Button", "Check box", BS_AUTOCHECKBOX, 16, 50, 150, 18, 13);
    SendMessage(check, BM_SETCHECK, BST_CHECKED, 0);
    HWND radio = Make(parent, font, "Button", "Radio", BS_AUTORADIOBUTTON, 16, 70, 150, 18, 14);
    SendMessage(radio, BM_SETCHECK, BST_CHECKED, 0);
    Make(parent, font, "Static", "Static text", SS_LEFT, 16, 92, 150, 16, 15);
    Make(parent, font, "Edit", "Edit text", WS_BORDER | ES_AUTOHSCROLL, 16, 110, 150, 20, 16);
    HWND listBox = Make(parent, font, "ListBox", "", WS_BORDER | LBS_NOTIFY, 186, 8, 110, 60, 17);
    if (listBox)
        for (const char* s : { "First", "Second", "Third" })
            SendMessage(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    HWND combo = Make(parent, font, "ComboBox", "", CBS_DROPDOWNLIST, 186, 74, 110, 120, 18);
    if (combo) {
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Choice"));
        SendMessage(combo, CB_SETCURSEL, 0, 0);
    }
    HWND bar = Make(parent, font, "ScrollBar", "", SBS_HORZ, 186, 104, 110, 16, 19);
    if (bar) {
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMax = 99;
        si.nPage = 20;
        // With a page of 20 and a maximum of 99 the highest position is 99 - 20 + 1 = 80, so 30 is
        // kept as given.
        si.nPos = 30;
        SetScrollInfo(bar, SB_CTL, &si, TRUE);
    }

    // Common controls.
    HWND progress = Make(parent, font, PROGRESS_CLASS, "", 0, 8, 142, 170, 16, 20);
    // A progress bar's range is 0 to 100 unless set, so this fills 40 percent of it.
    SendMessage(progress, PBM_SETPOS, 40, 0);
    HWND smooth = Make(parent, font, PROGRESS_CLASS, "", PBS_SMOOTH, 8, 162, 170, 12, 21);
    SendMessage(smooth, PBM_SETPOS, 70, 0);
    HWND trackbar = Make(parent, font, TRACKBAR_CLASS, "", TBS_AUTOTICKS, 186, 126, 110, 30, 22);
    // FALSE puts off the redraw until the position is set with TRUE on the next line.
    SendMessage(trackbar, TBM_SETRANGE, FALSE, MAKELPARAM(0, 10));
    SendMessage(trackbar, TBM_SETPOS, TRUE, 3);
    HWND buddy = Make(parent, font, "Edit", "", WS_BORDER, 186, 160, 70, 20, 23);
    HWND spin = Make(parent, font, UPDOWN_CLASS, "", UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS, 0, 0, 16, 20, 24);
    // The buddy and the range come before the position: UDS_SETBUDDYINT writes the number into the
    // buddy when the position is set, and a value outside the range would be clamped.
    // UDS_ALIGNRIGHT places the arrows at the buddy's right edge, so the coordinates 0, 0 above do
    // not matter.
    SendMessage(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
    SendMessage(spin, UDM_SETRANGE32, 1900, 2100);
    SendMessage(spin, UDM_SETPOS32, 0, 2024);
    Make(parent, font, UPDOWN_CLASS, "", UDS_HORZ, 262, 160, 34, 20, 25);

    HWND tree = Make(parent, font, WC_TREEVIEW, "",
                     WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 8, 182, 170, 110, 26);
    SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    HTREEITEM pictures = AddNode(tree, TVI_ROOT, "Pictures", 0);
    HTREEITEM y2024 = AddNode(tree, pictures, "2024", 0);
    AddNode(tree, y2024, "Holiday", 1);
    AddNode(tree, y2024, "Garden", 1);
    AddNode(tree, pictures, "2025", 0);
    AddNode(tree, TVI_ROOT, "Documents", 0);
    // Expanding comes after the children are added, since a node without children has nothing to
    // open. "Pictures" must be open for the selected "2024" to be seen.
    SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(pictures));
    SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(y2024));
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(y2024));

    HWND list = Make(parent, font, WC_LISTVIEW, "", WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS, 186, 186, 200, 106, 27);
    // A mask of 0 in wParam means that all the extended styles are set from lParam.
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // Report view draws its icons from the small image list.
    SendMessage(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    AddColumns(list, { { "Name", 100 }, { "Date", 90 } });
    AddRow(list, { "beach.jpg", "2024-07-01" }, 0, 0);
    AddRow(list, { "tree.jpg", "2024-09-12" }, 0, 1);
    AddRow(list, { "cat.png", "2025-01-30" }, 0, 0);
    LVITEM state;
    state.stateMask = LVIS_STATEIMAGEMASK;
    // State image 2 is the ticked box and 1 the empty one, so only the second row appears checked.
    // stateMask limits each call to the bits it names, so ticking and selecting do not disturb
    // each other.
    state.state = INDEXTOSTATEIMAGEMASK(2);
    SendMessage(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    SendMessage(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
}

// Share of pixels whose colour differs by more than `threshold` in some channel.
double DifferentShare(const QImage& a, const QImage& b, int threshold)
{
    // Both pictures must have the same size, because b is read at a's coordinates; the caller
    // checks this first.
    long long different = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // The largest channel difference decides. With a threshold of 40, greens of 200 and
            // 241 count as different, while 200 and 240 do not.
            int d = std::max({ std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)) });
            if (d > threshold)
                ++different;
        }
    return static_cast<double>(different) / (static_cast<double>(a.width()) * a.height());
}

TEST(GoldenImage, EveryControlLooksAsKept)
{
    Parent parent(400, 300);
    HFONT font = PinnedFont();
    HIMAGELIST images = MakeImages();
    Build(parent.hwnd(), font, images);
    SetFocus(parent.hwnd()); // no caret, no focus rectangle
    // Pending paint messages must be handled before the window is grabbed, or the picture could
    // miss controls.
    lum::user::PumpUntilIdle();
    // Both pictures are brought to the same format without alpha, so only colours are compared.
    QImage shown = lum::user::GrabWindow(parent.hwnd()).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shown.isNull());

    std::filesystem::path golden = GoldenPath();
    const char* update = std::getenv("LUM_UPDATE_GOLDEN");
    // An empty value or "0" counts as not set, so the variable can stay defined without
    // overwriting the picture.
    if (update && *update && std::string(update) != "0") {
        std::filesystem::create_directories(golden.parent_path());
        ASSERT_TRUE(shown.save(QString::fromStdString(golden.string()), "PNG"));
        // The run ends as skipped, not passed, because nothing was compared.
        GTEST_SKIP() << "wrote " << golden;
    }
    QImage kept(QString::fromStdString(golden.string()));
    ASSERT_FALSE(kept.isNull()) << "no kept picture at " << golden << "; run with LUM_UPDATE_GOLDEN=1 to make it";
    kept = kept.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(kept.size(), shown.size());
    // Text rendering may move a few anti-aliased edge pixels between machines; a
    // change in the look moves many more.
    double share = DifferentShare(kept, shown, 40);
    // For a 400 by 300 window this allows 0.004 x 120000 = 480 differing pixels.
    if (share > 0.004) {
        auto actual = std::filesystem::temp_directory_path() / "controls-actual.png";
        shown.save(QString::fromStdString(actual.string()), "PNG");
        // ADD_FAILURE records the failure without leaving the test, so the font and the images
        // below are still released.
        ADD_FAILURE() << share * 100 << "% of the pixels differ from " << golden << "; this run's picture: " << actual;
    }
    DeleteObject(font);
    ImageList_Destroy(images);
}

} // namespace
