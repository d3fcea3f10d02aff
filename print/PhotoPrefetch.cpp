/*
 * Keeps a queue of photo decodes and the threads that work through it. Request turns a page into
 * one task per photo plus a count of decodes still to finish, Run takes the tasks and lowers the
 * count, and Wait sleeps until it reaches zero. One condition variable announces new tasks,
 * finished ones and the stop alike, so each waiter tests its own condition again on waking.
 * Neither Wait nor Stop may be called with the edit lock held, since a decoder needs that lock to
 * hand over its picture.
 */
#include "print/PhotoPrefetch.h"

#include "editor/EditLock.h"
#include "editor/GlyphComposite.h"
#include "editor/GlyphList.h"
#include "editor/GlyphMaterial.h"
#include "editor/PhotoMaterial.h"
#include "print/PrintCore.h"

#include "duzo_image.h"

#include <algorithm>
#include <cstring>

namespace lum::print {

PhotoPrefetch::PhotoPrefetch(std::vector<std::vector<editor::PhotoMaterial*>> pages, int threads)
    : m_pages(std::move(pages))
{
    {
        lum::MutexLock hold(m_lock);
        m_pending.assign(m_pages.size(), -1);
    }
    for (int i = 0; i < std::max(1, threads); ++i)
        m_threads.emplace_back([this] { Run(); });
}

PhotoPrefetch::~PhotoPrefetch() { Stop(); }

void PhotoPrefetch::Request(int page)
{
    lum::MutexLock hold(m_lock);
    // A count of 0 or more means the page was asked for before, so a second request queues
    // nothing. A page without photos gets the count 0 and is finished at once.
    if (page < 0 || size_t(page) >= m_pages.size() || m_pending[size_t(page)] >= 0 || m_stopping)
        return;
    m_pending[size_t(page)] = int(m_pages[size_t(page)].size());
    for (editor::PhotoMaterial* photo : m_pages[size_t(page)])
        m_queue.push_back({ photo, page });
    m_changed.NotifyAll();
}

void PhotoPrefetch::Wait(int page)
{
    // Request takes m_lock itself, so it has to run before the lock is taken here.
    Request(page);
    lum::MutexLock hold(m_lock);
    if (page < 0 || size_t(page) >= m_pages.size())
        return;
    while (m_pending[size_t(page)] > 0 && !m_stopping)
        m_changed.Wait(m_lock);
}

void PhotoPrefetch::Stop()
{
    {
        lum::MutexLock hold(m_lock);
        m_stopping = true;
        m_queue.clear();
        m_changed.NotifyAll();
    }
    // The lock is free again by now: a decoder still at work needs it to finish, and joining under
    // it would never return. The list is emptied afterwards, so a second Stop, such as the
    // destructor's, has nothing to join.
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
    m_threads.clear();
}

void PhotoPrefetch::Run()
{
    lum::MutexLock hold(m_lock);
    for (;;) {
        while (m_queue.empty() && !m_stopping)
            m_changed.Wait(m_lock);
        if (m_stopping)
            return;
        const Task task = m_queue.front();
        m_queue.pop_front();
        hold.Unlock();
        // A photo already in full resolution (drawn by another path) is left as it is.
        bool blank = false;
        if (!task.photo->IsFullResolution()) {
            std::unique_ptr<TImage> picture = task.photo->LoadFullImage();
            blank = !HasOwnPicture(*task.photo, picture.get());
            if (blank)
                picture = BlankPicture();
            // The guard ends with this block, so a decoder never holds the edit lock and m_lock
            // together.
            editor::EditLockGuard edit(editor::GetEditLock());
            task.photo->BeginFullResolution(std::move(picture));
        }
        hold.Lock();
        if (blank && std::find(m_blank.begin(), m_blank.end(), task.photo) == m_blank.end())
            m_blank.push_back(task.photo);
        // Lowered only after the picture is handed over and a blank one noted, so when Wait sees
        // 0, LeftBlank already answers for the page's photos.
        --m_pending[size_t(task.page)];
        m_changed.NotifyAll();
    }
}

bool PhotoPrefetch::LeftBlank(const editor::PhotoMaterial* photo) const
{
    lum::MutexLock hold(m_lock);
    return std::find(m_blank.begin(), m_blank.end(), photo) != m_blank.end();
}

bool PhotoPrefetch::HasOwnPicture(const editor::PhotoMaterial& photo, const TImage* picture)
{
    if (!picture || !picture->IsValid())
        return false;
    // A file that no longer opens gives the placeholder's size; a photo that
    // small of its own still opens.
    constexpr LONG side = editor::MaterialImage::kPlaceholderSide;
    // The file is opened again only when both sides match the placeholder's; one differing side
    // settles it.
    return picture->GetWidth() != side || picture->GetHeight() != side || PhotoOpens(photo.GetPath());
}

std::unique_ptr<TImage> PhotoPrefetch::BlankPicture()
{
    // White: the paper shows through the photo's frame. The placeholder (a
    // black square) or the small thumbnail would spend ink on something that
    // is not the photo, as if it were.
    constexpr LONG side = editor::MaterialImage::kPlaceholderSide;
    auto picture = std::make_unique<TImage>();
    if (!picture->Create(side, side, 24) || !picture->GetBits())
        return nullptr;
    std::memset(picture->GetBits(), 0xFF, picture->GetSize());
    return picture;
}

std::vector<PagePhoto> PhotoPrefetch::PhotosOf(editor::Glyph* page)
{
    std::vector<PagePhoto> photos;
    auto* composite = dynamic_cast<editor::GlyphComposite*>(page);
    if (!composite)
        return photos;
    editor::GlyphList glyphs;
    composite->CollectChildren(glyphs, true);
    for (editor::Glyph* glyph : glyphs) {
        auto* holder = dynamic_cast<editor::GlyphMaterial*>(glyph);
        editor::Material* material = holder ? holder->GetMaterial() : nullptr;
        // The kind is tested first because the static_cast does not check it.
        if (material && material->GetType() == editor::PhotoMaterial::kKind)
            photos.push_back({ glyph, static_cast<editor::PhotoMaterial*>(material) });
    }
    return photos;
}

} // namespace lum::print
