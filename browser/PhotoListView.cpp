/*
 * Holds what the photo list views have in common: stepping cell rectangles toward their places,
 * gathering file paths from a selection or from the whole view, a shared white canvas, and the
 * clipboard transfer. The base class builds on the list getters that a concrete view supplies: it
 * fills a WrapCoreList through them and then filters or counts the result. The mover is picked at
 * construction and again whenever the options change. The canvas is a single process-wide image,
 * so a view has to whiten it before drawing afresh.
 */
#include "browser/PhotoListView.h"

#include "appshared/GlobalValues.h"
#include "appshared/SceneManager.h"
#include "render/ShellDropBlocks.h"
#include "render/VLOleDataSourceForDelayRendering.h"
#include "render/WrapCoreList.h"

#include "afxfile.h"
#include "duzo_image.h"
#include "ole.h"
#include "user_clipboard.h"
#include "kernel.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kObjectMoveKey = "UI Object Move";

LONG GlideStep(LONG current, LONG target)
{
    // Plain division by four would give 0 for a distance of 1 to 3 and leave the edge short of its
    // target, so the last pixels go one at a time. A distance of 10 is covered in steps of 2, 2,
    // 1, 1, 1, 1, 1, 1.
    const LONG distance = target - current;
    if (std::abs(distance) >= 4)
        return distance / 4;
    return (distance > 0) - (distance < 0);
}

} // namespace

int MoveStrategyNone::Step(const RECT& target, RECT& current)
{
    if (std::memcmp(&current, &target, sizeof(RECT)) == 0)
        return 0;
    current = target;
    return 1;
}

int MoveStrategyNorm::Step(const RECT& target, RECT& current)
{
    const LONG left = GlideStep(current.left, target.left);
    const LONG right = GlideStep(current.right, target.right);
    const LONG top = GlideStep(current.top, target.top);
    const LONG bottom = GlideStep(current.bottom, target.bottom);
    // Absolute values keep opposite steps from cancelling: a cell shrinking by 2 on both sides
    // answers 4, not 0, and so still counts as moving.
    const int moved = std::abs(left) + std::abs(right) + std::abs(top) + std::abs(bottom);
    if (moved != 0) {
        current.left += left;
        current.right += right;
        current.top += top;
        current.bottom += bottom;
    }
    return moved;
}

PhotoListView::PhotoListView() { ChooseMover(); }

PhotoListView::~PhotoListView() = default;

// Replacing the mover destroys the previous one, so a pointer taken from GetMoveStrategy must not
// be kept across an options change. Without a scene manager cells jump.
void PhotoListView::ChooseMover()
{
    SceneManager* manager = GetSceneManager();
    if (manager && manager->GetValues().GetBool(kObjectMoveKey))
        m_mover = std::make_unique<MoveStrategyNorm>();
    else
        m_mover = std::make_unique<MoveStrategyNone>();
}

BOOL PhotoListView::OnOptionsChanged(BOOL)
{
    ChooseMover();
    return TRUE;
}

BOOL PhotoListView::CollectSelectedPaths(std::vector<std::string>& paths)
{
    std::unique_ptr<WrapCoreList> files = MakeList();
    if (!GetSelectedFiles(files.get()))
        return FALSE;
    // Items that forbid copying or have no path are skipped silently, so TRUE can come with
    // nothing appended.
    for (const WrapCoreRef& item : *files)
        if (item->IsCopyAllowed() && item->GetPath())
            paths.emplace_back(item->GetPath());
    return TRUE;
}

bool PhotoListView::HasAvailableFile()
{
    WrapCoreList files;
    return GetAllFiles(&files) && files.Count() > 0;
}

BOOL PhotoListView::CollectAllPaths(std::vector<std::string>& paths)
{
    std::unique_ptr<WrapCoreList> files = MakeList();
    if (!GetAllFiles(files.get()))
        return FALSE;
    for (const WrapCoreRef& item : *files)
        if (item->GetPath())
            paths.emplace_back(item->GetPath());
    return TRUE;
}

void PhotoListView::SetHelper(std::unique_ptr<WrapCoreListFactory> factory) { m_listFactory = std::move(factory); }

std::unique_ptr<WrapCoreList> PhotoListView::MakeList() const
{
    if (m_listFactory)
        return std::unique_ptr<WrapCoreList>(m_listFactory->Create());
    return std::make_unique<WrapCoreList>();
}

int PhotoListView::VisitSelection(const std::function<bool(WrapCore*)>& visit)
{
    // The list holds a reference to each item while the visits run; a visitor that keeps a pointer
    // longer needs its own reference. The count is of the whole selection, even when the visit
    // stops early.
    WrapCoreList selected;
    GetSelectedAll(&selected);
    for (const WrapCoreRef& item : selected)
        if (!visit(item.Get()))
            break;
    return selected.Count();
}

bool PhotoListView::IsAvailable(const WrapCore* item)
{
    if (!item)
        return false;
    if (item->GetItemType() == ItemType::OnlinePhoto)
        return true;
    return item->GetPath() && GetFileAttributes(item->GetPath()) != INVALID_FILE_ATTRIBUTES;
}

bool PhotoListView::IsContainer(const WrapCore* item)
{
    return item && (item->GetItemType() & ItemType::ContainerBit) != 0;
}

TImage& GetWhiteCanvasImage()
{
    // Made once and kept to the process's end: both views may still paint
    // from it while their windows go away at exit.
    static TImage* canvas = new TImage;
    return *canvas;
}

void PrepareWhiteCanvasImage(int width, int height)
{
    // Width and height matter only until the image exists; a later call with another size whitens
    // the image at its first size.
    TImage& canvas = GetWhiteCanvasImage();
    // Whitened once, below: not cleared to black first.
    if (!canvas.IsValid())
        canvas.CreateForOverwrite(width, height, DUZO_PF_24BIT);
    if (BYTE* bits = canvas.GetBits())
        std::memset(bits, 0xFF, canvas.GetSize());
}

BOOL PlaceItemsOnClipboard(HWND owner, WrapCoreList& items, BOOL cut)
{
    // Made ready before the clipboard is opened: a download behind a progress
    // dialog must not hold the clipboard from every other program meanwhile.
    const BOOL ready = items.EnsureReady(TRUE);
    // Failing here leaves the previous clipboard contents alone; past this point they are gone
    // even if nothing can be placed.
    if (!::OpenClipboard(owner))
        return FALSE;
    ::EmptyClipboard();
    BOOL placed = FALSE;
    if (ready && items.Count() > 0) {
        CSharedFile file(GMEM_MOVEABLE | GMEM_SHARE, 4096);
        if (WriteItemsAsHDrop(items, file)) {
            HGLOBAL drop = file.Detach();
            // Once SetClipboardData succeeds the system owns the memory, so each block is freed
            // here only when its call fails.
            if (SetClipboardData(CF_HDROP, drop)) {
                HGLOBAL effect = GlobalAlloc(GMEM_MOVEABLE, sizeof(DWORD));
                if (effect) {
                    *static_cast<DWORD*>(GlobalLock(effect)) = cut ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
                    GlobalUnlock(effect);
                    if (!SetClipboardData(RegisterClipboardFormat("Preferred DropEffect"), effect))
                        GlobalFree(effect);
                }
                // The paths alone count as success: without the effect block the files can still
                // be pasted, but a cut is no longer marked as a move.
                placed = TRUE;
            } else {
                GlobalFree(drop);
            }
        }
    }
    ::CloseClipboard();
    return placed;
}
