#include "print/ui/LumarcScenePrintPhoto3.h"

#include "print/LabelTemplate.h"
#include "print/LayoutPrintJob.h"
#include "print/PrintCore.h"
#include "print/ui/PrintMessages.h"
#include "print/ui/PrintProgressDialog.h"
#include "print/ui/PrintPrompts.h"
#include "print/ui/PrintSceneParts.h"
#include "print/ui/PrintScenes.h"
#include "print/ui/UIPageNavBar.h"
#include "print/ui/UIPrintPreviewWnd.h"
#include "print/ui/UIPrintSettingPanel.h"
#include "resources/print_ids.h"

#include "appframe/LumarchiveSceneManager.h"
#include "editor/GlyphPage.h"
#include "appframe/SceneTable.h"
#include "env/Mutex.h"
#include "env/PathFunctions.h"
#include "env/TextFunctions.h"
#include "env/PrivateMessages.h"
#include "uikit/AnchorLayout.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UILayoutRecord.h"
#include "uikit/UIMessageHeader.h"
#include "uikit/UISplitterWnd.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

using lum::print::PrintCore;

namespace {
constexpr int kPageBarHeight = 27;
constexpr int kHeaderHeight = 44;
} // namespace

BEGIN_MESSAGE_MAP(LumarcScenePrintPhoto3, PrintSceneWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_PRINT_PAGE_SELECTED, OnPageSelected)
    ON_MESSAGE(WM_PRINT_OPTION_CHANGED, OnOptionChanged)
    ON_MESSAGE(WM_WIZARD_STEP, OnWizardStep)
    ON_MESSAGE(WM_PRINT_TELL_UNREADABLE, OnTellUnreadable)
END_MESSAGE_MAP()

// Shared by the scene and its checking worker, which may outlive the window
// by the decode it is in.
struct LumarcScenePrintPhoto3::PhotoCheck {
    std::atomic<bool> stop { false };
    lum::Mutex lock;
    HWND window GUARDED_BY(lock) { nullptr }; // null once the step is left
    std::vector<std::string> told GUARDED_BY(lock); // taken by the one telling
};

LumarcScenePrintPhoto3::LumarcScenePrintPhoto3() : PrintSceneWnd(2) { }

LumarcScenePrintPhoto3::~LumarcScenePrintPhoto3()
{
    if (GetSafeHwnd())
        DestroyWindow();
    StopPhotoCheck();
}

void LumarcScenePrintPhoto3::StartPhotoCheck()
{
    const PrintCore* core = PrintCore::Instance();
    if (core->GetLaidOutPhotos().empty())
        return;
    m_check = std::make_shared<PhotoCheck>();
    {
        lum::MutexLock hold(m_check->lock);
        m_check->window = GetSafeHwnd();
    }
    m_checker = std::thread([check = m_check, photos = core->GetLaidOutPhotos(), unreadable = core->GetUnreadablePhotos()] {
        std::vector<std::string> told;
        for (const std::string& path : photos) {
            if (check->stop)
                return;
            if (std::find(unreadable.begin(), unreadable.end(), path) != unreadable.end()
                || !lum::print::PhotoDecodes(path))
                told.push_back(path);
        }
        if (told.empty())
            return;
        lum::MutexLock hold(check->lock);
        if (!check->window)
            return;
        check->told = std::move(told);
        ::PostMessage(check->window, WM_PRINT_TELL_UNREADABLE, 0, 0);
    });
}

void LumarcScenePrintPhoto3::StopPhotoCheck()
{
    if (m_check) {
        m_check->stop = true;
        lum::MutexLock hold(m_check->lock);
        m_check->window = nullptr;
    }
    if (m_checker.joinable())
        m_checker.join();
}

int LumarcScenePrintPhoto3::OnCreate(LPCREATESTRUCT create)
{
    if (PrintSceneWnd::OnCreate(create) == -1)
        return -1;
    PrintCore* core = PrintCore::Instance();
    if (m_pageBar)
        for (int i = 0; i < core->GetPageCount(); ++i)
            m_pageBar->AddPage(i + 1, -1);
    m_page = 0;
    if (m_preview)
        m_preview->SetPage(core->GetPageCount() > 0 ? 0 : -1);
    // The photos that print as empty frames are told over the scene once the
    // check ends, not before the scene shows.
    StartPhotoCheck();
    return 0;
}

