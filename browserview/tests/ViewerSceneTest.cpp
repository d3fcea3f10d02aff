// The view scene on a real window: stepping round the list, the loader
// decoding only the photo on show, saving without ever damaging the photo,
// and deleting.
#include "browserview/LumarcSceneViewer.h"

#include "photodb/DbManager.h"
#include "photodb/PhotoRecords.h"
#include "photodb/RecordRef.h"
#include "render/RenderCell.h"
#include "render/WrapCoreForImage.h"
#include "render/WrapCoreList.h"
#include "resources/viewer_ids.h"
#include "uikit/UIBitmapButton.h"

#include "UndecodableFiles.h"

#include "duzo_image.h"
#include "duzo_effect.h"
#include "test_cut_photos.h"
#include "test_jpeg_scans.h"
#include "test_oriented_photos.h"
#include "test_wait.h"
#include "env/tests/TempDir.h"
#include "uikit/tests/ModalDialogRun.h"
#include "uikit/tests/ModalSteps.h"
#include "uikit/tests/UiTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

void WriteJpeg(const std::string& path, int width, int height, BYTE shade = 90)
{
    TImage picture;
    ASSERT_TRUE(picture.Create(width, height, DUZO_PF_24BIT));
    for (int y = 0; y < height; ++y) {
        BYTE* line = picture.GetLine(y);
        for (int x = 0; x < width; ++x) {
            line[x * 3] = shade;
            line[x * 3 + 1] = static_cast<BYTE>(x * 255 / width);
            line[x * 3 + 2] = static_cast<BYTE>(y < height / 2 ? 220 : 30);
        }
    }
    TImageJPEG jpeg(85);
    ASSERT_GE(picture.SetImage(&jpeg, path.c_str()), 0);
}

SIZE SizeOfFile(const std::string& path)
{
    std::unique_ptr<TImage> picture(TImageGenerator::CreateInstance(path.c_str(), -1));
    LONG width = 0, height = 0;
    if (picture && picture->Open(path.c_str(), DUZO_OPEN_PATH, -1, 0) >= 0)
        picture->GetDimension(width, height);
    return { width, height };
}

// Presses Enter in every message box the scene shows (an OK, a Yes).
class MessageBoxAnswerer {
public:
    explicit MessageBoxAnswerer(HWND frame)
    {
        s_frame = frame;
        s_answered = 0;
        s_said.clear();
        m_timer = ::SetTimer(nullptr, 0, 30, &MessageBoxAnswerer::Tick);
    }
    ~MessageBoxAnswerer() { ::KillTimer(nullptr, m_timer); }
    static int Answered() { return s_answered; }
    // What the answered boxes said, their controls' texts one after another.
    static std::string Said() { return s_said; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        HWND active = ::GetActiveWindow();
        if (!active || active == s_frame)
            return;
        ++s_answered;
        for (HWND child = ::GetWindow(active, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            s_said += uitest::WindowText(child) + "|";
        lum::user::InjectKey(VK_RETURN, true);
        lum::user::InjectKey(VK_RETURN, false);
    }
    static inline HWND s_frame = nullptr;
    static inline int s_answered = 0;
    static inline std::string s_said;
    UINT_PTR m_timer { 0 };
};

class ViewerScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_frame.CreateEx(0, nullptr, "viewer test", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 20, 20, 900,
                                     640, nullptr, nullptr));
        uitest::Pump();
    }
    void TearDown() override
    {
        if (m_viewer.GetSafeHwnd())
            m_viewer.DestroyWindow();
        m_frame.DestroyWindow();
        uitest::Pump();
    }
    std::shared_ptr<WrapCoreList> Photos(int count, int width, int height, const std::string& folder = {})
    {
        auto items = std::make_shared<WrapCoreList>();
        const std::string where = folder.empty() ? m_dir.path() : folder;
        for (int i = 0; i < count; ++i) {
            const std::string path = where + "/photo" + std::to_string(i) + ".jpg";
            // Each photo a little wider than the one before: its size names it.
            WriteJpeg(path, width + 16 * i, height, static_cast<BYTE>(40 * i));
            auto* item = new WrapCoreForImage(path.c_str(), nullptr, nullptr, FALSE);
            item->SetDeleteAllowed(TRUE);
            items->Add(item);
        }
        return items;
    }
    // Camera photos: grey, width x height, each with a 160 x 120 Exif
    // thumbnail of four quarters (a picture showing them came from the
    // thumbnail, a grey one from the photo).
    std::shared_ptr<WrapCoreList> CameraPhotos(int count, LONG width, LONG height)
    {
        auto items = std::make_shared<WrapCoreList>();
        for (int i = 0; i < count; ++i) {
            const std::string path = m_dir / ("camera" + std::to_string(i) + ".jpg");
            EXPECT_TRUE(lum::test::WriteJpegBytes(path, lum::test::JpegWithEmbeddedThumbnail(1, width, height, 160, 120)));
            items->Add(new WrapCoreForImage(path.c_str(), nullptr, nullptr, FALSE));
        }
        return items;
    }
    void Open(std::shared_ptr<WrapCoreList> items)
    {
        m_viewer.SetItems(std::move(items));
        ASSERT_TRUE(m_viewer.CreateScene(nullptr, &m_frame, 125));
        ASSERT_TRUE(WaitForFullImage());
    }
    // Until the loader's picture of the photo on show has arrived.
    bool WaitForFullImage()
    {
        return lum::test::WaitFor(
            [&] {
                uitest::Pump();
                return m_viewer.GetFullImage() && !m_viewer.GetPreviewImage();
            },
            30000, "the full picture of the photo on show");
    }
    // Until the photo on show is whole or known not to decode.
    bool WaitForSettled()
    {
        return lum::test::WaitFor(
            [&] {
                uitest::Pump();
                return m_viewer.IsCannotShow() || (m_viewer.GetFullImage() && !m_viewer.GetPreviewImage());
            },
            30000, "the photo on show to be whole or known not to decode");
    }
    bool ButtonEnabled(UINT command)
    {
        auto* button = static_cast<UIBitmapButton*>(m_viewer.GetToolButton(command));
        return button && button->IsEnabled();
    }
    void Command(UINT id) { m_viewer.SendMessage(WM_COMMAND, id, 0); }
    LONG ShownWidth() const { return m_viewer.GetFullImage() ? m_viewer.GetFullImage()->FindInt32("real_width", 0) : 0; }
    // What a step shows at once: its preview, or the full picture made ahead.
    const TImage* FirstShown() const
    {
        return m_viewer.GetPreviewImage() ? m_viewer.GetPreviewImage() : m_viewer.GetFullImage();
    }

    uitest::PrivateRegistry m_registry;
    TempDir m_dir { "viewer" };
    CWnd m_frame;
    LumarcSceneViewer m_viewer;
};

TEST(ViewerLoader, LargePhotosAreHalvedUntilTheyFit)
{
    TempDir dir { "viewer" };
    struct Case {
        int width, height;
        SIZE decoded;
    } cases[] = { { 3200, 2400, { 1600, 1200 } }, { 1700, 900, { 850, 450 } }, { 1600, 1000, { 1600, 1000 } } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const std::string path = dir / "large.jpg";
        WriteJpeg(path, c.width, c.height);
        std::unique_ptr<TImage> picture(ViewerImageLoader::LoadViewerImage(path.c_str()));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->GetWidth(), c.decoded.cx);
        EXPECT_EQ(picture->GetHeight(), c.decoded.cy);
        EXPECT_EQ(picture->FindInt32("real_width", 0), c.width);
        EXPECT_EQ(picture->FindInt32("real_height", 0), c.height);
    }
    EXPECT_EQ(ViewerImageLoader::LoadViewerImage((dir / "missing.jpg").c_str()), nullptr);
}

// A JPEG without a camera's thumbnail, stepped to while its full picture is
// being made ahead, shows the strip's thumbnail meanwhile, with the photo's
// size for the view and its facts; none that is not a picture of the photo.
TEST(ViewerLoader, TheStripsThumbnailStandsInForAJpegWithoutCameraThumbnail)
{
    TempDir dir { "viewer" };
    const std::string plain = dir / "plain.jpg", turned = dir / "turned.jpg", png = dir / "photo.png";
    WriteJpeg(plain, 1800, 1200);
    ASSERT_TRUE(lum::test::WriteOrientedJpeg(turned, 6, 2000, 1500));
    ASSERT_TRUE(lum::test::WriteOrientedPhoto(png, lum::test::PhotoFormat::Png, 1, 1800, 1200));
    struct Case {
        std::string path;
        bool thumbnailMade;
        SIZE shown; // zero: no stand-in
        SIZE standIn;
    } cases[] = {
        { plain, true, { 1800, 1200 }, { 72, 48 } },
        { turned, true, { 1500, 2000 }, { 54, 72 } }, // stands as the photo is shown
        { plain, false, {}, {} }, // no thumbnail made yet
        { png, true, {}, {} }, // not a JPEG: its preview is the reduced decode's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.thumbnailMade ? "" : ", no thumbnail"));
        WrapCoreRef item(new WrapCoreForImage(c.path.c_str(), nullptr, nullptr, FALSE));
        if (c.thumbnailMade) {
            ASSERT_TRUE(item->CreateThumbnail());
        }
        std::unique_ptr<TImage> standIn(ViewerImageLoader::LoadThumbnailStandIn(item.Get()));
        if (c.shown.cx == 0) {
            EXPECT_FALSE(standIn);
            continue;
        }
        ASSERT_TRUE(standIn);
        EXPECT_EQ(standIn->GetWidth(), c.standIn.cx);
        EXPECT_EQ(standIn->GetHeight(), c.standIn.cy);
        EXPECT_EQ(standIn->FindInt32("real_width", 0), c.shown.cx);
        EXPECT_EQ(standIn->FindInt32("real_height", 0), c.shown.cy);
        EXPECT_STREQ(standIn->GetFileName(), c.path.c_str()) << "the view's facts are the file's";
    }
    // A thumbnail not of the photo's shape (the box-filling picture drawn
    // for a file that does not decode) stands in for nothing: the file
    // changed under a thumbnail of another shape here.
    WrapCoreRef item(new WrapCoreForImage(plain.c_str(), nullptr, nullptr, FALSE));
    ASSERT_TRUE(item->CreateThumbnail());
    WriteJpeg(plain, 1200, 1200);
    EXPECT_FALSE(std::unique_ptr<TImage>(ViewerImageLoader::LoadThumbnailStandIn(item.Get())));
}

