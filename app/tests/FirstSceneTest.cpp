// The scene a start opens, and the scene a handed-over line opens, with every
// scene of the table in place (test scenes).
#include "AppTestSupport.h"

#include "uikit/tests/UiTest.h"

#include "app/LumarchiveApp.h"
#include "app/MainFrame.h"
#include "app/SecondStart.h"
#include "appframe/LumarchiveSceneManager.h"
#include "appshared/ApplicationStack.h"
#include "import/ui/ImportSettingsDlg.h"
#include "uikit/tests/ModalSteps.h"

#include "env/PrivateMessages.h"
#include "env/RegKey.h"

#include <filesystem>
#include <utility>
#include <vector>

namespace {

int g_autoImports = 0;
// The locations the scenes were told to go to (WM_NAVIGATE_URI).
std::vector<std::string> g_navigations;

class RecordingScene : public SceneWnd {
protected:
    afx_msg LRESULT OnStartAutoImport(WPARAM, LPARAM)
    {
        ++g_autoImports;
        return 0;
    }
    afx_msg LRESULT OnNavigateUri(WPARAM wParam, LPARAM)
    {
        g_navigations.emplace_back(wParam ? reinterpret_cast<const char*>(wParam) : "(none)");
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RecordingScene, SceneWnd)
    ON_MESSAGE(WM_START_AUTO_IMPORT, OnStartAutoImport)
    ON_MESSAGE(WM_NAVIGATE_URI, OnNavigateUri)
END_MESSAGE_MAP()

class PlainScene : public SceneInterface {
public:
    SceneWnd* Create(CWnd** parent) override { return MakeWindow<RecordingScene>(parent, 128); }
};

std::unique_ptr<SceneInterface> MakePlainScene() { return std::make_unique<PlainScene>(); }

template <size_t... Rows>
CLumarchiveSceneManager::ControllerFactories Everywhere(std::index_sequence<Rows...>)
{
    return { ((void)Rows, &MakePlainScene)... };
}

class AppWithScenes : public CLumarchiveApp {
public:
    explicit AppWithScenes(const std::vector<std::string>& arguments)
    {
        for (const std::string& argument : arguments)
            m_arguments.Add(argument.c_str());
    }
    int DoMessageBox(LPCSTR prompt, UINT, UINT) override
    {
        boxes.emplace_back(prompt);
        return IDOK;
    }
    std::vector<std::string> boxes;

protected:
    void InstallScenes() override
    {
        CLumarchiveSceneManager::SetControllerFactories(Everywhere(std::make_index_sequence<scenes::kRowCount>()));
    }
};

class FirstScene : public ::testing::Test {
protected:
    // Starts with the arguments; the current group and scene ("" when none).
    std::string Start(const std::vector<std::string>& arguments)
    {
        m_app = std::make_unique<AppWithScenes>(arguments);
        if (!m_app->InitInstance())
            return "(refused)";
        uitest::Pump();
        return Current();
    }
    static std::string Current()
    {
        CLumarchiveSceneManager* manager = CLumarchiveSceneManager::Existing();
        const char* scene = manager ? manager->GetCurrentScene() : nullptr;
        return manager ? std::string(manager->GetCurrentGroup()) + "/" + (scene ? scene : "") : "(none)";
    }
    void TearDown() override
    {
        if (m_app) {
            if (m_app->m_pMainWnd)
                m_app->m_pMainWnd->PostMessage(WM_CLOSE);
            EXPECT_EQ(m_app->Run(), 0);
        }
        m_app.reset();
        g_autoImports = 0;
        g_navigations.clear();
    }
    uitest::PrivateRegistry m_registry;
    std::unique_ptr<AppWithScenes> m_app;
};

TEST_F(FirstScene, TableOfStarts)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* scene;
    };
    const Case cases[] = {
        { {}, "BROWSE/BROWSE_FILES" },
        { { "-s", "ACQUISITION" }, "ACQUISITION/SELECT_DEVICE" },
        { { "-s", "acquisition" }, "ACQUISITION/SELECT_DEVICE" },
        { { "-S", "Acquisition" }, "ACQUISITION/SELECT_DEVICE" },
        { { "-s", "PRINTPHOTO" }, "BROWSE/BROWSE_FILES" },
        { { "-s" }, "BROWSE/BROWSE_FILES" },
        { { "-c", "album" }, "BROWSE/BROWSE_FILES" },
        { { "-filelist", "/tmp/list.txt" }, "BROWSE/BROWSE_FILES" },
        { { "photo.jpg" }, "BROWSE/BROWSE_FILES" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Start(c.arguments), c.scene) << (c.arguments.empty() ? "" : c.arguments.back());
        TearDown();
    }
}

