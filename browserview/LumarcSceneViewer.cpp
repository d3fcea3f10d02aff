#include "browserview/LumarcSceneViewer.h"

#include "adjust/BrightnessContrastDlg.h"
#include "adjust/FilterPlugInManager.h"
#include "adjust/GammaDlg.h"
#include "adjust/HlsDlg.h"
#include "adjust/ImageFilter.h"
#include "adjust/ImageOperation.h"
#include "adjust/RedEyeDlg.h"
#include "adjust/SharpnessDlg.h"
#include "adjust/TrimDlg.h"
#include "appframe/LumarchiveSceneManager.h"
#include "appframe/SceneTable.h"
#include "appframe/VLMainFrm.h"
#include "online/RemoteFinders.h"
#include "appshared/SceneManager.h"
#include "render/DataCacheManager.h"
#include "render/RenderCell.h"
#include "render/RenderCellFactory.h"
#include "render/WrapCore.h"
#include "render/WrapCoreList.h"
#include "resources/resource.h"
#include "resources/viewer_ids.h"
#include "uikit/UIFlatToolbarMenu.h"

#include "env/PrivateMessages.h"
#include "env/ReplaceFile.h"
#include "env/SaveFolders.h"
#include "env/TextFunctions.h"
#include "photodb/PhotoFileChanges.h"

#include "commdlg.h"
#include "duzo_effect.h"
#include "duzo_exif.h"
#include "duzo_image.h"
#include "kernel.h"
#include "winerror.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

using namespace lum::adjust;

