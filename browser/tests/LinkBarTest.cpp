/*
 * Drives a real link bar inside a recording frame and checks which links it builds, in what order,
 * and which location a click sends to the frame. A calendar context fills the bar with no request
 * pending, while a single photo leaves one request open, so those tests pump messages until the
 * pending count is zero before they read the links. Links move from a current to a target
 * rectangle, and tests that click or take a picture wait for that to end. Clicks are read back as
 * WM_NAVIGATE_URI entries of the frame.
 */
#include "browser/UILinkBar.h"

#include "BrowserTestSupport.h"
#include "env/PrivateMessages.h"
#include "photodb/DbManager.h"
#include "photodb/PhotoRow.h"
#include "render/DataCacheManager.h"
#include "render/WrapCoreForImage.h"
#include "render/WrapCoreList.h"
#include "uikit/tests/UiTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using browsertest::RecordingFrame;

namespace {

// Gives each test a bar, frame, registry and folder of its own. The ASSERT in a helper leaves only
// that helper: a test goes on after a failed WaitForLinks, though it is already marked as failed.
class LinkBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_frame.Make(900, 60));
        m_bar = std::make_unique<UILinkBar>();
        ASSERT_TRUE(m_bar->Create(CRect(0, 10, 900, 10 + UILinkItem::kHeight), &m_frame, 1));
        lum::user::PumpUntilIdle();
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped early, so the bar may be missing or have no window
        // yet. The window goes while its parent frame still stands, because m_frame is destroyed
        // only with the fixture.
        if (m_bar && m_bar->GetSafeHwnd())
            m_bar->DestroyWindow();
        m_bar.reset();
        lum::user::PumpUntilIdle();
    }
    UILinkBar& Bar() { return *m_bar; }
    // The locations of the bar's date links, in order.
    std::vector<std::string> DateLinks() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < m_bar->GetItemCount(); ++i)
            if (m_bar->GetItem(i)->GetKind() == UILinkItem::kDate)
                out.push_back(m_bar->GetItem(i)->GetUri());
        return out;
    }
    // The kinds in bar order, so that one comparison checks both which links there are and where
    // they stand.
    std::vector<int> Kinds() const
    {
        std::vector<int> out;
        for (int i = 0; i < m_bar->GetItemCount(); ++i)
            out.push_back(m_bar->GetItem(i)->GetKind());
        return out;
    }
    // Waits until every link rose into its place.
    void WaitForLinks()
    {
        // An empty bar passes at once. RECT is four integers of one size without padding, so
        // comparing the bytes is the same as comparing the four sides.
        ASSERT_TRUE(browsertest::PumpUntil([&] {
            for (int i = 0; i < m_bar->GetItemCount(); ++i) {
                const UILinkItem* item = m_bar->GetItem(i);
                if (std::memcmp(&item->m_current, &item->m_target, sizeof(RECT)) != 0)
                    return false;
            }
            return true;
        }));
        // The last link can reach its place while messages are still queued; draining them gives
        // clicks and pictures a settled bar.
        lum::user::PumpUntilIdle();
    }
    // The file need not exist: some tests pass names that were never written. The item is entered
    // in the data cache and in m_photos, so callers may put the pointer into lists of their own
    // for the length of the test.
    WrapCore* Photo(const std::string& path)
    {
        auto* item = new WrapCoreForImage(path.c_str(), m_frame.m_hWnd, GetDataCacheManager(), FALSE);
        GetDataCacheManager()->AddItem(item);
        m_photos.Add(item);
        return item;
    }
    // Reads everything recorded since the frame was made. Nothing here empties the record, so a
    // test that expects one navigation must click only once.
    std::vector<std::string> Navigations() const
    {
        std::vector<std::string> out;
        for (const auto& entry : m_frame.Entries())
            if (entry.message == WM_NAVIGATE_URI)
                out.push_back(entry.text);
        return out;
    }

    // Members are made in this order and destroyed in reverse, so the private registry is there
    // before the frame and the bar and outlasts both.
    uitest::PrivateRegistry m_registry;
    TempDir m_folder { "linkbar" };
    RecordingFrame m_frame { WM_NAVIGATE_URI, WM_NAVIGATE_URI, true };
    std::unique_ptr<UILinkBar> m_bar;
    WrapCoreList m_photos;
};

