/*
 * Puts the questions, the progress window and the closing report of a file operation before the
 * user. The calls belong in an order: ConfirmDelete before the work, Step and ConfirmReplace
 * during it, Finish at the end. They share m_cancelled, which a refused question, the Cancel
 * button or a quit message sets and nothing clears; Step then returns false. They also share
 * m_start, from which Step measures the delay before the window appears and which each question
 * sets anew. Step handles waiting window messages itself, so Cancel works although the operation
 * runs on the same thread.
 */
#include "shell/FileOperationUi.h"

#include "dialog/QuestionBox.h"

#include "comctl.h"
#include "kernel.h"
#include "user_dialog.h"
#include "user_dialog_template.h"

#include <algorithm>
#include <cctype>
#include <atomic>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// In milliseconds and common to all operations. It is atomic because SetProgressDelay is static
// and may be called on another thread than the one in Step.
std::atomic<unsigned> g_progressDelay { 1000 };

// The answer of a button in the replace question. It must differ from IDYES, IDNO and IDCANCEL, as
// ConfirmReplace tells the buttons apart by these numbers.
constexpr int kReplaceAll = 100;
// Control ids by which Step and ProgressProc reach what ShowProgress adds. The button has IDCANCEL
// instead of a number of its own, because the dialog manager reports Escape and the close box
// under that id.
constexpr int kProgressText = 101;
constexpr int kProgressDetail = 102;
constexpr int kProgressBar = 103;
constexpr int kProgressCount = 104;
// A report gives at most this many reasons, each with at most this many
// names; the rest are counted.
constexpr size_t kReportReasons = 4;
constexpr size_t kReportNamesPerReason = 6;
// Names and folders longer than this lose their middle in the texts.
constexpr size_t kLongestName = 56;
constexpr size_t kLongestFolder = 64;

// The text with its middle left out when it is longer than `longest` bytes,
// cut between whole UTF-8 characters.
std::string Shortened(const std::string& text, size_t longest)
{
    if (text.size() <= longest)
        return text;
    // Moves a cut back to the first byte of the character it falls in; continuation bytes have the
    // form 10xxxxxx.
    auto boundary = [&](size_t at) {
        while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            --at;
        return at;
    };
    // A third of the room goes to the start and the rest, less three bytes for the dots, to the
    // end, where names keep their extension. With 56 allowed and 100 ASCII bytes, bytes 0 to 17
    // and 65 to 99 stay: 18 + 3 + 35 = 56.
    const size_t head = boundary(longest / 3);
    size_t tail = text.size() - (longest - head - 3);
    // The tail moves forward where the head moved back, so a cut inside a character drops that
    // character and the result never grows past `longest`.
    while (tail < text.size() && (static_cast<unsigned char>(text[tail]) & 0xC0) == 0x80)
        ++tail;
    return text.substr(0, head) + "..." + text.substr(tail);
}

std::string Quoted(const std::string& name) { return "\"" + Shortened(name, kLongestName) + "\""; }
std::string QuotedFolder(const std::string& folder) { return "\"" + Shortened(folder, kLongestFolder) + "\""; }

