#include "browser/KeywordBarWnd.h"
#include "browser/KeywordChooserDlg.h"
#include "browser/KeywordDrops.h"

#include "BrowserTestSupport.h"
#include "afxapp.h"
#include "afxfile.h"
#include "afxole.h"
#include "env/PrivateMessages.h"
#include "photodb/DbManager.h"
#include "photodb/KeywordRecords.h"
#include "photodb/LinkRecords.h"
#include "photodb/PhotoRecords.h"
#include "photodb/RecordRef.h"
#include "render/ShellDropBlocks.h"
#include "render/WrapCoreFinderKeyword.h"
#include "resources/browser_dates_ids.h"
#include "resources/browser_ids.h"
#include "uikit/tests/DialogLayoutCheck.h"
#include "uikit/tests/MenuWalk.h"
#include "uikit/tests/UiTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using browsertest::RecordingFrame;

namespace {

// Every message box goes through the application: this one records the
// texts and answers as told.
class AnsweringApp : public CWinApp {
public:
    int DoMessageBox(LPCSTR prompt, UINT type, UINT) override
    {
        shown.emplace_back(prompt);
        return (type & MB_OKCANCEL) ? answer : IDOK;
    }
    std::vector<std::string> shown;
    int answer { IDOK };
};

// Keyword names of this process's own: the library is shared by the tests.
std::string Unique(const std::string& name) { return name + " " + std::to_string(getpid()); }

bool PhotoHasKeyword(const std::string& path, int keyword)
{
    RecordRef<GetPhotoData> record(new GetPhotoData(path.c_str(), nullptr));
    if (!DbManager::Instance()->Submit(record.Get(), nullptr, TRUE))
        return false;
    const PhotoData* data = record->GetResult();
    if (!data || !data->GetKeywords())
        return false;
    for (const PhotoKeywordEntry& entry : *data->GetKeywords())
        if (entry.KeywordID == keyword)
            return true;
    return false;
}

class KeywordTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DbManager* library = DbManager::Instance();
        m_travel = library->CreateKeyword(0, Unique("Travel").c_str());
        m_beach = library->CreateKeyword(m_travel, Unique("Beach").c_str());
        m_sand = library->CreateKeyword(m_beach, Unique("Sand").c_str());
        m_family = library->CreateKeyword(0, Unique("Family").c_str());
        m_kids = library->CreateKeyword(m_family, Unique("Kids").c_str());
        ASSERT_GT(m_sand, 0);
        ASSERT_GT(m_kids, 0);
        ASSERT_TRUE(m_frame.Make(320, 600));
        m_tree = std::make_unique<BrowserKeywordTree>();
        ASSERT_TRUE(m_tree->Create(CRect(0, 0, 320, 600), &m_frame, 1, TRUE));
        Load();
    }
    void TearDown() override
    {
        if (m_tree && m_tree->GetSafeHwnd())
            m_tree->DestroyWindow();
        m_tree.reset();
        lum::user::PumpUntilIdle();
        DbManager* library = DbManager::Instance();
        for (int id : { m_sand, m_beach, m_travel, m_kids, m_otherBeach, m_family })
            if (id > 0) {
                RecordRef<ADODBAccessor> gone(new DeleteKeywordListRecordByKeywordID(nullptr, id));
                library->Submit(gone.Get(), nullptr, TRUE);
            }
    }
    void Load()
    {
        if (!m_tree->IsLoading())
            m_tree->RequestKeywords();
        ASSERT_TRUE(browsertest::PumpUntil([&] { return !m_tree->IsLoading(); }));
        lum::user::PumpUntilIdle();
    }
    std::string Uri(std::initializer_list<int> ids) const
    {
        std::string uri = "KEY:/";
        for (int id : ids)
            uri += "/" + std::to_string(id);
        return uri;
    }
    // Two photos in `folder`, a.jpg and b.jpg: their paths.
    static std::vector<std::string> TwoPhotos(const TempDir& folder)
    {
        const std::vector<std::string> paths { folder / "a.jpg", folder / "b.jpg" };
        EXPECT_TRUE(browsertest::WriteJpeg(paths[0], 80, 60, 40));
        EXPECT_TRUE(browsertest::WriteJpeg(paths[1], 80, 60, 140));
        return paths;
    }
    // The chooser, shown as the browser shows it.
    static void OpenChooser(KeywordChooserDlg& dialog)
    {
        ASSERT_TRUE(dialog.Create(IDD_KEYWORD_CHOOSER, nullptr));
        dialog.ShowWindow(SW_SHOW);
    }
    // Clicks Kids in the open chooser's tree: true once its activation (200 ms
    // after the click) has enabled OK.
    bool ChooseKidsIn(KeywordChooserDlg& dialog) const
    {
        KeywordBarWnd* tree = dialog.GetKeywordTree();
        if (!tree || !browsertest::PumpUntil([&] { return !tree->IsLoading(); }))
            return false;
        tree->SelectByUri(Uri({ m_family, m_kids }).c_str());
        tree->RecalcLayout();
        lum::user::PumpUntilIdle();
        TreeWndItem* item = tree->FindById(m_kids);
        if (!item)
            return false;
        const CPoint scroll = tree->GetScrollPosition();
        browsertest::Click(tree->m_hWnd, POINT { item->Rect().left + 60 - scroll.x, item->Rect().top + 15 - scroll.y });
        CWnd* ok = dialog.GetDlgItem(IDOK);
        return ok && browsertest::PumpUntil([&] { return ok->IsWindowEnabled() != FALSE; }, 3000);
    }
    KeywordBarItem* Selected() const { return static_cast<KeywordBarItem*>(m_tree->GetSelectedItem()); }
    POINT LabelPoint(TreeWndItem* item) const
    {
        const CPoint scroll = m_tree->GetScrollPosition();
        return { item->Rect().left + 60 - scroll.x, item->Rect().top + 15 - scroll.y };
    }
    // A drag with the left button from `start` to `end` (screen points), as a
    // hand makes it: a small move to begin the drag, then to the end, a pixel
    // further, and the release there.
    static void Drag(POINT start, POINT end)
    {
        lum::user::InjectMouse(WM_MOUSEMOVE, start);
        lum::user::InjectMouse(WM_LBUTTONDOWN, start, MK_LBUTTON);
        lum::user::InjectMouse(WM_MOUSEMOVE, POINT { start.x, start.y + 8 }, MK_LBUTTON);
        lum::user::InjectMouse(WM_MOUSEMOVE, end, MK_LBUTTON);
        lum::user::InjectMouse(WM_MOUSEMOVE, POINT { end.x + 1, end.y }, MK_LBUTTON);
        lum::user::InjectMouse(WM_LBUTTONUP, POINT { end.x + 1, end.y });
        lum::user::PumpUntilIdle();
    }

    uitest::PrivateRegistry m_registry;
    RecordingFrame m_frame { WM_NAVIGATE_URI, WM_NAVIGATE_URI, true };
    std::unique_ptr<BrowserKeywordTree> m_tree;
    int m_travel { 0 }, m_beach { 0 }, m_sand { 0 }, m_family { 0 }, m_kids { 0 }, m_otherBeach { 0 };
};

