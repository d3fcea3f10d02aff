/*
 * Carries out the page editor's edits on the shared selection and keeps history, repainting,
 * tracker and listeners in step with them. An editing method builds a command from the selected
 * glyphs and hands it to Execute, which runs it under the edit lock and pushes it on the history
 * if it succeeds. Undo and Redo replay that history, then rebuild the selection from the command's
 * own glyph list. The page layout and the tracker may be null: the steps that need them are then
 * skipped. Zoom, copy and the Can... queries leave the history alone.
 */
#include "editor_ui/EditController.h"

#include "editor_ui/ObjectTracker.h"
#include "editor_ui/PageLayout.h"

#include "editor/EditCommand.h"
#include "editor/EditCommandFactory.h"
#include "editor/EditHistory.h"
#include "editor/EditLock.h"
#include "editor/EditorMessages.h"
#include "editor/GlyphComposite.h"
#include "editor/GlyphList.h"
#include "editor/GlyphStream.h"
#include "editor/GroupCommands.h"
#include "editor/MessagePoster.h"
#include "editor/SelectedGlyph.h"

#include "uikit/CScrollWnd.h"

#include "user.h"
#include "user_clipboard.h"

#include <algorithm>

namespace lum::editor {

namespace {

EditController* g_controller = nullptr;

// The glyph followed by all its descendants.
GlyphList WithDescendants(Glyph* glyph)
{
    GlyphList list { glyph };
    if (GlyphComposite* container = AsContainer(glyph))
        container->CollectChildren(list, true);
    return list;
}

// Whether the glyph hangs in its tree: each of its ancestors lists it. A
// command can keep a glyph it took out (an ungrouped group) in its list.
bool IsInTree(Glyph* glyph)
{
    // Climbs from the glyph to its root and checks at each step that the parent still lists the
    // child; an index at or past the child count means it does not. The parent pointer alone is no
    // proof, since a glyph taken out can keep it. A glyph without a parent counts as in the tree,
    // null does not.
    for (Glyph* child = glyph; child && child->GetParent(); child = child->GetParent()) {
        const GlyphComposite* parent = AsContainer(child->GetParent());
        if (!parent || parent->IndexOfChild(child) >= parent->GetChildCount())
            return false;
    }
    return glyph != nullptr;
}

// The glyphs of a command's list that are on their page: only those can be
// selected (a selection holding a glyph off the page would copy, align and
// count it with the others).
GlyphList InTreeOnly(const GlyphList& list)
{
    GlyphList kept;
    for (Glyph* glyph : list)
        if (IsInTree(glyph))
            kept.Add(glyph);
    return kept;
}

} // namespace

// Makes the controller on first use. After DestroyInstance the next call makes a new one, so the
// layout, tracker and listeners must be set again.
EditController& EditController::Instance()
{
    if (!g_controller)
        g_controller = new EditController;
    return *g_controller;
}

// References taken from Instance must not be used after this. Calling it with no controller made
// does nothing.
void EditController::DestroyInstance()
{
    delete g_controller;
    g_controller = nullptr;
}

// Returns the controller so that the setters can be chained.
EditController& EditController::SetPageLayout(PageLayout* layout)
{
    m_layout = layout;
    return *this;
}

EditController& EditController::SetTracker(ObjectTracker* tracker)
{
    m_tracker = tracker;
    return *this;
}

void EditController::RemoveListener(HWND window)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), window), m_listeners.end());
}

void EditController::NotifyListeners()
{
    for (HWND window : m_listeners)
        PostEditorMessage(window, WM_EDIT_STATE_CHANGED, 0, 0);
}

// Repaints the area the glyphs cover now, on the layout's current page whichever page they belong
// to. Callers therefore select the right page first, and call it both before and after a change to
// cover the old and the new place.
void EditController::InvalidateOnCurrentPage(const GlyphList* list)
{
    if (!m_layout || !list)
        return;
    PageView* page = m_layout->GetCurrentPage();
    RECT bounds;
    if (page && list->GetPaintBounds(&bounds))
        page->Invalidate(&bounds);
}

void EditController::RefreshTracker()
{
    if (m_tracker)
        m_tracker->UpdateFromSelection();
}

