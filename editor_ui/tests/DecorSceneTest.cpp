// The decoration scene on the shell's real main frame: opening a photo,
// saving as and in place (through a file renamed into place), the question
// when leaving, and the save question's own dialog.
#include "EditorUiTestSupport.h"
#include "GoldenImage.h"
#include "ShellTest.h"

#include "editor_ui/DecorScene.h"
#include "editor_ui/SaveChangesDlg.h"

#include "editor/GlyphFactory.h"
#include "editor/EditLock.h"
#include "editor/GlyphMaterial.h"
#include "editor/MaterialImage.h"
#include "editor/MaterialStocker.h"

#include "appframe/SceneTable.h"
#include "uikit/tests/ModalSteps.h"
#include "editor/GlyphTag.h"
#include "editor/SelectedGlyph.h"
#include "editor_ui/PageLayout.h"
#include "resources/editor_ids.h"
#include "resources/resource.h"
#include "resources/viewer_ids.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIFlatToolbarMenu.h"
#include "uikit/UIMenuButton.h"
#include "editor/ToolSettings.h"

#include "env/AppEnv.h"
#include "env/Leftovers.h"
#include "env/tests/FileSizeLimit.h"
#include "env/tests/MediaCacheFolder.h"
#include "env/tests/TempDir.h"

#include "afxapp.h"
#include "duzo_exif.h"
#include "kernel_files.h"
#include "test_wait.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace edtest;

constexpr UINT kSaveInPlaceCommand = 33784;

// Answers instead of a person and remembers what was asked.
class ScriptedDecorPrompts : public DecorPrompts {
public:
    ScriptedDecorPrompts() { SetDecorPrompts(this); }
    ~ScriptedDecorPrompts() override { SetDecorPrompts(nullptr); }
    int AskSaveChanges(CWnd*) override
    {
        ++questions;
        if (whileAsked)
            whileAsked();
        return saveAnswer;
    }
    bool ChooseSavePath(CWnd*, const std::string& initial, const std::string& filter, std::string& chosen) override
    {
        initialPaths.push_back(initial);
        lastFilter = filter;
        if (paths.empty())
            return false;
        chosen = paths.front();
        paths.erase(paths.begin());
        return true;
    }
    int Show(CWnd*, const std::string& text, UINT style) override
    {
        messages.push_back(text);
        styles.push_back(style);
        return messageAnswers.empty() ? IDOK : messageAnswers[std::min(messages.size() - 1, messageAnswers.size() - 1)];
    }
    int saveAnswer { SaveChangesDlg::kCancel };
    // What happens while the save question stands open.
    std::function<void()> whileAsked;
    int questions { 0 };
    std::vector<std::string> paths;
    std::vector<std::string> initialPaths;
    std::string lastFilter;
    std::vector<std::string> messages;
    std::vector<UINT> styles;
    std::vector<int> messageAnswers;
};

std::string Text(UINT id)
{
    CString text;
    text.LoadString(id);
    return static_cast<LPCSTR>(text);
}

// A large photo of vertical stripes two pixels wide, black and white: they
// vanish into grey in any decode at a quarter of the size.
bool WriteStripedPhoto(const std::string& path, int width, int height)
{
    TImage image;
    if (!image.Create(width, height, DUZO_PF_24BIT))
        return false;
    for (LONG y = 0; y < height; ++y) {
        BYTE* row = image.GetLine(y);
        for (LONG x = 0; x < width; ++x)
            std::memset(row + x * 3, (x / 2) % 2 ? 255 : 0, 3);
    }
    std::unique_ptr<TImage> writer(TImageGenerator::CreateInstance(path.c_str()));
    return writer && image.SetImage(writer.get(), path.c_str(), 1) >= 0;
}

// A camera's photo: after its JFIF segment an Exif block with the camera's
// make and model, the date the photo was taken and an orientation that turns
// it on show.
bool WriteCameraPhoto(const std::string& path, int width, int height)
{
    if (!WriteTestPhoto(path, width, height, RGB(90, 160, 200)))
        return false;
    std::ifstream in(path, std::ios::binary);
    std::vector<BYTE> jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Texts, except the orientation (a number in the entry itself).
    const std::vector<std::pair<uint16_t, std::string>> ifd0 = { { 0x010F, "Velk Camera Works" },
                                                                { 0x0110, "VC-1" },
                                                                { 0x0112, "" },
                                                                { 0x0132, "2009:08:07 06:05:04" } };
    const std::string taken = "2009:08:07 06:05:04";
    std::vector<BYTE> tiff = { 'I', 'I', 42, 0, 8, 0, 0, 0 };
    auto u16 = [&](uint32_t v) { tiff.insert(tiff.end(), { BYTE(v), BYTE(v >> 8) }); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    const uint32_t exifIfd = 8 + 2 + 12 * uint32_t(ifd0.size() + 1) + 4;
    uint32_t text = exifIfd + 2 + 12 + 4;
    std::string texts;
    u16(uint16_t(ifd0.size() + 1));
    for (const auto& [tag, value] : ifd0) {
        if (value.empty()) {
            u16(tag), u16(3), u32(1), u32(6);
            continue;
        }
        u16(tag), u16(2), u32(uint32_t(value.size() + 1)), u32(text + uint32_t(texts.size()));
        texts += value + '\0';
    }
    u16(0x8769), u16(4), u32(1), u32(exifIfd), u32(0);
    u16(1), u16(0x9003), u16(2), u32(20), u32(text + uint32_t(texts.size())), u32(0);
    texts += taken + '\0';
    tiff.insert(tiff.end(), texts.begin(), texts.end());
    std::vector<BYTE> segment = { 0xFF, 0xE1, BYTE((tiff.size() + 8) >> 8), BYTE(tiff.size() + 8), 'E', 'x', 'i', 'f', 0, 0 };
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    const size_t at = jpeg.size() > 4 && jpeg[3] == 0xE0 ? 4 + (size_t(jpeg[4]) << 8 | jpeg[5]) : 2;
    jpeg.insert(jpeg.begin() + static_cast<long>(at), segment.begin(), segment.end());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    return true;
}

// The material of the document's photo.
MaterialImage* DocumentPhoto()
{
    Glyph* picture = AsContainer(DecorCore::Instance().GetPhotoLayer())->GetChild(0);
    return dynamic_cast<MaterialImage*>(MaterialStocker::Instance().Get(picture->GetInt(tag::MaterialId)));
}

// A popup menu still open this long after it was asked for holds no entry the
// test's step can choose (the step waits for ever inside the menu's own loop,
// where no wait of the test can end): it is closed, so that the test fails at
// its checks instead of hanging the whole test program.
class DecorMenuDeadline {
public:
    DecorMenuDeadline() { m_timer = SetTimer(nullptr, 0, 15000, &DecorMenuDeadline::Tick); }
    ~DecorMenuDeadline() { KillTimer(nullptr, m_timer); }
    DecorMenuDeadline(const DecorMenuDeadline&) = delete;
    DecorMenuDeadline& operator=(const DecorMenuDeadline&) = delete;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        HWND menu = FindWindow("fpmMenuClass", nullptr);
        if (!menu || !IsWindowVisible(menu))
            return;
        lum::user::InjectKey(VK_ESCAPE, true);
        lum::user::InjectKey(VK_ESCAPE, false);
    }
    UINT_PTR m_timer { 0 };
};

// The drawing window's client point of a point of its current page.
POINT PageToClient(DrawWnd* draw, POINT page)
{
    draw->GetLayout().GetCurrentPage()->PageToWindow(&page, 1);
    return page;
}

// A right click at a point of the page, then the messages pumped until the
// steps queued for the menu it opens have run (or `what` times out).
void RightClickPageUntilModalDone(DrawWnd* draw, POINT page, const char* what)
{
    const POINT at = uitest::ToScreen(draw->GetSafeHwnd(), PageToClient(draw, page));
    lum::user::InjectMouse(WM_MOUSEMOVE, at);
    lum::user::InjectMouse(WM_RBUTTONDOWN, at, MK_RBUTTON);
    lum::user::InjectMouse(WM_RBUTTONUP, at);
    EXPECT_TRUE(lum::test::WaitFor(
        [&] {
            uitest::Pump();
            return modalsteps::WhileModal::Done();
        },
        15000, what));
}

// Takes up a blue pen in the scene's drawing window and draws `runs`
// press-drag-release runs with it, the first from (6000, 6000) page units to
// 9000 right and 5400 down, each next one 3000 lower; the tool stays up, so
// the runs are one stroke still being drawn.
DrawWnd* DrawWithThePen(LumarcSceneDecor* scene, int runs = 1)
{
    PenStyle pen;
    pen.kind = GlyphTag("PNSD");
    pen.width = 150;
    pen.color = 0xFF2040E0;
    pen.brushMode = 1;
    ToolSettings::Instance().SetPen(pen);
    DrawWnd* draw = scene->GetDrawWnd();
    draw->SetTool(TOOL_FREE_HAND);
    uitest::Pump();
    const auto toClient = [&](POINT page) { return PageToClient(draw, page); };
    const HWND window = draw->GetSafeHwnd();
    for (int run = 0; run < runs; ++run) {
        const POINT start { 6000, 6000 + run * 3000 };
        uitest::MouseDown(window, toClient(start));
        for (int i = 1; i <= 6; ++i)
            uitest::MouseMove(window, toClient(POINT { start.x + i * 1500, start.y + i * 900 }), MK_LBUTTON);
        uitest::MouseUp(window, toClient(POINT { start.x + 9000, start.y + 5400 }));
        uitest::Pump();
    }
    return draw;
}

