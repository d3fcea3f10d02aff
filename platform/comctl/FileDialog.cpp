// The open and save dialogs: a dialog of our own over the dialog manager that
// browses the real file system, with the caller's filters, multi-selection,
// default extension, the usual checks and an explorer-style hook.
#include "comctl/ControlSupport.h"
#include "comctl/FileNames.h"
#include "commdlg.h"
#include "user_dialog.h"
#include "user_dialog_template.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>


namespace {

using namespace lum::comctl;

// Control ids, those of the system's own file dialog where it has them.
constexpr int kUpButton = 0x4A0;
constexpr int kFolderText = 0x471; // cmb2 there: the folder
constexpr int kFileList = 0x460;   // lst1
constexpr int kTypeLabel = 0x441;  // stc2
constexpr int kNameLabel = 0x442;  // stc3
constexpr int kFolderLabel = 0x443; // stc4
constexpr int kTypeCombo = 0x470;  // cmb1
constexpr int kNameEdit = 0x480;   // edt1

// One value per thread, so CommDlgExtendedError reports on the last dialog call of the calling
// thread. Run clears it at the start.
thread_local DWORD g_lastError = 0;

struct Entry {
    std::string name;
    bool folder { false };
    long long size { 0 };
    time_t modified { 0 };
};

// The state of one running dialog. It is a local of Run, reached from the dialog procedure through
// DWLP_USER, so it must not be used once the modal call has returned.
struct FileDialog {
    // The caller's structure, which is also written to: nFilterIndex follows the type combo, and
    // WriteResult gets it for the answer.
    OPENFILENAME* ofn { nullptr };
    bool save { false };
    std::vector<FilterEntry> filters;
    std::vector<std::string> typedPatterns; // a wildcard typed into the name box replaces the filter
    // Resolved with realpath where that succeeds; names without a leading slash are taken relative
    // to it.
    std::string folder;
    std::string defExt;
    // In list order: row i of the list view shows entries[i]. Code that maps a row to an entry
    // depends on this.
    std::vector<Entry> entries;
    HWND hook { nullptr };
    // True while Fill rebuilds the rows; the dialog procedure ignores the list's notifications
    // meanwhile.
    bool filling { false };
};

// Null until WM_INITDIALOG has stored the pointer, so callers must check it.
FileDialog* StateOfDialog(HWND dialog) { return reinterpret_cast<FileDialog*>(GetWindowLongPtr(dialog, DWLP_USER)); }

// stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
// examined does not.
bool IsFolder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::string CurrentFolder()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : "/";
}

