// Shared fixture of the palette tests: a private registry and settings, a
// top-level frame, a stand-in drawing window that answers the tool messages
// the way the decoration editor's drawing window does, a small document to
// select from, input and pumping through the window system's harness, and
// pictures kept in the test output.
#pragma once

#include "palettes/PaletteLook.h"
#include "palettes/PaletteMessages.h"
#include "palettes/ToolPaletteWnd.h"

#include "render/DataCacheManager.h"

#include "editor/BrushTable.h"
#include "editor/EditDataStore.h"
#include "editor/EditHistory.h"
#include "editor/Glyph.h"
#include "editor/GlyphComposite.h"
#include "editor/GlyphFactory.h"
#include "editor/GlyphMaterial.h"
#include "editor/GlyphTag.h"
#include "editor/MaterialStocker.h"
#include "editor/PenStroke.h"
#include "editor/SelectedGlyph.h"
#include "editor/ToolSettings.h"

#include "uikit/tests/UiTest.h"

#include "afxwin.h"
#include "duzo_image.h"
#include "env/AppEnv.h"
#include "env/RegKey.h"
#include "user.h"
#include "user_harness.h"
#include "kernel_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace palette_test {

using lum::editor::Glyph;
using lum::editor::GlyphTag;

using uitest::Click;
using uitest::Pump;
using uitest::ToScreen;
inline void Press(HWND hwnd, POINT client)
{
    lum::user::InjectMouse(WM_MOUSEMOVE, ToScreen(hwnd, client));
    lum::user::InjectMouse(WM_LBUTTONDOWN, ToScreen(hwnd, client), MK_LBUTTON);
    Pump();
}
inline void Release(HWND hwnd, POINT client) { uitest::MouseUp(hwnd, client); }
inline void Key(UINT key, const std::u32string& text = {})
{
    lum::user::InjectKey(key, true, text);
    lum::user::InjectKey(key, false);
    Pump();
}
inline void Type(const std::string& ascii)
{
    for (char c : ascii) {
        const UINT key = (c >= 'a' && c <= 'z') ? UINT(c - 'a' + 'A') : UINT(static_cast<unsigned char>(c));
        lum::user::InjectKey(key, true, std::u32string(1, char32_t(c)));
        lum::user::InjectKey(key, false);
    }
    Pump();
}
// Keeps what the window shows as a PNG in the test output.
inline std::string KeepPicture(HWND hwnd, const std::string& name)
{
    // The thumbnails are made by the render worker: wait until it is idle.
    for (int round = 0; round < 60; ++round) {
        Pump();
        if (GetDataCacheManager()->WaitIdle(50))
            break;
    }
    Pump();
    return lum::user::SaveTestPicture(lum::user::GrabWindowPixels(hwnd), name);
}

// Keeps what the screen shows over the window and the floating palettes
// beside it (owned windows are top-level windows of their own).
inline std::string KeepScreen(HWND hwnd, const std::string& name)
{
    KeepPicture(hwnd, name + "-window");
    RECT area {};
    GetWindowRect(hwnd, &area);
    area.left = std::max<LONG>(0, area.left - 60);
    area.right += 60;
    area.bottom += 60;
    return lum::user::SaveTestPicture(lum::user::GrabScreenPixels(area), name);
}

// Points the registry hives into a folder of the object's own.
using PrivateSettings = uitest::PrivateRegistry;

// The favourite files live in the user's data folder, which the test
// processes of a run share: tests that touch them take turns.
class FavouriteFilesTurn {
public:
    FavouriteFilesTurn()
    {
        const char* base = AppEnv::Instance()->GetUserDataPath();
        const std::string path = std::string(base ? base : "/tmp") + "/edit-data-tests.lock";
        m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            flock(m_fd, LOCK_EX);
    }
    ~FavouriteFilesTurn()
    {
        // The store writes what it holds when the program ends, long after
        // this turn: it forgets here, while the turn still keeps the other
        // test programs out of the files.
        auto& store = lum::editor::EditDataStore::Instance();
        store.pens.clear();
        store.texts.clear();
        if (m_fd >= 0)
            close(m_fd);
    }
    FavouriteFilesTurn(const FavouriteFilesTurn&) = delete;
    FavouriteFilesTurn& operator=(const FavouriteFilesTurn&) = delete;

private:
    int m_fd { -1 };
};

