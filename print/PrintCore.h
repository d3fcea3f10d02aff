// The print layout document: the template chosen for printing and the pages
// made from the chosen photos. Each page is a glyph page with two layers, the
// text layer (child 0, drawn on top) and the photo layer (child 1), whose photo
// glyphs sit in the template's frames, each laid out 1 mm larger than its frame
// (the bleed) except where two frames are closer than that.
//
// One process-wide object, used on the user-interface thread. The print
// job's worker reads the pages while its modal progress dialog keeps the
// user-interface thread from changing them.
#pragma once

#include "print/LabelTemplate.h"

#include "appshared/PrintPhotoList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class GlobalValues;

namespace lum::editor {
class Glyph;
class GlyphComposite;
class GlyphPage;
} // namespace lum::editor

namespace lum::print {

// The text settings of the print layout and of the editor's text tool.
struct PrintTextSettings {
    static constexpr int32_t kSize = 104;
    static constexpr size_t kFaceLength = 31;

    int32_t size { kSize };
    const char* text { nullptr };       // not owned
    const char* noDataText { nullptr }; // not owned
    char latinFace[kFaceLength + 1] {};
    char japaneseFace[kFaceLength + 1] {};
    int32_t fontSize { 400 };
    uint32_t textColor { 0x00FFFFFF };
    uint8_t bold { 0 };
    uint8_t italic { 0 };
    int32_t alignment { 4 }; // right
    int32_t lineHeight { 0 };
    uint8_t autoSize { 1 };
    uint8_t shadow { 0 };
    int32_t shadowX { 0 };
    int32_t shadowY { 0 };
    uint32_t shadowColor { 0 };
    int32_t outlineWidth1 { 100 };
    uint32_t outlineColor1 { 0 };
    int32_t outlineWidth2 { 0 };
    uint32_t outlineColor2 { 0 };
    int32_t gradationKind { 0 };
    uint32_t gradationColor1 { 0 };
    uint32_t gradationColor2 { 0 };
    int32_t reserved { 0 };
    int32_t trackWidth { 0 };
    uint32_t trackColor { 0 };
    uint8_t dynamicText { 0 };
};

// The page interface through which the preview and the print job reach pages.
class PageSource {
public:
    virtual ~PageSource() = default;
    virtual int GetPageCount() const = 0;
    virtual int32_t GetPageWidth() const = 0;
    virtual int32_t GetPageHeight() const = 0;
    virtual editor::GlyphPage* GetPage(int index) const = 0;
    virtual editor::Glyph* GetReserved() const { return nullptr; }
    virtual editor::Glyph* GetDecorationLayer(int index) const = 0;
    virtual editor::Glyph* GetPhotoLayer() const = 0;
};

class PrintCore : public PageSource {
public:
    static constexpr int32_t kBleed = 100;
    static constexpr const char* kDefaultLatinFace = "Arial";
    static constexpr const char* kDefaultJapaneseFace = "TBPｺﾞｼｯｸR";

    // Made at first use, without a lock: only the user-interface thread asks
    // for it (the wizard's scenes, a print job's Prepare before its worker
    // starts) or destroys it; the job's worker and its decoding threads use
    // the pointer they were handed.
    static PrintCore* Instance();
    static void DestroyInstance();
    // The bag whose "Current core" the layout sets and resets; the shell installs it.
    static void SetGlobalValues(GlobalValues* values);

    PrintCore();
    ~PrintCore() override;
    PrintCore(const PrintCore&) = delete;
    PrintCore& operator=(const PrintCore&) = delete;

    // Reads the template and lays the photos out on new pages; FALSE (with no
    // pages) for a null path, an unreadable template or one without frames.
    // "Current core" is 1 from then on, until a reset or the layout's end.
    bool LoadTemplate(const char* templatePath, const PrintPhotoList& photos);
    // No template, no pages, no materials ("Current core" 0); answers the new
    // empty document.
    editor::GlyphComposite* Reset();
    bool AddPage();
    // Entries count as their number of prints (the entry's `selected`). A photo
    // that cannot be read or decoded leaves its frame empty; the others keep
    // their places. The photos whose files cannot be read are listed in
    // GetUnreadablePhotos; no picture is decoded here (see PhotoDecodes).
    bool LayOutPhotos(const PrintPhotoList& photos, const TemplateSlotList& frames);
    // The photos of the last layout whose files cannot be read, each once, in
    // the order laid out.
    const std::vector<std::string>& GetUnreadablePhotos() const { return m_unreadable; }
    // Every photo of the last layout, readable or not, each once, in the order
    // laid out.
    const std::vector<std::string>& GetLaidOutPhotos() const { return m_laidOut; }
    // The photos of a page (of every page for -1) that were read when laid
    // out and whose files cannot be read now (moved, deleted, emptied since),
    // each once, in the order laid out. Only the files' heads are read.
    std::vector<std::string> GetPhotosGoneSinceLayout(int page) const;
    // The photos of a page (of every page for -1) that still read but whose
    // files were rewritten or replaced since they were laid out: they print as
    // the files hold them now, not as the preview and the layout's turn saw
    // them. Each once, in the order laid out; only the files' status is read.
    std::vector<std::string> GetPhotosChangedSinceLayout(int page) const;
    void ComputeFrameRects(const std::vector<TemplateSlotRecord*>& frames, std::vector<RECT>& rects) const;

    int GetPageCount() const override;
    int32_t GetPageWidth() const override;
    int32_t GetPageHeight() const override;
    editor::GlyphPage* GetPage(int index) const override;
    editor::Glyph* GetDecorationLayer(int index) const override;
    editor::Glyph* GetPhotoLayer() const override { return nullptr; }

    TemplateLayoutRecord* GetTemplate() const { return m_template ? m_template->Get() : nullptr; }

    void SetTextSettings(const PrintTextSettings* settings);
    const PrintTextSettings& GetTextSettings() const { return m_textSettings; }
    void ApplyTextSettings(const PrintTextSettings& settings);
    bool IsTextLayerShown() const;
    void ShowTextLayer(bool show);

private:
    editor::GlyphComposite* TextLayer(int page) const;
    editor::GlyphComposite* PhotoLayer(int page) const;

    std::unique_ptr<TemplateHolder> m_template;
    std::unique_ptr<editor::GlyphComposite> m_document;
    PrintTextSettings m_textSettings;
    std::vector<std::string> m_unreadable;
    std::vector<std::string> m_laidOut;
    // Per page, the photos it holds a picture of.
    std::vector<std::vector<std::string>> m_pagePhotos;
    // What each laid-out photo's file was when it was laid out (its identity,
    // size and time of change), to tell a file replaced since.
    struct FileStamp {
        uint64_t device = 0, inode = 0, size = 0;
        int64_t changed = 0; // nanoseconds
        bool operator==(const FileStamp&) const = default;
    };
    static bool StampOf(const std::string& path, FileStamp* stamp);
    std::vector<std::pair<std::string, FileStamp>> m_stamps;
};

// A photo glyph for a file, with its material stocked; null when the file
// cannot be read as a picture.
std::unique_ptr<editor::Glyph> CreatePhotoGlyph(const char* path);

// Whether the file's picture decodes: a decode of it at the smallest scale it
// has, through the image codecs alone (no document or material is touched),
// so that a worker thread may ask it while the layout is in use. False for a
// file that cannot be read, a damaged picture and one cut short.
bool PhotoDecodes(const std::string& path);

// Whether the file opens as a picture with a size: its header alone, no decode.
bool PhotoOpens(const std::string& path);

} // namespace lum::print