class DecorSceneTest : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_photo = (m_folder.Path() / "Holiday.jpg").string();
        ASSERT_TRUE(WriteTestPhoto(m_photo, 1200, 900, RGB(120, 200, 230)));
        auto factories = shelltest::TestScenes();
        factories[8] = [] { return std::unique_ptr<SceneInterface>(std::make_unique<DecorSceneInterface>()); };
        MakeMainWindow(factories);
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        DecorCore::DestroyInstance();
    }
    LumarcSceneDecor* Open(const std::string& path)
    {
        Manager()->GetValues().SetString(LumarcSceneDecor::kImagePathKey, path.c_str());
        Manager()->EnableScene(scenes::kDecor.scene, TRUE, scenes::kDecor.group);
        Manager()->ChangeScene(scenes::kDecor);
        uitest::Pump();
        return dynamic_cast<LumarcSceneDecor*>(Manager()->GetCurrentSceneWnd());
    }
    static std::string Shot(HWND window, const std::string& name) { return SavePicture(window, name); }
    // A 4000 x 3000 photo of fine stripes written and opened; its page shown
    // from a decode at the screen's scale (checked).
    LumarcSceneDecor* OpenStripes(const std::string& name)
    {
        const std::string path = (m_folder.Path() / name).string();
        EXPECT_TRUE(WriteStripedPhoto(path, 4000, 3000));
        LumarcSceneDecor* scene = Open(path);
        MaterialImage* photo = scene ? DocumentPhoto() : nullptr;
        EXPECT_NE(photo, nullptr);
        if (!photo)
            return nullptr;
        EXPECT_NE(photo->GetHeldPicture(), nullptr) << "the page was painted";
        if (photo->GetHeldPicture()) {
            EXPECT_LE(photo->GetHeldPicture()->GetWidth(), 2000) << "decoded at the screen's scale";
        }
        return scene;
    }

    std::string m_photo;
};

TEST(DecorPageSize, FollowsThePhotosShape)
{
    const struct {
        int w, h;
        LONG pageW, pageH;
    } cases[] = { { 1600, 1200, 28000, 21000 }, { 1200, 1600, 21000, 28000 }, { 1000, 1000, 21000, 21000 },
                  { 3000, 1000, 29700, 9900 } };
    for (const auto& c : cases) {
        const SIZE page = DecorPageSizeFor(c.w, c.h);
        EXPECT_EQ(page.cx, c.pageW) << c.w << "x" << c.h;
        EXPECT_EQ(page.cy, c.pageH) << c.w << "x" << c.h;
    }
}

TEST_F(DecorSceneTest, OpensThePhotoOnItsPageWithTheToolbar)
{
    LumarcSceneDecor* scene = Open(m_photo);
    ASSERT_NE(scene, nullptr);
    DecorCore& document = DecorCore::Instance();
    EXPECT_EQ(document.GetPageWidth(), 28000);
    EXPECT_EQ(document.GetPageHeight(), 21000);
    EXPECT_FALSE(document.IsModified());
    ASSERT_NE(scene->GetDrawWnd(), nullptr);
    EXPECT_EQ(scene->GetDrawWnd()->GetLayout().GetPageCount(), 1);
    EXPECT_FALSE(scene->GetUndoButton()->IsEnabled());
    int core = -1;
    Manager()->GetValues().GetInt32("Current core", &core);
    EXPECT_EQ(core, 2);
    AddShape(14000, 10500, 6000, 4000);
    uitest::Pump();
    EXPECT_TRUE(scene->GetUndoButton()->IsEnabled());
    EXPECT_TRUE(document.IsModified());
    const std::string shot = Shot(Frame()->GetSafeHwnd(), "scene");
    EXPECT_FALSE(shot.empty());
    // The undo button takes the shape back.
    const HWND undo = scene->GetUndoButton()->GetSafeHwnd();
    RECT button {};
    ::GetClientRect(undo, &button);
    uitest::Click(undo, POINT { button.right / 2, button.bottom / 3 });
    EXPECT_EQ(Layer()->GetChildCount(), 0u);
    EXPECT_FALSE(document.IsModified());
}

TEST_F(DecorSceneTest, SaveAsWritesThePhotosSizeWithTheDecorationsAndAsksBeforeReplacing)
{
    LumarcSceneDecor* scene = Open(m_photo);
    ASSERT_NE(scene, nullptr);
    AddShape(14000, 10500, 7000, 7000, 0xFF2040F0);
    ScriptedDecorPrompts prompts;
    const std::string existing = (m_folder.Path() / "existing.jpg").string();
    ASSERT_TRUE(WriteTestPhoto(existing, 10, 10, RGB(0, 0, 0)));
    const std::string output = (m_folder.Path() / "decorated.jpg").string();
    // The first choice exists: Cancel shows the file dialog again.
    prompts.paths = { existing, output };
    prompts.messageAnswers = { IDCANCEL, IDOK };
    EXPECT_EQ(scene->AskSave(false, true), SaveChangesDlg::kSave);
    ASSERT_EQ(prompts.initialPaths.size(), 2u);
    EXPECT_EQ(prompts.initialPaths[0], (m_folder.Path() / "Holiday").string()) << "offered in the photo's folder";
    EXPECT_EQ(prompts.lastFilter.find("|*.jpg|"), prompts.lastFilter.find('|'));
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_NE(prompts.messages[0].find("existing.jpg"), std::string::npos);
    EXPECT_EQ(prompts.messages[1], Text(IDS_DECOR_SAVED));

    TImage written;
    ASSERT_GE(written.Open(output.c_str(), DUZO_OPEN_PATH), 0);
    ASSERT_GE(written.GetImage(0), 0);
    EXPECT_EQ(written.GetWidth(), 1200);
    EXPECT_EQ(written.GetHeight(), 900);
    // The centre shows the shape (red 0xF0, blue 0x20 by the colour's byte
    // order), a corner the photo.
    const COLORREF centre = ::GetPixel(written.GetDC(), 600, 450);
    EXPECT_GT(GetRValue(centre), 200);
    EXPECT_LT(GetBValue(centre), 80);
    const COLORREF corner = ::GetPixel(written.GetDC(), 1150, 850);
    EXPECT_NEAR(GetBValue(corner), 230, 12);
    EXPECT_NEAR(GetRValue(corner), 120, 12);
    // The output at a quarter of its size looks as kept.
    TImage small;
    ASSERT_TRUE(small.Create(300, 225, DUZO_PF_24BIT));
    ::SetStretchBltMode(small.GetDC(), HALFTONE);
    ::StretchBlt(small.GetDC(), 0, 0, 300, 225, written.GetDC(), 0, 0, 1200, 900, SRCCOPY);
    std::unique_ptr<TImage> png(TImageGenerator::CreateByType(DUZO_IMAGE_PNG));
    setenv("LUM_TEST_OUTPUT", LUM_TEST_OUTPUT_DIR, 0);
    fs::create_directories(LUM_TEST_OUTPUT_DIR);
    small.SetImage(png.get(), (fs::path(LUM_TEST_OUTPUT_DIR) / "editor-saved-as.png").c_str(), 1);
    lum::editor::test::ExpectLooksAsKept(small, "decor-saved-as");

    EXPECT_TRUE(DecorCore::Instance().IsModified()) << "the photo's own file is unchanged";
}

// A decoration that notes, each time it is drawn, how many wait cursors the
// program is showing.
class WaitCursorWitness : public Glyph {
public:
    explicit WaitCursorWitness(std::vector<int>* seen) : m_seen(seen) { }
    void Draw(CanvasMapper*) override { m_seen->push_back(AfxGetApp() ? AfxGetApp()->m_nWaitCursorCount : -1); }
    std::unique_ptr<Glyph> Clone() const override { return std::make_unique<WaitCursorWitness>(m_seen); }

private:
    std::vector<int>* m_seen;
};

// Writing the decorated photo at its full size takes seconds for a camera's
// photo: the program shows that it is busy meanwhile, and no longer after.
TEST_F(DecorSceneTest, SavingShowsTheWaitCursorUntilThePhotoIsWritten)
{
    LumarcSceneDecor* scene = Open(m_photo);
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(AfxGetApp(), nullptr);
    AddShape(14000, 10500, 7000, 7000);
    std::vector<int> seen;
    auto witness = std::make_unique<WaitCursorWitness>(&seen);
    SetGlyphGeometry(witness.get(), 14000, 10500, 2000, 2000, 0);
    ASSERT_TRUE(EditController::Instance().InsertGlyph(Layer(), witness.release()));
    uitest::Pump();
    seen.clear();
    ScriptedDecorPrompts prompts;
    EXPECT_EQ(scene->AskSave(true, false), SaveChangesDlg::kDontSave);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], Text(IDS_DECOR_SAVED));
    ASSERT_FALSE(seen.empty()) << "the decorations were drawn into the saved picture";
    for (int count : seen)
        EXPECT_GT(count, 0) << "drawn for the file without the wait cursor";
    EXPECT_EQ(AfxGetApp()->m_nWaitCursorCount, 0);
}

