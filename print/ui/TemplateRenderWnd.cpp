/*
 * Fills a grid with the layout templates of one category and records the one clicked. The template
 * folder is read once into categories by maker, while the recent list is read from the settings at
 * each showing. ShowCategory turns each file that reads into a cell, and AddCell selects the
 * layout chosen before. A click puts the layout's path into the global values, moves its file to
 * the head of the recent list and posts its name to the parent. The cells are raw pointers owned
 * by this window and deleted in DeleteCells.
 */
#include "print/ui/TemplateRenderWnd.h"

#include "print/LabelTemplate.h"
#include "print/ui/PrintMessages.h"
#include "print/ui/PrintPrompts.h"
#include "resources/print_ids.h"

#include "render/DataCacheManager.h"
#include "render/RenderCellTemplate.h"
#include "render/WrapCoreForMetaFile.h"

#include "appshared/SceneManager.h"
#include "env/AppEnv.h"
#include "env/RegKey.h"

#include "kernel_files.h"
#include "kernel_read.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <strings.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr SIZE kTemplateCellSize { 146, 185 };
constexpr const char* kMruKey = "TemplateMRU";

bool SameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

std::string FileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

// The folder's ".xml" files (not its subfolders), by name.
std::vector<std::string> TemplateFiles(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    // The error_code forms report a failure instead of throwing: a missing folder gives an empty
    // list, and a failed step ends the loop with the files found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (!it->is_directory(error) && SameText(path.extension().string(), ".xml"))
            files.push_back(path.string());
    }
    // A directory is listed in no fixed order; sorting keeps the order of cells and makers the
    // same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

bool ReadTemplate(const std::string& path, lum::print::TemplateLayoutRecord& record)
{
    lum::print::LabelTemplate reader;
    return reader.ReadXml(&record, path.c_str());
}

// A template's picture is a small metafile; a larger file is no such picture.
constexpr size_t kMostPictureBytes = 16u << 20;

// The picture a template names, read into `bytes`: a regular file of the
// template folder itself (a name, or a path into one of its subfolders),
// never one reached through "..", an absolute path or a link leading out of
// the folder, never a FIFO or device, and within the size limit. Template
// packs come from anywhere: one must not make the print window read the
// user's other files, or wait or read without end.
bool ReadTemplatePicture(const std::string& folder, const std::string& relative, std::vector<BYTE>& bytes)
{
    // An absolute path has to be refused before the join below, because base / relative drops the
    // base when the right side is absolute.
    if (relative.empty() || relative.front() == '/')
        return false;
    // Compares whole path parts, so "a..b.wmf" passes while "x/../b.wmf" is refused.
    for (const fs::path& part : fs::path(relative))
        if (part == "..")
            return false;
    std::error_code error;
    const fs::path base = fs::canonical(folder, error);
    if (error)
        return false;
    // Resolves links, so the comparison below sees where the file really lies; a missing file
    // fails here.
    const fs::path picture = fs::canonical(base / relative, error);
    if (error)
        return false;
    // Compares part by part, not as text. With base /t/forms, the picture /t/forms/a/b.wmf uses up
    // the base and leaves "a", so it passes; /t/forms2/b.wmf stops at "forms" against "forms2" and
    // is refused. A path equal to the folder itself leaves nothing over and is refused too.
    const auto [end, inside] = std::mismatch(base.begin(), base.end(), picture.begin(), picture.end());
    if (end != base.end() || inside == picture.end())
        return false;
    const int fd = lum::OpenRegularFile(picture.c_str());
    if (fd < 0)
        return false;
    std::string read;
    // The read may go one byte past the limit so that a file too large can be told from one that
    // just fits: 16777216 bytes pass, 16777217 do not.
    const bool ok = lum::ReadFileToEnd(fd, read, 0, kMostPictureBytes + 1) && read.size() <= kMostPictureBytes;
    ::close(fd);
    if (!ok)
        return false;
    bytes.assign(read.begin(), read.end());
    return true;
}

} // namespace

