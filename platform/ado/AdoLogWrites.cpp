// The engine's files through a layer of our own that gathers the appends to a
// write-ahead log into large writes.
//
// The engine writes each page it puts into the log as two system calls (the
// frame's 24-byte header, then the page). A commit of a large batch into a
// large library puts some 10,000 pages there, and at a million photos the calls
// themselves, with the kernel's zeroing of the partly written pages of a log
// that grows, were a fifth of the database thread's time. Here the frames of a
// transaction are kept in a buffer of a megabyte and written in calls of
// 120 KB, always before the engine goes on past its commit frame: the engine
// makes the commit visible to other connections (in the shared index) only
// after it has written that frame, so nobody ever reads a frame of a commit
// that is not in the file. A sync, a write elsewhere, the log's size or closing
// it writes the buffer first; the engine's reads of its own frames are answered
// from the buffer. A write that fails is told to the engine at the write it
// asked for or at its commit frame, and the engine abandons the transaction.
// The file gets the same bytes at the same offsets as without this layer: a
// crash loses at most frames of a transaction that had not committed, which
// the engine ignores when it opens the log again, as before.
#include "ado/AdoPrivate.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace lum::ado {

namespace {

constexpr int kFrameHeader = 24;
constexpr int kLogHeader = 32;
constexpr size_t kBufferLimit = size_t(1) << 20;
constexpr size_t kPiece = size_t(120) << 10;

sqlite3_vfs* Real(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

struct LayerFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool log;
    // Frames written since the last flush, to go to the file at `start`.
    std::vector<char>* pending;
    sqlite3_int64 start;
    // Where the page of the frame whose header was the last write goes, or -1.
    sqlite3_int64 pageAt;
    // The header was a commit frame's (it carries the database's size).
    bool commitFrame;
};

LayerFile* Of(sqlite3_file* file) { return reinterpret_cast<LayerFile*>(file); }

int Flush(LayerFile* f)
{
    if (!f->pending || f->pending->empty())
        return SQLITE_OK;
    // The engine's own file writes at most 128 KB at a time (it masks the
    // length to 17 bits): larger buffers go in pieces below that.
    int rc = SQLITE_OK;
    for (size_t done = 0; done < f->pending->size() && rc == SQLITE_OK; done += kPiece) {
        const size_t piece = std::min(kPiece, f->pending->size() - done);
        rc = f->real->pMethods->xWrite(f->real, f->pending->data() + done, int(piece), f->start + sqlite3_int64(done));
    }
    // Written or not, the frames leave the buffer: after a failure the engine
    // abandons the transaction they belong to.
    f->pending->clear();
    f->pageAt = -1;
    return rc;
}

// Whether a write continues the frames being gathered: a frame's header at the
// end of the buffer (or starting one), or the page right after that header.
bool Gathers(const LayerFile* f, int amount, sqlite3_int64 offset)
{
    if (!f->log || offset < kLogHeader)
        return false;
    const bool follows = f->pending->empty() || offset == f->start + sqlite3_int64(f->pending->size());
    if (!follows)
        return false;
    return amount == kFrameHeader || offset == f->pageAt;
}

int Close(sqlite3_file* file)
{
    LayerFile* f = Of(file);
    const int flushed = Flush(f);
    const int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    delete f->pending;
    f->pending = nullptr;
    return flushed != SQLITE_OK ? flushed : rc;
}

// The engine reads back frames of its own transaction (pages it put into the
// log before the commit to make room in its cache): what the buffer holds is
// read from it, the rest from the file, which has everything before the buffer.
// A read never writes, so a full disk fails only writes, as without the layer,
// and a frame that could not be written is never taken for one that was.
int Read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset)
{
    LayerFile* f = Of(file);
    sqlite3_file* real = f->real;
    if (!f->pending || f->pending->empty())
        return real->pMethods->xRead(real, data, amount, offset);
    const sqlite3_int64 start = f->start;
    const sqlite3_int64 end = start + sqlite3_int64(f->pending->size());
    const sqlite3_int64 last = offset + amount;
    if (last <= start || offset >= end)
        return real->pMethods->xRead(real, data, amount, offset);
    char* out = static_cast<char*>(data);
    if (offset < start) {
        const int rc = real->pMethods->xRead(real, out, int(start - offset), offset);
        if (rc != SQLITE_OK)
            return rc;
    }
    const sqlite3_int64 from = std::max(offset, start);
    const sqlite3_int64 to = std::min(last, end);
    std::memcpy(out + (from - offset), f->pending->data() + (from - start), size_t(to - from));
    if (last > end)
        return real->pMethods->xRead(real, out + (end - offset), int(last - end), end);
    return SQLITE_OK;
}