TEST_F(DecorSceneTest, SaveInPlaceClearsTheChangesAndAFailedWriteLeavesThePhotoAsItWas)
{
    LumarcSceneDecor* scene = Open(m_photo);
    ASSERT_NE(scene, nullptr);
    ScriptedDecorPrompts prompts;
    EXPECT_EQ(scene->AskSave(true, false), SaveChangesDlg::kDontSave) << "nothing to save yet";
    EXPECT_TRUE(prompts.messages.empty());

    AddShape(14000, 10500, 7000, 7000);
    const auto originalSize = fs::file_size(m_photo);
    {
        // The disk takes no more than a few bytes of any file: the write fails.
        lum::test::FileSizeLimit full(1024);
        EXPECT_EQ(scene->AskSave(true, false), SaveChangesDlg::kDontSave);
    }
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], Text(IDS_DECOR_SAVE_FAILED));
    EXPECT_EQ(prompts.styles[0] & MB_ICONWARNING, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(fs::file_size(m_photo), originalSize);
    EXPECT_TRUE(DecorCore::Instance().IsModified());
    // No writer for the extension is a failure too.
    EXPECT_FALSE(DecorCore::Instance().RenderToFile((m_folder.Path() / "photo.unknown").c_str()));
    EXPECT_FALSE(fs::exists(m_folder.Path() / "photo.unknown"));

    // A private photo stays private once saved over.
    ASSERT_EQ(::chmod(m_photo.c_str(), 0600), 0);
    prompts.messages.clear();
    EXPECT_EQ(scene->AskSave(true, false), SaveChangesDlg::kDontSave);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], Text(IDS_DECOR_SAVED));
    EXPECT_FALSE(DecorCore::Instance().IsModified());
    EXPECT_NE(fs::file_size(m_photo), originalSize);
    EXPECT_EQ(fs::status(m_photo).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    for (const auto& entry : fs::directory_iterator(m_folder.Path()))
        EXPECT_FALSE(lum::IsLeftoverTemporaryName(entry.path().filename().string())) << entry.path();
}

// A photo made read-only by its owner (or another program) while it was being
// decorated is not saved over: Save from the Save button's menu says that it
// could not be saved and why (access denied), and the photo stays as it was,
// protected; Save As onto another read-only photo likewise. Once writable
// again, Save goes through.
TEST_F(DecorSceneTest, AWriteProtectedPhotoIsNotSavedOver)
{
    LumarcSceneDecor* scene = Open(m_photo);
    ASSERT_NE(scene, nullptr);
    AddShape(14000, 10500, 7000, 7000);
    ScriptedDecorPrompts prompts;
    const auto chooseFromSaveMenu = [&](UINT command) {
        modalsteps::WhileModal modal({ modalsteps::ClickMenuEntry(command) });
        shelltest::QueueClickAtMiddle(scene->GetSaveButton()->GetSafeHwnd());
        for (int i = 0; i < 400 && !modalsteps::WhileModal::Done(); ++i) {
            uitest::Pump();
            ::Sleep(20);
        }
        EXPECT_TRUE(modalsteps::WhileModal::Done()) << "the Save menu never offered " << command;
        for (int i = 0; i < 10; ++i) {
            uitest::Pump();
            ::Sleep(10);
        }
    };
    const std::string original = TempDir::Read(m_photo);
    ASSERT_EQ(::chmod(m_photo.c_str(), 0444), 0);
    const std::string refused = Text(IDS_DECOR_SAVE_FAILED) + "\n\nAccess is denied.";
    chooseFromSaveMenu(kSaveInPlaceCommand);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], refused);
    EXPECT_TRUE(TempDir::Read(m_photo) == original) << "the protected photo was written over";
    EXPECT_EQ(fs::status(m_photo).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_TRUE(DecorCore::Instance().IsModified());

    // Save As onto another protected photo, after the question to replace it.
    const std::string other = (m_folder.Path() / "Other.jpg").string();
    ASSERT_TRUE(WriteTestPhoto(other, 40, 30, RGB(10, 20, 30)));
    ASSERT_EQ(::chmod(other.c_str(), 0444), 0);
    const std::string otherBytes = TempDir::Read(other);
    prompts.messages.clear();
    prompts.paths = { other };
    prompts.messageAnswers = { IDOK };
    chooseFromSaveMenu(kSaveInPlaceCommand + 1);
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_NE(prompts.messages[0].find("Other.jpg"), std::string::npos) << "asked before replacing";
    EXPECT_EQ(prompts.messages[1], refused);
    EXPECT_TRUE(TempDir::Read(other) == otherBytes) << "the protected photo was written over";

    ASSERT_EQ(::chmod(m_photo.c_str(), 0644), 0);
    prompts.messages.clear();
    chooseFromSaveMenu(kSaveInPlaceCommand);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], Text(IDS_DECOR_SAVED));
    EXPECT_TRUE(TempDir::Read(m_photo) != original);
    EXPECT_FALSE(DecorCore::Instance().IsModified());
    for (const auto& entry : fs::directory_iterator(m_folder.Path()))
        EXPECT_FALSE(lum::IsLeftoverTemporaryName(entry.path().filename().string())) << entry.path();
}

// File > Save of the menu bar is offered only while the photo has changes,
// and opening the menu first ends a stroke still being drawn, which counts.
TEST_F(DecorSceneTest, TheMenuBarsSaveIsOfferedOnlyWithChangesAndEndsAStrokeFirst)
{
    LumarcSceneDecor* scene = Open(m_photo);
    ASSERT_NE(scene, nullptr);
    UIFlatToolbarMenu* bar = Manager()->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->GetChild(0), nullptr);
    // The File drop-down opening: the menu bar has the main window update the
    // states of its source menu, and shows what it finds there.
    FlatPopupMenu* fileMenu = bar->GetChildEntry(0)->popup;
    ASSERT_NE(fileMenu, nullptr);
    const HMENU source = fileMenu->GetSourceMenu();
    ASSERT_NE(::GetMenuState(source, kSaveInPlaceCommand, MF_BYCOMMAND), static_cast<UINT>(-1));
    const auto saveFlagsShown = [&] {
        Frame()->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(source), 0);
        fileMenu->RefreshItemStates(source);
        return fileMenu->GetItemFlags(fileMenu->FindItem(kSaveInPlaceCommand));
    };

    EXPECT_TRUE(saveFlagsShown() & FlatPopupMenu::kDisabled) << "nothing to save yet";

    // A pen stroke drawn and not yet ended: the menu ends it, and Save is offered.
    DrawWnd* draw = DrawWithThePen(scene);
    ASSERT_EQ(Layer()->GetChildCount(), 0u) << "the stroke is still being drawn";
    EXPECT_FALSE(saveFlagsShown() & FlatPopupMenu::kDisabled);
    EXPECT_EQ(Layer()->GetChildCount(), 1u);
    EXPECT_TRUE(DecorCore::Instance().IsModified());
    // The tool settings outlive the scene: the next one starts selecting.
    draw->SetTool(kToolSelect);
    ToolSettings::Instance().TakeMode();
}

// A pen stroke just drawn on a page with no history is undone like any
// change: the Undo button is offered at the release, and a click ends the
// stroke (a glyph) and takes it away; Redo brings it back.
TEST_F(DecorSceneTest, AStrokeJustDrawnIsOfferedToUndoAndUndone)
{
    LumarcSceneDecor* scene = Open(m_photo);
    ASSERT_NE(scene, nullptr);
    ASSERT_FALSE(scene->GetUndoButton()->IsEnabled()) << "nothing to undo yet";
    // Two press-drag-release runs: one stroke.
    DrawWnd* draw = DrawWithThePen(scene, 2);
    ASSERT_EQ(Layer()->GetChildCount(), 0u) << "the stroke is still being drawn";
    EXPECT_TRUE(scene->GetUndoButton()->IsEnabled()) << "the stroke drawn can be undone";
    RECT r {};
    ::GetClientRect(scene->GetUndoButton()->GetSafeHwnd(), &r);
    uitest::Click(scene->GetUndoButton()->GetSafeHwnd(), POINT { r.right / 2, r.bottom / 3 });
    uitest::Pump();
    EXPECT_EQ(Layer()->GetChildCount(), 0u) << "the stroke is undone";
    EXPECT_FALSE(scene->GetUndoButton()->IsEnabled());
    ASSERT_TRUE(scene->GetRedoButton()->IsEnabled());
    ::GetClientRect(scene->GetRedoButton()->GetSafeHwnd(), &r);
    uitest::Click(scene->GetRedoButton()->GetSafeHwnd(), POINT { r.right / 2, r.bottom / 3 });
    uitest::Pump();
    EXPECT_EQ(Layer()->GetChildCount(), 1u) << "both runs come back as one stroke";
    draw->SetTool(kToolSelect);
    ToolSettings::Instance().TakeMode();
}

