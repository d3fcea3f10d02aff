/*
 * Runs the two palettes that deal with postmarks: one edits the postmark selected on the page, the
 * other sets up the stamp tool with an illustration or a new postmark. Both share three line
 * edits, a postmark grid and a colour picker, whose messages end in an ApplyPostmark of the
 * palette's own. The change palette reads the glyph first and then writes property commands for
 * the selection; the new-stamp palette writes to ToolSettings and switches between its modes 4
 * (illustration) and 5 (postmark). Positions in PlaceControls and Paint belong together and have
 * to be changed together.
 */
#include "palettes/PostmarkPalettes.h"

#include "palettes/DecorPickers.h"
#include "palettes/PaletteBrushes.h"
#include "palettes/PaletteEditing.h"
#include "palettes/PaletteLook.h"
#include "palettes/PaletteMessages.h"

#include "uikit/ColorPickerWnd.h"
#include "uikit/UIComboBox.h"
#include "uikit/UIEditCtrl.h"
#include "uikit/FlatPopupMenu.h"
#include "uikit/UIMenuButton.h"

#include "editor/EditDataStore.h"
#include "editor/Glyph.h"
#include "editor/GlyphTag.h"
#include "editor/PostmarkMaterial.h"
#include "editor/SelectedGlyph.h"
#include "editor/ToolSettings.h"
#include "env/AppEnv.h"
#include "env/RegKey.h"
#include "env/XmlDocument.h"
#include "resources/palette_ids.h"

#include "duzo_image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

using namespace lum::palettes;
using lum::editor::EditDataStore;
using lum::editor::Glyph;
using lum::editor::GlyphTag;
using lum::editor::SelectedGlyph;

