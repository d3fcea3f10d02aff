/*
 * Each scene window draws itself with the main frame's skin, which it fetches on demand through
 * MainSkin and does without while there is no main frame. OnCreate loads the shared launcher
 * picture, makes the launcher button where a launcher path is set, and enters the window in the
 * command-window list; OnDestroy undoes the last two. OnSize moves the button to the right edge
 * and has its picture composed again, since that picture contains the header lying behind the
 * button. Launcher clicks and menu commands end in the scene manager.
 */
#include "appframe/SceneWnd.h"

#include "appframe/LumarchiveSceneManager.h"
#include "appframe/SceneTable.h"
#include "appframe/VLMainFrm.h"
#include "resources/app_ids.h"

#include "uikit/SkinImage.h"
#include "uikit/SkinPainter.h"
#include "uikit/UIBitmapButton.h"

#include "duzo_effect.h"
#include "env/AppEnv.h"
#include "env/PrivateMessages.h"
#include "kernel_process.h"

IMPLEMENT_DYNAMIC(SceneWnd, CWnd)

namespace {

// The launcher's six states stacked from the top, with alpha; loaded once for
// the process by the first scene window that finds it.
TImage& LauncherImage()
{
    static TImage image;
    return image;
}

bool LoadLauncherImage()
{
    TImage& image = LauncherImage();
    if (image.IsValid())
        return true;
    // Loaded into a local first, so a failed load leaves the shared image untouched and the next
    // scene window tries again.
    TImage loaded;
    if (!LoadAlphaSkinImage(loaded, AppEnv::Instance()->GetSharedUIDataPath(), "Foyer.png"))
        return false;
    image = loaded;
    return true;
}

SkinPainter* MainSkin()
{
    VLMainFrm* frame = VLMainFrm::GetMainFrame();
    return frame ? &frame->GetSkinPainter() : nullptr;
}

} // namespace

