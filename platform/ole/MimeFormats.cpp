/*
 * Translates between clipboard format numbers and MIME types, and between the bytes behind them.
 * FormatMimeData offers a set of formats to Qt: each gets a private type that carries its bytes
 * unchanged, and text, files and images also get standard types, converted when retrieved through
 * the fetcher. In the other direction FormatsOfMime lists the numbers that MIME data can supply
 * and FormatDataOfMime produces the bytes for one of them. Both prefer the private types, so data
 * passed between our programs skips the conversions.
 */
#include "ole/MimeFormats.h"

#include "shell/DropFiles.h"
#include "user_clipboard.h"
#include "user/SharedAtoms.h"

#include <QBuffer>
#include <QImage>
#include <QSysInfo>
#include <QUrl>

#include <cstring>

namespace lum::ole {
namespace {

const QString kPrefix = QStringLiteral("application/x-lumarchive-cf-");
const QString kNamedPrefix = QStringLiteral("application/x-lumarchive-cf-name-");
const QString kTextUtf8 = QStringLiteral("text/plain;charset=utf-8");
const QString kText = QStringLiteral("text/plain");
const QString kUriListMime = QStringLiteral("text/uri-list");
const QString kCopiedFiles = QStringLiteral("x-special/gnome-copied-files");
const QString kPng = QStringLiteral("image/png");
const QString kBmp = QStringLiteral("image/bmp");

constexpr DWORD kDropEffectMove = 2;

// Registered by name, so its number is looked up at run time and cannot be a case label in
// FormatDataOfMime.
UINT PreferredDropEffectFormat() { return RegisterClipboardFormat("Preferred DropEffect"); }

QByteArray ToByteArray(const FormatBytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

FormatBytes ToBytes(const QByteArray& bytes) { return FormatBytes(bytes.begin(), bytes.end()); }

// Text up to its terminating zero, whichever of the two text formats is there.
std::optional<QString> TextOf(const FormatFetcher& fetch, bool haveUnicode)
{
    if (haveUnicode) {
        const std::optional<FormatBytes> bytes = fetch(CF_UNICODETEXT);
        if (!bytes)
            return std::nullopt;
        const auto* wide = reinterpret_cast<const char16_t*>(bytes->data());
        qsizetype length = 0;
        // Counted in 16-bit units and bounded by the block, so text without a terminating zero
        // ends with the data; an odd last byte is ignored.
        while (size_t(length) < bytes->size() / 2 && wide[length])
            ++length;
        return QString::fromUtf16(wide, length);
    }
    const std::optional<FormatBytes> bytes = fetch(CF_TEXT);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes->data()),
                             qsizetype(strnlen(reinterpret_cast<const char*>(bytes->data()), bytes->size())));
}

// A local path as a "file:" URI, byte for byte: a name that is not UTF-8
// keeps its own bytes (percent-encoded), where a URL made from text would put
// U+FFFD in their place and so name a file that does not exist.
QByteArray FileUriOf(const std::string& path)
{
    return "file://" + QByteArray::fromStdString(path).toPercentEncoding("/-._~!$&'()*+,;=:@");
}

// The local path a "file:" URI names, byte for byte (its percent-escapes
// decoded into the very bytes of the name, UTF-8 or not); nothing for a URI
// of another scheme or another host, or one whose path holds a zero byte.
std::optional<std::string> LocalPathOfUri(QByteArray uri)
{
    // Also drops the "\r" that is left when a URI list is split at "\n".
    uri = uri.trimmed();
    if (uri.size() < 5 || qstrnicmp(uri.constData(), "file:", 5) != 0)
        return std::nullopt;
    QByteArray rest = uri.mid(5);
    // Fragment and query are cut before decoding, so an escaped "%23" or "%3F" remains part of the
    // name.
    if (const qsizetype end = rest.indexOf('#'); end >= 0)
        rest.truncate(end);
    if (const qsizetype end = rest.indexOf('?'); end >= 0)
        rest.truncate(end);
    if (rest.startsWith("//")) {
        const qsizetype slash = rest.indexOf('/', 2);
        if (slash < 0)
            return std::nullopt;
        const QByteArray host = QByteArray::fromPercentEncoding(rest.mid(2, slash - 2)).toLower();
        if (!host.isEmpty() && host != "localhost" && host != QSysInfo::machineHostName().toUtf8().toLower())
            return std::nullopt;
        rest = rest.mid(slash);
    }
    if (!rest.startsWith('/'))
        return std::nullopt;
    const QByteArray path = QByteArray::fromPercentEncoding(rest);
    // A zero byte, from "%00" for example, would end the name early in calls that take C strings.
    if (path.contains('\0'))
        return std::nullopt;
    return path.toStdString();
}

std::vector<std::string> PathsOfDropFiles(const FormatBytes& bytes)
{
    return lum::shell::ReadDropFiles(bytes.data(), bytes.size());
}

QByteArray EncodeImage(const QImage& image, const char* format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

FormatBytes TerminatedUtf16(const QString& text)
{
    // The extra unit stays zero as the terminator: "ab" takes (2 + 1) * 2 = 6 bytes.
    FormatBytes out((size_t(text.size()) + 1) * 2, 0);
    memcpy(out.data(), text.utf16(), size_t(text.size()) * 2);
    return out;
}

FormatBytes TerminatedUtf8(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    FormatBytes out(size_t(utf8.size()) + 1, 0);
    memcpy(out.data(), utf8.constData(), size_t(utf8.size()));
    return out;
}

// Takes over the block: it is freed here, and the caller must not use it again.
FormatBytes BlockBytes(HGLOBAL block)
{
    FormatBytes bytes(GlobalSize(block));
    if (!bytes.empty()) {
        memcpy(bytes.data(), GlobalLock(block), bytes.size());
        GlobalUnlock(block);
    }
    GlobalFree(block);
    return bytes;
}

QImage ImageOfMime(const QMimeData& mime)
{
    // Encoded types are tried in this order; one that fails to decode gives way to the next, and
    // Qt's own image object is the last resort.
    for (const char* type : { "image/png", "image/bmp", "image/jpeg", "image/tiff", "image/gif" }) {
        if (mime.hasFormat(QString::fromLatin1(type))) {
            QImage image = QImage::fromData(mime.data(QString::fromLatin1(type)));
            if (!image.isNull())
                return image;
        }
    }
    if (mime.hasImage())
        return qvariant_cast<QImage>(mime.imageData());
    return {};
}

// Looks at type names without decoding, which keeps listing formats cheap. Whether an image can
// really be made shows when ImageOfMime is called.
bool HasImage(const QMimeData& mime)
{
    for (const QString& type : mime.formats())
        if (type.startsWith(QLatin1String("image/")))
            return true;
    return mime.hasImage();
}

// The local files of a URI list or of the copied-files list, read from their
// bytes (not through QUrl, which turns a name that is not UTF-8 into another).
std::vector<std::string> LocalPaths(const QMimeData& mime)
{
    std::vector<std::string> paths;
    auto take = [&](const QList<QByteArray>& lines, qsizetype first) {
        for (qsizetype i = first; i < lines.size(); ++i) {
            if (lines[i].startsWith('#'))
                continue; // a comment of the URI list
            // Lines that name no local file, such as web addresses or blank lines, are passed
            // over.
            if (std::optional<std::string> path = LocalPathOfUri(lines[i]))
                paths.push_back(std::move(*path));
        }
    };
    if (mime.hasFormat(kUriListMime))
        take(mime.data(kUriListMime).split('\n'), 0);
    if (paths.empty() && mime.hasFormat(kCopiedFiles))
        take(mime.data(kCopiedFiles).split('\n'), 1);
    return paths;
}

} // namespace

QString PrivateMimeType(UINT format)
{
    // Numbers from 0xC000 up are given out at registration, so the name is what identifies such a
    // format to another program. CF_HDROP, number 15, becomes "application/x-lumarchive-cf-15".
    if (format >= 0xC000) {
        const std::string name = lum::user::SharedAtomName(format);
        if (!name.empty())
            return kNamedPrefix + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(name)));
    }
    return kPrefix + QString::number(format);
}

