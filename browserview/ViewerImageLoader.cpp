#include "browserview/ViewerImageLoader.h"

#include "render/UIWrapCoreProgressDlg.h"
#include "render/WrapCoreList.h"

#include "browserview/UIImageViewWnd.h"

#include "duzo_effect.h"
#include "duzo_exif.h"
#include "duzo_image.h"
#include "duzo_preview.h"
#include "kernel_processors.h"
#include "user.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>

ViewerImageLoader::ViewerImageLoader(HWND window)
    : m_window(window), m_parallel(GetUsableProcessorCount() >= 2), m_laneCount(m_parallel ? kLanes : 1)
{
    m_thread = std::thread([this] { Run(); });
    for (int lane = 0; lane < m_laneCount; ++lane)
        m_aheadThreads[lane] = std::thread([this, lane] { RunAhead(lane); });
}

ViewerImageLoader::~ViewerImageLoader()
{
    {
        lum::MutexLock hold(m_lock);
        m_stop = true;
        m_work.NotifyAll();
        // A photo being fetched is given up: the user has left it.
        UIWrapCoreProgressDlg::Stop(m_fetching);
    }
    if (m_thread.joinable())
        m_thread.join();
    for (std::thread& ahead : m_aheadThreads)
        if (ahead.joinable())
            ahead.join();
    lum::MutexLock hold(m_lock);
    for (auto& posted : m_posted)
        delete posted.first;
    m_posted.clear();
}

void ViewerImageLoader::Request(int index, WrapCore* item, SIZE view)
{
    lum::MutexLock hold(m_lock);
    const bool queued = std::any_of(m_queue.begin(), m_queue.end(), [&](const Request_& r) { return r.index == index; });
    if (!queued)
        m_queue.push_back({ index, WrapCoreRef(item), view });
    m_work.NotifyAll();
}

bool ViewerImageLoader::TakeImage(TImage* image, std::unique_ptr<ViewScaledPicture>* scaled)
{
    lum::MutexLock hold(m_lock);
    const auto posted = m_posted.find(image);
    if (posted == m_posted.end())
        return false;
    if (scaled)
        *scaled = std::move(posted->second);
    m_posted.erase(posted);
    return true;
}

namespace {

// The photo's file opened with its header read, and its size in the file.
std::unique_ptr<TImage> OpenPhoto(const char* path, LONG* width, LONG* height)
{
    if (!path)
        return nullptr;
    std::unique_ptr<TImage> picture(TImageGenerator::CreateInstance(path, -1));
    if (!picture || picture->Open(path, DUZO_OPEN_PATH, -1, 0) < 0)
        return nullptr;
    picture->GetDimension(*width, *height);
    return picture;
}

} // namespace

void ViewerImageLoader::Hold(bool held)
{
    lum::MutexLock hold(m_lock);
    m_held = held;
    if (!held)
        m_work.NotifyAll();
}

int ViewerImageLoader::LaneMaking(const char* path) const
{
    for (int lane = 0; path && lane < m_laneCount; ++lane)
        if (m_lanes[lane].making == path)
            return lane;
    return -1;
}

int ViewerImageLoader::LaneHolding(const char* path) const
{
    for (int lane = 0; path && lane < m_laneCount; ++lane)
        if (m_lanes[lane].made.preview && m_lanes[lane].made.path == path)
            return lane;
    return -1;
}

void ViewerImageLoader::PreviewAhead(WrapCore* item, SIZE view)
{
    lum::MutexLock hold(m_lock);
    // A later wish replaces an earlier one not begun yet.
    for (int lane = 0; lane < m_laneCount; ++lane)
        m_lanes[lane].wish = WrapCoreRef();
    // What a lane makes of an earlier wish, no step waiting for it, stops.
    m_wishedPath = item && item->GetPath() ? item->GetPath() : "";
    if (!item || LaneMaking(item->GetPath()) >= 0 || LaneHolding(item->GetPath()) >= 0)
        return;
    // A lane with nothing to do only while every busy lane makes the
    // picture the step on show waits for, so that the photo after it is
    // made beside it. A lane busy with a photo no step waits for (one
    // stepped past, or the next one of a photo shown whole) takes the wish
    // (it begins when that one is made): a key held down does not have
    // both processors decoding photos already passed.
    const int current = m_current.load();
    int chosen = -1;
    for (int lane = 0; lane < m_laneCount && chosen < 0; ++lane)
        if (!m_lanes[lane].making.empty() && m_lanes[lane].postIndex != current)
            chosen = lane;
    for (int lane = 0; lane < m_laneCount && chosen < 0; ++lane)
        if (m_lanes[lane].making.empty())
            chosen = lane;
    if (chosen < 0)
        chosen = 0;
    m_lanes[chosen].wish = WrapCoreRef(item);
    m_lanes[chosen].view = view;
    m_work.NotifyAll();
}

