// The drawing window on a document of several pages: which pages the row
// shows as pages are selected, the page frame, and new page sizes.
#include "EditorUiTestSupport.h"

#include "editor/EditLock.h"
#include "editor/GlyphPage.h"

#include "print/PrintCore.h"

namespace {

using namespace edtest;

// Five pages of 10000 x 7000, each with a decoration layer holding one shape.
class FivePages : public lum::print::PageSource {
public:
    FivePages()
    {
        EditLockGuard guard(GetEditLock());
        for (int i = 0; i < 5; ++i) {
            auto page = std::make_unique<GlyphPage>();
            auto* layer = new GlyphComposite;
            page->AddChild(layer);
            layer->AddChild(CreateShapeGlyph(GlyphTag("STRC"), 5000, 3500, 4000, 3000, 0, 0, 40, 0xFF000000, 2,
                                             0xFF000000 | (0x30u << (8 * (i % 3))))
                                .release());
            m_layers.push_back(layer);
            m_pages.push_back(std::move(page));
        }
    }
    ~FivePages() override
    {
        EditLockGuard guard(GetEditLock());
        m_pages.clear();
    }
    int GetPageCount() const override { return static_cast<int>(m_pages.size()); }
    int32_t GetPageWidth() const override { return 10000; }
    int32_t GetPageHeight() const override { return 7000; }
    GlyphPage* GetPage(int index) const override
    {
        return index >= 0 && index < GetPageCount() ? m_pages[index].get() : nullptr;
    }
    Glyph* GetDecorationLayer(int index) const override
    {
        return index >= 0 && index < GetPageCount() ? m_layers[index] : nullptr;
    }
    Glyph* GetPhotoLayer() const override { return nullptr; }

private:
    std::vector<std::unique_ptr<GlyphPage>> m_pages;
    std::vector<Glyph*> m_layers;
};

class DrawWndPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_frame.CreateEx(0, nullptr, "pages test", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 20, 20, 920,
                                     420, nullptr, nullptr));
        m_draw = std::make_unique<DrawWnd>();
        m_draw->SetPageSource(&m_pages);
        ASSERT_TRUE(m_draw->CreateDrawWnd(&m_frame, CRect(0, 0, 900, 400)));
        m_draw->SetDocument(10000, 7000, 0.03f, 0.03f, 1000, 500);
        uitest::Pump();
    }
    void TearDown() override
    {
        if (m_draw && m_draw->GetSafeHwnd())
            m_draw->DestroyWindow();
        m_draw.reset();
        if (m_frame.GetSafeHwnd())
            m_frame.DestroyWindow();
        uitest::Pump();
        SelectedGlyph::DestroyInstance();
        EditController::DestroyInstance();
        EditHistory::DestroyInstance();
    }

    FivePages m_pages;
    CWnd m_frame;
    std::unique_ptr<DrawWnd> m_draw;
};

