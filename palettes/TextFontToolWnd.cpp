/*
 * Shows one bound record in a set of child controls and writes what the user does there back into
 * it. A record comes in through SetTextSettings or SetCalendarText, and ShowRecord spreads its
 * values over the controls, which must already exist. In the other direction, button clicks and
 * size edits arrive through OnCommand and face choices through OnFontChosen; they write to the
 * record first and then call Notify. Two timers serve this: one delays the preview worker, the
 * other commits a typed size. The tab class at the end hosts a full-mode tool and passes its
 * notices upward.
 */
#include "palettes/TextFontToolWnd.h"

#include "palettes/CalendarRecord.h"
#include "palettes/PaletteLook.h"
#include "palettes/PaletteMessages.h"

#include "uikit/UIBitmapButton.h"
#include "uikit/UIDecimalEdit.h"
#include "uikit/UIHotFontCombo.h"

#include "editor/EditDataStore.h"
#include "env/AppEnv.h"
#include "resources/palette_ids.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>

using namespace lum::palettes;
using lum::editor::EditDataStore;

namespace {

// The first index of these three tables is the group (0 horizontal, 1 vertical) and the second the
// position in it, the same indexes that m_align, m_horizontal and m_vertical use. Reordering one
// table means reordering them all.
const char* const kAlignNames[2][3] = { { "TextAlignLeft.bmp", "TextAlignHCenter.bmp", "TextAlignRight.bmp" },
    { "TextAlignTop.bmp", "TextAlignVCenter.bmp", "TextAlignBottom.bmp" } };
constexpr UINT kAlignTips[2][3] = { { IDS_PALETTE_ALIGN_LEFT, IDS_PALETTE_ALIGN_HCENTER, IDS_PALETTE_ALIGN_RIGHT },
    { IDS_PALETTE_ALIGN_TOP, IDS_PALETTE_ALIGN_VCENTER, IDS_PALETTE_ALIGN_BOTTOM } };
constexpr int kAlignLefts[2][3] = { { 16, 52, 88 }, { 137, 173, 209 } };

// The row of a face in a list: CB_FINDSTRINGEXACT's whole-text search that ignores case.
int FindFace(UIHotFontCombo* list, const std::string& face)
{
    // An absent list or empty name gives -1, the same value as a failed search, so callers need a
    // single test.
    if (!list || face.empty())
        return -1;
    return list->FindStringExact(-1, face.c_str());
}

// Holds a flag set for as long as it lives.
class WritingScope {
public:
    // The destructor clears the flag and does not restore an earlier value, so two scopes on the
    // same flag must not be nested: the inner one would end the outer one's protection.
    explicit WritingScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~WritingScope() { m_flag = false; }
    // A copy's destructor would clear the flag while the first scope is still at work.
    WritingScope(const WritingScope&) = delete;
    WritingScope& operator=(const WritingScope&) = delete;

private:
    bool& m_flag;
};

} // namespace

BEGIN_MESSAGE_MAP(TextFontToolWnd, SubPanelWnd)
    ON_WM_TIMER()
    ON_MESSAGE(WM_FONT_CHOSEN, OnFontChosen)
    ON_MESSAGE(WM_FONT_PREVIEW_IDLE, OnPreviewIdle)
END_MESSAGE_MAP()

TextFontToolWnd::TextFontToolWnd() = default;

// The window is taken down here because, once the base destructor runs, the control members are
// gone and virtual calls no longer reach this class's DestroyControls.
TextFontToolWnd::~TextFontToolWnd() { DestroyOwnWindow(); }

BOOL TextFontToolWnd::Create(POINT origin, CWnd* owner, bool full)
{
    m_full = full;
    // Word mode decides the height before full mode does, so SetWordMode has to be called before
    // Create.
    const int height = m_word ? 120 : full ? 244 : 122;
    const RECT rect { origin.x, origin.y, origin.x + 253, origin.y + height };
    return CreateSubPanel(owner, "Change Text font tool  Palette", rect);
}

