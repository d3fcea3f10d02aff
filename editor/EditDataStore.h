// The store of what the editor palettes offer: pens and text styles (built-in
// ones and the user's saved favourites in "mypen.dat" and "mytext.dat" of the
// per-user "2.0/EditData" folder), shapes, calendar styles, texture images and
// the installed fonts; the conversion of a text style into the record glyphs
// are created from; the duplicate tests of favourites; the tool selector's
// position; and the preview images of the pickers (EditDataPreviews.cpp).
//
// The favourite files are shared with the suite's other programs, byte for
// byte. A file that is not one (wrong magic) or ends inside an entry is set
// aside beside itself instead of being read over or replaced.
//
// User-interface thread only; the store has no lock.
#pragma once

#include "editor/GlyphFactory.h"
#include "editor/ToolSettings.h"

#include "wintypes.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class TImage;

namespace lum::editor {

struct PenItem {
    int32_t category { 0 }; // 0 a saved favourite, 1..9 built in
    int32_t nameId { 0 };
    PenStyle pen;
};

struct TextItem {
    int32_t category { 0 }; // 0 a saved favourite, 1..5 built in
    int32_t nameId { 0 };
    std::string face1;
    std::string face2;
    int32_t size { 0 };
    uint32_t color { 0 };
    int32_t alignment { 0 };
    int32_t lineHeight { 0 };
    bool bold { false };
    bool italic { false };
    bool autoSize { false };
    bool shadow { false };
    int32_t shadowX { 0 };
    int32_t shadowY { 0 };
    uint32_t shadowColor { 0 };
    int32_t edge1Width { 0 };
    int32_t edge2Width { 0 };
    uint32_t edge1Color { 0 };
    uint32_t edge2Color { 0 };
    int32_t fillKind { 0 };
    uint32_t gradation1 { 0 };
    uint32_t gradation2 { 0 };
    int32_t trackNumber { 0 };
    int32_t trackWidth { 0 };
    uint32_t trackColor { 0 };
    int32_t angle { 0 };
    int32_t kind { GlyphTag("GETX") };
    std::string texturePath;
    bool textureFlag { false };
};

struct ShapeItem {
    ShapeStyle shape;
};

struct CalendarItem {
    CalendarStyle style;
};

struct FontEntry {
    std::string name;
    std::string verticalName;
};

// A text style with its own copies of the texts it points to.
struct OwnedTextStyle {
    TextStyle style;
    std::string text, secondText, face1, face2;
    OwnedTextStyle() = default;
    OwnedTextStyle(const OwnedTextStyle&) = delete;
    OwnedTextStyle& operator=(const OwnedTextStyle&) = delete;
};

class EditDataStore {
public:
    static constexpr uint32_t kMagic = 20020711;
    // The most favourites of each kind (pens, texts) read from a file and
    // offered: the files are shared with the suite's other programs, and a
    // damaged or hostile one may claim any count. A palette adds none beyond.
    static constexpr size_t kMostFavourites = 1000;

    static EditDataStore& Instance();
    // Saves the loaded favourite lists and deletes the store.
    static void DestroyInstance();

    void LoadPens();
    void LoadTexts();
    void LoadShapes();
    void LoadCalendarStyles();
    // Drop the saved entries and read the file again.
    std::vector<PenItem>& ReloadPens();
    std::vector<TextItem>& ReloadTexts();
    // Writes the favourites (category 0); with none the file is deleted.
    // False when the file cannot be written (nothing then changes on disk).
    bool SavePens();
    bool SaveTexts();
    size_t CountPens(int32_t category) const;
    size_t CountTexts(int32_t category) const;

    // The image files of the folder whose type is `imageType` (any image for 0),
    // sorted without regard to case; false when none.
    static bool EnumImageFiles(const char* folder, std::vector<std::string>& list, int imageType);
    void MakeTextSettings(const TextItem& item, OwnedTextStyle* out) const;
    static bool TextStyleEquals(const TextItem& a, const TextItem& b);
    static bool PenStyleEquals(const PenStyle& a, const PenStyle& b);
    // One face as the system enumerates it: once for each character set it shows.
    struct EnumeratedFace {
        std::string name;
        int charset;
    };
    // The TrueType faces of the screen, each with every character set it shows.
    static std::vector<EnumeratedFace> EnumerateFaces();
    // The two font lists made of the enumerated faces: on a Japanese
    // installation the faces that show Japanese (Shift-JIS) with their
    // vertical names, and the others after an entry without names.
    static void SplitFontLists(const std::vector<EnumeratedFace>& faces, bool japanese,
        std::vector<FontEntry>& japaneseList, std::vector<FontEntry>& otherList);

    bool LoadToolSelectorPos(POINT* point) const;
    bool SaveToolSelectorPos(POINT point) const;

    // Preview images for the pickers; the caller owns them.
    std::unique_ptr<TImage> RenderPenPreview(const PenStyle* pen) const;
    std::unique_ptr<TImage> RenderTextPreview(const TextItem* item) const;
    std::unique_ptr<TImage> RenderShapePreview(const ShapeStyle* shape) const;
    // Frames need nothing of the store, so the render worker may draw them.
    static std::unique_ptr<TImage> RenderFramePreview(int32_t code, uint32_t parameter, const TImage* photo);
    std::unique_ptr<TImage> RenderPostmarkPreview(int32_t width, int32_t height, int32_t kind, uint32_t color,
        const char* line1, const char* line2, const char* line3, const char* face) const;
    std::unique_ptr<TImage> RenderCalendarPreview(const CalendarStyle* style) const;

    const std::string& GetDataFolder() const { return m_folder; }
    std::string PenFilePath() const { return m_folder + "/mypen.dat"; }
    std::string TextFilePath() const { return m_folder + "/mytext.dat"; }

    std::vector<PenItem> pens;
    std::vector<TextItem> texts;
    std::vector<ShapeItem> shapes;
    std::vector<CalendarItem> calendars;
    std::vector<FontEntry> japaneseFonts;
    std::vector<FontEntry> otherFonts;
    std::vector<std::string> textures;
    std::string sampleText;
    std::string defaultText;
    std::array<std::string, 2> calendarFaces;

    ~EditDataStore();

private:
    EditDataStore();
    void EnumerateFonts();
    bool ReadPens(bool reload);
    bool ReadTexts(bool reload);
    void AddBuiltInPens();
    void AddBuiltInTexts();
    void AddBuiltInShapes();
    void LoadTextures();

    std::string m_folder;
    bool m_fontsEnumerated { false };
    // A favourites file that stays in place unread (another installation's,
    // or one that could not be opened): its entries are not in the lists, so
    // a save without favourites leaves it and a save with some sets it aside.
    bool m_pensUnread { false };
    bool m_textsUnread { false };
};

// A string of the resource library, or `fallback` when it has none.
std::string EditDataString(UINT id, const char* fallback);

} // namespace lum::editor