bool TemplateCategory::IsNamed(const std::string& name) const { return SameText(m_name, name); }

BEGIN_MESSAGE_MAP(TemplateRenderWnd, ImageRenderWnd)
    ON_WM_DESTROY()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

TemplateRenderWnd::TemplateRenderWnd() : ImageRenderWnd(RGB(255, 255, 255), &kTemplateCellSize, 0, 0, 16)
{
    // A resting pointer shows the cell's texts over the cell.
    EnableToolTips(TRUE, TRUE);
}

TemplateRenderWnd::~TemplateRenderWnd()
{
    // Destroyed while this class's part still stands, so that the message map still leads to
    // OnDestroy here.
    if (GetSafeHwnd())
        DestroyWindow();
    // Finds an empty list if OnDestroy has already run; needed for cells left when there was no
    // window to destroy.
    DeleteCells();
}

BOOL TemplateRenderWnd::Create(CWnd* owner, const RECT& rect, CWnd* parent, UINT id)
{
    m_owner = owner;
    return CWnd::Create(nullptr, "Template Render Window", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                        rect, parent, id);
}

std::string TemplateRenderWnd::TemplateFolder()
{
    std::string folder;
    RegKey(RegKey::MachineProgramVersion, nullptr).GetString("TemplatePath", folder);
    return folder;
}

std::vector<std::string> TemplateRenderWnd::ReadMru()
{
    const RegKey key(RegKey::UserProgramVersion, kMruKey);
    std::vector<std::string> names, files;
    key.EnumStringValues(names);
    for (const std::string& name : names) {
        std::string file;
        if (key.GetString(name.c_str(), file) && !file.empty())
            files.push_back(file);
    }
    return files;
}

// Puts the name first and drops its older entry, ignoring case. With A, B, C stored and B chosen,
// the list becomes B, A, C, written as MRU0 to MRU2; entries from kMruCount on are not written.
void TemplateRenderWnd::UpdateMru(const std::string& fileName)
{
    std::vector<std::string> files = ReadMru();
    files.erase(std::remove_if(files.begin(), files.end(), [&](const std::string& f) { return SameText(f, fileName); }),
                files.end());
    files.insert(files.begin(), fileName);
    const RegKey key(RegKey::UserProgramVersion, kMruKey);
    for (int i = 0; i < kMruCount && i < int(files.size()); ++i)
        key.SetString(("MRU" + std::to_string(i)).c_str(), files[size_t(i)].c_str());
}

void TemplateRenderWnd::BuildCategories()
{
    // The recent category added at the end leaves the list non-empty even when the folder holds no
    // template, so later calls return here without reading the files again.
    if (!m_categories.empty())
        return;
    for (const std::string& path : TemplateFiles(TemplateFolder())) {
        lum::print::TemplateLayoutRecord record;
        if (!ReadTemplate(path, record))
            continue;
        auto it = std::find_if(m_categories.begin(), m_categories.end(),
                               [&](const TemplateCategory& c) { return c.IsNamed(record.maker); });
        // The first file of a maker names the category; later files whose maker differs only in
        // case join it.
        if (it == m_categories.end())
            it = m_categories.insert(m_categories.end(), TemplateCategory(record.maker));
        it->AddFile(path);
    }
    // Holds bare file names, unlike the full paths above. ShowCategory does not use this copy but
    // reads the settings again.
    TemplateCategory recent(LoadPrintString(IDS_PRINT_CATEGORY_RECENT));
    for (const std::string& file : ReadMru())
        recent.AddFile(file);
    m_categories.push_back(std::move(recent));
}

