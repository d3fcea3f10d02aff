// The drawing window's drop target: image files dragged from the browser's
// photo lists or the file manager, and bitmaps, land on the page under the
// drop point as picture or stamp glyphs, as one undoable step.
#pragma once

#include "afxole.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lum::print {
class PageSource;
}

namespace lum::editor {

class PageLayout;

class DrawDropTarget : public COleDropTarget {
public:
    // The larger side of a dropped image, and the step between several, in page units.
    static constexpr int32_t kDropSize = 5000;
    static constexpr int32_t kDropStep = 200;
    // The browser's drag format.
    static constexpr const char* kPhotoListFormat = "Framewright Studio PhotoList";

    void SetLayout(PageLayout* layout) { m_layout = layout; }
    void SetDocument(print::PageSource* document) { m_document = document; }

    DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
    void OnDragLeave(CWnd* wnd) override;
    DROPEFFECT OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point) override { return DROPEFFECT_NONE; }
    BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point) override;

    // Places the files at the page point of page `page`; true when a glyph was made.
    bool DropFiles(const std::vector<std::string>& paths, bool fromPhotoList, int32_t page, POINT point);

private:
    PageLayout* m_layout { nullptr };
    DROPEFFECT m_accept { DROPEFFECT_NONE };
    print::PageSource* m_document { nullptr };
};

} // namespace lum::editor