TImage* ViewerImageLoader::TakePreview(const char* path, SIZE* fullFor, bool* coming,
                                       std::unique_ptr<ViewScaledPicture>* scaled)
{
    if (fullFor)
        *fullFor = SIZE {};
    if (scaled)
        scaled->reset();
    if (coming)
        *coming = false;
    FileVersion now;
    if (!path || !GetFileVersion(path, &now))
        return nullptr;
    lum::MutexLock hold(m_lock);
    // Being made: it comes sooner than a decode begun now would, and the
    // processor is not spent on the same file twice. A full picture takes
    // as long as the loader's decode: the window is not held for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    m_awaitedPath = path;
    for (int lane = LaneMaking(path); !m_stop && lane >= 0 && !(coming && m_lanes[lane].makingFull);
         lane = LaneMaking(path))
        if (!m_aheadDone.WaitUntil(m_lock, deadline) && std::chrono::steady_clock::now() >= deadline) {
            m_awaitedPath.clear();
            return nullptr;
        }
    m_awaitedPath.clear();
    const int making = LaneMaking(path);
    if (!m_stop && coming && making >= 0 && m_lanes[making].makingFull) {
        m_lanes[making].postIndex = m_current.load();
        *coming = true;
        // The camera's thumbnail handed over before it, shown meanwhile.
        Ahead& made = m_lanes[making].made;
        if (!made.preview || made.path != path || made.version != now)
            return nullptr;
        made.path.clear();
        return made.preview.release();
    }
    const int holding = LaneHolding(path);
    if (holding < 0 || m_lanes[holding].made.version != now)
        return nullptr;
    Ahead& made = m_lanes[holding].made;
    made.path.clear();
    if (fullFor)
        *fullFor = made.fullFor;
    if (scaled)
        *scaled = std::move(made.scaled);
    made.scaled.reset();
    return made.preview.release();
}

bool ViewerImageLoader::StillWanted(int lane, int index) const
{
    lum::MutexLock hold(m_lock);
    if (m_stop)
        return false;
    const int current = m_current.load();
    if (lane < 0)
        return index == current;
    const Lane& making = m_lanes[lane];
    return (making.postIndex >= 0 && making.postIndex == current) || making.making == m_wishedPath
        || making.making == m_awaitedPath;
}

bool ViewerImageLoader::IsDecoding(const char* path) const
{
    lum::MutexLock hold(m_lock);
    return path ? LaneMaking(path) >= 0 : m_decoding;
}

bool ViewerImageLoader::StillWantedFor(const void* decoding)
{
    const auto* of = static_cast<const Decoding*>(decoding);
    return of->loader->StillWanted(of->lane, of->index);
}

bool ViewerImageLoader::HasPreviewOf(const char* path, bool whole) const
{
    lum::MutexLock hold(m_lock);
    const int lane = LaneHolding(path);
    return lane >= 0 && (!whole || m_lanes[lane].made.fullFor.cx > 0);
}