LRESULT LumarcScenePrintPhoto3::OnTellUnreadable(WPARAM, LPARAM)
{
    std::vector<std::string> photos;
    if (m_check) {
        lum::MutexLock hold(m_check->lock);
        photos.swap(m_check->told);
    }
    if (!photos.empty())
        TellPhotos(IDS_PRINT_PHOTOS_UNREADABLE, photos);
    return 0;
}

void LumarcScenePrintPhoto3::TellPhotos(UINT format, const std::vector<std::string>& photos)
{
    // A few names are enough to find them; the box stays on the screen.
    std::vector<std::string> shown;
    for (const std::string& photo : photos)
        shown.emplace_back(GetFileNamePtr(photo.c_str()));
    const std::string names = NameLines(shown, 12, LoadPrintString(IDS_PRINT_MORE_PHOTOS));
    const std::string words = LoadPrintString(format);
    std::vector<char> text(words.size() + names.size() + 1);
    std::snprintf(text.data(), text.size(), words.c_str(), names.c_str());
    GetPrintPrompts().Show(text.data(), MB_OK | MB_ICONEXCLAMATION);
}

std::unique_ptr<UISplitterWnd> LumarcScenePrintPhoto3::MakeSplitter()
{
    // The settings' column keeps its width; the preview takes what is left.
    return sceneparts::MakeSceneSplitter(this, sceneparts::SideBySideLayout(9999, 410, 8), 200);
}

void LumarcScenePrintPhoto3::CreatePanes()
{
    m_preview = std::make_unique<UIPrintPreviewWnd>();
    if (!m_preview->Create(CRect(0, 0, 300, 300), this, 0))
        m_preview.reset();

    // The settings panel starts from the last visit's printer and the layout's paper.
    lum::print::TemplateLayoutRecord layout;
    lum::print::LabelTemplate reader;
    const bool readable = reader.ReadXml(&layout, printui::PaperLayout().c_str());
    const lum::print::TemplateLayoutRecord* loaded = PrintCore::Instance()->GetTemplate();
    m_panel = std::make_unique<UIPrintSettingPanel>(UIPrintSettingPanel::ShowAdjustment,
                                                    loaded && loaded->TouchesPageEdge(), TRUE);
    if (m_settings) {
        m_panel->SetPrinterName(m_settings->printerName);
        m_panel->SetAdjustment(m_settings->adjustmentOn, m_settings->leftOffset, m_settings->topOffset);
        m_panel->SetBorderlessWanted(m_settings->borderless);
    }
    m_panel->SetCopies(1);
    if (readable) {
        m_panel->SetLayoutPaperCode(layout.paperSizeCode);
        m_panel->SetLayoutMediaCode(layout.paperTypeCode);
        m_panel->SetLayoutSheetSize(layout.width, layout.height);
    }
    if (!m_panel->Create(CRect(CPoint(0, 0), UIPrintSettingPanel::kSize), this, 0))
        m_panel.reset();

    m_printAll = printui::MakeTextButton(this, CRect(0, 0, 195, 42), "PrintAllButton.bmp", IDS_PRINT_ALL);
    m_printPage = printui::MakeTextButton(this, CRect(0, 0, 195, 32), "PrintPageButton.bmp", IDS_PRINT_THIS_PAGE);
    m_pageBar = std::make_unique<UIPageNavBar>();
    if (!m_pageBar->Create(CRect(0, 0, 300, kPageBarHeight), this, 0))
        m_pageBar.reset();
    m_header1 = sceneparts::MakeStepHeader(this, IDS_PRINT_PREVIEW_HEADER);
    if (m_header1 && readable) {
        // The layout's name at the right end of the header's one row.
        m_header1->SetTextFormat(DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, 2);
        m_header1->SetTextMargins(8, 0, 8, 0, 2);
        m_header1->SetText((layout.modelNumber + " (" + layout.maker + ")").c_str(), 2);
    }
    m_header2 = sceneparts::MakeStepHeader(this, IDS_PRINT_SETTINGS_HEADER);
}

