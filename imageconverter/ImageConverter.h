// Re-encodes a batch of photos into new files: each source is decoded,
// optionally scaled by a percentage and fitted into a box, and encoded in the
// format its destination name implies (JPEG quality, TIFF compression). Every
// encoding goes to a temporary beside its destination; the destinations are
// replaced (renamed over) only once the whole batch was encoded, so a cancel
// or a failed photo never touches a destination. The same engine measures
// how many bytes a batch would write.
//
// The caller's thread sees the progress callback in photo order; decoding and
// encoding run on a pool of worker threads (one per processor), which run at
// most a few photos ahead of the callback. A callback answering 0 at the start
// of a photo stops the batch: nothing is moved, every temporary is deleted.
//
// One batch at a time per converter; the converter itself has no lock shared
// with its caller. Items that are not ready (an online photo still to fetch)
// are fetched and decoded on the caller's thread when their turn comes.
#pragma once

#include "wintypes.h"

#include <string>
#include <vector>

class TImage;
class WrapCore;
class WrapCoreList;

// (percent 0..100 within one photo, zero-based index, count, caller's data):
// nonzero goes on.
using ConvertProgressProc = int (*)(int percent, int index, int count, void* data);

class ImageConverter {
public:
    explicit ImageConverter(HWND owner = nullptr);
    virtual ~ImageConverter();
    ImageConverter(const ImageConverter&) = delete;
    ImageConverter& operator=(const ImageConverter&) = delete;

    // Clears the target box.
    void SetScale(int percent);
    // fitAll 1: every picture is fitted into the box (smaller ones grow);
    // 0: only pictures at least as wide or at least as high as the box.
    void SetTargetSize(int width, int height, int fitAll);
    // 1..10; the encoder gets ten times it.
    void SetJpegQuality(int step);
    // Handed to the TIFF encoder unchanged (0 none, 1 LZW).
    void SetTiffCompression(int mode);

    int GetScale() const { return m_scale; }
    int GetTargetWidth() const { return m_targetWidth; }
    int GetTargetHeight() const { return m_targetHeight; }
    int GetFitAll() const { return m_fitAll; }
    int GetJpegQuality() const { return m_jpegQuality; }
    int GetTiffCompression() const { return m_tiffCompression; }

    // Item i becomes destination name i. The last callback answer, or 1
    // without a callback.
    int ConvertItems(WrapCoreList& items, const std::vector<std::string>& names, ConvertProgressProc callback,
                     void* data);
    int ConvertFiles(const std::vector<std::string>& sources, const std::vector<std::string>& names,
                     ConvertProgressProc callback, void* data);
    // The bytes ConvertItems would write for these items and names; nothing
    // is written. A 0 from the callback at the start of a photo ends the
    // measuring with the total so far.
    ULONGLONG MeasureItems(WrapCoreList& items, const std::vector<std::string>& names, ConvertProgressProc callback,
                           void* data);

    // The indices of the last conversion's photos that got no new file (not
    // read, no codec for the name, not encoded, or not moved into place), in
    // order; their destinations are as they were. Empty after a cancel.
    const std::vector<int>& GetNotConverted() const { return m_notConverted; }
    // Those of them whose file is damaged (cut short: the picture breaks off
    // and would be grey below), in order.
    const std::vector<int>& GetDamaged() const { return m_damaged; }
    // Why the first of the others could not be written, where the user can mend it
    // (ERROR_DISK_FULL, ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT, ...); 0 when
    // none failed so, or they could not be read.
    DWORD GetWriteFailure() const { return m_writeFailure; }

    // Whether the last conversion was stopped by its callback before it
    // wrote anything: a cancel heard after the last photo's turn comes too
    // late, and that run's files are in place.
    bool WasStopped() const { return m_stopped; }
    // During a run, from its callback (on the caller's thread): how far all its photos are together,
    // in hundredths of a photo (0 .. count x 100). Photos are made side by
    // side, ahead of the one the callback names, and often finish together.
    int GetRunProgress() const;

    // The size a picture of (width, height) gets from the scale and the box.
    SIZE TargetSizeFor(int width, int height) const;

private:
    struct Batch;
    enum class Source { Items, Files };
    int Run(Batch& batch);
    // Decodes, resizes and encodes one photo on the calling thread.
    void Work(Batch& batch, int index, bool onCallerThread);
    TImage* Decode(Batch& batch, int index, bool onCallerThread);
    static int LoadProgress(DWORD done, DWORD total, void* context);

    HWND m_owner { nullptr };
    int m_scale { 100 };
    int m_targetWidth { 0 };
    int m_targetHeight { 0 };
    int m_fitAll { 1 };
    int m_jpegQuality { 7 };
    DWORD m_writeFailure { 0 };
    int m_tiffCompression { 1 };
    std::vector<int> m_notConverted;
    std::vector<int> m_damaged;
    bool m_stopped { false };
    Batch* m_running { nullptr }; // the caller's thread only: set and cleared by Run
};
