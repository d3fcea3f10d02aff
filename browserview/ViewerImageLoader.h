// The view scene's loader thread: decodes the full picture of the photo on
// show while the window already shows a quick preview. The window asks for an
// index; the loader takes the requests in turn and decodes only the one that
// is still current, so stepping quickly through a folder decodes the photos
// the user stops at, not every one passed. A decoded picture is posted to the
// window as WM_IMAGE_LOADED (picture, index), a photo that did not decode as
// WM_IMAGE_LOADED (null, index); the window takes a picture with TakeImage,
// and the pictures it never took (posted to a window already gone, or the
// last ones at the end) are deleted by the loader. The index is the window's
// number for the photo on show, which need not be its place in the list.
//
// A photo not at hand yet (an online album's) is fetched first on the
// loader's thread, the batch dialog showing the progress over the window
// without holding it: the user steps on meanwhile. A photo stepped past
// while it was fetched is fetched to its end (it is at hand when the user
// comes back) but not decoded; one whose window goes is given up.
//
// Preview threads make the preview of the photo the user will most likely
// step to next (PreviewAhead, asked at each step), so that the step takes it
// (TakePreview) instead of decoding the file on the user-interface thread.
// They run beside the full picture's decode where the process may use two
// processors or more; on one, a single thread only while no full picture
// waits (stepping faster than the full pictures arrive then makes none). A
// step to the photo whose preview is being made waits for it rather than
// decode it again. Where two processors may be used there are two: stepping
// on while a step waits for the photo's picture being made ahead, the one
// after it is begun beside it, so that stepping back to back each photo's
// decode began a step before it is shown.
//
// Threads: Request, SetCurrent, TakeImage, PreviewAhead, TakePreview and Stop
// on the user-interface thread, the decoding on the loader's two. The request
// lock guards the queue, the posted pictures and the preview ahead; the
// current index is read without it (a stale read only skips a decode or drops
// a result the window drops anyway).
#pragma once

#include "render/WrapCore.h"

#include "env/CondVar.h"
#include "env/PathFunctions.h"
#include "env/Mutex.h"
#include "env/PrivateMessages.h"
#include "wintypes.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>

class TImage;
struct ViewScaledPicture;

class ViewerImageLoader {
public:
    // Pictures wider or higher than this are halved until they fit.
    static constexpr LONG kLargestSide = 1600;
    // The side of the box a preview fits in.
    static constexpr int kPreviewSide = 320;

    explicit ViewerImageLoader(HWND window);
    // Stops the thread and deletes the pictures the window never took.
    ~ViewerImageLoader();
    ViewerImageLoader(const ViewerImageLoader&) = delete;
    ViewerImageLoader& operator=(const ViewerImageLoader&) = delete;

    // Queues the item at `index` unless that index waits already; `view` is
    // the size of the window the picture is shown fitted into (none: the
    // halved picture of LoadViewerImage(path)).
    void Request(int index, WrapCore* item, SIZE view = {}) EXCLUDES(m_lock);
    void SetCurrent(int index) { m_current.store(index); }
    int GetCurrent() const { return m_current.load(); }
    // The window owns the picture from here; false for one it does not know
    // (never posted, or taken already). `scaled` gets the picture smoothed to
    // the size it is shown at in the fitted view, when one was made (see
    // PreviewAhead).
    bool TakeImage(TImage* image, std::unique_ptr<ViewScaledPicture>* scaled = nullptr) EXCLUDES(m_lock);
    // How many full pictures were decoded since the start.
    int GetDecodeCount() const { return m_decodes.load(); }
    // How many decodes were given up part way, the user having left their photo.
    int GetGivenUpCount() const { return m_givenUp.load(); }
    // Whether the loader's own decode runs (no path), or a preview thread
    // makes the photo at `path`.
    bool IsDecoding(const char* path = nullptr) const EXCLUDES(m_lock);
    // While held, the loader starts no decode (one under way finishes), so
    // that a test can make several steps before it looks at any of them.
    void Hold(bool held) EXCLUDES(m_lock);

    // Asks for the preview of `item` to be made (a later wish replaces an
    // earlier one; null withdraws it). `view`: the size of the window the
    // picture will be shown fitted into; a JPEG is then decoded for that view
    // too (its full picture, as LoadViewerImage(path, view) makes it), after
    // its Exif thumbnail, which is handed over first, so that the step to it
    // needs no decode of its own. One without an Exif thumbnail gets no
    // reduced decode: that would cost as much as its full picture. A full
    // picture made before its step comes is also smoothed to the size it is
    // shown at in the fitted view, so that the step only copies it; one a
    // step already waits for goes to the window at once instead (stepping
    // back to back, the preview threads are what the steps wait for).
    void PreviewAhead(WrapCore* item, SIZE view = {}) EXCLUDES(m_lock);
    // The preview made ahead of the file at `path` when it is that file as it
    // is now, else null; a preview being made of it is waited for. The caller
    // owns it; it is the loader's no more. `fullFor` gets the view size it is
    // the full picture for (zero: a preview only). A full picture being made
    // of it is not waited for: with `coming` given, it is posted to the
    // window as the loader's picture for the current index when made (or
    // that index is queued for the loader, should it not be made), `coming`
    // is set, and the Exif thumbnail made before it, if any, is returned.
    // `scaled` gets a full picture's smoothing to the size it is shown at in
    // its view, when one was made.
    TImage* TakePreview(const char* path, SIZE* fullFor = nullptr, bool* coming = nullptr,
                        std::unique_ptr<ViewScaledPicture>* scaled = nullptr) EXCLUDES(m_lock);
    // Whether a preview made ahead of `path` waits to be taken (with `whole`:
    // its full picture for a view).
    bool HasPreviewOf(const char* path, bool whole = false) const EXCLUDES(m_lock);

