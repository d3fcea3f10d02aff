// Dragging with the thumbnail list, by the mouse as a person drags: photos
// dragged out reach another window's drop target as files, a file dropped in
// from elsewhere is moved or (with Ctrl) copied into the shown folder, and
// photos dragged within the list are put where the marker showed.
#include "browser/UIThumbnailListWnd.h"

#include "BrowserTestSupport.h"
#include "env/PrivateMessages.h"
#include "render/RenderCell.h"
#include "render/RenderCellFactory.h"
#include "render/WrapCoreFinderFactory.h"
#include "render/WrapCoreList.h"
#include "uikit/tests/UiTest.h"

#include "afxole.h"
#include "ole.h"
#include "shell.h"
#include "test_drop_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

// A drop target of a window of its own: what was dropped, as files.
class FileTarget final : public IDropTarget {
public:
    std::vector<std::string> files;
    DWORD effect { DROPEFFECT_NONE };

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD* offered) override
    {
        *offered &= DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT DragOver(DWORD, POINTL, DWORD* offered) override
    {
        *offered &= DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT DragLeave() override { return S_OK; }
    HRESULT Drop(IDataObject* data, DWORD, POINTL, DWORD* offered) override
    {
        *offered &= DROPEFFECT_COPY;
        effect = *offered;
        FORMATETC format { CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
        STGMEDIUM medium {};
        if (data->GetData(&format, &medium) != S_OK)
            return S_OK;
        HDROP drop = static_cast<HDROP>(medium.hGlobal);
        for (UINT i = 0; i < DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0); ++i) {
            char path[MAX_PATH] {};
            DragQueryFile(drop, i, path, MAX_PATH);
            files.emplace_back(path);
        }
        ReleaseStgMedium(&medium);
        return S_OK;
    }
};

class ThumbnailDragTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_frame.Make(640, 420));
        m_list = std::make_unique<UIThumbnailListWnd>(RGB(255, 255, 255), FALSE, TRUE);
        m_list->SetCellFactory(std::make_unique<RenderCellFactory>());
        ASSERT_TRUE(m_list->Create(CRect(0, 0, 640, 420), &m_frame, 1, FALSE));
        lum::user::PumpUntilIdle();
    }
    void TearDown() override
    {
        if (m_list && m_list->GetSafeHwnd())
            m_list->DestroyWindow();
        m_list.reset();
        lum::user::PumpUntilIdle();
    }
    void ShowPhotos(int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(browsertest::WriteJpeg(m_folder / ("photo" + std::to_string(i + 1) + ".jpg"), 160, 120,
                                               static_cast<BYTE>(40 + 60 * i)));
        Show(count);
    }
    void Show(int count)
    {
        m_list->SetWrapCoreFinder(WrapCoreFinderFactoryEx().Create(m_folder.path().c_str()));
        ASSERT_TRUE(browsertest::PumpUntil([&] { return m_list->Count() == count; }));
        browsertest::Settle(200);
    }
    // A point of the cell in screen coordinates: its middle, or at the
    // fraction of its width.
    POINT OnCell(int index, double across = 0.5) const
    {
        const RECT& rect = *m_list->GetCells()[static_cast<size_t>(index)]->GetHitRect();
        POINT point { rect.left + static_cast<LONG>((rect.right - rect.left) * across), (rect.top + rect.bottom) / 2 };
        ClientToScreen(m_list->m_hWnd, &point);
        return point;
    }
    std::vector<std::string> Order() const
    {
        std::vector<std::string> names;
        for (RenderCell* cell : m_list->GetCells())
            names.push_back(std::filesystem::path(cell->GetItem()->GetPath()).filename().string());
        return names;
    }
    // Presses on a cell and moves far enough for the list to start its drag;
    // the steps run while the drag is under way.
    void DragFrom(int index, std::vector<std::function<void()>> steps)
    {
        browsertest::TimedSteps timed(std::move(steps));
        const POINT start = OnCell(index);
        lum::user::InjectMouse(WM_MOUSEMOVE, start);
        lum::user::InjectMouse(WM_LBUTTONDOWN, start, MK_LBUTTON);
        lum::user::PumpUntilIdle();
        lum::user::InjectMouse(WM_MOUSEMOVE, POINT { start.x + 12, start.y + 12 }, MK_LBUTTON);
        browsertest::PumpUntil([] { return browsertest::TimedSteps::Done(); }, 5000);
        browsertest::Settle(100);
    }

    uitest::PrivateRegistry m_registry;
    TempDir m_folder { "thumbnail-drag" };
    browsertest::RecordingFrame m_frame { WM_ITEM_PICKED, WM_ITEM_PICKED };
    std::unique_ptr<UIThumbnailListWnd> m_list;
};

