#include "imageconverter/ImageConverter.h"

#include "render/UIWrapCoreProgressDlg.h"
#include "render/WrapCore.h"
#include "render/WrapCoreList.h"

#include "env/CondVar.h"
#include "env/Mutex.h"
#include "env/RatioFit.h"
#include "env/ReplaceFile.h"
#include "env/KillPoint.h"

#include "duzo_effect.h"
#include "duzo_image.h"
#include "kernel.h"
#include "kernel_processors.h"
#include "winerror.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// How long the caller waits for the photo in turn before it hears of it again.
constexpr std::chrono::milliseconds kPatience { 100 };

// What became of one photo, for the progress points its caller reports.
struct Outcome {
    bool decoded { false }; // a picture came out of the source
    bool damaged { false }; // the source's file ends before its picture does
    bool encoder { false }; // the destination's extension named a codec
    bool written { false }; // the encoding is in `temporary` (or measured)
    std::shared_ptr<lum::ReplacementFile> temporary;
    ULONGLONG bytes { 0 };
    DWORD cause { ERROR_SUCCESS }; // why the encoding could not be written, when the user can mend it
};

// Items decoded by the worker threads: plain image files whose pixels only
// need the file. Everything else (online photos, other kinds) is decoded on
// the caller's thread, where a fetch may show its dialog.
bool IsPlainImageFile(WrapCore* item)
{
    if (!item || !item->GetPath() || !item->IsReady())
        return false;
    const int type = item->GetItemType();
    return type == ItemType::Image || type == ItemType::FolderPreview;
}

} // namespace

struct ImageConverter::Batch {
    Batch(Source from, const std::vector<std::string>& targets, ConvertProgressProc progress, void* context,
          bool measuring)
        : source(from), names(&targets), measure(measuring), callback(progress), data(context)
    {
    }

    Source source { Source::Files };
    WrapCoreList* items { nullptr };
    const std::vector<std::string>* sources { nullptr };
    const std::vector<std::string>* names { nullptr };
    bool measure { false };
    ConvertProgressProc callback { nullptr };
    void* data { nullptr };
    int count { 0 };
    std::vector<bool> onCaller; // fixed before the workers start

    // Fetch progress of the caller's current photo (LoadProgress).
    int current { 0 };
    int lastAnswer { 1 };
    int finished { 0 }; // photos whose turn the caller went through

    lum::Mutex lock;
    lum::CondVar changed;
    std::vector<Outcome> outcomes GUARDED_BY(lock);
    std::vector<bool> done GUARDED_BY(lock);
    // How far each photo is, in the progress points its caller reports
    // (decoded, resized, encoder ready): photos made side by side finish
    // together, and meanwhile the caller shows how far they got.
    std::vector<int> reached GUARDED_BY(lock);
    int next GUARDED_BY(lock) { 0 };    // the next photo a worker takes
    int allowed GUARDED_BY(lock) { 0 }; // workers take only photos below this
    bool stop GUARDED_BY(lock) { false };
    int working GUARDED_BY(lock) { 0 }; // workers not yet returned
};

ImageConverter::ImageConverter(HWND owner) : m_owner(owner) { }

int ImageConverter::GetRunProgress() const
{
    if (!m_running)
        return 0;
    lum::MutexLock hold(m_running->lock);
    int total = 0;
    for (const int point : m_running->reached)
        total += point;
    return total;
}

ImageConverter::~ImageConverter() = default;

void ImageConverter::SetScale(int percent)
{
    m_scale = percent;
    m_targetWidth = 0;
    m_targetHeight = 0;
}

void ImageConverter::SetTargetSize(int width, int height, int fitAll)
{
    m_targetWidth = width;
    m_targetHeight = height;
    m_fitAll = fitAll;
}

void ImageConverter::SetJpegQuality(int step) { m_jpegQuality = step; }

void ImageConverter::SetTiffCompression(int mode) { m_tiffCompression = mode; }

SIZE ImageConverter::TargetSizeFor(int width, int height) const
{
    SIZE size { width, height };
    if (m_scale != 100) {
        size.cx = std::max(1, width * m_scale / 100);
        size.cy = std::max(1, height * m_scale / 100);
    }
    if (m_targetWidth != 0 && m_targetHeight != 0
        && (m_fitAll == 1 || size.cx >= m_targetWidth || size.cy >= m_targetHeight)) {
        int fittedWidth = 0, fittedHeight = 0;
        if (FitSize(size.cx, size.cy, m_targetWidth, m_targetHeight, &fittedWidth, &fittedHeight))
            size = { std::max(1, fittedWidth), std::max(1, fittedHeight) };
    }
    return size;
}