UIBitmapButton* TextFontToolWnd::MakeBox(const RECT& rect, const char* picture, UINT text)
{
    // The caller takes ownership of the returned pointer, here by passing it to a unique_ptr's
    // reset. Until the release, the local unique_ptr frees the button if a step throws.
    auto box = std::make_unique<UIBitmapButton>();
    // The id is 0 and BN_CLICKED is 0 too, so a click reaches OnCommand with wParam 0 and the
    // button is known only by its window handle.
    box->Create(&rect, this, 0);
    LoadButtonPicture(*box, picture);
    box->SetImageText(SharedPicture(picture).c_str(), InterfaceFont(), text, kPanelFill);
    UIBitmapButton* made = box.get();
    box.release();
    return made;
}

void TextFontToolWnd::CreateFaceLists(const EditDataStore& store)
{
    // Without CBS_SORT the rows stay in the order they are added, which keeps the same-face entry
    // at row 0. The 200-pixel height given to each list includes its dropped part.
    const DWORD listStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED
        | CBS_HASSTRINGS | CBS_AUTOHSCROLL;
    if (m_japanese) {
        m_japaneseList = std::make_unique<UIHotFontCombo>();
        m_japaneseList->Create(listStyle, CRect(87, 31, 247, 231), this, kJapaneseListId);
        m_japaneseList->ResetContent();
        for (const auto& entry : store.japaneseFonts)
            if (!entry.name.empty())
                m_japaneseList->AddString(entry.name.c_str());
    }
    m_latinList = std::make_unique<UIHotFontCombo>();
    // On a Japanese system the Japanese list takes the upper place and this one moves 32 pixels
    // down; otherwise this list has the upper place to itself.
    const CRect latinRect = m_japanese ? CRect(87, 63, 247, 263) : CRect(87, 31, 247, 231);
    m_latinList->Create(listStyle, latinRect, this, kLatinListId);
    m_latinList->ResetContent();
    // Row 0 means "use the Japanese face here too". WriteFaces relies on that by looking up a
    // Latin entry only for rows above 0, and ShowFaces selects the row when both names are equal.
    if (m_japanese)
        m_latinList->AddString(PaletteString(IDS_PALETTE_SAME_FACE).c_str());
    for (const auto& entry : store.otherFonts)
        if (!entry.name.empty())
            m_latinList->AddString(entry.name.c_str());
    SetInterfaceFont(m_latinList.get());
}

void TextFontToolWnd::CreateSizeAndAlignment()
{
    m_autoSize.reset(MakeBox(RECT { 19, 128, 35, 144 }, "CheckBox16.bmp", IDS_PALETTE_AUTO_SIZE));
    m_sizeEdit = std::make_unique<UIDecimalEdit>();
    m_sizeEdit->Create(WS_CHILD | WS_VISIBLE | ES_RIGHT | ES_AUTOHSCROLL, CRect(175, 130, 226, 146), this,
                       kSizeEditId);
    SetInterfaceFont(m_sizeEdit.get());
    m_sizeEdit->SetRange(kLeastPoints, kMostPoints);
    m_sizeEdit->SetFormat(1, FALSE);
    m_sizeEdit->SetAllowNegative(FALSE);
    // Five characters hold the longest value in range, "300.0".
    m_sizeEdit->LimitText(5);
    m_sizeEdit->SetValue(10);
    for (int group = 0; group < 2; ++group)
        for (int i = 0; i < 3; ++i) {
            auto button = std::make_unique<UIBitmapButton>();
            // Each button is 34 pixels wide: group 0, position 1 spans 52 to 86, leaving a gap of
            // 2 before the next one at 88.
            const RECT rect { kAlignLefts[group][i], 206, kAlignLefts[group][i] + 34, 228 };
            button->Create(&rect, this, 0);
            LoadButtonPicture(*button, kAlignNames[group][i]);
            button->SetToolTip(kAlignTips[group][i]);
            m_align[group][i] = std::move(button);
        }
}