// Answers WM_SET_EDIT_TOOL as the decoration editor's drawing window does:
// 2, 3 and 5 change nothing when that tool is current, 4 re-arms the pen; the
// host hears of every change of mode, and the window takes the focus.
class StandInDrawWnd : public CWnd {
public:
    ToolPaletteWnd* host { nullptr };
    int current { 3 };
    std::vector<int> modes; // every WM_SET_EDIT_TOOL received
    std::vector<WPARAM> commands;

    BOOL Make(CWnd* parent, const RECT& rect)
    {
        LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
        return Create(cls, "Draw Window", WS_CHILD | WS_VISIBLE, rect, parent, 0);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == ::WM_SET_EDIT_TOOL) {
            const int mode = static_cast<int>(wParam);
            modes.push_back(mode);
            const bool known = mode == 2 || mode == 3 || mode == 4 || mode == 5;
            const bool differs = mode != current;
            if (known && (differs || mode == 4))
                current = mode;
            if (differs && host) {
                host->OnEditModeChanged(mode);
                SetFocus();
            }
            return 0;
        }
        if (message == WM_COMMAND)
            commands.push_back(wParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A page of glyphs to select from, torn down with the editor's singletons.
class Document {
public:
    Document() : m_page(lum::editor::CreateGlyphOfType(lum::editor::tag::Page)) { }
    ~Document()
    {
        lum::editor::SelectedGlyph::Instance().Clear();
        m_page.reset();
    }

    Glyph* Add(std::unique_ptr<Glyph> glyph)
    {
        auto* page = static_cast<lum::editor::GlyphComposite*>(m_page.get());
        return page->AddChild(glyph.release());
    }
    Glyph* AddText(const char* kind = "GTXT", int32_t size = 423)
    {
        lum::editor::TextStyle style;
        style.text = "Text";
        style.face1 = style.face2 = "DejaVu Sans";
        style.fontSize = size;
        style.color = 0xFF0000FF;
        auto glyph = lum::editor::CreateTextGlyph(3000, 3000, 4000, 1000, 0, style);
        if (std::string(kind) != "GTXT") {
            auto other = lum::editor::CreateGlyphOfType(lum::editor::GlyphTagAt(kind));
            glyph->CopyInto(other.get());
            glyph = std::move(other);
        }
        return Add(std::move(glyph));
    }
    Glyph* AddShape(const char* kind = "STRC", int32_t lineWidth = 150, int32_t fillMode = 2)
    {
        return Add(lum::editor::CreateShapeGlyph(lum::editor::GlyphTagAt(kind), 2000, 2000, 2000, 2000, 0, 300, lineWidth,
                                                 0xFF0000FF, fillMode, 0xFF00FF00));
    }
    Glyph* AddCalendar(int32_t layout)
    {
        lum::editor::CalendarStyle style;
        style.year = 2026, style.month = 12, style.layoutKind = layout;
        style.text.face1 = style.text.face2 = "DejaVu Sans";
        Glyph* glyph = Add(lum::editor::CreateCalendarGlyph(5000, 5000, 6000, 6000, 0, style));
        glyph->SetInt(GlyphTag("PCTY"), layout);
        return glyph;
    }
    Glyph* AddPenPath()
    {
        auto stroke = lum::editor::CreatePenStroke(GlyphTag("PNSD"));
        const POINT points[2] = { { 0, 0 }, { 1000, 1000 } };
        const int32_t values[2] = { 0, 0 };
        stroke->AppendPoints(points, values, 2);
        return Add(lum::editor::CreatePenPathGlyph(1000, 1000, 1000, 1000, 0, *stroke));
    }
    Glyph* AddGroup(int members)
    {
        auto group = lum::editor::CreateGlyphOfType(lum::editor::tag::Group);
        auto* composite = static_cast<lum::editor::GlyphComposite*>(group.get());
        for (int i = 0; i < members; ++i)
            composite->AddChild(lum::editor::CreateShapeGlyph(GlyphTag("STEL"), 1000 + 500 * i, 1000, 400, 400, 0,
                                                              300, 100, 0xFF000000, 2, 0xFFFFFFFF).release());
        return Add(std::move(group));
    }
    // Selects the glyphs and lets the listeners hear of it.
    static void Select(const std::vector<Glyph*>& glyphs)
    {
        lum::editor::GlyphList list;
        for (Glyph* glyph : glyphs)
            list.Add(glyph);
        lum::editor::SelectedGlyph::Instance().SelectList(list);
        lum::editor::SelectedGlyph::Instance().Notify();
        Pump();
    }

private:
    std::unique_ptr<Glyph> m_page;
};

// A folder of small PNG textures made once per process and named as the
// suite's texture folder ("TexturePath" of the shared machine key) in the
// settings in effect: the environment reads the folder once per process.
inline const std::string& TestTextureFolder(int count = 6)
{
    static const std::string folder = [count] {
        std::string pattern = (std::filesystem::temp_directory_path() / "palette-textures.XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return std::string();
        for (int i = 0; i < count; ++i) {
            TImage picture;
            picture.Create(32, 32, 24);
            for (LONG y = 0; y < 32; ++y) {
                BYTE* row = picture.GetLine(y);
                for (LONG x = 0; x < 32; ++x) {
                    const bool check = ((x / 8) + (y / 8)) % 2 == 0;
                    row[x * 3 + 0] = BYTE(check ? 40 * i : 230);
                    row[x * 3 + 1] = BYTE(check ? 200 - 25 * i : 220);
                    row[x * 3 + 2] = BYTE(check ? 90 + 20 * i : 200);
                }
            }
            std::vector<BYTE> bytes;
            TImagePNG().Encode(picture, bytes);
            char name[32];
            std::snprintf(name, sizeof name, "/Texture%02d.png", i);
            std::ofstream(pattern + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                   std::streamsize(bytes.size()));
        }
        return pattern;
    }();
    RegKey(RegKey::MachineSuite, nullptr).SetString("TexturePath", folder.c_str());
#ifdef LUM_PALETTE_STANDIN_DIR
    // The stand-in postmark library is found in the suite's root folder.
    RegKey(RegKey::MachineSuite, nullptr).SetString("RootPath", LUM_PALETTE_STANDIN_DIR);
#endif
    return folder;
}

// Answers the palettes' message boxes: keeps the ids and says OK.
struct MessageLog {
    static inline std::vector<UINT> ids;
    static int Answer(UINT id, UINT) { ids.push_back(id); return IDOK; }
};

// Pumps, timers included, for the given time (a held button repeats on timers).
inline void PumpFor(int milliseconds)
{
    const DWORD end = ::GetTickCount() + DWORD(milliseconds);
    while (int(end - ::GetTickCount()) > 0) {
        Pump();
        usleep(5000);
    }
    Pump();
}

// A visible top-level frame with a private registry; the editor's singletons
// are let go after each test.
class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestTextureFolder();
        MessageLog::ids.clear();
        lum::palettes::SetPaletteMessageAnswerer(&MessageLog::Answer);
        ASSERT_TRUE(m_frame.CreateEx(0, nullptr, "palette test", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40, 700,
                                     560, nullptr, nullptr));
        Pump();
    }
    void TearDown() override
    {
        if (m_frame.GetSafeHwnd())
            m_frame.DestroyWindow();
        Pump();
        lum::palettes::SetPaletteMessageAnswerer(nullptr);
        lum::editor::SelectedGlyph::DestroyInstance();
        lum::editor::EditHistory::DestroyInstance();
        lum::editor::ToolSettings::Instance().TakeMode();
    }
    HWND Frame() const { return m_frame.GetSafeHwnd(); }
    CWnd* FrameWnd() { return &m_frame; }

    PrivateSettings m_settings;
    CWnd m_frame;
};

// A palette host over a stand-in drawing window in the frame, and a document.
class HostedPaletteTest : public PaletteTest {
protected:
    void MakeHost(int height = 550)
    {
        ASSERT_TRUE(m_draw.Make(FrameWnd(), RECT { 270, 0, 690, height }));
        ASSERT_TRUE(m_host.Create(RECT { 0, 0, 265, height }, &m_draw, FrameWnd(), 0));
        m_draw.host = &m_host;
        Pump();
    }
    void TearDown() override
    {
        if (m_host.GetSafeHwnd())
            m_host.DestroyWindow();
        m_document.reset();
        PaletteTest::TearDown();
        lum::editor::MaterialStocker::Release();
    }
    template <typename Palette> Palette* Shown() const { return dynamic_cast<Palette*>(m_host.GetPropertyPalette()); }

    StandInDrawWnd m_draw;
    ToolPaletteWnd m_host;
    std::unique_ptr<Document> m_document { std::make_unique<Document>() };
};

} // namespace palette_test