TEST_F(LinkBarTest, CalendarContextsLinkTheNeighbouringDates)
{
    struct Case {
        int year, month, day;
        UINT flags;
        std::vector<std::string> links;
    } cases[] = {
        { 2003, -1, -1, UILinkBar::kYearLinks, { "CAL://2002/0/0", "CAL://2004/0/0" } },
        { 2004, 1, -1, UILinkBar::kMonthLinks, { "CAL://2003/12/0", "CAL://2004/2/0", "CAL://2003/1/0", "CAL://2005/1/0" } },
        { 2003, 12, -1, UILinkBar::kMonthLinks, { "CAL://2003/11/0", "CAL://2004/1/0", "CAL://2002/12/0", "CAL://2004/12/0" } },
        { 2003, 12, 31, UILinkBar::kDayLinks,
          { "CAL://2003/12/30", "CAL://2004/1/1", "CAL://2002/12/31", "CAL://2004/12/31" } },
        { 2004, 1, 1, UILinkBar::kDayLinks, { "CAL://2003/12/31", "CAL://2004/1/2", "CAL://2003/1/1", "CAL://2005/1/1" } },
        // 29 February is missing in the neighbouring years: the 1st of March stands in.
        { 2004, 2, 29, UILinkBar::kDayLinks, { "CAL://2004/2/28", "CAL://2004/3/1", "CAL://2003/3/1", "CAL://2005/3/1" } },
        { 2004, 3, 1, UILinkBar::kDayLinks, { "CAL://2004/2/29", "CAL://2004/3/2", "CAL://2003/3/1", "CAL://2005/3/1" } },
    };
    // One bar serves all the cases, so each Rebuild also has to remove the links of the case
    // before it.
    for (const Case& c : cases) {
        Bar().Rebuild(nullptr, c.year, c.month, c.day, c.flags);
        EXPECT_EQ(DateLinks(), c.links) << c.year << "/" << c.month << "/" << c.day;
        // No photo is passed, so the dates are worked out without asking the library.
        EXPECT_EQ(Bar().GetPendingRequestCount(), 0);
    }
    Bar().Clear();
    EXPECT_TRUE(DateLinks().empty());
}

TEST_F(LinkBarTest, ADateLinkNavigatesToItsDate)
{
    Bar().SetYear(2003);
    WaitForLinks();
    browsertest::SaveShot(m_frame.m_hWnd, "link-bar-year");
    UILinkItem* previous = nullptr;
    // Keeps the first date link only. The earlier date comes first, so for 2003 this is the link
    // to 2002.
    for (int i = 0; i < Bar().GetItemCount(); ++i)
        if (Bar().GetItem(i)->GetKind() == UILinkItem::kDate && !previous)
            previous = Bar().GetItem(i);
    ASSERT_NE(previous, nullptr);
    CRect rect;
    previous->GetClientRect(&rect);
    browsertest::Click(previous->m_hWnd, rect.CenterPoint());
    // Has to be an ASSERT, since the next line reads entry 0.
    ASSERT_EQ(Navigations().size(), 1u);
    EXPECT_EQ(Navigations()[0], "CAL://2002/0/0");
}

TEST_F(LinkBarTest, ASinglePhotoGetsItsFolderKeywordsAndNeighbouringDays)
{
    const std::string path = m_folder / "leap.JPG";
    ASSERT_TRUE(browsertest::WriteJpeg(path, 120, 90, 80));
    // A leap day shows both rules at once: the day after is 1 March 2004, and the missing 29
    // February of 2003 and 2005 becomes 1 March as well.
    const PhotoRow row = browsertest::DatedRow(path, 2004, 2, 29, 10);
    DbManager* library = DbManager::Instance();
    ASSERT_TRUE(library->AddPhotoRows({ row }, FALSE));
    const int keyword = library->CreateKeyword(0, "Leap day link");
    const browsertest::KeywordsGoAgain left { keyword };
    ASSERT_GT(keyword, 0);
    std::string error;
    ASSERT_TRUE(library->AddKeywordToPhoto(path.c_str(), keyword, error)) << error;

    WrapCoreList one;
    one.Add(Photo(path));
    Bar().SetItems(&one, 0x53);
    // Read before any message is pumped, so the library's answer cannot have been taken in yet.
    EXPECT_EQ(Bar().GetPendingRequestCount(), 1);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return Bar().GetPendingRequestCount() == 0; }));
    // The fixed numbers used below rest on this order: 0 is the file name, 4 the folder, 5 the
    // keyword, and 6 to 9 are the four dates.
    EXPECT_EQ(Kinds(), (std::vector<int> { UILinkItem::kText, UILinkItem::kAddCategory, UILinkItem::kText,
                                           UILinkItem::kHandle, UILinkItem::kFolder, UILinkItem::kCategory,
                                           UILinkItem::kDate, UILinkItem::kDate, UILinkItem::kDate, UILinkItem::kDate }));
    EXPECT_EQ(DateLinks(),
              (std::vector<std::string> { "CAL://2004/2/28", "CAL://2004/3/1", "CAL://2003/3/1", "CAL://2005/3/1" }));
    EXPECT_EQ(Bar().GetItem(0)->GetText(), "leap.JPG");
    // The folder's location ends in a slash, which the temporary folder's own path lacks.
    EXPECT_EQ(Bar().GetItem(4)->GetUri(), m_folder.path() + "/");
    WaitForLinks();
    browsertest::SaveShot(m_frame.m_hWnd, "link-bar-photo");

    // The keyword link leads to the keyword's location, with the photo to select.
    UILinkItem* category = Bar().GetItem(5);
    EXPECT_EQ(category->GetText(), "Leap day link");
    CRect rect;
    category->GetClientRect(&rect);
    browsertest::Click(category->m_hWnd, rect.CenterPoint());
    ASSERT_EQ(Navigations().size(), 1u);
    EXPECT_EQ(Navigations()[0], "KEY://" + std::to_string(keyword));
}