// Sends a CDN_ notification to the hook; answers its result (its DWLP_MSGRESULT for a dialog procedure).
LRESULT NotifyHook(HWND dialog, FileDialog& fd, UINT code, const char* file = nullptr)
{
    if (!fd.hook)
        return 0;
    OFNOTIFY nm;
    nm.hdr.hwndFrom = dialog;
    nm.hdr.idFrom = 0;
    nm.hdr.code = code;
    nm.lpOFN = fd.ofn;
    nm.pszFile = const_cast<LPSTR>(file);
    // Cleared first, so a hook that handles the notification without setting a result answers 0
    // and not a value left from an earlier one.
    SetWindowLongPtr(fd.hook, DWLP_MSGRESULT, 0);
    LRESULT handled = SendMessage(fd.hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
    LRESULT result = GetWindowLongPtr(fd.hook, DWLP_MSGRESULT);
    return handled ? result : 0;
}

// The patterns in force: a typed wildcard wins over the chosen filter. The reference points into
// fd or to a static empty list, so it must not be held across a change of the patterns.
const std::vector<std::string>& CurrentPatterns(const FileDialog& fd)
{
    static const std::vector<std::string> everything;
    if (!fd.typedPatterns.empty())
        return fd.typedPatterns;
    // nFilterIndex counts from 1, so 2 means filters[1]; 0 is treated like 1. An index past the
    // end gives the empty list.
    size_t index = fd.ofn->nFilterIndex > 0 ? fd.ofn->nFilterIndex - 1 : 0;
    return index < fd.filters.size() ? fd.filters[index].patterns : everything;
}

// Sizes from 1024 up are rounded up to whole KB: 1024 gives (1024 + 1023) / 1024 = 1 KB, and 1025
// gives 2 KB. 1023 is still shown in bytes.
std::string FormatSize(long long bytes)
{
    char buffer[32];
    if (bytes < 1024)
        snprintf(buffer, sizeof buffer, "%lld bytes", bytes);
    else
        snprintf(buffer, sizeof buffer, "%lld KB", (bytes + 1023) / 1024);
    return buffer;
}

void AddRow(HWND list, int index, const Entry& e)
{
    LVITEM item;
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = index;
    item.pszText = const_cast<LPSTR>(e.name.c_str());
    item.lParam = index;
    // The list answers the row it really used, and the size and date columns are set on that row.
    int at = static_cast<int>(SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
    std::string size = e.folder ? std::string("Folder") : FormatSize(e.size);
    char date[32] = {};
    struct tm local {};
    localtime_r(&e.modified, &local);
    strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local);
    LVITEM sub;
    sub.iSubItem = 1;
    sub.pszText = size.data();
    SendMessage(list, LVM_SETITEMTEXT, at, reinterpret_cast<LPARAM>(&sub));
    sub.iSubItem = 2;
    sub.pszText = date;
    SendMessage(list, LVM_SETITEMTEXT, at, reinterpret_cast<LPARAM>(&sub));
}

// Lists the folder: sub-folders first, then the files the filter lets through, each by name.
void Fill(HWND dialog, FileDialog& fd)
{
    // A folder that cannot be opened leaves entries empty, and the steps below still run, so the
    // list then shows no rows instead of those of the previous folder.
    fd.entries.clear();
    if (DIR* dir = opendir(fd.folder.c_str())) {
        bool hidden = (fd.ofn->Flags & OFN_FORCESHOWHIDDEN) != 0;
        const auto& patterns = CurrentPatterns(fd);
        while (dirent* d = readdir(dir)) {
            std::string name = d->d_name;
            if (name == "." || name == ".." || (!hidden && name[0] == '.'))
                continue;
            struct stat st {};
            if (stat(JoinPath(fd.folder, name).c_str(), &st) != 0)
                continue; // vanished or a dangling link
            Entry e;
            e.name = name;
            e.folder = S_ISDIR(st.st_mode);
            e.size = st.st_size;
            e.modified = st.st_mtime;
            // Folders skip the filter; otherwise a filter such as *.txt would hide the way into
            // them.
            if (e.folder || MatchesAny(name, patterns))
                fd.entries.push_back(std::move(e));
        }
        closedir(dir);
    }
    // Sorting has to come before the rows are added, because the row number is the index into
    // entries. Names are compared without regard to case.
    std::sort(fd.entries.begin(), fd.entries.end(), [](const Entry& a, const Entry& b) {
        if (a.folder != b.folder)
            return a.folder;
        return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    HWND list = GetDlgItem(dialog, kFileList);
    // Deleting and inserting rows can make the list send notifications. They are held off until
    // rows and entries agree again, so that they change neither the name box nor reach the hook.
    fd.filling = true;
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < fd.entries.size(); ++i)
        AddRow(list, static_cast<int>(i), fd.entries[i]);
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    fd.filling = false;
    SetDlgItemText(dialog, kFolderText, fd.folder.c_str());
    // The root has no parent folder to go up to.
    EnableWindow(GetDlgItem(dialog, kUpButton), fd.folder != "/");
}

// Moves the dialog to another folder. Anything that is not a folder is ignored, and the current
// listing stays. The hook is told last, when the new folder and its rows are in place.
void Navigate(HWND dialog, FileDialog& fd, const std::string& folder)
{
    if (!IsFolder(folder))
        return;
    char resolved[PATH_MAX];
    // Resolving removes links and "..", so going up from the root still yields "/" and the test
    // for the Up button in Fill holds.
    fd.folder = realpath(folder.c_str(), resolved) ? resolved : folder;
    Fill(dialog, fd);
    NotifyHook(dialog, fd, CDN_FOLDERCHANGE);
}

// Row numbers in ascending order. Each search starts after the row found before, and -1 starts at
// the top: with rows 2 and 5 selected the answers are 2, 5 and then -1, which ends the loop.
std::vector<int> SelectedRows(HWND dialog)
{
    std::vector<int> rows;
    HWND list = GetDlgItem(dialog, kFileList);
    for (int i = -1; (i = static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, i, LVNI_SELECTED))) >= 0;)
        rows.push_back(i);
    return rows;
}