// With two pages a view the first and the last page show alone and the
// others in pairs from page 1; a page already in the row is made current
// without a rebuild; indexes beyond the document are clamped.
TEST_F(DrawWndPages, SelectingAPageShowsItsGroupAndClearsTheSelection)
{
    m_draw->SetPagesPerView(2);
    struct Case {
        int32_t select;
        int32_t current, firstShown, shown;
    };
    const Case cases[] = {
        { 2, 2, 1, 2 }, { 1, 1, 1, 2 }, { 3, 3, 3, 1 }, { 99, 4, 4, 1 }, { -5, 0, 0, 1 }, { 4, 4, 4, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        SelectedGlyph::Instance().Select(AsContainer(m_pages.GetDecorationLayer(0))->GetChild(0));
        m_draw->SelectPage(c.select);
        uitest::Pump();
        EXPECT_EQ(m_draw->GetDocumentPage(), c.current);
        EXPECT_EQ(m_draw->GetFirstShown(), c.firstShown);
        EXPECT_EQ(m_draw->GetLayout().GetPageCount(), c.shown);
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_EQ(m_draw->IsPageShown(i), i >= c.firstShown && i < c.firstShown + c.shown) << i;
        ASSERT_NE(m_draw->GetCurrentPageView(), nullptr);
        EXPECT_EQ(m_draw->GetLayout().GetCurrentIndex(), c.current - c.firstShown);
        EXPECT_EQ(m_draw->GetLayout().GetRoot(m_draw->GetLayout().GetCurrentIndex()), m_pages.GetPage(c.current));
        EXPECT_TRUE(SelectedGlyph::Instance().GetList().IsEmpty());
    }
}

// The current page's frame shows in its colour; a new page size keeps the
// pages' size in pixels and rebuilds the row.
TEST_F(DrawWndPages, ThePageFrameShowsAndResizedPagesKeepTheirPixels)
{
    m_draw->SetPagesPerView(3);
    m_draw->SelectPage(1);
    m_draw->SetPageFrameColor(RGB(255, 0, 0));
    m_draw->ShowPageFrame(true);
    EXPECT_TRUE(m_draw->IsPageFrameShown());
    uitest::Pump();
    const lum::user::WindowPixels shown = lum::user::GrabWindowPixels(m_draw->GetSafeHwnd());
    int red = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            red += shown.ColorAt(x, y) == RGB(255, 0, 0);
    EXPECT_GT(red, 400) << "the frame around a page of 300 x 210 pixels";
    SavePicture(m_frame.GetSafeHwnd(), "pages-three-per-view");

    PageView* before = m_draw->GetCurrentPageView();
    ASSERT_NE(before, nullptr);
    const int32_t pixelsWide = before->GetViewWidth(), pixelsHigh = before->GetViewHeight();
    m_draw->ResizePages(20000, 14000, -1, -1);
    ASSERT_EQ(m_draw->GetLayout().GetPageCount(), 3);
    PageView* after = m_draw->GetCurrentPageView();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetLogicalWidth(), 20000);
    EXPECT_NEAR(after->GetViewWidth(), pixelsWide, 1);
    EXPECT_NEAR(after->GetViewHeight(), pixelsHigh, 1);
    EXPECT_NEAR(m_draw->GetLayout().GetPage(1)->GetPosition().x - m_draw->GetLayout().GetPage(0)->GetPosition().x,
                after->GetViewWidth(), 1)
        << "no gap between the pages any more";

    m_draw->ShowPageFrame(false);
    EXPECT_FALSE(m_draw->IsPageFrameShown());
}

// A glyph dragged from one page of the row onto the next moves into that
// page's layer, on top, at the place it was dropped; one undo puts it back
// on its own page where it was, and redo moves it again.
TEST_F(DrawWndPages, AGlyphDraggedOntoTheNextPageMovesThereAndUndoBringsItBack)
{
    m_draw->SetPagesPerView(2);
    m_draw->SelectPage(1);
    uitest::Pump();
    ASSERT_EQ(m_draw->GetLayout().GetPageCount(), 2);
    GlyphComposite* from = AsContainer(m_pages.GetDecorationLayer(1));
    GlyphComposite* to = AsContainer(m_pages.GetDecorationLayer(2));
    Glyph* shape = from->GetChild(0);
    Glyph* stays = to->GetChild(0);
    const auto clientOf = [&](int index, POINT page) {
        m_draw->GetLayout().GetPage(index)->PageToWindow(&page, 1);
        return page;
    };
    const POINT start = clientOf(0, POINT { 5000, 3500 });
    const POINT end = clientOf(1, POINT { 4000, 3000 });
    const HWND window = m_draw->GetSafeHwnd();
    uitest::MouseMove(window, start);
    uitest::MouseDown(window, start);
    for (int i = 1; i <= 8; ++i)
        uitest::MouseMove(window, POINT { start.x + (end.x - start.x) * i / 8, start.y + (end.y - start.y) * i / 8 },
                          MK_LBUTTON);
    uitest::MouseUp(window, end);
    uitest::Pump();
    ASSERT_EQ(EditHistory::Instance().GetCursor(), 1u);
    EXPECT_EQ(from->GetChildCount(), 0u);
    ASSERT_EQ(to->GetChildCount(), 2u);
    EXPECT_EQ(to->GetChild(0), shape) << "on top of the page it was dropped on";
    EXPECT_EQ(to->GetChild(1), stays);
    EXPECT_NEAR(shape->GetInt(tag::PX), 4000, 100);
    EXPECT_NEAR(shape->GetInt(tag::PY), 3000, 100);
    EXPECT_EQ(m_draw->GetDocumentPage(), 2);

    ASSERT_TRUE(EditController::Instance().Undo());
    uitest::Pump();
    ASSERT_EQ(from->GetChildCount(), 1u);
    EXPECT_EQ(from->GetChild(0), shape);
    EXPECT_EQ(shape->GetInt(tag::PX), 5000);
    EXPECT_EQ(shape->GetInt(tag::PY), 3500);
    EXPECT_EQ(to->GetChildCount(), 1u);
    ASSERT_TRUE(EditController::Instance().Redo());
    EXPECT_EQ(to->GetChild(0), shape);
    EXPECT_EQ(from->GetChildCount(), 0u);
}

} // namespace