UINT FormatOfPrivateMimeType(const QString& mime)
{
    // The named prefix begins with the plain one, so it must be tested first; otherwise "name-..."
    // would be parsed as a number and fail.
    if (mime.startsWith(kNamedPrefix)) {
        const QString name = QUrl::fromPercentEncoding(mime.mid(kNamedPrefix.size()).toLatin1());
        return name.isEmpty() ? 0 : RegisterClipboardFormat(name.toUtf8().constData());
    }
    if (mime.startsWith(kPrefix)) {
        bool ok = false;
        const uint format = mime.mid(kPrefix.size()).toUInt(&ok);
        // Numbers in the registered range are refused, since they mean something only together
        // with their name. Zero stands for no format.
        return ok && format > 0 && format < 0xC000 ? format : 0;
    }
    return 0;
}

QImage ImageOfDib(const FormatBytes& dib)
{
    if (dib.size() < sizeof(BITMAPINFOHEADER))
        return {};
    BITMAPINFOHEADER header;
    memcpy(&header, dib.data(), sizeof header);
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > dib.size())
        return {};
    // A file header in front makes the block a BMP file that Qt's reader checks.
    size_t colors = header.biClrUsed;
    // Zero colours used means a full palette at 8 bits or fewer: 256 entries for an 8-bit image.
    if (!colors && header.biBitCount <= 8)
        colors = size_t(1) << header.biBitCount;
    // File header, info header and palette come before the pixels: 14 + 40 + 1024 = 1078 for an
    // 8-bit image with a full palette, 14 + 40 = 54 for a plain 32-bit one.
    size_t offset = 14 + header.biSize + colors * 4;
    // With the 40-byte header three 4-byte colour masks follow it, giving 66 for a 32-bit image.
    // Longer headers hold the masks inside themselves.
    if (header.biSize == 40 && header.biCompression == BI_BITFIELDS)
        offset += 12;
    // The pixel offset must not lie beyond the file being built, and a palette has at most 256
    // entries.
    if (offset > 14 + dib.size() || colors > 256)
        return {};
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    const DWORD fileSize = DWORD(14 + dib.size());
    const DWORD bitsOffset = DWORD(offset);
    memcpy(file.data() + 2, &fileSize, 4);
    memcpy(file.data() + 10, &bitsOffset, 4);
    file.append(reinterpret_cast<const char*>(dib.data()), qsizetype(dib.size()));
    return QImage::fromData(file, "BMP");
}