    // The picture of the viewer: halved while a side is above kLargestSide,
    // decoded at that size (else at its own), with "real_width" and
    // "real_height" of the file and the Exif shooting date as "date_time".
    static TImage* LoadViewerImage(const char* path);
    // The same for a view of that size: a JPEG decoded at the smallest eighth
    // of its size that still covers the picture fitted into the view (the
    // halving may give less than the view shows, or twice what it needs);
    // other formats, or no view, as above.
    static TImage* LoadViewerImage(const char* path, SIZE view);
    // A picture of the photo no larger than box x box: the thumbnail a camera
    // embedded in the photo when it has one of at least kEmbeddedSide (read
    // from the file's first bytes), else a reduced decode where the format
    // has one, else the whole picture shrunk; "real_width" and "real_height"
    // give the size in the file, "date_time" the shooting date of its Exif
    // block, as for the full picture.
    static TImage* LoadPreviewImage(const char* path, int box);
    // The photo's Exif shooting date as the picture's "date_time", when it has one.
    static void AddShootingDate(TImage& picture, const char* path);
    // The camera's Exif thumbnail of the photo as its preview (see
    // kEmbeddedSide), shrunk into `box`; null when it has none that serves.
    static TImage* LoadEmbeddedPreview(const char* path, int box);
    // The thumbnail the render manager made of the item (the strip's), as a
    // stand-in for the preview of a JPEG without a camera's thumbnail while
    // its full picture is being made: a reduced decode would read and decode
    // the whole file as that decode does, and come no sooner. Shown
    // stretched for the moment, with the photo's shown size as
    // "real_width"/"real_height"; null when the item has no thumbnail yet or
    // one not of the photo's shape (the picture of a file that does not
    // decode), or the file is no JPEG.
    static TImage* LoadThumbnailStandIn(WrapCore* item);
    // The side of the box a camera's embedded thumbnail must fill to stand in
    // for the preview (160 x 120 is the usual one): shown stretched for the
    // moment until the full picture comes, where a reduced decode would read
    // and decode the whole file.
    static constexpr int kEmbeddedSide = 160;

private:
    struct Request_ {
        int index;
        WrapCoreRef item;
        SIZE view;
    };
    void Run();
    void RunAhead(int lane);
    // Whether the preview threads may decode now.
    bool AheadMayRun() const REQUIRES(m_lock);
    // Whether the decode of the loader's request for `index` (lane -1), or of
    // a preview thread's photo, is still wished for: a photo the user has
    // stepped past is not decoded to its end (TDecodeCancel).
    bool StillWanted(int lane, int index) const EXCLUDES(m_lock);
    struct Decoding {
        const ViewerImageLoader* loader;
        int lane;
        int index;
    };
    static bool StillWantedFor(const void* decoding);
    // The lane making the preview of `path`, and the one holding it made (-1: none).
    int LaneMaking(const char* path) const REQUIRES(m_lock);
    int LaneHolding(const char* path) const REQUIRES(m_lock);

    const HWND m_window;
    std::atomic<int> m_current { -1 };
    std::atomic<int> m_decodes { 0 };
    std::atomic<int> m_givenUp { 0 };
    mutable lum::Mutex m_lock;
    lum::CondVar m_work;
    std::deque<Request_> m_queue GUARDED_BY(m_lock);
    // The pictures posted, each with its smoothing for the fitted view (or none).
    std::map<TImage*, std::unique_ptr<ViewScaledPicture>> m_posted GUARDED_BY(m_lock);
    struct Ahead {
        std::string path;
        FileVersion version; // of the file it was made of
        std::unique_ptr<TImage> preview;
        SIZE fullFor {}; // the view it is the full picture for (zero: a preview)
        std::unique_ptr<ViewScaledPicture> scaled; // the full picture at its fitted size
    };
    // A preview thread's work: the photo wished for (at most one lane holds
    // a wish), the file being made (empty: none), whether that is its full
    // picture for a view, the index a step waits for it on show (-1: none),
    // and the preview made, with the file's size and time when it was read.
    // Two lanes where two processors may be used: stepping on, the photo
    // after the one a step waits for is begun beside it.
    struct Lane {
        WrapCoreRef wish;
        SIZE view {};
        std::string making;
        bool makingFull { false };
        int postIndex { -1 };
        Ahead made;
    };
    static constexpr int kLanes = 2;
    Lane m_lanes[kLanes] GUARDED_BY(m_lock);
    // The photo last wished for ahead (empty: none), and the one a step
    // waits for while its preview is made: what the preview threads make of
    // any other, no step waiting for it, is given up.
    std::string m_wishedPath GUARDED_BY(m_lock);
    std::string m_awaitedPath GUARDED_BY(m_lock);
    lum::CondVar m_aheadDone;
    // A full picture is being decoded (a preview ahead waits for it on one processor).
    bool m_decoding GUARDED_BY(m_lock) { false };
    const bool m_parallel;
    const int m_laneCount;
    bool m_stop GUARDED_BY(m_lock) { false };
    bool m_held GUARDED_BY(m_lock) { false };
    // The batch dialog fetching the photo in hand (null: none).
    HWND m_fetching GUARDED_BY(m_lock) { nullptr };
    std::thread m_thread;
    std::thread m_aheadThreads[kLanes];
};