// A stroke drawn and undone leaves the photo as it was opened: leaving asks
// nothing, and Save is not offered; redoing it makes it a change again.
TEST_F(DecorSceneTest, AStrokeDrawnAndUndoneLeavesNothingToSave)
{
    LumarcSceneDecor* scene = Open(m_photo);
    ASSERT_NE(scene, nullptr);
    ScriptedDecorPrompts prompts;
    // A single click of the pen makes no stroke and no change.
    scene->GetDrawWnd()->SetTool(TOOL_FREE_HAND);
    uitest::Pump();
    uitest::Click(scene->GetDrawWnd()->GetSafeHwnd(), POINT { 200, 200 });
    scene->GetDrawWnd()->RefreshTool();
    EXPECT_FALSE(DecorCore::Instance().IsModified());
    DrawWnd* draw = DrawWithThePen(scene);
    EXPECT_TRUE(DecorCore::Instance().IsModified()) << "a stroke being drawn is a change";
    const auto clickButton = [](UIBitmapButton* button) {
        RECT r {};
        ::GetClientRect(button->GetSafeHwnd(), &r);
        uitest::Click(button->GetSafeHwnd(), POINT { r.right / 2, r.bottom / 3 });
        uitest::Pump();
    };
    clickButton(scene->GetUndoButton());
    ASSERT_EQ(Layer()->GetChildCount(), 0u);
    EXPECT_FALSE(DecorCore::Instance().IsModified());
    EXPECT_TRUE(scene->CanLeaveGroup());
    EXPECT_EQ(prompts.questions, 0) << "nothing to save";
    clickButton(scene->GetRedoButton());
    ASSERT_EQ(Layer()->GetChildCount(), 1u);
    EXPECT_TRUE(DecorCore::Instance().IsModified());
    prompts.saveAnswer = SaveChangesDlg::kCancel;
    EXPECT_FALSE(scene->CanLeaveGroup());
    EXPECT_EQ(prompts.questions, 1);
    draw->SetTool(kToolSelect);
    ToolSettings::Instance().TakeMode();
}

// A photo opened from the program's own cache (a media server's photo is
// shown from there, and the cache goes when the program ends) is never saved
// over: Save asks for a name in the user's pictures folder, and a name in
// the cache is refused with a word and asked for again.
TEST_F(DecorSceneTest, APhotoOfTheProgramsCacheIsSavedAmongTheUsersPictures)
{
    char temp[MAX_PATH] = "";
    ASSERT_GT(GetTempPath(sizeof temp, temp), 0u);
    const MediaCacheFolder folder(temp);
    ASSERT_FALSE(folder.Path().empty());
    const fs::path cache = folder.Path();
    const std::string cached = (cache / "Harbour.jpg").string();
    fs::copy_file(m_photo, cached, fs::copy_options::overwrite_existing);
    const std::string cachedBytes = TempDir::Read(cached);
    const std::string pictures = AppEnv::Instance()->GetMyPicturesPath();
    LumarcSceneDecor* scene = Open(cached);
    ASSERT_NE(scene, nullptr);
    AddShape(14000, 10500, 7000, 7000);
    ScriptedDecorPrompts prompts;
    const std::string kept = (m_folder.Path() / "Harbour decorated.jpg").string();
    prompts.paths = { (cache / "inside.jpg").string(), kept };
    EXPECT_EQ(scene->AskSave(true, false), SaveChangesDlg::kSave);
    ASSERT_EQ(prompts.initialPaths.size(), 2u) << "a name is asked for";
    EXPECT_EQ(prompts.initialPaths[0], pictures + "/Harbour") << "among the user's pictures, not in the cache";
    EXPECT_EQ(prompts.initialPaths[1], pictures + "/Harbour");
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0], Text(IDS_SAVE_NOT_INTO_PROGRAM_FOLDER));
    EXPECT_EQ(prompts.messages[1], Text(IDS_DECOR_SAVED));
    EXPECT_FALSE(fs::exists(cache / "inside.jpg"));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_EQ(TempDir::Read(cached), cachedBytes) << "the cache's copy is left as it was";

    // The next Save As starts where the user saved last.
    prompts.paths.clear();
    prompts.initialPaths.clear();
    EXPECT_EQ(scene->AskSave(false, true), SaveChangesDlg::kCancel);
    ASSERT_EQ(prompts.initialPaths.size(), 1u);
    EXPECT_EQ(prompts.initialPaths[0], m_folder.Path().string() + "/Harbour");
}

// The decorated copy of a camera's photo keeps what the camera wrote of it:
// the date it was taken, the camera's make and model. Its pixels stand as they
// were decorated: no viewer turns them by the camera's orientation.
TEST_F(DecorSceneTest, SaveAsJpegKeepsThePhotosShootingData)
{
    const std::string camera = (m_folder.Path() / "IMG_0042.JPG").string();
    ASSERT_TRUE(WriteCameraPhoto(camera, 640, 480));
    ASSERT_STREQ(TExifFile(camera.c_str()).GetMaker(), "Velk Camera Works");
    LumarcSceneDecor* scene = Open(camera);
    ASSERT_NE(scene, nullptr);
    AddShape(14000, 10500, 7000, 7000, 0xFF2040F0);
    ScriptedDecorPrompts prompts;
    const std::string output = (m_folder.Path() / "decorated.jpg").string();
    prompts.paths = { output };
    EXPECT_EQ(scene->AskSave(false, true), SaveChangesDlg::kSave);
    TExifFile written(output.c_str());
    ASSERT_TRUE(written.isExifFile());
    EXPECT_STREQ(written.GetMaker(), "Velk Camera Works");
    EXPECT_STREQ(written.GetModel(), "VC-1");
    FILETIME taken {}, original {};
    ASSERT_TRUE(TExifFile(camera.c_str()).GetDateTimeOriginal(&original));
    ASSERT_TRUE(written.GetDateTimeOriginal(&taken));
    EXPECT_EQ(taken.dwLowDateTime, original.dwLowDateTime);
    EXPECT_EQ(taken.dwHighDateTime, original.dwHighDateTime);
    ASSERT_EQ(TExifFile(camera.c_str()).GetOrientation(), 6);
    EXPECT_EQ(written.GetOrientation(), 1);
    // The camera's photo shows turned upright, and so does its decorated copy.
    TImage back;
    ASSERT_GE(back.Open(output.c_str(), DUZO_OPEN_PATH), 0);
    ASSERT_GE(back.GetImage(0), 0);
    EXPECT_EQ(back.GetWidth(), 480);
    EXPECT_EQ(back.GetHeight(), 640);
}

// A large photo is shown from a decode at the screen's scale; zooming in past
// it decodes the photo larger.
TEST_F(DecorSceneTest, ALargePhotoShownReducedIsDecodedLargerWhenZoomedIn)
{
    LumarcSceneDecor* scene = OpenStripes("Stripes.jpg");
    ASSERT_NE(scene, nullptr);
    const HWND button = scene->GetZoomInButton()->GetSafeHwnd();
    RECT client {};
    ::GetClientRect(button, &client);
    for (int i = 0; i < 20 && EditController::Instance().CanZoomIn(); ++i)
        uitest::Click(button, POINT { client.right / 2, client.bottom / 3 });
    uitest::Pump();
    EXPECT_FALSE(EditController::Instance().CanZoomIn()) << "at the largest zoom";
    ASSERT_NE(DocumentPhoto()->GetHeldPicture(), nullptr);
    EXPECT_EQ(DocumentPhoto()->GetHeldPicture()->GetWidth(), 4000);
    Shot(Frame()->GetSafeHwnd(), "zoomed-stripes");
}

// Saving a photo shown from a reduced decode writes it at its full resolution.
TEST_F(DecorSceneTest, ALargePhotoShownReducedIsSavedAtItsFullResolution)
{
    LumarcSceneDecor* scene = OpenStripes("Stripes.jpg");
    ASSERT_NE(scene, nullptr);
    AddShape(14000, 10500, 7000, 7000, 0xFF2040F0);
    ScriptedDecorPrompts prompts;
    const std::string output = (m_folder.Path() / "stripes-decorated.jpg").string();
    prompts.paths = { output };
    EXPECT_EQ(scene->AskSave(false, true), SaveChangesDlg::kSave);
    ASSERT_FALSE(prompts.messages.empty());
    EXPECT_EQ(prompts.messages.back(), Text(IDS_DECOR_SAVED));
    TImage written;
    ASSERT_GE(written.Open(output.c_str(), DUZO_OPEN_PATH), 0);
    ASSERT_GE(written.GetImage(0), 0);
    ASSERT_EQ(written.GetWidth(), 4000);
    ASSERT_EQ(written.GetHeight(), 3000);
    // The stripes are there, pixel for pixel, in a corner the shape leaves.
    int sharp = 0;
    for (int x = 3600; x < 3680; x += 4) {
        const COLORREF dark = ::GetPixel(written.GetDC(), x, 2800), light = ::GetPixel(written.GetDC(), x + 2, 2800);
        sharp += GetGValue(light) - GetGValue(dark) > 150;
    }
    EXPECT_EQ(sharp, 20);
    // And the shape in the middle.
    EXPECT_GT(GetRValue(::GetPixel(written.GetDC(), 2000, 1500)), 200);
}