TImage* ViewerImageLoader::LoadEmbeddedPreview(const char* path, int box)
{
    if (!path || box < kEmbeddedSide)
        return nullptr;
    auto embedded = std::make_unique<TImage>();
    if (!DecodeEmbeddedPreview(path, kEmbeddedSide, kEmbeddedSide, embedded.get()))
        return nullptr;
    embedded->SetFileName(path); // the view's facts are the file's
    // A camera may embed one larger than the box.
    if (embedded->GetWidth() > box || embedded->GetHeight() > box) {
        const double scale = std::min(double(box) / embedded->GetWidth(), double(box) / embedded->GetHeight());
        TEffectImage::ConvertDepth(embedded.get(), 24);
        TEffectImage::Resize(embedded.get(), std::max(1, int(embedded->GetWidth() * scale)),
                             std::max(1, int(embedded->GetHeight() * scale)));
    }
    AddShootingDate(*embedded, path);
    return embedded.release();
}

TImage* ViewerImageLoader::LoadThumbnailStandIn(WrapCore* item)
{
    const char* path = item && item->IsReady() ? item->GetPath() : nullptr;
    const std::shared_ptr<const TImage> thumbnail = path ? item->GetThumbnail() : nullptr;
    LONG width = 0, height = 0;
    if (!thumbnail || !thumbnail->IsValid() || !ReadJpegShownSize(path, &width, &height))
        return nullptr;
    // The photo fitted into the thumbnail's box has its shape; the picture
    // drawn for a file that does not decode fills the box.
    const LONG thumbWidth = thumbnail->GetWidth(), thumbHeight = thumbnail->GetHeight();
    const double across = double(width) / double(height);
    const bool photoShaped = std::abs(double(thumbWidth) - double(thumbHeight) * across) <= 1.0
                             || std::abs(double(thumbHeight) - double(thumbWidth) / across) <= 1.0;
    if (!photoShaped)
        return nullptr;
    auto standIn = std::make_unique<TImage>(*thumbnail);
    if (!standIn->IsValid())
        return nullptr;
    standIn->RemoveAllAttr();
    standIn->SetFileName(path); // the view's facts are the file's
    standIn->AddInt32("real_width", width);
    standIn->AddInt32("real_height", height);
    return standIn.release();
}

TImage* ViewerImageLoader::LoadPreviewImage(const char* path, int box)
{
    if (TImage* embedded = LoadEmbeddedPreview(path, box))
        return embedded;
    LONG width = 0, height = 0;
    std::unique_ptr<TImage> picture = OpenPhoto(path, &width, &height);
    if (!picture || width <= 0 || height <= 0)
        return nullptr;
    if (picture->GetPreview(box, box) < 0)
        picture->GetImage(0);
    picture->Close();
    if (!picture->IsValid())
        return nullptr;
    if (picture->GetWidth() > box || picture->GetHeight() > box) {
        const double scale = std::min(double(box) / picture->GetWidth(), double(box) / picture->GetHeight());
        TEffectImage::ConvertDepth(picture.get(), 24);
        TEffectImage::Resize(picture.get(), std::max(1, int(picture->GetWidth() * scale)),
                             std::max(1, int(picture->GetHeight() * scale)));
    }
    picture->AddInt32("real_width", width);
    picture->AddInt32("real_height", height);
    AddShootingDate(*picture, path);
    return picture.release();
}

void ViewerImageLoader::AddShootingDate(TImage& picture, const char* path)
{
    // The information box tells the shooting date while a preview is shown,
    // as it does for the full picture: without it, the file's date was shown
    // for a moment at each step.
    const TString shot = TExifFile(path).GetDateTime();
    if (!shot.IsEmpty())
        picture.AddString("date_time", shot);
}

TImage* ViewerImageLoader::LoadViewerImage(const char* path) { return LoadViewerImage(path, SIZE {}); }