TEST_F(ThumbnailDragTest, PhotosDraggedOntoAnotherWindowArriveThereAsFiles)
{
    ShowPhotos(2);
    m_list->SelectAll();
    browsertest::RecordingFrame other { 0, 0 };
    ASSERT_TRUE(other.CreateEx(0, nullptr, "other program", WS_POPUP | WS_VISIBLE, 760, 60, 200, 200, nullptr, nullptr));
    FileTarget target;
    ASSERT_EQ(RegisterDragDrop(other.m_hWnd, &target), S_OK);
    lum::user::PumpUntilIdle();
    DragFrom(0, {
        [] { lum::user::InjectMouse(WM_MOUSEMOVE, POINT { 800, 120 }, MK_LBUTTON); },
        [] { lum::user::InjectMouse(WM_MOUSEMOVE, POINT { 850, 150 }, MK_LBUTTON); },
        [] { lum::user::InjectMouse(WM_LBUTTONUP, POINT { 850, 150 }); },
    });
    RevokeDragDrop(other.m_hWnd);
    std::sort(target.files.begin(), target.files.end());
    EXPECT_EQ(target.files, (std::vector<std::string> { m_folder / "photo1.jpg", m_folder / "photo2.jpg" }));
    EXPECT_EQ(target.effect, static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_TRUE(std::filesystem::exists(m_folder / "photo1.jpg")) << "a copy leaves the photos where they were";
}

TEST_F(ThumbnailDragTest, PhotosDraggedWithinTheListGoWhereTheMarkerShows)
{
    ShowPhotos(4);
    ASSERT_EQ(Order(), (std::vector<std::string> { "photo1.jpg", "photo2.jpg", "photo3.jpg", "photo4.jpg" }));
    // The press on the first photo selects it, and the drag takes it along.
    const POINT rightOfThird = OnCell(2, 0.85);
    DragFrom(0, {
        [&] { lum::user::InjectMouse(WM_MOUSEMOVE, OnCell(1), MK_LBUTTON); },
        [&] { lum::user::InjectMouse(WM_MOUSEMOVE, rightOfThird, MK_LBUTTON); },
        [&] { lum::user::InjectMouse(WM_LBUTTONUP, rightOfThird); },
    });
    EXPECT_EQ(Order(), (std::vector<std::string> { "photo2.jpg", "photo3.jpg", "photo1.jpg", "photo4.jpg" }));
    EXPECT_TRUE(std::filesystem::exists(m_folder / "photo1.jpg")) << "a reorder moves no file";
}

// A press on a photo not selected chooses it, and the drag that follows takes
// the release: the parent (the link bar, the buttons) hears of the choice
// when the drag ends, as after a click.
TEST_F(ThumbnailDragTest, ThePhotoADragChoseIsToldWhenTheDragEnds)
{
    ShowPhotos(3);
    browsertest::Click(m_list->m_hWnd, [&] {
        POINT first = OnCell(0);
        ScreenToClient(m_list->m_hWnd, &first);
        return first;
    }());
    ASSERT_EQ(m_list->SelectedCount(), 1);
    m_frame.Clear();
    // Released where no window takes a drop: nothing but the choice changes.
    DragFrom(1, {
        [] { lum::user::InjectMouse(WM_MOUSEMOVE, POINT { 820, 140 }, MK_LBUTTON); },
        [] { lum::user::InjectMouse(WM_LBUTTONUP, POINT { 820, 140 }); },
    });
    WrapCoreList selected;
    m_list->GetSelectedAll(&selected);
    ASSERT_EQ(selected.Count(), 1);
    EXPECT_EQ(std::string(selected.At(0)->GetPath()), m_folder / "photo2.jpg");
    ASSERT_FALSE(m_frame.Entries().empty()) << "the choice was never told";
    EXPECT_EQ(m_frame.Entries().back().wParam, 1u);
}

// The picture that follows the pointer during a drag within the list: the
// pressed cell with its photo, held where the press caught the cell. It
// hung away from the pointer, up and left by the press point's offset.
TEST_F(ThumbnailDragTest, TheDragImageShowsThePhotoHeldWhereThePressCaughtIt)
{
    ShowPhotos(3);
    const RECT pressed = *m_list->GetCells()[0]->GetItemRect();
    POINT cellOrigin { pressed.left, pressed.top };
    ClientToScreen(m_list->m_hWnd, &cellOrigin);
    const POINT press = OnCell(0);
    const POINT over = OnCell(2);
    HWND image = nullptr;
    RECT imageRect {};
    lum::user::WindowPixels shown;
    DragFrom(0, {
        [&] { lum::user::InjectMouse(WM_MOUSEMOVE, over, MK_LBUTTON); },
        [&] {
            EnumThreadWindows(
                GetCurrentThreadId(),
                [](HWND hwnd, LPARAM found) {
                    if ((GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) && IsWindowVisible(hwnd))
                        *reinterpret_cast<HWND*>(found) = hwnd;
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&image));
            if (image) {
                GetWindowRect(image, &imageRect);
                shown = lum::user::GrabWindowPixels(image);
            }
        },
        [&] { lum::user::InjectMouse(WM_LBUTTONUP, over); },
    });
    ASSERT_NE(image, nullptr) << "no drag image was shown";
    EXPECT_EQ(imageRect.left, over.x - (press.x - cellOrigin.x));
    EXPECT_EQ(imageRect.top, over.y - (press.y - cellOrigin.y));
    ASSERT_EQ(shown.width, pressed.right - pressed.left);
    ASSERT_EQ(shown.height, pressed.bottom - pressed.top);
    lum::user::SaveTestPicture(shown, "thumbnail-drag-image");
    // The photo is a blend of red across and green down over blue 40: most
    // of the picture's pixels are of neither the white background nor a grey
    // of the frame or the caption.
    int photo = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            const COLORREF c = shown.ColorAt(x, y);
            photo += std::abs(GetRValue(c) - GetGValue(c)) > 24 || std::abs(GetGValue(c) - GetBValue(c)) > 24;
        }
    EXPECT_GT(photo, shown.width * shown.height / 4) << "the drag image lacks the photo";
}