// Takes ownership of the command. A null command or one whose Do fails returns false, is
// destroyed, and leaves neither a history entry nor a notice to the listeners. Pass false for
// refreshTracker when the caller still has to change the selection, so that the tracker is updated
// once, from the final one.
bool EditController::Execute(std::unique_ptr<EditCommand> command, bool refreshTracker)
{
    if (!command)
        return false;
    EditLockGuard guard(GetEditLock());
    SelectedGlyph& selection = SelectedGlyph::Instance();
    // A copy, so the same glyphs are repainted after Do as before it. With nothing selected, the
    // list of glyphs that can't be selected stands in.
    const GlyphList affected = selection.GetList().IsEmpty() ? selection.GetCantSelectList() : selection.GetList();
    InvalidateOnCurrentPage(&affected);
    if (!command->Do())
        return false;
    InvalidateOnCurrentPage(&affected);
    if (refreshTracker)
        RefreshTracker();
    // Undo and Redo go to this page before they replay the command, so it must be set before the
    // command is moved into the history.
    command->SetPage(m_layout ? m_layout->GetCurrentIndex() : 0);
    EditHistory::Instance().Push(std::move(command));
    NotifyListeners();
    return true;
}

// The command argument is already built when the selection is tested, so the factories also get
// empty lists; such a command is dropped without being run.
bool EditController::ExecuteOnSelection(std::unique_ptr<EditCommand> command, bool refreshTracker)
{
    if (SelectedGlyph::Instance().GetList().IsEmpty())
        return false;
    return Execute(std::move(command), refreshTracker);
}

// Wraps the changes in one macro, so that a single undo takes them all back. It calls Execute
// directly and so also runs with an empty selection. With refreshAll the pages are rendered again
// rather than just the selection's area.
bool EditController::ApplyProperties(std::vector<std::unique_ptr<EditCommand>> commands, bool refreshAll)
{
    const bool done = Execute(CreateMacroCommand(SelectedGlyph::Instance().GetList(), std::move(commands)), true);
    if (done && refreshAll && m_layout)
        m_layout->RenderAll();
    return done;
}

// The new glyph is selected with its descendants before the command runs, because Execute takes
// the area to repaint from the selection.
bool EditController::InsertGlyph(GlyphComposite* container, Glyph* glyph)
{
    if (!container || !glyph)
        return false;
    SelectedGlyph& selection = SelectedGlyph::Instance();
    selection.Clear();
    std::unique_ptr<EditCommand> add = CreateAddCommand(GlyphList { container }, glyph);
    const GlyphList selected = WithDescendants(glyph);
    selection.Toggle(&selected, true);
    RefreshTracker();
    return Execute(std::move(add), false);
}

// The selection is cleared only after Execute, which needs it to repaint the place the glyphs
// leave; a failed delete keeps it.
bool EditController::DeleteSelection()
{
    SelectedGlyph& selection = SelectedGlyph::Instance();
    if (selection.GetList().IsEmpty())
        return false;
    if (!Execute(CreateDeleteCommand(selection.GetList()), false))
        return false;
    selection.Clear();
    RefreshTracker();
    return true;
}

bool EditController::BringToFront() { return ExecuteOnSelection(CreateBringToFrontCommand(SelectedGlyph::Instance().GetList()), true); }
bool EditController::BringForward() { return ExecuteOnSelection(CreateBringForwardCommand(SelectedGlyph::Instance().GetList()), true); }
bool EditController::SendBackward() { return ExecuteOnSelection(CreateSendBackwardCommand(SelectedGlyph::Instance().GetList()), true); }
bool EditController::SendToBack() { return ExecuteOnSelection(CreateSendToBackCommand(SelectedGlyph::Instance().GetList()), true); }

// Once the command has run, the new group is found as the parent of the first selected glyph. The
// selection then becomes the group followed by all its descendants. Without a tracker the
// selection is left as it was.
bool EditController::MakeGroup()
{
    SelectedGlyph& selection = SelectedGlyph::Instance();
    if (selection.GetList().IsEmpty())
        return false;
    if (!Execute(CreateMakeGroupCommand(selection.GetList()), false))
        return false;
    if (m_tracker) {
        Glyph* first = selection.GetList().GetFirst();
        Glyph* group = first ? first->GetParent() : nullptr;
        selection.Select(group);
        if (GlyphComposite* container = AsContainer(group)) {
            GlyphList members;
            container->CollectChildren(members, true);
            selection.AddList(members);
        }
        RefreshTracker();
    }
    return true;
}

// The selection still names the group that was taken out of the page, so it is cleared rather than
// kept.
bool EditController::BreakGroup()
{
    SelectedGlyph& selection = SelectedGlyph::Instance();
    if (selection.GetList().IsEmpty())
        return false;
    if (!Execute(CreateBreakGroupCommand(selection.GetList()), false))
        return false;
    if (m_tracker) {
        selection.Clear();
        RefreshTracker();
    }
    return true;
}