bool IsFolderPath(const std::string& path)
{
    // Links are followed, so a link to a folder counts as a folder; a path that cannot be read
    // counts as none.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// AT_EACCESS checks with the effective user, the one file changes are made as. A folder that does
// not exist also gives false.
bool Writable(const std::string& folder) { return ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0; }

bool ToTrash(const SHFILEOPSTRUCT& op) { return op.wFunc == FO_DELETE && (op.fFlags & FOF_ALLOWUNDO); }

// "moved", "copied", ... as the report says what was not done.
const char* DoneWord(UINT function, bool toTrash)
{
    switch (function) {
    case FO_COPY: return "copied";
    case FO_RENAME: return "renamed";
    case FO_DELETE: return toTrash ? "moved to the trash" : "deleted";
    // FO_MOVE comes here, as it does in the two caption functions below.
    default: return "moved";
    }
}

const char* ReportCaption(UINT function, bool toTrash)
{
    switch (function) {
    case FO_COPY: return "Copy";
    case FO_RENAME: return "Rename";
    case FO_DELETE: return toTrash ? "Move to Trash" : "Delete";
    default: return "Move";
    }
}

const char* ProgressCaption(UINT function, bool toTrash)
{
    switch (function) {
    case FO_COPY: return "Copying";
    case FO_RENAME: return "Renaming";
    case FO_DELETE: return toTrash ? "Moving to the Trash" : "Deleting";
    default: return "Moving";
    }
}

// The size and last change of a file, as the replace question shows them.
std::string Facts(const std::string& path)
{
    struct stat st {};
    // An empty answer tells ConfirmReplace to leave the comparison out.
    if (::stat(path.c_str(), &st) != 0)
        return {};
    char size[32];
    StrFormatByteSize64(st.st_size, size, sizeof size);
    struct tm local {};
    localtime_r(&st.st_mtime, &local);
    char when[32];
    std::strftime(when, sizeof when, "%Y/%m/%d %H:%M", &local);
    return std::string(size) + ", changed " + when;
}

// The system's words for an error, without the final full stop.
std::string SystemText(int error)
{
    char text[256] = {};
    if (!FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(error), 0,
                       text, sizeof text, nullptr))
        return "the system answered error " + std::to_string(error);
    std::string words = text;
    // The words end up inside a sentence of Report, which sets its own full stop, so the line
    // break and stop that system messages end with must go.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.' || words.back() == ' '))
        words.pop_back();
    if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z')
        words[0] = static_cast<char>(words[0] - 'A' + 'a');
    return words;
}

void Place(HWND dialog, int id, int x, int y, int width, int height)
{
    // No repaint is asked for: ShowProgress lays the controls out while the window is still
    // hidden.
    MoveWindow(GetDlgItem(dialog, id), x, y, width, height, FALSE);
}

INT_PTR CALLBACK ProgressProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        // The parameter is the address of the operation's m_cancelled, kept here for WM_COMMAND.
        // The FileOperationUi must therefore outlive the window, which its destructor sees to, and
        // must not be copied.
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        return TRUE;
    case WM_COMMAND:
        // Cancel, Escape and the close box stop the work after the file at hand.
        if (LOWORD(wParam) == IDCANCEL) {
            // The window is not closed here. The flag makes Step return false, and CloseProgress
            // destroys the window once the operation ends.
            if (auto* cancelled = reinterpret_cast<bool*>(GetWindowLongPtr(dialog, DWLP_USER)))
                *cancelled = true;
            EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
            SetDlgItemText(dialog, kProgressCount, "Stopping...");
        }
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