TEST_F(KeywordTreeTest, ItemsCarryTheirLocationAndAClickNavigatesToIt)
{
    KeywordBarItem* sand = m_tree->FindById(m_sand);
    ASSERT_NE(sand, nullptr);
    EXPECT_EQ(std::string(sand->GetUri()), Uri({ m_travel, m_beach, m_sand }));
    EXPECT_EQ(std::string(sand->GetName()), Unique("Sand"));
    EXPECT_EQ(sand->GetDepth(), 2);
    ASSERT_TRUE(m_tree->SelectByUri(Uri({ m_travel, m_beach }).c_str()));
    m_tree->RecalcLayout();
    lum::user::PumpUntilIdle();
    browsertest::Click(m_tree->m_hWnd, LabelPoint(m_tree->FindById(m_beach)));
    ASSERT_TRUE(browsertest::PumpUntil([&] { return m_frame.Count(WM_NAVIGATE_URI) > 0; }, 3000));
    EXPECT_EQ(m_frame.Entries().back().text, Uri({ m_travel, m_beach }));
    EXPECT_TRUE(m_tree->FindById(m_sand)->IsBranch()) << "the chosen keyword's branch shows the photo icons";
    EXPECT_FALSE(m_tree->FindById(m_kids)->IsBranch());
    browsertest::SaveShot(m_frame.m_hWnd, "keyword-tree");
}

// A right click on a keyword opens its menu; what cannot apply to that
// keyword is greyed, and every entry keeps its text.
TEST_F(KeywordTreeTest, ItsMenuGreysWhatCannotApplyToTheKeyword)
{
    const struct {
        const char* what;
        std::initializer_list<int> path;
        std::vector<bool> greyed; // New, Rename, Delete
    } cases[] = {
        { "top", { m_travel }, { false, false, false } },
        { "deepest", { m_travel, m_beach, m_sand }, { true, false, false } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_tree->SelectByUri(Uri(c.path).c_str()));
        m_tree->RecalcLayout();
        lum::user::PumpUntilIdle();
        menuwalk::Look look;
        look.name = std::string("keyword menu, ") + c.what;
        RECT tree {};
        m_tree->GetWindowRect(&tree);
        {
            modalsteps::WhileModal modal(menuwalk::LookAtNextMenu(look, std::string("keyword-menu-") + c.what, tree));
            const POINT at = uitest::ToScreen(m_tree->m_hWnd, LabelPoint(m_tree->FindById(*(c.path.end() - 1))));
            lum::user::InjectMouse(WM_MOUSEMOVE, at);
            lum::user::InjectMouse(WM_RBUTTONDOWN, at, MK_RBUTTON);
            lum::user::InjectMouse(WM_RBUTTONUP, at);
            ASSERT_TRUE(browsertest::PumpUntil([] { return modalsteps::WhileModal::Done(); }, 10000));
        }
        EXPECT_TRUE(look.opened);
        EXPECT_TRUE(look.problems.empty()) << look.problems.front();
        ASSERT_EQ(look.items.size(), c.greyed.size());
        for (size_t i = 0; i < look.items.size(); ++i) {
            EXPECT_FALSE(look.items[i].second & FlatPopupMenu::kSeparator) << look.items[i].first;
            EXPECT_EQ((look.items[i].second & FlatPopupMenu::kGrayed) != 0, c.greyed[i]) << look.items[i].first;
        }
    }
}