void TextFontToolWnd::CreateControls()
{
    // This must be known first: the lists, their places and the vertical box all depend on it.
    m_japanese = AppEnv::Instance()->IsJapanese();
    EditDataStore& store = EditDataStore::Instance();
    store.LoadTexts();
    CreateFaceLists(store);

    if (m_japanese)
        m_verticalBox.reset(MakeBox(RECT { 182, 98, 198, 114 }, "CheckBox16.bmp", IDS_PALETTE_VERTICAL));
    m_bold.reset(MakeBox(RECT { 19, 98, 35, 114 }, "CheckBox16.bmp", IDS_PALETTE_BOLD));
    m_italic.reset(MakeBox(RECT { 98, 98, 114, 114 }, "CheckBox16.bmp", IDS_PALETTE_ITALIC));
    if (m_full)
        CreateSizeAndAlignment();
    const UINT labels[6] = { IDS_PALETTE_TAB_FONT, IDS_PALETTE_FACE, IDS_PALETTE_LATIN_FACE, IDS_PALETTE_ALIGNMENT,
        IDS_PALETTE_SIZE, 0 };
    // Paint picks the labels by these positions: 0 and 3 are captions, 1, 2 and 4 stand beside
    // controls. The closing 0 in the table is not loaded.
    for (int i = 0; i < 5; ++i)
        m_labels[i] = PaletteString(labels[i]);
    if (m_japanese) {
        const std::string face = PaletteString(IDS_PALETTE_INITIAL_FACE_JA);
        m_japaneseList->InitItems(face.c_str());
        m_latinList->InitItems(face.c_str());
        // Row 0 is the same-face entry here, whereas in the other branch it is the first font.
        m_latinList->SetCurSel(0);
    } else {
        m_latinList->InitItems(PaletteString(IDS_PALETTE_INITIAL_FACE).c_str());
        m_latinList->SetCurSel(0);
    }
    // The face previews are drawn by a worker; it starts once the palette has
    // shown, so that a palette made and replaced at once (the selection
    // moving on) neither waits for it nor shares the processor with it.
    SetTimer(kPreviewTimer, kPreviewDelay, nullptr);
}

void TextFontToolWnd::DestroyControls()
{
    // The timer goes before the edit does, since its tick uses the edit. A size typed so far is
    // not lost, because OnSizeTyped has already put it in the record.
    if (m_sizeTimer)
        KillTimer(kSizeTimer);
    m_sizeTimer = 0;
    KillTimer(kPreviewTimer);
    DestroyChildren(m_japaneseList, m_latinList, m_verticalBox, m_bold, m_italic, m_autoSize, m_sizeEdit);
    for (auto& group : m_align)
        for (auto& button : group)
            DestroyChild(button.get());
}

UIBitmapButton* TextFontToolWnd::AlignButton(int group, int index) const
{
    // Null is returned for an index out of range and also when the tool is not full, as the
    // buttons are then never made.
    if (group < 0 || group > 1 || index < 0 || index > 2)
        return nullptr;
    return m_align[group][index].get();
}

void TextFontToolWnd::SetTextSettings(TextSettings* record, TextChangeFlags* flags)
{
    // The tool keeps bare pointers and owns neither object, so both must stay alive while bound.
    // Only one kind of record is bound at a time, which is why the other pointer is cleared; flags
    // may be null.
    m_text = record;
    m_flags = flags;
    m_calendar = nullptr;
    ShowRecord();
}

void TextFontToolWnd::SetCalendarText(CalendarRecord* record)
{
    m_calendar = record;
    m_text = nullptr;
    m_flags = nullptr;
    // A vertical click changes only a text record, so the box has no use for a calendar.
    if (m_verticalBox)
        m_verticalBox->ShowWindow(SW_HIDE);
    ShowRecord();
}