int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    LayerFile* f = Of(file);
    // The buffer of a log comes with its first write: a reader never needs one.
    if (f->log && !f->pending) {
        f->pending = new (std::nothrow) std::vector<char>();
        if (f->pending)
            f->pending->reserve(kBufferLimit + 8192);
        else
            f->log = false;
    }
    if (!Gathers(f, amount, offset)) {
        const int rc = Flush(f);
        return rc != SQLITE_OK ? rc : f->real->pMethods->xWrite(f->real, data, amount, offset);
    }
    if (f->pending->size() + size_t(amount) > kBufferLimit && amount == kFrameHeader) {
        const int rc = Flush(f);
        if (rc != SQLITE_OK)
            return rc;
    }
    if (f->pending->empty())
        f->start = offset;
    const char* bytes = static_cast<const char*>(data);
    f->pending->insert(f->pending->end(), bytes, bytes + amount);
    if (amount == kFrameHeader) {
        // Bytes 4-7: the database's size in pages after a commit, 0 in the
        // other frames of a transaction.
        const auto* size = reinterpret_cast<const unsigned char*>(bytes) + 4;
        f->commitFrame = (size[0] | size[1] | size[2] | size[3]) != 0;
        f->pageAt = offset + kFrameHeader;
        return SQLITE_OK;
    }
    f->pageAt = -1;
    // The commit is in the file before the engine publishes it.
    return f->commitFrame ? Flush(f) : SQLITE_OK;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size)
{
    LayerFile* f = Of(file);
    const int rc = Flush(f);
    return rc != SQLITE_OK ? rc : f->real->pMethods->xTruncate(f->real, size);
}

int Sync(sqlite3_file* file, int flags)
{
    LayerFile* f = Of(file);
    const int rc = Flush(f);
    return rc != SQLITE_OK ? rc : f->real->pMethods->xSync(f->real, flags);
}

int FileSize(sqlite3_file* file, sqlite3_int64* size)
{
    LayerFile* f = Of(file);
    const int rc = Flush(f);
    return rc != SQLITE_OK ? rc : f->real->pMethods->xFileSize(f->real, size);
}

int Lock(sqlite3_file* file, int level) { return Of(file)->real->pMethods->xLock(Of(file)->real, level); }
int Unlock(sqlite3_file* file, int level) { return Of(file)->real->pMethods->xUnlock(Of(file)->real, level); }
int CheckReservedLock(sqlite3_file* file, int* out)
{
    return Of(file)->real->pMethods->xCheckReservedLock(Of(file)->real, out);
}

// No file control reads or writes the log's frames; the engine ignores the
// answer of many, so a failed write here would go unnoticed.
int FileControl(sqlite3_file* file, int op, void* arg)
{
    return Of(file)->real->pMethods->xFileControl(Of(file)->real, op, arg);
}

int SectorSize(sqlite3_file* file) { return Of(file)->real->pMethods->xSectorSize(Of(file)->real); }
int DeviceCharacteristics(sqlite3_file* file)
{
    return Of(file)->real->pMethods->xDeviceCharacteristics(Of(file)->real);
}

