// The interface through which the browse scene drives its current list view
// (the thumbnail list or the calendar view) without knowing which one it is,
// the item movers that animate the views' cells toward their layout places,
// and the white back buffer the two views share (only one is shown at a time).
//
// User-interface thread only.
#pragma once

#include "render/RenderCell.h"
#include "wintypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TImage;
class WrapCore;
class WrapCoreFinder;
class WrapCoreList;
class WrapCoreListFactory;

// Four-character codes stored so that their bytes spell the code first
// character first.
constexpr DWORD MakeFourCC(const char (&code)[5])
{
    return static_cast<DWORD>(static_cast<BYTE>(code[0])) | static_cast<DWORD>(static_cast<BYTE>(code[1])) << 8
        | static_cast<DWORD>(static_cast<BYTE>(code[2])) << 16 | static_cast<DWORD>(static_cast<BYTE>(code[3])) << 24;
}

// Moves a cell's rectangle one step toward its target per tick; the answer
// is nonzero when `current` moved.
class MoveStrategy : public CellMover {
public:
    virtual DWORD Tag() const = 0;
};

// Jumps to the target at once.
class MoveStrategyNone final : public MoveStrategy {
public:
    static constexpr DWORD kTag = MakeFourCC("NONE");
    DWORD Tag() const override { return kTag; }
    int Step(const RECT& target, RECT& current) override;
};

// Glides: each edge covers a quarter of its remaining distance per step, and
// at least one pixel, until it arrives.
class MoveStrategyNorm final : public MoveStrategy {
public:
    static constexpr DWORD kTag = MakeFourCC("NORM");
    DWORD Tag() const override { return kTag; }
    int Step(const RECT& target, RECT& current) override;
};

class PhotoListView {
public:
    static constexpr DWORD kThumbnailListKind = MakeFourCC("BRO ");
    static constexpr DWORD kCalendarViewKind = MakeFourCC("CAL ");

    // The mover follows the global value "UI Object Move".
    PhotoListView();
    virtual ~PhotoListView();
    PhotoListView(const PhotoListView&) = delete;
    PhotoListView& operator=(const PhotoListView&) = delete;

    virtual DWORD ViewKind() const = 0;
    // The view takes the finder (the previous one is stopped and deleted) and
    // shows its location.
    virtual int SetWrapCoreFinder(WrapCoreFinder* finder) = 0;
    virtual WrapCoreFinder* GetFinder() const = 0;
    // Appends the path of each selected file that allows copying; FALSE when
    // the selection could not be read.
    virtual BOOL CollectSelectedPaths(std::vector<std::string>& paths);
    // Appends the path of every file of the view.
    virtual BOOL CollectAllPaths(std::vector<std::string>& paths);
    // The list operations append to `list` (which takes its own reference to
    // each item) and answer FALSE only for a null list. "Available" items are
    // online photos and items whose path exists; "files" leave containers out.
    virtual BOOL GetSelectedItems(WrapCoreList* list) = 0; // available, containers included
    virtual BOOL GetSelectedFiles(WrapCoreList* list) = 0; // available, no containers
    virtual BOOL GetSelectedAll(WrapCoreList* list) = 0;   // every selected item
    virtual BOOL GetAllItems(WrapCoreList* list) = 0;
    virtual BOOL GetAllFiles(WrapCoreList* list) = 0;      // available, no containers
    // Whether GetAllFiles would give at least one item, without reading
    // more of the view than it takes to find it.
    virtual bool HasAvailableFile();
    // Hands `visit` the selected items (those of GetSelectedAll, in its
    // order) until it answers false, and answers how many are selected: a
    // question about a large selection reads only as much of it as it needs.
    virtual int VisitSelection(const std::function<bool(WrapCore*)>& visit);
    // A number that changes whenever the selection does, or 0 when the view
    // does not keep one (then every notice may be a change).
    virtual unsigned long long SelectionStamp() const { return 0; }
    virtual BOOL Clear() = 0;
    virtual int Count() = 0;
    // Both tell the parent WM_ITEM_PICKED (selected, total).
    virtual BOOL SelectAll() = 0;
    virtual BOOL SelectNone() = 0;
    // Takes the mover from "UI Object Move" again; the views also drop the
    // cells of vanished files and, with `resetThumbnails`, make the others'
    // thumbnails again.
    virtual BOOL OnOptionsChanged(BOOL resetThumbnails);
    virtual int GetDisplayMode() = 0;
    // Answers the previous mode.
    virtual int SetDisplayMode(int mode) = 0;
    virtual BOOL CopyToClipboard(BOOL cut) = 0;

    MoveStrategy* GetMoveStrategy() const { return m_mover.get(); }
    // The factory of the lists the view fills for selections, drags and the
    // clipboard (one that makes its items ready, for the browser); none: plain lists.
    void SetHelper(std::unique_ptr<WrapCoreListFactory> factory);
    // A new empty list for a selection, a drag or the clipboard.
    std::unique_ptr<WrapCoreList> MakeList() const;

    // An online photo, or an item whose path names an existing file or folder.
    static bool IsAvailable(const WrapCore* item);
    static bool IsContainer(const WrapCore* item);

private:
    void ChooseMover();

    std::unique_ptr<MoveStrategy> m_mover;
    std::unique_ptr<WrapCoreListFactory> m_listFactory;
};

// Puts the items' paths on the clipboard as CF_HDROP with the preferred drop
// effect (move for a cut); the list is made ready first, before the clipboard
// is opened. FALSE, and an emptied clipboard, when nothing could be placed.
BOOL PlaceItemsOnClipboard(HWND owner, WrapCoreList& items, BOOL cut);

// The 24-bit back buffer of the photo lists, made once at the first
// preparation's size and whitened at every later one.
TImage& GetWhiteCanvasImage();
void PrepareWhiteCanvasImage(int width, int height);