TEST_F(ViewerScene, SteppingWrapsRoundTheListAndTheStripFollows)
{
    auto items = Photos(3, 320, 240);
    items->SetCurrent(items->At(1));
    Open(items);
    EXPECT_EQ(m_viewer.GetCurrentIndex(), 1);
    EXPECT_EQ(ShownWidth(), 336);
    EXPECT_EQ(m_viewer.GetStrip().GetSelectedItem(), items->At(1));
    Command(ID_VIEW_NEXT);
    Command(ID_VIEW_NEXT);
    EXPECT_EQ(m_viewer.GetCurrentIndex(), 0) << "past the last comes the first";
    Command(ID_VIEW_PREVIOUS);
    EXPECT_EQ(m_viewer.GetCurrentIndex(), 2) << "before the first comes the last";
    ASSERT_TRUE(WaitForFullImage());
    EXPECT_EQ(ShownWidth(), 352);
    EXPECT_EQ(m_viewer.GetStrip().GetSelectedItem(), items->At(2));
    EXPECT_NE(m_viewer.GetView().GetSizeLine().find("KB"), std::string::npos)
        << "the information box gives the size of the photo's file";
    const std::string shot = lum::user::SaveTestPicture(lum::user::GrabWindowPixels(m_frame.GetSafeHwnd()), "viewer-scene");
    EXPECT_FALSE(shot.empty());
    // The zoom steps stay within their limits.
    for (int i = 0; i < 20; ++i)
        Command(ID_VIEW_ZOOM_IN);
    EXPECT_LE(m_viewer.GetView().GetZoom(), LumarcSceneViewer::kZoomMaximum);
    EXPECT_GE(m_viewer.GetView().GetZoom(), 100);
    for (int i = 0; i < 40; ++i)
        Command(ID_VIEW_ZOOM_OUT);
    EXPECT_GE(m_viewer.GetView().GetZoom(), LumarcSceneViewer::kZoomMinimum);
    EXPECT_LT(m_viewer.GetView().GetZoom(), 15);
}

// More photos than the strip's height holds bring its scroll bar; every cell
// still shows whole beside it, and the strip stays inside the scene.
TEST_F(ViewerScene, TheStripShowsItsCellsWholeBesideItsScrollBar)
{
    Open(Photos(12, 160, 120));
    UISingleSelectWnd& strip = m_viewer.GetStrip();
    CRect client, stripRect, sceneRect;
    strip.GetClientRect(&client);
    strip.GetWindowRect(&stripRect);
    m_viewer.GetWindowRect(&sceneRect);
    // The bar is the strip's sibling, to its right.
    HWND bar = ::GetWindow(strip.GetSafeHwnd(), GW_HWNDFIRST);
    CRect barRect;
    for (; bar; bar = ::GetWindow(bar, GW_HWNDNEXT)) {
        ::GetWindowRect(bar, &barRect);
        if (bar != strip.GetSafeHwnd() && ::IsWindowVisible(bar) && barRect.left == stripRect.right
            && barRect.top == stripRect.top)
            break;
    }
    ASSERT_NE(bar, nullptr) << "the scroll bar shows";
    EXPECT_LE(barRect.right, sceneRect.right);
    ASSERT_EQ(strip.GetCells().size(), 12u);
    for (RenderCell* cell : strip.GetCells()) {
        const RECT& r = *cell->GetItemRect();
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.right, client.Width()) << "a cell cut by the scroll bar";
    }
    lum::user::SaveTestPicture(lum::user::GrabWindowPixels(m_frame.GetSafeHwnd()), "viewer-scene-strip");
}

// The photo on show keeps its cell whole in the strip when the window is
// made smaller (a restore from maximised): the strip does not keep a scroll
// position that cuts the cell and its name off at the bottom edge.
TEST_F(ViewerScene, TheCurrentCellStaysWholeInTheStripWhenTheWindowShrinks)
{
    Open(Photos(8, 160, 120));
    Command(ID_VIEW_PREVIOUS); // before the first: the last, at the strip's bottom
    ASSERT_EQ(m_viewer.GetCurrentIndex(), 7);
    UISingleSelectWnd& strip = m_viewer.GetStrip();
    const auto shownWhole = [&](const char* when) {
        SCOPED_TRACE(when);
        RECT client {};
        strip.GetClientRect(&client);
        const CPoint scroll = strip.GetScrollPosition();
        RenderCell* current = strip.GetCells().back();
        ASSERT_TRUE(current->IsSelected());
        const RECT& r = *current->GetItemRect();
        EXPECT_GE(r.top - scroll.y, 0);
        EXPECT_LE(r.bottom - scroll.y, client.bottom) << "the cell is cut at the bottom edge";
    };
    shownWhole("stepped to");
    CRect scene;
    m_viewer.GetWindowRect(&scene);
    m_frame.ScreenToClient(&scene);
    for (const int smaller : { 30, 90 }) {
        m_viewer.MoveWindow(scene.left, scene.top, scene.Width(), scene.Height() - smaller);
        uitest::Pump();
        shownWhole(smaller == 30 ? "a little smaller" : "much smaller");
    }
    lum::user::SaveTestPicture(lum::user::GrabWindowPixels(m_frame.GetSafeHwnd()), "viewer-scene-strip-shrunk");
}

// The zoom commands the decoration scene shares (30002 and 30003) zoom the view
// as its own do: out by a third and in by a half, leaving the fit, within the
// zoom's limits, and they are enabled as the view's own commands are.
TEST_F(ViewerScene, TheSharedZoomCommandsZoomTheViewAsItsOwnDo)
{
    class RecordedEnable : public CCmdUI {
    public:
        void Enable(BOOL on) override
        {
            enabled = on;
            m_bEnableChanged = TRUE;
        }
        BOOL enabled { -1 };
    };
    const auto enabled = [&](UINT command) {
        RecordedEnable state;
        state.m_nID = command;
        state.DoUpdate(&m_viewer, FALSE);
        return state.enabled;
    };
    Open(Photos(1, 640, 480));
    UIImageViewWnd& view = m_viewer.GetView();
    ASSERT_EQ(view.GetFitMode(), 1) << "a photo is first shown fitted";
    const int fitted = view.GetZoom();
    Command(ID_VIEW_ZOOM_OUT_SHARED);
    EXPECT_EQ(view.GetFitMode(), 0);
    EXPECT_EQ(view.GetZoom(), std::max(fitted * 2 / 3, LumarcSceneViewer::kZoomMinimum));
    const int out = view.GetZoom();
    Command(ID_VIEW_ZOOM_IN_SHARED);
    EXPECT_EQ(view.GetZoom(), out * 3 / 2);
    uitest::Pump();
    lum::user::SaveTestPicture(lum::user::GrabWindowPixels(m_frame.GetSafeHwnd()), "viewer-shared-zoom");

    for (int i = 0; i < 20; ++i)
        Command(ID_VIEW_ZOOM_IN_SHARED);
    EXPECT_EQ(view.GetZoom(), LumarcSceneViewer::kZoomMaximum) << "the greatest zoom";
    EXPECT_EQ(enabled(ID_VIEW_ZOOM_IN_SHARED), FALSE);
    EXPECT_EQ(enabled(ID_VIEW_ZOOM_OUT_SHARED), TRUE);
    for (int i = 0; i < 20; ++i)
        Command(ID_VIEW_ZOOM_OUT_SHARED);
    EXPECT_EQ(view.GetZoom(), LumarcSceneViewer::kZoomMinimum) << "the least zoom";
    EXPECT_EQ(enabled(ID_VIEW_ZOOM_OUT_SHARED), FALSE);
    EXPECT_EQ(enabled(ID_VIEW_ZOOM_IN_SHARED), TRUE);
}

TEST_F(ViewerScene, RapidStepsDecodeOnlyThePhotoOnShow)
{
    Open(Photos(5, 3200, 2400));
    const int before = m_viewer.GetLoader()->GetDecodeCount();
    // Each step decodes its preview on this thread; on a busy machine the
    // loader could finish a photo between two steps, which would then be one
    // the user still looked at. Held, it sees the four steps together.
    m_viewer.GetLoader()->Hold(true);
    for (int i = 0; i < 4; ++i)
        Command(ID_VIEW_NEXT);
    m_viewer.GetLoader()->Hold(false);
    ASSERT_TRUE(WaitForFullImage());
    EXPECT_EQ(m_viewer.GetCurrentIndex(), 4);
    EXPECT_EQ(ShownWidth(), 3200 + 64);
    // The photos stepped past are never decoded: only the one on show.
    EXPECT_EQ(m_viewer.GetLoader()->GetDecodeCount() - before, 1);
}

// Quick taps on the Next button (press and release, no hold), 50 ms apart,
// queued together while a camera-sized photo loads: they used to show every
// photo they passed, one slow step each; now they are one step to where they
// lead, and the photos stepped past are still not decoded.
TEST_F(ViewerScene, QuickTapsOnNextStepOnceToWhereTheyLead)
{
    Open(Photos(6, 4000, 3000));
    auto* next = m_viewer.GetToolButton(ID_VIEW_NEXT);
    ASSERT_TRUE(next && ButtonEnabled(ID_VIEW_NEXT));
    const POINT at = uitest::ToScreen(next->GetSafeHwnd(), { 20, 20 });
    lum::user::InjectMouse(WM_MOUSEMOVE, at);
    uitest::Pump();
    Command(ID_VIEW_NEXT); // photo 1 loads while the taps come
    const int before = m_viewer.GetLoader()->GetDecodeCount();
    const int shownBefore = m_viewer.GetShowCount();
    m_viewer.GetLoader()->Hold(true);
    for (int tap = 0; tap < 3; ++tap) {
        if (tap > 0)
            ::Sleep(50);
        lum::user::InjectMouse(WM_LBUTTONDOWN, at, MK_LBUTTON);
        lum::user::InjectMouse(WM_LBUTTONUP, at);
    }
    uitest::Pump();
    m_viewer.GetLoader()->Hold(false);
    ASSERT_TRUE(WaitForFullImage());
    EXPECT_EQ(m_viewer.GetCurrentIndex(), 4) << "a step a tap";
    EXPECT_EQ(m_viewer.GetShowCount() - shownBefore, 1) << "shown once, not each photo passed";
    EXPECT_EQ(ShownWidth(), 4000 + 64);
    EXPECT_EQ(m_viewer.GetStrip().GetSelectedItem(), m_viewer.GetItems()->At(4));
    EXPECT_LE(m_viewer.GetLoader()->GetDecodeCount() - before, 2) << "at most photo 1 and the photo on show";

    // A tap on Back and one on Next waiting together come back: no step.
    auto* back = m_viewer.GetToolButton(ID_VIEW_PREVIOUS);
    ASSERT_TRUE(back);
    const POINT backAt = uitest::ToScreen(back->GetSafeHwnd(), { 20, 20 });
    const int shownThen = m_viewer.GetShowCount();
    for (const POINT& where : { backAt, at }) {
        lum::user::InjectMouse(WM_MOUSEMOVE, where);
        lum::user::InjectMouse(WM_LBUTTONDOWN, where, MK_LBUTTON);
        lum::user::InjectMouse(WM_LBUTTONUP, where);
    }
    uitest::Pump();
    EXPECT_EQ(m_viewer.GetCurrentIndex(), 4);
    EXPECT_EQ(m_viewer.GetShowCount(), shownThen);
}

// A key message as the window system queues it.
struct QueuedKey {
    UINT message;
    WPARAM key;
    LPARAM flags;
};

