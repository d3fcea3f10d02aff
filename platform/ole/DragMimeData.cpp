/*
 * Carries drag data between OLE and Qt in both directions. One way, an IDataObject is presented as
 * QMimeData: bytes are fetched on request, and virtual files are written to a temporary folder
 * when text/uri-list is first asked for. The folder and its URI list are then kept, so repeated
 * requests name the same files. The other way, QMimeData is wrapped as a read-only IDataObject
 * that converts through FormatsOfMime and FormatDataOfMime, and gives no data once Qt has
 * destroyed the source.
 */
#include "ole/DragMimeData.h"

#include "kernel.h"
#include "shell.h"

#include "ole/ComObject.h"
#include "ole/FormatEnumerator.h"

#include <QPointer>
#include <QUrl>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace lum::ole {
namespace {

// An object may list one format several times, say for different media; the first occurrence sets
// its place.
std::vector<UINT> FormatNumbers(IDataObject* data)
{
    std::vector<UINT> formats;
    for (const FORMATETC& format : FormatsOfDataObject(data))
        if (std::find(formats.begin(), formats.end(), format.cfFormat) == formats.end())
            formats.push_back(format.cfFormat);
    return formats;
}

// No result and an empty result differ: nullopt means nothing was rendered, an empty vector means
// a block of zero bytes. The block is ours to free once copied.
std::optional<FormatBytes> Fetch(IDataObject* data, UINT format, LONG index = -1)
{
    HGLOBAL block = RenderToGlobal(data, FORMATETC { CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, index, TYMED_HGLOBAL | TYMED_ISTREAM });
    if (!block)
        return std::nullopt;
    FormatBytes bytes(GlobalSize(block));
    if (!bytes.empty()) {
        memcpy(bytes.data(), GlobalLock(block), bytes.size());
        GlobalUnlock(block);
    }
    GlobalFree(block);
    return bytes;
}

// A name from a descriptor that stays a plain name in our folder.
std::string SafeName(const char* name, size_t index)
{
    // The length is capped, so a name without a terminating zero is not read past MAX_PATH.
    std::string text(name, strnlen(name, MAX_PATH));
    const size_t slash = text.find_last_of("/\\");
    if (slash != std::string::npos)
        text = text.substr(slash + 1);
    // "docs\a.txt" has become "a.txt" by now, while "docs/" leaves nothing and at index 0 turns
    // into "file 1".
    if (text.empty() || text == "." || text == "..")
        text = "file " + std::to_string(index + 1);
    return text;
}

class MimeDataObject final : public ReadOnlyDataObject {
public:
    explicit MimeDataObject(const QMimeData* mime)
        : m_mime(mime)
    {
    }
    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (!format || !medium)
            return E_INVALIDARG;
        if (!(format->tymed & (TYMED_HGLOBAL | TYMED_ISTREAM)))
            return DV_E_TYMED;
        if (!m_mime)
            return OLE_E_NOTRUNNING; // the drop is over
        const std::optional<FormatBytes> bytes = FormatDataOfMime(*m_mime, format->cfFormat);
        if (!bytes)
            return DV_E_FORMATETC;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes->size());
        if (!block)
            return E_OUTOFMEMORY;
        if (!bytes->empty()) {
            memcpy(GlobalLock(block), bytes->data(), bytes->size());
            GlobalUnlock(block);
        }
        return MediumOfBlock(block, format->tymed, medium);
    }
    HRESULT QueryGetData(FORMATETC* format) override
    {
        if (!format)
            return E_INVALIDARG;
        const std::vector<UINT> formats = m_mime ? FormatsOfMime(*m_mime) : std::vector<UINT> {};
        return std::find(formats.begin(), formats.end(), format->cfFormat) != formats.end() ? S_OK : DV_E_FORMATETC;
    }
    std::vector<FORMATETC> Formats() override
    {
        std::vector<FORMATETC> list;
        if (m_mime)
            for (UINT format : FormatsOfMime(*m_mime))
                list.push_back(FORMATETC { CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL });
        return list;
    }

