/*
 * Decodes photos on a worker thread of its own and hands each finished picture to a window by
 * posted message. Requests queue up under one lock, and the worker drops those whose index is no
 * longer the current one. A posted picture stays in a set owned by the loader until the window
 * claims it with TakeImage; what is still unclaimed at destruction is deleted there.
 */
#include "browser/view/ViewerImageLoader.h"

#include "render/UIWrapCoreProgressDlg.h"
#include "render/WrapCoreList.h"

#include "duzo_effect.h"
#include "duzo_exif.h"
#include "duzo_image.h"
#include "user.h"

#include <algorithm>
#include <memory>

ViewerImageLoader::ViewerImageLoader(HWND window) : m_window(window)
{
    m_thread = std::thread([this] { Run(); });
}

ViewerImageLoader::~ViewerImageLoader()
{
    {
        lum::MutexLock hold(m_lock);
        m_stop = true;
        m_work.NotifyAll();
    }
    // The join waits out a decode in progress. Only after it can no further picture enter the set
    // emptied below.
    if (m_thread.joinable())
        m_thread.join();
    lum::MutexLock hold(m_lock);
    for (TImage* image : m_posted)
        delete image;
    m_posted.clear();
}

void ViewerImageLoader::Request(int index, WrapCore* item)
{
    lum::MutexLock hold(m_lock);
    // An index already waiting is not queued twice; the item of the first request stands.
    const bool queued = std::any_of(m_queue.begin(), m_queue.end(), [&](const Request_& r) { return r.index == index; });
    if (!queued)
        m_queue.push_back({ index, WrapCoreRef(item) });
    m_work.NotifyAll();
}

bool ViewerImageLoader::TakeImage(TImage* image)
{
    lum::MutexLock hold(m_lock);
    // True passes ownership to the caller; on false the pointer is not the caller's to use or
    // delete.
    return m_posted.erase(image) == 1;
}

TImage* ViewerImageLoader::LoadViewerImage(const char* path)
{
    if (!path)
        return nullptr;
    std::unique_ptr<TImage> picture(TImageGenerator::CreateInstance(path, -1));
    if (!picture || picture->Open(path, DUZO_OPEN_PATH, -1, 0) < 0)
        return nullptr;
    LONG width = 0, height = 0;
    picture->GetDimension(width, height);
    LONG wanted = width, wantedHeight = height;
    // Both sides halve together, keeping the proportions: with a limit of 2000, 6000 x 4000 would
    // become 1500 x 1000 after two rounds.
    while (wanted > kLargestSide || wantedHeight > kLargestSide) {
        wanted /= 2;
        wantedHeight /= 2;
    }
    // A reduced decode where the format has one; else the whole picture, halved.
    if (wanted == width || picture->GetPreview(wanted, wantedHeight) < 0)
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
    // The file's own size, taken before any reduction.
    picture->AddInt32("real_width", width);
    picture->AddInt32("real_height", height);
    const TString shot = TExifFile(path).GetDateTime();
    if (!shot.IsEmpty())
        picture->AddString("date_time", shot);
    return picture.release();
}

void ViewerImageLoader::Run()
{
    lum::MutexLock hold(m_lock);
    for (;;) {
        while (!m_stop && m_queue.empty())
            m_work.Wait(m_lock);
        if (m_stop)
            return;
        Request_ request = std::move(m_queue.front());
        m_queue.pop_front();
        // Requests for photos the user has already stepped past are dropped.
        if (request.index != m_current.load() || !request.item)
            continue;
        // Unlocked while fetching and decoding, so that Request and TakeImage need not wait for
        // it.
        hold.Unlock();
        WrapCore* item = request.item.Get();
        if (!item->IsReady()) {
            // An online photo is fetched first, behind the batch dialog on this thread.
            WrapCoreList one;
            one.Add(item);
            UIWrapCoreProgressDlg ready(&one, nullptr);
            ready.SetHideCancel(TRUE);
            ready.DoModal();
        }
        TImage* image = LoadViewerImage(item->GetPath());
        m_decodes.fetch_add(1);
        hold.Lock();
        if (!image)
            continue;
        m_posted.insert(image);
        // The index travels along so the receiver can recognise a late picture. If the post fails,
        // nobody will claim the picture, so it is deleted here.
        if (!::PostMessage(m_window, WM_IMAGE_LOADED, reinterpret_cast<WPARAM>(image), request.index)) {
            m_posted.erase(image);
            delete image;
        }
    }
}