FormatBytes DibOfImage(const QImage& source)
{
    if (source.isNull())
        return {};
    // Four bytes per pixel need no palette and no row padding, so a row is exactly width * 4
    // bytes.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    BITMAPINFOHEADER header;
    header.biWidth = image.width();
    header.biHeight = image.height(); // bottom-up
    header.biBitCount = 32;
    header.biSizeImage = DWORD(image.width()) * 4 * DWORD(image.height());
    FormatBytes dib(sizeof header + header.biSizeImage);
    memcpy(dib.data(), &header, sizeof header);
    BYTE* bits = dib.data() + sizeof header;
    const size_t stride = size_t(image.width()) * 4;
    // The rows are reversed because a positive height means the bottom row comes first. For a 3 x
    // 2 image the stride is 12, so row 0 goes to offset 12 and row 1 to offset 0.
    for (int y = 0; y < image.height(); ++y)
        memcpy(bits + size_t(image.height() - 1 - y) * stride, image.constScanLine(y), stride);
    return dib;
}

FormatMimeData::FormatMimeData(std::vector<UINT> formats, FormatFetcher fetch)
    : m_formats(std::move(formats))
    , m_fetch(std::move(fetch))
{
}

bool FormatMimeData::Has(UINT format) const
{
    return std::find(m_formats.begin(), m_formats.end(), format) != m_formats.end();
}

// Private types come first, in the order of the formats; a list with just CF_UNICODETEXT (13)
// gives "application/x-lumarchive-cf-13" and then the two text types. Types added here need a
// matching branch in retrieveData.
QStringList FormatMimeData::formats() const
{
    QStringList types;
    for (UINT format : m_formats)
        types.push_back(PrivateMimeType(format));
    if (Has(CF_UNICODETEXT) || Has(CF_TEXT))
        types << kTextUtf8 << kText;
    if (Has(CF_HDROP))
        types << kUriListMime << kCopiedFiles;
    if (Has(CF_DIB))
        types << kPng << kBmp;
    return types;
}

bool FormatMimeData::hasFormat(const QString& mime) const { return formats().contains(mime); }

