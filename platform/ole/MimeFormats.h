// Private to the platform layer: our clipboard formats as MIME data, for the
// desktop's clipboard and drag and drop.
//
// Between our programs every format travels as itself, under a private MIME
// type. Other programs also get the usual types: text as
// text/plain;charset=utf-8, CF_HDROP as text/uri-list (and, with the copy or
// cut flag, x-special/gnome-copied-files), CF_DIB as image/png and image/bmp.
// What other programs offer comes back as CF_UNICODETEXT/CF_TEXT, CF_HDROP
// (local files only) and CF_DIB.
#pragma once

#include "ole/DesktopClipboard.h"

#include <QMimeData>
#include <QStringList>

namespace lum::ole {

// The private MIME type of a format, and the format of one (0 when it is not ours).
QString PrivateMimeType(UINT format);
UINT FormatOfPrivateMimeType(const QString& mime);

// MIME data that offers `formats` and fetches their bytes only when a reader
// asks (so a format rendered on demand is rendered only then).
class FormatMimeData : public QMimeData {
    Q_OBJECT
public:
    FormatMimeData(std::vector<UINT> formats, FormatFetcher fetch);
    QStringList formats() const override;
    bool hasFormat(const QString& mime) const override;

protected:
    QVariant retrieveData(const QString& mime, QMetaType type) const override;

private:
    bool Has(UINT format) const;
    std::vector<UINT> m_formats;
    FormatFetcher m_fetch;
};

// The formats that MIME data from anywhere can be had in, ours first.
std::vector<UINT> FormatsOfMime(const QMimeData& mime);
// One format's bytes made from MIME data.
std::optional<FormatBytes> FormatDataOfMime(const QMimeData& mime, UINT format);

// DIB (a BITMAPINFO and its bits) to and from a picture.
QImage ImageOfDib(const FormatBytes& dib);
FormatBytes DibOfImage(const QImage& image);

} // namespace lum::ole
