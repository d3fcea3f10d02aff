// The view scene: the photos the browser hands over, one at a time at a large
// size, with a strip of all of them beside it. The user steps through them
// (buttons, keys, the strip), zooms, turns, trims and adjusts the photo on
// show, undoes every change, saves over the file or under a new name,
// deletes the photo, and goes back to the browser.
//
// Stepping shows a quick preview (at most 320 x 320: a camera photo's embedded
// thumbnail, else a reduced decode; made here, unless the loader made it
// ahead while the user looked at the photo before) at once; the loader
// decodes the full picture (of a JPEG, as large as the view shows it) and the
// window shows it when it arrives, if it is still the photo on show. The
// render manager's threads (the strip's thumbnails) yield meanwhile.
//
// A photo that does not decode shows a notice with its name, never the
// picture or facts of the photo before; it can be deleted or stepped past, and
// nothing edits or saves it.
//
// A save never writes into the photo's file: the new picture goes to a
// temporary file beside it, which replaces the file only once it is whole. A
// save that fails keeps the user on the photo with its changes.
//
// User-interface thread, but for the loader (ViewerImageLoader.h).
#pragma once

#include "appframe/SceneInterface.h"
#include "appframe/SceneWnd.h"
#include "browserview/UIImageViewWnd.h"
#include "browserview/UISingleSelectWnd.h"
#include "browserview/ViewerToolRow.h"
#include "browserview/ViewerImageLoader.h"

#include "adjust/ImageOperationList.h"
#include "env/PathFunctions.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class DataCacheManager;
class TImage;
class WrapCore;
class WrapCoreFinder;
class WrapCoreList;

class LumarcSceneViewer : public SceneWnd {
public:
    // AskSaveChanges answers.
    enum SaveAnswer { Saved = 1, Cancelled = 2, NothingSaved = 7 };
    static constexpr int kZoomMinimum = 10;
    static constexpr int kZoomMaximum = 400;
    static constexpr int kPreviewSide = ViewerImageLoader::kPreviewSide;
    static constexpr int kToolPanelHeight = 62;
    // The narrowest strip column; wider where the strip's cells need it.
    static constexpr int kStripWidth = 110;
    static constexpr DWORD kRenderYieldMs = 500;

    LumarcSceneViewer();
    ~LumarcSceneViewer() override;

    // The photos of every entry into the scene, when they do not come from
    // the value bag's current list (which is read again at each entry).
    void SetItems(std::shared_ptr<WrapCoreList> items) { m_givenItems = std::move(items); }

    BOOL CanLeaveGroup() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // Shows the photo at the index (wrapped around the list); 0 without photos.
    int GoTo(int index);
    int AskSaveChanges(BOOL saveNow, BOOL saveAs);
    // Writes the photo with the recorded changes to `target` (which may be
    // the source): by the Exif orientation alone for a change of nothing but
    // turns where the file allows it, else decoded, changed and encoded.
    BOOL SaveTo(const std::string& source, const std::string& target);