// The library answers after the user chose again: the answer for the photo
// chosen before adds nothing to the bar, which shows another choice now.
TEST_F(LinkBarTest, AnAnswerForThePhotoChosenBeforeIsDropped)
{
    const std::string before = m_folder / "before.jpg";
    const std::string after = m_folder / "after.jpg";
    ASSERT_TRUE(browsertest::WriteJpeg(before, 120, 90, 80));
    ASSERT_TRUE(browsertest::WriteJpeg(after, 120, 90, 160));
    // The two dates share no part, so a link left in the bar tells which photo it came from.
    ASSERT_TRUE(DbManager::Instance()->AddPhotoRows(
        { browsertest::DatedRow(before, 2001, 3, 4, 10), browsertest::DatedRow(after, 2012, 7, 8, 10) }, FALSE));
    WrapCoreList first;
    first.Add(Photo(before));
    WrapCoreList second;
    second.Add(Photo(after));
    const struct {
        const char* then;
        WrapCoreList* photos;
        std::vector<std::string> links;
    } cases[] = {
        { "another photo chosen", &second, { "CAL://2012/7/8" } },
        { "nothing chosen", nullptr, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.then);
        Bar().SetItems(&first, UILinkBar::kOwnDateLink);
        Bar().SetItems(c.photos, UILinkBar::kOwnDateLink); // before the first answer came
        ASSERT_TRUE(browsertest::PumpUntil([&] { return Bar().GetPendingRequestCount() == 0; }));
        // Pumping on after the count reached zero lets anything still queued add its link before
        // the check; without it a late link could go unseen.
        lum::user::PumpUntilIdle();
        EXPECT_EQ(DateLinks(), c.links);
    }
}

// A keyword given to the photo shown (or taken from it) after its links came:
// asked again, the bar shows the photo as the library has it now, and an
// answer that changes nothing leaves the links where they are.
TEST_F(LinkBarTest, TheLinksOfThePhotoShownFollowTheLibrary)
{
    const std::string path = m_folder / "kept.jpg";
    ASSERT_TRUE(browsertest::WriteJpeg(path, 120, 90, 80));
    DbManager* library = DbManager::Instance();
    ASSERT_TRUE(library->AddPhotoRows({ browsertest::DatedRow(path, 2010, 6, 5, 10) }, FALSE));
    const int keyword = library->CreateKeyword(0, "Given later");
    const browsertest::KeywordsGoAgain left { keyword };
    ASSERT_GT(keyword, 0);
    const auto categories = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < Bar().GetItemCount(); ++i)
            if (Bar().GetItem(i)->GetKind() == UILinkItem::kCategory)
                out.push_back(Bar().GetItem(i)->GetText());
        return out;
    };
    // RefreshPhotoLinks only starts the request. The links may be read once the count is back at
    // zero and the queue is empty.
    const auto askAgain = [&] {
        Bar().RefreshPhotoLinks();
        ASSERT_TRUE(browsertest::PumpUntil([&] { return Bar().GetPendingRequestCount() == 0; }));
        lum::user::PumpUntilIdle();
    };

    WrapCoreList one;
    one.Add(Photo(path));
    Bar().SetItems(&one, UILinkBar::kOwnDateLink | UILinkBar::kCategoryLinks);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return Bar().GetPendingRequestCount() == 0; }));
    WaitForLinks();
    EXPECT_TRUE(categories().empty());
    // The own date is the last link here. Its address is kept so that the check after the first
    // askAgain can tell the same object from an equal one made anew.
    const UILinkItem* date = Bar().GetItem(Bar().GetItemCount() - 1);
    ASSERT_EQ(date->GetUri(), "CAL://2010/6/5");

    askAgain(); // nothing changed
    EXPECT_EQ(Bar().GetItem(Bar().GetItemCount() - 1), date) << "an unchanged link stays in place";

    std::string error;
    ASSERT_TRUE(library->AddKeywordToPhoto(path.c_str(), keyword, error)) << error;
    askAgain();
    EXPECT_EQ(categories(), std::vector<std::string> { "Given later" });
    EXPECT_EQ(DateLinks(), std::vector<std::string> { "CAL://2010/6/5" }) << "the date link once, not twice";

    // Adding takes the photo's path, but removing takes its id, so the id is looked up first.
    const int photo = library->GetPhotoID(path.c_str(), TRUE);
    ASSERT_GT(photo, 0);
    ASSERT_TRUE(library->RemoveKeywordFromPhoto(keyword, photo, TRUE));
    askAgain();
    EXPECT_TRUE(categories().empty());
    WaitForLinks();

    // Several photos show no library links: there is nothing to ask.
    WrapCoreList two;
    two.Add(Photo(path));
    two.Add(Photo(m_folder / "other.jpg"));
    Bar().SetItems(&two, 0x53);
    Bar().RefreshPhotoLinks();
    EXPECT_EQ(Bar().GetPendingRequestCount(), 0);
}