// The type is resolved in order: private, text, files, image. The fetcher is called on each
// request, and a failed fetch or conversion gives an invalid QVariant.
QVariant FormatMimeData::retrieveData(const QString& mime, QMetaType) const
{
    if (const UINT format = FormatOfPrivateMimeType(mime); format && Has(format)) {
        const std::optional<FormatBytes> bytes = m_fetch(format);
        return bytes ? QVariant(ToByteArray(*bytes)) : QVariant();
    }
    if (mime == kTextUtf8 || mime == kText) {
        // Unicode text is preferred when listed, otherwise CF_TEXT is read as UTF-8. Either way
        // the result is UTF-8 without a terminating zero.
        const std::optional<QString> text = TextOf(m_fetch, Has(CF_UNICODETEXT));
        return text ? QVariant(text->toUtf8()) : QVariant();
    }
    if ((mime == kUriListMime || mime == kCopiedFiles) && Has(CF_HDROP)) {
        const std::optional<FormatBytes> bytes = m_fetch(CF_HDROP);
        if (!bytes)
            return {};
        QByteArray out;
        if (mime == kCopiedFiles) {
            // Copying is assumed unless a complete drop effect value has the move bit set: 2 or 3
            // gives "cut", 1 gives "copy".
            bool cut = false;
            if (const UINT effectFormat = PreferredDropEffectFormat(); effectFormat && Has(effectFormat)) {
                const std::optional<FormatBytes> effect = m_fetch(effectFormat);
                DWORD value = 0;
                if (effect && effect->size() >= sizeof value)
                    memcpy(&value, effect->data(), sizeof value);
                cut = value & kDropEffectMove;
            }
            out = cut ? "cut" : "copy";
            // This list puts the line break before each URI and so has none at the end, while the
            // URI list below closes each line with "\r\n".
            for (const std::string& path : PathsOfDropFiles(*bytes))
                out += '\n' + FileUriOf(path);
        } else {
            for (const std::string& path : PathsOfDropFiles(*bytes))
                out += FileUriOf(path) + "\r\n";
        }
        return out;
    }
    if ((mime == kPng || mime == kBmp) && Has(CF_DIB)) {
        const std::optional<FormatBytes> bytes = m_fetch(CF_DIB);
        if (!bytes)
            return {};
        const QImage image = ImageOfDib(*bytes);
        return image.isNull() ? QVariant() : QVariant(EncodeImage(image, mime == kPng ? "PNG" : "BMP"));
    }
    return {};
}

std::vector<UINT> FormatsOfMime(const QMimeData& mime)
{
    std::vector<UINT> formats;
    auto add = [&](UINT format) {
        // Drops zero, the answer for a type that is not private, as well as repeats.
        if (format && std::find(formats.begin(), formats.end(), format) == formats.end())
            formats.push_back(format);
    };
    const QStringList types = mime.formats();
    for (const QString& type : types)
        add(FormatOfPrivateMimeType(type));
    if (!formats.empty())
        return formats; // one of our programs: its formats as they were set
    // Web links alone do not make a file drop: at least one entry must resolve to a local path.
    if (!LocalPaths(mime).empty()) {
        add(CF_HDROP);
        if (mime.hasFormat(kCopiedFiles))
            add(PreferredDropEffectFormat());
    }
    if (HasImage(mime))
        add(CF_DIB);
    if (mime.hasText()) {
        add(CF_UNICODETEXT);
        add(CF_TEXT);
    }
    return formats;
}

std::optional<FormatBytes> FormatDataOfMime(const QMimeData& mime, UINT format)
{
    const QString privateType = PrivateMimeType(format);
    // Private bytes go out as they are, with no terminator added. The branches below build the
    // standard formats from Qt's types.
    if (mime.hasFormat(privateType))
        return ToBytes(mime.data(privateType));
    switch (format) {
    case CF_UNICODETEXT:
    case CF_TEXT:
        if (!mime.hasText())
            return std::nullopt;
        return format == CF_TEXT ? TerminatedUtf8(mime.text()) : TerminatedUtf16(mime.text());
    case CF_HDROP: {
        const std::vector<std::string> paths = LocalPaths(mime);
        if (paths.empty())
            return std::nullopt;
        HGLOBAL block = lum::shell::MakeDropFiles(paths);
        if (!block)
            return std::nullopt;
        return BlockBytes(block);
    }
    case CF_DIB: {
        const QImage image = ImageOfMime(mime);
        if (image.isNull())
            return std::nullopt;
        return DibOfImage(image);
    }
    default:
        break;
    }
    if (format == PreferredDropEffectFormat() && mime.hasFormat(kCopiedFiles)) {
        // Anything but a leading "cut" counts as copying, so the value is 2 for a move and 1 for a
        // copy, the reverse of the choice in retrieveData.
        const DWORD effect = mime.data(kCopiedFiles).startsWith("cut") ? kDropEffectMove : 1;
        FormatBytes bytes(sizeof effect);
        memcpy(bytes.data(), &effect, sizeof effect);
        return bytes;
    }
    return std::nullopt;
}

} // namespace lum::ole