// The file name of `path` put into the text `id`.
std::string WithName(UINT id, const char* name)
{
    CString text;
    text.Format(Text(id).c_str(), name);
    return static_cast<LPCSTR>(text);
}

// A photo whose file went away after it was shown reduced. Save As refused
// the copy ("the file was left as it was"), and the decoration could be kept
// nowhere: leaving the scene lost it. Now Save As writes the decorated page
// from the decode it was drawn from, whole and at that decode's size, and says
// that the copy is smaller than the photo; the photo's own place still takes
// nothing, and once the file is back a copy is written at full size again.
TEST_F(DecorSceneTest, APhotoGoneBeforeTheSaveIsSavedAsFromTheReducedPicture)
{
    LumarcSceneDecor* scene = OpenStripes("Gone.jpg");
    ASSERT_NE(scene, nullptr);
    AddShape(14000, 10500, 7000, 7000, 0xFF2040F0);
    MaterialImage* photo = DocumentPhoto();
    ASSERT_NE(photo->GetHeldPicture(), nullptr);
    const LONG heldWidth = photo->GetHeldPicture()->GetWidth(), heldHeight = photo->GetHeldPicture()->GetHeight();
    const fs::path source = m_folder.Path() / "Gone.jpg";
    const fs::path away = m_folder.Path() / "away.jpg";
    fs::rename(source, away);
    ScriptedDecorPrompts prompts;
    EXPECT_EQ(scene->AskSave(true, false), SaveChangesDlg::kDontSave) << "the toolbar's save";
    EXPECT_FALSE(fs::exists(source)) << "nothing written where the photo was";
    const std::string output = (m_folder.Path() / "gone-decorated.png").string();
    prompts.paths = { output };
    EXPECT_EQ(scene->AskSave(false, true), SaveChangesDlg::kSave);
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0], WithName(IDS_DECOR_PHOTO_GONE_USE_SAVE_AS, "Gone.jpg"));
    CString smaller;
    smaller.Format(Text(IDS_DECOR_SAVED_SMALLER).c_str(), int(heldWidth), int(heldHeight), 4000, 3000, "Gone.jpg");
    EXPECT_EQ(prompts.messages[1], static_cast<LPCSTR>(smaller));
    EXPECT_EQ(prompts.styles[1], static_cast<UINT>(MB_ICONWARNING));
    EXPECT_TRUE(DecorCore::Instance().IsModified()) << "the photo itself was not saved";

    TImage written;
    ASSERT_GE(written.Open(output.c_str(), DUZO_OPEN_PATH), 0);
    ASSERT_GE(written.GetImage(0), 0);
    ASSERT_EQ(written.GetWidth(), heldWidth);
    ASSERT_EQ(written.GetHeight(), heldHeight);
    // The photo to every edge (its reduced stripes are grey, neither black
    // nor the blank page's white), and the shape in the middle.
    for (const POINT at : { POINT { 2, 2 }, POINT { heldWidth - 3, 2 }, POINT { 2, heldHeight - 3 },
                            POINT { heldWidth - 3, heldHeight - 3 } }) {
        const int grey = GetGValue(::GetPixel(written.GetDC(), at.x, at.y));
        EXPECT_GT(grey, 40) << at.x << "," << at.y;
        EXPECT_LT(grey, 215) << at.x << "," << at.y;
    }
    const COLORREF middle = ::GetPixel(written.GetDC(), heldWidth / 2, heldHeight / 2);
    EXPECT_GT(GetRValue(middle), 200);
    EXPECT_LT(GetGValue(middle), 100);
    written.Close();

    fs::rename(away, source);
    const std::string whole = (m_folder.Path() / "back-decorated.jpg").string();
    prompts.paths = { whole };
    EXPECT_EQ(scene->AskSave(false, true), SaveChangesDlg::kSave);
    EXPECT_EQ(prompts.messages.back(), Text(IDS_DECOR_SAVED));
    TImage again;
    ASSERT_GE(again.Open(whole.c_str(), DUZO_OPEN_PATH), 0);
    LONG width = 0, height = 0;
    ASSERT_GE(again.GetDimension(width, height), 0);
    EXPECT_EQ(width, 4000);
    again.Close();
}

// The photo gone and nothing of it held to draw the page from (the decode
// dropped): no blank or placeholder picture is written, the user is told that
// nothing was saved and why, and stays with the decoration, by the back
// button as by Save As.
TEST_F(DecorSceneTest, APhotoGoneWithNothingHeldIsNotSavedAndTheSceneStays)
{
    LumarcSceneDecor* scene = OpenStripes("Gone.jpg");
    ASSERT_NE(scene, nullptr);
    AddShape(14000, 10500, 7000, 7000);
    fs::rename(m_folder.Path() / "Gone.jpg", m_folder.Path() / "away.jpg");
    MaterialImage* photo = DocumentPhoto();
    {
        EditLockGuard guard(GetEditLock());
        photo->EndFullResolution();
        photo->BeginFullResolution();
    }
    ASSERT_EQ(photo->GetHeldPicture(), nullptr);
    ScriptedDecorPrompts prompts;
    const std::string output = (m_folder.Path() / "gone-decorated.jpg").string();
    prompts.paths = { output };
    EXPECT_EQ(scene->AskSave(false, true), SaveChangesDlg::kCancel);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], WithName(IDS_DECOR_PHOTO_GONE_NOTHING_HELD, "Gone.jpg"));

    prompts.saveAnswer = SaveChangesDlg::kSave;
    prompts.paths = { output };
    const HWND back = scene->GetBackButton()->GetSafeHwnd();
    RECT client {};
    ::GetClientRect(back, &client);
    uitest::Click(back, POINT { client.right / 2, client.bottom / 2 });
    uitest::Pump();
    EXPECT_EQ(prompts.questions, 1);
    EXPECT_EQ(Manager()->GetCurrentSceneWnd(), scene) << "the scene stays";
    EXPECT_EQ(prompts.messages.back(), WithName(IDS_DECOR_PHOTO_GONE_NOTHING_HELD, "Gone.jpg"));
    EXPECT_FALSE(fs::exists(output));
    EXPECT_TRUE(DecorCore::Instance().IsModified()) << "the decoration is still there";
}

// Another program moved the photo away while the save question stood open.
// The save drew the page from the picture it held and wrote it where the photo
// had been, a new file the user no longer keeps there; then it refused and the
// user could only leave without the decoration. Now Yes to the question says
// why nothing goes in the photo's place and offers a name instead: the
// decoration is saved there, or, with the name dialog cancelled, the user stays.
TEST_F(DecorSceneTest, APhotoMovedAwayWhileTheSaveQuestionStandsIsSavedUnderANewName)
{
    LumarcSceneDecor* scene = Open(m_photo);
    ASSERT_NE(scene, nullptr);
    AddShape(14000, 10500, 7000, 7000);
    ASSERT_TRUE(DecorCore::Instance().IsModified());
    const fs::path away = m_folder.Path() / "moved" / "Holiday.jpg";
    fs::create_directories(away.parent_path());
    const std::string original = TempDir::Read(m_photo);
    ScriptedDecorPrompts prompts;
    prompts.saveAnswer = SaveChangesDlg::kSave;
    prompts.whileAsked = [&] { fs::rename(m_photo, away); };
    EXPECT_EQ(scene->AskSave(false, false), SaveChangesDlg::kCancel) << "the name dialog cancelled";
    prompts.whileAsked = nullptr;
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], WithName(IDS_DECOR_PHOTO_GONE_CHOOSE_NAME, "Holiday.jpg"));
    EXPECT_EQ(prompts.initialPaths.size(), 1u) << "a name was offered";
    EXPECT_FALSE(fs::exists(m_photo)) << "nothing written where the photo was";
    EXPECT_TRUE(TempDir::Read(away.string()) == original) << "the moved photo as it was";
    EXPECT_TRUE(DecorCore::Instance().IsModified());

    // Leaving by the back button, Yes, and a name.
    const std::string copy = (m_folder.Path() / "decorated.jpg").string();
    prompts.paths = { copy };
    const HWND back = scene->GetBackButton()->GetSafeHwnd();
    RECT client {};
    ::GetClientRect(back, &client);
    uitest::Click(back, POINT { client.right / 2, client.bottom / 2 });
    uitest::Pump();
    ASSERT_EQ(prompts.messages.size(), 3u);
    EXPECT_EQ(prompts.messages[1], WithName(IDS_DECOR_PHOTO_GONE_CHOOSE_NAME, "Holiday.jpg"));
    EXPECT_EQ(prompts.messages[2], Text(IDS_DECOR_SAVED)) << "the small photo was held whole";
    TImage written;
    ASSERT_GE(written.Open(copy.c_str(), DUZO_OPEN_PATH), 0);
    LONG width = 0, height = 0;
    ASSERT_GE(written.GetDimension(width, height), 0);
    EXPECT_EQ(width, 1200);
    written.Close();
    EXPECT_FALSE(fs::exists(m_photo));
    EXPECT_NE(Manager()->GetCurrentSceneWnd(), scene) << "the scene was left";
}