// Move, Rotate, Scale and ChangeStringProperty pass false, so the tracker is not updated by these
// calls.
bool EditController::Move(int32_t dx, int32_t dy)
{
    return ExecuteOnSelection(CreateMoveCommand(SelectedGlyph::Instance().GetList(), dx, dy), false);
}

bool EditController::Rotate(int32_t centreX, int32_t centreY, int32_t angle)
{
    return ExecuteOnSelection(CreateRotateCommand(SelectedGlyph::Instance().GetList(), centreX, centreY, angle), false);
}

bool EditController::Scale(const RECT& oldBox, const RECT& newBox, int32_t angle)
{
    return ExecuteOnSelection(CreateScaleCommand(SelectedGlyph::Instance().GetList(), oldBox, newBox, angle), false);
}

bool EditController::ChangeStringProperty(int32_t tag, const char* text)
{
    return ExecuteOnSelection(CreateChangePropertyStringCommand(SelectedGlyph::Instance().GetList(), tag, text), false);
}

// The modes are distinct powers of two, from 1 for left to 512 for equal vertical spacing; the
// wrappers below pass one at a time.
bool EditController::Align(int32_t mode)
{
    return ExecuteOnSelection(CreateAlignCommand(SelectedGlyph::Instance().GetList(), mode), true);
}

bool EditController::AlignLeft() { return Align(1); }
bool EditController::AlignRight() { return Align(2); }
bool EditController::AlignTop() { return Align(4); }
bool EditController::AlignBottom() { return Align(8); }
bool EditController::AlignHCenter() { return Align(16); }
bool EditController::AlignVCenter() { return Align(32); }
bool EditController::MakeSameWidth() { return Align(64); }
bool EditController::MakeSameHeight() { return Align(128); }
bool EditController::AlignHEqual() { return Align(256); }
bool EditController::AlignVEqual() { return Align(512); }

// The command gets the source page explicitly, because the destination is made current before
// Execute runs. Execute then repaints the destination and records that page for undo.
bool EditController::MoveBetweenPages(GlyphComposite* destination, int32_t dx, int32_t dy, int32_t destinationPage)
{
    SelectedGlyph& selection = SelectedGlyph::Instance();
    if (selection.GetList().IsEmpty())
        return false;
    RECT before {};
    // Taken before the move: afterwards the glyphs' bounds no longer tell which part of the source
    // page to repaint.
    selection.GetBounds(&before);
    const int32_t sourcePage = m_layout ? m_layout->GetCurrentIndex() : 0;
    std::unique_ptr<EditCommand> command
        = CreateMoveBetweenPagesCommand(selection.GetList(), destination, dx, dy, sourcePage);
    if (m_layout)
        m_layout->SelectPage(destinationPage);
    const bool done = Execute(std::move(command), false);
    if (m_layout) {
        if (PageView* source = m_layout->GetPage(sourcePage))
            source->Invalidate(&before);
        InvalidateOnCurrentPage(&selection.GetList());
    }
    return done;
}

bool EditController::Copy()
{
    const GlyphList& selection = SelectedGlyph::Instance().GetList();
    if (selection.IsEmpty())
        return false;
    HWND owner = m_layout && m_layout->GetWindow() ? m_layout->GetWindow()->GetSafeHwnd() : nullptr;
    if (!CopyGlyphsToClipboard(owner, selection))
        return false;
    // A fresh copy starts the paste offsets over.
    m_pasteCount = 0;
    NotifyListeners();
    return true;
}

bool EditController::Cut()
{
    // Nothing is deleted when the copy fails.
    return Copy() && DeleteSelection();
}