int ImageConverter::LoadProgress(DWORD done, DWORD total, void* context)
{
    auto* batch = static_cast<Batch*>(context);
    if (!batch->callback || total == 0)
        return 0;
    batch->lastAnswer =
        batch->callback(static_cast<int>(static_cast<ULONGLONG>(done) * 50 / total), batch->current, batch->count,
                        batch->data);
    return 0; // a fetch is never stopped half-way: the batch stops at the next photo
}

TImage* ImageConverter::Decode(Batch& batch, int index, bool onCallerThread)
{
    const char* path = nullptr;
    if (batch.source == Source::Files) {
        path = (*batch.sources)[static_cast<size_t>(index)].c_str();
    } else {
        WrapCore* item = batch.items->At(index);
        if (onCallerThread && !IsPlainImageFile(item)) {
            if (!item->IsReady()) {
                WrapCoreList one;
                one.Add(item);
                UIWrapCoreProgressDlg ready(&one, nullptr);
                ready.DoModal();
            }
            return item->GetFullImage(&ImageConverter::LoadProgress, &batch);
        }
        path = item->GetPath();
    }
    std::unique_ptr<TImage> picture(TImageGenerator::CreateInstance(path, -1));
    if (!picture || picture->Open(path, DUZO_OPEN_PATH, -1, 0) < 0)
        return nullptr;
    LONG width = 0, height = 0;
    picture->GetDimension(width, height);
    const SIZE target = TargetSizeFor(width, height);
    // A JPEG bound to shrink is decoded at the smallest DCT scale still
    // covering its target: most of the work of a reduced copy saved.
    if (target.cx >= width || target.cy >= height || picture->GetPreview(target.cx, target.cy) < 0)
        picture->GetImage(0);
    picture->Close();
    return picture->IsValid() ? picture.release() : nullptr;
}

void ImageConverter::Work(Batch& batch, int index, bool onCallerThread)
{
    Outcome outcome;
    const std::string& name = (*batch.names)[static_cast<size_t>(index)];
    std::unique_ptr<TImage> picture(Decode(batch, index, onCallerThread));
    // A photo whose file was cut short decodes grey below where it ends: a
    // copy of that would pass for a sound one. It is not converted, and the
    // caller hears that it is damaged.
    if (picture && picture->FindInt32("cut_short", 0) != 0) {
        outcome.damaged = true;
        picture.reset();
    }
    const bool ofFiles = batch.source == Source::Files;
    auto reach = [&](int point) {
        lum::MutexLock hold(batch.lock);
        batch.reached[static_cast<size_t>(index)] = point;
    };
    if (picture) {
        outcome.decoded = true;
        reach(ofFiles ? 25 : 50);
        // The size asked of the source, not of a reduced decode.
        const int realWidth = picture->FindInt32("real_width", 0) > 0 ? picture->FindInt32("real_width", 0)
                                                                       : picture->GetWidth();
        const int realHeight = picture->FindInt32("real_height", 0) > 0 ? picture->FindInt32("real_height", 0)
                                                                         : picture->GetHeight();
        const SIZE target = TargetSizeFor(realWidth, realHeight);
        if (target.cx != picture->GetWidth() || target.cy != picture->GetHeight()) {
            if (picture->GetBitCount() <= 16)
                TEffectImage::ConvertDepth(picture.get(), 24);
            TEffectImage::Resize(picture.get(), target.cx, target.cy);
        }
        reach(ofFiles ? 50 : 75);
        const int type = TImageGenerator::GetTypeByExtension(name.c_str(), -1);
        std::unique_ptr<TImage> encoder(type > 0 ? TImageGenerator::CreateByType(type) : nullptr);
        if (encoder) {
            outcome.encoder = true;
            reach(ofFiles ? 75 : 90);
            if (type == DUZO_IMAGE_JPEG)
                // Quality 0 is libjpeg's 1; the codec class takes 0 for its default.
                static_cast<TImageJPEG*>(encoder.get())->SetQuality(std::max(1, m_jpegQuality * 10));
            else if (type == DUZO_IMAGE_TIFF)
                static_cast<TImageTIFF*>(encoder.get())->SetCompressMode(m_tiffCompression);
            if (batch.measure) {
                TStreamMemory stream;
                if (picture->SetImage(encoder.get(), &stream, 1) >= 0) {
                    outcome.written = true;
                    outcome.bytes = static_cast<ULONGLONG>(stream.GetLength());
                }
            } else {
                // Beside its destination until the whole batch is done: a
                // cancel leaves every destination as it was.
                auto temporary = std::make_shared<lum::ReplacementFile>(name);
                errno = 0;
                if (!temporary->IsOpen()) {
                    outcome.cause = GetLastError();
                } else if (picture->SetImage(encoder.get(), &temporary->Stream(), 1) >= 0) {
                    outcome.written = true;
                    outcome.temporary = std::move(temporary);
                } else {
                    outcome.cause = lum::WriteFailureCause(errno);
                }
            }
        }
    }
    lum::MutexLock hold(batch.lock);
    batch.outcomes[static_cast<size_t>(index)] = std::move(outcome);
    batch.done[static_cast<size_t>(index)] = true;
    batch.reached[static_cast<size_t>(index)] = 100;
    batch.changed.NotifyAll();
}