std::string TypedText(HWND dialog)
{
    char buffer[4096] = {};
    GetDlgItemText(dialog, kNameEdit, buffer, sizeof buffer);
    return buffer;
}

// The selection shown in the name box: one name, or several quoted.
void SelectionToName(HWND dialog, FileDialog& fd)
{
    std::vector<std::string> files;
    // Folders are left out, since the name box holds files to be accepted.
    for (int row : SelectedRows(dialog))
        if (row < static_cast<int>(fd.entries.size()) && !fd.entries[static_cast<size_t>(row)].folder)
            files.push_back(fd.entries[static_cast<size_t>(row)].name);
    // With no file selected the box keeps its text, so clicking a folder does not wipe a name the
    // user has typed.
    if (files.empty())
        return;
    std::string text;
    if (files.size() == 1) {
        text = files[0];
    } else {
        // Quotes keep names with spaces apart: a.txt and my b.txt become "a.txt" "my b.txt", which
        // Accept splits again with SplitTypedNames.
        for (const auto& f : files)
            text += (text.empty() ? "\"" : " \"") + f + "\"";
    }
    SetDlgItemText(dialog, kNameEdit, text.c_str());
}

// True for Yes or OK. Callers that only show a warning pass MB_OK and ignore the answer.
bool Ask(HWND dialog, const std::string& text, UINT type)
{
    int answer = MessageBox(dialog, text.c_str(), GetWindowTextLength(dialog) ? nullptr : "File", type);
    return answer == IDYES || answer == IDOK;
}