// Reads the clipboard into a temporary container, shifts the glyphs, pulls them back onto the page
// and adds them as one undo step. Listeners are told even if nothing was pasted, but not when it
// stops at the first check.
bool EditController::Paste(GlyphComposite* page)
{
    if (!page || !CanPaste())
        return false;
    bool done = false;
    GlyphComposite pasted;
    m_picturesLeftOut = 0;
    const HRESULT read = PasteGlyphsFromClipboard(nullptr, &pasted, &m_picturesLeftOut);
    // A stream cut short or damaged pastes none of it, not the part read.
    m_pasteDamaged = FAILED(read);
    // Only S_OK pastes. Another success code adds nothing, yet does not count as damage above.
    if (read == S_OK && pasted.GetChildCount() > 0) {
        std::vector<std::unique_ptr<EditCommand>> adds;
        for (size_t i = pasted.GetChildCount(); i-- > 0;)
            adds.push_back(CreateAddCommand(GlyphList { page }, pasted.GetChild(i)));
        GlyphList pasteList;
        pasted.CollectChildren(pasteList, true);
        // The Add commands own the glyphs from here until they enter the page.
        pasted.DetachAllChildren();
        ++m_pasteCount;
        // Repeated pastes step away from the original: the first after a copy is shifted by 200 in
        // x and y, the second by 400.
        const int32_t offset = m_pasteCount * 200;
        for (Glyph* glyph : pasteList) {
            glyph->SetInt(tag::PX, glyph->GetInt(tag::PX) + offset);
            glyph->SetInt(tag::PY, glyph->GetInt(tag::PY) + offset);
        }
        PageView* canvas = m_layout ? m_layout->GetCurrentPage() : nullptr;
        if (canvas) {
            int32_t dx = 0;
            int32_t dy = 0;
            KeepOnPage(pasteList, &dx, &dy, canvas->GetLogicalWidth(), canvas->GetLogicalHeight());
            if (dx != 0 || dy != 0) {
                // The correction is part of the pasted state, not an undo step of its own.
                std::unique_ptr<EditCommand> move = CreateMoveCommand(pasteList, dx, dy);
                move->Do();
            }
        }
        std::unique_ptr<EditCommand> macro = CreateMacroCommand(pasteList, std::move(adds));
        // Selected before Execute so that it repaints the pasted area. If the macro fails it is
        // destroyed, so the selection must not keep its glyphs.
        SelectedGlyph::Instance().SelectList(pasteList);
        done = Execute(std::move(macro), true);
        if (!done)
            SelectedGlyph::Instance().Clear();
    }
    NotifyListeners();
    return done;
}

// Shows the command's page before undoing it, so the user sees the change; that page stays current
// even if the undo then fails. False means there was nothing to undo or it failed.
bool EditController::Undo()
{
    EditLockGuard guard(GetEditLock());
    EditHistory& history = EditHistory::Instance();
    int32_t page = 0;
    const GlyphList* list = history.PeekUndo(&page);
    if (m_layout && list) {
        m_layout->SelectPage(page);
        InvalidateOnCurrentPage(list);
    }
    if (!history.Undo())
        return false;
    // The command just undone is now the next one to redo, so its list is read from there. After
    // undoing a delete, the glyphs are back on the page and get selected; after undoing an add
    // they are off it, and the selection is cleared.
    list = history.PeekRedo(&page);
    if (m_layout && list) {
        m_layout->SelectPage(page);
        m_layout->RenderAll();
    }
    const GlyphList restored = list ? InTreeOnly(*list) : GlyphList();
    if (!restored.IsEmpty())
        SelectedGlyph::Instance().SelectList(restored);
    else
        SelectedGlyph::Instance().Clear();
    RefreshTracker();
    NotifyListeners();
    return true;
}

// Mirrors Undo: the command is peeked as the next redo before the step and as the next undo after
// it. The lock is held to the end, over the selection and tracker updates too.
bool EditController::Redo()
{
    EditLockGuard guard(GetEditLock());
    EditHistory& history = EditHistory::Instance();
    int32_t page = 0;
    const GlyphList* list = history.PeekRedo(&page);
    if (m_layout && list) {
        m_layout->SelectPage(page);
        InvalidateOnCurrentPage(list);
    }
    if (!history.Redo())
        return false;
    list = history.PeekUndo(&page);
    const GlyphList restored = list ? InTreeOnly(*list) : GlyphList();
    list = &restored;
    SelectedGlyph& selection = SelectedGlyph::Instance();
    if (list->IsEmpty()) {
        selection.Clear();
        if (m_layout)
            m_layout->RenderAll();
    } else {
        if (m_layout) {
            m_layout->SelectPage(page);
            m_layout->RenderAll();
        }
        // A redone grouping selects its new group with the members.
        Glyph* last = list->GetLast();
        // The cursor stands just past the redone command, hence the minus one. For a grouping, the
        // group itself replaces the last glyph of the list.
        if (auto* grouping = dynamic_cast<MakeGroupCommand*>(history.GetCommand(history.GetCursor() - 1)))
            last = grouping->GetGroup();
        if (last && last->IsContainer()) {
            selection.Select(nullptr);
            const GlyphList members = WithDescendants(last);
            selection.Toggle(&members, true);
        } else {
            selection.SelectList(*list);
        }
    }
    RefreshTracker();
    NotifyListeners();
    return true;
}