int ImageConverter::Run(Batch& batch)
{
    m_notConverted.clear();
    m_damaged.clear();
    m_writeFailure = ERROR_SUCCESS;
    batch.count = static_cast<int>(batch.names->size());
    {
        lum::MutexLock hold(batch.lock);
        batch.outcomes.assign(static_cast<size_t>(batch.count), Outcome {});
        batch.done.assign(static_cast<size_t>(batch.count), false);
        batch.reached.assign(static_cast<size_t>(batch.count), 0);
    }
    m_running = &batch;
    m_stopped = false;
    batch.onCaller.assign(static_cast<size_t>(batch.count), false);
    if (batch.source == Source::Items)
        for (int i = 0; i < batch.count; ++i)
            batch.onCaller[static_cast<size_t>(i)] = !IsPlainImageFile(batch.items->At(i));

    // One worker per processor the process may use: under taskset or a
    // cgroup's cpuset, more would only take turns on the same processors.
    const int threads = std::clamp(GetUsableProcessorCount(), 1, 64);
    const int workers = std::min(threads, batch.count);
    std::vector<std::thread> pool;
    {
        lum::MutexLock hold(batch.lock);
        batch.working = workers;
    }
    for (int w = 0; w < workers; ++w)
        pool.emplace_back([this, &batch] {
            lum::MutexLock hold(batch.lock);
            for (;;) {
                while (!batch.stop && batch.next < batch.count
                       && (batch.next >= batch.allowed || batch.onCaller[static_cast<size_t>(batch.next)])) {
                    if (batch.next < batch.allowed)
                        ++batch.next; // the caller's own photo
                    else
                        batch.changed.Wait(batch.lock);
                }
                if (batch.stop || batch.next >= batch.count) {
                    --batch.working;
                    batch.changed.NotifyAll();
                    return;
                }
                const int index = batch.next++;
                hold.Unlock();
                Work(batch, index, false);
                hold.Lock();
            }
        });

    int answer = 1;
    bool cancelled = false;
    // The points between a photo's start and its end: decoded, resized,
    // encoder ready.
    static constexpr int kFilePoints[] = { 25, 50, 75 };
    static constexpr int kItemPoints[] = { 50, 75, 90 };
    const int* points = batch.source == Source::Files ? kFilePoints : kItemPoints;
    int shown = 0; // the point last reported of the photo in turn
    // Reports, in order, the photo's points up to `upTo` not reported yet;
    // false, and no more points, once the caller answered 0 to one.
    auto reportUpTo = [&](int upTo, int index) {
        for (int k = 0; k < 3; ++k) {
            if (points[k] <= shown || points[k] > upTo)
                continue;
            shown = points[k];
            if (batch.callback && (answer = batch.callback(shown, index, batch.count, batch.data)) == 0)
                return false;
        }
        return true;
    };
    int turn = 0; // the photo in turn when the run ended
    for (int i = 0; i < batch.count; ++i) {
        turn = i;
        shown = 0;
        if (batch.callback) {
            answer = batch.callback(0, i, batch.count, batch.data);
            if (answer == 0) {
                cancelled = true;
                break;
            }
        }
        {
            lum::MutexLock hold(batch.lock);
            // The workers run up to one photo each ahead of the one reported.
            batch.allowed = std::max(batch.allowed, std::min(batch.count, i + 1 + workers));
            batch.changed.NotifyAll();
        }
        if (batch.onCaller[static_cast<size_t>(i)]) {
            batch.current = i;
            batch.lastAnswer = answer;
            Work(batch, i, true);
            answer = batch.lastAnswer;
        }
        Outcome outcome;
        bool stopped = false;
        for (;;) {
            int reached = 0;
            {
                lum::MutexLock hold(batch.lock);
                const auto deadline = std::chrono::steady_clock::now() + kPatience;
                while (!batch.done[static_cast<size_t>(i)] && batch.changed.WaitUntil(batch.lock, deadline)) {
                }
                if (batch.done[static_cast<size_t>(i)]) {
                    outcome = batch.outcomes[static_cast<size_t>(i)];
                    break;
                }
                reached = batch.reached[static_cast<size_t>(i)];
            }
            // A large photo takes seconds to make: meanwhile the caller hears
            // of it again (as far as it got), so that its window keeps
            // answering and a cancel stops the run now rather than when the
            // photo is done.
            const int before = shown;
            bool goOn = reportUpTo(reached, i);
            if (shown == before && batch.callback)
                goOn = batch.callback(shown, i, batch.count, batch.data) != 0;
            if (!goOn) {
                stopped = true;
                break;
            }
        }
        if (stopped) {
            answer = 0;
            cancelled = true;
            break;
        }
        if (outcome.decoded)
            reportUpTo(points[outcome.encoder ? 2 : 1], i);
        if (batch.callback)
            answer = batch.callback(100, i, batch.count, batch.data);
        batch.finished = i + 1;
    }
    {
        lum::MutexLock hold(batch.lock);
        batch.stop = true;
        batch.changed.NotifyAll();
    }
    // After a stop the workers still finish the photos they hold, seconds
    // for large ones: meanwhile the caller hears of the photo in turn again,
    // so that its windows keep answering until the run has ended.
    for (;;) {
        {
            lum::MutexLock hold(batch.lock);
            const auto deadline = std::chrono::steady_clock::now() + kPatience;
            while (batch.working > 0 && batch.changed.WaitUntil(batch.lock, deadline)) {
            }
            if (batch.working == 0)
                break;
        }
        if (batch.callback)
            batch.callback(shown, std::min(turn, batch.count - 1), batch.count, batch.data);
    }
    for (std::thread& worker : pool)
        worker.join();

    lum::MutexLock hold(batch.lock);
    if (!cancelled && !batch.measure) {
        lum::KillPoint("convert.encoded");
        // In photo order: of two photos bound for one name the later wins.
        // A read-only file of that name is not replaced: that photo is not
        // converted.
        for (size_t i = 0; i < batch.outcomes.size(); ++i) {
            Outcome& outcome = batch.outcomes[i];
            if (outcome.written && outcome.temporary->Commit())
                continue;
            m_notConverted.push_back(static_cast<int>(i));
            if (outcome.damaged) {
                m_damaged.push_back(static_cast<int>(i));
                continue;
            }
            const DWORD cause = outcome.written ? GetLastError() : outcome.cause;
            if (m_writeFailure == ERROR_SUCCESS)
                m_writeFailure = cause;
        }
    }
    for (Outcome& outcome : batch.outcomes)
        outcome.temporary.reset(); // removed unless committed
    m_stopped = cancelled;
    m_running = nullptr;
    return answer;
}