// The keys as the program's message loop hands them over, posted at once as
// they wait in the queue while a step to a large photo is being made.
void HandKeysToViewer(LumarcSceneViewer& viewer, const std::vector<QueuedKey>& keys)
{
    for (const QueuedKey& key : keys)
        ::PostMessage(viewer.GetSafeHwnd(), key.message, key.key, key.flags);
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        if (!viewer.PreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
}

// Keys waiting in the queue while the program is behind. A held key's
// repeats each used to step on after the key was let go, the picture and the
// strip painted at different steps meanwhile: a repeat with the key's next
// one waiting behind it steps no more, so the press and the last repeat
// step. Quick taps (presses of their own) used to show every photo they
// passed, one slow step each, long after the user tapped: the taps waiting
// are now taken together, one step to where they lead (none when they come
// back). The picture, the strip and the next step agree.
TEST_F(ViewerScene, KeysQueuedWhileBehindStepOnceToWhereTheyLead)
{
    auto items = Photos(7, 1600, 1200);
    Open(items);
    constexpr LPARAM kPress = 1;
    constexpr LPARAM kRepeat = 1 | (1 << 30);
    constexpr LPARAM kRelease = 1 | (1 << 30) | (1u << 31);
    const QueuedKey rightDown { WM_KEYDOWN, VK_RIGHT, kPress };
    const QueuedKey rightRepeat { WM_KEYDOWN, VK_RIGHT, kRepeat };
    const QueuedKey rightUp { WM_KEYUP, VK_RIGHT, kRelease };
    const QueuedKey leftDown { WM_KEYDOWN, VK_LEFT, kPress };
    const QueuedKey leftUp { WM_KEYUP, VK_LEFT, kRelease };
    const QueuedKey spaceDown { WM_KEYDOWN, VK_SPACE, kPress };
    const QueuedKey spaceUp { WM_KEYUP, VK_SPACE, kRelease };
    const QueuedKey homeDown { WM_KEYDOWN, VK_HOME, kPress };
    const QueuedKey homeUp { WM_KEYUP, VK_HOME, kRelease };
    const struct {
        const char* what;
        std::vector<QueuedKey> keys;
        int steps;
        int shows; // photos put on show on the way
    } cases[] = {
        { "held: a press and five repeats",
          { rightDown, rightRepeat, rightRepeat, rightRepeat, rightRepeat, rightRepeat, rightUp }, 2, 2 },
        { "three quick taps", { rightDown, rightUp, rightDown, rightUp, rightDown, rightUp }, 3, 1 },
        { "five taps back, round the start", { leftDown, leftUp, leftDown, leftUp, leftDown, leftUp, leftDown, leftUp,
                                               leftDown, leftUp }, -5, 1 },
        { "right, space, left", { rightDown, rightUp, spaceDown, spaceUp, leftDown, leftUp }, 1, 1 },
        { "there and back", { rightDown, rightUp, leftDown, leftUp }, 0, 0 },
        { "another key keeps its place", { rightDown, rightUp, homeDown, homeUp, rightDown, rightUp }, 2, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int count = items->Count();
        const int from = m_viewer.GetCurrentIndex();
        const int shownBefore = m_viewer.GetShowCount();
        HandKeysToViewer(m_viewer, c.keys);
        EXPECT_EQ(m_viewer.GetCurrentIndex(), ((from + c.steps) % count + count) % count);
        EXPECT_EQ(m_viewer.GetShowCount() - shownBefore, c.shows);
        ASSERT_TRUE(WaitForFullImage());
        const int at = m_viewer.GetCurrentIndex();
        EXPECT_EQ(m_viewer.GetStrip().GetSelectedItem(), items->At(at));
        EXPECT_EQ(m_viewer.GetView().GetImage(), m_viewer.GetFullImage());
        EXPECT_EQ(ShownWidth(), 1600 + 16 * at);
    }
}

// A step paints the buttons whose state it changes at once, with the
// picture and the strip: a paint otherwise waits for the queue to empty,
// which a key held down keeps filled, and Rotate and the rest showed what an
// earlier photo allowed until seconds after the key was let go.
TEST_F(ViewerScene, AStepPaintsTheButtonsItChangesAtOnce)
{
    const std::string good = m_dir / "good.jpg";
    const std::string empty = m_dir / "empty.jpg";
    const std::string other = m_dir / "other.jpg";
    WriteJpeg(good, 320, 240);
    undecodable::WriteBytes(empty, "");
    WriteJpeg(other, 352, 240);
    auto items = std::make_shared<WrapCoreList>();
    for (const std::string& path : { good, empty, other })
        items->Add(new WrapCoreForImage(path.c_str(), nullptr, nullptr, FALSE));
    Open(items);
    uitest::Pump();
    const auto painted = [&](CWnd* window) { return window && !::GetUpdateRect(window->GetSafeHwnd(), nullptr, FALSE); };
    for (const bool decodes : { false, true }) {
        SCOPED_TRACE(decodes ? "onto a photo that decodes" : "onto one that does not");
        MSG key { m_viewer.GetSafeHwnd(), WM_KEYDOWN, VK_RIGHT, 1, 0, {} };
        ASSERT_TRUE(m_viewer.PreTranslateMessage(&key));
        // Nothing pumped: what is on screen is what the step painted.
        if (!decodes) {
            EXPECT_FALSE(ButtonEnabled(ID_VIEW_ROTATE_RIGHT));
        }
        for (const UINT command : { ID_VIEW_ROTATE_RIGHT, ID_VIEW_TRIM, ID_VIEW_EDIT_DECOR, ID_VIEW_ZOOM_IN })
            EXPECT_TRUE(painted(m_viewer.GetToolButton(command))) << command;
        EXPECT_TRUE(painted(&m_viewer.GetView()));
        EXPECT_TRUE(painted(&m_viewer.GetStrip()));
    }
    ASSERT_TRUE(WaitForFullImage());
}

TEST_F(ViewerScene, ThePreviewMadeAheadIsTakenOnlyForTheFileAsItIsNow)
{
    auto items = Photos(3, 320, 240);
    Open(items);
    auto waitAhead = [&](int index) {
        return lum::test::WaitFor([&] { return m_viewer.GetLoader()->HasPreviewOf(items->At(index)->GetPath()); },
                                  30000, "the preview made ahead");
    };
    ASSERT_TRUE(waitAhead(1)) << "the photo after the one on show";
    Command(ID_VIEW_NEXT);
    ASSERT_TRUE(FirstShown());
    EXPECT_EQ(FirstShown()->FindInt32("real_width", 0), 336);
    EXPECT_FALSE(m_viewer.GetLoader()->HasPreviewOf(items->At(1)->GetPath())) << "taken, not kept twice";
    ASSERT_TRUE(WaitForFullImage());
    ASSERT_TRUE(waitAhead(2));
    // The file changes after its picture was made: the step shows the file as it is.
    WriteJpeg(items->At(2)->GetPath(), 500, 240);
    Command(ID_VIEW_NEXT);
    ASSERT_TRUE(FirstShown());
    EXPECT_EQ(FirstShown()->FindInt32("real_width", 0), 500);
    ASSERT_TRUE(WaitForFullImage());
    // Going back asks for the photo before.
    Command(ID_VIEW_PREVIOUS);
    ASSERT_TRUE(WaitForFullImage());
    EXPECT_TRUE(waitAhead(0));
}

TEST_F(ViewerScene, TheNextPreviewIsMadeAtTheStepNotAfterTheFullPicture)
{
    // Stepping back to back leaves no time after the full picture: the
    // preview of the photo after the next is made from the step on, beside
    // the full picture's decode, and the following step takes it.
    auto items = Photos(4, 1600, 1200);
    Open(items);
    Command(ID_VIEW_NEXT);
    // No message is handled here: photo 1's picture, if still on its way,
    // is not taken, and the one after it is made all the same.
    const bool ahead = lum::test::WaitFor([&] { return m_viewer.GetLoader()->HasPreviewOf(items->At(2)->GetPath()); },
                                          10000, "the preview after the next");
    ASSERT_TRUE(ahead);
    Command(ID_VIEW_NEXT);
    EXPECT_FALSE(m_viewer.GetLoader()->HasPreviewOf(items->At(2)->GetPath())) << "the step took it";
    ASSERT_TRUE(FirstShown());
    EXPECT_EQ(FirstShown()->FindInt32("real_width", 0), 1600 + 32);
    ASSERT_TRUE(WaitForFullImage());
    EXPECT_EQ(ShownWidth(), 1600 + 32);
}

// A photo without a camera's thumbnail costs as much to preview (a decode of
// the whole file at an eighth) as to decode for the view: made ahead, it is
// made whole, and the step shows it at once with no decode of its own.
TEST_F(ViewerScene, APhotoWithoutCameraThumbnailMadeAheadIsShownWholeAtTheStep)
{
    auto items = Photos(3, 1600, 1200);
    Open(items);
    ASSERT_TRUE(lum::test::WaitFor([&] { return m_viewer.GetLoader()->HasPreviewOf(items->At(1)->GetPath()); },
                                   30000, "photo 1 made ahead"));
    const int before = m_viewer.GetLoader()->GetDecodeCount();
    Command(ID_VIEW_NEXT);
    EXPECT_FALSE(m_viewer.GetPreviewImage()) << "no preview: the picture is whole";
    ASSERT_TRUE(m_viewer.GetFullImage());
    EXPECT_EQ(ShownWidth(), 1600 + 16);
    EXPECT_EQ(m_viewer.GetLoader()->GetDecodeCount(), before) << "the loader decodes nothing for it";
    // Stepped to while it is still being made (a camera-sized photo): it
    // comes as the loader's picture would, decoded once.
    std::filesystem::create_directories(m_dir.path() + "/large");
    auto large = Photos(3, 4000, 3000, m_dir.path() + "/large");
    m_viewer.DestroyWindow();
    uitest::Pump();
    Open(large);
    const int openDecodes = m_viewer.GetLoader()->GetDecodeCount();
    Command(ID_VIEW_NEXT);
    ASSERT_TRUE(WaitForFullImage());
    EXPECT_EQ(ShownWidth(), 4000 + 16);
    EXPECT_LE(m_viewer.GetLoader()->GetDecodeCount() - openDecodes, 1);
}

// Stepping on to a photo without a camera's thumbnail whose full picture is
// still being made ahead: its strip thumbnail shows meanwhile, never an
// empty view, and the picture follows, decoded once. Stepping back to one
// not made ahead, its strip thumbnail shows at once too.
TEST_F(ViewerScene, AStepToAPhotoBeingMadeWholeShowsItsStripThumbnailMeanwhile)
{
    auto items = Photos(4, 4000, 3000);
    // As the browser's list had made them.
    for (int i = 0; i < items->Count(); ++i)
        ASSERT_TRUE(items->At(i)->CreateThumbnail());
    Open(items);
    ASSERT_TRUE(lum::test::WaitFor(
        [&] { return m_viewer.GetLoader()->HasPreviewOf(items->At(1)->GetPath(), true); }, 30000,
        "photo 1 made whole ahead"));
    const int before = m_viewer.GetLoader()->GetDecodeCount();
    Command(ID_VIEW_NEXT);
    ASSERT_TRUE(m_viewer.GetFullImage()) << "made whole ahead";
    // At once on to the next, which is being made whole now (once its lane
    // has begun it: a step before that leaves it to the loader).
    const char* next = items->At(2)->GetPath();
    ASSERT_TRUE(lum::test::WaitFor(
        [&] {
            return m_viewer.GetLoader()->IsDecoding(next) || m_viewer.GetLoader()->HasPreviewOf(next, true);
        },
        30000, "photo 2 begun ahead"));
    Command(ID_VIEW_NEXT);
    const TImage* first = FirstShown();
    ASSERT_TRUE(first) << "something of the photo shows at the step";
    EXPECT_EQ(first->FindInt32("real_width", 0), 4000 + 16 * 2);
    if (m_viewer.GetPreviewImage()) {
        EXPECT_EQ(m_viewer.GetPreviewImage()->GetWidth(), WrapCoreForImage::kThumbnailBox) << "the strip's thumbnail";
    }
    ASSERT_TRUE(WaitForFullImage());
    EXPECT_EQ(m_viewer.GetCurrentIndex(), 2);
    EXPECT_EQ(ShownWidth(), 4000 + 16 * 2);
    EXPECT_EQ(m_viewer.GetLoader()->GetDecodeCount(), before) << "the loader decoded neither";
    // Back to a photo not made ahead: its strip thumbnail at once, not a
    // reduced decode of the whole file holding the window, then the
    // loader's picture.
    m_viewer.GetLoader()->Hold(true);
    Command(ID_VIEW_PREVIOUS);
    const TImage* back = m_viewer.GetPreviewImage();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetWidth(), WrapCoreForImage::kThumbnailBox) << "the strip's thumbnail";
    EXPECT_EQ(back->FindInt32("real_width", 0), 4000 + 16);
    EXPECT_EQ(back->FindInt32("real_height", 0), 3000);
    m_viewer.GetLoader()->Hold(false);
    ASSERT_TRUE(WaitForFullImage());
    EXPECT_EQ(ShownWidth(), 4000 + 16);
}

TEST_F(ViewerScene, AFullPictureIsAsSharpAsTheViewShowsIt)
{
    // A view wider than half these photos: halved to the size limit, they
    // would show enlarged (1000 x 750 stretched to some 1250 x 940).
    m_frame.MoveWindow(20, 20, 1400, 1000);
    uitest::Pump();
    auto items = Photos(1, 2000, 1500);
    // One stored turned, shown standing: the view's box turns with it.
    const std::string turned = m_dir / "turned.jpg";
    ASSERT_TRUE(lum::test::WriteOrientedJpeg(turned, 6, 2000, 1500));
    items->Add(new WrapCoreForImage(turned.c_str(), nullptr, nullptr, FALSE));
    Open(items);
    CRect view;
    m_viewer.GetView().GetClientRect(&view);
    ASSERT_GT(view.Width(), 1000);
    for (int step = 0; step < 2; ++step) {
        const TImage* full = m_viewer.GetFullImage();
        ASSERT_TRUE(full);
        const LONG width = full->FindInt32("real_width", 0), height = full->FindInt32("real_height", 0);
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const double fit = std::min(double(view.Width()) / width, double(view.Height()) / height);
        EXPECT_GE(full->GetWidth(), LONG(width * fit)) << "the view shows it no larger than decoded";
        EXPECT_GE(full->GetHeight(), LONG(height * fit));
        EXPECT_LT(full->GetWidth(), width) << "a reduced decode all the same";
        Command(ID_VIEW_NEXT);
        ASSERT_TRUE(WaitForFullImage());
    }
}

TEST_F(ViewerScene, AStepToACameraPhotoPreviewsItsEmbeddedThumbnail)
{
    Open(CameraPhotos(3, 1600, 1200));
    m_viewer.GetLoader()->Hold(true);
    // Backwards: the photo after the one on show may be whole already.
    Command(ID_VIEW_PREVIOUS);
    const TImage* preview = m_viewer.GetPreviewImage();
    ASSERT_TRUE(preview);
    EXPECT_EQ(lum::test::SeePhoto(*preview).corners, lum::test::ShownCorners(1));
    EXPECT_EQ(preview->GetWidth(), 160);
    EXPECT_EQ(preview->FindInt32("real_width", 0), 1600) << "the photo's size, for the view and its facts";
    EXPECT_EQ(preview->FindInt32("real_height", 0), 1200);
    EXPECT_NE(m_viewer.GetView().GetSizeLine().find("KB"), std::string::npos) << "the file's size is told meanwhile";
    m_viewer.GetLoader()->Hold(false);
    ASSERT_TRUE(WaitForFullImage());
    EXPECT_EQ(lum::test::SeePhoto(*m_viewer.GetFullImage()).Width(), 0) << "the photo itself follows";
}

// Stepping on to a camera photo, the user waits for no decode begun at the
// step: its full picture was made ahead after its thumbnail. Stepped to
// while still being made, the thumbnail shows until the picture comes, and
// the photo is decoded once all the same.
TEST_F(ViewerScene, ACameraPhotoMadeAheadIsShownWholeAndDecodedOnce)
{
    const std::shared_ptr<WrapCoreList> items = CameraPhotos(4, 4000, 3000);
    Open(items);
    ASSERT_TRUE(lum::test::WaitFor(
        [&] { return m_viewer.GetLoader()->HasPreviewOf(items->At(1)->GetPath(), true); }, 30000,
        "photo 1 made whole ahead"));
    const int before = m_viewer.GetLoader()->GetDecodeCount();
    Command(ID_VIEW_NEXT);
    EXPECT_FALSE(m_viewer.GetPreviewImage()) << "no thumbnail: the picture is whole";
    ASSERT_TRUE(m_viewer.GetFullImage());
    EXPECT_EQ(lum::test::SeePhoto(*m_viewer.GetFullImage()).Width(), 0) << "the photo, not its thumbnail";
    EXPECT_EQ(m_viewer.GetFullImage()->FindInt32("real_width", 0), 4000);
    // On to the next as soon as its thumbnail is at hand, its picture likely
    // still being made: the thumbnail, or the whole picture, shows, and the
    // rest comes as the loader's picture would, with no decode of the loader's.
    ASSERT_TRUE(lum::test::WaitFor([&] { return m_viewer.GetLoader()->HasPreviewOf(items->At(2)->GetPath()); },
                                   30000, "photo 2's thumbnail made ahead"));
    Command(ID_VIEW_NEXT);
    const TImage* first = FirstShown();
    ASSERT_TRUE(first);
    if (m_viewer.GetPreviewImage()) {
        EXPECT_EQ(lum::test::SeePhoto(*first).corners, lum::test::ShownCorners(1)) << "the camera's thumbnail";
    }
    ASSERT_TRUE(WaitForFullImage());
    EXPECT_EQ(m_viewer.GetCurrentIndex(), 2);
    EXPECT_EQ(lum::test::SeePhoto(*m_viewer.GetFullImage()).Width(), 0);
    EXPECT_EQ(m_viewer.GetLoader()->GetDecodeCount(), before) << "the loader decoded neither";
    EXPECT_EQ(m_viewer.GetView().GetImage(), m_viewer.GetFullImage());
}

// A camera photo is decoded at the scale the fitted view needs; zoomed in
// past that, it is decoded at its own size, so that it stays sharp, at the
// zoom the user chose, and so is the next photo stepped to at that zoom. A
// turned picture stays the one on show.
TEST_F(ViewerScene, ZoomedInPastItsDecodedSizeAPhotoIsDecodedWhole)
{
    Open(Photos(2, 4000, 3000));
    ASSERT_LT(m_viewer.GetFullImage()->GetWidth(), 2000) << "decoded for the fitted view";
    for (const bool turned : { false, true }) {
        SCOPED_TRACE(turned ? "turned first" : "as the file is");
        if (turned)
            Command(ID_VIEW_FIT); // the next photo comes for the fitted view
        Command(ID_VIEW_NEXT);
        ASSERT_TRUE(WaitForFullImage());
        const LONG decoded = m_viewer.GetFullImage()->GetWidth();
        const LONG real = ShownWidth();
        if (turned)
            Command(ID_VIEW_ROTATE_RIGHT);
        const int before = m_viewer.GetLoader()->GetDecodeCount();
        // Zoomed in until the picture shown is wider than the one decoded.
        while (long(m_viewer.GetView().GetZoom()) * real / 100 <= decoded)
            Command(ID_VIEW_ZOOM_IN);
        const int zoom = m_viewer.GetView().GetZoom();
        if (!turned) {
            ASSERT_TRUE(lum::test::WaitFor(
                [&] {
                    uitest::Pump();
                    return m_viewer.GetFullImage() && m_viewer.GetFullImage()->GetWidth() == real;
                },
                30000, "the photo at its own size"));
            EXPECT_EQ(m_viewer.GetFullImage()->GetHeight(), 3000);
            EXPECT_EQ(m_viewer.GetView().GetImage(), m_viewer.GetFullImage());
            EXPECT_EQ(m_viewer.GetView().GetZoom(), zoom) << "the zoom the user chose";
            Command(ID_VIEW_ZOOM_IN);
            uitest::Pump();
            EXPECT_EQ(m_viewer.GetLoader()->GetDecodeCount(), before + 1) << "once";
            // Stepped on while zoomed in: the zoom stays, and the next photo
            // comes at its own size too, not blown up from its fitted picture.
            const int kept = m_viewer.GetView().GetZoom();
            Command(ID_VIEW_NEXT);
            ASSERT_TRUE(lum::test::WaitFor(
                [&] {
                    uitest::Pump();
                    return m_viewer.GetFullImage() && m_viewer.GetFullImage()->GetWidth() == ShownWidth();
                },
                30000, "the next photo at its own size"));
            EXPECT_EQ(m_viewer.GetView().GetZoom(), kept);
            EXPECT_EQ(m_viewer.GetView().GetImage(), m_viewer.GetFullImage());
        } else {
            ::Sleep(300);
            uitest::Pump();
            EXPECT_EQ(m_viewer.GetLoader()->GetDecodeCount(), before) << "the turned picture is the one to show";
            EXPECT_TRUE(m_viewer.IsModified());
            EXPECT_EQ(m_viewer.GetFullImage()->GetHeight(), decoded);
        }
    }
    // Another format comes halved whatever the size asked: no decode is made again.
    const std::string png = m_dir / "wide.png";
    ASSERT_TRUE(lum::test::WriteOrientedPhoto(png, lum::test::PhotoFormat::Png, 1, 3000, 240));
    auto wide = std::make_shared<WrapCoreList>();
    wide->Add(new WrapCoreForImage(png.c_str(), nullptr, nullptr, FALSE));
    m_viewer.DestroyWindow();
    uitest::Pump();
    Open(wide);
    ASSERT_EQ(m_viewer.GetFullImage()->GetWidth(), 1500) << "halved to the size limit";
    const int before = m_viewer.GetLoader()->GetDecodeCount();
    while (m_viewer.GetView().GetZoom() * 3000 / 100 <= 1500)
        Command(ID_VIEW_ZOOM_IN);
    ::Sleep(300);
    uitest::Pump();
    EXPECT_EQ(m_viewer.GetLoader()->GetDecodeCount(), before);
    EXPECT_EQ(m_viewer.GetFullImage()->GetWidth(), 1500);
}

// A camera photo: one grey, width x height, whose Exif block holds the
// shooting time ("YYYY:MM:DD hh:mm:ss") and a 160 x 120 thumbnail.
std::vector<BYTE> DatedCameraJpeg(LONG width, LONG height, const std::string& time)
{
    const std::vector<BYTE> thumbnail = lum::test::QuartersJpeg(160, 120);
    std::vector<BYTE> tiff { 'I', 'I', 42, 0, 8, 0, 0, 0 };
    auto u16 = [&](uint32_t v) { tiff.insert(tiff.end(), { BYTE(v), BYTE(v >> 8) }); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    auto entry = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
        u16(tag), u16(type), u32(count), u32(value);
    };
    // IFD0 at 8 (the date), IFD1 at 26 (the thumbnail), the date's text at
    // 68 and the thumbnail after it.
    constexpr uint32_t kIfd1 = 26, kDate = 68, kThumbnail = 88;
    u16(1);
    entry(0x0132, 2, 20, kDate);
    u32(kIfd1);
    u16(3);
    entry(0x0103, 3, 1, 6);
    entry(0x0201, 4, 1, kThumbnail);
    entry(0x0202, 4, 1, static_cast<uint32_t>(thumbnail.size()));
    u32(0);
    std::string text = time;
    text.resize(20, '\0');
    tiff.insert(tiff.end(), text.begin(), text.end());
    tiff.insert(tiff.end(), thumbnail.begin(), thumbnail.end());
    std::vector<BYTE> app1 { 0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0 };
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    app1[2] = BYTE((app1.size() - 2) >> 8);
    app1[3] = BYTE(app1.size() - 2);
    std::vector<BYTE> jpeg = lum::test::QuartersJpeg(width, height, false);
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
}

// While a step shows its preview (the camera's thumbnail or a reduced
// decode), the information box tells the shooting date, as it does once the
// full picture is there: it used to tell the file's date until then, a
// different date for a moment at every step. A photo made whole ahead shows
// no preview; its date is the shooting date all the same.
TEST_F(ViewerScene, ThePreviewTellsTheShootingDateAsTheFullPictureDoes)
{
    auto items = std::make_shared<WrapCoreList>();
    for (int i = 0; i < 3; ++i) {
        const std::string path = m_dir / ("dated" + std::to_string(i) + ".jpg");
        const std::string time = "2019:05:1" + std::to_string(i) + " 08:30:00";
        ASSERT_TRUE(lum::test::WriteJpegBytes(path, DatedCameraJpeg(1600, 1200, time)));
        items->Add(new WrapCoreForImage(path.c_str(), nullptr, nullptr, FALSE));
    }
    Open(items);
    const std::string fullDate = m_viewer.GetView().GetDateLine();
    for (int step = 1; step < 3; ++step) {
        SCOPED_TRACE(step);
        m_viewer.GetLoader()->Hold(true);
        Command(ID_VIEW_NEXT);
        // The camera's thumbnail shows first, or the whole picture when it
        // was made ahead already: the date told is the shooting date either way.
        ASSERT_TRUE(m_viewer.GetPreviewImage() || m_viewer.GetFullImage());
        const std::string previewDate = m_viewer.GetView().GetDateLine();
        EXPECT_NE(previewDate.find("2019"), std::string::npos) << previewDate;
        m_viewer.GetLoader()->Hold(false);
        ASSERT_TRUE(WaitForFullImage());
        EXPECT_EQ(m_viewer.GetView().GetDateLine(), previewDate);
        EXPECT_NE(m_viewer.GetView().GetDateLine(), fullDate) << "each photo's own date";
    }
}

// A quick tap on Zoom, Rotate and Save (press and release both queued before
// the menu opens, as a touchpad's tap) and then one click on an entry: the
// entry is chosen, no second click needed.
TEST_F(ViewerScene, AfterATapOnAToolMenuItsFirstClickChooses)
{
    auto items = Photos(1, 320, 200);
    Open(items);
    const int zoom = m_viewer.GetView().GetZoom();
    struct Case {
        UINT entry;
        std::function<bool()> done;
    } cases[] = {
        { ID_VIEW_ZOOM_IN, [&] { return m_viewer.GetView().GetZoom() > zoom; } },
        { ID_VIEW_ROTATE_RIGHT, [&] { return m_viewer.IsModified(); } },
        { ID_VIEW_SAVE, [&] { return !m_viewer.IsModified() && SizeOfFile(items->At(0)->GetPath()).cx == 200; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        auto* button = m_viewer.GetToolButton(c.entry);
        ASSERT_TRUE(button);
        bool leftOpen = false;
        {
            modalsteps::WhileModal steps({ modalsteps::ClickMenuEntry(c.entry),
                                           // Time for the click to be taken, then a menu still open is closed.
                                           [n = 0]() mutable { return ++n > 10; },
                                           [&] {
                                               if (HWND open = ::FindWindow("fpmMenuClass", nullptr); open && ::IsWindowVisible(open)) {
                                                   leftOpen = true;
                                                   ::DestroyWindow(open);
                                               }
                                               return true;
                                           } });
            const POINT at = uitest::ToScreen(button->GetSafeHwnd(), { 20, 20 });
            lum::user::InjectMouse(WM_MOUSEMOVE, at);
            lum::user::InjectMouse(WM_LBUTTONDOWN, at, MK_LBUTTON);
            lum::user::InjectMouse(WM_LBUTTONUP, at);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            while (!modalsteps::WhileModal::Done() && std::chrono::steady_clock::now() < deadline) {
                uitest::Pump();
                ::Sleep(5);
            }
        }
        EXPECT_FALSE(leftOpen) << "the click on the entry was dropped";
        ASSERT_TRUE(WaitForFullImage());
        EXPECT_TRUE(c.done());
    }
}

TEST_F(ViewerScene, ATurnSavedOverThePhotoReplacesItWhole)
{
    auto items = Photos(2, 320, 200);
    Open(items);
    Command(ID_VIEW_ROTATE_RIGHT);
    EXPECT_TRUE(m_viewer.IsModified());
    Command(ID_VIEW_SAVE);
    ASSERT_TRUE(WaitForFullImage());
    EXPECT_FALSE(m_viewer.IsModified());
    EXPECT_EQ(SizeOfFile(items->At(0)->GetPath()).cx, 200);
    EXPECT_EQ(SizeOfFile(items->At(0)->GetPath()).cy, 320);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 2) << "no temporary left beside the photos";
}

// Undo decodes the file again; a turn tapped before that picture is back was
// made on the changed picture about to go: shown turned twice, then a "save
// changes?" out of nowhere when the file's picture came, and after No the
// photo upright on screen with a turn still waiting to be saved over it.
TEST_F(ViewerScene, ATurnTappedRightAfterUndoIsNotMadeOnThePictureGoingAway)
{
    auto items = Photos(1, 320, 200);
    const std::string path = items->At(0)->GetPath();
    const std::string original = TempDir::Read(path);
    Open(items);
    Command(ID_VIEW_ROTATE_RIGHT);
    const auto shownWidth = [&] { return m_viewer.GetFullImage() ? m_viewer.GetFullImage()->GetWidth() : 0; };
    ASSERT_EQ(shownWidth(), 200);
    MessageBoxAnswerer answer(m_frame.GetSafeHwnd());
    Command(ID_VIEW_REVERT);
    Command(ID_VIEW_ROTATE_RIGHT); // before the loader's picture is handled
    ASSERT_TRUE(WaitForFullImage());
    uitest::Pump();
    EXPECT_EQ(MessageBoxAnswerer::Answered(), 0) << MessageBoxAnswerer::Said();
    EXPECT_TRUE(TempDir::Read(path) == original) << "nothing saved over the photo";
    EXPECT_EQ(shownWidth(), 320) << "the photo as its file has it";
    EXPECT_FALSE(m_viewer.IsModified()) << "no change left to save that the screen does not show";
}

TEST_F(ViewerScene, PhotosStoredTurnedShowAsTakenAndATurnSavedTurnsThemFurther)
{
    // Each format says the orientation its own way; a saved turn is of the
    // photo as shown, whether written into the file's tag or encoded.
    using lum::test::PhotoFormat;
    const struct {
        PhotoFormat format;
        int orientation;
    } cases[] = { { PhotoFormat::Jpeg, 6 }, { PhotoFormat::Tiff, 5 }, { PhotoFormat::Tiff, 8 },
                  { PhotoFormat::TiffPlanes, 7 }, { PhotoFormat::Png, 6 } };
    auto items = std::make_shared<WrapCoreList>();
    for (const auto& c : cases) {
        const std::string path = m_dir / ("photo" + std::to_string(items->Count()) + lum::test::ExtensionOf(c.format));
        ASSERT_TRUE(lum::test::WriteOrientedPhoto(path, c.format, c.orientation, 240, 120));
        items->Add(new WrapCoreForImage(path.c_str(), nullptr, nullptr, FALSE));
    }
    Open(items);
    for (const auto& c : cases) {
        const std::string path = items->At(m_viewer.GetCurrentIndex())->GetPath();
        SCOPED_TRACE(path + ", orientation " + std::to_string(c.orientation));
        ASSERT_TRUE(WaitForFullImage());
        const lum::test::SeenPhoto shown = lum::test::SeePhoto(*m_viewer.GetFullImage());
        EXPECT_EQ(shown.corners, lum::test::ShownCorners(c.orientation)) << shown.Text();
        EXPECT_LT(shown.Width(), shown.Height()) << "taken upright";
        Command(ID_VIEW_ROTATE_RIGHT);
        Command(ID_VIEW_SAVE);
        ASSERT_TRUE(WaitForFullImage());
        TImage saved;
        ASSERT_GE(saved.Open(path.c_str(), DUZO_OPEN_PATH), 0);
        ASSERT_GE(saved.GetImage(0), 0);
        const lum::test::SeenPhoto seen = lum::test::SeePhoto(saved);
        EXPECT_EQ(seen.corners, lum::test::TurnedRight(lum::test::ShownCorners(c.orientation))) << seen.Text();
        EXPECT_GT(seen.Width(), seen.Height());
        Command(ID_VIEW_NEXT);
    }
}

TEST_F(ViewerScene, ASavedEditGivesTheLibraryThePhotosNewSize)
{
    auto items = Photos(1, 320, 200);
    const std::string path = items->At(0)->GetPath();
    DbManager* library = DbManager::Instance();
    ASSERT_TRUE(library->AddPhotoFile(path.c_str()));
    Open(items);
    Command(ID_VIEW_ROTATE_RIGHT);
    Command(ID_VIEW_SAVE);
    ASSERT_TRUE(WaitForFullImage());
    RecordRef<GetPhotosAtPath> row(new GetPhotosAtPath(path));
    ASSERT_TRUE(library->Submit(row.Get(), nullptr, TRUE));
    ASSERT_EQ(row->GetRows().size(), 1u);
    EXPECT_EQ(row->GetRows()[0].FileSize, static_cast<int64_t>(std::filesystem::file_size(path)));
}

// A photo kept private by its owner stays private once a change is saved
// over it, whether the change is encoded or only written into its Exif block.
TEST_F(ViewerScene, APhotoSavedOverKeepsItsPermissions)
{
    auto items = Photos(1, 320, 200);
    const std::string path = items->At(0)->GetPath();
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    Open(items);
    Command(ID_VIEW_ROTATE_RIGHT);
    Command(ID_VIEW_SAVE);
    ASSERT_TRUE(WaitForFullImage());
    EXPECT_EQ(SizeOfFile(path).cx, 200) << "saved";
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Another program replaced or removed the photo on show after it was
// changed here: the change is made again on the file at the save, so it would
// land on a picture the user never saw (a turn or trim of another photo,
// written over that program's file). The save is refused and told, and the
// folder stays as the other program left it.
TEST_F(ViewerScene, ASaveOverAPhotoAnotherProgramReplacedOrRemovedIsRefused)
{
    for (const bool removed : { false, true }) {
        SCOPED_TRACE(removed ? "removed" : "replaced");
        auto items = Photos(1, 320, 200);
        const std::string path = items->At(0)->GetPath();
        Open(items);
        Command(ID_VIEW_ROTATE_RIGHT);
        ASSERT_TRUE(m_viewer.IsModified());
        const std::string other = m_dir / "other.jpg";
        WriteJpeg(other, 240, 180, 200);
        const std::string theirs = TempDir::Read(other);
        if (removed)
            std::filesystem::remove(path);
        else
            std::filesystem::rename(other, path); // as an editor saves: a new file put in its place
        {
            MessageBoxAnswerer answer(m_frame.GetSafeHwnd());
            Command(ID_VIEW_SAVE);
            uitest::Pump();
            EXPECT_NE(MessageBoxAnswerer::Said().find("changed or removed by another program"), std::string::npos)
                << MessageBoxAnswerer::Said();
        }
        if (removed)
            EXPECT_FALSE(std::filesystem::exists(path));
        else
            EXPECT_EQ(TempDir::Read(path), theirs) << "the other program's photo as it wrote it";
        EXPECT_TRUE(m_viewer.IsModified()) << "the change is still there to save elsewhere";
        m_viewer.DestroyWindow();
        uitest::Pump();
        std::filesystem::remove(other);
    }
}

// A tmpfs of its own in a mount namespace of this process, to fill.
std::string MakeSmallDisk(const std::string& folder, size_t bytes)
{
    std::filesystem::create_directories(folder);
    if (unshare(CLONE_NEWNS) != 0)
        return std::string("a mount namespace of its own: ") + std::strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("private mounts: ") + std::strerror(errno);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        return std::string("mount tmpfs: ") + std::strerror(errno);
    return {};
}

void FillDisk(const std::string& folder)
{
    const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::vector<char> block(4096, 'f');
    for (size_t size = block.size(); size > 0; size /= 2)
        while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) { }
    ::close(fd);
}

TEST_F(ViewerScene, ASaveThatCannotBeWrittenLeavesThePhotoByteForByte)
{
    const std::string disk = m_dir / "disk";
    const std::string why = MakeSmallDisk(disk, 512 * 1024);
    if (!why.empty())
        GTEST_SKIP() << "no full disk to write on: " << why;
    auto items = Photos(2, 640, 480, disk);
    const std::string path = items->At(0)->GetPath();
    const std::string original = TempDir::Read(path);
    Open(items);
    Command(ID_VIEW_ROTATE_LEFT);
    FillDisk(disk);
    {
        MessageBoxAnswerer answer(m_frame.GetSafeHwnd());
        Command(ID_VIEW_SAVE);
        uitest::Pump();
        EXPECT_GE(MessageBoxAnswerer::Answered(), 1) << "the failure is told";
        EXPECT_NE(MessageBoxAnswerer::Said().find("There is not enough space on the disk."), std::string::npos)
            << "and why: " << MessageBoxAnswerer::Said();
    }
    EXPECT_EQ(TempDir::Read(path), original);
    EXPECT_TRUE(m_viewer.IsModified()) << "the change is still there to save elsewhere";
    // A step asks to save the change first; when that save fails too, the
    // user stays on the photo with the change.
    {
        MessageBoxAnswerer answer(m_frame.GetSafeHwnd());
        Command(ID_VIEW_NEXT);
        uitest::Pump();
        EXPECT_GE(MessageBoxAnswerer::Answered(), 2) << "asked, and the failure told";
    }
    EXPECT_EQ(m_viewer.GetCurrentIndex(), 0);
    EXPECT_TRUE(m_viewer.IsModified());
    EXPECT_EQ(TempDir::Read(path), original);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(disk))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 3) << "the photos and the filler, no half-written temporary";
    umount2(disk.c_str(), MNT_DETACH);
}