// The same flags as for the single photo give only three links here: no file name in front and
// nothing after the handle.
TEST_F(LinkBarTest, SeveralPhotosAskNothingOfTheLibrary)
{
    WrapCoreList two;
    two.Add(Photo(m_folder / "a.jpg"));
    two.Add(Photo(m_folder / "b.jpg"));
    Bar().SetItems(&two, 0x53);
    EXPECT_EQ(Bar().GetPendingRequestCount(), 0);
    EXPECT_EQ(Kinds(), (std::vector<int> { UILinkItem::kAddCategory, UILinkItem::kText, UILinkItem::kHandle }));
}

TEST_F(LinkBarTest, LinksThatDoNotFitGoUnderTheOverflowButton)
{
    // At 330 pixels the four links of a month do not all fit beside the fixed items.
    Bar().MoveWindow(0, 10, 330, UILinkItem::kHeight);
    Bar().SetMonth(2004, 1);
    WaitForLinks();
    browsertest::SaveShot(m_frame.m_hWnd, "link-bar-narrow");
    // The first hidden link lies behind the handle, so the fixed items before it all stay visible.
    ASSERT_GT(Bar().GetFirstHidden(), Bar().GetHandleIndex());
    ASSERT_NE(Bar().GetOverflowButton(), nullptr);
    CRect button;
    Bar().GetOverflowButton()->GetWindowRect(&button);
    // GetWindowRect answers in screen coordinates; the bar's own are needed to compare with its
    // width of 330.
    Bar().ScreenToClient(&button);
    EXPECT_EQ(button.right, 330) << "at the bar's right edge";
    EXPECT_EQ(Bar().GetOverflowButton()->GetText(), ">>");
    // A chosen entry acts as a click on its link.
    const int hidden = Bar().GetFirstHidden();
    const std::string expected = Bar().GetItem(hidden)->GetUri();
    // Sent straight to the bar with the item's index, so no menu has to open and be answered.
    Bar().SendMessage(WM_LINKBAR_ACTIVATE_ITEM, static_cast<WPARAM>(hidden), 0);
    ASSERT_EQ(Navigations().size(), 1u);
    EXPECT_EQ(Navigations()[0], expected);

    // The handle stays right of the fixed items and 30 pixels off the right edge.
    UILinkItem* handle = Bar().GetItem(Bar().GetHandleIndex());
    const int minimum = static_cast<UILinkHandleItem*>(handle)->GetMinimumX();
    CRect grip;
    handle->GetWindowRect(&grip);
    const POINT start { grip.left + 8, grip.top + 10 };
    lum::user::InjectMouse(WM_MOUSEMOVE, start);
    lum::user::InjectMouse(WM_LBUTTONDOWN, start, MK_LBUTTON);
    // The bar is 330 wide and the drag starts inside it, so 400 to the left is past its left edge
    // and the handle has to stop at its minimum.
    lum::user::InjectMouse(WM_MOUSEMOVE, POINT { start.x - 400, start.y }, MK_LBUTTON);
    lum::user::PumpUntilIdle();
    EXPECT_EQ(Bar().GetHandlePosition(), minimum);
    // The button is still down from the first move: the same drag now swings to the other end, far
    // beyond the right edge, and stops at the right-hand limit.
    lum::user::InjectMouse(WM_MOUSEMOVE, POINT { start.x + 900, start.y }, MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, POINT { start.x + 900, start.y });
    lum::user::PumpUntilIdle();
    EXPECT_EQ(Bar().GetHandlePosition(), 330 - 20 - UILinkBar::kRightReserve);
}

} // namespace