// Steps by 25 below 100, by 50 below 200 and by 100 from there, held to 25 to 400: 75 gives 100,
// 100 gives 150, 200 gives 300, and 350 gives 400 instead of 450.
int32_t EditController::NextZoomIn(int32_t zoom)
{
    const int32_t next = zoom < 100 ? zoom + 25 : zoom < 200 ? zoom + 50 : zoom + 100;
    return std::clamp(next, 25, 400);
}

// The boundaries belong to the smaller step here, so that the way down retraces the way up: 300
// gives 200, 200 gives 150, 100 gives 75. At 25 the result 0 is held to 25.
int32_t EditController::NextZoomOut(int32_t zoom)
{
    const int32_t next = zoom > 200 ? zoom - 100 : zoom > 100 ? zoom - 50 : zoom - 25;
    return std::clamp(next, 25, 400);
}

// Returns true even without a layout or at the limit, so the result does not tell whether the zoom
// changed. Listeners hear of real changes only.
bool EditController::ZoomIn()
{
    if (!m_layout)
        return true;
    const int32_t zoom = m_layout->GetZoom();
    const int32_t next = NextZoomIn(zoom);
    if (next != zoom) {
        m_layout->SetZoom(next);
        NotifyListeners();
    }
    return true;
}

bool EditController::ZoomOut()
{
    if (!m_layout)
        return true;
    const int32_t zoom = m_layout->GetZoom();
    const int32_t next = NextZoomOut(zoom);
    if (next != zoom) {
        m_layout->SetZoom(next);
        NotifyListeners();
    }
    return true;
}

bool EditController::CanUndo() const { return EditHistory::Instance().CanUndo(); }
bool EditController::CanRedo() const { return EditHistory::Instance().CanRedo(); }
bool EditController::CanCut() const { return CanCopySelection(); }

bool EditController::CanPaste() const { return ::IsClipboardFormatAvailable(GlyphClipboardFormat()) != FALSE; }

// Counts siblings, not list entries, because a selected group brings its members along: a group
// with three members makes four entries but counts as one.
bool EditController::HasMultipleSelection() const
{
    return CountSiblingsInList(SelectedGlyph::Instance().GetList()) > 1;
}

// One ordinary group in the selection is enough. Photo objects can also have the group type, but
// do not count.
bool EditController::CanBreakGroup() const
{
    for (Glyph* glyph : SelectedGlyph::Instance().GetList())
        if (glyph && glyph->GetType() == tag::Group && !glyph->GetBool(tag::PhotoObject))
            return true;
    return false;
}

namespace {

// Exactly one glyph shares the first's parent, it has a parent, and it is that
// parent's last child (`last`) or its child 0.
bool IsLoneSiblingAt(const GlyphList& list, bool last)
{
    if (CountSiblingsInList(list) != 1)
        return false;
    Glyph* glyph = list.GetFirst();
    GlyphComposite* parent = glyph ? AsContainer(glyph->GetParent()) : nullptr;
    if (!parent)
        return false;
    const size_t index = parent->IndexOfChild(glyph);
    return last ? index + 1 == parent->GetChildCount() : index == 0;
}

} // namespace

// Child 0 is the front and the last child the back. Only a lone sibling already at that end turns
// the command off; several siblings leave it on.
bool EditController::CanBringForward() const { return !IsLoneSiblingAt(SelectedGlyph::Instance().GetList(), false); }
bool EditController::CanSendBackward() const { return !IsLoneSiblingAt(SelectedGlyph::Instance().GetList(), true); }
// The limits match those the zoom steps are held to, so a button goes off exactly where a step
// would change nothing.
bool EditController::CanZoomIn() const { return m_layout && m_layout->GetZoom() < 400; }
bool EditController::CanZoomOut() const { return m_layout && m_layout->GetZoom() > 25; }

// A single photo object or template field in the list bars the whole selection from copying, and
// through CanCut from cutting.
bool CanCopySelection()
{
    const GlyphList& list = SelectedGlyph::Instance().GetList();
    if (list.IsEmpty())
        return false;
    for (Glyph* glyph : list)
        if (glyph && (glyph->GetBool(tag::PhotoObject) || glyph->HasProperty(tag::TemplateField)))
            return false;
    return true;
}

} // namespace lum::editor