// A photo made read-only after it was put on show is not saved over, and
// the message says why: the user can give it write permission and save again.
TEST_F(ViewerScene, ASaveRefusedForAccessSaysSo)
{
    auto items = Photos(2, 320, 240);
    const std::string path = items->At(0)->GetPath();
    const std::string original = TempDir::Read(path);
    Open(items);
    Command(ID_VIEW_ROTATE_LEFT);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    {
        MessageBoxAnswerer answer(m_frame.GetSafeHwnd());
        Command(ID_VIEW_SAVE);
        uitest::Pump();
        EXPECT_EQ(MessageBoxAnswerer::Answered(), 1);
        const std::string said = MessageBoxAnswerer::Said();
        EXPECT_NE(said.find("The photo could not be saved."), std::string::npos) << said;
        EXPECT_NE(said.find("Access is denied."), std::string::npos) << "the cause is named: " << said;
    }
    EXPECT_EQ(TempDir::Read(path), original);
    EXPECT_TRUE(m_viewer.IsModified());
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
}

// A save under a new name that cannot be written names that file: the photo
// on show was never to be written, and it stays as it was with its change.
TEST_F(ViewerScene, ASaveAsThatCannotBeWrittenNamesTheNewFile)
{
    auto items = Photos(1, 320, 240);
    const std::string path = items->At(0)->GetPath();
    const std::string original = TempDir::Read(path);
    Open(items);
    Command(ID_VIEW_ROTATE_LEFT);
    static std::string said;
    static int asked;
    said.clear();
    asked = 0;
    struct Answer {
        static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
        {
            HWND active = ::GetActiveWindow();
            if (!active || !::IsWindowVisible(active))
                return;
            if (::GetDlgItem(active, 0x480)) { // the file dialog's name field
                if (asked++ == 0) {
                    ::SetDlgItemText(active, 0x480, "/proc/lumarchive-copy.jpg"); // nobody can make a file there
                    ::PostMessage(active, WM_COMMAND, IDOK, 0);
                }
                return;
            }
            for (HWND child = ::GetWindow(active, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
                said += uitest::WindowText(child) + "|";
            lum::user::InjectKey(VK_RETURN, true);
            lum::user::InjectKey(VK_RETURN, false);
        }
    };
    const std::filesystem::path workingFolder = std::filesystem::current_path();
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, &Answer::Tick);
    Command(ID_VIEW_SAVE_AS);
    ::KillTimer(nullptr, timer);
    uitest::Pump();
    EXPECT_EQ(asked, 1);
    // Moved into the folder chosen, the working folder would keep that
    // volume busy (a card could not be ejected) and turn every relative
    // path after it there (here: /proc, where nothing can be written).
    EXPECT_EQ(std::filesystem::current_path(), workingFolder) << "the dialog moved the working folder";
    EXPECT_NE(said.find("/proc/lumarchive-copy.jpg"), std::string::npos) << said;
    EXPECT_EQ(TempDir::Read(path), original);
    EXPECT_TRUE(m_viewer.IsModified()) << "the change is still there to save elsewhere";
}

TEST_F(ViewerScene, DeletingTheNextToLastPhotoShowsTheNewLastOne)
{
    auto items = Photos(3, 320, 240);
    items->SetCurrent(items->At(1));
    Open(items);
    const std::string deleted = items->At(1)->GetPath();
    {
        MessageBoxAnswerer answer(m_frame.GetSafeHwnd());
        Command(ID_VIEW_DELETE);
    }
    EXPECT_EQ(MessageBoxAnswerer::Said().find("Move to Trash"), std::string::npos)
        << "the scene's own question is the only one: " << MessageBoxAnswerer::Said();
    EXPECT_FALSE(std::filesystem::exists(deleted));
    ASSERT_EQ(items->Count(), 2);
    EXPECT_EQ(m_viewer.GetCurrentIndex(), 1);
    ASSERT_TRUE(WaitForFullImage());
    EXPECT_EQ(ShownWidth(), 352) << "the photo after the deleted one, now the last";
    {
        MessageBoxAnswerer answer(m_frame.GetSafeHwnd());
        Command(ID_VIEW_DELETE);
    }
    EXPECT_EQ(m_viewer.GetCurrentIndex(), 0) << "after the last one, the first";
}

// Another program put a folder (with files of its own) where the photo on
// show was: Delete, asked and answered for the photo, must not move that
// folder to the trash; the user is told, and the photo stays in the list.
TEST_F(ViewerScene, DeleteLeavesAFolderPutInThePhotosPlace)
{
    auto items = Photos(2, 320, 240);
    Open(items);
    const std::string path = items->At(0)->GetPath();
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    TempDir::Write(path + "/notes.txt", "kept");
    {
        MessageBoxAnswerer answer(m_frame.GetSafeHwnd());
        Command(ID_VIEW_DELETE);
        uitest::Pump();
    }
    EXPECT_EQ(TempDir::Read(path + "/notes.txt"), "kept") << "the folder and its file stay where they were";
    EXPECT_NE(MessageBoxAnswerer::Said().find("no longer a photo"), std::string::npos) << MessageBoxAnswerer::Said();
    EXPECT_EQ(items->Count(), 2);
    EXPECT_EQ(m_viewer.GetCurrentIndex(), 0);
}

// The scene's window is made again each time the user comes back to it, on
// the same scene object: the view must not keep the picture freed with the
// window before.
TEST_F(ViewerScene, ComingBackToTheSceneShowsThePhotoWithoutTheFreedPicture)
{
    Open(Photos(2, 320, 240));
    m_viewer.DestroyWindow();
    uitest::Pump();
    EXPECT_EQ(m_viewer.GetView().GetImage(), nullptr) << "the view lets go of the picture freed with the window";
    ASSERT_TRUE(m_viewer.CreateScene(nullptr, &m_frame, 125));
    ASSERT_TRUE(WaitForFullImage());
    EXPECT_EQ(m_viewer.GetView().GetImage(), m_viewer.GetFullImage());
    EXPECT_EQ(ShownWidth(), 320);
    EXPECT_EQ(m_viewer.GetStrip().GetCells().size(), 2u) << "each photo once in the strip";
}

// Another program removed photos of the list while the view showed them: a
// step leaves them out of the list and the strip, whose thumbnails showed them
// as still there, and lands on the next photo that is.
TEST_F(ViewerScene, AStepLeavesOutThePhotosAnotherProgramRemoved)
{
    auto items = Photos(4, 320, 240);
    std::vector<std::string> paths;
    for (int i = 0; i < items->Count(); ++i)
        paths.push_back(items->At(i)->GetPath());
    Open(items);
    ASSERT_EQ(ShownWidth(), 320);
    ASSERT_TRUE(std::filesystem::remove(paths[1]));
    Command(ID_VIEW_NEXT);
    ASSERT_TRUE(WaitForSettled());
    EXPECT_FALSE(m_viewer.IsCannotShow()) << "no step onto a photo that is gone";
    EXPECT_EQ(ShownWidth(), 352) << "the photo after the one removed";
    ASSERT_EQ(m_viewer.GetItems()->Count(), 3);
    EXPECT_EQ(m_viewer.GetCurrentIndex(), 1);
    EXPECT_EQ(m_viewer.GetStrip().GetCells().size(), 3u);
    EXPECT_EQ(m_viewer.GetStrip().GetSelectedItem(), m_viewer.GetItems()->At(1));

    // The photo on show and the one before it go: a step back passes the
    // first, wraps round and shows the last, now the only one.
    ASSERT_TRUE(std::filesystem::remove(paths[2]));
    ASSERT_TRUE(std::filesystem::remove(paths[0]));
    Command(ID_VIEW_PREVIOUS);
    ASSERT_TRUE(WaitForSettled());
    EXPECT_EQ(ShownWidth(), 368);
    ASSERT_EQ(m_viewer.GetItems()->Count(), 1);
    EXPECT_EQ(m_viewer.GetCurrentIndex(), 0);
    EXPECT_EQ(m_viewer.GetStrip().GetCells().size(), 1u);
    EXPECT_EQ(m_viewer.GetStrip().GetSelectedItem(), m_viewer.GetItems()->At(0));
    EXPECT_FALSE(ButtonEnabled(ID_VIEW_NEXT)) << "nothing left to step to";
}

// A photo that does not decode, whether the view opens on it or steps onto it
// from a good one, shows that it cannot be shown and its name, and nothing of
// the photo before: no picture, no facts. Nothing zooms, changes or saves it
// (a turn would have turned the picture of the photo before); Delete and the
// steps stay, and the next good photo shows as ever.
TEST_F(ViewerScene, APhotoThatDoesNotDecodeShowsANoticeAndNothingOfThePhotoBefore)
{
    const std::string before = m_dir / "before.jpg";
    const std::string after = m_dir / "after.jpg";
    WriteJpeg(before, 320, 240);
    WriteJpeg(after, 352, 240);
    for (const std::string& bad : undecodable::Write(m_dir.path(), before)) {
        for (const bool stepped : { false, true }) {
            SCOPED_TRACE(bad + (stepped ? ", stepped onto" : ", opened on"));
            auto items = std::make_shared<WrapCoreList>();
            for (const std::string& path : { before, bad, after })
                items->Add(new WrapCoreForImage(path.c_str(), nullptr, nullptr, FALSE));
            items->SetCurrent(items->At(stepped ? 0 : 1));
            const std::string bytes = TempDir::Read(bad);
            m_viewer.SetItems(items);
            ASSERT_TRUE(m_viewer.CreateScene(nullptr, &m_frame, 125));
            if (stepped) {
                ASSERT_TRUE(WaitForFullImage());
                Command(ID_VIEW_NEXT);
            }
            ASSERT_TRUE(WaitForSettled());
            EXPECT_EQ(m_viewer.GetCurrentIndex(), 1);
            EXPECT_EQ(m_viewer.GetStrip().GetSelectedItem(), items->At(1));
            EXPECT_EQ(m_viewer.GetView().GetImage(), nullptr) << "no picture of another photo";
            EXPECT_EQ(m_viewer.GetFullImage(), nullptr);
            EXPECT_EQ(m_viewer.GetView().GetDateLine() + m_viewer.GetView().GetDimensionLine()
                          + m_viewer.GetView().GetSizeLine(),
                      "")
                << "no facts of another photo";
            EXPECT_TRUE(m_viewer.IsCannotShow());
            EXPECT_EQ(m_viewer.GetView().GetNoticeLine(), "This photo cannot be shown.");
            EXPECT_EQ(m_viewer.GetView().GetNoticeName(), std::filesystem::path(bad).filename().string());
            for (const UINT command : { ID_VIEW_ROTATE_RIGHT, ID_VIEW_SAVE_AS, ID_VIEW_ZOOM_IN, ID_VIEW_BRIGHTNESS,
                                        ID_VIEW_EDIT_DECOR, ID_VIEW_TRIM, ID_VIEW_REVERT })
                EXPECT_FALSE(ButtonEnabled(command)) << command;
            EXPECT_TRUE(ButtonEnabled(ID_VIEW_DELETE));
            EXPECT_TRUE(ButtonEnabled(ID_VIEW_NEXT));
            // The menu bar's and the keys' commands come this way too.
            Command(ID_VIEW_ROTATE_RIGHT);
            Command(ID_VIEW_SAVE);
            EXPECT_FALSE(m_viewer.IsModified());
            EXPECT_EQ(TempDir::Read(bad), bytes) << "the file is left as it was";
            if (stepped && bad.find("random") != std::string::npos) {
                const std::string shot =
                    lum::user::SaveTestPicture(lum::user::GrabWindowPixels(m_frame.GetSafeHwnd()), "viewer-cannot-show");
                EXPECT_FALSE(shot.empty());
            }

            Command(ID_VIEW_NEXT);
            ASSERT_TRUE(WaitForFullImage());
            EXPECT_FALSE(m_viewer.IsCannotShow());
            EXPECT_EQ(ShownWidth(), 352);
            EXPECT_EQ(m_viewer.GetView().GetImage(), m_viewer.GetFullImage());
            EXPECT_TRUE(ButtonEnabled(ID_VIEW_ROTATE_RIGHT));
            m_viewer.DestroyWindow();
            uitest::Pump();
        }
    }
}

// A camera photo cut off in its picture data (a card pulled out during a
// copy) said it cannot be shown: it shows what its data holds, the rest grey,
// and can be turned and changed as any photo. Its file is never written behind
// the user's back: a turn saved into the Exif block leaves the picture data as
// it was (still cut off); a change saved over a photo without Exif data, as
// the user asked, writes the picture as shown, the grey rest with it.
TEST_F(ViewerScene, APhotoCutOffInItsPictureDataShowsWhatItHoldsAndTheRestGrey)
{
    const std::string before = m_dir / "before.jpg";
    WriteJpeg(before, 320, 240);
    struct Cut {
        const char* name;
        bool exif;
        double share;
    } cuts[] = { { "cut70.jpg", true, 0.7 }, { "cut30.jpg", false, 0.3 } };
    auto items = std::make_shared<WrapCoreList>();
    items->Add(new WrapCoreForImage(before.c_str(), nullptr, nullptr, FALSE));
    std::vector<std::vector<BYTE>> written;
    for (const Cut& cut : cuts) {
        written.push_back(lum::test::CutJpeg(lum::test::CameraLikeJpeg(1536, 1024, 41, cut.exif), cut.share));
        ASSERT_TRUE(lum::test::WriteJpegBytes(m_dir / cut.name, written.back()));
        items->Add(new WrapCoreForImage((m_dir / cut.name).c_str(), nullptr, nullptr, FALSE));
    }
    Open(items);
    auto greyRow = [](const TImage& picture, LONG y) {
        for (LONG i = 0; i < picture.GetWidth() * 3; ++i)
            if (std::abs(int(picture.GetLine(y)[i]) - 128) > 2)
                return false;
        return true;
    };
    for (size_t i = 0; i < std::size(cuts); ++i) {
        const Cut& cut = cuts[i];
        SCOPED_TRACE(cut.name);
        const std::string path = m_dir / cut.name;
        Command(ID_VIEW_NEXT);
        ASSERT_TRUE(WaitForSettled());
        ASSERT_FALSE(m_viewer.IsCannotShow());
        const TImage* shown = m_viewer.GetFullImage();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(m_viewer.GetView().GetImage(), shown);
        EXPECT_EQ(shown->FindInt32("real_width", 0), 1536);
        EXPECT_EQ(shown->FindInt32("real_height", 0), 1024);
        const LONG height = shown->GetHeight();
        EXPECT_FALSE(greyRow(*shown, LONG(height * (cut.share - 0.1)))) << "the part its data holds";
        for (LONG y = LONG(height * (cut.share + 0.1)); y < height; ++y)
            ASSERT_TRUE(greyRow(*shown, y)) << "row " << y << " of " << height;
        for (const UINT command : { ID_VIEW_ROTATE_RIGHT, ID_VIEW_BRIGHTNESS, ID_VIEW_TRIM, ID_VIEW_ZOOM_IN })
            EXPECT_TRUE(ButtonEnabled(command)) << command;
        if (i == 0) {
            const std::string shot =
                lum::user::SaveTestPicture(lum::user::GrabWindowPixels(m_frame.GetSafeHwnd()), "viewer-cut-photo");
            EXPECT_FALSE(shot.empty());
        }

        Command(ID_VIEW_ROTATE_RIGHT);
        const std::vector<BYTE>& was = written[i];
        if (cut.exif) {
            Command(ID_VIEW_SAVE);
            ASSERT_TRUE(WaitForSettled());
            EXPECT_FALSE(m_viewer.IsModified());
            const std::string now = TempDir::Read(path);
            TImage saved;
            ASSERT_GE(saved.Open(path.c_str(), DUZO_OPEN_PATH), 0);
            ASSERT_GE(saved.GetImage(0), 0);
            EXPECT_EQ(saved.GetWidth(), 1024) << "turned";
            EXPECT_EQ(saved.GetHeight(), 1536);
            // The turn is in the Exif block; the picture data is the file's own, still cut off.
            const size_t data = was.size() - lum::test::PictureDataStart(was);
            ASSERT_GE(now.size(), data);
            EXPECT_TRUE(std::equal(was.end() - std::ptrdiff_t(data), was.end(),
                                   reinterpret_cast<const BYTE*>(now.data() + now.size() - data)))
                << "the picture data as it was";
            EXPECT_EQ(saved.FindInt32("cut_short", 0), 1);
            continue;
        }
        // Encoded again over itself, the grey rest would become the photo:
        // the user is told it is damaged and may save the change as a new
        // file, the photo staying as it was.
        static std::string said;
        static int named;
        static std::string copyName;
        said.clear();
        named = 0;
        copyName = m_dir / "cut-turned.jpg";
        struct Answer {
            static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
            {
                HWND active = ::GetActiveWindow();
                if (!active || !::IsWindowVisible(active))
                    return;
                if (::GetDlgItem(active, 0x480)) { // the file dialog's name field
                    if (named++ == 0) {
                        ::SetDlgItemText(active, 0x480, copyName.c_str());
                        ::PostMessage(active, WM_COMMAND, IDOK, 0);
                    }
                    return;
                }
                for (HWND child = ::GetWindow(active, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
                    said += uitest::WindowText(child) + "|";
                lum::user::InjectKey(VK_RETURN, true);
                lum::user::InjectKey(VK_RETURN, false);
            }
        };
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, &Answer::Tick);
        Command(ID_VIEW_SAVE);
        ::KillTimer(nullptr, timer);
        uitest::Pump();
        EXPECT_NE(said.find("is damaged"), std::string::npos) << said;
        EXPECT_EQ(named, 1) << "a new file is offered";
        const std::string now = TempDir::Read(path);
        EXPECT_TRUE(now.size() == was.size() && std::equal(was.begin(), was.end(), reinterpret_cast<const BYTE*>(now.data())))
            << "the damaged photo byte for byte";
        // The new file: the picture as shown, turned, grey rest and all.
        TImage saved;
        ASSERT_GE(saved.Open(copyName.c_str(), DUZO_OPEN_PATH), 0);
        ASSERT_GE(saved.GetImage(0), 0);
        EXPECT_EQ(saved.GetWidth(), 1024) << "turned";
        EXPECT_EQ(saved.GetHeight(), 1536);
        EXPECT_EQ(saved.FindInt32("cut_short", 0), 0);
        TEffectImage::ConvertDepth(&saved, 24);
        int greyColumns = 0;
        for (LONG x = 0; x < saved.GetWidth() * (1.0 - cut.share - 0.1); ++x) {
            bool grey = true;
            for (LONG y = 0; y < saved.GetHeight() && grey; y += 7) {
                const BYTE* p = saved.GetLine(y) + x * 3;
                grey = std::abs(p[0] - 128) <= 3 && std::abs(p[1] - 128) <= 3 && std::abs(p[2] - 128) <= 3;
            }
            greyColumns += grey;
        }
        EXPECT_GT(greyColumns, int(1024 * (1.0 - cut.share - 0.1)) - 16) << "the grey rest, turned to the left";
    }
}

// A progressive JPEG of `scans` scans over a flat grey picture of the size:
// libjpeg's own tool writes it with one DC and one AC scan, and the AC scan is
// then repeated (decoding a first scan again gives the same picture). Each
// scan is a pass over the whole picture, in a few bytes. Empty when the tool
// is missing.
std::string WriteManyScanJpeg(const std::string& folder, const std::string& name, int width, int height, int scans)
{
    TImage flat;
    if (!flat.Create(width, height, DUZO_PF_24BIT))
        return {};
    for (int y = 0; y < height; ++y)
        std::memset(flat.GetLine(y), 128, size_t(width) * 3);
    const std::string baseline = folder + "/baseline-" + name;
    TImageJPEG writer(90);
    if (flat.SetImage(&writer, baseline.c_str()) < 0)
        return {};
    const std::string script = folder + "/scans.txt";
    TempDir::Write(script, "0,1,2: 0-0, 0, 0;\n0: 1-63, 0, 0;\n1: 1-63, 0, 0;\n2: 1-63, 0, 0;\n");
    const std::string two = folder + "/two-" + name;
    if (std::system(("jpegtran -scans '" + script + "' -outfile '" + two + "' '" + baseline + "' > /dev/null 2>&1").c_str()) != 0)
        return {};
    std::string bytes = TempDir::Read(two);
    // The end of the first scan's coded data: its first marker that is no
    // stuffed byte and no restart. From there to the end, the AC scans.
    size_t at = 2;
    while (at + 4 <= bytes.size() && !(BYTE(bytes[at]) == 0xFF && BYTE(bytes[at + 1]) == 0xDA))
        at += 2 + ((size_t(BYTE(bytes[at + 2])) << 8) | BYTE(bytes[at + 3]));
    at += 2 + ((size_t(BYTE(bytes[at + 2])) << 8) | BYTE(bytes[at + 3]));
    while (at + 1 < bytes.size()
           && !(BYTE(bytes[at]) == 0xFF && bytes[at + 1] != 0 && (BYTE(bytes[at + 1]) < 0xD0 || BYTE(bytes[at + 1]) > 0xD7)))
        ++at;
    const std::string ac = bytes.substr(at, bytes.size() - 2 - at);
    std::string out = bytes.substr(0, bytes.size() - 2);
    for (int n = 4; n < scans; n += 3)
        out += ac;
    out += "\xFF\xD9";
    const std::string path = folder + "/" + name;
    TempDir::Write(path, out);
    return path;
}

// A progressive file of hundreds of scans over a large picture costs a long
// decode (each scan a pass over all of it): the step to it never decodes it
// on the interface thread, which stops reading it early, and the loader's
// decode stops at the scan limit, so that the photo cannot be shown.
TEST_F(ViewerScene, AProgressiveFileOfManyScansIsLeftToTheLoaderAndCannotBeShown)
{
    const std::string before = m_dir / "before.jpg";
    WriteJpeg(before, 320, 240);
    const std::string hostile = WriteManyScanJpeg(m_dir.path(), "scans.jpg", 6000, 4000, 601);
    if (hostile.empty())
        GTEST_SKIP() << "SKIPPED LOUDLY: jpegtran (libjpeg-turbo-progs, scripts/packages.txt) is missing";
    auto items = std::make_shared<WrapCoreList>();
    for (const std::string& path : { before, hostile })
        items->Add(new WrapCoreForImage(path.c_str(), nullptr, nullptr, FALSE));
    Open(items);
    Command(ID_VIEW_NEXT);
    EXPECT_LT(lum::duzo::LastJpegScanCount(), 120) << "scans read on the interface thread";
    ASSERT_TRUE(WaitForSettled());
    EXPECT_EQ(m_viewer.GetCurrentIndex(), 1);
    EXPECT_TRUE(m_viewer.IsCannotShow());
    EXPECT_EQ(m_viewer.GetView().GetNoticeName(), "scans.jpg");
    EXPECT_EQ(m_viewer.GetView().GetImage(), nullptr);

    // The file of the same picture within the limit shows.
    const std::string fewer = WriteManyScanJpeg(m_dir.path(), "fewer.jpg", 6000, 4000, 4);
    ASSERT_FALSE(fewer.empty());
    m_viewer.DestroyWindow();
    uitest::Pump();
    auto good = std::make_shared<WrapCoreList>();
    good->Add(new WrapCoreForImage(fewer.c_str(), nullptr, nullptr, FALSE));
    Open(good);
    EXPECT_FALSE(m_viewer.IsCannotShow());
}

// Steps made faster than the photos decode, over good photos and ones that do
// not decode, always end showing the photo selected: its own picture, or the
// notice with its own name.
TEST_F(ViewerScene, QuickStepsOverGoodAndBadPhotosEndOnTheSelectedOne)
{
    const std::string first = m_dir / "first.jpg";
    WriteJpeg(first, 320, 240);
    const std::vector<std::string> bad = undecodable::Write(m_dir.path(), first);
    auto items = std::make_shared<WrapCoreList>();
    std::vector<int> widths; // 0: does not decode
    for (size_t i = 0; i < bad.size(); ++i) {
        const std::string good = m_dir / ("good" + std::to_string(i) + ".jpg");
        WriteJpeg(good, 320 + 16 * static_cast<int>(i), 240);
        items->Add(new WrapCoreForImage(good.c_str(), nullptr, nullptr, FALSE));
        widths.push_back(320 + 16 * static_cast<int>(i));
        items->Add(new WrapCoreForImage(bad[i].c_str(), nullptr, nullptr, FALSE));
        widths.push_back(0);
    }
    Open(items);
    for (const int steps : { 1, 2, 3, 1, 4, 2, 5, 3, 1 }) {
        m_viewer.GetLoader()->Hold(true);
        for (int i = 0; i < steps; ++i)
            Command(ID_VIEW_NEXT);
        m_viewer.GetLoader()->Hold(false);
        ASSERT_TRUE(WaitForSettled());
        const int at = m_viewer.GetCurrentIndex();
        SCOPED_TRACE(items->At(at)->GetPath());
        EXPECT_EQ(m_viewer.GetStrip().GetSelectedItem(), items->At(at));
        if (widths[at] == 0) {
            EXPECT_TRUE(m_viewer.IsCannotShow());
            EXPECT_EQ(m_viewer.GetView().GetImage(), nullptr);
            EXPECT_EQ(m_viewer.GetView().GetNoticeName(), std::filesystem::path(items->At(at)->GetPath()).filename().string());
        } else {
            EXPECT_FALSE(m_viewer.IsCannotShow());
            EXPECT_EQ(ShownWidth(), widths[at]);
            EXPECT_EQ(m_viewer.GetView().GetImage(), m_viewer.GetFullImage());
        }
    }
}

// A key held down passes photos faster than they decode: a decode of a photo
// the user has left stops part way, whether it is the loader's own (the
// photo was on show) or a preview thread's (the photo was the next one), so
// that the processors go to the photo the user stops at. Nothing of the
// photo left behind is posted or kept, and nothing says it cannot be shown.
TEST(ViewerLoader, ADecodeOfAPhotoTheUserLeftStopsPartWay)
{
    TempDir dir { "viewer" };
    // Each scan a pass over all 24 megapixels: seconds for the loader's
    // decode, and within what a preview thread decodes.
    const std::string slow = WriteManyScanJpeg(dir.path(), "slow.jpg", 6000, 4000, 400);
    const std::string ahead = WriteManyScanJpeg(dir.path(), "ahead.jpg", 6000, 4000, 31);
    if (slow.empty() || ahead.empty())
        GTEST_SKIP() << "SKIPPED LOUDLY: jpegtran (libjpeg-turbo-progs, scripts/packages.txt) is missing";
    const std::string small = dir / "small.jpg";
    WriteJpeg(small, 320, 240);
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, "loader test", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    WrapCoreRef slowItem(new WrapCoreForImage(slow.c_str(), nullptr, nullptr, FALSE));
    WrapCoreRef aheadItem(new WrapCoreForImage(ahead.c_str(), nullptr, nullptr, FALSE));
    WrapCoreRef smallItem(new WrapCoreForImage(small.c_str(), nullptr, nullptr, FALSE));
    const SIZE view { 1000, 700 };
    {
        ViewerImageLoader loader(window.GetSafeHwnd());
        // The loader's own decode of the photo on show, which the user leaves.
        loader.SetCurrent(1);
        loader.Request(1, slowItem.Get(), view);
        ASSERT_TRUE(lum::test::WaitFor([&] { return loader.IsDecoding(); }, 10000, "the loader's decode"));
        loader.SetCurrent(2);
        ASSERT_TRUE(lum::test::WaitFor([&] { return !loader.IsDecoding(); }, 30000, "the decode's end"));
        EXPECT_EQ(loader.GetDecodeCount(), 0) << "the photo left was decoded to its end";
        EXPECT_EQ(loader.GetGivenUpCount(), 1);

        // The next photo made whole ahead, then another wished for instead.
        loader.PreviewAhead(aheadItem.Get(), view);
        ASSERT_TRUE(lum::test::WaitFor([&] { return loader.IsDecoding(ahead.c_str()); }, 10000, "the decode ahead"));
        loader.PreviewAhead(smallItem.Get(), view);
        bool keptLeft = false;
        ASSERT_TRUE(lum::test::WaitFor(
            [&] {
                keptLeft = keptLeft || loader.HasPreviewOf(ahead.c_str());
                return loader.HasPreviewOf(small.c_str(), true);
            },
            30000, "the photo wished for instead"));
        EXPECT_FALSE(keptLeft) << "the photo no longer wished for was made all the same";
        EXPECT_EQ(loader.GetGivenUpCount(), 2);

        // A photo still wished for is made whole, and one on show decoded.
        loader.PreviewAhead(aheadItem.Get(), view);
        EXPECT_TRUE(lum::test::WaitFor([&] { return loader.HasPreviewOf(ahead.c_str(), true); }, 30000,
                                       "the photo wished for again"));
        loader.SetCurrent(3);
        loader.Request(3, smallItem.Get(), view);
        EXPECT_TRUE(lum::test::WaitFor([&] { return loader.GetDecodeCount() == 1; }, 30000, "the photo on show"));
        EXPECT_EQ(loader.GetGivenUpCount(), 2);
    }
    window.DestroyWindow();
    uitest::Pump();
}

} // namespace