// Another program put another photo in the place of the one being decorated
// (as an editor saves: a new file renamed over it). The save decoded that
// file whole, drew the strokes on it, wrote it over the other program's photo
// and said saved; then Save As was refused too and the decoration could be
// kept nowhere. Now Save writes nothing and says why, and Save As writes a
// copy drawn from the picture shown here, never from the other program's
// file; the decoration's own saves over the photo before that go through.
TEST_F(DecorSceneTest, APhotoAnotherProgramReplacedIsNotSavedOverButSavedAsFromWhatWasShown)
{
    LumarcSceneDecor* scene = OpenStripes("Replaced.jpg");
    ASSERT_NE(scene, nullptr);
    const fs::path source = m_folder.Path() / "Replaced.jpg";
    ScriptedDecorPrompts prompts;
    for (int save = 0; save < 2; ++save) {
        DrawWithThePen(scene);
        EXPECT_EQ(scene->AskSave(true, false), SaveChangesDlg::kDontSave);
        ASSERT_EQ(prompts.messages.size(), static_cast<size_t>(save + 1));
        EXPECT_EQ(prompts.messages.back(), Text(IDS_DECOR_SAVED)) << "its own save over the photo is no other's";
    }
    DrawWithThePen(scene);
    const TImage* held = DocumentPhoto()->GetHeldPicture();
    ASSERT_NE(held, nullptr);
    const LONG heldWidth = held->GetWidth(), heldHeight = held->GetHeight();
    const fs::path theirs = m_folder.Path() / "theirs.jpg";
    ASSERT_TRUE(WriteTestPhoto(theirs.string(), 4000, 3000, RGB(250, 240, 20)));
    const std::string written = TempDir::Read(theirs.string());
    fs::rename(theirs, source);
    prompts.messages.clear();
    const std::string copy = (m_folder.Path() / "copy.png").string();
    prompts.paths = { copy, source.string() };
    EXPECT_EQ(scene->AskSave(true, false), SaveChangesDlg::kDontSave);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_NE(prompts.messages[0].find("changed by another program"), std::string::npos) << prompts.messages[0];
    EXPECT_NE(prompts.messages[0].find("Replaced.jpg"), std::string::npos) << prompts.messages[0];

    EXPECT_EQ(scene->AskSave(false, true), SaveChangesDlg::kSave);
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(heldWidth, 4000) << "the saves before decoded the photo whole";
    EXPECT_EQ(prompts.messages[1], Text(IDS_DECOR_SAVED));
    TImage saved;
    ASSERT_GE(saved.Open(copy.c_str(), DUZO_OPEN_PATH), 0);
    ASSERT_GE(saved.GetImage(0), 0);
    ASSERT_EQ(saved.GetWidth(), heldWidth);
    // The photo shown (grey stripes), not the other program's yellow.
    const COLORREF corner = ::GetPixel(saved.GetDC(), 3, heldHeight - 4);
    EXPECT_LT(std::abs(int(GetRValue(corner)) - int(GetBValue(corner))), 40) << std::hex << corner;
    saved.Close();

    // Save As onto the photo's own name is no way round: still refused.
    prompts.messageAnswers = { IDOK };
    EXPECT_EQ(scene->AskSave(false, true), SaveChangesDlg::kCancel);
    EXPECT_NE(prompts.messages.back().find("changed by another program"), std::string::npos);
    EXPECT_TRUE(TempDir::Read(source.string()) == written) << "the other program's photo as it wrote it";
    EXPECT_TRUE(DecorCore::Instance().IsModified());
}

// The same with the photo shown only reduced: the copy is the reduced picture
// shown, said to be smaller, and the page goes on without decoding the other
// program's file.
TEST_F(DecorSceneTest, APhotoReplacedWhileShownReducedIsSavedAsFromTheReducedPicture)
{
    LumarcSceneDecor* scene = OpenStripes("Replaced.jpg");
    ASSERT_NE(scene, nullptr);
    DrawWithThePen(scene);
    const TImage* held = DocumentPhoto()->GetHeldPicture();
    ASSERT_NE(held, nullptr);
    const LONG heldWidth = held->GetWidth(), heldHeight = held->GetHeight();
    ASSERT_LT(heldWidth, 4000);
    const fs::path theirs = m_folder.Path() / "theirs.jpg";
    ASSERT_TRUE(WriteTestPhoto(theirs.string(), 4000, 3000, RGB(250, 240, 20)));
    fs::rename(theirs, m_folder.Path() / "Replaced.jpg");
    ScriptedDecorPrompts prompts;
    const std::string copy = (m_folder.Path() / "copy.png").string();
    prompts.paths = { copy };
    EXPECT_EQ(scene->AskSave(false, true), SaveChangesDlg::kSave);
    ASSERT_EQ(prompts.messages.size(), 1u);
    CString smaller;
    smaller.Format(Text(IDS_DECOR_SAVED_SMALLER).c_str(), int(heldWidth), int(heldHeight), 4000, 3000,
                   "Replaced.jpg");
    EXPECT_EQ(prompts.messages[0], static_cast<LPCSTR>(smaller));
    TImage saved;
    ASSERT_GE(saved.Open(copy.c_str(), DUZO_OPEN_PATH), 0);
    ASSERT_GE(saved.GetImage(0), 0);
    ASSERT_EQ(saved.GetWidth(), heldWidth);
    for (const POINT at : { POINT { 3, 3 }, POINT { heldWidth - 4, heldHeight - 4 } }) {
        const COLORREF pixel = ::GetPixel(saved.GetDC(), at.x, at.y);
        EXPECT_LT(std::abs(int(GetRValue(pixel)) - int(GetBValue(pixel))), 40) << "not yellow: " << std::hex << pixel;
    }
    saved.Close();
    ASSERT_NE(DocumentPhoto()->GetHeldPicture(), nullptr);
    EXPECT_EQ(DocumentPhoto()->GetHeldPicture()->GetWidth(), heldWidth) << "nothing decoded from their file";
}

// The document is emptied (as going back to the photo does before the scene
// changes) and opened on another photo while the scene shows: the drawing
// window draws the document's new page each time, at the new photo's shape,
// never the page that went with everything on it.
TEST_F(DecorSceneTest, TheDrawingWindowFollowsTheDocumentWhenItIsResetOrOpenedAgain)
{
    LumarcSceneDecor* scene = Open(m_photo);
    ASSERT_NE(scene, nullptr);
    DrawWnd* draw = scene->GetDrawWnd();
    ASSERT_NE(draw, nullptr);
    DecorCore& document = DecorCore::Instance();
    AddShape(14000, 10500, 6000, 4000);
    uitest::Pump();
    ASSERT_EQ(draw->GetLayout().GetRoot(0), document.GetPage(0));

    document.Reset();
    EXPECT_EQ(draw->GetLayout().GetRoot(0), document.GetPage(0)) << "the window drops the page that went";
    EXPECT_EQ(draw->GetLayout().GetLayer(0), document.GetDecorationLayer(0));
    ::UpdateWindow(draw->GetSafeHwnd());
    uitest::Pump();

    const std::string tall = (m_folder.Path() / "Tower.jpg").string();
    ASSERT_TRUE(WriteTestPhoto(tall, 900, 1200, RGB(200, 120, 60)));
    ASSERT_TRUE(document.Open(tall.c_str()));
    EXPECT_EQ(draw->GetLayout().GetRoot(0), document.GetPage(0));
    ASSERT_NE(draw->GetCurrentPageView(), nullptr);
    const SIZE page = DecorPageSizeFor(900, 1200);
    EXPECT_EQ(document.GetPageWidth(), page.cx);
    EXPECT_EQ(document.GetPageHeight(), page.cy);
    // The page is shown whole at the new shape: taller than it is wide.
    ::UpdateWindow(draw->GetSafeHwnd());
    uitest::Pump();
    POINT corners[2] = { { 0, 0 }, { page.cx, page.cy } };
    draw->GetCurrentPageView()->PageToWindow(corners, 2);
    EXPECT_GT(corners[1].y - corners[0].y, corners[1].x - corners[0].x) << "the portrait photo's page";
    RECT client {};
    draw->GetClientRect(&client);
    EXPECT_LE(corners[1].y - corners[0].y, client.bottom + 1) << "shown whole";
    EXPECT_FALSE(Shot(Frame()->GetSafeHwnd(), "decor-opened-again").empty());
}

