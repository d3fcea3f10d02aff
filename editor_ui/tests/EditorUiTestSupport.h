// Fixtures of the drawing window's tests: a photo written for the test, the
// decor document opened on it, and a real drawing window in a visible frame,
// driven through the window system's input harness.
#pragma once

#include "editor_ui/DecorCore.h"
#include "editor_ui/DrawWnd.h"
#include "editor_ui/EditController.h"

#include "editor/EditHistory.h"
#include "editor/GlyphComposite.h"
#include "editor/GlyphFactory.h"
#include "editor/SelectedGlyph.h"
#include "editor/ToolSettings.h"

#include "uikit/tests/UiTest.h"

#include "duzo_image.h"
#include "kernel_system.h"
#include "user_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace edtest {

using namespace lum::editor;

// A plain photo of one colour with a darker square in its upper left quarter.
inline bool WriteTestPhoto(const std::string& path, int width, int height, COLORREF color)
{
    TImage image;
    if (!image.Create(width, height, DUZO_PF_24BIT))
        return false;
    HDC dc = image.GetDC();
    const RECT all { 0, 0, width, height };
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    const RECT mark { width / 8, height / 8, width / 4, height / 4 };
    HBRUSH dark = CreateSolidBrush(RGB(40, 40, 90));
    FillRect(dc, &mark, dark);
    DeleteObject(dark);
    std::unique_ptr<TImage> writer(TImageGenerator::CreateInstance(path.c_str()));
    return writer && image.SetImage(writer.get(), path.c_str(), 1) >= 0;
}

inline std::string SavePicture(HWND window, const std::string& name)
{
    setenv("LUM_TEST_OUTPUT", LUM_TEST_OUTPUT_DIR, 0);
    return lum::user::SaveTestPicture(lum::user::GrabWindowPixels(window), "editor-" + name);
}

// A shape glyph of the page's decoration layer (centre, size in page units).
inline Glyph* AddShape(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t fill = 0xFF3060E0)
{
    std::unique_ptr<Glyph> shape
        = CreateShapeGlyph(GlyphTag("STRC"), x, y, w, h, 0, 0, 40, 0xFF000000, 2, fill);
    Glyph* raw = shape.get();
    if (!EditController::Instance().InsertGlyph(AsContainer(DecorCore::Instance().GetDecorationLayer(0)),
                                                shape.release()))
        return nullptr;
    return raw;
}

inline GlyphComposite* Layer() { return AsContainer(DecorCore::Instance().GetDecorationLayer(0)); }

// A 900 x 700 frame holding a drawing window on the decor document of a
// 1200 x 900 photo (its page 28000 x 21000), at zoom 100.
class DrawWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_photo = (m_folder / "photo.jpg").string();
        ASSERT_TRUE(WriteTestPhoto(m_photo, 1200, 900, RGB(230, 200, 120)));
        ASSERT_TRUE(DecorCore::Instance().Open(m_photo.c_str()));
        ASSERT_TRUE(m_frame.CreateEx(0, nullptr, "editor test", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 20, 20, 920,
                                     720, nullptr, nullptr));
        m_draw = std::make_unique<DrawWnd>();
        m_draw->SetPageSource(&DecorCore::Instance());
        ASSERT_TRUE(m_draw->CreateDrawWnd(&m_frame, CRect(0, 0, 900, 700)));
        m_draw->SetDocument(DecorCore::Instance().GetPageWidth(), DecorCore::Instance().GetPageHeight(), 0.03f, 0.03f,
                            -1, -1);
        m_draw->SetFocus();
        uitest::Pump();
    }
    void TearDown() override
    {
        ToolSettings::Instance().TakeMode();
        if (m_draw && m_draw->GetSafeHwnd())
            m_draw->DestroyWindow();
        m_draw.reset();
        if (m_frame.GetSafeHwnd())
            m_frame.DestroyWindow();
        uitest::Pump();
        DecorCore::Instance().Reset();
        DecorCore::DestroyInstance();
    }
    HWND Draw() const { return m_draw->GetSafeHwnd(); }
    PageView* Page() const { return m_draw->GetLayout().GetCurrentPage(); }
    // Window client point of a page point, and back.
    POINT ToClient(POINT page) const
    {
        Page()->PageToWindow(&page, 1);
        return page;
    }
    POINT ToPage(POINT client) const
    {
        Page()->WindowToPage(&client, 1);
        return client;
    }
    // A press, moves in steps and a release, in client points.
    void Drag(POINT from, POINT to, WPARAM keys = 0, int steps = 6)
    {
        uitest::MouseMove(Draw(), from, keys);
        uitest::MouseDown(Draw(), from, keys);
        for (int i = 1; i <= steps; ++i) {
            const POINT p { from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps };
            uitest::MouseMove(Draw(), p, keys | MK_LBUTTON);
        }
        uitest::MouseUp(Draw(), to, keys);
    }
    static void Key(UINT key)
    {
        lum::user::InjectKey(key, true);
        lum::user::InjectKey(key, false);
        uitest::Pump();
    }
    static size_t HistoryCount() { return EditHistory::Instance().GetCursor(); }

    uitest::PrivateRegistry m_registry;
    uitest::TempFolder m_folder;
    std::string m_photo;
    CWnd m_frame;
    std::unique_ptr<DrawWnd> m_draw;
};

} // namespace edtest