TImage* ViewerImageLoader::LoadViewerImage(const char* path, SIZE view)
{
    // For a view: a JPEG as large as the view shows it.
    const bool jpegForView =
        view.cx > 0 && view.cy > 0 && path && TImageGenerator::GetImageType(path, -1, 1) == DUZO_IMAGE_JPEG;
    std::unique_ptr<TImage> picture;
    if (jpegForView) {
        picture = std::make_unique<TImage>();
        if (!DecodeJpegForView(path, view.cx, view.cy, picture.get()))
            picture.reset();
    }
    // Given up (the user has left the photo): no other way is tried.
    if (!picture && TDecodeCancel::Stopped())
        return nullptr;
    if (!picture) {
        LONG width = 0, height = 0;
        picture = OpenPhoto(path, &width, &height);
        if (!picture)
            return nullptr;
        LONG wanted = width, wantedHeight = height;
        while (wanted > kLargestSide || wantedHeight > kLargestSide) {
            wanted /= 2;
            wantedHeight /= 2;
        }
        // A reduced decode where the format has one; else the whole picture,
        // halved. A JPEG that failed its decode for the view goes straight to
        // the whole picture: a reduced decode would fail as well.
        if (jpegForView || wanted == width || picture->GetPreview(wanted, wantedHeight) < 0)
            picture->GetImage(0);
        picture->Close();
        if (!picture->IsValid())
            return nullptr;
        if (picture->GetWidth() != wanted || picture->GetHeight() != wantedHeight) {
            TImage reduced;
            if (reduced.Create(std::max<LONG>(1, wanted), std::max<LONG>(1, wantedHeight), DUZO_PF_24BIT)
                && TEffectImage::ConvertDepth(picture.get(), 24) && TEffectImage::Resize(&reduced, picture.get()))
                picture->SwapPixels(reduced);
        }
        picture->AddInt32("real_width", width);
        picture->AddInt32("real_height", height);
    }
    AddShootingDate(*picture, path);
    return picture.release();
}

bool ViewerImageLoader::AheadMayRun() const
{
    // On one processor the full picture the user waits for goes first.
    return !m_held && (m_parallel || (m_queue.empty() && !m_decoding));
}

void ViewerImageLoader::RunAhead(int lane)
{
    lum::MutexLock hold(m_lock);
    for (;;) {
        while (!m_stop && (!m_lanes[lane].wish || !AheadMayRun()))
            m_work.Wait(m_lock);
        if (m_stop)
            return;
        // The preview wished for, of a photo at hand only (fetching one is
        // for the photo on show alone).
        WrapCoreRef wished = std::move(m_lanes[lane].wish);
        const SIZE view = m_lanes[lane].view;
        if (!wished->IsReady() || !wished->GetPath() || LaneMaking(wished->GetPath()) >= 0
            || LaneHolding(wished->GetPath()) >= 0)
            continue;
        Ahead made;
        made.path = wished->GetPath();
        m_lanes[lane].making = made.path;
        hold.Unlock();
        const Decoding decoding { this, lane, -1 };
        TDecodeCancel leftBehind(StillWantedFor, &decoding);
        if (GetFileVersion(made.path.c_str(), &made.version)) {
            // Within what a step may wait for (the step takes this preview,
            // waiting for it): a costlier picture is the loader's to decode.
            TDecodeCostLimit quick;
            made.preview.reset(LoadEmbeddedPreview(made.path.c_str(), kPreviewSide));
            // A JPEG's full picture for the view is made here too: stepping
            // on, the user then waits for no decode of the loader's (or for
            // the rest of this one, begun a step earlier). A camera's
            // thumbnail is handed over first, for a step that comes
            // meanwhile to show; without one a reduced decode would read and
            // decode the whole file as the decode for the view does, so none
            // is made.
            bool previewHandedOver = false;
            if (view.cx > 0 && view.cy > 0
                && TImageGenerator::GetImageType(made.path.c_str(), -1, 1) == DUZO_IMAGE_JPEG) {
                hold.Lock();
                if (made.preview) {
                    Ahead& slot = m_lanes[lane].made;
                    slot.path = made.path;
                    slot.version = made.version;
                    slot.preview = std::move(made.preview);
                    slot.fullFor = SIZE {};
                    slot.scaled.reset();
                    previewHandedOver = true;
                }
                m_lanes[lane].makingFull = true;
                m_aheadDone.NotifyAll(); // a step waiting for it waits no more
                hold.Unlock();
                made.preview.reset(LoadViewerImage(made.path.c_str(), view));
                if (made.preview) {
                    made.fullFor = view;
                    hold.Lock();
                    const bool awaited = m_lanes[lane].postIndex >= 0;
                    hold.Unlock();
                    if (!awaited && !TDecodeCancel::Stopped())
                        made.scaled = UIImageViewWnd::MakeFittedPicture(*made.preview, view);
                }
            }
            if (!made.preview && !previewHandedOver && !quick.Refused() && !TDecodeCancel::Stopped())
                made.preview.reset(LoadPreviewImage(made.path.c_str(), kPreviewSide));
        }
        if (TDecodeCancel::Stopped())
            m_givenUp.fetch_add(1);
        // The file as it is now (a step that came meanwhile takes only that).
        FileVersion now;
        const bool unchanged = GetFileVersion(made.path.c_str(), &now) && now == made.version;
        hold.Lock();
        const int postTo = std::exchange(m_lanes[lane].postIndex, -1);
        if (postTo >= 0 && postTo == m_current.load()) {
            // The step came while it was made: it goes to the window as the
            // loader's picture would, or, not made, the loader decodes it.
            TImage* image = made.fullFor.cx > 0 && unchanged ? made.preview.release() : nullptr;
            if (image) {
                m_posted.emplace(image, std::move(made.scaled));
                if (!::PostMessage(m_window, WM_IMAGE_LOADED, reinterpret_cast<WPARAM>(image), postTo)) {
                    m_posted.erase(image);
                    delete image;
                }
            } else {
                m_queue.push_back({ postTo, wished, view });
                m_work.NotifyAll();
            }
        } else if (made.preview) {
            m_lanes[lane].made = std::move(made);
        }
        m_lanes[lane].making.clear();
        m_lanes[lane].makingFull = false;
        m_aheadDone.NotifyAll();
    }
}

