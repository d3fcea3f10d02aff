// The items of image files: a photo in a folder listing (WrapCoreForImage),
// the same inside a folder item's preview, a file that may not be an image and
// is then shown by its desktop icon, and the import review's file, which also
// remembers where it was copied from.
#pragma once

#include "render/WrapCore.h"
#include "env/PathFunctions.h"

#include <atomic>
#include <memory>
#include <string>

class WrapCoreForImage : public WrapCore {
public:
    static constexpr int kThumbnailBox = 72;

    // The finders of folders, keywords and photo folders pass disk-cache flag
    // 1; a folder re-read and a drop from an online album pass 0.
    WrapCoreForImage(const char* path, HWND owner, DataCacheManager* manager, BOOL diskCache);

    int GetItemType() const override { return ItemType::Image; }
    // The Exif date (read once, while no date text is set); zero without one.
    FILETIME GetPhotoDate() override;
    // Decodes the file reduced for the box and resizes it, fitted, to 24 bits;
    // a file that cannot be decoded gets the desktop's icon for its type (as
    // WrapCoreForFileIcon draws it) in its place, and a file that is gone (a
    // library's photo another program moved or deleted) a plate that says so.
    BOOL CreateThumbnail() override;
    // Nothing is cached for a file that is gone: the plate is not its picture.
    BOOL SaveThumbnailCache() override;
    // The decode of CreateThumbnail, made ahead unless a valid cache file
    // will serve; taken only while the file's size and time are those it was
    // made from.
    bool CanPrepareThumbnail() const override { return true; }
    void PrepareThumbnail() override;
    // The file read into the system's file cache; only its first bytes when
    // its embedded thumbnail serves, which is then made here.
    bool ReadAheadThumbnail() override;
    // The same at the cell size of SetCellSize; tells the owner window only.
    void MakeSecondImage() override;
    TImage* GetFullImage(ItemProgressProc progress = nullptr, void* context = nullptr) override;

    // The box the thumbnail is fitted into (72 x 72; the print grids set theirs).
    void SetThumbnailBox(int width, int height);
    SIZE GetThumbnailBox() const { return m_box; }

protected:
    // The decoded thumbnail alone; FALSE when the file cannot be decoded.
    BOOL DecodeThumbnail();
    // The thumbnail of a file shown by its icon: the desktop's icon for its
    // type (told by its name alone, or by its content too), drawn at 48 x 48
    // centred on white.
    BOOL DrawFileIcon(bool byName);
    // The thumbnail of a file that is not there: a grey plate with the words
    // that say so, the size of the box.
    BOOL DrawMissingPlate();

private:
    // A file (no folder, FIFO or device) is at the path.
    bool IsExistingFile() const;
    // The thumbnail is the plate of a file that is gone.
    std::atomic<bool> m_showsMissing { false };
    // The picture made ahead when it was made of the file as it is now.
    std::shared_ptr<const TImage> TakePrepared() EXCLUDES(m_lock);
    // What PrepareThumbnail and ReadAheadThumbnail both check first: nothing
    // is to be made ahead of a thumbnail that is there, tried, made ahead
    // already or read from a valid cache file.
    bool NeedsMadeAhead() const EXCLUDES(m_lock);

    SIZE m_box { kThumbnailBox, kThumbnailBox }; // set before the item is shared
    struct Prepared {
        std::shared_ptr<const TImage> picture;
        SIZE box {};
        FileVersion version; // of the file it was made of
    };
    Prepared m_prepared GUARDED_BY(m_lock);
};

class WrapCoreForFolderPreview : public WrapCoreForImage {
public:
    using WrapCoreForImage::WrapCoreForImage;
    int GetItemType() const override { return ItemType::FolderPreview; }
};

// A file shown by its picture when it is an image the codecs know, else by the
// desktop's icon for its type, drawn at 48 x 48 centred on white, and then of
// the type of such files.
class WrapCoreForFileIcon : public WrapCoreForImage {
public:
    WrapCoreForFileIcon(const char* path, HWND owner, DataCacheManager* manager, BOOL diskCache);

    int GetItemType() const override { return m_type.load(); }
    BOOL CreateThumbnail() override;

    // The icon's side for a box: a whole number of 16 pixels, 48 above 32.
    static int IconSize(SIZE box);

protected:
    std::atomic<int> m_type;
};

class WrapCoreForImportFile : public WrapCoreForFileIcon {
public:
    WrapCoreForImportFile(const char* path, HWND owner, DataCacheManager* manager, BOOL diskCache);

    // Fixed at construction: the icon does not change what the review shows.
    int GetItemType() const override { return m_fixedType; }
    // The full path of the file this one was copied from; empty for devices.
    void SetSourceFolder(const char* path) { m_sourceFolder = path ? path : ""; }
    const char* GetSourceFolder() const { return m_sourceFolder.c_str(); }

private:
    const int m_fixedType;
    std::string m_sourceFolder; // user-interface thread
};