// Fitting the page into the window fits it both ways: a wide photo's page
// (3:2), limited by the window's width, is never a few pixels wider than the
// window (with a scroll bar) because its zoom was rounded up; and the zoom
// is the largest whole percentage that fits.
TEST_F(DecorSceneTest, TheFittedPageFitsTheWindowWhicheverSideLimitsIt)
{
    const std::string wide = (m_folder.Path() / "Wide.jpg").string();
    ASSERT_TRUE(WriteTestPhoto(wide, 1500, 1000, RGB(90, 160, 200)));
    LumarcSceneDecor* scene = Open(wide);
    ASSERT_NE(scene, nullptr);
    DrawWnd* draw = scene->GetDrawWnd();
    ASSERT_NE(draw, nullptr);
    const SIZE page { DecorCore::Instance().GetPageWidth(), DecorCore::Instance().GetPageHeight() };
    ASSERT_EQ(page.cx * 2, page.cy * 3);
    const auto shownSize = [&] {
        POINT corners[2] = { { 0, 0 }, { page.cx, page.cy } };
        draw->GetCurrentPageView()->PageToWindow(corners, 2);
        return SIZE { corners[1].x - corners[0].x, corners[1].y - corners[0].y };
    };
    const struct {
        int width, height;
    } windows[] = { { 629, 604 }, { 630, 604 }, { 641, 900 }, { 900, 420 }, { 1000, 500 }, { 300, 700 } };
    for (const auto& window : windows) {
        SCOPED_TRACE(std::to_string(window.width) + " x " + std::to_string(window.height));
        const int zoom = draw->FitZoom(window.width, window.height);
        ASSERT_NE(draw->GetCurrentPageView(), nullptr);
        const SIZE shown = shownSize();
        EXPECT_LE(shown.cx, window.width);
        EXPECT_LE(shown.cy, window.height);
        // One percent more would not fit.
        const double wider = page.cx * 0.03 * (zoom + 1) / 100.0;
        const double taller = page.cy * 0.03 * (zoom + 1) / 100.0;
        EXPECT_TRUE(wider > window.width || taller > window.height) << "zoom " << zoom;
    }
}

// Entering the scene shows the whole page: fitted into the drawing window as
// the scene lays it out, not into the size the window had before, so that no
// part of the photo is out of sight behind a scroll bar. Also when the frame
// was made larger before the scene was entered.
TEST_F(DecorSceneTest, EnteringTheSceneShowsTheWholePage)
{
    const SIZE frames[] = { { 1000, 700 }, { 1600, 1000 } };
    const struct {
        const char* name;
        int width, height;
    } photos[] = { { "Land.jpg", 1600, 1200 }, { "Tall.jpg", 1200, 1600 }, { "Wide.jpg", 1500, 1000 } };
    for (const SIZE& size : frames) {
        Frame()->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        uitest::Pump();
        for (const auto& photo : photos) {
            SCOPED_TRACE(std::string(photo.name) + " in a frame " + std::to_string(size.cx) + " x " +
                         std::to_string(size.cy));
            const std::string path = (m_folder.Path() / photo.name).string();
            ASSERT_TRUE(WriteTestPhoto(path, photo.width, photo.height, RGB(90, 160, 200)));
            Manager()->ChangeScene(scenes::kView);
            uitest::Pump();
            LumarcSceneDecor* scene = Open(path);
            ASSERT_NE(scene, nullptr);
            DrawWnd* draw = scene->GetDrawWnd();
            ASSERT_NE(draw, nullptr);
            ASSERT_NE(draw->GetCurrentPageView(), nullptr);
            const DecorCore& document = DecorCore::Instance();
            POINT corners[2] = { { 0, 0 }, { document.GetPageWidth(), document.GetPageHeight() } };
            draw->GetCurrentPageView()->PageToWindow(corners, 2);
            CRect client;
            draw->GetClientRect(&client);
            EXPECT_GE(corners[0].x, 0);
            EXPECT_GE(corners[0].y, 0);
            EXPECT_LE(corners[1].x, client.right) << "zoom " << draw->GetLayout().GetZoom();
            EXPECT_LE(corners[1].y, client.bottom) << "zoom " << draw->GetLayout().GetZoom();
            // The page fills the window one way (within a percent of zoom).
            EXPECT_TRUE(corners[1].x - corners[0].x > client.Width() * 97 / 100 ||
                        corners[1].y - corners[0].y > client.Height() * 97 / 100)
                << "zoom " << draw->GetLayout().GetZoom();
        }
    }
    EXPECT_FALSE(Shot(Frame()->GetSafeHwnd(), "decor-entered-fitted").empty());
}

TEST_F(DecorSceneTest, LeavingAsksOnlyWhenModifiedAndCancelStays)
{
    LumarcSceneDecor* scene = Open(m_photo);
    ASSERT_NE(scene, nullptr);
    ScriptedDecorPrompts prompts;
    EXPECT_TRUE(scene->CanLeaveGroup());
    EXPECT_EQ(prompts.questions, 0);
    AddShape(14000, 10500, 7000, 7000);
    prompts.saveAnswer = SaveChangesDlg::kCancel;
    EXPECT_FALSE(scene->CanLeaveGroup());
    EXPECT_EQ(prompts.questions, 1);
    // Save as, then cancelling the file dialog, stays too.
    prompts.saveAnswer = SaveChangesDlg::kSaveAs;
    EXPECT_FALSE(scene->CanLeaveGroup());
    prompts.saveAnswer = SaveChangesDlg::kDontSave;
    EXPECT_TRUE(scene->CanLeaveGroup());
    EXPECT_TRUE(DecorCore::Instance().IsModified());
}

// Yes to saving on the way out, and the write fails (a full disk): the
// failure is told and the user stays with the decoration, by the back button
// as by leaving the scene's group.
TEST_F(DecorSceneTest, LeavingWhenTheSaveFailsStaysWithTheChanges)
{
    LumarcSceneDecor* scene = Open(m_photo);
    ASSERT_NE(scene, nullptr);
    AddShape(14000, 10500, 7000, 7000);
    const std::string original = TempDir::Read(m_photo);
    ScriptedDecorPrompts prompts;
    prompts.saveAnswer = SaveChangesDlg::kSave;
    {
        lum::test::FileSizeLimit full(1024);
        EXPECT_FALSE(scene->CanLeaveGroup());
        const HWND back = scene->GetBackButton()->GetSafeHwnd();
        RECT client {};
        ::GetClientRect(back, &client);
        uitest::Click(back, POINT { client.right / 2, client.bottom / 2 });
    }
    EXPECT_EQ(prompts.questions, 2);
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0], Text(IDS_DECOR_SAVE_FAILED));
    EXPECT_EQ(prompts.messages[1], Text(IDS_DECOR_SAVE_FAILED));
    EXPECT_TRUE(DecorCore::Instance().IsModified()) << "the decoration is still there";
    EXPECT_EQ(TempDir::Read(m_photo), original);
}

TEST_F(DecorSceneTest, TheSaveQuestionAnswersWithTheButtonClicked)
{
    const struct {
        UINT control;
        int result;
    } cases[] = { { IDOK, SaveChangesDlg::kSave },
                  { IDC_SAVE_CHANGES_SAVE_AS, SaveChangesDlg::kSaveAs },
                  { IDC_SAVE_CHANGES_DONT_SAVE, SaveChangesDlg::kDontSave },
                  { IDCANCEL, SaveChangesDlg::kCancel } };
    bool shot = false;
    for (const auto& c : cases) {
        SaveChangesDlg dialog(Frame());
        shelltest::WhenReady([] { return shelltest::ShownWindow("Save Changes") != nullptr; },
                             [&] {
                                 HWND window = shelltest::ShownWindow("Save Changes");
                                 if (!shot) {
                                     SavePicture(window, "save-changes");
                                     shot = true;
                                 }
                                 shelltest::QueueClickAtMiddle(::GetDlgItem(window, static_cast<int>(c.control)));
                             });
        EXPECT_EQ(dialog.DoModal(), c.result) << c.control;
    }
}