BEGIN_MESSAGE_MAP(SceneWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_MESSAGE(WM_FRAME_ACTIVATE, OnFrameActivate)
    ON_COMMAND(SceneWnd::kGoToTopCommand, OnGoToTop)
    ON_COMMAND(SceneWnd::kLauncherCommand, OnLaunchFoyer)
    ON_COMMAND(SceneWnd::kHelpProgramCommand, OnHelpProgram)
    ON_UPDATE_COMMAND_UI(SceneWnd::kGoToTopCommand, OnUpdateAlwaysEnabled)
    ON_UPDATE_COMMAND_UI(SceneWnd::kLauncherCommand, OnUpdateAlwaysEnabled)
    ON_UPDATE_COMMAND_UI(SceneWnd::kHelpProgramCommand, OnUpdateHelpProgram)
END_MESSAGE_MAP()

SceneWnd::SceneWnd() = default;

SceneWnd::~SceneWnd()
{
    // By now the subclass part is gone, so messages of this destruction reach SceneWnd's handlers
    // only. A subclass whose own OnDestroy must run has to destroy the window earlier.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL SceneWnd::CreateScene(SceneInterface* owner, CWnd* parent, UINT id)
{
    // Set before Create, because WM_CREATE is handled inside that call and a subclass may ask for
    // its owner there.
    m_owner = owner;
    CRect rect(0, 0, 0, 0);
    if (parent && parent->GetSafeHwnd())
        parent->GetClientRect(&rect);
    return Create(nullptr, "Scene Window", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

void SceneWnd::SetHeaderImage(const char* fileName)
{
    if (SkinPainter* skin = MainSkin())
        skin->SetHeaderImage(fileName);
}

void SceneWnd::SetHeaderTitle(const char* imageFileName, UINT stringId)
{
    CString text;
    text.LoadString(stringId);
    if (SkinPainter* skin = MainSkin())
        skin->SetTitleImage(imageFileName, text);
}

int SceneWnd::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    LoadLauncherImage();
    // The button starts the suite's launcher; where none is installed it is left out.
    const char* foyer = AppEnv::Instance()->GetFoyerRootPath();
    if (!m_launcher && foyer && *foyer) {
        m_launcher = std::make_unique<UIBitmapButton>();
        const CRect rect(0, 0, kLauncherWidth, kLauncherHeight);
        if (m_launcher->Create(&rect, this, 0))
            m_launcher->SetToolTip(IDS_LAUNCHER_TIP);
        else
            m_launcher.reset();
    }
    VLMainFrm::RegisterCommandWindow(m_hWnd);
    return 0;
}

void SceneWnd::OnDestroy()
{
    VLMainFrm::UnregisterCommandWindow(m_hWnd);
    if (m_launcher) {
        // Destroyed and forgotten here, so that a later OnCreate on the same object finds no
        // button and makes a new one.
        if (m_launcher->GetSafeHwnd())
            m_launcher->DestroyWindow();
        m_launcher.reset();
    }
    CWnd::OnDestroy();
}

void SceneWnd::OnPaint()
{
    // Constructed even when there is no skin: it validates the update region, without which
    // WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (SkinPainter* skin = MainSkin())
        skin->PaintFrame(this, &dc);
}

void SceneWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // The skin's shading spans the main window's whole width: at a new size
    // every pixel of it changes, not only those the resize uncovered.
    Invalidate(FALSE);
    if (!m_launcher || !m_launcher->GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    m_launcher->MoveWindow(client.Width() - kLauncherWidth, 0, kLauncherWidth, kLauncherHeight, TRUE);
    RebuildLauncherImage();
}

void SceneWnd::RebuildLauncherImage()
{
    const TImage& launcher = LauncherImage();
    SkinPainter* skin = MainSkin();
    VLMainFrm* frame = VLMainFrm::GetMainFrame();
    if (!launcher.IsValid() || !m_launcher->IsEnabled() || !skin || !frame)
        return;
    // The button's place in the main window, whose skin header lies behind it.
    CRect button;
    m_launcher->GetWindowRect(&button);
    CRect main;
    frame->GetWindowRect(&main);
    // Relative to the window's corner, not its client area: with the main window at (100, 50), a
    // button at (1050, 80) on the screen gives (950, 30).
    button.OffsetRect(-main.left, -main.top);

    const int height = launcher.GetHeight();
    const int bandHeight = height / 6;
    if (bandHeight <= 0 || !m_launcherStates.Create(launcher.GetWidth(), height, DUZO_PF_24BIT))
        return;
    TImage band;
    if (!band.Create(launcher.GetWidth(), bandHeight, DUZO_PF_24BIT))
        return;
    skin->Compose(FALSE);
    if (HDC dc = band.GetDC()) {
        CDC wrapper;
        wrapper.Attach(dc);
        skin->BlitHeader(&wrapper, button.left, button.top);
        wrapper.Detach();
        band.ReleaseDC();
    }
    // Each band gets the same header background. Its row is computed from the full height so that
    // rounding does not add up: a height of 100 gives bands of 16 at 0, 16, 33, 50, 66 and 83. The
    // launcher's states are blended over them afterwards, so the order matters.
    for (int i = 0; i < 6; ++i)
        TAlphaBlend::BltAlpha(&m_launcherStates, 0, height * i / 6, band.GetWidth(), bandHeight, &band, 0, 0);
    TAlphaBlend::BltAlpha(&m_launcherStates, 0, 0, launcher.GetWidth(), height, &launcher, 0, 0);
    m_launcher->SetImage(&m_launcherStates);
    m_launcher->Invalidate();
}

LRESULT SceneWnd::OnFrameActivate(WPARAM wParam, LPARAM)
{
    // Reaches direct children only; a child with windows of its own has to pass the message on, as
    // this handler does.
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        child->SendMessage(WM_FRAME_ACTIVATE, wParam, 0);
    return 1;
}

BOOL SceneWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The launcher button tells of its click as a command 0 carrying its window.
    if (wParam == 0 && m_launcher && reinterpret_cast<HWND>(lParam) == m_launcher->GetSafeHwnd())
        CLumarchiveSceneManager::GetInstance()->LaunchFoyer();
    return CWnd::OnCommand(wParam, lParam);
}

void SceneWnd::OnGoToTop() { CLumarchiveSceneManager::GetInstance()->ChangeScene(scenes::kBrowse); }

void SceneWnd::OnLaunchFoyer() { CLumarchiveSceneManager::GetInstance()->LaunchFoyer(); }

void SceneWnd::OnHelpProgram()
{
    AppEnv* env = AppEnv::Instance();
    const char* path = env->GetHelpdeckPath();
    if (!path || !*path)
        return;
    CLumarchiveSceneManager::StartProgramAndWait(path, env->GetHelpdeckOption());
}

void SceneWnd::OnUpdateAlwaysEnabled(CCmdUI* ui) { ui->Enable(TRUE); }

void SceneWnd::OnUpdateHelpProgram(CCmdUI* ui)
{
    // The same test as in OnHelpProgram, so the command is enabled only when that handler would
    // get past its check.
    const char* path = AppEnv::Instance()->GetHelpdeckPath();
    ui->Enable(path && *path);
}