int ImageConverter::ConvertItems(WrapCoreList& items, const std::vector<std::string>& names,
                                 ConvertProgressProc callback, void* data)
{
    if (static_cast<int>(names.size()) > items.Count())
        return 0;
    Batch batch(Source::Items, names, callback, data, false);
    batch.items = &items;
    return Run(batch);
}

int ImageConverter::ConvertFiles(const std::vector<std::string>& sources, const std::vector<std::string>& names,
                                 ConvertProgressProc callback, void* data)
{
    if (names.size() > sources.size())
        return 0;
    Batch batch(Source::Files, names, callback, data, false);
    batch.sources = &sources;
    return Run(batch);
}

ULONGLONG ImageConverter::MeasureItems(WrapCoreList& items, const std::vector<std::string>& names,
                                       ConvertProgressProc callback, void* data)
{
    if (static_cast<int>(names.size()) > items.Count())
        return 0;
    Batch batch(Source::Items, names, callback, data, true);
    batch.items = &items;
    Run(batch);
    ULONGLONG total = 0;
    lum::MutexLock hold(batch.lock);
    // Photos the workers measured beyond a stop do not count.
    for (int i = 0; i < batch.finished; ++i)
        total += batch.outcomes[static_cast<size_t>(i)].bytes;
    return total;
}