TEST_F(KeywordTreeTest, ARebuildSelectsTheSameKeywordAgain)
{
    // A keyword that is gone selects its nearest existing ancestor.
    EXPECT_TRUE(m_tree->SelectByUri(Uri({ m_travel, m_beach, 999999 }).c_str()));
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected()->GetKeywordId(), m_beach);

    // After a change elsewhere the remembered location is selected again.
    m_tree->SendMessage(WM_PHOTO_INDEX_CHANGED, 0, 0);
    Load();
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected()->GetKeywordId(), m_beach);

    // Beach moves under Family in the library: the rebuild after the change
    // finds it by its name at its new place.
    DbManager* library = DbManager::Instance();
    RecordRef<ADODBAccessor> move(new UpdateKeywordListParentID(nullptr, m_beach, m_family));
    ASSERT_TRUE(library->Submit(move.Get(), nullptr, TRUE));
    RecordRef<ADODBAccessor> notice(new UpdateKeywordName(nullptr, m_kids, Unique("Kids").c_str()));
    ASSERT_TRUE(library->Submit(notice.Get(), nullptr, TRUE));
    m_tree->SendMessage(WM_DB_COMMAND_DONE, reinterpret_cast<WPARAM>("UpdateKeywordName"),
                        reinterpret_cast<LPARAM>(notice.Get()));
    Load();
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected()->GetKeywordId(), m_beach);
    EXPECT_EQ(std::string(Selected()->GetUri()), Uri({ m_family, m_beach }));
    EXPECT_EQ(m_tree->GetRememberedLocation(), Uri({ m_family, m_beach }));

    // Its own index change is the tree's own business.
    m_tree->SendMessage(WM_PHOTO_INDEX_CHANGED, reinterpret_cast<WPARAM>(m_tree->m_hWnd), 0);
    EXPECT_FALSE(m_tree->IsLoading());
}

TEST_F(KeywordTreeTest, ARebuildKeepsTheChosenKeywordAmongOthersOfItsName)
{
    // A second Beach under Family: the rebuild after a change elsewhere must
    // not take the one under Travel, nor lose the keyword when it is renamed.
    m_otherBeach = DbManager::Instance()->CreateKeyword(m_family, Unique("Beach").c_str());
    ASSERT_GT(m_otherBeach, 0);
    m_tree->Reload();
    Load();
    const auto changeElsewhere = [&](int keyword, const std::string& name) {
        RecordRef<ADODBAccessor> rename(new UpdateKeywordName(nullptr, keyword, name.c_str()));
        ASSERT_TRUE(DbManager::Instance()->Submit(rename.Get(), nullptr, TRUE));
        m_tree->SendMessage(WM_DB_COMMAND_DONE, reinterpret_cast<WPARAM>("UpdateKeywordName"),
                            reinterpret_cast<LPARAM>(rename.Get()));
        Load();
    };
    const struct {
        int parent, keyword;
        std::string newName;
    } cases[] = {
        { m_family, m_otherBeach, Unique("Beach") },
        { m_travel, m_beach, Unique("Beach") },
        { m_family, m_otherBeach, Unique("Shore") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newName + " " + std::to_string(c.keyword));
        ASSERT_TRUE(m_tree->SelectByUri(Uri({ c.parent, c.keyword }).c_str()));
        // The change is made to a keyword this tree does not show as chosen.
        changeElsewhere(m_kids, Unique("Kids"));
        ASSERT_NE(Selected(), nullptr);
        EXPECT_EQ(Selected()->GetKeywordId(), c.keyword);
        // A rename of the chosen keyword itself keeps it chosen too.
        changeElsewhere(c.keyword, c.newName);
        ASSERT_NE(Selected(), nullptr);
        EXPECT_EQ(Selected()->GetKeywordId(), c.keyword);
        EXPECT_EQ(std::string(Selected()->GetName()), c.newName);
        EXPECT_EQ(m_tree->GetRememberedLocation(), Uri({ c.parent, c.keyword }));
    }
}

TEST_F(KeywordTreeTest, TwoTreesLoadingAtOnceEachTakeTheirOwnTable)
{
    // The keyword chooser's tree asks for the table while the browser's does;
    // each hears of both tables, and the browser's lets go of its own first.
    KeywordBarWnd other;
    ASSERT_TRUE(other.Create(CRect(0, 0, 200, 300), &m_frame, 2, FALSE));
    m_tree->Reload();
    other.RequestKeywords();
    ASSERT_TRUE(m_tree->IsLoading() && other.IsLoading());
    ASSERT_TRUE(browsertest::PumpUntil([&] { return !m_tree->IsLoading() && !other.IsLoading(); }));
    lum::user::PumpUntilIdle();
    for (KeywordBarWnd* tree : { static_cast<KeywordBarWnd*>(m_tree.get()), &other }) {
        EXPECT_NE(tree->FindById(m_sand), nullptr);
        EXPECT_NE(tree->FindById(m_kids), nullptr);
    }
    EXPECT_EQ(other.GetAllPhotosItem(), nullptr) << "each tree built from its own table, with its own options";

    // A waiting tree does not look into a record it did not ask for: its
    // owner may have let it go (here, memory that cannot be read).
    browsertest::GoneRecord gone;
    ASSERT_TRUE(gone.Made());
    m_tree->Reload();
    ASSERT_TRUE(m_tree->IsLoading());
    for (const char* name : { "GetKeywordTableAll", "CreateKeywordRecord", "UpdateKeywordName" })
        m_tree->SendMessage(WM_DB_COMMAND_DONE, reinterpret_cast<WPARAM>(name), gone.Notice());
    Load();
    EXPECT_NE(m_tree->FindById(m_sand), nullptr);
    other.DestroyWindow();
}