TEST_F(ThumbnailDragTest, AFileDroppedFromElsewhereIsMovedOrWithCtrlCopiedIntoTheFolder)
{
    struct Case {
        const char* name;
        WPARAM keys;
        bool sourceKept;
    } cases[] = {
        { "the same volume moves", 0, false },
        { "Ctrl copies", MK_CONTROL, true },
    };
    ShowPhotos(1);
    TempDir elsewhere { "thumbnail-drag-source" };
    browsertest::OtherProgramsWindow origin;
    int shown = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.keys ? "copied" : "moved") + ".jpg";
        const std::string source = elsewhere / name;
        ASSERT_TRUE(browsertest::WriteJpeg(source, 160, 120, 200));
        POINT over { 500, 300 };
        ClientToScreen(m_list->m_hWnd, &over);
        const DROPEFFECT done = origin.DragFiles({ source }, over, c.keys);
        EXPECT_EQ(done, c.keys ? DROPEFFECT_COPY : DROPEFFECT_MOVE) << "the other program is told what was done";
        EXPECT_TRUE(std::filesystem::exists(m_folder / name));
        EXPECT_EQ(std::filesystem::exists(source), c.sourceKept);
        ++shown;
        Show(shown);
        EXPECT_EQ(m_list->Count(), shown);
    }
}

} // namespace