void LumarcScenePrintPhoto3::AddPanes(UISplitterWnd& splitter)
{
    constexpr UINT kBoth = kAnchorStretchWidth | kAnchorStretchHeight;
    if (m_header1)
        splitter.AddPaneWithMargins(m_header1.get(), kAnchorStretchWidth, 0, 0, 0, 0, 0, FALSE, 0);
    if (m_preview)
        splitter.AddPaneWithMargins(m_preview.get(), kBoth, 0, 4, kHeaderHeight, 4, kPageBarHeight + 4, FALSE, 0);
    if (m_pageBar)
        splitter.AddPaneWithMargins(m_pageBar.get(), kAnchorStretchWidth | kAnchorFollowBottom, 0, 4, 0, 4, 2, FALSE,
                                    0);
    if (m_header2)
        splitter.AddPaneWithMargins(m_header2.get(), kAnchorStretchWidth, 1, 0, 0, 0, 0, FALSE, 0);
    if (m_printAll)
        splitter.AddPaneWithMargins(m_printAll.get(), 0, 1, 111, 34, 0, 0, FALSE, 0);
    if (m_printPage)
        splitter.AddPaneWithMargins(m_printPage.get(), 0, 1, 111, 87, 0, 0, FALSE, 0);
    if (m_panel)
        splitter.AddPaneWithMargins(m_panel.get(), 0, 1, 6, 130, 0, 0, FALSE, 0);
    splitter.AddRectPaneWithMargins(CRect(0, 0, 1, 1), kAnchorStretchWidth, 1, 0, 126, 0, 0, printui::kPlainPaneColor);
}

void LumarcScenePrintPhoto3::OnDestroy()
{
    if (m_panel && m_settings && !m_panel->GetPrinterName().empty()) {
        m_settings->printerName = m_panel->GetPrinterName();
        m_settings->reserved = 0;
        m_settings->media = m_panel->GetSelectedMedia();
        m_settings->topOffset = m_panel->GetTopOffset();
        m_settings->leftOffset = m_panel->GetLeftOffset();
        // A layout without borderless printing leaves the choice made for one with it.
        if (m_panel->IsBorderlessOffered())
            m_settings->borderless = m_panel->IsBorderlessOn();
    }
    // Leaving the step before the check ends tells nothing.
    StopPhotoCheck();
    PrintSceneWnd::OnDestroy();
}

void LumarcScenePrintPhoto3::DestroyPanes()
{
    sceneparts::DestroyChildWindow(m_panel);
    sceneparts::DestroyChildWindow(m_preview);
    sceneparts::DestroyChildWindow(m_pageBar);
    sceneparts::DestroyChildWindow(m_printAll);
    sceneparts::DestroyChildWindow(m_printPage);
    sceneparts::DestroyChildWindow(m_header1);
    sceneparts::DestroyChildWindow(m_header2);
}

