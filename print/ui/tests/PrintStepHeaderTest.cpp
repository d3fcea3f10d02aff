// The print step's header on a small screen: with the main window at
// 800 x 600 the header's own text ends well before the template's name on
// its right, and both still show.
#include "PrintWizardTest.h"

#include "print/ui/LumarcScenePrintPhoto3.h"
#include "print/ui/TemplateRenderWnd.h"
#include "render/RenderCell.h"
#include "uikit/UIMessageHeader.h"
#include "user_harness.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace printuitest {
namespace {

// The header of the scene that shows a text on its right (the template's name).
UIMessageHeader* NamedHeader(CWnd* scene)
{
    for (CWnd* child = scene->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        if (auto* header = dynamic_cast<UIMessageHeader*>(CWnd::FromHandlePermanent(child->GetSafeHwnd())))
            if (!header->GetText(2).empty())
                return header;
    return nullptr;
}

// Which columns of the picture carry text: a pixel well apart from the rest
// of its row (the rows' edges left out).
std::vector<bool> TextColumns(const lum::user::WindowPixels& picture)
{
    std::vector<bool> text(static_cast<size_t>(picture.width), false);
    auto level = [](std::uint32_t p) { return static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)); };
    for (int y = 3; y < picture.height - 3; ++y) {
        std::vector<int> row;
        for (int x = 0; x < picture.width; ++x)
            row.push_back(level(picture.At(x, y)));
        std::vector<int> sorted = row;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
        const int background = sorted[sorted.size() / 2];
        for (int x = 4; x < picture.width - 4; ++x)
            if (std::abs(row[static_cast<size_t>(x)] - background) > 90)
                text[static_cast<size_t>(x)] = true;
    }
    return text;
}

class PrintStepHeaderTest : public PrintWizardTest {
protected:
    void SetUp() override
    {
        PrintWizardTest::SetUp();
        uitest::PrivateRegistry::SetMachineString(nullptr, "TemplatePath", m_templates.Path().c_str());
    }

    uitest::TempFolder m_templates;
};

TEST_F(PrintStepHeaderTest, AtEightHundredBySixHundredTheTextEndsBeforeTheTemplatesName)
{
    WriteTemplate(m_templates.Path(), "postcard-10x15-white-border", "Lumarchive", TwoUp());
    MakeWizard();
    Frame()->MoveWindow(0, 0, 800, 600);
    lum::user::PumpUntilIdle();
    HandOver({ WritePhoto(m_photos.Path(), "1.jpg", 220, 30, 30) });
    auto* form = ChooseAllAndGoToPaper();
    ASSERT_TRUE(form);
    TemplateRenderWnd* grid = form->GetGrid();
    ASSERT_FALSE(grid->GetCells().empty());
    lum::user::PumpUntilIdle();
    const RECT* cell = grid->GetCells()[0]->GetItemRect();
    Click(grid->GetSafeHwnd(), POINT { (cell->left + cell->right) / 2, cell->top + 60 });
    ASSERT_TRUE(PumpUntil([&] { return Current<LumarcScenePrintPhoto3>() != nullptr; }));
    auto* print = Current<LumarcScenePrintPhoto3>();
    UIMessageHeader* header = NamedHeader(print);
    ASSERT_NE(header, nullptr);
    EXPECT_NE(header->GetText(2).find("postcard-10x15-white-border"), std::string::npos);
    lum::user::PumpUntilIdle();
    SavePicture(Frame()->GetSafeHwnd(), "print-step-800x600");

    const lum::user::WindowPixels picture = lum::user::GrabWindowPixels(header->GetSafeHwnd());
    lum::user::SaveTestPicture(picture, "print-step-header-800x600");
    const std::vector<bool> text = TextColumns(picture);
    const auto first = std::find(text.begin(), text.end(), true);
    ASSERT_NE(first, text.end()) << "the header shows no text";
    const int firstColumn = static_cast<int>(first - text.begin());
    const int lastColumn = static_cast<int>(text.rend() - std::find(text.rbegin(), text.rend(), true)) - 1;
    EXPECT_LT(firstColumn, 20) << "the header's text starts at its left";
    EXPECT_GT(lastColumn, picture.width - 20) << "the name ends at its right";
    // Between the two texts a clear gap, wider than any between two words.
    int widestGap = 0;
    for (int x = firstColumn, gap = 0; x <= lastColumn; ++x) {
        gap = text[static_cast<size_t>(x)] ? 0 : gap + 1;
        widestGap = std::max(widestGap, gap);
    }
    EXPECT_GE(widestGap, 12) << "the header's text runs into the template's name";
}

} // namespace
} // namespace printuitest