TEST_F(KeywordTreeTest, MovesKeepEveryKeywordWithinThreeLevels)
{
    KeywordBarItem* beach = m_tree->FindById(m_beach); // has a child
    KeywordBarItem* kids = m_tree->FindById(m_kids);   // second level
    KeywordBarItem* family = m_tree->FindById(m_family);
    KeywordBarItem* sand = m_tree->FindById(m_sand);
    EXPECT_FALSE(m_tree->CheckMoveTarget(beach, kids, TreeWndItem::kPartInside)) << "Sand would sit on a fourth level";
    EXPECT_FALSE(m_tree->CheckMoveTarget(m_tree->FindById(m_travel), sand, TreeWndItem::kPartInside))
        << "into its own subtree";
    EXPECT_TRUE(m_tree->CheckMoveTarget(beach, family, TreeWndItem::kPartInside));
    EXPECT_TRUE(m_tree->CheckMoveTarget(sand, kids, TreeWndItem::kPartInside));
    EXPECT_FALSE(m_tree->CheckMoveTarget(sand, beach, TreeWndItem::kPartInside)) << "already its parent";
    if (m_tree->GetAllPhotosItem()) {
        EXPECT_FALSE(m_tree->CheckMoveTarget(sand, m_tree->GetAllPhotosItem(), TreeWndItem::kPartBelow));
    }

    // Above the first top-level keyword: it becomes the first, with order 1.
    auto* first = static_cast<KeywordBarItem*>(m_tree->GetItems().front().get());
    ASSERT_NE(first, beach);
    ASSERT_TRUE(m_tree->MoveKeyword(beach, first, TreeWndItem::kPartAbove));
    EXPECT_EQ(m_tree->GetItems().front().get(), beach);
    EXPECT_EQ(std::string(beach->GetUri()), "KEY://0/" + std::to_string(m_beach));
    RecordRef<ADODBAccessor> order(new GetKeywordUIOrder(nullptr, nullptr, m_beach));
    ASSERT_TRUE(DbManager::Instance()->Submit(order.Get(), nullptr, TRUE));
    EXPECT_EQ(order->GetResult(), 1);
    EXPECT_EQ(m_frame.Entries().back().text, "KEY://0/" + std::to_string(m_beach)) << "and it is shown";
}

TEST_F(KeywordTreeTest, AKeywordDraggedOntoAnotherMovesUnderIt)
{
    ASSERT_TRUE(m_tree->SelectByUri(Uri({ m_travel, m_beach, m_sand }).c_str()));
    m_tree->ExpandItem(m_tree->FindById(m_family), FALSE, FALSE, TRUE);
    m_tree->RecalcLayout();
    lum::user::PumpUntilIdle();
    const POINT start = browsertest::ToScreen(m_tree->m_hWnd, LabelPoint(m_tree->FindById(m_sand)));
    const POINT target = browsertest::ToScreen(m_tree->m_hWnd, LabelPoint(m_tree->FindById(m_kids)));
    Drag(start, target);
    // The library has the new parent: the tree, read again after the change,
    // shows Sand under Kids, chosen.
    Load();
    KeywordBarItem* sand = m_tree->FindById(m_sand);
    ASSERT_NE(sand, nullptr);
    ASSERT_NE(sand->GetParent(), nullptr);
    EXPECT_EQ(static_cast<KeywordBarItem*>(sand->GetParent())->GetKeywordId(), m_kids);
    EXPECT_EQ(std::string(sand->GetUri()), Uri({ m_family, m_kids, m_sand }));
    EXPECT_EQ(Selected(), sand);
    ASSERT_GT(m_frame.Count(WM_NAVIGATE_URI), 0);
    EXPECT_EQ(m_frame.Entries().back().text, "KEY://" + std::to_string(m_kids) + "/" + std::to_string(m_sand))
        << "the moved keyword is shown at once";
    browsertest::SaveShot(m_frame.m_hWnd, "keyword-tree-moved");
}