namespace {

std::string LineCaption(const std::string& format, int line)
{
    char text[64];
    std::snprintf(text, sizeof text, format.empty() ? "%d" : format.c_str(), line);
    return text;
}

// Null when the selection offers no such glyph; callers test for it.
Glyph* SelectedPostmark() { return SelectedMaterialGlyph(GlyphTag("MPSM"), true); }

// A category folder named by a stamp file stays inside the illustration
// folder: a path that is absolute or walks up with ".." is refused.
bool StaysInside(const std::string& relative)
{
    if (relative.empty() || relative[0] == '/' || relative[0] == '\\')
        return false;
    // Compares whole parts between separators of either kind, so "a/../b" is refused while "a..b"
    // passes. The loop runs up to and including the end of the string: a trailing separator then
    // yields an empty last part, and the step past the end finishes it.
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = relative.size();
        if (relative.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// "major.minor": used only from version 2.0 on (a version without a point counts as major 0).
bool VersionAccepted(const std::string& version)
{
    // The parts are compared as numbers: "2.0" and "10.2" pass, "1.9" does not, and a plain "2" is
    // refused for lack of a point. Text after the point that is not a number counts as 0.
    const size_t point = version.find('.');
    if (point == std::string::npos)
        return false;
    const int major = std::atoi(version.substr(0, point).c_str());
    const int minor = std::atoi(version.substr(point + 1).c_str());
    return major > 1 && minor >= 0;
}

} // namespace

namespace lum::palettes {

// Collects the .xml files directly in the root folder, sorts them and takes one category from each
// that loads, has an accepted version and names a folder inside the root. Files that fail a test
// are skipped without stopping the rest. An empty root or one that cannot be opened gives an empty
// list. Whether the category's folder exists is not checked here.
std::vector<StampCategory> ReadStampCategories(const std::string& root, const std::string& otherName)
{
    std::vector<StampCategory> found;
    if (root.empty())
        return found;
    DIR* folder = opendir(root.c_str());
    if (!folder)
        return found;
    std::vector<std::string> files;
    while (dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        // The ending is compared without regard to case, and the length test keeps the pointer
        // from starting before the name.
        if (name.size() < 4 || strcasecmp(name.c_str() + name.size() - 4, ".xml") != 0)
            continue;
        const std::string path = root + "/" + name;
        struct stat info {};
        // A folder named like an .xml file is left out; stat follows links, so a link to a regular
        // file counts.
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            files.push_back(path);
    }
    closedir(folder);
    std::sort(files.begin(), files.end()); // the same order on every file system
    for (const std::string& path : files) {
        XmlDocument document;
        if (!document.Load(path.c_str()))
            continue;
        XmlNode top(document.GetElementByTagName("illust_stamp_category", 0));
        if (!top.IsValid() || !VersionAccepted(top.GetAttribute("version")))
            continue;
        const std::string relative = XmlNode(document.GetElementByTagName("category", 0)).GetAttribute("path");
        if (!StaysInside(relative))
            continue;
        found.push_back({ XmlNode(document.GetElementByTagName("name", 0)).GetChildText(0), root + "/" + relative });
    }
    // The category of that name is listed last (only the last one read).
    std::vector<StampCategory> ordered;
    // Points into the found list, which is no longer changed, so the pointer stays valid until the
    // copy at the end. Read as A, Other, B, the result is A, B, Other.
    const StampCategory* other = nullptr;
    for (const StampCategory& category : found) {
        if (!otherName.empty() && strcasecmp(category.name.c_str(), otherName.c_str()) == 0)
            other = &category;
        else
            ordered.push_back(category);
    }
    if (other)
        ordered.push_back(*other);
    return ordered;
}

} // namespace lum::palettes

// ---- the line edits

void PostmarkLines::Create(CWnd* parent, int firstTop)
{
    // Three edits are created whatever the postmark needs, and ShowLines decides which are seen.
    // They stand 20 pixels apart: a first top of 10 gives 10, 30 and 50. Their ids follow on from
    // ID_POSTMARK_LINE1, which the range tests in both OnCommand methods rely on.
    m_top = firstTop;
    for (int line = 0; line < 3; ++line) {
        m_edits[static_cast<size_t>(line)] = std::make_unique<UIEditCtrl>();
        const int top = firstTop + 20 * line;
        m_edits[static_cast<size_t>(line)]->Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, RECT { 142, top, 252, top + 14 },
                                                   parent, ID_POSTMARK_LINE1 + UINT(line));
        SetInterfaceFont(m_edits[static_cast<size_t>(line)].get());
        m_edits[static_cast<size_t>(line)]->LimitText(kMaxChars);
        // The decoration menu's Undo, Select All, Copy ... act on the page.
        m_edits[static_cast<size_t>(line)]->LeaveMenuCommands();
    }
}

void PostmarkLines::Destroy()
{
    for (auto& edit : m_edits)
        DestroyChild(edit.get());
}

// Counts outside 0 to 3 are brought into range. Hiding an edit keeps its text, so the words come
// back when a postmark with more lines is chosen.
void PostmarkLines::ShowLines(int count)
{
    m_count = std::clamp(count, 0, 3);
    for (int line = 0; line < 3; ++line)
        m_edits[static_cast<size_t>(line)]->ShowWindow(line < m_count ? SW_SHOW : SW_HIDE);
}

// The line runs from 0 to 2 and is not checked. Hidden edits answer too, with the text they still
// hold.
std::string PostmarkLines::Text(int line) const
{
    CString text;
    m_edits[static_cast<size_t>(line)]->GetWindowText(text);
    return text.Str();
}

void PostmarkLines::SetText(int line, const std::string& text)
{
    m_edits[static_cast<size_t>(line)]->SetWindowText(text.c_str());
}

// Goes round the shown lines: with three, first to second to third and back to the first; with
// two, back and forth; with one, the focus stays. A window that is not one of the edits is
// returned unchanged.
HWND PostmarkLines::NextOnTab(HWND from) const
{
    int line = -1;
    for (int i = 0; i < 3; ++i)
        if (m_edits[static_cast<size_t>(i)]->GetSafeHwnd() == from)
            line = i;
    if (line < 0)
        return from;
    int next = line;
    if (line == 0 && m_count > 1)
        next = 1;
    else if (line == 1)
        next = m_count == 3 ? 2 : m_count == 2 ? 0 : 1;
    else if (line == 2)
        next = 0;
    return m_edits[static_cast<size_t>(next)]->GetSafeHwnd();
}

void PostmarkLines::Paint(CDC* dc, const std::string& format) const
{
    CBrush frame(kCaptionText);
    for (int line = 0; line < m_count; ++line) {
        const int top = m_top + 20 * line;
        // One pixel more than the edit on each side: the edit spans 142 to 252, the frame 141 to
        // 253. The edits are created without a border of their own.
        const RECT around { 141, top - 1, 253, top + 15 };
        dc->FrameRect(&around, &frame);
        // Captions step by 19 while the boxes step by 20, so from first to third they sit 2, 1 and
        // 0 pixels below the top of their box.
        const int captionTop = m_top + 2 + 19 * line;
        DrawLabel(dc, RECT { 64, captionTop, 139, captionTop + 14 }, LineCaption(format, line + 1),
                  DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

// ---- what both postmark palettes hold

BEGIN_MESSAGE_MAP(PostmarkPaletteWnd, PaletteWnd)
    ON_MESSAGE(WM_EDIT_TAB_KEY, OnTabKey)
END_MESSAGE_MAP()

PostmarkPaletteWnd::PostmarkPaletteWnd(const char* title, UINT id) : PaletteWnd(title, id) { }

PostmarkPaletteWnd::~PostmarkPaletteWnd() = default;

// Called from each palette's CreateControls. The picker rectangle is provisional, as is the colour
// picker's origin: PlaceControls gives both their real place once the client size is known.
void PostmarkPaletteWnd::CreatePostmarkControls(int linesTop, const RECT& pickerRect)
{
    m_lineFormat = PaletteString(IDS_PALETTE_LINE_FORMAT);
    m_lines.Create(this, linesTop);
    m_postmarks = MakeDecorPicker<PostmarkPicker>(this, SIZE { 76, 76 }, pickerRect, 12, 0);
    // Filled after MakeDecorPicker has created the window, since the cells take its handle when
    // they are added.
    m_postmarks->Fill(255);
    m_colorPicker = std::make_unique<ColorPickerWnd>();
    const POINT origin { 0, 0 };
    m_colorPicker->CreateLabeled(&origin, this, CString(PaletteString(IDS_PALETTE_POSTMARK_COLOR).c_str()), FALSE, TRUE);
}

void PostmarkPaletteWnd::DestroyControls()
{
    m_lines.Destroy();
    DestroyChildren(m_postmarks, m_colorPicker);
}

// Keeps the picker's own height and sets its lower edge at the given bottom: for a bottom of 400
// and a height of 120 the top is 280. GetWindowRect answers in screen coordinates, but just the
// difference is used, so no conversion is needed.
void PostmarkPaletteWnd::PlaceColorPicker(int bottom)
{
    RECT picker {};
    m_colorPicker->GetWindowRect(&picker);
    m_colorPicker->SetWindowPos(nullptr, 5, bottom - (picker.bottom - picker.top), 0, 0,
                                SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The message brings the edit the key was pressed in. NextOnTab hands back a window it does not
// know, so the focus then stays where it is.
LRESULT PostmarkPaletteWnd::OnTabKey(WPARAM wParam, LPARAM)
{
    ::SetFocus(m_lines.NextOnTab(reinterpret_cast<HWND>(wParam)));
    return 0;
}

// ---- Change Postmark palette

BEGIN_MESSAGE_MAP(ChangePostmarkPalette, PostmarkPaletteWnd)
    ON_MESSAGE(WM_ITEM_PICKED, OnItemPicked)
    ON_MESSAGE(WM_VALUE_CHANGED, OnValueChanged)
END_MESSAGE_MAP()

ChangePostmarkPalette::ChangePostmarkPalette() : PostmarkPaletteWnd("Change Postmark Palette", 205) { }

// The window is destroyed in this destructor, while the class's own members and overrides still
// exist; from a base destructor virtual calls would no longer reach them.
ChangePostmarkPalette::~ChangePostmarkPalette() { DestroyOwnWindow(); }

void ChangePostmarkPalette::CreateControls() { CreatePostmarkControls(10, RECT { 10, 70, 253, 131 }); }

// Returns FALSE with the members unchanged when no postmark is selected. A line the glyph does not
// have is read as an empty text.
BOOL ChangePostmarkPalette::ReadPostmark()
{
    Glyph* glyph = SelectedPostmark();
    if (!glyph)
        return FALSE;
    m_kind = glyph->GetInt(GlyphTag("PPMT"));
    // The top byte is dropped, so m_color holds the 24 colour bits alone; ApplyPostmark sets the
    // top byte to 0xFF again when it registers the brush.
    m_color = ReadBrush(glyph->GetInt(GlyphTag("bPM "))).first & 0x00FFFFFF;
    const int32_t tags[3] = { GlyphTag("PPMA"), GlyphTag("PPMB"), GlyphTag("PPMC") };
    for (int line = 0; line < 3; ++line) {
        const char* text = glyph->GetString(tags[line]);
        m_texts[static_cast<size_t>(line)] = text ? text : "";
    }
    return TRUE;
}

BOOL ChangePostmarkPalette::InitFromSelection()
{
    // Must come before the boxes are filled. Setting the first text raises EN_CHANGE, and with the
    // flag still set ApplyPostmark would read the three boxes back into m_texts, replacing the
    // second and third line before they had been shown.
    m_edited = false;
    if (!ReadPostmark())
        return FALSE;
    m_colorPicker->SetColor(m_color);
    m_lines.ShowLines(lum::editor::GetPostmarkLineCount(m_kind));
    for (int line = 0; line < 3; ++line)
        m_lines.SetText(line, m_texts[static_cast<size_t>(line)]);
    m_postmarks->SelectKind(m_kind);
    m_postmarks->SetColor(m_color);
    Invalidate(FALSE);
    return TRUE;
}

// Kind, colour and number of lines come from the picked cell. The repaint is for the captions and
// frames, which are drawn by the palette and follow the number of lines.
LRESULT ChangePostmarkPalette::OnItemPicked(WPARAM, LPARAM)
{
    if (m_postmarks->GetSelectedCell()) {
        m_kind = m_postmarks->GetSelectedKind();
        m_color = m_postmarks->GetSelectedColor();
        m_lines.ShowLines(m_postmarks->GetSelectedLineCount());
        Invalidate(FALSE);
    }
    ApplyPostmark();
    return 0;
}

LRESULT ChangePostmarkPalette::OnValueChanged(WPARAM wParam, LPARAM lParam)
{
    // Value changes from controls other than the colour picker are ignored.
    if (reinterpret_cast<HWND>(wParam) != m_colorPicker->GetSafeHwnd())
        return 0;
    m_color = static_cast<uint32_t>(lParam) & 0x00FFFFFF;
    m_postmarks->SelectKind(m_kind);
    m_postmarks->SetColor(m_color);
    ApplyPostmark();
    return 0;
}

// Typing needs the focus, so the first EN_SETFOCUS marks the point from which changes come from
// the user. Notifications of the three edits end here, used or not; the rest goes to PaletteWnd.
BOOL ChangePostmarkPalette::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id >= ID_POSTMARK_LINE1 && id <= ID_POSTMARK_LINE3) {
        if (HIWORD(wParam) == EN_SETFOCUS)
            m_edited = true;
        // Filling the boxes when the palette opens applies nothing.
        else if (HIWORD(wParam) == EN_CHANGE && m_edited)
            ApplyPostmark();
        return TRUE;
    }
    return PaletteWnd::OnCommand(wParam, lParam);
}

// Reads the boxes, then builds the changes of colour, kind and texts as one list and hands them
// over in a single call. The commands are made for the whole selection list, not just for the
// glyph found first. Without a selected cell the list stays empty.
void ChangePostmarkPalette::ApplyPostmark()
{
    for (int line = 0; line < 3; ++line)
        m_texts[static_cast<size_t>(line)] = m_lines.Text(line);
    Glyph* postmark = SelectedPostmark();
    if (!postmark)
        return;
    const lum::editor::GlyphList& selection = SelectedGlyph::Instance().GetList();
    PropertyList list;
    if (m_postmarks->GetSelectedCell()) {
        // A postmark of another program may leave out an empty line.
        HoldMissingProperties(postmark, { { GlyphTag("bPM "), lum::editor::kPropInt }, { GlyphTag("PPMT"), lum::editor::kPropInt },
                                          { GlyphTag("PPMA"), lum::editor::kPropString },
                                          { GlyphTag("PPMB"), lum::editor::kPropString },
                                          { GlyphTag("PPMC"), lum::editor::kPropString } });
        // Always opaque.
        list.push_back(lum::editor::CreateChangePropertyIntCommand(selection, GlyphTag("bPM "),
                                                                   RegisterSolidBrush(m_color | 0xFF000000u)));
        // The kind comes from the picker's selected cell, not from m_kind, so the two have to
        // agree when this runs; OnItemPicked and OnValueChanged see to that first.
        list.push_back(
            lum::editor::CreateChangePropertyIntCommand(selection, GlyphTag("PPMT"), m_postmarks->GetSelectedKind()));
        const int32_t tags[3] = { GlyphTag("PPMA"), GlyphTag("PPMB"), GlyphTag("PPMC") };
        // Three texts are written whatever the kind shows, so words in a hidden line stay with the
        // postmark.
        for (int line = 0; line < 3; ++line)
            list.push_back(lum::editor::CreateChangePropertyStringCommand(selection, tags[line],
                                                                          m_texts[static_cast<size_t>(line)].c_str()));
    }
    Editing().ApplyProperties(std::move(list), false);
}

void ChangePostmarkPalette::PlaceControls(int, int)
{
    // A size message can arrive before the controls have been made.
    if (!m_postmarks || !m_postmarks->GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    // The 131 pixels below the grid are for the colour picker. At a client height of 400 the grid
    // runs from 70 to 269 and the panel of Paint to 274. At 201 or less there is no room, and the
    // grid keeps its last place.
    RECT grid { 10, 70, 253, client.bottom - 131 };
    // An empty list that says why it is empty needs its room too.
    if (grid.bottom > grid.top && (!m_postmarks->GetCells().empty() || !m_postmarks->GetEmptyText().empty())) {
        PlaceGrid(*m_postmarks, grid);
    }
    PlaceColorPicker(client.bottom - 2);
}

// The panel stands 5 pixels outside the grid of PlaceControls at the left and at the bottom.
void ChangePostmarkPalette::Paint(CDC* dc, const CRect& client)
{
    DrawPanel(dc, RECT { 5, 5, 260, client.bottom - 126 });
    PaintLines(dc);
}

// ---- New Illust Stamp palette

BEGIN_MESSAGE_MAP(NewIllustStampPalette, PostmarkPaletteWnd)
    ON_MESSAGE(WM_ITEM_PICKED, OnItemPicked)
    ON_MESSAGE(WM_VALUE_CHANGED, OnValueChanged)
END_MESSAGE_MAP()

NewIllustStampPalette::NewIllustStampPalette() : PostmarkPaletteWnd("New Illust Stamp Palette", 4) { }

NewIllustStampPalette::~NewIllustStampPalette() { DestroyOwnWindow(); }

// Builds the controls first, then restores the saved choices in an order that counts: colour
// before mode, mode before the illustration, and the category's files before the path that is
// looked up among them.
void NewIllustStampPalette::CreateControls()
{
    const char* headers[2] = { "ToolSub_IllustStamp.bmp", "ToolSub_PostMarkStamp.bmp" };
    for (int i = 0; i < 2; ++i) {
        auto image = std::make_unique<TImageBMP>();
        image->SetNoHandleMode(1);
        if (LoadSkinPicture(*image, headers[i]))
            m_headers[i] = std::move(image);
    }
    m_modeButton = MakeCategoryButton(this, IDR_PALETTE_STAMP_MODE);
    char caption[256] = {};
    for (int i = 0; i < 2; ++i) {
        // Emptied each time, so a text that cannot be fetched does not leave the previous mode's
        // caption in the buffer.
        caption[0] = 0;
        if (FlatPopupMenu* menu = m_modeButton->GetMenu())
            menu->GetItemText(ID_STAMP_MODE_ILLUST + UINT(i), caption, sizeof caption, FALSE);
        m_captions[i] = caption;
    }
    SetCategoryText(*m_modeButton, m_captions[0]);
    CreatePostmarkControls(65, RECT { 10, 125, 253, 131 });

    const RegKey key = EditToolKey();
    DWORD mode = 4;
    // Values other than 4 and 5 are ignored. m_mode - 4 is the index into the two header pictures
    // and captions, so a different number would reach outside them.
    if (key.GetDWORD("StampToolType", &mode) && (mode == 4 || mode == 5))
        m_mode = int(mode);
    std::string category, illustration, texts[3];
    key.GetString("StampCategory", category);
    key.GetString("IllustType", illustration);
    DWORD kind = 0;
    key.GetDWORD("PostmarkType", &kind);
    DWORD color = m_color;
    if (key.GetDWORD("PostmarkColor", &color))
        m_color = color;
    for (int line = 0; line < 3; ++line)
        key.GetString(("PostmarkText" + std::to_string(line + 1)).c_str(), texts[line]);

    // The previews take the saved colour before the mode shows them.
    m_postmarks->SetColor(m_color);
    LoadCategories(category);
    if (m_grid) {
        SetMode(m_mode == 5 ? ID_STAMP_MODE_POSTMARK : ID_STAMP_MODE_ILLUST);
        // A saved illustration that is not in the category leaves nothing selected, and the first
        // picture whose file still exists takes its place.
        if (illustration.empty() || !m_grid->SelectPath(illustration.c_str()))
            m_grid->SelectFirst();
    }
    m_postmarks->SelectKind(static_cast<int>(kind));
    for (int line = 0; line < 3; ++line)
        m_lines.SetText(line, texts[line]);
    m_colorPicker->SetColor(m_color);
}

// Creates the category box and the illustration grid, then fills them. Without categories both
// stay empty and the grid shows its text.
void NewIllustStampPalette::LoadCategories(const std::string& saved)
{
    const char* root = AppEnv::Instance()->GetIllustPath();
    m_combo = std::make_unique<UIComboBox>();
    m_combo->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_HASSTRINGS | CBS_AUTOHSCROLL | CBS_DROPDOWNLIST,
                    CRect(10, 60, 253, 460), this, 300);
    SetInterfaceFont(m_combo.get());
    m_grid = std::make_unique<OriginalImageRenderWnd>();
    // These settings are read when SetPaths builds the cells, so they are made before the first
    // category is shown.
    m_grid->SetCellLayout(SIZE { 76, 76 }, 2, 2, 11);
    m_grid->SetThumbnailSize(SIZE { 68, 68 });
    m_grid->SetMarkColor(kMarkColor);
    m_grid->SetBackgroundColor(kPanelFill);
    m_grid->Create(RECT { 9, 9, 279, 445 }, this, 123, "WrapCoreForTextureImage");
    m_grid->SetEmptyText(PaletteString(IDS_PALETTE_EMPTY_CATEGORY));
    m_categories = ReadStampCategories(root ? root : "", PaletteString(IDS_PALETTE_OTHER_CATEGORY));
    for (size_t i = 0; i < m_categories.size(); ++i) {
        const int item = m_combo->AddString(m_categories[i].name.c_str());
        // The position in m_categories travels with the item, so ShowCategory does not depend on
        // the order of the items in the box.
        m_combo->SetItemData(item, i);
    }
    if (m_categories.empty())
        return;
    // A category that is no longer there, or none saved, falls back to the first one.
    int index = saved.empty() ? -1 : m_combo->FindStringExact(-1, saved.c_str());
    if (index < 0)
        index = 0;
    // SetCurSel sends no CBN_SELCHANGE, so the pictures have to be shown by a call of their own.
    m_combo->SetCurSel(index);
    ShowCategory(index);
}

// An index of -1, meaning no choice in the box, is ignored. A failed GetItemData becomes a huge
// number once unsigned and is caught by the range test.
void NewIllustStampPalette::ShowCategory(int index)
{
    if (index < 0 || m_categories.empty())
        return;
    const size_t folder = static_cast<size_t>(m_combo->GetItemData(index));
    if (folder >= m_categories.size())
        return;
    std::vector<std::string> files;
    EditDataStore::EnumImageFiles(m_categories[folder].folder.c_str(), files, 0);
    // The list is local: the grid keeps copies of the paths in its entries. The fill also selects
    // the first picture, without a message.
    m_grid->SetPaths(&files);
}

// Writes the values that CreateControls reads back, under the same names. It has to run while the
// controls still exist, since the category, path and texts are taken from them.
void NewIllustStampPalette::KeepSettings()
{
    if (m_grid && m_postmarks) {
        const RegKey key = EditToolKey();
        key.SetDWORD("StampToolType", DWORD(m_mode));
        CString category;
        if (m_combo->GetCurSel() >= 0)
            m_combo->GetLBText(m_combo->GetCurSel(), category);
        key.SetString("StampCategory", category.Str().c_str());
        // With no picture selected the path saved earlier is left as it was.
        if (const char* path = m_grid->GetCurrentPath())
            key.SetString("IllustType", path);
        key.SetDWORD("PostmarkType", DWORD(m_postmarks->GetSelectedKind()));
        key.SetDWORD("PostmarkColor", m_color);
        // Saves the hidden lines too, so words typed for a postmark with more lines are there next
        // time.
        for (int line = 0; line < 3; ++line)
            key.SetString(("PostmarkText" + std::to_string(line + 1)).c_str(), m_lines.Text(line).c_str());
    }
}

void NewIllustStampPalette::DestroyControls()
{
    PostmarkPaletteWnd::DestroyControls();
    DestroyChildren(m_modeButton, m_combo, m_grid);
}

void NewIllustStampPalette::SetMode(UINT command)
{
    // Commands other than the postmark one mean illustrations, which keeps m_mode at 4 or 5.
    m_mode = command == ID_STAMP_MODE_POSTMARK ? 5 : 4;
    SetCategoryText(*m_modeButton, m_captions[m_mode - 4]);
    ShowMode();
    Invalidate(FALSE);
    // Posted rather than sent, so the new layout is worked out after the current message has been
    // dealt with.
    PostMessage(WM_SIZE, SIZE_RESTORED, 0);
}

// Shows the controls of the current mode, hides those of the other and puts the mode's selection
// into the tool. The tests for missing windows let it run when a control has not been made.
void NewIllustStampPalette::ShowMode()
{
    const bool illustrations = m_mode == 4;
    for (CWnd* window : { static_cast<CWnd*>(m_grid.get()), static_cast<CWnd*>(m_combo.get()) })
        if (window && window->GetSafeHwnd())
            window->ShowWindow(illustrations ? SW_SHOW : SW_HIDE);
    for (CWnd* window : { static_cast<CWnd*>(m_postmarks.get()), static_cast<CWnd*>(m_colorPicker.get()) })
        if (window && window->GetSafeHwnd())
            window->ShowWindow(illustrations ? SW_HIDE : SW_SHOW);
    if (illustrations) {
        // Hides the edits but keeps their texts for the return to the postmark mode.
        m_lines.ShowLines(0);
        ApplyIllustration();
        return;
    }
    if (m_postmarks->GetSelectedCell()) {
        // The colour is taken over from the picker's cell, so the picker must have been given the
        // wanted colour beforehand, as CreateControls does.
        m_color = m_postmarks->GetSelectedColor();
        m_lines.ShowLines(m_postmarks->GetSelectedLineCount());
        ApplyPostmark();
    } else {
        m_lines.ShowLines(0);
        // No postmark to make (no postmark library): a click on the page must
        // not make the illustration the other mode left in the tool.
        if (m_host)
            m_host->CancelTool();
    }
}

// Without a selected picture the image in the tool settings stays as it was, while the tool mode
// is still set.
void NewIllustStampPalette::ApplyIllustration()
{
    if (m_mode == 4 && m_grid)
        if (const char* path = m_grid->GetCurrentPath())
            lum::editor::ToolSettings::Instance().SetStampImage(path);
    if (m_host)
        m_host->SetToolMode(2, PaletteType::kStamp);
}

void NewIllustStampPalette::ApplyPostmark()
{
    m_postmarks->SetColor(m_color);
    const std::string face = PaletteString(IDS_PALETTE_POSTMARK_FACE);
    // Leaves before the tool settings or the tool mode are touched; the picker has its new colour
    // by then.
    if (!m_postmarks->GetSelectedCell())
        return;
    const int kind = m_postmarks->GetSelectedKind();
    std::string lines[3];
    // Lines beyond the count of the chosen postmark are passed as empty, even though their hidden
    // edits may still hold words: a kind with one line sends the first text and two empty ones.
    for (int line = 0; line < m_postmarks->GetSelectedLineCount() && line < 3; ++line)
        lines[line] = m_lines.Text(line);
    lum::editor::ToolSettings::Instance().SetPostmark(kind, m_color, lines[0].c_str(), lines[1].c_str(),
                                                      lines[2].c_str(), face.c_str());
    if (m_host)
        m_host->SetToolMode(2, PaletteType::kPostmark);
    m_preview = EditDataStore::Instance().RenderPostmarkPreview(68, 68, kind, m_color, lines[0].c_str(),
                                                                lines[1].c_str(), lines[2].c_str(), face.c_str());
    // One pixel larger on each side than the 54-pixel box that Paint fills, so the whole preview
    // is redrawn.
    const RECT box { 9, 64, 65, 120 };
    InvalidateRect(&box, FALSE);
}

BOOL NewIllustStampPalette::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // The mode button's menu tells its choice with the button's window.
    const bool fromMenu = lParam == 0 || (m_modeButton && reinterpret_cast<HWND>(lParam) == m_modeButton->GetSafeHwnd());
    if (fromMenu && (id == ID_STAMP_MODE_ILLUST || id == ID_STAMP_MODE_POSTMARK)) {
        SetMode(id);
        return TRUE;
    }
    if (id == 300 && HIWORD(wParam) == CBN_SELCHANGE) {
        ShowCategory(m_combo->GetCurSel());
        // SetPaths has selected the first path already; this drops files that have gone and
        // selects the first one left. Neither step sends WM_ITEM_PICKED, which is why the path is
        // handed to the tool here.
        m_grid->SelectFirst();
        if (m_mode == 4)
            if (const char* path = m_grid->GetCurrentPath())
                lum::editor::ToolSettings::Instance().SetStampImage(path);
        return TRUE;
    }
    if (id >= ID_POSTMARK_LINE1 && id <= ID_POSTMARK_LINE3) {
        if (HIWORD(wParam) == EN_CHANGE)
            ApplyPostmark();
        return TRUE;
    }
    return PaletteWnd::OnCommand(wParam, lParam);
}

// Both grids send the same message, and the mode tells them apart because just one of them is
// visible. Unlike in the change palette, a picked postmark does not bring its colour along:
// m_color stays and is given to the picker.
LRESULT NewIllustStampPalette::OnItemPicked(WPARAM, LPARAM)
{
    if (m_mode == 4) {
        ApplyIllustration();
        return 0;
    }
    if (m_postmarks->GetSelectedCell()) {
        m_lines.ShowLines(m_postmarks->GetSelectedLineCount());
        Invalidate(FALSE);
    }
    ApplyPostmark();
    return 0;
}

LRESULT NewIllustStampPalette::OnValueChanged(WPARAM wParam, LPARAM lParam)
{
    if (reinterpret_cast<HWND>(wParam) != m_colorPicker->GetSafeHwnd())
        return 0;
    // Keeps the lower 24 bits: 0xFF112233 becomes 0x112233.
    m_color = static_cast<uint32_t>(lParam) & 0x00FFFFFF;
    ApplyPostmark();
    return 0;
}

// Applies the mode again with the restored selection. CreateControls sets the mode before it
// selects the saved illustration, and SelectPath tells nobody, so this is where that picture
// reaches the tool.
void NewIllustStampPalette::Shown() { ShowMode(); }

void NewIllustStampPalette::PlaceControls(int, int)
{
    // A change of mode posts a WM_SIZE without a size: the client area is the size.
    CRect client;
    GetClientRect(&client);
    const int cx = client.Width(), cy = client.Height();
    // The illustration grid is created after the postmark controls, so testing it covers the
    // picker and the colour picker as well.
    if (cx <= 0 || cy <= 0 || !m_grid)
        return;
    const bool illustrations = m_mode == 4;
    // The postmark grid starts lower, below the line edits, and ends higher, above the colour
    // picker. With a height of 500 the illustrations get 90 to 490 and the postmarks 125 to 369.
    RECT grid = illustrations ? RECT { 10, 90, 253, cy - 10 } : RECT { 10, 125, 253, cy - 131 };
    ImageRenderWnd* shown = illustrations ? static_cast<ImageRenderWnd*>(m_grid.get())
                                          : static_cast<ImageRenderWnd*>(m_postmarks.get());
    if (grid.bottom > grid.top && shown->GetSafeHwnd()) {
        PlaceGrid(*shown, grid);
    }
    // Placed in both modes, although hidden with the illustrations, so it already stands right
    // when the mode changes.
    PlaceColorPicker(cy - 4);
}

// Draws what the child windows do not: the header, the panel behind the grid and, for postmarks,
// the line captions and the preview. The panel ends at 8 or 126 pixels from the bottom, just
// outside the grid's 10 or 131.
void NewIllustStampPalette::Paint(CDC* dc, const CRect& client)
{
    DrawCategoryBox(dc, m_headers[m_mode - 4].get());
    if (m_mode == 4) {
        DrawPanel(dc, RECT { 5, 56, 260, client.bottom - 8 });
        return;
    }
    DrawPanel(dc, RECT { 5, 56, 260, client.bottom - 126 });
    PaintLines(dc);
    const RECT box { 10, 65, 64, 119 };
    // Filled first, so the box shows a plain colour while there is no valid preview. The 68-pixel
    // preview is then shrunk to the box of 54.
    dc->FillSolidRect(&box, RGB(202, 228, 231));
    if (m_preview && m_preview->IsValid())
        m_preview->Stretch(dc->GetSafeHdc(), box.left, box.top, box.right - box.left, box.bottom - box.top, SRCCOPY);
}
