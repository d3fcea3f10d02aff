// IStream over a global memory block: drag data ("FileContents") travels in
// such streams.
#include "ole.h"

#include <atomic>
#include <cstring>

namespace {

// One position serves reading, writing and copying. The block may be replaced when it is resized,
// so m_block is the current handle and one kept from before a Write or SetSize may be stale.
class HGlobalStream final : public IStream {
public:
    HGlobalStream(HGLOBAL block, bool deleteOnRelease)
        : m_block(block)
        , m_deleteOnRelease(deleteOnRelease)
    {
    }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IStream || iid == IID_ISequentialStream) {
            *object = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (left == 0) {
            // Without this flag the block outlives the stream, and whoever holds its handle must
            // free it.
            if (m_deleteOnRelease)
                GlobalFree(m_block);
            delete this;
        }
        return left;
    }

    HRESULT Read(void* buffer, ULONG bytes, ULONG* read) override
    {
        const SIZE_T size = GlobalSize(m_block);
        // Testing the position first keeps the unsigned subtraction from wrapping when Seek went
        // past the end. With 10 bytes, position 8 and 4 requested, 2 are read and the result is
        // S_FALSE.
        const SIZE_T count = m_position >= size ? 0 : std::min<SIZE_T>(bytes, size - m_position);
        if (count) {
            memcpy(buffer, static_cast<const char*>(GlobalLock(m_block)) + m_position, count);
            GlobalUnlock(m_block);
        }
        m_position += count;
        if (read)
            *read = ULONG(count);
        return count == bytes ? S_OK : S_FALSE;
    }

    HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) override
    {
        // Set before the early returns, so a failed or empty write reports zero bytes.
        if (written)
            *written = 0;
        if (!bytes)
            return S_OK;
        if (m_position + bytes > GlobalSize(m_block)) {
            // Growth is to the exact end of this write. On failure the old block stays valid, so
            // m_block is replaced only after the check.
            HGLOBAL grown = GlobalReAlloc(m_block, m_position + bytes, GMEM_MOVEABLE);
            if (!grown)
                return STG_E_MEDIUMFULL;
            m_block = grown;
        }
        memcpy(static_cast<char*>(GlobalLock(m_block)) + m_position, buffer, bytes);
        GlobalUnlock(m_block);
        m_position += bytes;
        if (written)
            *written = bytes;
        return S_OK;
    }

    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override
    {
        // The move is signed and added to the chosen base: -4 from the end of a 10-byte block
        // gives position 6. A result below zero is refused and leaves the position unchanged.
        int64_t base = 0;
        if (origin == STREAM_SEEK_CUR)
            base = int64_t(m_position);
        else if (origin == STREAM_SEEK_END)
            base = int64_t(GlobalSize(m_block));
        else if (origin != STREAM_SEEK_SET)
            return STG_E_INVALIDFUNCTION;
        const int64_t position = base + move.QuadPart;
        if (position < 0)
            return STG_E_INVALIDFUNCTION;
        m_position = SIZE_T(position);
        if (newPosition)
            newPosition->QuadPart = m_position;
        return S_OK;
    }

    HRESULT SetSize(ULARGE_INTEGER size) override
    {
        // The position is not touched, so after shrinking it may lie past the end; Read and CopyTo
        // then deliver nothing.
        HGLOBAL resized = GlobalReAlloc(m_block, SIZE_T(size.QuadPart), GMEM_MOVEABLE);
        if (!resized)
            return STG_E_MEDIUMFULL;
        m_block = resized;
        return S_OK;
    }

    HRESULT CopyTo(IStream* target, ULARGE_INTEGER bytes, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override
    {
        const SIZE_T size = GlobalSize(m_block);
        // A request for more than is left is cut to the rest, so a caller can pass a very large
        // count to copy up to the end.
        const SIZE_T count = m_position >= size ? 0 : std::min<SIZE_T>(SIZE_T(bytes.QuadPart), size - m_position);
        ULONG done = 0;
        HRESULT result = S_OK;
        if (count) {
            // The block stays locked while the target takes the bytes, as the pointer is good only
            // until the unlock.
            result = target->Write(static_cast<const char*>(GlobalLock(m_block)) + m_position, ULONG(count), &done);
            GlobalUnlock(m_block);
        }
        m_position += count;
        if (read)
            read->QuadPart = count;
        if (written)
            written->QuadPart = done;
        return result;
    }

    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

    HRESULT Stat(STATSTG* stat, DWORD) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        *stat = STATSTG {};
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = GlobalSize(m_block);
        stat->grfMode = STGM_READWRITE;
        return S_OK;
    }

    HRESULT Clone(IStream**) override { return E_NOTIMPL; }

    HGLOBAL Block() const { return m_block; }

private:
    HGLOBAL m_block;
    bool m_deleteOnRelease;
    SIZE_T m_position { 0 };
    // Starts at 1: the reference that CreateStreamOnHGlobal hands to its caller.
    std::atomic<ULONG> m_references { 1 };
};

} // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, LPSTREAM* stream)
{
    if (!stream)
        return E_INVALIDARG;
    *stream = nullptr;
    if (!block) {
        // An empty block is enough, since Write grows it. The caller can get its handle from
        // GetHGlobalFromStream.
        block = GlobalAlloc(GMEM_MOVEABLE, 0);
        if (!block)
            return E_OUTOFMEMORY;
    } else if (GlobalFlags(block) == GMEM_INVALID_HANDLE) {
        return E_INVALIDARG;
    }
    *stream = new HGlobalStream(block, deleteOnRelease);
    return S_OK;
}

HRESULT GetHGlobalFromStream(LPSTREAM stream, HGLOBAL* block)
{
    // The cast recognises our own class; a stream of another implementation has no block to give
    // and is refused. The returned handle still belongs to the stream or its creator, as before
    // the call.
    auto* ours = dynamic_cast<HGlobalStream*>(stream);
    if (!ours || !block)
        return E_INVALIDARG;
    *block = ours->Block();
    return S_OK;
}
