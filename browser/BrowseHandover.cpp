// The browse window's commands that hand photos on: to the viewer, the print
// and import scenes, the suite's other programs, the slide show and screen
// saver, applications of the desktop and the user's own, mail, the wallpaper
// and the batch converter.
#include "browser/LumarcSceneBrowse.h"

#include "imageconverter/ImageConverterDlg.h"
#include "appframe/LumarchiveSceneManager.h"
#include "appframe/PreferencesDlg.h"
#include "appframe/SceneTable.h"
#include "apphandover/ExternalApp.h"
#include "apphandover/ExternalAppsDlg.h"
#include "apphandover/LeftOutPhotos.h"
#include "apphandover/SendMailDlg.h"
#include "apphandover/WallpaperDlg.h"
#include "browser/CalendarViewWnd.h"
#include "browser/OpenWithMenu.h"
#include "calendar/ui/HolidayListDlg.h"
#include "import/ui/ImportSettingsDlg.h"
#include "browser/PhotoListView.h"
#include "browser/UIThumbnailListWnd.h"
#include "browser/WatchDog.h"
#include "print/ExifFileFunctions.h"
#include "render/DataCacheManager.h"
#include "render/WrapCore.h"
#include "render/WrapCoreFinder.h"
#include "render/WrapCoreReadyList.h"
#include "resources/app_ids.h"
#include "resources/browser_handover_ids.h"
#include "resources/browser_ids.h"
#include "resources/handover_ids.h"
#include "uikit/FlatPopupMenu.h"
#include "uikit/UIFlatToolbar.h"
#include "uikit/UIFlatToolbarMenu.h"

#include "env/AppEnv.h"
#include "env/PrivateMessages.h"
#include "env/PathFunctions.h"
#include "env/TempFiles.h"
#include "photodb/PhotoFileChanges.h"

#include "afxstr.h"
#include "kernel.h"
#include "kernel_process.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <strings.h>