void TextFontToolWnd::ShowRecord()
{
    // With nothing bound the controls keep what they last showed.
    if (!m_text && !m_calendar)
        return;
    bool bold = false, italic = false, automatic = false;
    int32_t size = 0, alignment = 0;
    std::string latin, japanese;
    // Both kinds of record are reduced to the same local values, so that the code below need not
    // know which one is bound.
    if (m_text) {
        bold = m_text->bold, italic = m_text->italic, automatic = m_text->autoSize;
        size = m_text->size, alignment = m_text->alignment;
        latin = m_text->face1, japanese = m_text->face2;
    } else {
        const auto& text = m_calendar->style.text;
        bold = text.bold, italic = text.italic, automatic = text.autoSize;
        size = text.fontSize, alignment = text.alignment;
        latin = m_calendar->face1, japanese = m_calendar->face2;
    }
    m_bold->SetState(bold ? 1 : 0);
    m_italic->SetState(italic ? 1 : 0);
    ShowFaces(latin, japanese);
    if (m_full) {
        ShowSize(size, automatic);
        ShowAlignment(alignment);
    }
    // This comes last, after ShowSize and the others have set their states, and is repeated on
    // each showing; its positions are absolute, so repeating it moves nothing further.
    if (m_word)
        ApplyWordLayout();
}

void TextFontToolWnd::ShowFaces(const std::string& latin, const std::string& japanese)
{
    if (!m_japanese) {
        // With a single list, one face serves both scripts, as in WriteFaces.
        m_latinFace = m_japaneseFace = latin;
        const int row = FindFace(m_latinList.get(), latin);
        if (row >= 0)
            m_latinList->SetCurSel(row);
        return;
    }
    // A leading "@" is the Windows mark of a face's vertical variant.
    const bool vertical = !japanese.empty() && japanese[0] == '@';
    if (m_verticalBox)
        m_verticalBox->SetState(vertical ? 1 : 0);
    std::string plain = japanese;
    if (vertical) {
        // The list holds plain names only, so the vertical name is traced back to its entry. If no
        // entry has it, the name stays empty, FindFace gives -1 and the Japanese list ends up with
        // no selection.
        plain.clear();
        for (const auto& entry : EditDataStore::Instance().japaneseFonts)
            if (strcasecmp(entry.verticalName.c_str(), japanese.c_str()) == 0) {
                plain = entry.name;
                break;
            }
    }
    const int row = FindFace(m_japaneseList.get(), plain);
    m_japaneseList->SetCurSel(row);
    // Equal names are what WriteFaces stores for row 0, so they select that row again.
    if (strcasecmp(latin.c_str(), japanese.c_str()) == 0)
        m_latinList->SetCurSel(0);
    else if (const int latinRow = FindFace(m_latinList.get(), latin); latinRow >= 0)
        m_latinList->SetCurSel(latinRow);
    m_latinFace = latin;
    m_japaneseFace = japanese;
}

void TextFontToolWnd::ShowSize(int32_t size, bool automatic)
{
    // Kept for Paint, which has to draw the number itself while the edit is hidden.
    m_autoSizeOn = automatic;
    if (m_autoSize)
        m_autoSize->SetState(automatic ? 1 : 0);
    if (m_sizeEdit) {
        // Setting the value makes the edit send EN_UPDATE, which OnSizeTyped would otherwise take
        // for typing and write into the record.
        const WritingScope writing(m_writingSize);
        m_sizeEdit->SetValue(PointsFromSize(size));
        m_sizeEdit->ShowWindow(automatic ? SW_HIDE : SW_SHOW);
    }
    Invalidate(FALSE);
}

void TextFontToolWnd::ShowAlignment(int32_t fal)
{
    // For example 0x24 (right, middle) becomes palette value 0x4, which splits into horizontal 2
    // and vertical 1.
    SplitPaletteAlign(PaletteAlignFromFal(fal), &m_horizontal, &m_vertical);
    for (int i = 0; i < 3; ++i) {
        if (m_align[0][i])
            m_align[0][i]->SetState(i == m_horizontal ? 1 : 0);
        if (m_align[1][i])
            m_align[1][i]->SetState(i == m_vertical ? 1 : 0);
    }
}