namespace lum::shell {

std::string FolderOf(const std::string& path)
{
    // "/a/b" gives "/a", "/a" gives "/" and "a" gives ".". Without the case for position 0 an item
    // of the root would get an empty folder.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// For a bare name rfind gives npos, and npos + 1 wraps to 0, so the whole text is returned. A path
// ending in a slash gives an empty name.
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The operation is held by reference: the caller's structure, with its flags and title, must stay
// alive as long as this object.
FileOperationUi::FileOperationUi(const SHFILEOPSTRUCT& operation, size_t itemCount)
    : m_op(operation), m_itemCount(itemCount), m_start(GetTickCount64())
{
    m_replaceAll = (m_op.fFlags & FOF_NOCONFIRMATION) != 0;
}

// Covers an operation that is left before Finish: the owner must not stay disabled, nor the window
// point to a flag that is gone.
FileOperationUi::~FileOperationUi() { CloseProgress(); }

void FileOperationUi::SetProgressDelay(unsigned milliseconds) { g_progressDelay = milliseconds; }

// While the progress window is up its own owner is disabled, so a question has to belong to the
// progress window instead.
HWND FileOperationUi::QuestionOwner() const { return m_progress ? m_progress : m_op.hwnd; }

bool FileOperationUi::ConfirmDelete(const std::vector<std::string>& sources)
{
    if ((m_op.fFlags & FOF_NOCONFIRMATION) || sources.empty())
        return true;
    const bool toTrash = ToTrash(m_op);
    std::string what;
    if (sources.size() > 1)
        what = "these " + std::to_string(sources.size()) + " items";
    else if (IsFolderPath(sources[0]))
        what = "the folder " + Quoted(NameOf(sources[0])) + " and everything in it";
    else
        what = Quoted(NameOf(sources[0]));
    std::string text;
    std::vector<lum::dialog::BoxButton> buttons;
    int defaultIndex = 0;
    if (toTrash) {
        text = "Do you want to move " + what + " to the trash?";
        buttons = { { IDOK, "&Move to Trash" }, { IDCANCEL, "Cancel" } };
    } else {
        text = "Do you want to delete " + what + " for good?\n\nThey cannot be brought back.";
        if (sources.size() == 1)
            text = "Do you want to delete " + what + " for good?\n\nIt cannot be brought back.";
        buttons = { { IDOK, "&Delete" }, { IDCANCEL, "Cancel" } };
        // Enter picks Cancel when the deletion is final; for the trash the default stays on the
        // first button, as the items can be fetched back.
        defaultIndex = 1;
    }
    const int answer = lum::dialog::QuestionBox(QuestionOwner(), text, ReportCaption(FO_DELETE, toTrash),
                                                toTrash ? MB_ICONQUESTION : MB_ICONEXCLAMATION, buttons, defaultIndex,
                                                IDCANCEL);
    // The time the user took to answer is not working time; counted in, it would bring up the
    // progress window at the first step.
    m_start = GetTickCount64();
    if (answer != IDOK)
        m_cancelled = true;
    return !m_cancelled;
}

ReplaceAnswer FileOperationUi::ConfirmReplace(const std::string& source, const std::string& target)
{
    if (m_replaceAll)
        return ReplaceAnswer::Replace;
    // Merging needs a folder on both sides; any other pair gets the wording of a replacement.
    const bool folders = IsFolderPath(source) && IsFolderPath(target);
    const char* doing = m_op.wFunc == FO_COPY ? "copying" : "moving";
    std::string text = QuotedFolder(FolderOf(target)) + " already holds " + (folders ? "a folder" : "a file")
        + " named " + Quoted(NameOf(target)) + ".\n\n";
    if (folders) {
        text += std::string("Merge the one you are ") + doing
            + " into it? Files of the same names in it are replaced.";
    } else {
        text += std::string("Replace it with the one you are ") + doing + "?";
        const std::string there = Facts(target), here = Facts(source);
        // Both descriptions or none: one alone gives the user nothing to compare.
        if (!there.empty() && !here.empty())
            text += "\n\nThe one there: " + there + "\nThe one you are " + doing + ": " + here;
    }
    const std::vector<lum::dialog::BoxButton> buttons = {
        { IDYES, folders ? "&Merge" : "&Replace" },
        { kReplaceAll, folders ? "Merge &All" : "Replace &All" },
        { IDNO, "&Skip" },
        { IDCANCEL, "Cancel" },
    };
    // Enter keeps what is there: a file replaced cannot be brought back.
    const int answer = lum::dialog::QuestionBox(QuestionOwner(), text, folders ? "Merge Folders" : "Replace File",
                                                MB_ICONQUESTION, buttons, 2, IDCANCEL);
    m_start = GetTickCount64();
    switch (answer) {
    case IDYES: return ReplaceAnswer::Replace;
    // Remembered here so that later calls return Replace before any question is built. The caller
    // gets ReplaceAll just this once.
    case kReplaceAll: m_replaceAll = true; return ReplaceAnswer::ReplaceAll;
    case IDNO: return ReplaceAnswer::Skip;
    // Whatever is not one of the three other buttons counts as Cancel, so a dismissed box stops
    // the work and replaces nothing.
    default: m_cancelled = true; return ReplaceAnswer::Cancel;
    }
}

bool FileOperationUi::Step(const std::string& source, const std::string& target, bool nextItem)
{
    // Counted before the early returns, so that a window appearing late starts with the right
    // number.
    if (nextItem)
        ++m_itemsStarted;
    if (m_cancelled)
        return false;
    if (m_op.fFlags & FOF_SILENT)
        return true;
    // The delay is looked at between files and not by a timer, so one long file can hold the
    // window back beyond it. If the window cannot be made, the next step tries again and the work
    // goes on without it.
    if (!m_progress && GetTickCount64() - m_start >= g_progressDelay)
        ShowProgress();
    if (!m_progress)
        return true;
    const char* verb = m_op.wFunc == FO_COPY ? "Copying " : m_op.wFunc == FO_RENAME ? "Renaming " : m_op.wFunc == FO_DELETE ? "Deleting " : "Moving ";
    SetDlgItemText(m_progress, kProgressText, (verb + Quoted(NameOf(source))).c_str());
    // The folder goes in unshortened, unlike in the message texts, because the control fits it to
    // its width by itself.
    const std::string detail = m_op.wFunc == FO_DELETE ? "from \"" + FolderOf(source) + "\""
                                                       : "to \"" + FolderOf(target) + "\"";
    SetDlgItemText(m_progress, kProgressDetail, detail.c_str());
    // A cancel disables the button and writes "Stopping..." into this same control, so the count
    // is set only while the button is enabled.
    if (IsWindowEnabled(GetDlgItem(m_progress, IDCANCEL))) {
        const std::string count = std::to_string(m_itemsStarted) + " of " + std::to_string(m_itemCount);
        SetDlgItemText(m_progress, kProgressCount, count.c_str());
    }
    // The bar shows finished items and the text the current one: at the third of five, the text
    // says "3 of 5" and the bar stands at 2. The test for 0 keeps the unsigned count from
    // wrapping.
    SendDlgItemMessage(m_progress, kProgressBar, PBM_SETPOS, m_itemsStarted > 0 ? m_itemsStarted - 1 : 0, 0);
    PumpMessages();
    // Read again after the messages, so that a click handled just now stops the work before this
    // file and not after it.
    return !m_cancelled;
}

void FileOperationUi::ShowProgress()
{
    INITCOMMONCONTROLSEX classes { sizeof classes, ICC_PROGRESS_CLASS };
    InitCommonControlsEx(&classes);
    const bool toTrash = ToTrash(m_op);
    // The caller's title counts only together with FOF_SIMPLEPROGRESS and when it is not empty.
    const char* caption = (m_op.fFlags & FOF_SIMPLEPROGRESS) && m_op.lpszProgressTitle && *m_op.lpszProgressTitle
        ? m_op.lpszProgressTitle
        : ProgressCaption(m_op.wFunc, toTrash);
    // The sizes in the template are placeholders, since the layout below is in pixels. WS_VISIBLE
    // is missing on purpose of that layout: the window shows once everything has its place.
    lum::DialogTemplateWriter t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 100, 50,
                                caption);
    t.SetFont(9, "DejaVu Sans");
    // One line each: a long name loses its end, a long folder its middle.
    t.AddItem(kProgressText, 0x82, "", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, 0, 0, 0, 0);
    t.AddItem(kProgressDetail, 0x82, "", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, 0, 0, 0, 0);
    t.AddItem(kProgressBar, PROGRESS_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0);
    t.AddItem(kProgressCount, 0x82, "", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0);
    t.AddItem(IDCANCEL, 0x80, "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0);
    // The owner takes no input while the work goes on, as under any modal window.
    m_modalOwner = std::make_unique<lum::ModalOwner>(m_op.hwnd);
    m_progress = CreateDialogIndirectParam(nullptr, t.Template(), m_modalOwner->Owner(), ProgressProc,
                                           reinterpret_cast<LPARAM>(&m_cancelled));
    if (!m_progress) {
        // CloseProgress returns early when there is no window, so the owner would otherwise stay
        // blocked until this object is destroyed.
        m_modalOwner.reset();
        return;
    }
    constexpr int kWidth = 400, kMargin = 12, kLine = 18, kButtonWidth = 80, kButtonHeight = 23;
    Place(m_progress, kProgressText, kMargin, kMargin, kWidth - 2 * kMargin, kLine);
    Place(m_progress, kProgressDetail, kMargin, kMargin + kLine + 2, kWidth - 2 * kMargin, kLine);
    Place(m_progress, kProgressBar, kMargin, kMargin + 2 * kLine + 12, kWidth - 2 * kMargin, 16);
    // The rows add up from the top: 12 + 36 + 12 puts the bar at 60, and its height of 16 and a
    // gap of 14 put the button at 90. With the button's 23 and a margin of 12 the client area is
    // 125 high.
    const int bottomRow = kMargin + 2 * kLine + 12 + 16 + 14;
    Place(m_progress, kProgressCount, kMargin, bottomRow + 3, kWidth - 3 * kMargin - kButtonWidth, kLine);
    Place(m_progress, IDCANCEL, kWidth - kMargin - kButtonWidth, bottomRow, kButtonWidth, kButtonHeight);
    // At least 1, because a range from 0 to 0 has no length to draw.
    SendDlgItemMessage(m_progress, kProgressBar, PBM_SETRANGE32, 0, static_cast<LPARAM>(std::max<size_t>(m_itemCount, 1)));
    RECT frame { 0, 0, kWidth, bottomRow + kButtonHeight + kMargin };
    // Turns the client size into the outer size that SetWindowPos takes. Left and top become
    // negative, hence the differences below.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLong(m_progress, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLong(m_progress, GWL_EXSTYLE)));
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    RECT area {};
    if (HWND owner = m_modalOwner->Owner(); owner && IsWindowVisible(owner))
        GetWindowRect(owner, &area);
    else
        SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    SetWindowPos(m_progress, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(m_progress, SW_SHOW);
    UpdateWindow(m_progress);
}

// Takes messages of every window of this thread, so handlers of other windows can run inside Step;
// the caller must expect that between two files.
void FileOperationUi::PumpMessages()
{
    // What is waiting now, not what arrives while it is handled: the work
    // goes on between two looks.
    const unsigned long long until = GetTickCount64() + 50;
    MSG msg;
    while (GetTickCount64() < until && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // A quit request stops the work and is left for the application's own loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            m_cancelled = true;
            return;
        }
        // Handles Tab, Enter and Escape in the progress window. A message it has taken is already
        // dispatched and must not go out a second time.
        if (m_progress && IsDialogMessage(m_progress, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void FileOperationUi::CloseProgress()
{
    if (!m_progress)
        return;
    // The owner first, so that the activation returns to it.
    m_modalOwner.reset();
    DestroyWindow(m_progress);
    m_progress = nullptr;
}

void FileOperationUi::Finish(const std::vector<FileFailure>& failures)
{
    // Comes before the message box, whose owner is the window that was disabled during the work.
    // It also happens when there is nothing to report.
    CloseProgress();
    if (failures.empty() || (m_op.fFlags & FOF_NOERRORUI))
        return;
    const bool toTrash = ToTrash(m_op);
    const std::string text = Report(failures, m_op.wFunc, toTrash, m_itemCount);
    MessageBox(m_op.hwnd, text.c_str(), ReportCaption(m_op.wFunc, toTrash), MB_OK | MB_ICONEXCLAMATION);
}

std::string FileOperationUi::Reason(const FileFailure& failure, UINT function)
{
    // Words supplied with the failure win over the error code. They lose their final stops because
    // Report adds one.
    if (!failure.reason.empty()) {
        std::string reason = failure.reason;
        while (!reason.empty() && reason.back() == '.')
            reason.pop_back();
        // It follows a colon.
        if (reason.size() > 1 && reason[0] >= 'A' && reason[0] <= 'Z' && !(reason[1] >= 'A' && reason[1] <= 'Z'))
            reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
        return reason;
    }
    const std::string& source = failure.source;
    const std::string& target = failure.target;
    switch (failure.error) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        if (function == FO_RENAME)
            return "an item named " + Quoted(NameOf(target)) + " is already there";
        // The item's name is left out here, so that several items refused by one folder get the
        // same text and Report can group them.
        return QuotedFolder(FolderOf(target)) + " already holds an item of that name";
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: {
        // Which folder refuses: the one written into, else the one taken from.
        std::string folder;
        // A deletion writes into no target and a copy changes nothing at its source, so those
        // folders are not blamed. The check is made now and not when the item failed; if both
        // folders can be written, the item itself is named as the obstacle.
        if (function != FO_DELETE && !target.empty() && !Writable(FolderOf(target)))
            folder = FolderOf(target);
        else if (function != FO_COPY && !Writable(FolderOf(source)))
            folder = FolderOf(source);
        if (folder.empty())
            return "it may not be changed";
        return "the folder " + QuotedFolder(folder) + " cannot be written";
    }
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        // A deletion has no target, so its source tells which disk is meant.
        return "the disk of " + QuotedFolder(FolderOf(target.empty() ? source : target)) + " is full";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "it is no longer there";
    case ERROR_SHARING_VIOLATION:
        return IsFolderPath(source) ? "a file in it is in use" : "it is in use";
    case DE_SAMEFILE:
        return "it is there already";
    case DE_DESTSUBTREE:
        return "a folder cannot go into itself";
    case ERROR_FILENAME_EXCED_RANGE:
        return "the name is too long";
    default:
        return SystemText(failure.error);
    }
}

std::string FileOperationUi::Report(const std::vector<FileFailure>& failures, UINT function, bool toTrash,
                                    size_t itemCount)
{
    if (failures.empty())
        return {};
    const std::string done = DoneWord(function, toTrash);
    if (failures.size() == 1)
        return Quoted(NameOf(failures[0].source)) + " was not " + done + ": " + Reason(failures[0], function) + ".";
    // The items of one reason together (a folder that refuses writing names
    // it once for all of its photos), in the order the reasons came.
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (const FileFailure& failure : failures) {
        const std::string reason = Reason(failure, function);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == reason; });
        // Inserting may move the vector's storage, so the iterator is taken anew from insert. The
        // search is by the full text of the reason.
        if (group == groups.end())
            group = groups.insert(groups.end(), { reason, {} });
        group->second.push_back(Quoted(NameOf(failure.source)));
    }
    // The larger number is used so that the total is never smaller than the failures, as in "5 of
    // 3".
    std::string text = std::to_string(failures.size()) + " of " + std::to_string(std::max(itemCount, failures.size()))
        + " items were not " + done + ".";
    size_t told = 0;
    for (size_t g = 0; g < groups.size() && g < kReportReasons; ++g) {
        std::string reason = groups[g].first;
        reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
        text += "\n\n" + reason + ":\n";
        const std::vector<std::string>& names = groups[g].second;
        for (size_t i = 0; i < names.size() && i < kReportNamesPerReason; ++i)
            text += (i ? ", " : "") + names[i];
        if (names.size() > kReportNamesPerReason)
            text += " and " + std::to_string(names.size() - kReportNamesPerReason) + " more";
        text += ".";
        // Counts the whole group, including names summed up as "more". What is left over belongs
        // to reasons past the fourth: with five reasons of three items each, told is 12 and the
        // last line speaks of 3.
        told += names.size();
    }
    if (told < failures.size())
        text += "\n\n" + std::to_string(failures.size() - told) + " more for other reasons.";
    return text;
}

} // namespace lum::shell
