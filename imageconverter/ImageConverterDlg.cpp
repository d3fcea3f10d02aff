/*
 * Lets the user choose destination folder, format, new names and size for a batch of photos, then
 * converts them. The stored choices are loaded when the dialog opens, every change re-derives
 * which controls are enabled and what the sample name looks like, and OK plans one target path per
 * photo, asks about names already taken and hands the accepted photos to an ImageConverter. The
 * conversion runs inside the OK handler on the dialog's thread; its callback feeds the progress
 * window and serves waiting messages, which is how a Cancel gets heard. m_progress and m_converter
 * point at locals of that run and are reset to null before it returns. The choices are stored
 * after a run that made at least one file.
 */
#include "imageconverter/ImageConverterDlg.h"

#include "imageconverter/ConverterOptionDlgs.h"
#include "imageconverter/ImageConverter.h"
#include "imageconverter/ImageConverterProgressDlg.h"
#include "render/WrapCore.h"
#include "render/WrapCoreList.h"
#include "resources/browser_ids.h"
#include "resources/converter_ids.h"
#include "resources/resource.h"
#include "resources/uikit_dialogs_ids.h"
#include "uikit/UIInfoDlg.h"

#include "env/AppEnv.h"
#include "env/FolderFunctions.h"
#include "env/PathFunctions.h"
#include "env/RegKey.h"
#include "env/SaveFolders.h"
#include "env/TextFunctions.h"

#include "afxcmn.h"
#include "kernel.h"
#include "shell.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

#include <sys/stat.h>