void ViewerImageLoader::Run()
{
    lum::MutexLock hold(m_lock);
    for (;;) {
        while (!m_stop && (m_held || m_queue.empty()))
            m_work.Wait(m_lock);
        if (m_stop)
            return;
        Request_ request = std::move(m_queue.front());
        m_queue.pop_front();
        // Requests for photos the user has already stepped past are dropped.
        if (request.index != m_current.load() || !request.item) {
            m_work.NotifyAll(); // a preview ahead may wait for the queue to empty
            continue;
        }
        m_decoding = true;
        hold.Unlock();
        WrapCore* item = request.item.Get();
        if (!item->IsReady()) {
            // An online photo is fetched first, the batch dialog on this
            // thread showing its progress over the window without holding
            // the window: the user may step on meanwhile. The photo is
            // fetched to its end all the same (it is ready when the user comes
            // back to it), but decoded only if it is still on show.
            WrapCoreList one;
            one.Add(item);
            UIWrapCoreProgressDlg ready(&one, nullptr);
            ready.SetHideCancel(TRUE);
            ready.RunBeside(m_window, [this](HWND dialog) {
                lum::MutexLock fetching(m_lock);
                m_fetching = dialog;
                if (m_stop)
                    UIWrapCoreProgressDlg::Stop(dialog);
            });
            {
                lum::MutexLock fetching(m_lock);
                m_fetching = nullptr;
            }
        }
        bool shown = request.index == m_current.load();
        TImage* image = nullptr;
        if (shown) {
            // Stepped past while it is decoded: the decode stops, and the
            // processor goes to the photo the user stopped at.
            const Decoding decoding { this, -1, request.index };
            TDecodeCancel leftBehind(StillWantedFor, &decoding);
            image = LoadViewerImage(item->GetPath(), request.view);
            if (TDecodeCancel::Stopped()) {
                m_givenUp.fetch_add(1);
                delete image;
                image = nullptr;
                shown = false;
            }
        }
        if (shown)
            m_decodes.fetch_add(1);
        hold.Lock();
        m_decoding = false;
        m_work.NotifyAll();
        if (!shown)
            continue; // stepped past while it was fetched or decoded
        if (!image) {
            // Told too, so that the window shows the photo cannot be shown.
            ::PostMessage(m_window, WM_IMAGE_LOADED, 0, request.index);
            continue;
        }
        m_posted.emplace(image, nullptr);
        if (!::PostMessage(m_window, WM_IMAGE_LOADED, reinterpret_cast<WPARAM>(image), request.index)) {
            m_posted.erase(image);
            delete image;
        }
    }
}