int LumarcScenePrintPhoto3::Print(int page)
{
    if (!m_panel)
        return 0;
    lum::print::PrinterManager& manager = m_panel->GetPrinterManager();
    if (manager.GetPrinterCount() <= 0) {
        ShowPrintMessage(IDS_PRINT_NO_PRINTER, MB_ICONEXCLAMATION | MB_OK);
        return 0;
    }
    PrintCore* core = PrintCore::Instance();
    // The step checked its photos when it showed; one moved or deleted since
    // would print as a black box in its frame, so the user hears of it while
    // printing can still be called off.
    std::vector<std::string> gone = core->GetPhotosGoneSinceLayout(page);
    if (!gone.empty())
        TellPhotos(IDS_PRINT_PHOTOS_GONE, gone);
    // One replaced or rewritten since prints as the file is now: it may lie
    // the other way from the turn its frame gave it, and the preview showed
    // what it was.
    const std::vector<std::string> changed = core->GetPhotosChangedSinceLayout(page);
    if (!changed.empty())
        TellPhotos(IDS_PRINT_PHOTOS_CHANGED, changed);
    // A photo replaced while the question is open would print as the new
    // file without a word, and one moved or deleted meanwhile as an empty
    // frame on a sheet the printer takes: each is named as those above, and
    // the question put again, until the answer finds no photo changed or gone
    // that was not named.
    std::vector<std::string> told = changed;
    const auto notTold = [](const std::vector<std::string>& now, const std::vector<std::string>& named) {
        std::vector<std::string> fresh;
        for (const std::string& path : now)
            if (std::find(named.begin(), named.end(), path) == named.end())
                fresh.push_back(path);
        return fresh;
    };
    for (;;) {
        if (ShowPrintMessage(IDS_PRINT_ASK, MB_ICONQUESTION | MB_OKCANCEL) != IDOK)
            return 0;
        const std::vector<std::string> freshGone = notTold(core->GetPhotosGoneSinceLayout(page), gone);
        const std::vector<std::string> freshChanged = notTold(core->GetPhotosChangedSinceLayout(page), told);
        if (freshGone.empty() && freshChanged.empty())
            break;
        if (!freshGone.empty())
            TellPhotos(IDS_PRINT_PHOTOS_GONE, freshGone);
        if (!freshChanged.empty())
            TellPhotos(IDS_PRINT_PHOTOS_CHANGED, freshChanged);
        gone.insert(gone.end(), freshGone.begin(), freshGone.end());
        told.insert(told.end(), freshChanged.begin(), freshChanged.end());
    }
    int32_t hAdjust = 0, vAdjust = 0;
    if (m_panel->IsAdjustmentOn()) {
        hAdjust = int32_t(m_panel->GetLeftOffset() * 100.0f);
        vAdjust = int32_t(m_panel->GetTopOffset() * 100.0f);
    }
    const int media = m_panel->GetSelectedMedia();
    const int index = m_panel->GetPrinterIndex();
    if (manager.GetMediaCount(index) > 0)
        manager.SetMediaType(index, media);
    manager.SetCopies(m_panel->GetCopies());
    manager.EnsurePrinter(index);
    lum::print::LayoutPrintJob job;
    job.SetJobName(LoadPrintString(IDS_PRINT_STEP_PRINT));
    lum::print::PrintProgressDialog progress;
    const int done = job.Run(manager.GetPrinter(index), progress, core->GetPageWidth(), core->GetPageHeight(),
                             core->GetPage(0), m_panel->GetCopies(), false, hAdjust, vAdjust, media, page);
    // A photo that could not be read when its page was drawn (moved or
    // damaged after the check above, or while the question was open) is
    // missing from its page: the pages are not what the user asked for, and
    // the user hears which photos are missing, unless named just before.
    std::vector<std::string> notPrinted;
    for (const std::string& path : job.GetPhotosNotPrinted())
        if (std::find(gone.begin(), gone.end(), path) == gone.end())
            notPrinted.push_back(path);
    if (!notPrinted.empty())
        TellPhotos(IDS_PRINT_PHOTOS_NOT_PRINTED, notPrinted);
    if (job.HasFailed()) {
        // Pages the printer already took are not lost: the user is told how
        // many, so that only the rest is printed again.
        if (job.GetPrintedPages() > 0) {
            char text[512];
            std::snprintf(text, sizeof text, LoadPrintString(IDS_PRINT_STOPPED_AFTER).c_str(), job.GetPrintedPages(),
                job.GetPagesToPrint());
            GetPrintPrompts().Show(text, MB_ICONEXCLAMATION | MB_OK);
        } else {
            ShowPrintMessage(IDS_PRINT_FAILED, MB_ICONEXCLAMATION | MB_OK);
        }
    } else if (!done && job.GetPrintedPages() > 0) {
        // Cancelled after the printer took some pages: those print all the
        // same (each page is a document of its own), and the user must not
        // take the cancel for none.
        char text[512];
        std::snprintf(text, sizeof text, LoadPrintString(IDS_PRINT_CANCELLED_AFTER).c_str(), job.GetPrintedPages(),
            job.GetPagesToPrint());
        GetPrintPrompts().Show(text, MB_ICONINFORMATION | MB_OK);
    }
    return done;
}

BOOL LumarcScenePrintPhoto3::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const HWND sender = reinterpret_cast<HWND>(lParam);
    if (wParam == 0 && sender) {
        if (m_printAll && sender == m_printAll->GetSafeHwnd())
            return Print(-1), TRUE;
        if (m_printPage && sender == m_printPage->GetSafeHwnd())
            return Print(m_page), TRUE;
    }
    return PrintSceneWnd::OnCommand(wParam, lParam);
}

LRESULT LumarcScenePrintPhoto3::OnPageSelected(WPARAM page, LPARAM)
{
    m_page = int(page);
    if (m_preview)
        m_preview->SetPage(m_page);
    return 0;
}

LRESULT LumarcScenePrintPhoto3::OnOptionChanged(WPARAM what, LPARAM value)
{
    if (what == 2 && m_preview)
        m_preview->SetNoMargin(value != 0);
    return 0;
}

LRESULT LumarcScenePrintPhoto3::OnWizardStep(WPARAM step, LPARAM)
{
    if (step == 0)
        CLumarchiveSceneManager::GetInstance()->ChangeScene(scenes::kPrintSelectPhotos);
    else if (step == 1)
        OnBack();
    return 0;
}
