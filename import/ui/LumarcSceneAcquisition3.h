// Step 2 of the import wizard: the review of the photos just imported. The
// strip of their thumbnails on the left, the photo large on the right, the
// buttons to step through them, delete one, turn, trim, adjust and undo, save
// the changes into the photo or under another name, and finish the import.
//
// A loader thread decodes the photo to show while a quick preview stands in
// for it; only the photo still current when the loader reaches it is decoded.
// The changes of the photo shown are image operations in a history that a
// save replays on the full-size photo (or, for turns alone, turns the file).
//
// User-interface thread only, but for the loader (its pending list is guarded
// by a checked lock).
#pragma once

#include "import/ui/ImportSceneWnd.h"

#include "adjust/ImageOperationList.h"
#include "env/CondVar.h"
#include "env/Mutex.h"

#include "duzo_image.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class UIImageViewWnd;
class UILayoutPanel;
class UIMenuButton;
class UISingleSelectWnd;
class WrapCore;
class WrapCoreList;

class LumarcSceneAcquisition3 : public ImportSceneWnd {
public:
    // What QueryKeepChanges answers.
    static constexpr int kSaved = 1;
    static constexpr int kCancelled = 2;
    static constexpr int kNotSaved = 7;

    LumarcSceneAcquisition3();
    ~LumarcSceneAcquisition3() override;

    BOOL CanLeaveGroup() override;

    int ShowImage(int index);
    void UpdateButtons();
    int DeleteCurrent(int index);
    void OpenInDecor();
    void ToggleInfo();
    void SetZoomLimits();
    BOOL IsImageModified() const;
    BOOL Rotate(int turns);
    void Trim();
    void Adjust(UINT command);
    void RevertImage();
    int QueryKeepChanges(BOOL save, BOOL saveAs);

    // The save dialog's choice of a target path: FALSE when cancelled. Tests
    // answer in place of the dialog.
    using SavePathChooser = std::function<BOOL(CWnd* owner, const std::string& suggested, std::string& path)>;
    static void SetSavePathChooser(SavePathChooser chooser);

    int GetCurrentIndex() const { return m_current; }
    WrapCoreList* GetItems() const { return m_items.get(); }
    UIImageViewWnd* GetView() const { return m_view.get(); }
    UISingleSelectWnd* GetStrip() const { return m_strip.get(); }
    const TImage* GetDecodedImage() const { return m_decoded.get(); }
    bool HasPreview() const { return m_preview != nullptr; }
    // The photo on show does not decode: the view says so, and nothing
    // changes, zooms or saves it.
    bool IsCannotShow() const { return m_cannotShow; }
    const lum::adjust::ImageOperationList& GetHistory() const { return m_history; }
    int GetFullWidth() const { return m_fullWidth; }
    int GetFullHeight() const { return m_fullHeight; }
    // How many photos the loader decoded in this window's life.
    int GetDecodeCount() const { return m_decodes.load(); }
    LabelledButton* GetPreviousButton() const { return m_previous.get(); }
    LabelledButton* GetNextPhotoButton() const { return m_nextPhoto.get(); }
    LabelledButton* GetDeleteButton() const { return m_delete.get(); }
    LabelledButton* GetUndoButton() const { return m_undo.get(); }
    LabelledButton* GetTrimButton() const { return m_trim.get(); }
    UIMenuButton* GetSaveButton() const { return m_save.get(); }
    UIMenuButton* GetRotateButton() const { return m_rotate.get(); }
    BOOL PreTranslateMessage(MSG* message) override;

protected:
    // The review is the import's last step: its header says so, as the
    // steps before it do, rather than naming the browser.
    void ShowHeader() override;
    std::unique_ptr<UISplitterWnd> MakeSplitter() override;
    void CreatePanes() override;
    void AddPanes(UISplitterWnd& splitter) override;
    void DestroyPanes() override;
    // Back asks first; next and top end the import.
    void OnBack() override;
    void OnNext() override;
    void OnTop() override;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg LRESULT OnImageLoaded(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnItemPicked(WPARAM, LPARAM);
    afx_msg LRESULT OnWizardStep(WPARAM step, LPARAM);
    afx_msg void OnImportOptions();
    afx_msg void OnCommandRange(UINT id);
    afx_msg void OnUpdateCommand(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()

private:
    // One photo the loader is asked for: its place and path when asked, and
    // the showing it belongs to.
    struct Request {
        int index;
        std::string path;
        unsigned serial;
    };
    // What the loader hands back in WM_IMAGE_LOADED's wParam.
    struct Loaded {
        std::unique_ptr<TImage> image;
        unsigned serial;
    };

    void LayoutToolPanels();
    // Shows the photo at `zoom` percent rather than fitted to the view.
    void ZoomTo(int zoom);
    // Asks whether to go back, losing the shown photo's unsaved changes.
    bool ConfirmBack();
    void StartLoader();
    void StopLoader();
    void LoaderThread();
    void Queue(int index);
    static std::unique_ptr<TImage> DecodeForView(const std::string& path);
    WrapCore* CurrentItem() const;
    bool CurrentIsImage() const;
    void ShowDecoded();
    void ClearView();
    void Leave(int step);
    std::string FilterText(UINT command, TImage* image, const RECT& rect);

    std::unique_ptr<UILayoutPanel> m_leftPanel;
    std::unique_ptr<UILayoutPanel> m_rightPanel;
    std::unique_ptr<LabelledButton> m_previous;
    std::unique_ptr<LabelledButton> m_nextPhoto;
    std::unique_ptr<LabelledMenuButton> m_save;
    std::unique_ptr<LabelledButton> m_delete;
    std::unique_ptr<LabelledButton> m_undo;
    std::unique_ptr<LabelledMenuButton> m_rotate;
    std::unique_ptr<LabelledButton> m_trim;
    std::unique_ptr<UISingleSelectWnd> m_strip;
    std::unique_ptr<UIImageViewWnd> m_view;

    // A share of the bag's list: the next scene may clear the bag while this
    // window still shows them.
    std::shared_ptr<WrapCoreList> m_items;
    int m_current { 0 };
    lum::adjust::ImageOperationList m_history;
    std::unique_ptr<TImage> m_decoded;
    std::unique_ptr<TImage> m_preview;
    bool m_cannotShow { false };
    int m_fullWidth { 0 };
    int m_fullHeight { 0 };
    int m_zoomMaximum { 400 };
    int m_zoomMinimum { 10 };
    BYTE m_info { 1 };
    std::string m_currentFolder;
    unsigned m_serial { 0 };
    std::atomic<int> m_decodes { 0 };

    std::thread m_loader;
    lum::Mutex m_lock;
    lum::CondVar m_wake;
    std::vector<Request> m_pending GUARDED_BY(m_lock);
    bool m_stop GUARDED_BY(m_lock) { false };
    std::atomic<int> m_loaderCurrent { -1 };
    std::atomic<unsigned> m_loaderSerial { 0 };
    HWND m_notify { nullptr };
};