TEST_F(DecorSceneTest, ZoomCopyPasteAndUndoOfADeleteRunFromTheButtonsMenusAndKeys)
{
    LumarcSceneDecor* scene = Open(m_photo);
    ASSERT_NE(scene, nullptr);
    DrawWnd* draw = scene->GetDrawWnd();
    const HWND window = draw->GetSafeHwnd();
    // A right click on the page point and the entry of its menu chosen.
    const auto fromMenu = [&](POINT page, UINT command) {
        modalsteps::WhileModal modal({ modalsteps::ChooseMenuEntry(command) });
        DecorMenuDeadline deadline;
        const std::string what = "the menu entry " + std::to_string(command) + " to be chosen";
        RightClickPageUntilModalDone(draw, page, what.c_str());
        uitest::Pump();
    };
    const auto click = [](UIBitmapButton* button) {
        RECT r {};
        ::GetClientRect(button->GetSafeHwnd(), &r);
        uitest::Click(button->GetSafeHwnd(), POINT { r.right / 2, r.bottom / 3 });
    };

    // Copy, paste, paste: the copies land 2 then 4 millimetres down and right.
    Glyph* shape = AddShape(9000, 8000, 4000, 3000);
    ASSERT_NE(shape, nullptr);
    fromMenu(POINT { 9000, 8000 }, 30102);
    fromMenu(POINT { 20000, 15000 }, 30127);
    // Apart from the last: two right clicks at one point make a double click.
    fromMenu(POINT { 22000, 17000 }, 30127);
    ASSERT_EQ(Layer()->GetChildCount(), 3u);
    EXPECT_EQ(Layer()->GetChild(1)->GetInt(tag::PX), 9200);
    EXPECT_EQ(Layer()->GetChild(1)->GetInt(tag::PY), 8200);
    Glyph* last = Layer()->GetChild(0);
    EXPECT_EQ(last->GetInt(tag::PX), 9400);
    EXPECT_EQ(last->GetInt(tag::PY), 8400);

    // Delete takes the selected copy away; the Undo button brings it back selected.
    ASSERT_EQ(SelectedGlyph::Instance().GetList().GetFirst(), last);
    ::SetFocus(window);
    lum::user::InjectKey(VK_DELETE, true);
    lum::user::InjectKey(VK_DELETE, false);
    uitest::Pump();
    ASSERT_EQ(Layer()->GetChildCount(), 2u);
    EXPECT_TRUE(SelectedGlyph::Instance().GetList().IsEmpty());
    click(scene->GetUndoButton());
    ASSERT_EQ(Layer()->GetChildCount(), 3u);
    EXPECT_EQ(SelectedGlyph::Instance().GetList().GetFirst(), Layer()->GetChild(0));
    EXPECT_EQ(SelectedGlyph::Instance().GetList().GetCount(), 1u);

    // The Smaller button down to the least zoom, then Larger through the
    // steps; at the largest the button does nothing.
    PageLayout& layout = draw->GetLayout();
    for (int i = 0; i < 10 && layout.GetZoom() > 25; ++i)
        click(scene->GetZoomOutButton());
    ASSERT_EQ(layout.GetZoom(), 25);
    std::vector<int32_t> steps;
    for (int i = 0; i < 8; ++i) {
        click(scene->GetZoomInButton());
        steps.push_back(layout.GetZoom());
    }
    EXPECT_EQ(steps, (std::vector<int32_t> { 50, 75, 100, 150, 200, 300, 400, 400 }));
    EXPECT_FALSE(scene->GetZoomInButton()->IsEnabled());
}

// The pen taken up and the scene left with it still in hand: back in the
// scene (a second photo decorated in one session) the page's right click
// offered only the pen's entry, with no Copy, and the cursor was the pen's,
// though the drawing window had the select tool. The mode went along with
// the window that used it no more.
TEST_F(DecorSceneTest, ThePenLeftInHandWhenTheSceneWasLeftIsNotInHandOnComingBack)
{
    LumarcSceneDecor* scene = Open(m_photo);
    ASSERT_NE(scene, nullptr);
    DrawWithThePen(scene);
    ASSERT_EQ(ToolSettings::Instance().mode, ToolSettings::kPen);
    ScriptedDecorPrompts prompts;
    prompts.saveAnswer = SaveChangesDlg::kDontSave;
    Manager()->ChangeScene(scenes::kView);
    uitest::Pump();
    EXPECT_EQ(ToolSettings::Instance().mode, 0);

    scene = Open(m_photo);
    ASSERT_NE(scene, nullptr);
    DrawWnd* draw = scene->GetDrawWnd();
    ASSERT_NE(AddShape(9000, 8000, 4000, 3000), nullptr);
    // What the menu offers is read and the menu closed, whatever it holds.
    std::vector<UINT> offered;
    modalsteps::WhileModal modal({ [&] {
        HWND window = FindWindow("fpmMenuClass", nullptr);
        auto* menu = window && IsWindowVisible(window)
            ? reinterpret_cast<FlatPopupMenu*>(GetWindowLongPtr(window, GWLP_USERDATA))
            : nullptr;
        if (!menu)
            return false;
        for (int i = 0; i < menu->GetItemCount(); ++i)
            if (!(menu->GetItemFlags(i) & FlatPopupMenu::kDisabled))
                offered.push_back(menu->GetItemId(i));
        lum::user::InjectKey(VK_ESCAPE, true);
        lum::user::InjectKey(VK_ESCAPE, false);
        return true;
    } });
    RightClickPageUntilModalDone(draw, POINT { 9000, 8000 }, "the page's menu");
    EXPECT_NE(std::find(offered.begin(), offered.end(), 30102u), offered.end()) << "Copy is offered";
    EXPECT_EQ(std::find(offered.begin(), offered.end(), 30125u), offered.end()) << "no pen is in hand";
}

// The wheel turned over a pane that takes none (the back button, the
// toolbar) goes on to the focus, the drawing window: the page stays where it
// is. Over the page it scrolls as ever.
TEST_F(DecorSceneTest, TheWheelOverAPaneThatTakesNoneLeavesTheFocusedPage)
{
    LumarcSceneDecor* scene = Open(m_photo);
    ASSERT_NE(scene, nullptr);
    DrawWnd* draw = scene->GetDrawWnd();
    for (int i = 0; i < 4; ++i)
        draw->SendMessage(WM_COMMAND, 30002);
    uitest::Pump();
    ASSERT_GT(draw->GetScrollLimit(SCROLLWND_VERT), 0) << "zoomed in, the page scrolls";
    draw->SetFocus();
    uitest::Pump();
    ASSERT_EQ(::GetFocus(), draw->GetSafeHwnd());
    const CPoint before = draw->GetScrollPosition();
    RECT back {};
    ::GetWindowRect(scene->GetBackButton()->GetSafeHwnd(), &back);
    lum::user::InjectWheel(POINT { (back.left + back.right) / 2, (back.top + back.bottom) / 2 }, -WHEEL_DELTA);
    uitest::Pump();
    EXPECT_EQ(draw->GetScrollPosition(), before) << "the wheel over the back button";
    RECT page {};
    ::GetWindowRect(draw->GetSafeHwnd(), &page);
    lum::user::InjectWheel(POINT { (page.left + page.right) / 2, (page.top + page.bottom) / 2 }, -WHEEL_DELTA);
    uitest::Pump();
    EXPECT_GT(draw->GetScrollPosition().y, before.y) << "the wheel over the page";
}

// A text box left empty shows its placeholder on the page, but the saved
// photo shows only what was typed: the placeholder is not written into it.
TEST_F(DecorSceneTest, AnEmptyTextsPlaceholderIsNotWrittenIntoTheSavedPhoto)
{
    LumarcSceneDecor* scene = Open(m_photo);
    ASSERT_NE(scene, nullptr);
    const auto redText = [](const char* text, int32_t y) {
        TextStyle style;
        style.text = text;
        style.secondText = "Type here";
        style.face1 = "DejaVu Sans";
        style.fontSize = 2400;
        style.color = 0xFF0000FF;
        style.alignment = 33;
        style.fillKind = 1;
        std::unique_ptr<Glyph> glyph = CreateTextGlyph(14000, y, 20000, 4000, 0, style);
        ASSERT_TRUE(EditController::Instance().InsertGlyph(Layer(), glyph.release()));
    };
    redText("", 5000);
    redText("Typed", 15000);
    uitest::Pump();
    // Red pixels of a band of the picture (rows of the photo's 900).
    const auto redIn = [](HDC dc, int top, int bottom) {
        int red = 0;
        for (int y = top; y < bottom; y += 2)
            for (int x = 0; x < 1200; x += 2) {
                const COLORREF c = ::GetPixel(dc, x, y);
                red += GetRValue(c) > 180 && GetGValue(c) < 90 && GetBValue(c) < 90;
            }
        return red;
    };
    const lum::user::WindowPixels shown = lum::user::GrabWindowPixels(scene->GetDrawWnd()->GetSafeHwnd());
    int redShown = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            const COLORREF c = shown.ColorAt(x, y);
            redShown += GetRValue(c) > 180 && GetGValue(c) < 90 && GetBValue(c) < 90;
        }
    EXPECT_GT(redShown, 0) << "the page shows the texts";

    ScriptedDecorPrompts prompts;
    const std::string output = (m_folder.Path() / "decorated.png").string();
    prompts.paths = { output };
    ASSERT_EQ(scene->AskSave(false, true), SaveChangesDlg::kSave);
    TImage written;
    ASSERT_GE(written.Open(output.c_str(), DUZO_OPEN_PATH), 0);
    ASSERT_GE(written.GetImage(0), 0);
    ASSERT_EQ(written.GetHeight(), 900);
    // The empty box lies about rows 129 to 300, the typed one 557 to 729.
    EXPECT_EQ(redIn(written.GetDC(), 100, 330), 0) << "no placeholder in the saved photo";
    EXPECT_GT(redIn(written.GetDC(), 540, 750), 50) << "the typed text is saved";
}

} // namespace