    int GetCurrentIndex() const { return m_current; }
    // How many times a photo was put on show (each step, each reload).
    int GetShowCount() const { return m_showing; }
    int GetZoomMinimum() const { return m_zoomMin; }
    int GetZoomMaximum() const { return m_zoomMax; }
    const TImage* GetFullImage() const { return m_full.get(); }
    const TImage* GetPreviewImage() const { return m_preview.get(); }
    bool IsModified() const { return m_operations.IsModified(); }
    // The photo on show did not decode: the view shows the notice.
    bool IsCannotShow() const { return m_cannotShow; }
    UIImageViewWnd& GetView() { return m_view; }
    UISingleSelectWnd& GetStrip() { return m_strip; }
    // The tool button of a command (a menu button: of any command of its menu).
    CWnd* GetToolButton(UINT command) const { return m_tools.ButtonOf(command); }
    ViewerImageLoader* GetLoader() const { return m_loader.get(); }
    WrapCoreList* GetItems() const { return m_items.get(); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg LRESULT OnImageLoaded(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStripPick(WPARAM wParam, LPARAM lParam);
    afx_msg void OnUpdateCommand(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()

private:
    WrapCore* CurrentItem() const;
    bool CurrentIsImageFile() const;
    // What a step shows at once: a preview (the loader decodes the full
    // picture), the full picture made ahead for this view, or nothing yet
    // (the full picture being made ahead comes as the loader's would; its
    // camera's thumbnail, when it has one, is shown meanwhile).
    enum class Shown { Preview, Full, Coming };
    Shown ShowPreview(WrapCore* item);
    // What a step shows of a photo until its full picture comes, when none
    // was made ahead (`coming`: it is being made, the step does not wait):
    // null when nothing serves, `leftToLoader` set when a quick decode was
    // refused for its cost (the loader's picture, or failure, follows).
    std::unique_ptr<TImage> FirstPicture(WrapCore* item, bool coming, bool* leftToLoader);
    void ShowAsPreview(std::unique_ptr<TImage> preview);
    // Zoomed in past the size the full picture was decoded at for the fitted
    // view: the photo is decoded at its own size, once, to stay sharp.
    void AskSharperPicture();
    // The photo's full picture on show, from the loader or made ahead.
    // `scaled`: the picture smoothed for the fitted view by the loader.
    void ShowFull(std::unique_ptr<TImage> full, std::unique_ptr<ViewScaledPicture> scaled = {});
    void ShowCannotShow();
    // The photo on show and those of the strip's cells in sight whose files
    // another program replaced (size or time changed) make new thumbnails:
    // the strip would otherwise show the pictures before for good.
    void ForgetReplacedFiles(WrapCore* shown);
    // Takes the photos whose files are gone out of the list and the strip;
    // answers the index of the photo at `index`, or of the first one still
    // there beyond it in `direction` (-1 when none is left).
    int LeaveOutVanishedPhotos(int index, int direction);
    // Takes the photo out of the list and the strip.
    void LeaveOut(WrapCore* item);
    void ResetZoomLimits();
    void ZoomIn();
    void ZoomOut();
    void Rotate(int turns);
    // The arrow, space, return and backspace keys step through the items;
    // TRUE when the key was taken.
    BOOL OnKeyDown(const MSG* msg);
    // The key's repeat came while the program was behind: the same key waits
    // again in the queue.
    static bool IsRepeatFallenBehind(const MSG* msg);
    // -1 for a key that shows the previous photo, 1 for one that shows the
    // next, 0 for any other key.
    static int StepOfKey(WPARAM key);
    // The stepping keys' quick taps waiting in the queue, taken from it: the
    // steps they add up to.
    static int TakeQueuedTaps();
    // The same of the mouse's presses on Back and Next waiting in the queue.
    int TakeQueuedClicks();
    // A command of the menu bar or the tool buttons.
    BOOL OnToolButton(WPARAM wParam, LPARAM lParam);
    void OnAdjust(UINT command);
    void OnTrim();
    void OnRevert();
    void OnToggleInfo();
    void ShowInfoMenuText();
    void EditInDecoration();
    void DeleteCurrent();
    void UpdateButtons();
    BOOL IsCommandEnabled(UINT command) const;
    // The view's own command for one it shares with other scenes.
    static UINT OwnCommand(UINT command);
    // Asks the loader for the full picture of the photo on show.
    void QueueCurrent();
    // Holds the render manager's threads (the strip's thumbnails) while the
    // full picture is awaited, at most kRenderYieldMs.
    void YieldRendering(DataCacheManager* manager);
    void EndYieldRendering();
    std::string AskSaveAsName(const std::string& source);
    void LayoutChildren(int width, int height);

    std::shared_ptr<WrapCoreList> m_givenItems;
    std::shared_ptr<WrapCoreList> m_items; // of the entry on show
    int m_current { -1 };
    int m_direction { 1 }; // of the last step: 1 on to the next photo, -1 back
    // Counts the photos put on show; the loader's pictures carry the count
    // they were asked for, so that one asked for a photo shown before (at
    // this index too, after a delete or a save) is never taken for this one.
    int m_showing { 0 };
    // The photo on show was asked for at its own size (zoomed in past the
    // size it was decoded at for the fitted view).
    bool m_sharperAsked { false };
    bool m_cannotShow { false };
    // The photo's file as it was when put on show (none when it could not be
    // looked at): the changes are made again on the file at the save, and
    // only on it.
    std::optional<FileVersion> m_sourceVersion;
    lum::adjust::ImageOperationList m_operations;
    std::unique_ptr<TImage> m_full;
    std::unique_ptr<TImage> m_preview;
    int m_realWidth { 0 };
    int m_realHeight { 0 };
    int m_zoomMax { kZoomMaximum };
    int m_zoomMin { kZoomMinimum };
    BOOL m_info { TRUE };
    std::unique_ptr<ViewerImageLoader> m_loader;
    // Whose threads yield while the full picture is awaited (none: nobody's).
    DataCacheManager* m_yieldingManager { nullptr };
    UIImageViewWnd m_view;
    UISingleSelectWnd m_strip;
    ViewerToolRow m_tools;
    // Over the items when they are online-album photos: makes their
    // thumbnails for the strip as they arrive.
    std::unique_ptr<WrapCoreFinder> m_onlineFinder;
};

// The controller of the view scene (VIEWER / VIEW).
class ViewerSceneInterface : public SceneInterface {
public:
    SceneWnd* Create(CWnd** parent) override;
};