// The OK button: navigate, filter, or check and accept the typed names.
void Accept(HWND dialog, FileDialog& fd)
{
    std::string typed = TypedText(dialog);
    std::vector<std::string> names = SplitTypedNames(typed);
    // With nothing typed, OK opens the folder if exactly one row is selected and it is a folder.
    // Otherwise it does nothing and the dialog stays open.
    if (names.empty()) {
        auto rows = SelectedRows(dialog);
        if (rows.size() == 1 && fd.entries[static_cast<size_t>(rows[0])].folder)
            Navigate(dialog, fd, JoinPath(fd.folder, fd.entries[static_cast<size_t>(rows[0])].name));
        return;
    }
    // Only a single entry may be a pattern or a folder; several names go straight to the file
    // checks.
    if (names.size() == 1) {
        const std::string& one = names[0];
        std::string path = one[0] == '/' ? one : JoinPath(fd.folder, one);
        if (one.find_first_of("*?") != std::string::npos) {
            // A pattern: show what it matches (in the folder it names, if any).
            std::string folder, pattern;
            SplitPath(path, &folder, &pattern);
            // Set before the list is filled, because Fill reads it through CurrentPatterns. It
            // stays in force across folders until a type is chosen in the combo or another pattern
            // is typed.
            fd.typedPatterns = { pattern };
            // Navigate fills the list itself. For the same folder, or one that does not exist, the
            // current folder is just listed again with the new pattern.
            if (folder != fd.folder && IsFolder(folder))
                Navigate(dialog, fd, folder);
            else
                Fill(dialog, fd);
            SetDlgItemText(dialog, kNameEdit, pattern.c_str());
            return;
        }
        // Tested before the file checks, so typing ".." or a folder's name moves there instead of
        // being returned as a file.
        if (IsFolder(path)) {
            Navigate(dialog, fd, path);
            SetDlgItemText(dialog, kNameEdit, "");
            return;
        }
    }
    // Each name against the rules the caller asked for.
    std::string folder = fd.folder;
    std::vector<std::string> chosen;
    for (const auto& raw : names) {
        std::string path = raw[0] == '/' ? raw : JoinPath(fd.folder, raw);
        // When opening, a name that exists as typed is kept, so a file without an extension can be
        // chosen. When saving, the default extension is considered even if the typed name exists.
        if (!Exists(path) || fd.save)
            path = WithDefaultExtension(path, fd.defExt);
        std::string dir, name;
        SplitPath(path, &dir, &name);
        if (name.empty())
            return;
        // folder starts as the current folder, so each of several names has to lie there. A single
        // name may point elsewhere.
        if (names.size() > 1 && dir != folder) {
            Ask(dialog, path + "\nSeveral files must come from one folder.", MB_OK | MB_ICONWARNING);
            return;
        }
        // Requiring the file implies requiring its folder, so either flag triggers this check, and
        // a missing folder gets its own message.
        if ((fd.ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(dir)) {
            Ask(dialog, path + "\nPath does not exist.\nCheck the path and try again.", MB_OK | MB_ICONWARNING);
            return;
        }
        // Looked up again because the default extension may have changed the path; the questions
        // below are about the final name.
        bool exists = Exists(path);
        if (!fd.save && (fd.ofn->Flags & OFN_FILEMUSTEXIST) && !exists) {
            Ask(dialog, path + "\nFile not found.\nCheck the file name and try again.", MB_OK | MB_ICONWARNING);
            return;
        }
        // A missing file reaches this question only if OFN_FILEMUSTEXIST is not set, as the check
        // above has returned otherwise.
        if (!fd.save && (fd.ofn->Flags & OFN_CREATEPROMPT) && !exists
            && !Ask(dialog, path + " does not exist.\nDo you want to create it?", MB_YESNO | MB_ICONQUESTION))
            return;
        if (fd.save && (fd.ofn->Flags & OFN_OVERWRITEPROMPT) && exists
            && !Ask(dialog, path + " already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONWARNING))
            return;
        // For a single name this moves the result to its own folder: /tmp/a.txt typed while
        // browsing /home gives /tmp and a.txt.
        folder = dir;
        chosen.push_back(name);
    }
    // The hook is asked after the built-in checks and before the caller's buffer is written, so a
    // refusal keeps the dialog open and leaves that buffer alone.
    if (NotifyHook(dialog, fd, CDN_FILEOK))
        return; // the hook refused the choice
    g_lastError = WriteResult(fd.ofn, folder, chosen);
    // Closing with IDABORT makes Run return FALSE without touching the error code set here.
    if (g_lastError) {
        EndDialog(dialog, IDABORT);
        return;
    }
    if (!(fd.ofn->Flags & OFN_NOCHANGEDIR) && chdir(folder.c_str()) != 0) {
        // The choice stands; only the working folder stays where it was.
    }
    EndDialog(dialog, IDOK);
}

// Places the controls in pixels, measured from the client edges, so the list takes up what a
// resize adds. In a client area of 500 by 300 the list gets 484 by 190 (300 - 38 - 72). Runs from
// Init and on each WM_SIZE.
void Layout(HWND dialog)
{
    RECT c;
    GetClientRect(dialog, &c);
    int w = c.right, h = c.bottom;
    auto place = [&](int id, int x, int y, int cw, int ch) {
        // A control that does not exist yet is skipped, so an early WM_SIZE does no harm.
        if (HWND item = GetDlgItem(dialog, id))
            MoveWindow(item, x, y, cw, ch, TRUE);
    };
    place(kFolderLabel, 8, 12, 64, 16);
    place(kFolderText, 76, 8, w - 76 - 44, 22);
    place(kUpButton, w - 38, 8, 30, 22);
    place(kFileList, 8, 38, w - 16, h - 38 - 72);
    place(kNameLabel, 8, h - 60, 90, 16);
    place(kNameEdit, 100, h - 64, w - 100 - 96, 22);
    place(kTypeLabel, 8, h - 30, 90, 16);
    // The height of a drop-down combo box includes its opened list, hence 200 and not the height
    // of the row.
    place(kTypeCombo, 100, h - 34, w - 100 - 96, 200);
    place(IDOK, w - 88, h - 64, 80, 24);
    place(IDCANCEL, w - 88, h - 34, 80, 24);
}

// Creates a child control at a placeholder position and size; Layout gives it the real ones.
// Controls made by hand do not get the dialog's font, so it is passed on here. The creation order
// is also the Tab order.
HWND MakeControl(HWND dialog, const char* cls, const char* text, DWORD style, int id, DWORD exStyle = 0)
{
    HWND hwnd = CreateWindowEx(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, dialog,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    SendMessage(hwnd, WM_SETFONT, SendMessage(dialog, WM_GETFONT, 0, 0), FALSE);
    return hwnd;
}

void Init(HWND dialog, FileDialog& fd)
{
    OPENFILENAME* ofn = fd.ofn;
    SetWindowText(dialog, ofn->lpstrTitle ? ofn->lpstrTitle : fd.save ? "Save As" : "Open");
    MakeControl(dialog, "Static", "Look in:", SS_LEFT, kFolderLabel);
    MakeControl(dialog, "Edit", "", WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, kFolderText);
    MakeControl(dialog, "Button", "Up", BS_PUSHBUTTON | WS_TABSTOP, kUpButton);
    // Saving has one target, so multiple selection is granted to the open dialog only.
    bool multi = (ofn->Flags & OFN_ALLOWMULTISELECT) && !fd.save;
    HWND list = MakeControl(dialog, WC_LISTVIEW, "",
                            WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | (multi ? 0 : LVS_SINGLESEL), kFileList);
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    const char* headers[] = { "Name", "Size", "Date modified" };
    const int widths[] = { 260, 90, 130 };
    for (int i = 0; i < 3; ++i) {
        LVCOLUMN col;
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        col.pszText = const_cast<LPSTR>(headers[i]);
        col.cx = widths[i];
        col.fmt = i == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT;
        SendMessage(list, LVM_INSERTCOLUMN, i, reinterpret_cast<LPARAM>(&col));
    }
    MakeControl(dialog, "Static", "File name:", SS_LEFT, kNameLabel);
    MakeControl(dialog, "Edit", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kNameEdit);
    MakeControl(dialog, "Static", fd.save ? "Save as type:" : "Files of type:", SS_LEFT, kTypeLabel);
    HWND types = MakeControl(dialog, "ComboBox", "", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, kTypeCombo);
    MakeControl(dialog, "Button", fd.save ? "Save" : "Open", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK);
    MakeControl(dialog, "Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL);
    Layout(dialog);

    for (const auto& f : fd.filters)
        SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.name.c_str()));
    // An index outside the filters is corrected in the caller's structure: 5 with three filters
    // becomes 1, and without filters it becomes 0. This comes before Fill, which picks its
    // patterns by this index.
    if (ofn->nFilterIndex == 0 || ofn->nFilterIndex > fd.filters.size())
        ofn->nFilterIndex = fd.filters.empty() ? 0 : 1;
    if (ofn->nFilterIndex > 0)
        SendMessage(types, CB_SETCURSEL, ofn->nFilterIndex - 1, 0);
    fd.defExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";

    // Where to start: the initial folder, else the folder of the given file, else the working folder.
    std::string given = ofn->lpstrFile ? std::string(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile)) : "";
    std::string givenFolder, givenName;
    SplitPath(given, &givenFolder, &givenName);
    if (ofn->lpstrInitialDir && IsFolder(ofn->lpstrInitialDir))
        fd.folder = ofn->lpstrInitialDir;
    else if (!givenFolder.empty() && IsFolder(givenFolder))
        fd.folder = givenFolder;
    else
        fd.folder = CurrentFolder();
    char resolved[PATH_MAX];
    if (realpath(fd.folder.c_str(), resolved))
        fd.folder = resolved;
    // A given name such as *.cpp acts as a typed pattern and leaves the name box empty; another
    // name is shown for editing. This must precede Fill, which reads the pattern.
    if (givenName.find_first_of("*?") != std::string::npos)
        fd.typedPatterns = { givenName };
    else
        SetDlgItemText(dialog, kNameEdit, givenName.c_str());
    Fill(dialog, fd);

    // The explorer-style hook: a child dialog whose procedure sees WM_INITDIALOG and the CDN_ notifications.
    if ((ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook) {
        // The child has no size or controls of its own. It is created after the first Fill, so the
        // hook finds a complete dialog at WM_INITDIALOG, where it gets the caller's structure as
        // lParam. Until then NotifyHook has no window and answers 0.
        lum::DialogTemplateWriter child(WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_3DLOOK, 0, 0, 0, 0, 0, "");
        fd.hook = CreateDialogIndirectParam(ofn->hInstance, child.Template(), dialog,
                                            reinterpret_cast<DLGPROC>(ofn->lpfnHook), reinterpret_cast<LPARAM>(ofn));
    }
    SetFocus(GetDlgItem(dialog, kNameEdit));
    NotifyHook(dialog, fd, CDN_INITDONE);
}

// CDM_ answers: copies text for the hook and answers the length with its NUL (or the size needed).
LRESULT GiveText(const std::string& text, WPARAM size, LPARAM buffer)
{
    // The cap of 1 << 20 keeps the size within an int. The length is answered even if nothing is
    // copied, so a hook can ask for the size first: "/tmp" gives 5.
    if (buffer && size > 0)
        CopyText(text, reinterpret_cast<char*>(buffer), static_cast<int>(std::min<WPARAM>(size, 1 << 20)));
    return static_cast<LRESULT>(text.size() + 1);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        // Stored before Init, because creating and filling the controls already sends messages
        // here that need the state.
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        Init(dialog, *reinterpret_cast<FileDialog*>(lParam));
        return FALSE; // the focus was set here
    }
    FileDialog* fd = StateOfDialog(dialog);
    // Messages that arrive before WM_INITDIALOG find no state and are left to the dialog manager.
    if (!fd)
        return FALSE;
    switch (msg) {
    case WM_SIZE:
        Layout(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: Accept(dialog, *fd); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case kUpButton: {
            std::string up, name;
            SplitPath(fd->folder, &up, &name);
            // An empty parent part means the root.
            Navigate(dialog, *fd, up.empty() ? "/" : up);
            return TRUE;
        }
        case kTypeCombo:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                LRESULT sel = SendDlgItemMessage(dialog, kTypeCombo, CB_GETCURSEL, 0, 0);
                if (sel >= 0) {
                    // The combo counts from 0 and nFilterIndex from 1, so the first entry is
                    // stored as 1.
                    fd->ofn->nFilterIndex = static_cast<DWORD>(sel + 1);
                    // A typed pattern would otherwise still override the type just chosen.
                    fd->typedPatterns.clear();
                    Fill(dialog, *fd);
                    NotifyHook(dialog, *fd, CDN_TYPECHANGE);
                }
            }
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr->idFrom != static_cast<UINT_PTR>(kFileList) || fd->filling)
            return FALSE;
        if (hdr->code == static_cast<UINT>(LVN_ITEMCHANGED)) {
            auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
            // The exclusive or leaves the bits that changed, so a row that merely gains or loses
            // the focus is ignored and only a changed selection updates the name box.
            if ((nm->uChanged & LVIF_STATE) && ((nm->uNewState ^ nm->uOldState) & LVIS_SELECTED)) {
                SelectionToName(dialog, *fd);
                NotifyHook(dialog, *fd, CDN_SELCHANGE);
            }
        } else if (hdr->code == static_cast<UINT>(LVN_ITEMACTIVATE)) {
            auto* nm = reinterpret_cast<NMITEMACTIVATE*>(hdr);
            if (nm->iItem >= 0 && nm->iItem < static_cast<int>(fd->entries.size())) {
                const Entry& e = fd->entries[static_cast<size_t>(nm->iItem)];
                if (e.folder)
                    Navigate(dialog, *fd, JoinPath(fd->folder, e.name));
                else
                    Accept(dialog, *fd);
            }
        }
        return TRUE;
    }
    // The CDM_ queries answer through DWLP_MSGRESULT, since the return value of a dialog procedure
    // only says whether the message was handled.
    case CDM_GETSPEC:
        SetWindowLongPtr(dialog, DWLP_MSGRESULT, GiveText(TypedText(dialog), wParam, lParam));
        return TRUE;
    case CDM_GETFILEPATH: {
        auto names = SplitTypedNames(TypedText(dialog));
        // With nothing typed the answer is the folder itself; of several names the first is used.
        std::string path = names.empty() ? fd->folder : JoinPath(fd->folder, names[0]);
        SetWindowLongPtr(dialog, DWLP_MSGRESULT, GiveText(path, wParam, lParam));
        return TRUE;
    }
    case CDM_GETFOLDERPATH:
        SetWindowLongPtr(dialog, DWLP_MSGRESULT, GiveText(fd->folder, wParam, lParam));
        return TRUE;
    case CDM_SETCONTROLTEXT:
        SetDlgItemText(dialog, static_cast<int>(wParam), reinterpret_cast<LPCSTR>(lParam));
        return TRUE;
    case CDM_HIDECONTROL:
        ShowWindow(GetDlgItem(dialog, static_cast<int>(wParam)), SW_HIDE);
        return TRUE;
    case CDM_SETDEFEXT:
        // Null clears the extension. Accept reads it at the next OK, so a hook can change it when
        // the type changes.
        fd->defExt = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        return TRUE;
    default:
        return FALSE;
    }
}

