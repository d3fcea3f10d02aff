// Enhanced metafile objects: loading, inspecting, enumerating and playing.
#include "gdi/EnhMetaFile.h"

#include "gdi.h"
#include "winerror.h"
#include "kernel_handles.h"

#include <QFile>
#include <QString>

#include <cstring>

namespace lum::gdi {

// Validates the header before building anything, so a caller gets either nullptr or an object
// whose length covers at least its whole header. ForEachRecord depends on that when it subtracts
// offsets from length.
std::shared_ptr<EnhMetaFileObject> EnhMetaFileObject::FromBytes(std::vector<uint8_t> bytes)
{
    constexpr size_t kMinimumHeader = 88; // the first version of the header
    if (bytes.size() < kMinimumHeader)
        return nullptr;
    ENHMETAHEADER h;
    // Just the 88 bytes known to be present are copied for the checks; the rest of h is not looked
    // at.
    std::memcpy(static_cast<void*>(&h), bytes.data(), kMinimumHeader);
    // nSize may not exceed the buffer, because the copy into the object's header below reads up to
    // nSize bytes from it.
    if (h.iType != EMR_HEADER || h.nSize < kMinimumHeader || h.nSize > bytes.size() || h.nSize % 4
        || h.dSignature != ENHMETA_SIGNATURE)
        return nullptr;
    auto m = std::make_shared<EnhMetaFileObject>();
    // Zeroed first so that fields a shorter, older header lacks read as 0. With nSize 88,
    // everything from byte 88 on stays zero.
    std::memset(static_cast<void*>(&m->header), 0, sizeof m->header);
    std::memcpy(static_cast<void*>(&m->header), bytes.data(), std::min<size_t>(h.nSize, sizeof m->header));
    // A file cut short keeps what it has; extra bytes after nBytes are not the metafile's.
    m->length = h.nBytes >= h.nSize ? std::min<size_t>(h.nBytes, bytes.size()) : bytes.size();
    // Records are multiples of 4 bytes, so a ragged tail is dropped: 1003 kept bytes become 1000.
    // nSize is a multiple of 4 itself, so this never cuts into the header.
    m->length -= m->length % 4;
    m->bytes = std::move(bytes);
    return m;
}

} // namespace lum::gdi

using namespace lum::gdi;

namespace {

// Fails for an unknown handle and for a handle of another object type alike. The error is set
// here, so callers just return their own failure value.
std::shared_ptr<EnhMetaFileObject> Metafile(HENHMETAFILE handle)
{
    auto m = LookupGdiAs<EnhMetaFileObject>(handle);
    if (!m)
        SetLastError(ERROR_INVALID_HANDLE);
    return m;
}

// Loading from a file, from memory and from another metafile all end here, so the same header
// check guards each new handle.
HENHMETAFILE NewMetafile(std::vector<uint8_t> bytes)
{
    auto m = EnhMetaFileObject::FromBytes(std::move(bytes));
    if (!m) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return static_cast<HENHMETAFILE>(NewGdiHandle(std::move(m)));
}

HENHMETAFILE LoadMetafile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The reason is worked out after the failed open: a file that exists but can't be opened
        // counts as access denied.
        SetLastError(file.exists() ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    constexpr qint64 kLimit = qint64(1) << 30; // no metafile the program meets comes near this
    // Checked before readAll, which would otherwise try to hold the whole file in memory.
    if (file.size() > kLimit) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    QByteArray data = file.readAll();
    return NewMetafile(std::vector<uint8_t>(data.begin(), data.end()));
}

// The description as UTF-16 units, within the file.
std::u16string Description(const EnhMetaFileObject& m)
{
    const ENHMETAHEADER& h = m.header;
    // The offset is compared with length first, so the subtraction can't wrap, and the count is
    // doubled in 64 bits so a huge nDescription can't wrap either. With length 200 and offset 108,
    // at most 46 units pass.
    if (!h.nDescription || !h.offDescription || h.offDescription > m.length
        || uint64_t(h.nDescription) * 2 > m.length - h.offDescription)
        return {};
    std::u16string text(h.nDescription, u'\0');
    std::memcpy(text.data(), m.bytes.data() + h.offDescription, size_t(h.nDescription) * 2);
    return text;
}

} // namespace

HENHMETAFILE GetEnhMetaFileA(LPCSTR path)
{
    return path ? LoadMetafile(QString::fromUtf8(path)) : nullptr;
}

HENHMETAFILE GetEnhMetaFileW(LPCWSTR path)
{
    return path ? LoadMetafile(QString::fromUtf16(path)) : nullptr;
}

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data)
{
    // A null pointer is refused even when size is 0. A valid pointer with too few bytes fails in
    // FromBytes instead and gives ERROR_INVALID_DATA.
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return NewMetafile(std::vector<uint8_t>(data, data + size));
}

HENHMETAFILE CopyEnhMetaFileA(HENHMETAFILE metafile, LPCSTR path)
{
    auto m = Metafile(metafile);
    if (!m)
        return nullptr;
    // Takes length bytes rather than the whole vector, so trailing bytes that don't belong to the
    // metafile are left out of the copy.
    std::vector<uint8_t> bytes(m->bytes.begin(), m->bytes.begin() + ptrdiff_t(m->length));
    if (path) {
        QFile file(QString::fromUtf8(path));
        // An existing file is overwritten. A write that accepts fewer bytes than asked counts as a
        // failure, and then no handle is made.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size())) {
            SetLastError(ERROR_WRITE_FAULT);
            return nullptr;
        }
    }
    // With or without a path, the new handle owns its own bytes, so deleting the source leaves it
    // usable.
    return NewMetafile(std::move(bytes));
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile)
{
    // The type check comes first, so the handle of a pen or font is refused here rather than
    // deleted.
    return Metafile(metafile) && DeleteGdiHandle(metafile);
}

UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE data)
{
    auto m = Metafile(metafile);
    if (!m)
        return 0;
    // A null buffer asks for the size needed. A buffer that is too small gets nothing, since part
    // of a metafile would be no use.
    if (!data)
        return UINT(m->length);
    if (size < m->length)
        return 0;
    std::memcpy(data, m->bytes.data(), m->length);
    return UINT(m->length);
}

UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header)
{
    auto m = Metafile(metafile);
    if (!m)
        return 0;
    // The smaller of the file's header and the structure known here, so neither side is read past
    // its end.
    UINT full = std::min<UINT>(m->header.nSize, sizeof(ENHMETAHEADER));
    if (!header)
        return full;
    UINT n = std::min(size, full);
    std::memcpy(static_cast<void*>(header), &m->header, n);
    return n;
}

UINT GetEnhMetaFileDescriptionW(HENHMETAFILE metafile, UINT size, LPWSTR description)
{
    auto m = Metafile(metafile);
    // GDI_ERROR marks a bad handle, which keeps 0 free to mean that the metafile has no
    // description.
    if (!m)
        return GDI_ERROR;
    std::u16string text = Description(*m);
    if (!description)
        return UINT(text.size());
    // Truncates to the caller's size, counted in UTF-16 units, and adds no terminator of its own.
    UINT n = std::min<UINT>(size, UINT(text.size()));
    std::memcpy(description, text.data(), size_t(n) * 2);
    return n;
}

UINT GetEnhMetaFileDescriptionA(HENHMETAFILE metafile, UINT size, LPSTR description)
{
    auto m = Metafile(metafile);
    if (!m)
        return GDI_ERROR;
    std::u16string text = Description(*m);
    // Each NUL-separated part converts on its own, so the separators stay.
    QByteArray out = QString::fromUtf16(text.data(), qsizetype(text.size())).toUtf8();
    // Sizes here are UTF-8 bytes, so the count can differ from what the wide function answers for
    // the same metafile.
    if (!description)
        return UINT(out.size());
    UINT n = std::min<UINT>(size, UINT(out.size()));
    std::memcpy(description, out.constData(), n);
    return n;
}

BOOL EnumEnhMetaFile(HDC dc, HENHMETAFILE metafile, ENHMFENUMPROC proc, LPVOID data, const RECT* rect)
{
    auto m = Metafile(metafile);
    // The rectangle is needed only with a DC; without one the records are just handed to the
    // callback.
    if (!m || !proc || (dc && !rect))
        return FALSE;
    // At least one slot even if the header says 0, because slot 0 holds the metafile's own handle.
    UINT handles = std::max<UINT>(1, m->header.nHandles);
    std::vector<HGDIOBJ> table(handles, nullptr);
    table[0] = metafile;
    BOOL completed = TRUE;
    {
        // Created before the first record so that a callback passing this table to
        // PlayEnhMetaFileRecord reaches this player through Active. The block destroys it, and
        // thereby restores a fitted DC, before the table's objects are deleted.
        EmfPlayer player(dc, dc ? &m->header : nullptr, rect, table.data(), handles);
        // m holds a shared reference, so the bytes stay valid even if the callback deletes the
        // metafile handle.
        m->ForEachRecord([&](size_t offset, size_t) {
            auto* record = reinterpret_cast<const ENHMETARECORD*>(m->bytes.data() + offset);
            if (!proc(dc, reinterpret_cast<HANDLETABLE*>(table.data()), record, int(handles), reinterpret_cast<LPARAM>(data))) {
                completed = FALSE;
                return false;
            }
            return true;
        });
    }
    // Objects that the records created and left behind are deleted here. Slot 0 is skipped because
    // it is the caller's metafile.
    for (UINT i = 1; i < handles; ++i)
        if (table[i])
            DeleteObject(table[i]);
    return completed;
}

BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect)
{
    auto m = Metafile(metafile);
    if (!m || !rect || !LookupDC(dc))
        return FALSE;
    UINT handles = std::max<UINT>(1, m->header.nHandles);
    std::vector<HGDIOBJ> table(handles, nullptr);
    {
        // The inner block ends the player first, so the DC has its earlier objects back before the
        // loop below deletes those still in the table.
        EmfPlayer player(dc, &m->header, rect, table.data(), handles);
        m->ForEachRecord([&](size_t offset, size_t size) {
            player.Play(m->bytes.data() + offset, size);
            return true;
        });
    }
    for (UINT i = 1; i < handles; ++i)
        if (table[i])
            DeleteObject(table[i]);
    return TRUE;
}

BOOL PlayEnhMetaFileRecord(HDC dc, LPHANDLETABLE table, const ENHMETARECORD* record, UINT handles)
{
    // Eight bytes are the type and size fields that each record starts with.
    if (!record || !table || record->nSize < 8)
        return FALSE;
    // During an enumeration the running player is reused, because it carries the fit to the
    // rectangle and the mapping built up by earlier records. The player made below has neither and
    // acts on the DC directly.
    if (EmfPlayer* active = EmfPlayer::Active(table)) {
        active->Play(reinterpret_cast<const uint8_t*>(record), record->nSize);
        return TRUE;
    }
    EmfPlayer direct(dc, nullptr, nullptr, table->objectHandle, handles);
    direct.Play(reinterpret_cast<const uint8_t*>(record), record->nSize);
    return TRUE;
}