// An AutoPlay start asks the import options (unless the user chose not to see
// them on their own again); Cancel opens the browser without an import, OK
// imports as the options say: on its own from the browser, or through the
// import scenes.
TEST_F(FirstScene, AnAutoPlayStartAsksTheOptionsThenImportsAsTheySay)
{
    const struct {
        const char* name;
        bool suppressed;
        bool automatic; // the stored choice
        int button;     // the options' answer; 0: not shown
        const char* scene;
        int autoImports;
    } cases[] = {
        { "OK", false, true, IDOK, "BROWSE/BROWSE_FILES", 1 },
        { "cancelled", false, true, IDCANCEL, "BROWSE/BROWSE_FILES", 0 },
        { "through the wizard", false, false, IDOK, "ACQUISITION/SELECT_DEVICE", 0 },
        { "not asked", true, true, 0, "BROWSE/BROWSE_FILES", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegKey(RegKey::UserProgramVersion, ImportSettingsDlg::kSettingsKey)
            .SetDWORD(ImportSettingsDlg::kSuppressValue, c.suppressed ? 1 : 0);
        ASSERT_TRUE(RegKey(RegKey::UserProgramVersion, "Settings\\GlobalValues")
                        .SetString("Import Mode Auto", c.automatic ? "true" : "false"));
        bool asked = false;
        bool hidden = false;
        modalsteps::WhileModal steps({ modalsteps::InDialog("Import Options", [&](HWND dialog) {
            asked = true;
            hidden = !AfxGetMainWnd()->IsWindowVisible() || AfxGetMainWnd()->IsIconic();
            apptest::ClickDialogItem(dialog, c.button);
        }) });
        EXPECT_EQ(Start({ "-AutoPlay", "/media/card" }), c.scene);
        EXPECT_EQ(asked, c.button != 0);
        if (asked) {
            EXPECT_TRUE(hidden) << "the main window is restored only after the options";
        }
        EXPECT_EQ(g_autoImports, c.autoImports);
        EXPECT_TRUE(m_app->m_pMainWnd->IsWindowVisible());
        EXPECT_FALSE(m_app->m_pMainWnd->IsIconic());
        TearDown();
    }
}

TEST_F(FirstScene, AHandedOverLineSwitchesTheRunningProgram)
{
    EXPECT_EQ(Start({}), "BROWSE/BROWSE_FILES");
    LumarchiveCommandLineInfo line;
    line.m_s = { TRUE, "ACQUISITION" };
    ASSERT_TRUE(second_start::WriteHandOff(line, second_start::HandOffPath(0x72000001)));
    EXPECT_EQ(m_app->m_pMainWnd->SendMessage(WM_SECOND_INSTANCE_ARGS, 0, 0x72000001), TRUE);
    EXPECT_EQ(Current(), "ACQUISITION/SELECT_DEVICE");
    std::vector<std::string> toDelete { "left over" };
    CLumarchiveSceneManager::Existing()->GetValues().GetStringList("Import File List to Delete", toDelete);
    EXPECT_TRUE(toDelete.empty()) << "the import starts with nothing to delete";
}

// A medium announced while the user is in the import: the open import keeps
// its steps, and the user is told that the medium was not imported and how
// to import it, rather than the announcement vanishing without a word.
TEST_F(FirstScene, AMediumAnnouncedDuringTheImportIsToldNotDropped)
{
    EXPECT_EQ(Start({ "-s", "ACQUISITION" }), "ACQUISITION/SELECT_DEVICE");
    m_app->boxes.clear();
    bool optionsAsked = false;
    modalsteps::WhileModal steps({ modalsteps::InDialog("Import Options", [&](HWND dialog) {
        optionsAsked = true;
        apptest::ClickDialogItem(dialog, IDCANCEL);
    }) });
    LumarchiveCommandLineInfo line;
    line.m_autoPlay = { TRUE, "/media/SECONDCARD" };
    ASSERT_TRUE(second_start::WriteHandOff(line, second_start::HandOffPath(0x76000001)));
    EXPECT_EQ(m_app->m_pMainWnd->SendMessage(WM_SECOND_INSTANCE_ARGS, 0, 0x76000001), TRUE);
    uitest::Pump();
    EXPECT_EQ(Current(), "ACQUISITION/SELECT_DEVICE") << "the open import keeps its step";
    EXPECT_FALSE(optionsAsked);
    EXPECT_EQ(g_autoImports, 0);
    std::string drive;
    CLumarchiveSceneManager::Existing()->GetValues().GetString("AutoPlay Drive", drive);
    EXPECT_NE(drive, "/media/SECONDCARD") << "no automatic import is set up behind the import";
    ASSERT_EQ(m_app->boxes.size(), 1u) << "the user is told";
    EXPECT_NE(m_app->boxes.front().find("/media/SECONDCARD"), std::string::npos) << m_app->boxes.front();
}

// A folder registered by a second start while the browser shows: the
// registration made a keyword and photo records, so the program's own trees
// and calendar (and the suite's other programs) hear of it as of any other
// change to the index, or the browser would go on without the new keyword.
TEST_F(FirstScene, AFolderRegisteredByAHandOverIsAnnouncedAsAnIndexChange)
{
    EXPECT_EQ(Start({}), "BROWSE/BROWSE_FILES");
    class Listener : public CWnd {
    public:
        std::vector<WPARAM> senders;

    protected:
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_PHOTO_INDEX_CHANGED)
                senders.push_back(wParam);
            return CWnd::WindowProc(message, wParam, lParam);
        }
    } tree;
    ASSERT_TRUE(tree.CreateEx(0, AfxRegisterWndClass(0), "tree", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    ASSERT_TRUE(ApplicationStack::GetInstance()->Register(tree.GetSafeHwnd(), "Lumarchive"));
    const std::string folder = apptest::NewFolder("Registered") + "/Harbour";
    std::filesystem::create_directories(folder);
    LumarchiveCommandLineInfo line;
    line.m_regist = { TRUE, folder.c_str() };
    ASSERT_TRUE(second_start::WriteHandOff(line, second_start::HandOffPath(0x72000002)));
    EXPECT_EQ(m_app->m_pMainWnd->SendMessage(WM_SECOND_INSTANCE_ARGS, 0, 0x72000002), TRUE);
    uitest::Pump();
    ApplicationStack::GetInstance()->Unregister(tree.GetSafeHwnd());
    EXPECT_EQ(tree.senders.size(), 1u) << "the trees rebuild with the new keyword";
    for (WPARAM sender : tree.senders)
        EXPECT_NE(reinterpret_cast<HWND>(sender), tree.GetSafeHwnd());
    tree.DestroyWindow();
}

// A folder registered by a second start opens the browser on its new
// keyword: a browser made anew by the switch reads it from "Current URI", and
// one already shown, which the switch leaves as it is, is told to go there.
TEST_F(FirstScene, AFolderRegisteredByAHandOverIsShownByTheBrowser)
{
    EXPECT_EQ(Start({}), "BROWSE/BROWSE_FILES");
    GlobalValues& values = CLumarchiveSceneManager::Existing()->GetValues();
    DWORD thread = 0x72000010;
    auto registerFolder = [&](const std::string& name) {
        const std::string folder = apptest::NewFolder("Registered") + "/" + name;
        std::filesystem::create_directories(folder);
        LumarchiveCommandLineInfo line;
        line.m_regist = { TRUE, folder.c_str() };
        ASSERT_TRUE(second_start::WriteHandOff(line, second_start::HandOffPath(thread)));
        EXPECT_EQ(m_app->m_pMainWnd->SendMessage(WM_SECOND_INSTANCE_ARGS, 0, thread++), TRUE);
        uitest::Pump();
    };
    values.SetString("Current URI", "/photos/before");
    registerFolder("Breakwater");
    std::string uri;
    values.GetString("Current URI", uri);
    EXPECT_EQ(uri.rfind("KEY://", 0), 0u) << uri;
    EXPECT_EQ(Current(), "BROWSE/BROWSE_FILES");
    EXPECT_EQ(g_navigations, std::vector<std::string> { uri }) << "the browser shown goes to the keyword";

    // From the viewer the switch makes the browser, which reads the keyword.
    g_navigations.clear();
    CLumarchiveSceneManager::Existing()->ChangeScene(scenes::kView);
    ASSERT_EQ(Current(), "VIEWER/VIEW");
    registerFolder("Harbour wall");
    EXPECT_EQ(Current(), "BROWSE/BROWSE_FILES");
    std::string second;
    values.GetString("Current URI", second);
    EXPECT_NE(second, uri) << "a keyword of its own";
    EXPECT_TRUE(g_navigations.empty()) << "nothing told twice";
}

} // namespace