// Put beside a second-level keyword, Travel with Beach and Sand below it
// would leave Sand on a fourth level, which no tree shows with a picture and
// which deleting Travel's new parent leaves behind, photo links and all. The
// drop is refused; a keyword without children may go there.
TEST_F(KeywordTreeTest, AKeywordIsNotPutBesideAnotherWhereItsSubKeywordsWouldEndTooDeep)
{
    m_tree->ExpandItem(m_tree->FindById(m_family), FALSE, FALSE, TRUE);
    m_tree->RecalcLayout();
    lum::user::PumpUntilIdle();
    auto dragTo = [&](int dragged, int target) {
        const POINT start = browsertest::ToScreen(m_tree->m_hWnd, LabelPoint(m_tree->FindById(dragged)));
        KeywordBarItem* onto = m_tree->FindById(target);
        const CPoint scroll = m_tree->GetScrollPosition();
        // The top edge of the target: before it, not into it.
        const POINT edge = browsertest::ToScreen(
            m_tree->m_hWnd, POINT { onto->Rect().left + 60 - scroll.x, onto->Rect().top + 2 - scroll.y });
        Drag(start, edge);
        Load();
    };
    auto parentOf = [&](int keyword) {
        const TreeWndItem* parent = m_tree->FindById(keyword)->GetParent();
        return parent ? static_cast<const KeywordBarItem*>(parent)->GetKeywordId() : 0;
    };

    dragTo(m_travel, m_kids);
    ASSERT_NE(m_tree->FindById(m_travel), nullptr);
    EXPECT_EQ(parentOf(m_travel), 0) << "Travel stays a top keyword";
    EXPECT_EQ(std::string(m_tree->FindById(m_sand)->GetUri()), Uri({ m_travel, m_beach, m_sand }));
    EXPECT_EQ(m_frame.Count(WM_NAVIGATE_URI), 0) << "nothing moved, nothing shown";

    // Beach with Sand may stand beside Kids: Sand ends on the third level.
    m_tree->ExpandItem(m_tree->FindById(m_family), FALSE, FALSE, TRUE);
    m_tree->RecalcLayout();
    lum::user::PumpUntilIdle();
    ASSERT_TRUE(m_tree->SelectByUri(Uri({ m_travel, m_beach }).c_str()));
    m_tree->RecalcLayout();
    lum::user::PumpUntilIdle();
    dragTo(m_beach, m_kids);
    EXPECT_EQ(parentOf(m_beach), m_family);
    EXPECT_EQ(std::string(m_tree->FindById(m_sand)->GetUri()), Uri({ m_family, m_beach, m_sand }));
}

// After each drop the tree shows what the library keeps: a second tree,
// read afresh from the library as at the next start, shows this test's
// keywords at the same places in the same order. A top keyword dropped just
// above its own next sibling would stay where it is: that drop is refused,
// as it is for a sub-keyword, and nothing is shown anew.
TEST_F(KeywordTreeTest, EveryDropShowsWhatTheLibraryKeepsAndOneThatMovesNothingIsRefused)
{
    const std::vector<std::string> ours { Unique("Travel"), Unique("Beach"), Unique("Sand"), Unique("Family"),
                                          Unique("Kids") };
    // This test's keywords in the order shown, each with its level.
    auto shown = [&](const KeywordBarWnd& tree) {
        std::vector<std::string> lines;
        std::vector<std::pair<const TreeWndItem*, int>> stack;
        for (auto at = tree.GetItems().rbegin(); at != tree.GetItems().rend(); ++at)
            stack.emplace_back(at->get(), 0);
        while (!stack.empty()) {
            const auto [item, level] = stack.back();
            stack.pop_back();
            const std::string name = static_cast<const KeywordBarItem*>(item)->GetName().GetString();
            if (std::find(ours.begin(), ours.end(), name) != ours.end())
                lines.push_back(std::to_string(level) + " " + name);
            if (const TreeWndItem::ChildList* children = item->GetChildren())
                for (auto at = children->rbegin(); at != children->rend(); ++at)
                    stack.emplace_back(at->get(), level + 1);
        }
        return lines;
    };
    auto stored = [&] {
        BrowserKeywordTree fresh;
        EXPECT_TRUE(fresh.Create(CRect(0, 0, 320, 600), &m_frame, 2, TRUE));
        fresh.RequestKeywords();
        EXPECT_TRUE(browsertest::PumpUntil([&] { return !fresh.IsLoading(); }));
        std::vector<std::string> lines = shown(fresh);
        fresh.DestroyWindow();
        return lines;
    };
    enum Where { Above, Into, Below };
    auto drop = [&](int dragged, int target, Where where) {
        for (int open : { m_travel, m_beach, m_family })
            if (KeywordBarItem* item = m_tree->FindById(open))
                m_tree->ExpandItem(item, FALSE, FALSE, TRUE);
        m_tree->RecalcLayout();
        lum::user::PumpUntilIdle();
        KeywordBarItem* onto = m_tree->FindById(target);
        m_tree->EnsureRectVisible(&onto->Rect());
        lum::user::PumpUntilIdle();
        const POINT start = browsertest::ToScreen(m_tree->m_hWnd, LabelPoint(m_tree->FindById(dragged)));
        const CPoint scroll = m_tree->GetScrollPosition();
        const RECT r = onto->Rect();
        const int y = where == Above ? r.top + 2 : where == Below ? r.bottom - 2 : (r.top + r.bottom) / 2;
        const POINT end = browsertest::ToScreen(m_tree->m_hWnd, POINT { r.left + 60 - scroll.x, y - scroll.y });
        Drag(start, end);
    };

    // Travel just above the top keyword that follows it.
    const TreeWndItem::ChildList& tops = m_tree->GetItems();
    auto travelAt = std::find_if(tops.begin(), tops.end(), [&](const auto& top) {
        return static_cast<KeywordBarItem*>(top.get())->GetKeywordId() == m_travel;
    });
    ASSERT_NE(travelAt, tops.end());
    ASSERT_NE(std::next(travelAt), tops.end());
    const int following = static_cast<KeywordBarItem*>(std::next(travelAt)->get())->GetKeywordId();
    const std::vector<std::string> before = shown(*m_tree);
    drop(m_travel, following, Above);
    EXPECT_EQ(m_frame.Count(WM_NAVIGATE_URI), 0) << "nothing moved, nothing shown";
    EXPECT_EQ(shown(*m_tree), before);
    EXPECT_EQ(stored(), before);

    // Moves that change something: the tree read again from the library, and
    // a fresh one as at the next start, show each as it was dropped.
    auto line = [&](int level, const char* name) { return std::to_string(level) + " " + Unique(name); };
    const struct {
        const char* name;
        int dragged, target;
        Where where;
        std::vector<std::string> expected;
    } moves[] = {
        { "Family above Travel", m_family, m_travel, Above,
          { line(0, "Family"), line(1, "Kids"), line(0, "Travel"), line(1, "Beach"), line(2, "Sand") } },
        { "Kids below Beach", m_kids, m_beach, Below,
          { line(0, "Family"), line(0, "Travel"), line(1, "Beach"), line(2, "Sand"), line(1, "Kids") } },
        { "Sand into Kids", m_sand, m_kids, Into,
          { line(0, "Family"), line(0, "Travel"), line(1, "Beach"), line(1, "Kids"), line(2, "Sand") } },
        { "Beach below Kids", m_beach, m_kids, Below,
          { line(0, "Family"), line(0, "Travel"), line(1, "Kids"), line(2, "Sand"), line(1, "Beach") } },
        { "Travel above Family", m_travel, m_family, Above,
          { line(0, "Travel"), line(1, "Kids"), line(2, "Sand"), line(1, "Beach"), line(0, "Family") } },
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.name);
        const int navigations = m_frame.Count(WM_NAVIGATE_URI);
        drop(move.dragged, move.target, move.where);
        EXPECT_EQ(m_frame.Count(WM_NAVIGATE_URI), navigations + 1) << "moved and shown";
        Load();
        EXPECT_EQ(shown(*m_tree), move.expected);
        EXPECT_EQ(stored(), move.expected);
    }
    browsertest::SaveShot(m_frame.m_hWnd, "keyword-tree-drops");
}