namespace {

// The index is the selection in the format list, so this order must match the lines of
// IDS_IMAGE_FORMAT_NAMES. It is also what "ImageConvertFormat" stores, and the tests for formats 0
// and 3 below mean .jpg and .tif.
constexpr const char* kExtensions[] = { ".jpg", ".bmp", ".png", ".tif", ".gif" };

// One picker shared by all these dialogs, kept in a function-local static. It is null until
// SetFolderPicker is called, and OnInitDialog disables the browse button as long as it is.
ImageConverterDlg::FolderPicker& Picker()
{
    static ImageConverterDlg::FolderPicker picker = nullptr;
    return picker;
}

// One number the user can type: its edit field, the spin control beside it, the allowed range, and
// the setting that keeps it with the value used when nothing is stored.
struct NumberField {
    UINT edit;
    UINT spin;
    int lower;
    int upper;
    const char* setting;
    DWORD fallback;
};
// A row's index is also the index of its spin control in m_spins, so rows and that array must have
// the same length and order.
constexpr NumberField kNumbers[] = {
    { IDC_CONV_PERCENT, IDC_CONV_PERCENT_SPIN, 1, 1000, "ChangeSizePercent", 100 },
    { IDC_CONV_WIDTH, IDC_CONV_WIDTH_SPIN, 1, 4000, "ChangeSizeWidth", 640 },
    { IDC_CONV_HEIGHT, IDC_CONV_HEIGHT_SPIN, 1, 4000, "ChangeSizeHeight", 480 },
};

struct CheckSetting {
    UINT id;
    const char* setting;
};
// Check boxes stored as 0 or 1 under these names; a missing setting counts as unchecked.
constexpr CheckSetting kChecks[] = {
    { IDC_CONV_CHANGE_NAME, "ChangeName" },
    { IDC_CONV_FRONT, "ChangeNameFront" },
    { IDC_CONV_BACK, "ChangeNameBack" },
    { IDC_CONV_CHANGE_SIZE, "ChangeSize" },
};

// A single string resource holds all entries of a list, one per line. The position of a line
// becomes the list index the code tests, so translated texts must keep the order.
std::vector<std::string> StringLines(UINT id)
{
    CString text;
    text.LoadString(id);
    std::vector<std::string> lines;
    SplitString(text, '\n', lines);
    return lines;
}

// For the numbered kinds the value of the kind itself is the minimum width given to "%0*d": a kind
// of value 3 turns 12 into "012". A longer number is not cut, so width 2 turns 123 into "123". An
// unknown kind, such as the -1 of an empty selection, adds nothing.
std::string NamePart(int kind, const std::string& text, const char* sourcePath, int number)
{
    char digits[16];
    switch (kind) {
    case ImageConverterDlg::TypedText:
        return text;
    case ImageConverterDlg::SourceName:
        return GetFileBaseName(sourcePath);
    case ImageConverterDlg::Number2:
    case ImageConverterDlg::Number3:
    case ImageConverterDlg::Number4:
        std::snprintf(digits, sizeof digits, "%0*d", kind, number);
        return digits;
    default:
        return {};
    }
}

// Strips blanks and tabs at both ends and leaves inner ones: "  /my photos " becomes "/my photos".
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    // Text that is empty or all blanks has no first character to keep; substr would throw on npos.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Empties the message queue without waiting: GetMessage is called only after PeekMessage has seen
// something, so it does not block. Handlers of this dialog and of the progress window can run from
// inside this call.
void ServeWaitingMessages()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            // GetMessage has taken the quit message out of the queue, so it is posted again;
            // otherwise the outer loop would not learn that the program is ending.
            PostQuitMessage(static_cast<int>(msg.wParam)); // for the loop that owns the quit
            return;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// A message of the photos named: a few names are enough to find them, and
// the box stays on the screen. A cause the user can mend (a full disk, a
// file or folder this user may not write) follows the names.
void TellNames(UINT format, const std::vector<std::string>& names, DWORD cause = 0)
{
    CString more;
    more.LoadString(IDS_CONV_NOT_CONVERTED_MORE);
    CString text;
    text.Format(format, NameLines(names, 12, more.GetString()).c_str());
    AfxMessageBox(WithSystemCause(text.GetString(), cause).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

// The range entry catches every id from IDC_CONV_PERCENT to IDC_CONV_HEIGHT, so the width field's
// id must stay numerically between these two. An id in the range without a row in kNumbers is
// ignored by the handler.
BEGIN_MESSAGE_MAP(ImageConverterDlg, UIDialog)
    ON_BN_CLICKED(IDC_CONV_CHANGE_NAME, OnControlChanged)
    ON_BN_CLICKED(IDC_CONV_FRONT, OnControlChanged)
    ON_BN_CLICKED(IDC_CONV_BACK, OnControlChanged)
    ON_BN_CLICKED(IDC_CONV_CHANGE_SIZE, OnControlChanged)
    ON_BN_CLICKED(IDC_CONV_BY_PERCENT, OnControlChanged)
    ON_BN_CLICKED(IDC_CONV_INTO_BOX, OnControlChanged)
    ON_CBN_SELCHANGE(IDC_CONV_FORMAT, OnControlChanged)
    ON_CBN_SELCHANGE(IDC_CONV_FRONT_KIND, OnControlChanged)
    ON_CBN_SELCHANGE(IDC_CONV_BACK_KIND, OnControlChanged)
    ON_EN_CHANGE(IDC_CONV_FRONT_TEXT, OnControlChanged)
    ON_EN_CHANGE(IDC_CONV_BACK_TEXT, OnControlChanged)
    ON_CONTROL_RANGE(EN_CHANGE, IDC_CONV_PERCENT, IDC_CONV_HEIGHT, OnNumberChanged)
    ON_CBN_EDITCHANGE(IDC_CONV_DEST, OnDestinationEdited)
    ON_CBN_SELCHANGE(IDC_CONV_DEST, OnDestinationChosen)
    ON_BN_CLICKED(IDC_CONV_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_CONV_OPTIONS, OnFormatOptions)
END_MESSAGE_MAP()

void ImageConverterDlg::SetFolderPicker(FolderPicker picker) { Picker() = picker; }

ImageConverterDlg::ImageConverterDlg(CWnd* parent) : UIDialog(IDD_IMAGE_CONVERTER, parent) { }

ImageConverterDlg::~ImageConverterDlg() = default;

// Ties the control members to their windows. They are unusable before this has run, which is why
// OnInitDialog calls the base class before it fills any list.
void ImageConverterDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    for (size_t i = 0; i < std::size(kNumbers); ++i)
        DDX_Control(dx, static_cast<int>(kNumbers[i].spin), m_spins[i]);
    DDX_Control(dx, IDC_CONV_DEST, m_destination);
    DDX_Control(dx, IDC_CONV_FORMAT, m_format);
    DDX_Control(dx, IDC_CONV_FRONT_KIND, m_frontKind);
    DDX_Control(dx, IDC_CONV_BACK_KIND, m_backKind);
    DDX_Control(dx, IDC_CONV_NAMES_GROUP, m_namesGroup);
    DDX_Control(dx, IDC_CONV_SIZE_GROUP, m_sizeGroup);
    DDX_Control(dx, IDC_CONV_BROWSE, m_browse);
    DDX_Control(dx, IDC_CONV_OPTIONS, m_options);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

// Null for an index outside the table, including the -1 of an empty selection. RunConversion then
// refuses to start, and the sample name is shown without an extension.
const char* ImageConverterDlg::FormatExtension(int format)
{
    return format >= 0 && format < static_cast<int>(std::size(kExtensions)) ? kExtensions[format] : nullptr;
}

// Joins the front and back parts with nothing between them: typed "Trip" in front and a
// three-digit number behind give "Trip007" for number 7. When both parts are off or come out
// empty, the source's own name is used, so a ticked but blank pattern does not yield a bare
// extension.
std::string ImageConverterDlg::NewBaseName(const NamePattern& pattern, const char* sourcePath, int number)
{
    std::string name;
    if (pattern.front)
        name += NamePart(pattern.frontKind, pattern.frontText, sourcePath, number);
    if (pattern.back)
        name += NamePart(pattern.backKind, pattern.backText, sourcePath, number);
    return name.empty() ? GetFileBaseName(sourcePath) : name;
}

// Judges the text alone, without looking at the disk: it must be an absolute path, must not end in
// a dot and must not contain "./". That turns away "/a/.", "/a/../b" and "/a/./b", but also a
// folder whose name ends in a dot.
bool ImageConverterDlg::IsPlausibleFolderText(const std::string& typed)
{
    const std::string text = Trimmed(typed);
    return !text.empty() && text.front() == '/' && text.back() != '.' && text.find("./") == std::string::npos;
}

// The order matters: the lists need their entries before ReadSettings can select one, and
// UpdateControls comes last because it reads the state the other steps have set.
BOOL ImageConverterDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    FillLists();
    ReadSettings();
    FillDestinations();
    m_browse.EnableWindow(Picker() != nullptr);
    UpdateControls();
    return TRUE;
}

// Both name part lists are filled from the same resource, so an index means the same kind in front
// and behind. The drop-downs are widened after that, since the width depends on the entries.
void ImageConverterDlg::FillLists()
{
    for (const std::string& name : StringLines(IDS_IMAGE_FORMAT_NAMES))
        m_format.AddString(name.c_str());
    for (UIComboBox* list : { &m_frontKind, &m_backKind })
        for (const std::string& name : StringLines(IDS_CONV_NAME_PART_KINDS))
            list->AddString(name.c_str());
    for (UIComboBox* list : { &m_format, &m_frontKind, &m_backKind })
        WidenDropDownToEntries(*list);
}

void ImageConverterDlg::ReadSettings()
{
    const RegKey settings(RegKey::UserProgramVersion, kSettingsKey);
    // GetDWORD writes into a variable that already holds the fallback, so a missing setting yields
    // the fallback.
    const auto read = [&](const char* name, DWORD fallback) {
        DWORD value = fallback;
        settings.GetDWORD(name, &value);
        return value;
    };
    // Anything outside the 1..10 the converter takes falls back to 7: a stored 0 or 85 both become
    // 7.
    const DWORD quality = read("JPEGQuality", 7);
    m_jpegQuality = quality >= 1 && quality <= 10 ? static_cast<int>(quality) : 7;
    // Earlier versions kept the choice as "TIFFCompressionMode": it counts
    // until the next run stores it under its own name.
    DWORD compression = 1;
    if (!settings.GetDWORD(kTiffCompressionSetting, &compression))
        settings.GetDWORD(kOldTiffCompressionSetting, &compression);
    // The value is unsigned, so one comparison covers the range; anything above 1 becomes 1, which
    // is LZW.
    m_tiffCompression = compression <= 1 ? static_cast<int>(compression) : 1;
    m_format.SetCurSel(static_cast<int>(read("ImageConvertFormat", 0)));
    m_frontKind.SetCurSel(static_cast<int>(read("ChangeNameFrontList", 1)));
    m_backKind.SetCurSel(static_cast<int>(read("ChangeNameBackList", 4)));
    for (const CheckSetting& check : kChecks)
        CheckDlgButton(check.id, read(check.setting, 0) ? BST_CHECKED : BST_UNCHECKED);
    // Only 0 means percent; any other stored value selects the box.
    CheckRadioButton(IDC_CONV_BY_PERCENT, IDC_CONV_INTO_BOX,
                     read("ChangeSizeType", 0) == 0 ? IDC_CONV_BY_PERCENT : IDC_CONV_INTO_BOX);
    std::string text;
    settings.GetString("ChangeNameFrontText", text);
    SetDlgItemText(IDC_CONV_FRONT_TEXT, text.c_str());
    text.clear();
    settings.GetString("ChangeNameBackText", text);
    SetDlgItemText(IDC_CONV_BACK_TEXT, text.c_str());
    SendDlgItemMessage(IDC_CONV_FRONT_TEXT, EM_LIMITTEXT, 64, 0);
    SendDlgItemMessage(IDC_CONV_BACK_TEXT, EM_LIMITTEXT, 64, 0);
    // Setting the field texts below raises EN_CHANGE. The flag keeps OnNumberChanged from
    // correcting fields and refreshing the dialog while the rows are only partly set up.
    m_adjustingNumber = true;
    for (size_t i = 0; i < std::size(kNumbers); ++i) {
        const NumberField& field = kNumbers[i];
        // Four characters are enough for the highest bound in the table, 4000.
        SendDlgItemMessage(field.edit, EM_LIMITTEXT, 4, 0);
        m_spins[i].SetBuddy(GetDlgItem(field.edit));
        m_spins[i].SetRange(field.lower, field.upper);
        char number[16];
        std::snprintf(number, sizeof number, "%d", static_cast<int>(read(field.setting, field.fallback)));
        SetDlgItemText(field.edit, number);
    }
    m_adjustingNumber = false;
}

// Offers the remembered folders that still exist, in their stored order, then selects the folder
// the first photo suggests, adding it when the list lacks it. Without photos nothing is selected.
void ImageConverterDlg::FillDestinations()
{
    std::string stored;
    RegKey(RegKey::UserProgramVersion, kSettingsKey).GetString("FolderList", stored);
    std::vector<std::string> folders;
    SplitString(stored.c_str(), '\n', folders);
    for (const std::string& folder : folders)
        if (!folder.empty() && DirectoryExists(folder.c_str()) && !lum::IsInProgramScratch(folder))
            m_destination.AddString(folder.c_str());
    if (!m_items || m_items->Count() == 0)
        return;
    WrapCore* first = m_items->At(0);
    // A media server's photo lies in the program's cache: its folder is no
    // destination (SaveStartFolder answers one of the user's instead).
    std::string folder = first->GetItemType() == ItemType::Image && first->GetPath()
        ? lum::SaveStartFolder(GetDirectoryPart(first->GetPath()))
        : std::string(AppEnv::Instance()->GetMyPicturesPath() ? AppEnv::Instance()->GetMyPicturesPath() : "");
    // Entries are compared as text, so the trailing slash goes: "/home/x/" must match a stored
    // "/home/x". The root "/" is a single character and keeps its slash, as nothing would be left
    // of it.
    if (folder.size() > 1)
        folder = RemoveBackslash(folder.c_str());
    int at = FindDestination(folder);
    if (at < 0)
        at = m_destination.AddString(folder.c_str());
    m_destination.SetCurSel(at);
    // Puts the caret behind the text with nothing selected.
    const int end = static_cast<int>(folder.size());
    m_destination.SetEditSel(end, end);
}

// Returns the index of the entry that is exactly this text, or -1. Callers add the folder on -1,
// which keeps the list free of duplicates as long as the spelling is the same.
int ImageConverterDlg::FindDestination(const std::string& folder) const
{
    // Letter case counts: these are the file system's own names.
    for (int i = 0; i < m_destination.GetCount(); ++i) {
        CString entry;
        m_destination.GetLBText(i, entry);
        if (folder == static_cast<LPCSTR>(entry))
            return i;
    }
    return -1;
}

// The sample name, the check of typed text, the planned targets and the stored settings all read
// the pattern here, so they agree on it. A list without a selection gives kind -1.
ImageConverterDlg::NamePattern ImageConverterDlg::PatternFromControls() const
{
    NamePattern pattern;
    pattern.front = IsDlgButtonChecked(IDC_CONV_FRONT) == BST_CHECKED;
    pattern.frontKind = m_frontKind.GetCurSel();
    pattern.back = IsDlgButtonChecked(IDC_CONV_BACK) == BST_CHECKED;
    pattern.backKind = m_backKind.GetCurSel();
    CString text;
    GetDlgItemText(IDC_CONV_FRONT_TEXT, text);
    pattern.frontText = static_cast<LPCSTR>(text);
    GetDlgItemText(IDC_CONV_BACK_TEXT, text);
    pattern.backText = static_cast<LPCSTR>(text);
    return pattern;
}

// Works out everything from the current state of the controls and remembers nothing between calls,
// so it can follow any change. A text field is enabled only when renaming is on, its part is
// ticked and the kind chosen is typed text.
void ImageConverterDlg::UpdateControls()
{
    const bool names = IsDlgButtonChecked(IDC_CONV_CHANGE_NAME) == BST_CHECKED;
    const NamePattern pattern = PatternFromControls();
    for (UINT id : { IDC_CONV_FRONT, IDC_CONV_BACK, IDC_CONV_EXAMPLE_LABEL, IDC_CONV_EXAMPLE })
        GetDlgItem(id)->EnableWindow(names);
    GetDlgItem(IDC_CONV_FRONT_KIND)->EnableWindow(names && pattern.front);
    GetDlgItem(IDC_CONV_FRONT_TEXT)->EnableWindow(names && pattern.front && pattern.frontKind == TypedText);
    GetDlgItem(IDC_CONV_BACK_KIND)->EnableWindow(names && pattern.back);
    GetDlgItem(IDC_CONV_BACK_TEXT)->EnableWindow(names && pattern.back && pattern.backKind == TypedText);

    CString sample;
    sample.LoadString(IDS_CONV_SAMPLE_NAME);
    const char* extension = FormatExtension(m_format.GetCurSel());
    // The number 12 makes the padding visible: three digits show as "012", four as "0012".
    const std::string example = NewBaseName(pattern, sample, 12) + (extension ? extension : "");
    SetDlgItemText(IDC_CONV_EXAMPLE, example.c_str());

    const bool size = IsDlgButtonChecked(IDC_CONV_CHANGE_SIZE) == BST_CHECKED;
    const bool byPercent = IsDlgButtonChecked(IDC_CONV_BY_PERCENT) == BST_CHECKED;
    GetDlgItem(IDC_CONV_BY_PERCENT)->EnableWindow(size);
    GetDlgItem(IDC_CONV_INTO_BOX)->EnableWindow(size);
    for (UINT id : { IDC_CONV_PERCENT, IDC_CONV_PERCENT_SPIN })
        GetDlgItem(id)->EnableWindow(size && byPercent);
    for (UINT id : { IDC_CONV_WIDTH, IDC_CONV_WIDTH_SPIN, IDC_CONV_HEIGHT, IDC_CONV_HEIGHT_SPIN })
        GetDlgItem(id)->EnableWindow(size && !byPercent);
    const int format = m_format.GetCurSel();
    // These are .jpg and .tif, the two formats OnFormatOptions has a dialog for.
    m_options.EnableWindow(format == 0 || format == 3);
}

void ImageConverterDlg::OnControlChanged() { UpdateControls(); }

// Corrects a number while it is being typed, once per change of the text. Values above the range
// are replaced by the upper bound, and an empty field or a zero by the lower one.
void ImageConverterDlg::OnNumberChanged(UINT id)
{
    // The corrections below change the text and so raise EN_CHANGE again; without this return the
    // handler would re-enter itself.
    if (m_adjustingNumber)
        return;
    size_t at = std::size(kNumbers);
    for (size_t i = 0; i < std::size(kNumbers); ++i)
        if (kNumbers[i].edit == id)
            at = i;
    if (at == std::size(kNumbers))
        return;
    int lower = kNumbers[at].lower, upper = kNumbers[at].upper;
    m_spins[at].GetRange(lower, upper);
    CString text;
    GetDlgItemText(id, text);
    const int value = std::atoi(text);
    char number[16];
    m_adjustingNumber = true;
    // atoi gives 0 for text that is no number, so that case takes the other branch too. Typing
    // 4500 as a width leaves "4000".
    if (!text.IsEmpty() && value != 0) {
        if (value > upper) {
            std::snprintf(number, sizeof number, "%d", upper);
            SetDlgItemText(id, number);
            // Both upper bounds in the table, 1000 and 4000, have four digits, so position 4 is
            // the end of the text and the caret lands there.
            SendDlgItemMessage(id, EM_SETSEL, 4, -1);
        }
    } else {
        std::snprintf(number, sizeof number, "%d", lower);
        SetDlgItemText(id, number);
        // The filled-in lower bound is selected as a whole, so the next digit replaces it: after
        // clearing the field, typing 8 gives 8 and not 18.
        SendDlgItemMessage(id, EM_SETSEL, 0, -1);
    }
    m_adjustingNumber = false;
    UpdateControls();
}

// A selected list entry takes precedence; the typed text counts when no entry is selected.
std::string ImageConverterDlg::DestinationText() const
{
    const int selected = m_destination.GetCurSel();
    CString text;
    if (selected >= 0)
        m_destination.GetLBText(selected, text);
    else
        m_destination.GetWindowText(text);
    return static_cast<LPCSTR>(text);
}

// Decides with each keystroke whether OK is available. The text is judged first, so the disk is
// not asked about a path that is still implausible. RunConversion looks again, because the folder
// can vanish in between.
void ImageConverterDlg::OnDestinationEdited()
{
    CString text;
    m_destination.GetWindowText(text);
    const std::string typed = Trimmed(static_cast<LPCSTR>(text));
    m_ok.EnableWindow(IsPlausibleFolderText(typed) && DirectoryExists(typed.c_str()));
}

// While CBN_SELCHANGE is handled the edit field can still show the previous text, so the folder is
// read from the chosen list entry instead.
void ImageConverterDlg::OnDestinationChosen()
{
    const int selected = m_destination.GetCurSel();
    CString entry;
    if (selected >= 0)
        m_destination.GetLBText(selected, entry);
    m_ok.EnableWindow(selected >= 0 && DirectoryExists(entry));
}

void ImageConverterDlg::OnBrowse()
{
    std::string folder;
    // Leaves everything as it was when there is no picker, when it answers false or when its
    // folder does not exist.
    if (!Picker() || !Picker()(this, folder) || !DirectoryExists(folder.c_str()))
        return;
    int at = FindDestination(folder);
    if (at < 0) {
        // A new folder goes to the front, because WriteSettings keeps only the first kFoldersKept
        // entries. Once the list is longer than kFolderHistory its last entry goes, which is not
        // the one just added.
        at = m_destination.InsertString(0, folder.c_str());
        if (m_destination.GetCount() > kFolderHistory)
            m_destination.DeleteString(static_cast<UINT>(m_destination.GetCount() - 1));
    }
    m_destination.SetCurSel(at);
    m_destination.SetWindowText(folder.c_str());
    m_ok.EnableWindow(TRUE);
}

// A value is taken over only when its dialog is closed with OK. It then lives in the member, for
// this dialog's runs, until WriteSettings stores it.
void ImageConverterDlg::OnFormatOptions()
{
    const int format = m_format.GetCurSel();
    if (format == 0) {
        JpegQualityDlg options(this);
        options.SetQuality(m_jpegQuality);
        if (options.DoModal() == IDOK)
            m_jpegQuality = options.GetQuality();
    } else if (format == 3) {
        TiffCompressionDlg options(this);
        options.SetMode(m_tiffCompression);
        if (options.DoModal() == IDOK)
            m_tiffCompression = options.GetMode();
    }
}

// A false answer keeps the dialog open with all its choices. That covers a refused start, a cancel
// and a run that converted nothing; a run that converted only some of the photos still closes it.
void ImageConverterDlg::OnOK()
{
    if (!RunConversion())
        return;
    WriteSettings();
    EndDialog(IDOK);
}

void ImageConverterDlg::WriteSettings()
{
    const RegKey settings(RegKey::UserProgramVersion, kSettingsKey);
    std::vector<std::string> folders;
    for (int i = 0; i < m_destination.GetCount() && i < kFoldersKept; ++i) {
        CString entry;
        m_destination.GetLBText(i, entry);
        folders.emplace_back(static_cast<LPCSTR>(entry));
    }
    // Joined with the same separator FillDestinations splits at.
    settings.SetString("FolderList", JoinStrings(folders, '\n').c_str());
    settings.SetDWORD("JPEGQuality", static_cast<DWORD>(m_jpegQuality));
    // The old setting is deleted only once the new one has been stored, so a failed write does not
    // lose the choice.
    if (settings.SetDWORD(kTiffCompressionSetting, static_cast<DWORD>(m_tiffCompression)))
        settings.DeleteValue(kOldTiffCompressionSetting);
    // An empty selection is -1, which would turn into a huge unsigned number; it is stored as 0.
    settings.SetDWORD("ImageConvertFormat", static_cast<DWORD>(std::max(0, m_format.GetCurSel())));
    for (const CheckSetting& check : kChecks)
        settings.SetDWORD(check.setting, IsDlgButtonChecked(check.id) == BST_CHECKED ? 1 : 0);
    const NamePattern pattern = PatternFromControls();
    settings.SetDWORD("ChangeNameFrontList", static_cast<DWORD>(std::max(0, pattern.frontKind)));
    settings.SetDWORD("ChangeNameBackList", static_cast<DWORD>(std::max(0, pattern.backKind)));
    settings.SetString("ChangeNameFrontText", pattern.frontText.c_str());
    settings.SetString("ChangeNameBackText", pattern.backText.c_str());
    settings.SetDWORD("ChangeSizeType", IsDlgButtonChecked(IDC_CONV_BY_PERCENT) == BST_CHECKED ? 0 : 1);
    for (const NumberField& field : kNumbers) {
        CString text;
        GetDlgItemText(field.edit, text);
        settings.SetDWORD(field.setting, static_cast<DWORD>(std::atoi(text)));
    }
}

// Does everything that can refuse the run first, then asks about taken names, then converts. True
// means at least one photo got its new file.
bool ImageConverterDlg::RunConversion()
{
    const int format = m_format.GetCurSel();
    if (!m_items || m_items->Count() == 0 || !FormatExtension(format))
        return false;
    if (RefuseUnfitTypedName())
        return false;
    // The separator at the end lets file names be appended directly to the folder.
    const std::string destination = AddBackslash(Trimmed(DestinationText()).c_str());
    if (!DirectoryExists(destination.c_str()))
        return false;
    if (lum::IsInProgramScratch(destination)) {
        AfxMessageBox(IDS_SAVE_NOT_INTO_PROGRAM_FOLDER, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }

    // The folder must take a new file before anything is asked or converted.
    const std::string probe = destination + "$$$$$$$$.FWS";
    // Creating a file is the test itself. FILE_FLAG_DELETE_ON_CLOSE makes the probe disappear with
    // the CloseHandle below, so nothing is left in the folder.
    HANDLE test = CreateFile(probe.c_str(), GENERIC_WRITE, 0 /* no sharing */, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (test == INVALID_HANDLE_VALUE) {
        ShowSystemErrorMessage(GetLastError());
        return false;
    }
    CloseHandle(test);
    m_destFolder = destination;

    const bool newNames = IsDlgButtonChecked(IDC_CONV_CHANGE_NAME) == BST_CHECKED;
    const NamePattern pattern = PatternFromControls();
    // Entry i belongs to photo i of the whole batch, and i is also the number in its name,
    // counting from 0. Declining a photo later leaves a gap instead of renumbering: of 000, 001
    // and 002, a No to the second leaves 000 and 002.
    std::vector<std::string> planned;
    for (int i = 0; i < m_items->Count(); ++i) {
        const char* path = m_items->At(i)->GetPath() ? m_items->At(i)->GetPath() : "";
        const std::string base = newNames ? NewBaseName(pattern, path, i) : GetFileBaseName(path);
        planned.push_back(destination + base + FormatExtension(format));
    }
    // A photo of the batch is never written over, not even when the user
    // would answer yes: into its own folder in its own format, or as another
    // photo's new name, the photo itself would be lost to its reduced copy.
    if (!TellSourcesInTheWay(planned))
        return false;

    // These three lists grow together, so one index names the same photo in each. The converter
    // reports its failures by that index, not by the position in m_items.
    WrapCoreList accepted;
    std::vector<std::string> sources;
    std::vector<std::string> targets;
    bool yesToAll = false;
    for (int i = 0; i < m_items->Count(); ++i) {
        WrapCore* item = m_items->At(i);
        const char* path = item->GetPath() ? item->GetPath() : "";
        const std::string& target = planned[static_cast<size_t>(i)];
        // A name is also taken when an earlier accepted photo will get it: a.jpg and a.png both
        // become a.bmp, though neither target is on disk yet.
        const bool taken = GetFileAttributes(target.c_str()) != INVALID_FILE_ATTRIBUTES
            || std::find(targets.begin(), targets.end(), target) != targets.end();
        if (taken && !yesToAll) {
            UIInfoDlg question(GetFileNamePtr(target.c_str()), this);
            const INT_PTR answer = question.DoModal();
            if (answer == IDNO)
                continue;
            if (answer == IDCANCEL)
                return false;
            // Any answer besides No and Cancel accepts this photo; "yes to all" also silences the
            // later questions. Nothing has been converted so far, so Cancel above can simply
            // return.
            yesToAll = answer == IDC_INFO_YES_TO_ALL;
        }
        accepted.Add(item);
        sources.emplace_back(path);
        targets.push_back(target);
    }
    if (targets.empty())
        return false;

    // Remembers where the dialog stands, since it is moved off the screen for the run and put back
    // here afterwards. Its controls are still read in between.
    CRect placed;
    GetWindowRect(&placed);
    ImageConverterProgressDlg progress(this);
    progress.Create(this);
    progress.ShowWindow(SW_SHOW);
    SetWindowPos(nullptr, -10000, -10000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    progress.SetTotal(static_cast<int>(targets.size()));
    progress.SetFileLists(sources, targets);
    // Must be set before the conversion starts: without it the callback shows nothing and cannot
    // pass on a Cancel.
    m_progress = &progress;

    ImageConverter converter(GetSafeHwnd());
    // With the size box unticked neither setter is called, and the converter keeps its defaults of
    // 100 percent and no box. The 1 passed with the box also enlarges pictures smaller than it.
    if (IsDlgButtonChecked(IDC_CONV_CHANGE_SIZE) == BST_CHECKED) {
        if (IsDlgButtonChecked(IDC_CONV_INTO_BOX) == BST_CHECKED)
            converter.SetTargetSize(static_cast<int>(GetDlgItemInt(IDC_CONV_WIDTH, nullptr, FALSE)),
                                    static_cast<int>(GetDlgItemInt(IDC_CONV_HEIGHT, nullptr, FALSE)), 1);
        else
            converter.SetScale(static_cast<int>(GetDlgItemInt(IDC_CONV_PERCENT, nullptr, FALSE)));
    }
    converter.SetJpegQuality(m_jpegQuality);
    converter.SetTiffCompression(m_tiffCompression);
    // Lets the callback ask for the progress of the whole run; cleared as soon as ConvertItems
    // returns.
    m_converter = &converter;
    converter.ConvertItems(accepted, targets, &ImageConverterDlg::ConvertProgress, this);
    m_converter = nullptr;
    // File managers showing the folder learn of the new files.
    SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATH, RemoveBackslash(destination.c_str()).c_str(), nullptr);

    // A Cancel heard after the last photo's turn came too late to stop the
    // run: its files are in place, and the run is told as the finished one
    // it is.
    const bool cancelled = progress.IsCancelled() && converter.WasStopped();
    const std::vector<int>& notConverted = converter.GetNotConverted();
    // With 5 targets, 2 failures leave this true and 5 make it false. After a cancel the list of
    // failures is empty and this is true as well, so cancelled has to be tested before it is
    // relied on.
    const bool anyConverted = notConverted.size() < targets.size();
    if (!cancelled && anyConverted)
        lum::RememberSaveFolder(destination);
    m_progress = nullptr;
    SetWindowPos(nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    progress.DestroyWindow();
    // The bars moved while photos were made, so the user is told that none of
    // them was kept: a stopped run writes nothing.
    if (cancelled) {
        CString text;
        text.Format(static_cast<UINT>(IDS_CONV_STOPPED), RemoveBackslash(destination.c_str()).c_str());
        AfxMessageBox(text.GetString(), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // A photo that could not be read or written is never passed over as if
    // converted: the user learns which, and a run that converted nothing
    // leaves the dialog open to try again.
    if (!notConverted.empty())
        TellNotConverted(sources, notConverted, converter.GetDamaged(), converter.GetWriteFailure());
    return anyConverted;
}

// A typed part of the new names is part of a file name, not of a path: a "/"
// would put the copies into a subfolder (or nowhere, when there is none), so
// such a text is refused as every name the program asks for is, and the field
// is handed back for mending.
bool ImageConverterDlg::RefuseUnfitTypedName()
{
    if (IsDlgButtonChecked(IDC_CONV_CHANGE_NAME) != BST_CHECKED)
        return false;
    const NamePattern pattern = PatternFromControls();
    // The front text is looked at first, and its field wins when both are unfit. A text that is
    // unticked or not of the typed kind does not enter a name, so it is not checked; 0 means there
    // is nothing to refuse.
    const UINT field = pattern.front && pattern.frontKind == TypedText
            && HasInvalidFileNameChar(pattern.frontText.c_str())
        ? IDC_CONV_FRONT_TEXT
        : pattern.back && pattern.backKind == TypedText && HasInvalidFileNameChar(pattern.backText.c_str())
        ? IDC_CONV_BACK_TEXT
        : 0;
    if (!field)
        return false;
    AfxMessageBox(IDS_NAME_INVALID_CHARACTER, MB_OK | MB_ICONEXCLAMATION);
    GotoDlgCtrl(GetDlgItem(field));
    SendDlgItemMessage(field, EM_SETSEL, 0, -1);
    return true;
}

// Returns true when no planned target is one of the batch's photos and the run may go on;
// otherwise it names the targets concerned and returns false.
bool ImageConverterDlg::TellSourcesInTheWay(const std::vector<std::string>& planned)
{
    // Files are told apart by device and inode, so that links and spellings
    // of one file count as that file; each is looked at once, however many
    // photos there are.
    std::set<std::pair<dev_t, ino_t>> photos;
    bool photosRead = false;
    std::vector<std::string> names;
    for (const std::string& target : planned) {
        struct stat there {};
        if (::stat(target.c_str(), &there) != 0)
            continue; // only a name already on disk can be a photo's
        // The photos are looked up when the first target turns out to exist, so a conversion into
        // a folder without such names does not touch the sources here.
        if (!photosRead) {
            photosRead = true;
            for (int k = 0; k < m_items->Count(); ++k) {
                struct stat photo {};
                const char* source = m_items->At(k)->GetPath();
                // stat follows symbolic links, so a link is entered as the file it leads to. An
                // item without a path, or whose file is not found, is left out.
                if (source && *source && ::stat(source, &photo) == 0)
                    photos.emplace(photo.st_dev, photo.st_ino);
            }
        }
        if (photos.count({ there.st_dev, there.st_ino }))
            names.emplace_back(GetFileNamePtr(target.c_str()));
    }
    if (names.empty())
        return true;
    TellNames(IDS_CONV_WOULD_REPLACE_SOURCE, names);
    return false;
}

// The indices point into sources, the list of accepted photos. Up to two messages appear, damaged
// photos first; the cause goes only with the second, as it tells why a file could not be written.
void ImageConverterDlg::TellNotConverted(const std::vector<std::string>& sources, const std::vector<int>& indices,
                                         const std::vector<int>& damaged, DWORD cause)
{
    // A damaged photo is told apart: no folder or disk the user could mend
    // would have let it be converted.
    std::vector<std::string> names;
    std::vector<std::string> damagedNames;
    for (const int index : indices) {
        const bool isDamaged = std::find(damaged.begin(), damaged.end(), index) != damaged.end();
        (isDamaged ? damagedNames : names).emplace_back(GetFileNamePtr(sources[static_cast<size_t>(index)].c_str()));
    }
    if (!damagedNames.empty())
        TellNames(IDS_CONV_DAMAGED, damagedNames);
    if (!names.empty())
        TellNames(IDS_CONV_NOT_CONVERTED, names, cause);
}

// The progress dialog shows the progress; the dialog itself does nothing more.
void ImageConverterDlg::OnConversionProgress(int, int) { }

// Called by the converter on this dialog's thread, with the dialog as its data. Answers 1 to go on
// and 0 to stop.
int ImageConverterDlg::ConvertProgress(int percent, int index, int, void* self)
{
    auto* dialog = static_cast<ImageConverterDlg*>(self);
    if (!dialog->m_progress)
        return 1;
    dialog->m_progress->SetProgress(percent, index);
    if (dialog->m_converter)
        dialog->m_progress->SetRunProgress(dialog->m_converter->GetRunProgress());
    dialog->OnConversionProgress(percent, index);
    // The thread is busy inside ConvertItems, so clicks and repaints wait until they are served
    // here. IsCancelled is read afterwards so that a Cancel clicked meanwhile counts in this very
    // answer, and m_progress is tested again because handlers have run in between.
    ServeWaitingMessages();
    return dialog->m_progress && !dialog->m_progress->IsCancelled() ? 1 : 0;
}
