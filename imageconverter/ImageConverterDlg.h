// Converts the photos chosen in the browser into new files in one folder: in
// one of five formats, optionally under new names built from a pattern and
// optionally resized by a percentage or into a box. It asks before a file is
// overwritten (also when two photos of the run would get one name), shows the
// run in ImageConverterProgressDlg while ImageConverter does the work, and
// keeps every choice under "Settings\ImageConverter" after a run that went
// through. A cancelled or refused run keeps the dialog open and stores
// nothing. Photos that could not be converted are named to the user; when
// none was converted the dialog stays open and stores nothing.
//
// Everything runs on the user-interface thread: during a run the progress
// callback serves the waiting messages, and this dialog sits off the screen.
#pragma once

#include "afxcmn.h"
#include "uikit/UIComboBox.h"
#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"
#include "uikit/UIGroupBox.h"

#include <string>
#include <vector>

class ImageConverter;
class ImageConverterProgressDlg;
class WrapCoreList;

class ImageConverterDlg : public UIDialog {
public:
    static constexpr const char* kSettingsKey = "Settings\\ImageConverter";
    static constexpr int kFolderHistory = 10; // entries in the destination list
    static constexpr int kFoldersKept = 9;    // of them, stored after a run
    static constexpr const char* kTiffCompressionSetting = "TIFFCompressMode";
    static constexpr const char* kOldTiffCompressionSetting = "TIFFCompressionMode";

    // The folder picker of the Browse button: the browser's folder dialog,
    // which sits above this library, lends it at start-up. TRUE with a
    // chosen folder; without a picker the button is disabled.
    using FolderPicker = BOOL (*)(CWnd* owner, std::string& folder);
    static void SetFolderPicker(FolderPicker picker);

    enum NamePartKind { TypedText = 0, SourceName = 1, Number2 = 2, Number3 = 3, Number4 = 4 };
    struct NamePattern {
        bool front { false };
        int frontKind { 1 };
        std::string frontText;
        bool back { false };
        int backKind { 4 };
        std::string backText;
    };

    explicit ImageConverterDlg(CWnd* parent = nullptr);
    ~ImageConverterDlg() override;

    // Before DoModal; the list stays the caller's.
    void SetSourceItems(WrapCoreList* items) { m_items = items; }
    // The folder of the last run that went through, with a final '/'.
    const std::string& GetDestFolder() const { return m_destFolder; }
    // The progress of the running conversion; null outside a run.
    ImageConverterProgressDlg* GetProgressDialog() const { return m_progress; }

    // ".jpg", ".bmp", ".png", ".tif", ".gif" by the format list's index; null
    // for any other.
    static const char* FormatExtension(int format);
    // The base name a photo gets from the pattern: the front part, then the
    // back part; the source's own name when both are off or empty. `number` is
    // the photo's zero-based place in the list.
    static std::string NewBaseName(const NamePattern& pattern, const char* sourcePath, int number);
    // Whether the text typed as the destination may name one: an absolute
    // path, not ending in "." and without "./" in it.
    static bool IsPlausibleFolderText(const std::string& text);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Called with each progress report of a run before the waiting messages
    // are served.
    virtual void OnConversionProgress(int percent, int index);

    afx_msg void OnControlChanged();
    afx_msg void OnNumberChanged(UINT id);
    afx_msg void OnDestinationEdited();
    afx_msg void OnDestinationChosen();
    afx_msg void OnBrowse();
    afx_msg void OnFormatOptions();
    DECLARE_MESSAGE_MAP()

private:
    void ReadSettings();
    void WriteSettings();
    void FillDestinations();
    // The destination list's entry of exactly that folder; -1 for none.
    int FindDestination(const std::string& folder) const;
    void FillLists();
    void UpdateControls();
    NamePattern PatternFromControls() const;
    std::string DestinationText() const;
    bool RunConversion();
    bool RefuseUnfitTypedName();
    // False, having named them to the user, when some of the destinations
    // are photos of the batch.
    bool TellSourcesInTheWay(const std::vector<std::string>& planned);
    // Names the photos of the run (by their index among `sources`) that got no new file.
    // `cause`: why they could not be written, when the user can mend it (0: not told).
    void TellNotConverted(const std::vector<std::string>& sources, const std::vector<int>& indices,
                          const std::vector<int>& damaged, DWORD cause);
    static int ConvertProgress(int percent, int index, int count, void* self);

    WrapCoreList* m_items { nullptr };
    std::string m_destFolder;
    ImageConverterProgressDlg* m_progress { nullptr };
    const ImageConverter* m_converter { nullptr }; // of the run in progress
    int m_jpegQuality { 7 };
    int m_tiffCompression { 1 };
    bool m_adjustingNumber { false };

    CSpinButtonCtrl m_spins[3]; // percentage, box width, box height
    UIComboBox m_destination;
    UIComboBox m_format;
    UIComboBox m_frontKind;
    UIComboBox m_backKind;
    UIGroupBox m_namesGroup;
    UIGroupBox m_sizeGroup;
    UIFlatButton m_browse;
    UIFlatButton m_options;
    UIFlatButton m_ok;
    UIFlatButton m_cancel;
};