TEST_F(KeywordTreeTest, DroppedPhotosGetTheKeyword)
{
    TempDir folder("keyword-drop");
    const std::vector<std::string> photos = TwoPhotos(folder);
    const std::string &a = photos[0], &b = photos[1], text = folder / "notes.txt";
    FILE* notes = std::fopen(text.c_str(), "w");
    ASSERT_NE(notes, nullptr);
    std::fputs("not a photo", notes);
    std::fclose(notes);

    browsertest::DroppedFiles dropped({ a, b, text });
    COleDataObject& data = dropped.data;

    AnsweringApp app;
    ASSERT_TRUE(m_tree->SelectByUri(Uri({ m_family, m_kids }).c_str())); // opens Family
    const POINT kids = LabelPoint(m_tree->FindById(m_kids));
    EXPECT_EQ(m_tree->OnDragEnter(&data, 0, kids.x, kids.y), DROPEFFECT_COPY);
    EXPECT_EQ(m_tree->OnDragOver(&data, 0, kids.x, kids.y), DROPEFFECT_COPY);
    if (KeywordBarItem* all = m_tree->GetAllPhotosItem()) {
        const POINT allPoint = LabelPoint(all);
        EXPECT_EQ(m_tree->OnDragOver(&data, 0, allPoint.x, allPoint.y), DROPEFFECT_NONE);
    }
    EXPECT_TRUE(m_tree->OnDrop(&data, DROPEFFECT_COPY, kids.x, kids.y));
    EXPECT_TRUE(PhotoHasKeyword(a, m_kids));
    EXPECT_TRUE(PhotoHasKeyword(b, m_kids));
    // The question, the confirmation and the note of the skipped file.
    ASSERT_EQ(app.shown.size(), 3u);
    EXPECT_NE(app.shown[0].find(Unique("Kids")), std::string::npos);
}

