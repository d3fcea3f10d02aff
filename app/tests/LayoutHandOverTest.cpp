// A second start hands its line over while the user makes a print layout:
// the layout stays on show and the user is told that the request cannot be
// done now; back in the browser, the next line is acted on.
#include "AppTestSupport.h"

#include "uikit/tests/UiTest.h"

#include "app/LumarchiveApp.h"
#include "app/MainFrame.h"
#include "app/SecondStart.h"
#include "appframe/LumarchiveSceneManager.h"
#include "appframe/SceneTable.h"
#include "import/tests/ImportPictures.h"
#include "photodb/DbManager.h"
#include "print/PrintCore.h"
#include "print/ui/PrintPrompts.h"
#include "resources/app_ids.h"

#include "env/PrivateMessages.h"
#include "env/tests/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Drives a whole CLumarchiveApp through two hand-overs of the same folder, one in the print scene
// and one in the browser. The app subclass records message boxes, the prompts object answers the
// print scene, and a helper writes the hand-off file and sends the main window its number. The
// outcome is read from the message's result, the current scene group, the page count, the keyword
// table and the recorded boxes. The first hand-over must leave no keyword, so that the one found
// after the second can only come from that second line.
class LayoutApp : public CLumarchiveApp {
public:
    int DoMessageBox(LPCSTR prompt, UINT, UINT) override
    {
        // Recording the text and answering at once keeps a modal box from stopping the test, which
        // has nobody to close it.
        boxes.push_back(prompt);
        return IDOK;
    }
    std::vector<std::string> boxes;
};

// The print scene's own messages (no printer on a test machine) answered OK.
class AnsweredPrintPrompts : public PrintPrompts {
public:
    // Installs itself for its own lifetime and the destructor takes it out again, so it has to
    // outlive every scene that may ask.
    AnsweredPrintPrompts() { SetPrintPrompts(this); }
    ~AnsweredPrintPrompts() override { SetPrintPrompts(nullptr); }
    int Show(const std::string&, UINT) override { return IDOK; }
};

std::string SceneGroup()
{
    // Existing() can give null, which is reported as "(none)" rather than dereferenced.
    CLumarchiveSceneManager* manager = CLumarchiveSceneManager::Existing();
    return manager ? std::string(manager->GetCurrentGroup()) : "(none)";
}

// A one-photo layout on A4.
std::string WriteOneUpTemplate(const std::string& folder)
{
    const std::string path = folder + "/oneup.xml";
    // Lengths are in hundredths of a millimetre: A4 is 21000 by 29700. The single frame ends at
    // 2000 + 17000 = 19000 across and 2000 + 11800 = 13800 down, so it fits on the sheet and one
    // photo makes one page.
    TempDir::Write(path, "<label_template version=\"2.0\"><maker>Test</maker><model number=\"oneup-no\">One up</model>"
                         "<paper size=\"A4\" width=\"21000\" height=\"29700\" type=\"Glossy\"/>"
                         "<support_printer type=\"All\"/><frame_group id=\"0\"><frame type=\"0\">"
                         "<origin left=\"2000\" top=\"2000\" angle=\"0\"/><size width=\"17000\" height=\"11800\"/>"
                         "</frame></frame_group></label_template>");
    return path;
}

// The thread number ties the two halves together: it picks the path the line is written to and
// travels as lParam, so both must be the same value. The file has to exist before the message is
// sent. Pumping afterwards lets posted work finish before the caller checks anything.
LRESULT HandOverRegistration(CWnd* main, const std::string& folder, DWORD thread)
{
    LumarchiveCommandLineInfo line;
    line.m_regist = { TRUE, folder.c_str() };
    EXPECT_TRUE(second_start::WriteHandOff(line, second_start::HandOffPath(thread)));
    const LRESULT result = main->SendMessage(WM_SECOND_INSTANCE_ARGS, 0, static_cast<LPARAM>(thread));
    uitest::Pump();
    return result;
}

TEST(LayoutHandOver, ALineHandedOverWhileALayoutIsMadeIsRefusedAndToldUntilTheBrowserIsBack)
{
    uitest::PrivateRegistry registry;
    // Declared before the app, so it is destroyed after it and still answers while the app's
    // scenes close.
    AnsweredPrintPrompts printPrompts;
    const std::string folder = apptest::NewFolder("layout");
    const std::string photo = folder + "/photos/beach.jpg";
    WriteTestJpeg(photo, 120);
    const std::string layout = WriteOneUpTemplate(folder);
    const std::string handed = apptest::NewFolder("regist") + "/Lighthouse";
    std::filesystem::create_directories(handed);

    LayoutApp app;
    ASSERT_TRUE(app.InitInstance());
    CLumarchiveSceneManager* manager = CLumarchiveSceneManager::GetInstance();
    // The photo list and the template path are stored before the scene changes; the page count
    // checked after the switch depends on both.
    manager->GetValues().SetPrintPhotos({ { photo, 1 } });
    manager->GetValues().SetString("Paper Layout", layout.c_str());
    manager->EnableScene(scenes::kPrint.scene, TRUE, scenes::kPrint.group);
    ASSERT_TRUE(manager->ChangeScene(scenes::kPrint));
    uitest::Pump();
    ASSERT_EQ(SceneGroup(), "PRINTPHOTO");
    ASSERT_EQ(lum::print::PrintCore::Instance()->GetPageCount(), 1) << "the layout is made";

    // 0 is the refusal; an accepted line answers TRUE, as the second hand-over does.
    EXPECT_EQ(HandOverRegistration(app.m_pMainWnd, handed, 0x75000001), 0);
    EXPECT_EQ(SceneGroup(), "PRINTPHOTO") << "the layout stays on show";
    EXPECT_EQ(std::string(manager->GetCurrentScene()), scenes::kPrint.scene);
    EXPECT_EQ(lum::print::PrintCore::Instance()->GetPageCount(), 1);
    // An ID of 0 means no such keyword, which shows that the refusal came before anything was
    // registered.
    EXPECT_EQ(DbManager::Instance()->GetKeywordID("Lighthouse", TRUE), 0) << "the line was not acted on";
    CString why;
    // The expected text is loaded from the same string resource, so rewording the message does not
    // break the test.
    why.LoadString(IDS_LAYOUT_OPEN);
    EXPECT_EQ(app.boxes, std::vector<std::string> { why.GetString() }) << "the user is told why nothing happened";
    // Emptied so that the later check sees only boxes from the second hand-over.
    app.boxes.clear();

    ASSERT_TRUE(manager->ChangeScene(scenes::kBrowse));
    uitest::Pump();
    // The same folder is handed over again under a new number, so only the scene on show differs
    // from the refused attempt.
    EXPECT_EQ(HandOverRegistration(app.m_pMainWnd, handed, 0x75000002), TRUE);
    EXPECT_EQ(SceneGroup(), "BROWSE");
    EXPECT_GT(DbManager::Instance()->GetKeywordID("Lighthouse", TRUE), 0) << "back in the browser the line is acted on";
    EXPECT_TRUE(app.boxes.empty()) << app.boxes.front();

    // Posted rather than sent, so the close is handled inside Run, whose loop then ends and
    // returns 0.
    app.m_pMainWnd->PostMessage(WM_CLOSE);
    EXPECT_EQ(app.Run(), 0);
}

} // namespace