// Checks the caller's structure, runs the modal dialog and turns its end code into TRUE or FALSE.
// Each early return sets an error first, so the caller can tell it from a cancel.
BOOL Run(LPOPENFILENAME ofn, bool save)
{
    g_lastError = 0;
    if (!ofn) {
        g_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    // Two sizes are accepted: the full structure and the shorter one that ends just before
    // pvReserved.
    if (ofn->lStructSize != sizeof(OPENFILENAME) && ofn->lStructSize != offsetof(OPENFILENAME, pvReserved)) {
        g_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        g_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) {
        g_lastError = CDERR_NOHOOK;
        return FALSE;
    }
    // May live on the stack because DialogBoxIndirectParam returns only after the dialog has
    // ended.
    FileDialog fd;
    fd.ofn = ofn;
    fd.save = save;
    fd.filters = ParseFilter(ofn->lpstrFilter);
    // The dialog's own size in dialog units of its font; the controls are placed in pixels by Layout.
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER
        | ((ofn->Flags & OFN_ENABLESIZING) ? WS_THICKFRAME : 0);
    lum::DialogTemplateWriter tmpl(style, 0, 0, 0, 300, 200, save ? "Save As" : "Open");
    tmpl.SetFont(8, "DejaVu Sans");
    INT_PTR result = DialogBoxIndirectParam(ofn->hInstance, tmpl.Template(), ofn->hwndOwner, DialogProc,
                                            reinterpret_cast<LPARAM>(&fd));
    if (result == IDOK)
        return TRUE;
    // -1 means that the dialog could not be run, so no code in Accept has set an error.
    if (result == -1)
        g_lastError = CDERR_DIALOGFAILURE;
    return FALSE; // a cancel leaves the error 0; a too-small buffer left FNERR_BUFFERTOOSMALL
}

} // namespace

BOOL GetOpenFileName(LPOPENFILENAME ofn) { return Run(ofn, false); }

BOOL GetSaveFileName(LPOPENFILENAME ofn) { return Run(ofn, true); }

// Reading does not clear the value; it lasts until the next open or save call on this thread.
DWORD CommDlgExtendedError() { return g_lastError; }