void TemplateRenderWnd::GetCategoryNames(std::vector<std::string>& names)
{
    BuildCategories();
    std::vector<std::string> fixed { LoadPrintString(IDS_PRINT_CATEGORY_STANDARD) };
    if (AppEnv::Instance()->IsJapanese())
        for (UINT id : { IDS_PRINT_CATEGORY_PHOTO_JP, IDS_PRINT_CATEGORY_POSTCARD_JP, IDS_PRINT_CATEGORY_CARD_JP,
                         IDS_PRINT_CATEGORY_LABEL_JP, IDS_PRINT_CATEGORY_OTHER_JP, IDS_PRINT_CATEGORY_DISC_JP })
            fixed.push_back(LoadPrintString(id));
    const std::string other = LoadPrintString(IDS_PRINT_CATEGORY_OTHER);
    const std::string recent = LoadPrintString(IDS_PRINT_CATEGORY_RECENT);
    // The list is made anew: a paper step shown again lists each category once.
    names = fixed;
    // Makers outside the fixed names go between those and "other", which is added last. A maker
    // spelled like a fixed name, "other" or the recent category is skipped, so no name is doubled
    // and the recent one is not returned.
    for (const TemplateCategory& category : m_categories) {
        const std::string& name = category.GetName();
        const bool listed = std::any_of(fixed.begin(), fixed.end(), [&](const std::string& f) { return SameText(f, name); });
        if (!listed && !SameText(name, other) && !SameText(name, recent))
            names.push_back(name);
    }
    names.push_back(other);
}

BOOL TemplateRenderWnd::HasTemplates(const char* name)
{
    if (!name)
        return FALSE;
    BuildCategories();
    // A fixed name from GetCategoryNames may have no category here at all; that answers FALSE just
    // like a category without files.
    return std::any_of(m_categories.begin(), m_categories.end(),
                       [&](const TemplateCategory& c) { return c.IsNamed(name) && c.HasFiles(); })
        ? TRUE
        : FALSE;
}

void TemplateRenderWnd::DeleteCells()
{
    for (RenderCell* cell : m_cells)
        delete cell;
    m_cells.clear();
    // Points at one of the cells just deleted, so it must be cleared along with them.
    m_hotCell = nullptr;
}

int TemplateRenderWnd::ShowCategory(const char* name)
{
    // The old cells go before the name is checked: a null name leaves the grid without cells and
    // returns 0.
    DeleteCells();
    if (!name)
        return 0;
    const std::string folder = TemplateFolder();
    std::vector<std::string> unread;
    if (!SameText(name, LoadPrintString(IDS_PRINT_CATEGORY_RECENT))) {
        BuildCategories();
        for (const TemplateCategory& category : m_categories) {
            if (!category.IsNamed(name))
                continue;
            for (const std::string& path : category.GetFiles()) {
                lum::print::TemplateLayoutRecord record;
                // The categories keep only paths, so each file is read again. One that no longer
                // reads gets no cell and no message; only a picture that fails is reported.
                if (ReadTemplate(path, record) && !AddCell(record, folder, path))
                    unread.push_back(folder + "/" + record.maskPath);
            }
        }
    } else {
        // Afresh from the settings: a template chosen a moment ago comes first.
        for (const std::string& file : ReadMru()) {
            const std::string path = folder + "/" + file;
            lum::print::TemplateLayoutRecord record;
            if (ReadTemplate(path, record) && !AddCell(record, folder, path))
                unread.push_back(folder + "/" + record.maskPath);
        }
    }
    // One message for the whole category, however many pictures failed.
    if (!unread.empty()) {
        std::string text = LoadPrintString(unread.size() == 1 ? IDS_PRINT_MASK_UNREADABLE : IDS_PRINT_MASKS_UNREADABLE);
        for (const std::string& picture : unread)
            text += "\n" + picture;
        GetPrintPrompts().Show(text, MB_ICONEXCLAMATION | MB_OK);
    }
    ScrollToDevicePosition(0, 0, FALSE);
    RecalcLayout();
    return 1;
}

