// Decodes the photos of the pages a print job is about to print on threads of
// their own, a page or two ahead of the page being drawn: drawing runs under
// the process-wide edit lock one page at a time, while decoding needs no lock
// and each photo has its own material, so the decodes of the coming pages run
// beside the drawing of the current one and beside each other.
//
// A decoded picture is handed to its material under the edit lock, so a
// preview drawn meanwhile on the interface thread sees the material either
// before or after, never half-way.
#pragma once

#include "env/CondVar.h"
#include "env/Mutex.h"

#include <deque>
#include <memory>
#include <thread>
#include <vector>

class TImage;

namespace lum::editor {
class Glyph;
class PhotoMaterial;
} // namespace lum::editor

namespace lum::print {

// A photo glyph of a page and its material.
struct PagePhoto {
    editor::Glyph* glyph;
    editor::PhotoMaterial* material;
};

class PhotoPrefetch {
public:
    // The photos of every page, by page; `threads` decoders (at least one).
    PhotoPrefetch(std::vector<std::vector<editor::PhotoMaterial*>> pages, int threads);
    // Stops: queued decodes are dropped, running ones finish first.
    ~PhotoPrefetch();
    PhotoPrefetch(const PhotoPrefetch&) = delete;
    PhotoPrefetch& operator=(const PhotoPrefetch&) = delete;

    // Queues the decodes of the page (once; an index outside the pages is ignored).
    void Request(int page) EXCLUDES(m_lock);
    // Queues the page and waits until each of its photos is in full resolution
    // or could not be decoded.
    void Wait(int page) EXCLUDES(m_lock);
    // Drops what is queued and waits for the running decodes.
    void Stop() EXCLUDES(m_lock);

    // Whether the photo was given a blank (white) picture because its own
    // could not be had: its file went or no longer decodes.
    bool LeftBlank(const editor::PhotoMaterial* photo) const EXCLUDES(m_lock);

    // The photo materials of a page's glyphs, containers searched through.
    // The caller holds the edit lock.
    static std::vector<PagePhoto> PhotosOf(editor::Glyph* page);

private:
    struct Task {
        editor::PhotoMaterial* photo;
        int page;
    };
    void Run() EXCLUDES(m_lock);
    // Whether `picture` is the photo's own: not missing and not the
    // placeholder a file that no longer opens gives.
    static bool HasOwnPicture(const editor::PhotoMaterial& photo, const TImage* picture);
    static std::unique_ptr<TImage> BlankPicture();

    std::vector<std::vector<editor::PhotoMaterial*>> m_pages;
    mutable lum::Mutex m_lock;
    lum::CondVar m_changed;
    std::deque<Task> m_queue GUARDED_BY(m_lock);
    // Per page: -1 not requested, else the decodes still to finish.
    std::vector<int> m_pending GUARDED_BY(m_lock);
    bool m_stopping GUARDED_BY(m_lock) { false };
    std::vector<const editor::PhotoMaterial*> m_blank GUARDED_BY(m_lock);
    std::vector<std::thread> m_threads;
};

} // namespace lum::print
