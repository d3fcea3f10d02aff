// SHGetFileInfo: names and attributes from the namespace, type names from the
// shared MIME database, icons from the desktop's icon theme (drawn plainly
// when the machine has no theme), and one system image list per icon size.
#include "shell.h"
#include "checked_mutex.h"
#include "comctl.h"
#include "gdi.h"
#include "kernel.h"
#include "user.h"

#include "ole/GuiThread.h"
#include "shell/Namespace.h"

#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>

#include <cstring>
#include <map>
#include <memory>
#include <sys/stat.h>

using lum::shell::Item;
using lum::shell::Location;

namespace {

// Answers what an item is called, what type it has and which icon stands for it. SHGetFileInfo
// hands its input to Describe, which fills a Described with text, attributes and icon names but
// draws nothing. IconImage then turns those names into a picture, from the theme or drawn by hand,
// and MakeIcon turns the picture into an HICON. Icons asked for by index go into one shared image
// list per size, guarded with its name maps by a single lock.
struct SystemImageLists {
    lum::Mutex lock;
    HIMAGELIST lists[2] GUARDED_BY(lock) { nullptr, nullptr }; // small, large
    // One map per size, because the same icon can sit at a different index in the small and the
    // large list.
    std::map<std::string, int> indexes[2] GUARDED_BY(lock); // icon name to index
};

// C++ initialises a function's static once even when threads race, so every caller gets the same
// object. It is never deleted, so no destructor at exit takes the lists away from a control.
SystemImageLists& ImageLists()
{
    static SystemImageLists* lists = new SystemImageLists; // handed out to controls for the process's life
    return *lists;
}

// A plain folder or page when the icon theme has nothing.
QImage PlainIcon(bool folder, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Shapes are laid out on a 16-unit grid and scaled: at size 32 the factor is 2. The half-unit
    // edges let a one-unit outline cover whole pixels.
    const qreal s = size / 16.0;
    painter.scale(s, s);
    painter.setPen(QColor(90, 90, 90));
    if (folder) {
        painter.setBrush(QColor(240, 200, 80));
        painter.drawRect(QRectF(1.5, 4.5, 13, 9));
        painter.drawRect(QRectF(1.5, 2.5, 5, 2));
    } else {
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(3.5, 1.5, 9, 13));
    }
    return image;
}

QImage ThemeIcon(const QString& iconName, const QString& fallbackName, bool folder, int size)
{
    QIcon icon = QIcon::fromTheme(iconName);
    if (icon.isNull())
        icon = QIcon::fromTheme(fallbackName);
    if (!icon.isNull()) {
        // QIcon may give a smaller pixmap than asked for, so the result is scaled afterwards. The
        // aspect ratio is kept: a 16x8 picture asked for at 32 comes out as 32x16, not square.
        const QImage image = icon.pixmap(size, size).toImage();
        if (!image.isNull())
            return image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
    }
    return PlainIcon(folder, size);
}

// Theme icons are pixmaps, which Qt makes only on the GUI thread.
QImage IconImage(const QString& iconName, const QString& fallbackName, bool folder, int size)
{
    if (!lum::ole::HaveGuiApplication())
        return PlainIcon(folder, size);
    // The lambda holds its own copy of the shared pointer, so the image it writes to lives at
    // least as long as the lambda does.
    auto image = std::make_shared<QImage>();
    if (!lum::ole::RunOnGuiThread([=] { *image = ThemeIcon(iconName, fallbackName, folder, size); }) || image->isNull())
        return PlainIcon(folder, size);
    return *image;
}