void TextFontToolWnd::ApplyWordLayout()
{
    for (auto* button : { m_autoSize.get(), m_verticalBox.get() })
        if (button)
            button->ShowWindow(SW_HIDE);
    // On a Japanese system only the Japanese list remains; elsewhere the Latin list is the sole
    // one and has to stay.
    if (m_japanese && m_latinList)
        m_latinList->ShowWindow(SW_HIDE);
    for (auto& group : m_align)
        for (auto& button : group)
            if (button)
                button->ShowWindow(SW_HIDE);
    m_bold->SetWindowPos(nullptr, 19, 73, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_italic->SetWindowPos(nullptr, 98, 73, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The edit rises from 130 to 100, the same 30 pixels that SizeArea and Paint subtract; the
    // three must agree.
    if (m_sizeEdit)
        m_sizeEdit->SetWindowPos(nullptr, 175, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The window handle in wParam tells the owner which tool speaks. Callers update the record first,
// so that the owner finds the new values there.
void TextFontToolWnd::Notify() { PostToOwner(WM_FONT_TOOL_CHANGED, reinterpret_cast<WPARAM>(m_hWnd)); }

void TextFontToolWnd::WriteFaces(bool vertical)
{
    const auto& store = EditDataStore::Instance();
    const int j = m_japaneseList ? m_japaneseList->GetCurSel() : -1;
    const int l = m_latinList->GetCurSel();
    std::string latin, japanese;
    if (m_japanese) {
        // Without a chosen Japanese face nothing is written, so the record keeps its names.
        if (j < 0)
            return;
        // The lists hold only named entries: find the entries by their text.
        CString jText, lText;
        m_japaneseList->GetLBText(j, jText);
        const lum::editor::FontEntry* jEntry = nullptr;
        for (const auto& entry : store.japaneseFonts)
            if (entry.name == jText.Str())
                jEntry = &entry;
        // The Japanese entry is the starting value, so row 0, no selection and a Latin text
        // missing from the store all end with the same face for both scripts.
        const lum::editor::FontEntry* lEntry = jEntry;
        if (l > 0) {
            m_latinList->GetLBText(l, lText);
            for (const auto& entry : store.otherFonts)
                if (entry.name == lText.Str())
                    lEntry = &entry;
        }
        if (!jEntry || !lEntry)
            return;
        // An entry without a vertical name keeps its plain one even in vertical writing.
        latin = vertical && !lEntry->verticalName.empty() ? lEntry->verticalName : lEntry->name;
        japanese = vertical && !jEntry->verticalName.empty() ? jEntry->verticalName : jEntry->name;
    } else {
        if (l < 0)
            return;
        CString text;
        m_latinList->GetLBText(l, text);
        latin = japanese = text.Str();
    }
    if (m_text) {
        m_text->face1 = latin;
        m_text->face2 = japanese;
        // Both flags are set even if only one list was used, since both names are rewritten.
        if (m_flags) {
            m_flags->Set(TextChangeFlags::kFace1);
            m_flags->Set(TextChangeFlags::kFace2);
        }
    } else if (m_calendar) {
        m_calendar->SetFaces(latin.c_str(), japanese.c_str());
    }
    m_latinFace = latin;
    m_japaneseFace = japanese;
}

LRESULT TextFontToolWnd::OnFontChosen(WPARAM, LPARAM)
{
    if (!m_text && !m_calendar)
        return 0;
    // Both names are built anew whichever list sent the message. Without a vertical box, writing
    // is horizontal.
    WriteFaces(m_verticalBox && m_verticalBox->IsOn());
    Notify();
    return 0;
}

// A message carrying the Latin list's own handle fails the test below, so the chain ends there and
// the Latin worker is not started again.
LRESULT TextFontToolWnd::OnPreviewIdle(WPARAM wParam, LPARAM)
{
    // The Latin previews start once the Japanese ones are done: one worker at a time.
    if (m_japanese && m_japaneseList && (wParam == 0 || reinterpret_cast<HWND>(wParam) == m_japaneseList->GetSafeHwnd())
        && !m_latinList->IsRunning())
        m_latinList->StartRenderThread();
    return 0;
}

BOOL TextFontToolWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const HWND from = reinterpret_cast<HWND>(lParam);
    // The size box has its own id, so its updates have a nonzero wParam and must be caught before
    // the button test below.
    if (HIWORD(wParam) == EN_UPDATE && LOWORD(wParam) == kSizeEditId) {
        OnSizeTyped();
        return TRUE;
    }
    if (wParam != 0 || !from || !PressButton(from))
        return CWnd::OnCommand(wParam, lParam);
    // This runs before the notice so that the owner reads a complete record. Only the full tool
    // has the size box this step uses without a null test.
    if (m_full)
        TakeAlignmentAndTypedSize();
    Notify();
    return TRUE;
}

bool TextFontToolWnd::PressButton(HWND from)
{
    // The null test matters because some buttons exist only in full mode or on a Japanese system.
    auto is = [from](const std::unique_ptr<UIBitmapButton>& b) { return b && b->GetSafeHwnd() == from; };
    if (is(m_verticalBox)) {
        // The click does not toggle the box by itself; the new state is worked out from the old
        // one and set here.
        const bool on = !m_verticalBox->IsOn();
        m_verticalBox->SetState(on ? 1 : 0);
        if (m_text) {
            m_text->angle = on ? 2700 : 0;
            // The new state is passed on because the faces must switch between plain and vertical
            // names together with the angle.
            WriteFaces(on);
        }
        return true;
    }
    if (is(m_bold) || is(m_italic)) {
        UIBitmapButton* box = is(m_bold) ? m_bold.get() : m_italic.get();
        const bool on = !box->IsOn();
        box->SetState(on ? 1 : 0);
        const bool bold = box == m_bold.get();
        if (m_text) {
            (bold ? m_text->bold : m_text->italic) = on;
            if (m_flags)
                m_flags->Set(bold ? TextChangeFlags::kBold : TextChangeFlags::kItalic);
        } else if (m_calendar) {
            (bold ? m_calendar->style.text.bold : m_calendar->style.text.italic) = on;
        }
        return true;
    }
    if (is(m_autoSize)) {
        const bool on = !m_autoSize->IsOn();
        m_autoSize->SetState(on ? 1 : 0);
        m_autoSizeOn = on;
        if (m_text) {
            m_text->autoSize = on;
            if (m_flags)
                m_flags->Set(TextChangeFlags::kAutoSize);
        }
        // No null test is needed: the edit is made together with the automatic-size box, whose
        // click led here.
        m_sizeEdit->ShowWindow(on ? SW_HIDE : SW_SHOW);
        // The frame's colours and the painted number depend on the mode, so that part is redrawn
        // and the rest of the panel left alone.
        const RECT area = SizeArea();
        InvalidateRect(&area, FALSE);
        return true;
    }
    for (int group = 0; group < 2; ++group)
        for (int i = 0; i < 3; ++i)
            if (is(m_align[group][i])) {
                // The three buttons act as a radio group, and clicking the lit one leaves it lit.
                for (int k = 0; k < 3; ++k)
                    m_align[group][k]->SetState(k == i ? 1 : 0);
                (group == 0 ? m_horizontal : m_vertical) = i;
                // Only the flag and the index are set here; OnCommand then has
                // TakeAlignmentAndTypedSize write the alignment itself.
                if (m_flags)
                    m_flags->Set(TextChangeFlags::kAlignment);
                return true;
            }
    return false;
}

void TextFontToolWnd::TakeAlignmentAndTypedSize()
{
    // Centre and bottom, indexes 1 and 2, give 0x41. The value is written after each button click,
    // but the alignment flag is set only by an alignment button.
    const int32_t fal = FalFromPaletteAlign(JoinPaletteAlign(m_horizontal, m_vertical));
    if (m_text)
        m_text->alignment = fal;
    else if (m_calendar)
        m_calendar->style.text.alignment = fal;
    // A size still being typed is taken as it stands.
    const bool typing = m_sizeTimer != 0;
    {
        // Commit may rewrite the box's text, and that update must not count as typing.
        const WritingScope writing(m_writingSize);
        m_sizeEdit->Commit();
    }
    // A running size timer is the sign that the user has typed and the tick has not yet come.
    // Without it the record's size is left alone.
    if (typing && m_text) {
        m_text->size = TypedSize();
        if (m_flags)
            m_flags->Set(TextChangeFlags::kSize);
    }
}

int32_t TextFontToolWnd::TypedSize() const
{
    CString text;
    m_sizeEdit->GetWindowText(text);
    // A number still being typed may lie beyond what the box takes ("999" on
    // the way to nothing, ".5"): the text gets the nearest size the box would
    // commit, never one it refuses. An empty or zero box stands for 10 points.
    double points = std::atof(text.Str().c_str());
    // Zero skips the clamp, which would make it 1 point, so that SizeFromPoints can turn it into
    // 10. A typed "999" becomes 300 points, stored as 10583.
    if (points != 0)
        points = std::clamp(points, kLeastPoints, kMostPoints);
    return SizeFromPoints(points);
}

void TextFontToolWnd::OnSizeTyped()
{
    // The box also updates when the tool shows a size or reformats one; that
    // changes nothing, else showing the selection (after an undo too) would
    // be a change of its own.
    if (!m_full || !m_text || m_writingSize)
        return;
    // Nor is the box's own reformatting when it takes or loses the focus: the
    // size it shows, read back, is the size the record holds.
    const int32_t typed = TypedSize();
    // The stored size goes through the same rounding to text as the box. A stored 420 is shown as
    // "11.9", which reads back as 419; comparing 419 with 420 directly would report a change
    // nobody made.
    if (typed == SizeFromPoints(std::atof(SizeText(m_text->size).c_str())))
        return;
    m_text->size = typed;
    if (m_flags)
        m_flags->Set(TextChangeFlags::kSize);
    Notify();
    // Further keys do not restart the timer, so the commit comes two seconds after the first key,
    // not the last.
    if (!m_sizeTimer)
        m_sizeTimer = SetTimer(kSizeTimer, 2000, nullptr);
}

void TextFontToolWnd::OnTimer(UINT_PTR id)
{
    if (id == kPreviewTimer) {
        // Windows timers repeat until killed, and the previews need starting once.
        KillTimer(kPreviewTimer);
        // On a Japanese system the Latin list follows later, through OnPreviewIdle.
        UIHotFontCombo* first = m_japanese ? m_japaneseList.get() : m_latinList.get();
        if (first)
            first->StartRenderThread();
        return;
    }
    if (id != kSizeTimer) {
        Default();
        return;
    }
    KillTimer(kSizeTimer);
    // Cleared so that the next key starts a new timer and a button click no longer sees typing in
    // progress.
    m_sizeTimer = 0;
    {
        const WritingScope writing(m_writingSize);
        m_sizeEdit->Commit();
    }
    if (m_text) {
        // After the commit the box's own value is taken, replacing the provisional one OnSizeTyped
        // wrote key by key.
        m_text->size = SizeFromPoints(m_sizeEdit->GetValue());
        if (m_flags)
            m_flags->Set(TextChangeFlags::kSize);
    }
    Notify();
}

RECT TextFontToolWnd::SizeArea() const
{
    RECT edit { 175, 130, 226, 146 };
    if (m_word)
        ::OffsetRect(&edit, 0, -30);
    // Covers the edit, the two frame rings and the "pt" beside it: 127, 128 to 247, 148, or 30
    // pixels higher in word mode.
    return RECT { edit.left - 48, edit.top - 2, edit.right + 21, edit.bottom + 2 };
}

void TextFontToolWnd::Paint(CDC* dc, const CRect& client)
{
    const int bottom = m_word ? 120 : m_full ? 157 : 122;
    DrawPanelExact(dc, RECT { 1, 1, 253, bottom });
    DrawCaptionBar(dc, RECT { 5, 7, 247, 24 }, m_labels[0]);
    DrawLabel(dc, RECT { 5, 31, 87, 50 }, m_labels[1], DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    if (m_japanese && !m_word)
        DrawLabel(dc, RECT { 5, 63, 87, 82 }, m_labels[2], DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    // What follows belongs to the size and alignment controls, which only the full tool has.
    if (!m_full)
        return;
    if (!m_word) {
        DrawPanelExact(dc, RECT { 1, 167, 253, 244 });
        DrawCaptionBar(dc, RECT { 5, 174, 247, 191 }, m_labels[3]);
    }
    RECT edit { 175, 130, 226, 146 };
    if (m_word)
        ::OffsetRect(&edit, 0, -30);
    // A dark upper left and light lower right edge make the box look sunken; with automatic size
    // on, one grey makes it look flat and disabled.
    const COLORREF outer = m_autoSizeOn ? RGB(180, 180, 180) : RGB(118, 118, 118);
    const COLORREF inner = m_autoSizeOn ? RGB(180, 180, 180) : RGB(220, 220, 220);
    // The rings lie outside the edit's rectangle, so the child window does not cover them. The
    // first runs from 174, 129 to 227, 147.
    for (int ring = 1; ring <= 2; ++ring) {
        const RECT r { edit.left - ring, edit.top - ring, edit.right + ring, edit.bottom + ring };
        dc->FillSolidRect(r.left, r.top, r.right - r.left, 1, outer);
        dc->FillSolidRect(r.left, r.top, 1, r.bottom - r.top, outer);
        dc->FillSolidRect(r.left, r.bottom - 1, r.right - r.left, 1, inner);
        dc->FillSolidRect(r.right - 1, r.top, 1, r.bottom - r.top, inner);
    }
    // The edit is hidden in this mode, so its background and number are painted in its place.
    if (m_autoSizeOn) {
        dc->FillSolidRect(&edit, RGB(245, 245, 245));
        const int32_t size = m_text ? m_text->size : 0;
        DrawLabel(dc, RECT { edit.left, edit.top, edit.right - 2, edit.bottom }, SizeText(size),
                  DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    }
    DrawLabel(dc, RECT { edit.left - 60, edit.top, edit.left - 6, edit.bottom }, m_labels[4],
              DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    DrawLabel(dc, RECT { edit.right + 7, edit.top, edit.right + 20, edit.bottom }, "pt",
              DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
}

// ---- the font tab

BEGIN_MESSAGE_MAP(TextFontPanelWnd, TextTabWnd)
    ON_MESSAGE(WM_FONT_TOOL_CHANGED, OnFontToolChanged)
END_MESSAGE_MAP()

TextFontPanelWnd::TextFontPanelWnd() : TextTabWnd("Change Text font  Palette", RECT { 0, 0, 258, 300 }) { }
TextFontPanelWnd::~TextFontPanelWnd() = default;

void TextFontPanelWnd::CreateControls()
{
    // The tool is 244 high in full mode and so ends at 246, just above the favourites button at
    // 254.
    m_tool.Create(POINT { 4, 2 }, this, true);
    m_favourite = MakeFavouriteButton(this, RECT { 33, 254, 233, 284 });
}

void TextFontPanelWnd::DestroyControls() { DestroyChildren(m_tool, m_favourite); }

// The tool works directly on the tab's record and flags, so nothing has to be copied back.
void TextFontPanelWnd::ShowRecord() { m_tool.SetTextSettings(m_record, m_flags); }

LRESULT TextFontPanelWnd::OnFontToolChanged(WPARAM, LPARAM)
{
    // The record already holds the change, so passing the news on is enough.
    TellOwner();
    return 0;
}
