// The decor document: one page with two layers, the photo layer (child 1,
// drawn first) holding the photo as a picture glyph, and the decoration layer
// (child 0, on top) where the tools put new glyphs. It is the drawing window's
// page source and renders the finished picture into an image file at the
// photo's own pixel size.
//
// One process-wide object; user-interface thread only.
#pragma once

#include "env/PathFunctions.h"
#include "print/PrintCore.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace lum::editor {

class GlyphComposite;
class GlyphPage;

class DecorCore : public print::PageSource {
public:
    static DecorCore& Instance();
    // Deletes the document with the editor's singletons (selection, controller,
    // history, materials, brushes).
    static void DestroyInstance();
    static DecorCore* Existing();

    ~DecorCore() override;

    // The drawing window shows this one page without asking the count.
    int GetPageCount() const override { return 0; }
    int32_t GetPageWidth() const override { return m_pageWidth; }
    int32_t GetPageHeight() const override { return m_pageHeight; }
    GlyphPage* GetPage(int index) const override { return m_page.get(); }
    Glyph* GetDecorationLayer(int index) const override;
    Glyph* GetPhotoLayer() const override;

    // Opens the photo as the page's background; false (the document empty)
    // when there is no path or the photo cannot be read.
    bool Open(const char* path);
    void Reset();
    // Writes the decorated photo in the format of the output's extension,
    // through a temporary file renamed over the output; false when nothing
    // could be written (no photo, no writer for the extension, a failed write).
    // At the photo's own pixel size, or, when its file can no longer be read
    // whole, at the size of the reduced decode the page was drawn from, when
    // `allowReduced` (never over the photo itself: that would shrink it);
    // `writtenSize` (may be null) receives the size written (0 x 0 on failure).
    // `heldOnly`: the photo's file holds another picture now; only the picture
    // the page was drawn from is used, whole or reduced, and nothing is decoded.
    bool RenderToFile(const char* outputPath, SIZE* writtenSize = nullptr, bool allowReduced = false,
                      bool heldOnly = false);
    bool IsModified() const;
    // The photo's file is there but not as it was opened (or last saved over
    // from here): another program replaced or rewrote it meanwhile, and a save
    // would put the decorations on a picture the user never saw here, over
    // that program's file.
    bool IsPhotoChangedElsewhere() const;
    // The photo's file as it is now counts as the one opened (after a save
    // over it from here).
    void NotePhotoWritten();
    std::string GetPath() const { return m_path; }
    int32_t GetImageWidth() const { return m_imageWidth; }
    int32_t GetImageHeight() const { return m_imageHeight; }

    // Called after Open and Reset so that windows follow the document.
    using RefreshHook = void (*)();
    static void SetRefreshHook(RefreshHook hook);

private:
    DecorCore();
    void MakePage();

    int32_t m_currentPage { 0 };
    std::unique_ptr<GlyphPage> m_page;
    GlyphComposite* m_photoLayer { nullptr };
    GlyphComposite* m_decorationLayer { nullptr };
    int32_t m_imageWidth { 0 };
    int32_t m_imageHeight { 0 };
    int32_t m_pageWidth { 0 };
    int32_t m_pageHeight { 0 };
    std::string m_path;
    std::optional<FileVersion> m_photoVersion;
};

// The page size (1/100 mm) for a photo: A4 landscape for a wide photo, else
// portrait, shrunk to the photo's proportions.
SIZE DecorPageSizeFor(int32_t imageWidth, int32_t imageHeight);

} // namespace lum::editor