// A photo of the library dropped on a keyword while the library cannot be
// written (a full disk here: the process may write no file beyond a few
// bytes): the user is told that the keyword was not given, not that the photo
// is missing from the library, and no success follows.
TEST_F(KeywordTreeTest, AKeywordTheLibraryCannotStoreIsToldAsSuch)
{
    TempDir folder("keyword-drop-full");
    const std::string photo = folder / "d.jpg";
    ASSERT_TRUE(browsertest::WriteJpeg(photo, 80, 60, 70));
    ASSERT_TRUE(DbManager::Instance()->AddPhotoFile(photo.c_str()));
    ASSERT_GT(DbManager::Instance()->GetPhotoID(photo.c_str(), TRUE), 0);
    browsertest::DroppedFiles dropped({ photo });
    COleDataObject& data = dropped.data;

    AnsweringApp app;
    ASSERT_TRUE(m_tree->SelectByUri(Uri({ m_family, m_kids }).c_str()));
    const POINT kids = LabelPoint(m_tree->FindById(m_kids));
    ASSERT_EQ(m_tree->OnDragEnter(&data, 0, kids.x, kids.y), DROPEFFECT_COPY);
    {
        rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit tiny { 64, old.rlim_max };
        ::setrlimit(RLIMIT_FSIZE, &tiny);
        m_tree->OnDrop(&data, DROPEFFECT_COPY, kids.x, kids.y);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    EXPECT_FALSE(PhotoHasKeyword(photo, m_kids));
    ASSERT_EQ(app.shown.size(), 2u) << "the question and the failure";
    EXPECT_NE(app.shown[1].find("could not be given"), std::string::npos) << app.shown[1];
    EXPECT_NE(app.shown[1].find(photo), std::string::npos) << app.shown[1];
    EXPECT_EQ(app.shown[1].find("not in the library"), std::string::npos) << app.shown[1];
}

TEST_F(KeywordTreeTest, PhotosDroppedOnAKeywordLocationGetTheKeywordOnceTheUserAgrees)
{
    TempDir folder("keyword-location-drop");
    const std::string photo = folder / "c.jpg";
    ASSERT_TRUE(browsertest::WriteJpeg(photo, 80, 60, 90));
    browsertest::DroppedFiles dropped({ photo });
    COleDataObject& data = dropped.data;

    AnsweringApp app;
    InstallKeywordDrops();
    WrapCoreFinderKeyword location(("KEY://" + std::to_string(m_family) + "/" + std::to_string(m_kids)).c_str());
    app.answer = IDCANCEL;
    int handled = -1;
    EXPECT_EQ(location.Drop(&data, DROPEFFECT_COPY, DROPEFFECT_COPY, 3, 3, &handled), 0);
    EXPECT_EQ(handled, 0);
    ASSERT_EQ(app.shown.size(), 1u);
    EXPECT_NE(app.shown[0].find("c.jpg"), std::string::npos) << app.shown[0];
    EXPECT_NE(app.shown[0].find(Unique("Kids")), std::string::npos) << app.shown[0];
    EXPECT_FALSE(PhotoHasKeyword(photo, m_kids)) << "cancelled";

    app.answer = IDOK;
    location.Drop(&data, DROPEFFECT_COPY, DROPEFFECT_COPY, 3, 3, nullptr);
    RemoveKeywordDrops();
    EXPECT_TRUE(PhotoHasKeyword(photo, m_kids));
    EXPECT_EQ(app.shown.size(), 2u) << "no failure to report";
}

TEST_F(KeywordTreeTest, ADroppedFolderBecomesANumberedSubKeyword)
{
    // A keyword named like the folder exists (names are unique in the library).
    const std::string trip = Unique("Trip");
    const int existing = DbManager::Instance()->CreateKeyword(m_family, trip.c_str());
    ASSERT_GT(existing, 0);
    EXPECT_EQ(BrowserKeywordTree::FindFolderKeywordName(Unique("Family"), trip), trip + " (0)");
    EXPECT_EQ(BrowserKeywordTree::FindFolderKeywordName(Unique("Travel"), Unique("Fresh")), Unique("Fresh"));

    TempDir parent("keyword-folder");
    const std::string folder = parent / trip;
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_TRUE(browsertest::WriteJpeg(folder + "/c.jpg", 80, 60, 90));
    m_tree->SendMessage(WM_PHOTO_INDEX_CHANGED, 0, 0);
    Load();
    AnsweringApp app;
    ASSERT_TRUE(m_tree->DropFiles({ folder }, LabelPoint(m_tree->FindById(m_family))));
    ASSERT_GE(app.shown.size(), 1u);
    EXPECT_NE(app.shown[0].find(trip + " (0)"), std::string::npos) << app.shown[0];
    const int made = DbManager::Instance()->GetKeywordID((trip + " (0)").c_str(), TRUE);
    ASSERT_GT(made, 0);
    EXPECT_TRUE(PhotoHasKeyword(folder + "/c.jpg", made));
    for (int id : { made, existing }) {
        RecordRef<ADODBAccessor> gone(new DeleteKeywordListRecordByKeywordID(nullptr, id));
        DbManager::Instance()->Submit(gone.Get(), nullptr, TRUE);
    }
}

TEST_F(KeywordTreeTest, TheChooserGivesTheKeywordToThePhotosItCan)
{
    TempDir folder("keyword-chooser");
    const std::vector<std::string> paths = TwoPhotos(folder);
    const std::string &a = paths[0], &b = paths[1];
    std::string error;
    ASSERT_TRUE(DbManager::Instance()->AddKeywordToPhoto(a.c_str(), m_kids, error)) << error;

    AnsweringApp app;
    KeywordChooserDlg dialog(&paths);
    ASSERT_NO_FATAL_FAILURE(OpenChooser(dialog));
    KeywordBarWnd* tree = dialog.GetKeywordTree();
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return !tree->IsLoading(); }));
    EXPECT_EQ(tree->GetAllPhotosItem(), nullptr) << "the chooser shows no all-photos keyword";
    CWnd* ok = dialog.GetDlgItem(IDOK);
    ASSERT_NE(ok, nullptr);
    EXPECT_FALSE(ok->IsWindowEnabled()) << "nothing chosen yet";
    ASSERT_TRUE(ChooseKidsIn(dialog));
    browsertest::SaveShot(dialog.m_hWnd, "keyword-chooser");
    EXPECT_EQ(dialogcheck::Problems(dialog.m_hWnd), "");
    EXPECT_EQ(dialog.GetChosenUri(), Uri({ m_family, m_kids }));
    dialog.SendMessage(WM_COMMAND, IDOK, 0);
    lum::user::PumpUntilIdle();
    // One box for the photo that had the keyword already, then the confirmation.
    ASSERT_EQ(app.shown.size(), 2u);
    EXPECT_NE(app.shown[1].find(Unique("Kids")), std::string::npos);
    EXPECT_TRUE(PhotoHasKeyword(b, m_kids));
    if (dialog.m_hWnd)
        dialog.DestroyWindow();
}