// Returns false only when a picture was named but could not be read; the cell is added either way.
// A template that names no picture, or an empty picture file, counts as read and simply gets no
// picture bits.
bool TemplateRenderWnd::AddCell(const lum::print::TemplateLayoutRecord& record, const std::string& folder,
                                const std::string& path)
{
    DataCacheManager* manager = GetDataCacheManager();
    auto* item = new WrapCoreForMetaFile(path.c_str(), m_hWnd, manager);
    item->SetPictureSize(record.width, record.height);
    std::vector<BYTE> bytes;
    const bool read = record.maskPath.empty() || ReadTemplatePicture(folder, record.maskPath, bytes);
    // The cell still shows the template's texts without its picture.
    if (read && !bytes.empty())
        item->SetMetaFileBits(bytes.data(), UINT(bytes.size()));
    if (manager)
        manager->AddItem(item, m_hWnd);
    auto* cell = new RenderCellTemplate;
    cell->SetItem(item);
    cell->SetNotifyWindow(m_hWnd);
    cell->SetText2(record.model.c_str());
    cell->SetText1(record.maker.c_str());
    cell->SetText3(record.modelNumber.c_str());
    cell->SetText4(record.paperSizeName.c_str());
    // Only the file name is kept: OnItemClicked joins it to the template folder again and stores
    // it in the recent list.
    cell->SetPath(FileNameOf(path).c_str());
    m_cells.push_back(cell);
    if (IsChosenLayout(path))
        SelectItem(int(m_cells.size() - 1));
    return read;
}

bool TemplateRenderWnd::IsChosenLayout(const std::string& path) const
{
    // The name check spares a file system call for nearly every cell. The call then compares the
    // files themselves, so "/t//a.xml" and "/t/a.xml" match; on an error the answer is false.
    if (m_chosenLayout.empty() || FileNameOf(path) != FileNameOf(m_chosenLayout))
        return false;
    std::error_code error;
    return std::filesystem::equivalent(path, m_chosenLayout, error);
}

void TemplateRenderWnd::OnItemClicked(RenderCell* cell, int)
{
    if (!cell || !cell->GetPath())
        return;
    m_chosen = cell->GetPath();
    UpdateMru(m_chosen);
    const std::string folder = TemplateFolder();
    // Without a template folder the earlier layout stays in force, though the click is still
    // recorded as recent and posted.
    if (!folder.empty()) {
        m_chosenLayout = folder + "/" + m_chosen;
        if (SceneManager* scenes = GetSceneManager())
            scenes->GetValues().SetString("Paper Layout", m_chosenLayout.c_str());
    }
    const auto at = std::find(m_cells.begin(), m_cells.end(), cell);
    if (at != m_cells.end())
        SelectItem(int(at - m_cells.begin()));
    // The message is handled after this method returns, so it carries the text of the member
    // m_chosen; a local string would be gone by then. The next click overwrites that text.
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_TEMPLATE_CHOSEN, WPARAM(m_chosen.c_str()), 0);
}

void TemplateRenderWnd::GetToolTipText(NMHDR* notification, LRESULT* result)
{
    ImageRenderWnd::GetToolTipText(notification, result);
    POINT cursor {};
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    // The cells' rectangles are in scrolled coordinates, so the pointer is converted to them for
    // the test, and the rectangle found is converted back for placing the tip.
    const CPoint scrolled = ToScrolled(cursor);
    for (RenderCell* cell : m_cells) {
        // The cast holds because AddCell puts only RenderCellTemplate objects into the list.
        auto* templ = static_cast<RenderCellTemplate*>(cell);
        if (!PtInRect(templ->GetItemRect(), scrolled))
            continue;
        m_tip = templ->GetText(1) + " " + templ->GetText(2);
        m_tipHoverRect = *templ->GetItemRect();
        RECT screen = ToClient(m_tipHoverRect);
        ClientToScreen(&screen);
        m_tipPlacementRect = screen;
        // Hands out a pointer into m_tip, which is a member so that the text outlives this call.
        // Without a notification the text and rectangles are still updated.
        if (notification)
            reinterpret_cast<NMTTDISPINFO*>(notification)->lpszText = m_tip.data();
        return;
    }
}

void TemplateRenderWnd::OnDestroy()
{
    ImageRenderWnd::OnDestroy();
    // Frees the cells with the window, since the object itself may live on after it.
    DeleteCells();
}
