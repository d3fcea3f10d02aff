// Private to the platform layer: a data object offered to the desktop during
// a drag. Besides its own formats (MimeFormats.h), virtual files
// ("FileGroupDescriptor" with "FileContents" by index) become real files for
// other programs: asked for text/uri-list, each file's contents are rendered
// then, and only then, into a private temporary folder.
#pragma once

#include "ole.h"
#include "ole/MimeFormats.h"

#include <string>

namespace lum::ole {

class DragMimeData final : public FormatMimeData {
public:
    // Holds a reference to the object while it lives.
    explicit DragMimeData(IDataObject* data);
    ~DragMimeData() override;
    QStringList formats() const override;
    bool hasFormat(const QString& mime) const override;

protected:
    QVariant retrieveData(const QString& mime, QMetaType type) const override;

private:
    bool HasVirtualFiles() const;
    QByteArray RenderVirtualFiles() const;

    IDataObject* m_data;
    mutable std::string m_folder; // where virtual files were rendered, once they were
    mutable QByteArray m_rendered;
};

// A data object over MIME data from a drop (ours or another program's):
// formats as FormatsOfMime lists them, data made when asked for.
IDataObject* NewMimeDataObject(const QMimeData* mime);

} // namespace lum::ole