int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out)
{
    return Of(file)->real->pMethods->xShmMap(Of(file)->real, region, size, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    return Of(file)->real->pMethods->xShmLock(Of(file)->real, offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) { Of(file)->real->pMethods->xShmBarrier(Of(file)->real); }
int ShmUnmap(sqlite3_file* file, int deleteFlag) { return Of(file)->real->pMethods->xShmUnmap(Of(file)->real, deleteFlag); }

int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out)
{
    LayerFile* f = Of(file);
    const int rc = Flush(f);
    if (rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xFetch(f->real, offset, amount, out);
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page)
{
    return Of(file)->real->pMethods->xUnfetch(Of(file)->real, offset, page);
}

// The methods of the files: the engine's own version of them, so that a method
// the real file lacks is never called.
sqlite3_io_methods g_methods[4];

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    LayerFile* f = Of(file);
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->log = (flags & SQLITE_OPEN_WAL) != 0;
    f->pending = nullptr;
    f->start = 0;
    f->pageAt = -1;
    f->commitFrame = false;
    const int rc = Real(vfs)->xOpen(Real(vfs), name, f->real, flags, outFlags);
    if (!f->real->pMethods)
        return rc; // the engine closes nothing that did not open
    const int version = std::min(f->real->pMethods->iVersion, 3);
    f->base.pMethods = &g_methods[version];
    return rc;
}

int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) { return Real(vfs)->xDelete(Real(vfs), name, syncDir); }
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) { return Real(vfs)->xAccess(Real(vfs), name, flags, out); }
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    return Real(vfs)->xFullPathname(Real(vfs), name, size, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) { return Real(vfs)->xDlOpen(Real(vfs), name); }
void DlError(sqlite3_vfs* vfs, int size, char* out) { Real(vfs)->xDlError(Real(vfs), size, out); }
void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void)
{
    return Real(vfs)->xDlSym(Real(vfs), handle, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* handle) { Real(vfs)->xDlClose(Real(vfs), handle); }
int Randomness(sqlite3_vfs* vfs, int size, char* out) { return Real(vfs)->xRandomness(Real(vfs), size, out); }
int SleepFor(sqlite3_vfs* vfs, int microseconds) { return Real(vfs)->xSleep(Real(vfs), microseconds); }
int CurrentTime(sqlite3_vfs* vfs, double* out) { return Real(vfs)->xCurrentTime(Real(vfs), out); }
int GetLastError(sqlite3_vfs* vfs, int size, char* out) { return Real(vfs)->xGetLastError(Real(vfs), size, out); }
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) { return Real(vfs)->xCurrentTimeInt64(Real(vfs), out); }
int SetSystemCall(sqlite3_vfs* vfs, const char* name, sqlite3_syscall_ptr call)
{
    return Real(vfs)->xSetSystemCall(Real(vfs), name, call);
}
sqlite3_syscall_ptr GetSystemCall(sqlite3_vfs* vfs, const char* name) { return Real(vfs)->xGetSystemCall(Real(vfs), name); }
const char* NextSystemCall(sqlite3_vfs* vfs, const char* name) { return Real(vfs)->xNextSystemCall(Real(vfs), name); }

sqlite3_vfs g_vfs;

const char* Register()
{
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    if (!real || real->iVersion < 2)
        return nullptr;
    for (int version = 1; version <= 3; ++version) {
        sqlite3_io_methods& m = g_methods[version];
        m.iVersion = version;
        m.xClose = Close;
        m.xRead = Read;
        m.xWrite = Write;
        m.xTruncate = Truncate;
        m.xSync = Sync;
        m.xFileSize = FileSize;
        m.xLock = Lock;
        m.xUnlock = Unlock;
        m.xCheckReservedLock = CheckReservedLock;
        m.xFileControl = FileControl;
        m.xSectorSize = SectorSize;
        m.xDeviceCharacteristics = DeviceCharacteristics;
        if (version >= 2) {
            m.xShmMap = ShmMap;
            m.xShmLock = ShmLock;
            m.xShmBarrier = ShmBarrier;
            m.xShmUnmap = ShmUnmap;
        }
        if (version >= 3) {
            m.xFetch = Fetch;
            m.xUnfetch = Unfetch;
        }
    }
    g_vfs.iVersion = std::min(real->iVersion, 3);
    g_vfs.szOsFile = int(sizeof(LayerFile)) + real->szOsFile;
    g_vfs.mxPathname = real->mxPathname;
    g_vfs.zName = "lum-log-writes";
    g_vfs.pAppData = real;
    g_vfs.xOpen = Open;
    g_vfs.xDelete = Delete;
    g_vfs.xAccess = Access;
    g_vfs.xFullPathname = FullPathname;
    g_vfs.xDlOpen = DlOpen;
    g_vfs.xDlError = DlError;
    g_vfs.xDlSym = DlSym;
    g_vfs.xDlClose = DlClose;
    g_vfs.xRandomness = Randomness;
    g_vfs.xSleep = SleepFor;
    g_vfs.xCurrentTime = CurrentTime;
    g_vfs.xGetLastError = GetLastError;
    g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    if (g_vfs.iVersion >= 3) {
        g_vfs.xSetSystemCall = SetSystemCall;
        g_vfs.xGetSystemCall = GetSystemCall;
        g_vfs.xNextSystemCall = NextSystemCall;
    }
    return sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK ? g_vfs.zName : nullptr;
}

} // namespace

const char* LogWritesVfs()
{
    static const char* name = Register();
    return name;
}

} // namespace lum::ado