namespace {

constexpr UINT kViewId = 2001;
constexpr UINT kStripId = 2002;

std::string ResourceText(UINT id)
{
    CString text;
    text.LoadString(id);
    return std::string(static_cast<LPCSTR>(text));
}


std::string Formatted(UINT id, const std::string& insert)
{
    const std::string pattern = ResourceText(id);
    std::string text(pattern.size() + insert.size() + 16, '\0');
    const int n = std::snprintf(text.data(), text.size(), pattern.c_str(), insert.c_str());
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

} // namespace

// ---- ViewerSceneInterface ---------------------------------------------------------

SceneWnd* ViewerSceneInterface::Create(CWnd** parent) { return MakeWindow<LumarcSceneViewer>(parent, IDR_VIEWER_MENU); }

// ---- LumarcSceneViewer ------------------------------------------------------------

BEGIN_MESSAGE_MAP(LumarcSceneViewer, SceneWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_MESSAGE(WM_IMAGE_LOADED, OnImageLoaded)
    ON_MESSAGE(WM_ITEM_PICKED, OnStripPick)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_ZOOM_IN_SHARED, ID_VIEW_ZOOM_OUT_SHARED, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_DELETE, ID_VIEW_DELETE, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_ROTATE_RIGHT, ID_VIEW_ROTATE_LEFT, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_ZOOM_IN, ID_VIEW_TOGGLE_INFO, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_AUTO, ID_VIEW_SAVE_AS, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_RED_EYE, ID_VIEW_RED_EYE, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_NEXT, ID_VIEW_PREVIOUS, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_REVERT, ID_VIEW_REVERT, OnUpdateCommand)
END_MESSAGE_MAP()

LumarcSceneViewer::LumarcSceneViewer() = default;

LumarcSceneViewer::~LumarcSceneViewer() = default;

WrapCore* LumarcSceneViewer::CurrentItem() const
{
    if (!m_items || m_current < 0 || m_current >= m_items->Count())
        return nullptr;
    return m_items->At(m_current);
}

bool LumarcSceneViewer::CurrentIsImageFile() const
{
    WrapCore* item = CurrentItem();
    return item && item->GetItemType() == ItemType::Image;
}

int LumarcSceneViewer::OnCreate(LPCREATESTRUCT create)
{
    if (SceneWnd::OnCreate(create) == -1)
        return -1;
    SetHeaderImage("AppImage_Photo.png");
    SetHeaderTitle("ApplicationName.png", IDS_VIEW_TITLE);
    // The scene object outlives its window: each entry shows the photos and
    // the current photo handed over for it, never those of an earlier one.
    m_items = m_givenItems;
    if (!m_items)
        if (SceneManager* manager = GetSceneManager())
            m_items = manager->GetValues().ShareCurrentItems();
    if (!m_items)
        m_items = std::make_shared<WrapCoreList>();
    m_current = -1;
    m_direction = 1;
    m_cannotShow = false;
    m_operations.Clear(false);
    m_tools.Create(this);
    m_view.Create(CRect(0, 0, 10, 10), this, kViewId);
    m_strip.Create(CRect(0, 0, 10, 10), this, kStripId);
    // Online-album photos get their thumbnails as the service delivers them:
    // the main window relays its notices to the strip.
    if (m_items->Count() > 0 && m_items->At(0)->GetItemType() == ItemType::OnlinePhoto) {
        m_onlineFinder = std::make_unique<WrapCoreFinderYrkFolder>(*m_items);
        m_strip.SetOnlineFinder(m_onlineFinder.get());
        if (VLMainFrm* frame = VLMainFrm::GetMainFrame())
            frame->AddRelayWindow(m_strip.GetSafeHwnd());
    }
    RenderCellFactory factory;
    m_strip.AddItems(*m_items, factory);
    m_loader = std::make_unique<ViewerImageLoader>(GetSafeHwnd());
    if (SceneManager* manager = GetSceneManager())
        m_info = manager->GetValues().GetBool("PhotoView Info") ? TRUE : FALSE;
    m_view.ShowInfo(m_info);
    ShowInfoMenuText();
    CRect client;
    GetClientRect(&client);
    LayoutChildren(client.Width(), client.Height());
    if (m_items->Count() > 0) {
        WrapCore* current = m_items->GetCurrent();
        int index = 0;
        for (int i = 0; i < m_items->Count(); ++i)
            if (m_items->At(i) == current)
                index = i;
        m_strip.SelectItem(current);
        GoTo(index);
    }
    UpdateButtons();
    SetFocus();
    return 0;
}

void LumarcSceneViewer::OnDestroy()
{
    // The loader may still decode: it is stopped (and its untaken pictures
    // deleted) before the windows it posts to go.
    m_loader.reset();
    EndYieldRendering();
    m_tools.Destroy();
    if (m_view.GetSafeHwnd())
        m_view.DestroyWindow();
    if (m_onlineFinder) {
        if (VLMainFrm* frame = VLMainFrm::GetMainFrame())
            frame->RemoveRelayWindow(m_strip.GetSafeHwnd());
        m_strip.SetOnlineFinder(nullptr);
    }
    if (m_strip.GetSafeHwnd())
        m_strip.DestroyWindow();
    m_onlineFinder.reset();
    // The view outlives its window: coming back to the scene, its first step
    // described the picture freed here.
    m_view.SetImage(nullptr, 0, 0);
    m_full.reset();
    m_preview.reset();
    // Changes the user chose not to save belong to the photo of this entry.
    m_operations.Clear(false);
    m_view.SetSourceRect(CRect());
    m_items.reset();
    m_current = -1;
    SceneWnd::OnDestroy();
}

void LumarcSceneViewer::LayoutChildren(int width, int height)
{
    // The tool row stands in the header; the Back and Next panel heads the
    // strip's column, the strip below it.
    // The column takes a whole cell beside the strip's scroll bar: a list
    // longer than the window shows the bar, and it must not cut the cells.
    const int top = kToolPanelHeight;
    const int stripWidth = std::max(kStripWidth, m_strip.WholeCellsWidth());
    const int viewWidth = std::max(1, width - 2 - stripWidth);
    const int viewHeight = std::max(1, height - top - 1);
    const int panelHeight = ViewerToolRow::kPanelHeight + 4;
    if (m_view.GetSafeHwnd())
        m_view.MoveWindow(1, top, viewWidth, viewHeight);
    m_tools.PlacePanel(1 + viewWidth + (stripWidth - ViewerToolRow::kPanelWidth) / 2, top + 2);
    if (m_strip.GetSafeHwnd())
        m_strip.MoveWindow(1 + viewWidth, top + panelHeight, stripWidth, std::max(1, viewHeight - panelHeight));
}

void LumarcSceneViewer::OnSize(UINT type, int cx, int cy)
{
    SceneWnd::OnSize(type, cx, cy);
    LayoutChildren(cx, cy);
}

void LumarcSceneViewer::ResetZoomLimits()
{
    m_zoomMin = kZoomMinimum;
    m_zoomMax = std::max(kZoomMaximum, m_view.GetZoom());
}

LumarcSceneViewer::Shown LumarcSceneViewer::ShowPreview(WrapCore* item)
{
    if (!item->IsReady() || !item->GetPath())
        return Shown::Preview;
    // Made ahead by the loader when this is the photo it expected next: the
    // full picture of a JPEG, which may still be in the making (its camera's
    // thumbnail is handed over meanwhile).
    SIZE fullFor {};
    bool coming = false;
    std::unique_ptr<ViewScaledPicture> scaled;
    std::unique_ptr<TImage> preview(m_loader ? m_loader->TakePreview(item->GetPath(), &fullFor, &coming, &scaled) : nullptr);
    CRect view;
    if (m_view.GetSafeHwnd())
        m_view.GetClientRect(&view);
    if (!coming && preview && fullFor.cx == view.Width() && fullFor.cy == view.Height() && fullFor.cx > 0
        && fullFor.cy > 0) {
        ShowFull(std::move(preview), std::move(scaled));
        return Shown::Full;
    }
    bool leftToLoader = false;
    if (!preview)
        preview = FirstPicture(item, coming, &leftToLoader);
    if (preview)
        ShowAsPreview(std::move(preview));
    else if (!coming && !leftToLoader)
        ShowCannotShow();
    return coming ? Shown::Coming : Shown::Preview;
}

std::unique_ptr<TImage> LumarcSceneViewer::FirstPicture(WrapCore* item, bool coming, bool* leftToLoader)
{
    // The camera's thumbnail (a photo being made whole ahead had it tried and
    // handed over already), else for a JPEG the strip's thumbnail, stretched
    // for the moment: a reduced decode of the file would cost about as much
    // as the full picture's decode, hold the window meanwhile and, not made
    // ahead, begin the loader's that much later.
    const char* path = item->GetPath();
    std::unique_ptr<TImage> picture;
    if (!coming)
        picture.reset(ViewerImageLoader::LoadEmbeddedPreview(path, kPreviewSide));
    if (!picture)
        picture.reset(ViewerImageLoader::LoadThumbnailStandIn(item));
    if (!picture && !coming) {
        // Decoded here only when that ends at once: a picture that would cost
        // more (a progressive file of many scans over many pixels) is left to
        // the loader, whose picture, or failure, follows.
        TDecodeCostLimit quick;
        picture.reset(ViewerImageLoader::LoadPreviewImage(path, kPreviewSide));
        *leftToLoader = !picture && quick.Refused() && m_loader;
    }
    return picture;
}

void LumarcSceneViewer::ShowAsPreview(std::unique_ptr<TImage> preview)
{
    m_realWidth = preview->FindInt32("real_width", preview->GetWidth());
    m_realHeight = preview->FindInt32("real_height", preview->GetHeight());
    m_preview = std::move(preview);
    m_view.SetImage(m_preview.get(), m_realWidth, m_realHeight);
    ResetZoomLimits();
}

void LumarcSceneViewer::ShowCannotShow()
{
    WrapCore* item = CurrentItem();
    // The view lets go of the pictures before they are freed.
    m_view.SetCannotShow(item && item->GetPath() ? item->GetPath() : "");
    m_full.reset();
    m_preview.reset();
    m_cannotShow = true;
    m_operations.Clear(false);
    UpdateButtons();
}

void LumarcSceneViewer::QueueCurrent()
{
    WrapCore* item = CurrentItem();
    if (!m_loader || !item || m_cannotShow)
        return;
    CRect view;
    if (m_view.GetSafeHwnd())
        m_view.GetClientRect(&view);
    m_loader->Request(m_showing, item, { view.Width(), view.Height() });
    // The strip's thumbnails are made on the same processors: they wait
    // while the user waits for the picture.
    YieldRendering(item->GetManager());
}

void LumarcSceneViewer::YieldRendering(DataCacheManager* manager)
{
    if (m_yieldingManager && m_yieldingManager != manager)
        m_yieldingManager->GetScheduler().EndYield();
    m_yieldingManager = manager;
    if (manager)
        manager->GetScheduler().YieldFor(kRenderYieldMs);
}

void LumarcSceneViewer::EndYieldRendering()
{
    if (m_yieldingManager)
        m_yieldingManager->GetScheduler().EndYield();
    m_yieldingManager = nullptr;
}

int LumarcSceneViewer::GoTo(int index)
{
    if (!m_items || m_items->Count() == 0) {
        m_current = -1;
        m_view.SetImage(nullptr, 0, 0);
        m_preview.reset();
        m_full.reset();
        m_view.Invalidate(FALSE);
        m_strip.Invalidate(FALSE);
        UpdateButtons();
        return 0;
    }
    const int direction = index < m_current ? -1 : 1;
    const int before = m_items->Count();
    WrapCore* wanted = m_items->At(((index % before) + before) % before);
    if (AskSaveChanges(FALSE, FALSE) == Cancelled) {
        m_strip.SelectItem(CurrentItem());
        return 1;
    }
    // A save shows its photo again, which may have left photos out of the list.
    for (int i = 0; i < m_items->Count(); ++i)
        if (m_items->At(i) == wanted)
            index = i;
    m_direction = direction;
    index = m_items->Count() > 0 ? LeaveOutVanishedPhotos(index, m_direction) : -1;
    const int count = m_items->Count();
    if (index < 0) {
        // Every photo of the list is gone.
        m_operations.Clear(false);
        m_view.SetSourceRect(CRect());
        m_cannotShow = false;
        return GoTo(0);
    }
    m_current = index;
    // The list's current photo follows the one shown: the browser chooses it
    // on the way back.
    m_items->SetCurrent(m_items->At(index));
    ++m_showing;
    m_sharperAsked = false;
    if (m_loader)
        m_loader->SetCurrent(m_showing);
    m_operations.Clear(false);
    // Nothing of the photo before stays on show, whether this one decodes or not.
    m_view.SetImage(nullptr, 0, 0);
    m_view.SetSourceRect(CRect());
    m_view.Invalidate(FALSE);
    m_full.reset();
    m_preview.reset();
    m_cannotShow = false;
    WrapCore* item = m_items->At(index);
    FileVersion shown;
    m_sourceVersion.reset();
    if (item && GetFileVersion(item->GetPath(), &shown))
        m_sourceVersion = shown;
    switch (ShowPreview(item)) {
    case Shown::Preview:
        QueueCurrent();
        break;
    case Shown::Coming:
        // The user waits for it as for the loader's picture.
        YieldRendering(item->GetManager());
        break;
    case Shown::Full:
        break;
    }
    // The photo the user is likely to step to next, in the direction of this
    // step: its preview is made meanwhile (its full picture for this view,
    // when it has no camera's thumbnail).
    if (m_loader && count > 1) {
        CRect view;
        if (m_view.GetSafeHwnd())
            m_view.GetClientRect(&view);
        m_loader->PreviewAhead(m_items->At(((index + m_direction) % count + count) % count),
                               { view.Width(), view.Height() });
    }
    m_strip.SelectItem(item);
    ForgetReplacedFiles(item);
    UpdateButtons();
    // Painted now: a paint waits for the queue to empty, which a key held
    // down keeps filled, and the picture, the strip's selection and the
    // buttons on screen would each show a different step.
    if (m_view.GetSafeHwnd())
        m_view.UpdateWindow();
    if (m_strip.GetSafeHwnd())
        m_strip.UpdateWindow();
    return 1;
}

void LumarcSceneViewer::LeaveOut(WrapCore* item)
{
    WrapCoreRef keep(item); // alive until the list and the strip have let it go
    m_strip.RemoveItem(item);
    for (auto at = m_items->Begin(); at != m_items->End(); ++at)
        if (at->Get() == item) {
            m_items->Erase(at);
            break;
        }
}

int LumarcSceneViewer::LeaveOutVanishedPhotos(int index, int direction)
{
    // Another program may have removed photos of the list while they were on
    // show: the strip would go on showing their thumbnails as if they were
    // there, and a step would land on a file that is gone. Photos of the disk
    // only: an online or media-server photo's file is the program's own copy.
    // Only a name no longer in its folder: a link whose target is gone, or a
    // file that cannot be read, is still the user's to see and delete.
    const auto vanished = [](WrapCore* item) {
        if (!item || item->GetItemType() != ItemType::Image || !item->GetPath())
            return false;
        std::error_code error;
        return std::filesystem::symlink_status(item->GetPath(), error).type() == std::filesystem::file_type::not_found;
    };
    const int count = m_items->Count();
    index = ((index % count) + count) % count;
    // The photo asked for, or the first one still there beyond it in the
    // direction of the step.
    WrapCore* target = nullptr;
    for (int i = 0; i < count && !target; ++i) {
        WrapCore* item = m_items->At(((index + i * direction) % count + count) % count);
        if (!vanished(item))
            target = item;
    }
    WrapCore* shown = CurrentItem();
    std::vector<WrapCore*> gone;
    for (int i = 0; i < count; ++i)
        if (WrapCore* item = m_items->At(i); item != target && vanished(item))
            gone.push_back(item);
    for (WrapCore* item : gone) {
        if (item == shown) {
            // The view lets go of the pictures of the photo that goes.
            m_view.SetImage(nullptr, 0, 0);
            m_full.reset();
            m_preview.reset();
            m_current = -1;
        }
        LeaveOut(item);
    }
    if (!gone.empty() && m_current >= 0)
        for (int i = 0; i < m_items->Count(); ++i)
            if (m_items->At(i) == shown)
                m_current = i;
    for (int i = 0; target && i < m_items->Count(); ++i)
        if (m_items->At(i) == target)
            return i;
    return -1;
}

void LumarcSceneViewer::ForgetReplacedFiles(WrapCore* shown)
{
    // Photos of the disk only: an online or media-server photo's file is the
    // program's own copy, which its finder fills in.
    const auto replaced = [](WrapCore* item) {
        return item && item->GetItemType() == ItemType::Image && item->ForgetIfFileChanged();
    };
    bool forgot = replaced(shown);
    if (m_strip.GetSafeHwnd()) {
        CRect client;
        m_strip.GetClientRect(&client);
        client.OffsetRect(m_strip.GetScrollPosition());
        for (RenderCell* cell : m_strip.GetCells()) {
            CRect meet;
            WrapCore* item = cell->GetItem();
            if (item != shown && meet.IntersectRect(client, cell->GetItemRect()))
                forgot = replaced(item) || forgot;
        }
        if (forgot)
            m_strip.Invalidate(FALSE);
    }
}

LRESULT LumarcSceneViewer::OnImageLoaded(WPARAM wParam, LPARAM lParam)
{
    // A null picture: the photo did not decode.
    auto* image = reinterpret_cast<TImage*>(wParam);
    std::unique_ptr<ViewScaledPicture> scaled;
    if (image && (!m_loader || !m_loader->TakeImage(image, &scaled)))
        return 0;
    std::unique_ptr<TImage> owned(image);
    if (static_cast<int>(lParam) != m_showing || m_cannotShow)
        return 0; // the user has moved on: the late picture goes
    EndYieldRendering();
    if (m_full && !m_preview) {
        // The sharper picture asked for when zoomed in: shown while the
        // picture on show is still the file's own; one that failed (too
        // large for the memory) leaves the photo as it is on show.
        if (owned && !m_operations.IsModified() && owned->GetWidth() > m_full->GetWidth())
            ShowFull(std::move(owned));
        return 0;
    }
    if (!owned) {
        ShowCannotShow();
        return 0;
    }
    ShowFull(std::move(owned), std::move(scaled));
    return 0;
}

void LumarcSceneViewer::ShowFull(std::unique_ptr<TImage> owned, std::unique_ptr<ViewScaledPicture> scaled)
{
    m_view.SetImage(nullptr, 0, 0);
    AskSaveChanges(FALSE, FALSE);
    m_preview.reset();
    m_full = std::move(owned);
    const LONG realWidth = m_full->FindInt32("real_width", 0);
    const LONG realHeight = m_full->FindInt32("real_height", 0);
    m_realWidth = realWidth > 0 ? realWidth : m_full->GetWidth();
    m_realHeight = realHeight > 0 ? realHeight : m_full->GetHeight();
    m_operations.SetImageSize(m_realWidth, m_realHeight);
    m_view.SetImage(m_full.get(), m_realWidth, m_realHeight);
    // The view takes it only if it still fits what it shows at the paint.
    if (scaled && m_view.GetFitMode())
        m_view.SetReadyScaled(std::move(scaled));
    ResetZoomLimits();
    UpdateButtons();
    // Stepped on while zoomed in, the zoom stays: the photo is shown at it,
    // sharp, not its picture for the fitted view blown up.
    if (!m_view.GetFitMode())
        AskSharperPicture();
}

LRESULT LumarcSceneViewer::OnStripPick(WPARAM, LPARAM)
{
    WrapCore* picked = m_strip.GetSelectedItem();
    // Clicks made while a photo was being shown each left a notice: the
    // photo the last one chose is shown once, not made again for each.
    if (picked && picked == CurrentItem())
        return 0;
    for (int i = 0; picked && i < m_items->Count(); ++i)
        if (m_items->At(i) == picked) {
            GoTo(i);
            break;
        }
    UpdateButtons();
    return 0;
}

void LumarcSceneViewer::ZoomIn()
{
    m_view.SetFitMode(0);
    m_view.SetZoom(std::min(m_view.GetZoom() * 3 / 2, m_zoomMax));
    AskSharperPicture();
}

void LumarcSceneViewer::AskSharperPicture()
{
    // Only the file's own picture: a changed one is the changes' to show.
    WrapCore* item = CurrentItem();
    if (!m_loader || !item || !m_full || m_preview || m_cannotShow || m_sharperAsked || m_operations.IsModified()
        || m_full->GetWidth() >= m_realWidth)
        return;
    const long shownWidth = long(m_realWidth) * m_view.GetZoom() / 100;
    if (shownWidth <= long(m_full->GetWidth()))
        return;
    m_sharperAsked = true;
    // Only a JPEG is decoded for a view's size; other formats come halved to
    // the same picture whatever the size asked.
    if (!item->GetPath() || TImageGenerator::GetImageType(item->GetPath(), -1, 1) != DUZO_IMAGE_JPEG)
        return;
    m_loader->Request(m_showing, item, { m_realWidth, m_realHeight });
}

void LumarcSceneViewer::ZoomOut()
{
    m_view.SetFitMode(0);
    m_view.SetZoom(std::max(m_view.GetZoom() * 2 / 3, m_zoomMin));
}

void LumarcSceneViewer::Rotate(int turns)
{
    if (!m_full || m_preview)
        return;
    m_view.SetImage(nullptr, 0, 0);
    auto operation = std::make_unique<ImageOperationRotate>(turns);
    operation->SetImage(m_full.release());
    const bool done = operation->Do();
    m_full.reset(operation->TakeImage());
    if (done) {
        m_operations.Push(std::move(operation));
        if (turns % 2 != 0)
            std::swap(m_realWidth, m_realHeight);
    }
    m_view.SetImage(m_full.get(), m_realWidth, m_realHeight);
    if (done) {
        const RECT trim = m_operations.GetTrimRect();
        if (trim.right - trim.left != m_realWidth || trim.bottom - trim.top != m_realHeight)
            m_view.SetSourceRect(trim);
        ResetZoomLimits();
    }
    UpdateButtons();
}

void LumarcSceneViewer::OnAdjust(UINT command)
{
    if (!m_full || m_preview)
        return;
    TEffectImage::ConvertDepth(m_full.get(), 24);
    RECT trim = m_operations.GetTrimRect();
    if (m_realWidth > 0 && m_realHeight > 0) {
        trim.left = trim.left * m_full->GetWidth() / m_realWidth;
        trim.right = trim.right * m_full->GetWidth() / m_realWidth;
        trim.top = trim.top * m_full->GetHeight() / m_realHeight;
        trim.bottom = trim.bottom * m_full->GetHeight() / m_realHeight;
    }
    std::string text;
    switch (command) {
    case ID_VIEW_AUTO:
        if (ImageFilter* filter = FindFilter(MakeFilterCode("AUTO")))
            text = filter->GetDefaultCommand() ? filter->GetDefaultCommand() : "";
        break;
    case ID_VIEW_BRIGHTNESS: {
        BrightnessContrastDlg dialog(m_full.get(), &trim, this);
        if (dialog.DoModal() == IDOK)
            text = dialog.GetFilterCommand();
        break;
    }
    case ID_VIEW_HLS: {
        HlsDlg dialog(m_full.get(), &trim, this);
        if (dialog.DoModal() == IDOK)
            text = dialog.GetFilterCommand();
        break;
    }
    case ID_VIEW_GAMMA: {
        GammaDlg dialog(m_full.get(), &trim, this);
        if (dialog.DoModal() == IDOK)
            text = dialog.GetFilterCommand();
        break;
    }
    case ID_VIEW_SHARPNESS: {
        SharpnessDlg dialog(m_full.get(), &trim, this);
        if (dialog.DoModal() == IDOK)
            text = dialog.GetFilterCommand();
        break;
    }
    case ID_VIEW_RED_EYE: {
        RedEyeDlg dialog(m_full.get(), &trim, m_realWidth, m_realHeight, this);
        if (dialog.DoModal() == IDOK)
            text = dialog.GetFilterCommand();
        break;
    }
    default:
        break;
    }
    if (text.size() >= 4) {
        m_view.SetImage(nullptr, 0, 0);
        auto operation = std::make_unique<ImageOperationFilter>(FilterCodeOf(text.substr(0, 4).c_str()), text);
        operation->SetImage(m_full.release());
        const bool done = operation->Do();
        m_full.reset(operation->TakeImage());
        if (done)
            m_operations.Push(std::move(operation));
        m_view.SetImage(m_full.get(), m_realWidth, m_realHeight);
        const RECT shown = m_operations.GetTrimRect();
        if (done && (shown.right - shown.left != m_realWidth || shown.bottom - shown.top != m_realHeight))
            m_view.SetSourceRect(shown);
    }
    UpdateButtons();
}

void LumarcSceneViewer::OnTrim()
{
    WrapCore* item = CurrentItem();
    if (!item || !item->GetPath())
        return;
    TrimDlg dialog(item->GetPath(), &m_operations, this);
    if (dialog.DoModal() != IDOK)
        return;
    const CRect trim = dialog.GetTrimRect();
    m_operations.Push(std::make_unique<ImageOperationTrim>(trim.left, trim.top, trim.right, trim.bottom));
    m_view.SetSourceRect(trim);
    UpdateButtons();
}

void LumarcSceneViewer::OnRevert()
{
    if (!m_full)
        return;
    // The changed picture stays on show until the file's own arrives, but only
    // as a stand-in, as a step's preview is: a turn or adjustment made on it
    // meanwhile would be shown on a picture about to go and saved on the file
    // without ever having been seen there.
    m_operations.Clear(false);
    m_preview = std::move(m_full);
    m_view.SetSourceRect(CRect());
    QueueCurrent();
    UpdateButtons();
}

void LumarcSceneViewer::OnToggleInfo()
{
    m_info = !m_info;
    m_view.ShowInfo(m_info);
    ShowInfoMenuText();
    if (SceneManager* manager = GetSceneManager())
        manager->GetValues().SetBool("PhotoView Info", m_info);
}

void LumarcSceneViewer::ShowInfoMenuText()
{
    // The entry offers what it will do: to show the box while it is hidden.
    CLumarchiveSceneManager* scenes = CLumarchiveSceneManager::Existing();
    if (UIFlatToolbarMenu* bar = scenes ? scenes->GetMenuBar() : nullptr)
        bar->SetMenuItemText(ID_VIEW_TOGGLE_INFO, ResourceText(m_info ? IDS_VIEW_HIDE_INFO : IDS_VIEW_SHOW_INFO).c_str());
}

void LumarcSceneViewer::EditInDecoration()
{
    WrapCore* item = CurrentItem();
    if (!item || AskSaveChanges(FALSE, FALSE) == Cancelled)
        return;
    m_items->SetCurrent(item);
    if (SceneManager* manager = GetSceneManager())
        manager->GetValues().SetString("Decor image Fileanme", item->GetPath() ? item->GetPath() : "");
    m_operations.Clear(false);
    m_view.SetSourceRect(CRect());
    if (auto* scenes = CLumarchiveSceneManager::GetInstance())
        scenes->ChangeScene(scenes::kDecor);
}

void LumarcSceneViewer::DeleteCurrent()
{
    WrapCore* item = CurrentItem();
    if (!item || !item->IsDeleteAllowed() || !item->GetPath())
        return;
    if (AfxMessageBox(Formatted(IDS_VIEW_DELETE_ASK, item->GetName()).c_str(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    const std::string path = item->GetPath();
    // The question was for the photo: a folder another program put under its
    // name since (with files of its own) is not the user's to lose here.
    const DWORD attributes = GetFileAttributes(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        AfxMessageBox(Formatted(IDS_VIEW_DELETE_NOT_PHOTO, item->GetName()).c_str(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The library's row goes with the file, and only then. The user was asked
    // above: the shell asks nothing more, and tells only of a failure.
    DeletePhotoFiles({ path }, { .toTrash = true, .ask = false, .owner = GetSafeHwnd() });
    if (GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return; // the file is still there: nothing changes
    const int deleted = m_current;
    LeaveOut(item);
    if (DataCacheManager* manager = GetDataCacheManager())
        manager->GetDiskCache().RemoveCacheFile(path.c_str());
    m_operations.Clear(false);
    m_view.SetSourceRect(CRect());
    m_view.SetImage(nullptr, 0, 0); // the view must not keep the picture freed here
    m_full.reset();
    m_preview.reset();
    m_current = -1;
    // The photo that took the deleted one's place; after the last one, the first.
    GoTo(deleted < m_items->Count() ? deleted : 0);
}

std::string LumarcSceneViewer::AskSaveAsName(const std::string& source)
{
    static const char* const kExtensions[] = { "jpg", "bmp", "png", "tif", "gif" };
    std::vector<std::string> names;
    SplitString(ResourceText(IDS_IMAGE_FORMAT_NAMES).c_str(), '\n', names);
    std::string filter;
    for (size_t i = 0; i < std::size(kExtensions); ++i) {
        filter += (i < names.size() ? names[i] : std::string(kExtensions[i])) + '\0';
        filter += std::string("*.") + kExtensions[i] + '\0';
    }
    filter += '\0';
    // A media server's photo is shown from the program's cache, which goes
    // when the program ends: the dialog opens in a folder of the user's.
    std::string folder = lum::SaveStartFolder(std::filesystem::path(source).parent_path().string());
    for (;;) {
        char file[MAX_PATH] {};
        const std::string base = std::filesystem::path(source).stem().string();
        std::snprintf(file, sizeof file, "%s", base.c_str());
        OPENFILENAME ofn {};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = GetSafeHwnd();
        ofn.lpstrFilter = filter.c_str();
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrDefExt = "jpg";
        ofn.lpstrInitialDir = folder.c_str();
        // The working folder stays where it was: moved to the folder chosen
        // (a card's, say), it would keep that volume busy, so that it could
        // not be ejected until the program ended.
        ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
        if (!GetSaveFileName(&ofn))
            return {};
        if (lum::IsInProgramScratch(file)) {
            AfxMessageBox(IDS_SAVE_NOT_INTO_PROGRAM_FOLDER, MB_OK | MB_ICONEXCLAMATION);
            folder = lum::SaveStartFolder(std::string());
            continue;
        }
        if (GetFileAttributes(file) == INVALID_FILE_ATTRIBUTES)
            return file;
        const std::string name = std::filesystem::path(file).filename().string();
        if (AfxMessageBox(Formatted(IDS_VIEW_REPLACE_ASK, name).c_str(), MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK)
            return file;
    }
}

BOOL LumarcSceneViewer::SaveTo(const std::string& source, const std::string& target)
{
    // A change of nothing but turns is written into the Exif orientation of
    // a copy: the photo's pixels are never encoded again. Only a JPEG's or a
    // TIFF's: a PNG's Exif chunk is written back as a text chunk, where its
    // orientation is no longer read, and a copy keeps its source's format.
    const int sourceType = TImageGenerator::GetImageType(source.c_str(), -1, 1);
    if (m_operations.IsRotateOnly() && (sourceType == DUZO_IMAGE_JPEG || sourceType == DUZO_IMAGE_TIFF)
        && TImageGenerator::GetTypeByExtension(target.c_str(), -1) == sourceType
        && TExifFile(source.c_str()).isExifFile()) {
        const int orientation =
            TExifFile::TurnedOrientation(TExifFile(source.c_str()).GetOrientation(), m_operations.GetRotation());
        lum::ReplacementFile turned(target);
        if (turned.CopyFrom(source.c_str()) && TExifFile::SetOrientation(turned.Descriptor(), orientation)
            && turned.Commit())
            return TRUE;
    }
    std::unique_ptr<TImage> picture(TImageGenerator::CreateInstance(source.c_str(), -1));
    // A photo that no longer decodes has no cause the user could mend.
    if (!picture || picture->Open(source.c_str(), DUZO_OPEN_PATH, -1, 0) < 0 || picture->GetImage(0) < 0) {
        ::SetLastError(ERROR_SUCCESS);
        return FALSE;
    }
    picture->Close();
    // A file cut short decodes grey below its break: written over itself, that
    // grey would become the photo. The caller offers a new file instead.
    std::error_code sameError;
    const bool overSource = target == source || std::filesystem::equivalent(target, source, sameError);
    if (overSource && picture->FindInt32("cut_short", 0) != 0) {
        ::SetLastError(ERROR_FILE_CORRUPT);
        return FALSE;
    }
    TEffectImage::ConvertDepth(picture.get(), 24);
    // The list's orientation is the file's as decoded, so the turns line up.
    TImage* changed = m_operations.ApplyExceptTrim(picture.release());
    picture.reset(changed);
    if (!picture)
        return FALSE;
    const RECT trim = m_operations.GetTrimRect();
    if (trim.right > trim.left && trim.bottom > trim.top
        && (trim.right - trim.left != picture->GetWidth() || trim.bottom - trim.top != picture->GetHeight())) {
        ImageOperationTrim crop(trim.left, trim.top, trim.right, trim.bottom);
        crop.SetImage(picture.release());
        crop.Do();
        picture.reset(crop.TakeImage());
    }
    const int type = TImageGenerator::GetTypeByExtension(target.c_str(), -1);
    std::unique_ptr<TImage> encoder(TImageGenerator::CreateByType(type > 0 ? type : DUZO_IMAGE_JPEG));
    if (!picture || !encoder) {
        ::SetLastError(ERROR_SUCCESS);
        return FALSE;
    }
    return lum::ReplaceWithPicture(target, *picture, encoder.get()) ? TRUE : FALSE;
}

int LumarcSceneViewer::AskSaveChanges(BOOL saveNow, BOOL saveAs)
{
    WrapCore* item = CurrentItem();
    // A photo that does not decode has nothing to save, and no picture of
    // another photo is ever written over it.
    if ((!m_operations.IsModified() && !saveAs) || m_preview || m_cannotShow || !item || !item->GetPath())
        return NothingSaved;
    const std::string source = item->GetPath();
    std::string target = source;
    if (!saveNow && !saveAs) {
        const int answer = AfxMessageBox(IDS_VIEW_SAVE_CHANGES_ASK, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return Cancelled;
        if (answer == IDNO)
            return NothingSaved;
    }
    // Saved over, the program's own copy of a photo (a media server's) would
    // take the changes to the grave with it: they are saved as a new file.
    if (saveAs || lum::IsInProgramScratch(source)) {
        target = AskSaveAsName(source);
        if (target.empty())
            return Cancelled;
    }
    // The changes are made again on the file: one that another program
    // replaced, rewrote or removed since it was put on show would take changes
    // meant for another picture (a trim of another size, over its own file).
    FileVersion now;
    if (m_operations.IsModified()
        && (!m_sourceVersion || !GetFileVersion(source.c_str(), &now) || now != *m_sourceVersion)) {
        AfxMessageBox(Formatted(IDS_VIEW_SOURCE_CHANGED, std::filesystem::path(source).filename().string()).c_str(),
                      MB_OK | MB_ICONEXCLAMATION);
        return Cancelled;
    }
    HCURSOR previous = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    // The library reads the size of what was written (and enters a photo
    // saved as a new one in a folder of the library).
    BOOL saved = WritePhotoFile(target, [&] { return SaveTo(source, target) != FALSE; }) ? TRUE : FALSE;
    DWORD cause = saved ? ERROR_SUCCESS : ::GetLastError();
    ::SetCursor(previous);
    if (!saved && cause == ERROR_FILE_CORRUPT && target == source) {
        // A damaged photo is never written over: the changes may go to a new
        // file, the photo stays as it is.
        const std::string name = std::filesystem::path(source).filename().string();
        if (AfxMessageBox(Formatted(IDS_VIEW_DAMAGED_SAVE_AS_ASK, name).c_str(), MB_OKCANCEL | MB_ICONEXCLAMATION)
            != IDOK)
            return Cancelled;
        target = AskSaveAsName(source);
        if (target.empty())
            return Cancelled;
        previous = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
        saved = WritePhotoFile(target, [&] { return SaveTo(source, target) != FALSE; }) ? TRUE : FALSE;
        cause = saved ? ERROR_SUCCESS : ::GetLastError();
        ::SetCursor(previous);
    }
    if (!saved) {
        // The user stays on the photo with the changes (to save elsewhere,
        // or to drop with No): leaving or stepping on would lose them.
        // A new file is named: "the file was left as it was" would point at
        // the photo, which was never to be written. The cause (access
        // denied, a full disk) tells the user what to mend.
        const std::string text
            = target != source ? Formatted(IDS_VIEW_SAVE_AS_FAILED, target) : ResourceText(IDS_VIEW_SAVE_FAILED);
        AfxMessageBox(WithSystemCause(text, cause).c_str(), MB_OK | MB_ICONEXCLAMATION);
        return Cancelled;
    }
    lum::RememberSaveFolder(std::filesystem::path(target).parent_path().string());
    if (target == source) {
        m_operations.Clear(false);
        m_view.SetSourceRect(CRect());
        m_view.SetImage(nullptr, 0, 0);
        m_full.reset();
        GoTo(m_current);
        item->ResetThumbnail();
        if (DataCacheManager* manager = GetDataCacheManager())
            manager->GetDiskCache().RemoveCacheFile(source.c_str());
        m_strip.RemoveMissingFiles(FALSE);
    }
    UpdateButtons();
    return Saved;
}

BOOL LumarcSceneViewer::CanLeaveGroup() { return AskSaveChanges(FALSE, FALSE) != Cancelled; }

BOOL LumarcSceneViewer::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && OnKeyDown(msg))
        return TRUE;
    return SceneWnd::PreTranslateMessage(msg);
}

bool LumarcSceneViewer::IsRepeatFallenBehind(const MSG* msg)
{
    // A key held down repeats faster than a step to a large photo ends: the
    // repeats wait in the queue, and each one stepped on after the key was
    // let go, the picture and the strip painted only now and then between
    // them. A repeat behind which the same key waits again steps no more:
    // the one the user is still holding down does, and none outlives the
    // key. Presses of their own (quick taps) each step.
    if (!(msg->lParam & (1 << 30)))
        return false;
    MSG waiting;
    return ::PeekMessage(&waiting, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE | PM_NOYIELD)
        && waiting.wParam == msg->wParam;
}

int LumarcSceneViewer::StepOfKey(WPARAM key)
{
    switch (key) {
    case VK_BACK:
    case VK_LEFT:
    case VK_UP:
        return -1;
    case VK_RETURN:
    case VK_SPACE:
    case VK_RIGHT:
    case VK_DOWN:
        return 1;
    default:
        return 0;
    }
}

int LumarcSceneViewer::TakeQueuedTaps()
{
    // Quick taps made while a step to a large photo was being shown wait in
    // the queue: each would show its photo in turn, long after the user
    // tapped. They are taken together, so that one step goes where they lead.
    // Only the stepping keys' presses of their own and their releases, up to
    // the first other key (or a held key's repeat) in the queue, which keeps
    // its place.
    int steps = 0;
    MSG waiting;
    while (::PeekMessage(&waiting, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE | PM_NOYIELD)) {
        const int step = StepOfKey(waiting.wParam);
        const bool release = waiting.message == WM_KEYUP;
        const bool press = waiting.message == WM_KEYDOWN && !(waiting.lParam & (1 << 30));
        if (!step || !(release || press))
            break;
        ::PeekMessage(&waiting, nullptr, waiting.message, waiting.message, PM_REMOVE | PM_NOYIELD);
        if (press)
            steps += step;
    }
    return steps;
}

int LumarcSceneViewer::TakeQueuedClicks()
{
    // As quick taps on the keys: presses of Back and Next made while a step
    // was being shown are taken together with the click being handled, one
    // step to where they lead. Up to the first message of the mouse that
    // is not for one of the two buttons; a press taken makes a step, and
    // its release, which finds the button not pressed, clicks nothing.
    CWnd* next = m_tools.ButtonOf(ID_VIEW_NEXT);
    CWnd* back = m_tools.ButtonOf(ID_VIEW_PREVIOUS);
    const HWND nextWindow = next ? next->GetSafeHwnd() : nullptr;
    const HWND backWindow = back ? back->GetSafeHwnd() : nullptr;
    int steps = 0;
    MSG waiting;
    while (::PeekMessage(&waiting, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE | PM_NOYIELD)) {
        const int step = !waiting.hwnd ? 0 : waiting.hwnd == nextWindow ? 1 : waiting.hwnd == backWindow ? -1 : 0;
        const bool press = waiting.message == WM_LBUTTONDOWN || waiting.message == WM_LBUTTONDBLCLK;
        if (!step || !(press || waiting.message == WM_LBUTTONUP || waiting.message == WM_MOUSEMOVE))
            break;
        ::PeekMessage(&waiting, waiting.hwnd, waiting.message, waiting.message, PM_REMOVE | PM_NOYIELD);
        if (press)
            steps += step;
    }
    return steps;
}

BOOL LumarcSceneViewer::OnKeyDown(const MSG* msg)
{
    if (!m_items || m_items->Count() < 2 || GetKeyState(VK_CONTROL) < 0)
        return FALSE;
    int steps = StepOfKey(msg->wParam);
    if (!steps)
        return FALSE;
    if (IsRepeatFallenBehind(msg))
        return TRUE;
    if (!(msg->lParam & (1 << 30)))
        steps += TakeQueuedTaps();
    if (!steps)
        return TRUE; // the taps came back to the photo on show
    return GoTo(m_current + steps);
}

UINT LumarcSceneViewer::OwnCommand(UINT command)
{
    switch (command) {
    case ID_VIEW_ZOOM_IN_SHARED: return ID_VIEW_ZOOM_IN;
    case ID_VIEW_ZOOM_OUT_SHARED: return ID_VIEW_ZOOM_OUT;
    default: return command;
    }
}

BOOL LumarcSceneViewer::IsCommandEnabled(UINT command) const
{
    command = OwnCommand(command);
    const bool any = m_items && m_items->Count() > 0;
    const bool file = any && CurrentIsImageFile();
    // Only a photo that decodes is zoomed, changed or saved.
    const bool shown = any && !m_cannotShow;
    const bool image = file && shown;
    WrapCore* item = CurrentItem();
    switch (command) {
    case ID_VIEW_DELETE:
        return file;
    case ID_VIEW_EDIT_DECOR:
    case ID_VIEW_TRIM:
    case ID_VIEW_ROTATE_LEFT:
    case ID_VIEW_ROTATE_RIGHT:
    case ID_VIEW_AUTO:
    case ID_VIEW_BRIGHTNESS:
    case ID_VIEW_HLS:
    case ID_VIEW_GAMMA:
    case ID_VIEW_SHARPNESS:
    case ID_VIEW_RED_EYE:
        return image;
    case ID_VIEW_ZOOM_IN:
        return shown && m_view.GetZoom() < m_zoomMax;
    case ID_VIEW_ZOOM_OUT:
        return shown && m_view.GetZoom() > m_zoomMin;
    case ID_VIEW_FIT:
        return shown && !m_view.GetFitMode();
    case ID_VIEW_TOGGLE_INFO:
        return any;
    case ID_VIEW_REVERT:
    case ID_VIEW_SAVE:
        return image && m_operations.IsModified();
    case ID_VIEW_SAVE_AS:
        return item && shown && (image || item->GetItemType() == ItemType::OnlinePhoto
                        || (item->GetItemType() == ItemType::MediaServerPhoto && item->IsCopyAllowed()));
    case ID_VIEW_NEXT:
    case ID_VIEW_PREVIOUS:
        return m_items && m_items->Count() > 1;
    case ID_VIEW_BACK_TO_BROWSER:
        return TRUE;
    default:
        return FALSE;
    }
}

void LumarcSceneViewer::OnUpdateCommand(CCmdUI* ui) { ui->Enable(IsCommandEnabled(ui->m_nID)); }

void LumarcSceneViewer::UpdateButtons()
{
    ViewerToolRow::State state;
    state.photos = m_items && m_items->Count() > 0;
    state.several = m_items && m_items->Count() > 1;
    state.image = state.photos && CurrentIsImageFile();
    // Nothing to act on while the loader still decodes a photo of which no
    // preview could be made at once.
    state.shown = state.photos && !m_cannotShow && (m_preview || m_full);
    state.modified = m_operations.IsModified();
    m_tools.Update(state);
}

BOOL LumarcSceneViewer::OnCommand(WPARAM wParam, LPARAM lParam) { return OnToolButton(wParam, lParam); }

BOOL LumarcSceneViewer::OnToolButton(WPARAM wParam, LPARAM lParam)
{
    // A button's click (or its menu's choice) names the button's window.
    const UINT fromButton = m_tools.CommandOf(wParam, lParam);
    const UINT command = OwnCommand(fromButton ? fromButton : LOWORD(wParam));
    if (!IsCommandEnabled(command) && command != ID_VIEW_BACK_TO_BROWSER)
        return SceneWnd::OnCommand(wParam, lParam);
    switch (command) {
    case ID_VIEW_ZOOM_IN: ZoomIn(); break;
    case ID_VIEW_ZOOM_OUT: ZoomOut(); break;
    case ID_VIEW_FIT: m_view.SetFitMode(1); break;
    case ID_VIEW_DELETE: DeleteCurrent(); break;
    case ID_VIEW_EDIT_DECOR: EditInDecoration(); break;
    case ID_VIEW_TRIM: OnTrim(); break;
    case ID_VIEW_REVERT: OnRevert(); break;
    case ID_VIEW_TOGGLE_INFO: OnToggleInfo(); break;
    case ID_VIEW_NEXT:
    case ID_VIEW_PREVIOUS: {
        int steps = command == ID_VIEW_NEXT ? 1 : -1;
        if (fromButton)
            steps += TakeQueuedClicks();
        if (steps)
            GoTo(m_current + steps);
        break;
    }
    // The operation counts counter-clockwise quarter turns.
    case ID_VIEW_ROTATE_RIGHT: Rotate(-1); break;
    case ID_VIEW_ROTATE_LEFT: Rotate(1); break;
    case ID_VIEW_SAVE: AskSaveChanges(TRUE, FALSE); break;
    case ID_VIEW_SAVE_AS: AskSaveChanges(FALSE, TRUE); break;
    case ID_VIEW_AUTO:
    case ID_VIEW_BRIGHTNESS:
    case ID_VIEW_HLS:
    case ID_VIEW_GAMMA:
    case ID_VIEW_SHARPNESS:
    case ID_VIEW_RED_EYE: OnAdjust(command); break;
    case ID_VIEW_BACK_TO_BROWSER:
        if (auto* scenes = CLumarchiveSceneManager::GetInstance())
            scenes->ChangeScene(scenes::kBrowse);
        break;
    default:
        return SceneWnd::OnCommand(wParam, lParam);
    }
    UpdateButtons();
    return TRUE;
}