// Another program renames one of the photos while the chooser is open: that
// photo is named to the user and keeps no keyword on its old row; the other
// gets it, and only then is the keyword reported as given.
TEST_F(KeywordTreeTest, TheChooserGivesNoKeywordToAPhotoAnotherProgramRenamed)
{
    TempDir folder("keyword-chooser-renamed");
    const std::vector<std::string> paths = TwoPhotos(folder);
    const std::string &a = paths[0], &b = paths[1];
    ASSERT_TRUE(DbManager::Instance()->AddPhotoFile(a.c_str()));
    ASSERT_TRUE(DbManager::Instance()->AddPhotoFile(b.c_str()));

    AnsweringApp app;
    KeywordChooserDlg dialog(&paths);
    ASSERT_NO_FATAL_FAILURE(OpenChooser(dialog));
    ASSERT_TRUE(ChooseKidsIn(dialog));
    CWnd* ok = dialog.GetDlgItem(IDOK);

    ASSERT_EQ(::rename(a.c_str(), (folder / "renamed.jpg").c_str()), 0) << "another program renames the photo";
    browsertest::Click(ok->m_hWnd, POINT { 10, 8 });
    lum::user::PumpUntilIdle();
    ASSERT_EQ(app.shown.size(), 2u) << "the renamed photo, then the keyword given to the other";
    EXPECT_NE(app.shown[0].find(a), std::string::npos) << app.shown[0];
    EXPECT_NE(app.shown[0].find("no longer there"), std::string::npos) << app.shown[0];
    EXPECT_NE(app.shown[1].find(Unique("Kids")), std::string::npos) << app.shown[1];
    EXPECT_FALSE(PhotoHasKeyword(a, m_kids)) << "nothing stored on the vanished row";
    EXPECT_TRUE(PhotoHasKeyword(b, m_kids));
    if (dialog.m_hWnd)
        dialog.DestroyWindow();
}

// Another program deletes the chosen keyword while the chooser is open: OK
// links no photo to the keyword that is gone (a link to nothing, and a
// confirmation naming no keyword) and says so once; the dialog stays open
// with OK disabled until another keyword is chosen.
TEST_F(KeywordTreeTest, TheChooserGivesNoKeywordAnotherProgramDeleted)
{
    TempDir folder("keyword-chooser-deleted");
    const std::vector<std::string> paths = TwoPhotos(folder);

    AnsweringApp app;
    KeywordChooserDlg dialog(&paths);
    ASSERT_NO_FATAL_FAILURE(OpenChooser(dialog));
    ASSERT_TRUE(ChooseKidsIn(dialog));
    CWnd* ok = dialog.GetDlgItem(IDOK);
    KeywordBarWnd* tree = dialog.GetKeywordTree();

    {
        // Another program of the suite deletes the keyword.
        RecordRef<ADODBAccessor> gone(new DeleteKeywordListRecordByKeywordID(nullptr, m_kids));
        ASSERT_TRUE(DbManager::Instance()->Submit(gone.Get(), nullptr, TRUE));
    }
    browsertest::Click(ok->m_hWnd, POINT { 10, 8 });
    lum::user::PumpUntilIdle();
    ASSERT_EQ(app.shown.size(), 1u) << "one message, no confirmation";
    EXPECT_NE(app.shown[0].find("no longer"), std::string::npos) << app.shown[0];
    RecordRef<GetPhotoListByKeyword> links(new GetPhotoListByKeyword(nullptr, nullptr, m_kids));
    ASSERT_TRUE(DbManager::Instance()->Submit(links.Get(), nullptr, TRUE));
    EXPECT_TRUE(!links->GetPhotoIDs() || links->GetPhotoIDs()->empty()) << "no photo linked to the deleted keyword";
    ASSERT_NE(dialog.m_hWnd, nullptr) << "the dialog stays open";
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_FALSE(ok->IsWindowEnabled()) << "the keyword that is gone can be chosen no more";
    ASSERT_TRUE(browsertest::PumpUntil([&] { return !tree->IsLoading(); }));
    EXPECT_EQ(tree->FindById(m_kids), nullptr) << "the tree shows the keywords as they are now";
    browsertest::SaveShot(dialog.m_hWnd, "keyword-chooser-deleted");
    if (dialog.m_hWnd)
        dialog.DestroyWindow();
}

TEST_F(KeywordTreeTest, TheKeywordWindowHandsItsClicksToItsParent)
{
    RecordingFrame frame(WM_COMMAND, WM_COMMAND);
    ASSERT_TRUE(frame.Make(400, 60));
    KeywordWnd window;
    ASSERT_TRUE(window.Create(CRect(0, 0, 400, 49), &frame, 0));
    ASSERT_NE(window.GetNewButtonWindow(), nullptr);
    ASSERT_NE(window.GetDeleteButtonWindow(), nullptr);
    lum::user::PumpUntilIdle();
    browsertest::Click(window.GetNewButtonWindow(), POINT { 30, 16 });
    ASSERT_TRUE(browsertest::PumpUntil([&] { return frame.Count(WM_COMMAND) > 0; }, 2000));
    EXPECT_EQ(frame.Entries().back().wParam, 0u);
    EXPECT_EQ(reinterpret_cast<HWND>(frame.Entries().back().lParam), window.GetNewButtonWindow());
    window.EnableDeleteButton(FALSE);
    browsertest::SaveShot(frame.m_hWnd, "keyword-window");
    window.DestroyWindow();
}

} // namespace