namespace {

bool IsContainer(WrapCore* item) { return item && (item->GetItemType() & ItemType::ContainerBit); }

void RemoveContainers(WrapCoreList& items)
{
    for (auto it = items.begin(); it != items.end();)
        it = IsContainer(it->Get()) ? items.Erase(it) : it + 1;
}

bool Exists(const char* path) { return path && GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

void TellNoPhotos() { AfxMessageBox(IDS_NO_PHOTOS, MB_OK | MB_ICONEXCLAMATION); }

// The suite's other programs are installed apart from this one, and often not
// at all: a command that hands photos to a missing one says so instead of
// doing nothing, and writes no list file for it.
bool SiblingInstalled(const char* program, const char* name)
{
    if (program && *program && Exists(program))
        return true;
    CString text;
    text.Format(IDS_SIBLING_NOT_INSTALLED, name);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// One full path a line, in list order. A path holding a line break (a file
// named so on a card or in an archive) cannot be written as one line: its
// parts would name other files to the receiving program, so it is left out.
BOOL WritePaths(const WrapCoreList& items, const char* fileName, const char* title)
{
    FILE* list = std::fopen(fileName, "w");
    if (!list)
        return FALSE;
    bool written = !title || std::fprintf(list, "%s\n", title) >= 0;
    for (const WrapCoreRef& item : items) {
        const char* path = item->GetPath();
        if (path && !std::strpbrk(path, "\r\n"))
            written = written && std::fprintf(list, "%s\n", path) >= 0;
    }
    return std::fclose(list) == 0 && written;
}

// The sibling programs' list file: a new temporary "txt" file, after the
// items were made usable (online photos fetched).
BOOL WriteFileList(WrapCoreList& items, std::string& path)
{
    return items.EnsureReady(1) && MakeTempFileName("txt", path) && WritePaths(items, path.c_str(), nullptr);
}

// The same with a title line first (the suite's name when none is given).
BOOL WriteTitledFileList(WrapCoreList& items, std::string& path, const char* title)
{
    return items.EnsureReady(1) && MakeTempFileName("txt", path) &&
           WritePaths(items, path.c_str(), title ? title : "Framewright Studio");
}

// Starts the program; its process handle goes to `kept` (the caller's to
// close) when given, else it is closed.
BOOL StartWith(const char* program, const std::vector<std::string>& arguments, HANDLE* kept = nullptr)
{
    if (!Exists(program))
        return FALSE;
    std::vector<std::string> argv { program };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    HANDLE process = lum::StartProgram(program, argv);
    if (!process)
        return FALSE;
    if (kept)
        *kept = process;
    else
        CloseHandle(process);
    return TRUE;
}

std::string HandleText(HWND window) { return std::to_string(reinterpret_cast<uintptr_t>(window)); }

OpenWithMenu FindOpenWithMenu()
{
    CLumarchiveSceneManager* manager = CLumarchiveSceneManager::Existing();
    UIFlatToolbarMenu* bar = manager ? manager->GetMenuBar() : nullptr;
    if (!bar)
        return {};
    for (int i = 0; i < bar->GetChildCount(); ++i) {
        FlatPopupMenu* popup = bar->GetChildEntry(i)->popup;
        if (popup && popup->FindItem(ID_EXTERNAL_APPS) >= 0)
            return { popup->GetSourceMenu(), popup };
    }
    return {};
}

} // namespace

bool LumarcSceneBrowse::IsHandoverCommand(UINT id)
{
    switch (id) {
    case ID_OPEN_VIEWER:
    case ID_IMAGE_CONVERTER:
    case ID_IMPORT:
    case ID_IMPORT_OPTIONS:
    case ID_HOLIDAY_LIST:
    case ID_PREFERENCES:
    case ID_SEND_MAIL:
    case ID_WALLPAPER:
    case ID_SLIDE_SHOW:
    case ID_SLIDE_SHOW_WINDOW:
    case ID_SLIDE_SHOW_PROGRAM:
    case ID_PRINT:
    case ID_PRINT_MENU_PRINT:
    case ID_SHARE_ONLINE:
    case ID_LEAFBOOK:
    case ID_INKROOM_POSTCARD:
    case ID_INKROOM_CARD:
    case ID_INKROOM_CALENDAR:
    case ID_INKROOM_LABEL:
    case ID_SCREEN_SAVER:
    case ID_STITCHBOX:
    case ID_EXTERNAL_APPS:
    case ID_ROTATE_CLOCKWISE:
    case ID_ROTATE_COUNTERCLOCKWISE: return true;
    default:
        return (id >= ID_OPEN_WITH_FIRST && id < ID_OPEN_WITH_FIRST + KnownExternalApps::kMaxKnown)
            || (id >= ID_REGISTERED_APP_FIRST && id < ID_REGISTERED_APP_FIRST + ExternalApps::kMaxRegistered);
    }
}

BOOL LumarcSceneBrowse::RunHandoverCommand(UINT id)
{
    switch (id) {
    case ID_OPEN_VIEWER: OnOpenViewer(); break;
    case ID_IMAGE_CONVERTER: OnImageConverter(); break;
    case ID_IMPORT: OnImport(); break;
    case ID_IMPORT_OPTIONS: {
        ImportSettingsDlg options(this);
        options.DoModal();
        break;
    }
    case ID_HOLIDAY_LIST: {
        HolidayListDlg holidays(this);
        holidays.DoModal();
        break;
    }
    case ID_PREFERENCES: OnPreferences(); break;
    case ID_SEND_MAIL:
    case ID_WALLPAPER: OnMailOrWallpaper(id); break;
    case ID_SLIDE_SHOW:
    case ID_SLIDE_SHOW_WINDOW:
    case ID_SLIDE_SHOW_PROGRAM:
    case ID_SCREEN_SAVER: OnSlideShow(id); break;
    case ID_PRINT:
    case ID_PRINT_MENU_PRINT: OnPrint(); break;
    case ID_SHARE_ONLINE: OnShareOnline(); break;
    case ID_LEAFBOOK:
    case ID_INKROOM_POSTCARD:
    case ID_INKROOM_CARD:
    case ID_INKROOM_CALENDAR:
    case ID_INKROOM_LABEL:
    case ID_STITCHBOX: OnSiblingProgram(id); break;
    case ID_EXTERNAL_APPS: OnExternalApps(); break;
    case ID_ROTATE_CLOCKWISE: OnRotate(1); break;
    case ID_ROTATE_COUNTERCLOCKWISE: OnRotate(-1); break;
    default:
        if (!IsHandoverCommand(id))
            return FALSE;
        OnOpenWith(id);
        break;
    }
    return TRUE;
}

// ---- the viewer

void LumarcSceneBrowse::ShowInViewer(std::shared_ptr<WrapCoreList> items)
{
    SceneManager* values = GetSceneManager();
    if (!values)
        return;
    values->GetValues().SetCurrentItems(std::move(items));
    if (CLumarchiveSceneManager* scenes = CLumarchiveSceneManager::Existing())
        scenes->ChangeScene(scenes::kView);
}

void LumarcSceneBrowse::OnOpenViewer()
{
    if (!m_currentView)
        return;
    auto items = std::make_shared<WrapCoreList>();
    m_currentView->GetSelectedAll(items.get());
    RemoveContainers(*items);
    if (items->Count() == 0) {
        m_currentView->GetAllItems(items.get());
        RemoveContainers(*items);
    }
    if (items->Count() == 0) {
        TellNoPhotos();
        return;
    }
    ShowInViewer(std::move(items));
}

LRESULT LumarcSceneBrowse::OnOpenItem(WPARAM, LPARAM)
{
    // The view's files go, the first selected one shown first.
    auto items = std::make_shared<WrapCoreList>();
    if (!m_currentView || !m_currentView->GetAllFiles(items.get()) || items->Count() == 0) {
        TellNoPhotos();
        return 0;
    }
    WrapCoreList selected;
    m_currentView->GetSelectedFiles(&selected);
    if (selected.Count() > 0)
        items->SetCurrent(selected.At(0));
    ShowInViewer(std::move(items));
    return 0;
}

// ---- programs started with a list of photos

BOOL LumarcSceneBrowse::WriteListFile(const char* fileName)
{
    WrapCoreReadyList items;
    if (m_currentView) {
        m_currentView->GetSelectedAll(&items);
        if (items.Count() == 0)
            m_currentView->GetAllItems(&items);
    }
    RemoveContainers(items);
    if (items.Count() > 0 && items.EnsureReady(1)) {
        for (auto it = items.begin(); it != items.end();)
            it = Exists(it->Get()->GetPath()) ? it + 1 : items.Erase(it);
    } else {
        items.Clear();
    }
    if (items.Count() == 0) {
        TellNoPhotos();
        return FALSE;
    }
    return WritePaths(items, fileName, nullptr);
}

BOOL LumarcSceneBrowse::StartSlideShow(const char* program, const std::vector<std::string>& arguments)
{
    HANDLE process = nullptr;
    if (!StartWith(program, arguments, &process))
        return FALSE;
    if (m_slideShow)
        CloseHandle(m_slideShow);
    m_slideShow = process;
    m_slideShowStarted = GetTickCount();
    return TRUE;
}

BOOL LumarcSceneBrowse::RunSlidereel(const std::vector<std::string>& arguments)
{
    return StartSlideShow(AppEnv::Instance()->GetSlidereelExePath(), arguments);
}

BOOL LumarcSceneBrowse::RunScreenSaver(const std::vector<std::string>& arguments)
{
    return StartSlideShow(AppEnv::Instance()->GetScreenSaverPath(), arguments);
}

bool LumarcSceneBrowse::SlideShowComingUp() const
{
    // Only a repeat as quick as a double click: a slide show the user started
    // on purpose a while ago may run on beside a new one.
    return m_slideShow && GetTickCount() - m_slideShowStarted < GetDoubleClickTime()
        && WaitForSingleObject(m_slideShow, 0) == WAIT_TIMEOUT;
}

void LumarcSceneBrowse::OnSlideShow(UINT id)
{
    // Two quick taps on Slide show come as two clicks: the second finds the
    // first's slide show still coming up and starts no second one over it.
    if (SlideShowComingUp())
        return;
    // The programs take the window's handle as a number, to come back to it.
    const std::string window = HandleText(GetSafeHwnd());
    const bool screenSaver = id != ID_SLIDE_SHOW && id != ID_SLIDE_SHOW_WINDOW && id != ID_SLIDE_SHOW_PROGRAM;
    AppEnv* env = AppEnv::Instance();
    if (!SiblingInstalled(screenSaver ? env->GetScreenSaverPath() : env->GetSlidereelExePath(),
                          screenSaver ? "the Slidereel screen saver" : "Slidereel"))
        return;
    if (id == ID_SLIDE_SHOW_PROGRAM) {
        RunSlidereel({ "/F", window });
        return;
    }
    std::string listFile;
    if (!MakeTempFileName("tmp", listFile) || !WriteListFile(listFile.c_str()))
        return;
    switch (id) {
    case ID_SLIDE_SHOW: RunSlidereel({ listFile }); break;
    case ID_SLIDE_SHOW_WINDOW: RunSlidereel({ "/S", window, listFile }); break;
    default: RunScreenSaver({ "/F", window, listFile }); break;
    }
}

void LumarcSceneBrowse::OnSiblingProgram(UINT id)
{
    CLumarchiveSceneManager* scenes = CLumarchiveSceneManager::Existing();
    if (!m_currentView || !scenes)
        return;
    WrapCoreReadyList files;
    m_currentView->GetSelectedFiles(&files);
    const bool justOne = id != ID_LEAFBOOK && id != ID_INKROOM_LABEL;
    if (files.Count() == 0)
        return;
    AppEnv* env = AppEnv::Instance();
    const bool installed = id == ID_LEAFBOOK     ? SiblingInstalled(env->GetLeafbookExePath(), "Leafbook")
                           : id == ID_STITCHBOX ? SiblingInstalled(env->GetStitchboxExePath(), "Stitchbox")
                                                : SiblingInstalled(env->GetInkroomExePath(), "Inkroom");
    if (!installed)
        return;
    if (justOne && files.Count() > 1) {
        AfxMessageBox(IDS_ONE_PHOTO_ONLY, MB_OK);
        return;
    }
    std::string listFile;
    const BOOL written =
        id == ID_INKROOM_LABEL ? WriteTitledFileList(files, listFile, nullptr) : WriteFileList(files, listFile);
    if (!written || listFile.empty())
        return;
    switch (id) {
    case ID_LEAFBOOK: scenes->LaunchLeafbook(GetSafeHwnd(), listFile.c_str()); break;
    case ID_STITCHBOX: scenes->LaunchStitchbox(GetSafeHwnd(), listFile.c_str()); break;
    case ID_INKROOM_POSTCARD: scenes->LaunchInkroom(GetSafeHwnd(), listFile.c_str(), "NewPostCard"); break;
    case ID_INKROOM_CARD: scenes->LaunchInkroom(GetSafeHwnd(), listFile.c_str(), "NewCard"); break;
    case ID_INKROOM_CALENDAR: scenes->LaunchInkroom(GetSafeHwnd(), listFile.c_str(), "NewCalendar"); break;
    default: scenes->LaunchInkroom(GetSafeHwnd(), listFile.c_str(), ""); break;
    }
}

// ---- the print and import scenes

void LumarcSceneBrowse::OnPrint()
{
    if (!m_currentView)
        return;
    std::vector<std::string> selected;
    m_currentView->CollectSelectedPaths(selected);
    WrapCoreReadyList all;
    m_currentView->GetAllItems(&all);
    if (!all.EnsureReady(1))
        return;
    std::vector<std::string> paths;
    m_currentView->CollectAllPaths(paths);
    PrintPhotoList photos;
    for (const std::string& path : paths) {
        BOOL chosen = FALSE;
        for (const std::string& other : selected)
            chosen = chosen || strcasecmp(other.c_str(), path.c_str()) == 0;
        photos.push_back({ path, chosen });
    }
    SceneManager* manager = GetSceneManager();
    if (photos.empty() || !manager) {
        TellNoPhotos();
        return;
    }
    manager->GetValues().SetPrintPhotos(photos);
    if (CLumarchiveSceneManager* scenes = CLumarchiveSceneManager::Existing())
        scenes->ChangeScene(scenes::kPrintSelectPhotos);
}

void LumarcSceneBrowse::OnImport()
{
    if (SceneManager* manager = GetSceneManager())
        manager->GetValues().SetStringList("Import File List to Delete", {});
    if (CLumarchiveSceneManager* scenes = CLumarchiveSceneManager::Existing())
        scenes->ChangeScene(scenes::kImportSelectDevice);
}

void LumarcSceneBrowse::OnPreferences()
{
    PreferencesDlg preferences(this);
    if (preferences.DoModal() != IDOK)
        return;
    // A changed "UI Object Move" takes effect in the views at once: both take
    // their mover again (the list also drops the cells of vanished files).
    if (m_thumbnailList)
        m_thumbnailList->OnOptionsChanged(FALSE);
    if (m_calendarView)
        m_calendarView->OnOptionsChanged(FALSE);
}

// ---- mail, wallpaper and the converter

void LumarcSceneBrowse::OnMailOrWallpaper(UINT id)
{
    WrapCoreReadyList files;
    if (m_currentView)
        m_currentView->GetSelectedFiles(&files);
    if (files.Count() == 0) {
        TellNoPhotos();
        return;
    }
    if (id == ID_SEND_MAIL) {
        SendMailDlg mail(this);
        mail.SetItems(&files);
        mail.DoModal();
    } else {
        WallpaperDlg wallpaper(this);
        wallpaper.SetItems(&files);
        wallpaper.DoModal();
    }
}

void LumarcSceneBrowse::OnImageConverter()
{
    WrapCoreReadyList selected;
    if (m_currentView)
        m_currentView->GetSelectedItems(&selected);
    ImageConverterDlg converter(this);
    converter.SetSourceItems(&selected);
    if (converter.DoModal() != IDOK)
        return;
    const std::string folder = RemoveBackslash(converter.GetDestFolder().c_str());
    // The folder on show is the one its finder lists: a folder opened from
    // the folder pane has a location of its own kind ("PF://" and the path).
    WrapCoreFinder* shown = m_currentView ? m_currentView->GetFinder() : nullptr;
    const char* shownFolder = shown ? shown->GetPath() : nullptr;
    if (shownFolder && folder == RemoveBackslash(shownFolder))
        return;
    CString question;
    question.Format(IDS_SHOW_CONVERTED_FOLDER, folder.c_str());
    if (AfxMessageBox(question, MB_YESNO | MB_ICONINFORMATION) == IDYES)
        SendMessage(WM_NAVIGATE_URI, reinterpret_cast<WPARAM>(folder.c_str()), 0);
}

// ---- turning the photos' files

void LumarcSceneBrowse::OnRotate(int direction)
{
    WrapCoreFinder* finder = m_currentView ? m_currentView->GetFinder() : nullptr;
    WrapCoreList files;
    if (finder && !finder->IsRemote())
        m_currentView->GetSelectedFiles(&files);
    if (files.Count() == 0) {
        TellNoPhotos();
        return;
    }
    // Nothing queued may still read the files or write their old thumbnails.
    DataCacheManager* cache = GetDataCacheManager();
    if (cache) {
        cache->GetScheduler().CancelAll();
        cache->GetScheduler().CancelAllDiskCacheWrites();
    }
    CString question;
    if (files.Count() == 1)
        question.Format(direction > 0 ? IDS_ROTATE_CLOCKWISE_ASK_ONE : IDS_ROTATE_COUNTERCLOCKWISE_ASK_ONE,
                        std::filesystem::path(files.At(0)->GetPath() ? files.At(0)->GetPath() : "").filename().c_str());
    else
        question.Format(direction > 0 ? IDS_ROTATE_CLOCKWISE_ASK : IDS_ROTATE_COUNTERCLOCKWISE_ASK, files.Count());
    std::string failed;
    if (AfxMessageBox(question, MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
        for (const WrapCoreRef& item : files) {
            if (!RotateItem(item.Get(), direction) && item->GetPath())
                failed += std::string("\n") + item->GetPath();
            if (cache && item->GetPath())
                cache->GetDiskCache().RemoveCacheFile(item->GetPath());
        }
        // Once more: a thumbnail written back meanwhile shows the old turn.
        for (const WrapCoreRef& item : files)
            if (cache && item->GetPath())
                cache->GetDiskCache().RemoveCacheFile(item->GetPath());
    }
    if (m_thumbnailList)
        m_thumbnailList->RemoveMissingFiles(0);
    if (m_calendarView)
        m_calendarView->OnOptionsChanged(FALSE);
    // A full disk, a folder that cannot be written or a damaged photo: the
    // user is told which photos stand as they were.
    if (!failed.empty()) {
        CString text;
        text.Format(IDS_ROTATE_FAILED, failed.c_str());
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
}

bool LumarcSceneBrowse::RotateItem(WrapCore* item, int direction)
{
    if (!item || !item->GetPath())
        return false;
    // The watcher would take the rewrite for a change of the folder.
    WatchDog& watcher = WatchDog::Instance();
    const BOOL watching = watcher.IsEnabled();
    if (watching)
        watcher.Enable(FALSE);
    const std::string path = item->GetPath();
    const bool turned
        = WritePhotoFile(path, [&] { return lum::print::RotateImageFile(path.c_str(), path.c_str(), -direction) != 0; });
    if (turned) {
        RenderThreadSuspender suspended;
        item->ResetThumbnail();
    }
    if (watching) {
        // A grace period: the rewrite's change notices reach the watcher through the
        // notification's own thread, and nothing says that the last of them has arrived.
        Sleep(100);
        watcher.Enable(TRUE);
    }
    return turned;
}

// ---- applications

void LumarcSceneBrowse::BuildOpenWithMenu()
{
    auto known = std::make_unique<KnownExternalApps>();
    known->Detect();
    m_knownApps = std::move(known);
    m_registeredApps = std::make_unique<ExternalApps>();
    m_registeredApps->LoadFromRegistry();
    const OpenWithMenu menu = FindOpenWithMenu();
    FillKnownApps(menu, *m_knownApps);
    FillRegisteredApps(menu, *m_registeredApps);
}

void LumarcSceneBrowse::RebuildRegisteredAppsMenu()
{
    if (m_registeredApps)
        FillRegisteredApps(FindOpenWithMenu(), *m_registeredApps);
}

void LumarcSceneBrowse::OnOpenWith(UINT id)
{
    const bool known = id < ID_OPEN_WITH_FIRST + KnownExternalApps::kMaxKnown;
    ExternalApps* apps = known ? m_knownApps.get() : m_registeredApps.get();
    const int index = static_cast<int>(id - (known ? ID_OPEN_WITH_FIRST : ID_REGISTERED_APP_FIRST));
    if (!apps || index >= apps->GetCount() || !m_currentView)
        return;
    WrapCoreReadyList items;
    m_currentView->GetSelectedAll(&items);
    RemoveContainers(items);
    if (!items.EnsureReady(1))
        return;
    if (items.Count() == 0) {
        TellNoPhotos();
        return;
    }
    WrapCoreFinder* finder = m_currentView->GetFinder();
    if (finder && finder->GetFinderType() == FinderType::MediaServer)
        for (const WrapCoreRef& item : items)
            if (!item->IsCopyAllowed()) {
                AfxMessageBox(IDS_MEDIA_SERVER_NO_COPY, MB_OK | MB_ICONEXCLAMATION);
                return;
            }
    ExternalApp& app = apps->GetAt(index);
    app.Launch(&items);
    // A photo the program does not get (unreadable, cut short, of no type it
    // takes and none to convert to) is named, as mail names the photos it
    // could not attach.
    TellLeftOutPhotos(IDS_EXTAPP_NOT_HANDED, app.GetUnread(), IDS_EXTAPP_DAMAGED, app.GetDamaged());
}

void LumarcSceneBrowse::OnExternalApps()
{
    if (!m_registeredApps)
        m_registeredApps = std::make_unique<ExternalApps>();
    ExternalAppsDlg dialog(this);
    dialog.SetApps(*m_registeredApps);
    if (dialog.DoModal() != IDOK)
        return;
    dialog.GetApps(*m_registeredApps);
    RebuildRegisteredAppsMenu();
    m_registeredApps->SaveToRegistry();
}