private:
    // Not owned. QPointer turns null when Qt deletes the object, which is what the checks in the
    // methods rely on.
    QPointer<const QMimeData> m_mime; // Qt's, valid while the drag lasts
};

const QString kUriList = QStringLiteral("text/uri-list");

} // namespace

// The fetcher captures the bare pointer; the reference taken in the body keeps it valid until the
// destructor.
DragMimeData::DragMimeData(IDataObject* data)
    : FormatMimeData(FormatNumbers(data), [data](UINT format) { return Fetch(data, format); })
    , m_data(data)
{
    m_data->AddRef();
}

DragMimeData::~DragMimeData()
{
    m_data->Release();
    // The rendered files stay: the program that took the drop may still be
    // copying them. They live in the temporary folder.
}

bool DragMimeData::HasVirtualFiles() const
{
    const std::vector<UINT> formats = FormatNumbers(m_data);
    auto has = [&](UINT f) { return std::find(formats.begin(), formats.end(), f) != formats.end(); };
    // With CF_HDROP present there are real paths already, and the base class makes the URIs from
    // them.
    return !has(CF_HDROP) && has(RegisterClipboardFormat(CFSTR_FILEDESCRIPTOR)) && has(RegisterClipboardFormat(CFSTR_FILECONTENTS));
}

QStringList DragMimeData::formats() const
{
    QStringList types = FormatMimeData::formats();
    if (HasVirtualFiles())
        types << kUriList;
    return types;
}

bool DragMimeData::hasFormat(const QString& mime) const { return formats().contains(mime); }

QVariant DragMimeData::retrieveData(const QString& mime, QMetaType type) const
{
    if (mime == kUriList && HasVirtualFiles())
        return RenderVirtualFiles();
    return FormatMimeData::retrieveData(mime, type);
}

QByteArray DragMimeData::RenderVirtualFiles() const
{
    // A set folder marks rendering as done, even if no file succeeded. Failures before it is set
    // let a later request try again.
    if (!m_folder.empty())
        return m_rendered;
    const std::optional<FormatBytes> group = Fetch(m_data, RegisterClipboardFormat(CFSTR_FILEDESCRIPTOR));
    if (!group || group->size() < sizeof(UINT))
        return {};
    UINT count = 0;
    memcpy(&count, group->data(), sizeof count);
    // The stated count is cut to the descriptors that really fit: a claim of 5 with room for 2
    // gives 2.
    count = std::min<UINT>(count, UINT((group->size() - sizeof(UINT)) / sizeof(FILEDESCRIPTOR)));
    char temp[MAX_PATH];
    if (!GetTempPath(MAX_PATH, temp))
        return {};
    std::string pattern = std::string(temp) + "drag-XXXXXX";
    // mkdtemp replaces the X characters in place and creates the folder for its owner alone.
    if (!mkdtemp(pattern.data()))
        return {};
    m_folder = pattern;
    const UINT contents = RegisterClipboardFormat(CFSTR_FILECONTENTS);
    QByteArray uris;
    for (UINT i = 0; i < count; ++i) {
        FILEDESCRIPTOR descriptor;
        memcpy(&descriptor, group->data() + sizeof(UINT) + i * sizeof(FILEDESCRIPTOR), sizeof descriptor);
        // Contents are matched to descriptors by index, so a skipped file must not shift the
        // numbers of those after it.
        const std::optional<FormatBytes> bytes = Fetch(m_data, contents, LONG(i));
        if (!bytes)
            continue; // a file that cannot be rendered is left out
        const std::string path = m_folder + "/" + SafeName(descriptor.cFileName, i);
        // O_EXCL refuses an existing name: of two descriptors with the same name, the first is
        // kept and the second left out.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            continue;
        // A short write counts as failure, so the list does not name a truncated file.
        const bool written = bytes->empty() || ::write(fd, bytes->data(), bytes->size()) == ssize_t(bytes->size());
        ::close(fd);
        if (written)
            uris += QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded() + "\r\n";
        else
            ::unlink(path.c_str());
    }
    m_rendered = uris;
    return uris;
}

IDataObject* NewMimeDataObject(const QMimeData* mime) { return new MimeDataObject(mime); }

} // namespace lum::ole