// The caller owns the returned icon.
HICON MakeIcon(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    std::vector<uint32_t> colour(size_t(image.width()) * size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
        memcpy(colour.data() + size_t(y) * size_t(image.width()), image.constScanLine(y), size_t(image.width()) * 4);
    // The mask is all zeros: the colour's alpha decides what shows.
    std::vector<BYTE> mask(size_t((image.width() + 15) / 16 * 2) * size_t(image.height()), 0);
    // Mask rows are padded to whole 16-bit words: 16 pixels take 2 bytes, while 17 give (17 + 15)
    // / 16 * 2 = 4.
    HBITMAP colourBitmap = CreateBitmap(image.width(), image.height(), 1, 32, colour.data());
    HBITMAP maskBitmap = CreateBitmap(image.width(), image.height(), 1, 1, mask.data());
    ICONINFO info;
    info.hbmColor = colourBitmap;
    info.hbmMask = maskBitmap;
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(colourBitmap);
    DeleteObject(maskBitmap);
    return icon;
}

// While `found` is false the other fields mean nothing to SHGetFileInfo, which returns 0.
struct Described {
    bool found { false };
    bool folder { false };
    std::string path; // empty for virtual items
    std::string displayName;
    ULONG attributes { 0 };
    QString iconName;
    QString fallbackIcon;
    QString typeName;
};

Described Describe(LPCSTR pathOrList, DWORD fileAttributes, UINT flags)
{
    Described d;
    QMimeDatabase mimes;
    if (flags & SHGFI_USEFILEATTRIBUTES) {
        // The caller's name and attributes: the file is not touched.
        const std::string name = pathOrList ? pathOrList : "";
        d.found = true;
        d.folder = fileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        d.path = name;
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so "a.txt" stays whole;
        // "/x/b.txt" gives "b.txt".
        d.displayName = name.substr(name.rfind('/') + 1);
        const QMimeType type = d.folder ? mimes.mimeTypeForName("inode/directory")
                                        : mimes.mimeTypeForFile(QString::fromStdString(name), QMimeDatabase::MatchExtension);
        d.typeName = type.comment();
        d.iconName = type.iconName();
        d.fallbackIcon = type.genericIconName();
        return d;
    }
    // `owned` is set only for a list made here from a path. A list passed with SHGFI_PIDL belongs
    // to the caller and must not be freed.
    LPITEMIDLIST owned = nullptr;
    LPCITEMIDLIST list = nullptr;
    if (flags & SHGFI_PIDL) {
        list = reinterpret_cast<LPCITEMIDLIST>(pathOrList);
    } else {
        owned = ILCreateFromPath(pathOrList);
        list = owned;
    }
    if (!list)
        return d;
    // The name and attributes are read relative to the containing folder, so that is resolved as
    // well. ILRemoveLastID cuts in place, hence the clone.
    LPITEMIDLIST parent = ILClone(list);
    ILRemoveLastID(parent);
    const std::optional<Location> where = lum::shell::Resolve(lum::shell::DesktopLocation(), parent);
    const std::optional<Location> target = lum::shell::Resolve(lum::shell::DesktopLocation(), list);
    // A size of 2 is the terminator alone: the empty list, which means the desktop and has no last
    // item to read.
    const bool isDesktop = ILGetSize(list) == 2;
    const std::optional<Item> item = isDesktop ? std::nullopt : lum::shell::ReadItem(ILFindLastID(list));
    ILFree(parent);
    if (where && target && (item || isDesktop)) {
        d.found = true;
        if (isDesktop) {
            d.displayName = "Desktop";
            d.attributes = SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM;
            d.iconName = "user-desktop";
        } else {
            d.displayName = lum::shell::DisplayName(*where, *item);
            d.attributes = lum::shell::AttributesOf(*where, *item);
            // An icon name chosen here wins, since the MIME type's icon is used further down only
            // if the name is still empty.
            if (item->kind == lum::shell::ItemKind::Computer)
                d.iconName = "computer";
            else if (item->kind == lum::shell::ItemKind::Network)
                d.iconName = "network-workgroup";
            else if (d.attributes & SFGAO_REMOVABLE)
                d.iconName = "drive-removable-media";
        }
        d.folder = d.attributes & SFGAO_FOLDER;
        if (target->kind == Location::Path || target->kind == Location::Desktop)
            d.path = target->path;
        struct stat st {};
        const bool exists = !d.path.empty() && ::stat(d.path.c_str(), &st) == 0;
        // A virtual folder has no path to check, so it counts as found without one. Anything else,
        // the desktop included, must exist on disk.
        if (!isDesktop && item->kind != lum::shell::ItemKind::Entry && target->kind != Location::Path)
            d.found = true; // virtual folders
        else if (!exists)
            d.found = false;
        const QMimeType type = d.folder ? mimes.mimeTypeForName("inode/directory") : mimes.mimeTypeForFile(QString::fromStdString(d.path));
        d.typeName = d.path.empty() ? QStringLiteral("System Folder") : type.comment();
        if (d.iconName.isEmpty())
            d.iconName = type.iconName();
        d.fallbackIcon = d.folder ? QStringLiteral("folder") : type.genericIconName();
    }
    ILFree(owned);
    return d;
}

// Cuts at a UTF-8 character boundary: "aé" is 3 bytes, so with size 3 the length starts at 2,
// lands inside the "é" and steps back to 1, leaving "a". `size` must be at least 1, or size - 1
// wraps.
void CopyText(const std::string& text, char* out, size_t size)
{
    size_t length = std::min(text.size(), size - 1);
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    memcpy(out, text.data(), length);
    out[length] = '\0';
}

} // namespace

// Returns 0 for bad arguments or an item not found, the image list with SHGFI_SYSICONINDEX, and
// otherwise 1. `info` may be null, for instance when only the image list is wanted.
DWORD_PTR SHGetFileInfo(LPCSTR path, DWORD fileAttributes, SHFILEINFO* info, UINT infoSize, UINT flags)
{
    if (!path || (info && infoSize < sizeof(SHFILEINFO)))
        return 0;
    const Described d = Describe(path, fileAttributes, flags);
    if (!d.found)
        return 0;
    const bool small = flags & SHGFI_SMALLICON;
    const int iconSize = small ? 16 : 32;
    const QString iconName = (flags & SHGFI_OPENICON) && d.folder ? QStringLiteral("folder-open") : d.iconName;
    if (info) {
        if (flags & SHGFI_DISPLAYNAME)
            CopyText(d.displayName, info->szDisplayName, sizeof info->szDisplayName);
        if (flags & SHGFI_TYPENAME)
            CopyText(d.typeName.toStdString(), info->szTypeName, sizeof info->szTypeName);
        // With SHGFI_ATTR_SPECIFIED dwAttributes is also input: the caller sets the bits it asks
        // about, and only those can come back.
        if (flags & SHGFI_ATTRIBUTES)
            info->dwAttributes = (flags & SHGFI_ATTR_SPECIFIED) ? info->dwAttributes & d.attributes : d.attributes;
        if (flags & SHGFI_ICON)
            info->hIcon = MakeIcon(IconImage(iconName, d.fallbackIcon, d.folder, iconSize));
    }
    if (flags & SHGFI_SYSICONINDEX) {
        SystemImageLists& lists = ImageLists();
        // Held from the lookup to the insertion, so two threads cannot add the same icon twice.
        lum::MutexLock guard(lists.lock);
        HIMAGELIST& list = lists.lists[small ? 0 : 1];
        if (!list)
            list = ImageList_Create(iconSize, iconSize, ILC_COLOR32 | ILC_MASK, 16, 16);
        // The key names everything besides size that decides the picture. The folder mark matters
        // when the theme has neither name, since the plain folder and the plain page differ.
        const std::string key = iconName.toStdString() + "|" + d.fallbackIcon.toStdString() + (d.folder ? "|d" : "|f");
        auto& indexes = lists.indexes[small ? 0 : 1];
        auto found = indexes.find(key);
        if (found == indexes.end()) {
            HICON icon = MakeIcon(IconImage(iconName, d.fallbackIcon, d.folder, iconSize));
            found = indexes.emplace(key, ImageList_AddIcon(list, icon)).first;
            // The image list keeps its own copy of the picture, so the temporary icon is
            // destroyed.
            DestroyIcon(icon);
        }
        if (info)
            info->iIcon = found->second;
        return reinterpret_cast<DWORD_PTR>(list);
    }
    return 1;
}
