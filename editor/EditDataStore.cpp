/*
 * Builds the lists of pens, text styles, shapes and calendar styles that an editor offers, and
 * keeps the user's favourite pens and texts in two binary files. The Load methods fill an empty
 * list with built-in items, then for pens and texts append the file's favourites, which are the
 * items of category 0. Textures load first because some built-in pens and texts are made from
 * them. Saving writes only category 0, in the field order that ReadPens and ReadTexts expect, so
 * writer and reader must change together. The unread flags link the two sides: they tell the next
 * save that a file it never took in still lies in its place. One shared instance holds all this
 * state and saves the favourites when destroyed.
 */
#include "editor/EditDataStore.h"

#include "env/AppEnv.h"
#include "env/PathUtil.h"
#include "env/RegKey.h"

#include "duzo_image.h"
#include "gdi.h"
#include "kernel.h"
#include "kernel_files.h"
#include "user.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace lum::editor {

namespace {

std::unique_ptr<EditDataStore> g_store;

bool IsJapaneseInstallation()
{
    AppEnv* env = AppEnv::Instance();
    // Without an AppEnv the answer is no, so the Western fonts, strings and file language apply.
    return env && env->IsJapanese();
}

std::string TexturePath()
{
    AppEnv* env = AppEnv::Instance();
    const char* path = env ? env->GetTexturePath() : nullptr;
    return path ? path : "";
}

// Ignores case, so face names and texture paths that differ only in capitals count as the same.
bool SameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Little-endian reading and writing of the favourite files.
class Writer {
public:
    explicit Writer(FILE* file) : m_file(file) { }
    void Int(uint32_t v)
    {
        uint8_t b[4] = { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) };
        // Once a write fails m_ok stays false and later writes are skipped, so callers can write a
        // whole record and ask Ok() once at the end.
        m_ok = m_ok && std::fwrite(b, 1, 4, m_file) == 4;
    }
    void Bytes(const void* data, size_t n) { m_ok = m_ok && (n == 0 || std::fwrite(data, 1, n, m_file) == n); }
    void Face(const std::string& face)
    {
        char field[32] {};
        // At most 31 bytes are copied into the zeroed field, so a terminator always remains: a
        // 40-byte name keeps its first 31. The fixed width lets the reader take 32 bytes without a
        // length.
        std::memcpy(field, face.data(), std::min<size_t>(31, face.size()));
        Bytes(field, sizeof field);
    }
    bool Ok() const { return m_ok; }

private:
    FILE* m_file;
    bool m_ok { true };
};

// Reads back what Writer wrote. Each method returns false when the file ends early, which lets a
// record be read as one chain of && that stops at the first missing field.
class Reader {
public:
    explicit Reader(FILE* file) : m_file(file) { }
    bool Int(uint32_t* v)
    {
        uint8_t b[4];
        if (std::fread(b, 1, 4, m_file) != 4)
            return false;
        *v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    // Negative numbers survive because the same 32 bits are stored and taken back: -1 is written
    // as 0xFFFFFFFF and read as -1.
    bool Int(int32_t* v) { return Int(reinterpret_cast<uint32_t*>(v)); }
    bool Flag(bool* v)
    {
        uint32_t x;
        if (!Int(&x))
            return false;
        *v = x != 0;
        return true;
    }
    bool Face(std::string* out)
    {
        char field[32];
        // The length is bounded by the field, so 32 bytes with no terminator give a 32-character
        // name instead of a read past the array.
        if (std::fread(field, 1, 32, m_file) != 32)
            return false;
        *out = std::string(field, strnlen(field, 32));
        return true;
    }
    bool Path(std::string* out)
    {
        uint32_t length;
        if (!Int(&length))
            return false;
        // Length 0 is a valid entry without a texture. The output is cleared so that no earlier
        // path stays in it.
        if (length == 0) {
            out->clear();
            return true;
        }
        // A path longer than any path is damage, not a path.
        if (length > 4096)
            return false;
        // Read into a local string first: the caller's string changes only when all the bytes have
        // arrived.
        std::string path(length, '\0');
        if (std::fread(path.data(), 1, length, m_file) != length)
            return false;
        *out = path;
        return true;
    }

private:
    FILE* m_file;
};

// Moves a damaged favourites file aside ("<name>.damaged", then numbered) so
// that neither this program nor another replaces it unseen.
void SetAside(const std::string& path)
{
    std::string target = path + ".damaged";
    struct stat info;
    // Looks for the first free name: with "x.damaged" and "x.damaged2" present, x becomes
    // "x.damaged3". The rename's result is not returned; ReadPens and ReadTexts check afterwards
    // whether the file is still in place.
    for (int n = 2; ::stat(target.c_str(), &info) == 0 && n < 1000; ++n)
        target = path + ".damaged" + std::to_string(n);
    std::rename(path.c_str(), target.c_str());
}

// True for whatever stat finds, a folder or FIFO included, so the unread flags also cover a thing
// that OpenRegularFile turned down.
bool FileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Writes through a temporary file and renames it over the old one, so that a
// failed write leaves the old file as it was.
template <typename Body> bool WriteFileAtomically(const std::string& path, Body body)
{
    // The temporary file lies beside the target, since rename can only replace a file within one
    // file system.
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    Writer w(file);
    body(w);
    // Buffered bytes may meet a full disk only when flushed, so the flush has to succeed before
    // the rename may replace the old file.
    const bool ok = w.Ok() && std::fflush(file) == 0;
    std::fclose(file);
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// Twelve opaque colours shared by the built-in pens, texts and shapes. Loops that shift or run
// past the end take the index modulo 12.
constexpr uint32_t kPalette[12] = { 0xFF0000FF, 0xFF0080FF, 0xFF00C8FF, 0xFF00B400, 0xFF808000, 0xFFFF8000,
    0xFFFF0000, 0xFFC00080, 0xFF8000FF, 0xFF6080A0, 0xFF808080, 0xFF000000 };

} // namespace

std::string EditDataString(UINT id, const char* fallback)
{
    char text[512];
    const int n = LoadString(nullptr, id, text, sizeof text);
    // Uses the returned length; a result of 0 or less means that no text was found, and the
    // fallback is used.
    return n > 0 ? std::string(text, size_t(n)) : std::string(fallback);
}

EditDataStore& EditDataStore::Instance()
{
    // Created on first use with empty lists; callers must still call the Load method for the kind
    // of item they need.
    if (!g_store)
        g_store.reset(new EditDataStore);
    return *g_store;
}

// Destroying the store saves the favourites and ends every reference that Instance handed out. A
// later Instance call starts with a new, unloaded store.
void EditDataStore::DestroyInstance() { g_store.reset(); }

EditDataStore::EditDataStore()
{
    AppEnv* env = AppEnv::Instance();
    const char* base = env ? env->GetUserDataPath() : nullptr;
    m_folder = std::string(base ? base : "") + "/2.0/EditData";
    PathUtil paths;
    // With no user data path the folder name would begin at the root, so no directory is created
    // then.
    if (base && !paths.Exists(m_folder.c_str()))
        paths.CreateDirectories(m_folder.c_str());
}

EditDataStore::~EditDataStore()
{
    // A save that fails here has nobody to tell; the files stay as they were.
    if (!pens.empty())
        SavePens();
    if (!texts.empty())
        SaveTexts();
}

size_t EditDataStore::CountPens(int32_t category) const
{
    return size_t(std::count_if(pens.begin(), pens.end(), [&](const PenItem& p) { return p.category == category; }));
}

size_t EditDataStore::CountTexts(int32_t category) const
{
    return size_t(std::count_if(texts.begin(), texts.end(), [&](const TextItem& t) { return t.category == category; }));
}

void EditDataStore::LoadTextures()
{
    // Scans only while the list is empty; a texture folder without PNG pictures is therefore
    // scanned again at each call.
    if (textures.empty())
        EnumImageFiles(TexturePath().c_str(), textures, DUZO_IMAGE_PNG);
}

// Runs once, as a filled list is left alone. Textures must come before the built-in pens, which
// make one pen for each, and the favourites follow at the end of the list. Call this before
// ReloadPens: favourites read into an empty list would make this method return without adding the
// built-in pens.
void EditDataStore::LoadPens()
{
    if (!pens.empty())
        return;
    LoadTextures();
    AddBuiltInPens();
    ReadPens(false);
}

// Follows the same order as LoadPens, then fetches the sample and default wording and the font
// lists. MakeTextSettings uses defaultText, so it has wording to offer only after this has run.
void EditDataStore::LoadTexts()
{
    if (!texts.empty())
        return;
    LoadTextures();
    AddBuiltInTexts();
    ReadTexts(false);
    sampleText = EditDataString(18001, "Sample Text");
    defaultText = EditDataString(18032, "Text");
    EnumerateFonts();
}

// Shapes have no favourites file, so the list holds just the built-in ones.
void EditDataStore::LoadShapes()
{
    if (!shapes.empty())
        return;
    LoadTextures();
    AddBuiltInShapes();
}

// Drops the favourites in memory, unsaved ones included, and takes those of the file; built-in
// pens stay. The result is the store's own list, not a copy, so items added to it with category 0
// are saved later.
std::vector<PenItem>& EditDataStore::ReloadPens()
{
    ReadPens(true);
    return pens;
}

std::vector<TextItem>& EditDataStore::ReloadTexts()
{
    ReadTexts(true);
    return texts;
}

bool EditDataStore::SavePens()
{
    const std::string path = PenFilePath();
    const size_t count = CountPens(0);
    // With no favourites the file is removed, and a file that was already gone counts as success.
    // A file that could not be read is left in place, because an empty list does not mean that the
    // user deleted its contents.
    if (count == 0)
        return m_pensUnread || std::remove(path.c_str()) == 0 || !FileExists(path);
    // The flag is cleared as it is tested, so the unread file is moved aside once and later saves
    // simply replace the file written here.
    if (std::exchange(m_pensUnread, false))
        SetAside(path);
    return WriteFileAtomically(path, [&](Writer& w) {
        w.Int(kMagic);
        // The count precedes the entries and must match the number of items that the loop lets
        // through; both select category 0.
        w.Int(uint32_t(count));
        for (const PenItem& item : pens) {
            if (item.category != 0)
                continue;
            const PenStyle& p = item.pen;
            // One entry is seven integers, then the path length and the path, so a pen without a
            // texture takes 32 bytes. The seventh integer is a reserved 0 that ReadPens reads and
            // drops.
            w.Int(uint32_t(p.kind)), w.Int(uint32_t(p.width)), w.Int(uint32_t(p.borderWidth)), w.Int(p.borderColor);
            w.Int(p.color), w.Int(uint32_t(p.brushMode)), w.Int(0);
            // This kind is written with the paper picture of the present texture folder, whatever
            // path the item holds.
            const std::string texture = p.kind == GlyphTag("PNAP") ? TexturePath() + "/Paper3.bmp" : p.texturePath;
            w.Int(uint32_t(texture.size()));
            w.Bytes(texture.data(), texture.size());
        }
    });
}

bool EditDataStore::SaveTexts()
{
    const std::string path = TextFilePath();
    const size_t count = CountTexts(0);
    // Same rule as in SavePens: no favourites removes the file, unless it was not read.
    if (count == 0)
        return m_textsUnread || std::remove(path.c_str()) == 0 || !FileExists(path);
    if (std::exchange(m_textsUnread, false))
        SetAside(path);
    const uint32_t language = IsJapaneseInstallation() ? 1 : 0;
    // Another installation's favourites are kept rather than written over.
    if (FILE* old = std::fopen(path.c_str(), "rb")) {
        Reader r(old);
        uint32_t magic = 0, oldLanguage = 0;
        const bool foreign = r.Int(&magic) && magic == kMagic && r.Int(&oldLanguage) && oldLanguage != language;
        std::fclose(old);
        if (foreign)
            SetAside(path);
    }
    return WriteFileAtomically(path, [&](Writer& w) {
        w.Int(kMagic);
        w.Int(language);
        w.Int(uint32_t(count));
        for (const TextItem& t : texts) {
            if (t.category != 0)
                continue;
            // Field order is the file format and mirrors ReadTexts. An entry is 23 integers, two
            // 32-byte faces, the path length, the path and a flag: 164 bytes when the path is
            // empty.
            w.Int(uint32_t(t.size)), w.Int(t.color), w.Int(uint32_t(t.alignment)), w.Int(uint32_t(t.lineHeight));
            w.Int(t.bold), w.Int(t.italic), w.Int(t.autoSize), w.Int(t.shadow);
            for (uint32_t v : { uint32_t(t.shadowX), uint32_t(t.shadowY), t.shadowColor, uint32_t(t.edge1Width),
                     uint32_t(t.edge2Width), t.edge1Color, t.edge2Color, uint32_t(t.fillKind), t.gradation1,
                     t.gradation2, uint32_t(t.trackNumber), uint32_t(t.trackWidth), t.trackColor, uint32_t(t.angle),
                     uint32_t(t.kind) })
                w.Int(v);
            w.Face(t.face1);
            w.Face(t.face2);
            w.Int(uint32_t(t.texturePath.size()));
            w.Bytes(t.texturePath.data(), t.texturePath.size());
            w.Int(t.textureFlag ? 1 : 0);
        }
    });
}

namespace {

// Reads the favourites of a file into the list (category 0, name 18007), after
// the magic and, for texts, the installation's language. A wrong magic or an
// entry cut short sets the file aside; the entries before the damage stay.
// No more than kMostFavourites are read, whatever the file's count says; the
// file itself is left as it is.
template <typename Item, typename ReadEntry>
bool ReadFavourites(std::vector<Item>& list, bool reload, const std::string& path, bool withLanguage,
    ReadEntry readEntry)
{
    // Favourites go before the file is looked at, so a reload that fails leaves none in the list.
    if (reload)
        list.erase(std::remove_if(list.begin(), list.end(), [](const Item& item) { return item.category == 0; }),
            list.end());
    // No file is the normal state before the first favourite is saved, and not an error.
    if (!FileExists(path))
        return true;
    // A regular file only: a FIFO in its place would block the open, and the
    // palette with it, until some writer came.
    const int fd = lum::OpenRegularFile(path.c_str());
    if (fd < 0)
        return false;
    // From here the stream owns the descriptor and fclose closes both; only when fdopen fails must
    // it be closed by hand.
    FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return false;
    }
    Reader r(file);
    uint32_t magic = 0, language = 0, count = 0;
    if (!r.Int(&magic) || magic != EditDataStore::kMagic) {
        std::fclose(file);
        SetAside(path);
        return false;
    }
    if (withLanguage && (!r.Int(&language) || language != (IsJapaneseInstallation() ? 1u : 0u))) {
        std::fclose(file);
        return false; // another installation's file: left alone
    }
    // If the count itself is missing, ok is false, the loop does not run and the file is set aside
    // below.
    bool ok = r.Int(&count);
    const uint32_t kept = static_cast<uint32_t>(std::min<size_t>(count, EditDataStore::kMostFavourites));
    for (uint32_t i = 0; ok && i < kept; ++i) {
        // Each entry is read into a fresh item and joins the list only when complete, so a
        // half-read one never appears.
        Item item;
        item.category = 0, item.nameId = 18007;
        ok = readEntry(r, item);
        if (ok)
            list.push_back(std::move(item));
    }
    std::fclose(file);
    if (!ok)
        SetAside(path);
    return ok;
}

} // namespace

bool EditDataStore::ReadPens(bool reload)
{
    const bool read = ReadFavourites(pens, reload, PenFilePath(), false, [](Reader& r, PenItem& item) {
        uint32_t reserved;
        PenStyle& p = item.pen;
        return r.Int(&p.kind) && r.Int(&p.width) && r.Int(&p.borderWidth) && r.Int(&p.borderColor) && r.Int(&p.color)
            && r.Int(&p.brushMode) && r.Int(&reserved) && r.Path(&p.texturePath);
    });
    // A damaged file was set aside; one still in place was not read.
    m_pensUnread = !read && FileExists(PenFilePath());
    return read;
}

bool EditDataStore::ReadTexts(bool reload)
{
    // The chain evaluates from left to right, so the order of the calls is the order of the bytes
    // in the file. It has to match SaveTexts field by field.
    const bool read = ReadFavourites(texts, reload, TextFilePath(), true, [](Reader& r, TextItem& t) {
        uint32_t flag = 0;
        const bool ok = r.Int(&t.size) && r.Int(&t.color) && r.Int(&t.alignment) && r.Int(&t.lineHeight)
            && r.Flag(&t.bold) && r.Flag(&t.italic) && r.Flag(&t.autoSize) && r.Flag(&t.shadow) && r.Int(&t.shadowX)
            && r.Int(&t.shadowY) && r.Int(&t.shadowColor) && r.Int(&t.edge1Width) && r.Int(&t.edge2Width)
            && r.Int(&t.edge1Color) && r.Int(&t.edge2Color) && r.Int(&t.fillKind) && r.Int(&t.gradation1)
            && r.Int(&t.gradation2) && r.Int(&t.trackNumber) && r.Int(&t.trackWidth) && r.Int(&t.trackColor)
            && r.Int(&t.angle) && r.Int(&t.kind) && r.Face(&t.face1) && r.Face(&t.face2) && r.Path(&t.texturePath)
            && r.Int(&flag);
        t.textureFlag = flag != 0;
        return ok;
    });
    // For texts this also covers a file in the other installation language: it stays in place, and
    // SaveTexts moves it aside only once there are favourites to write.
    m_textsUnread = !read && FileExists(TextFilePath());
    return read;
}

// Replaces the list with the full paths of the pictures of the wanted type. A null or empty folder
// name gives an empty list and true; a folder that cannot be opened, or that holds no match, gives
// false.
bool EditDataStore::EnumImageFiles(const char* folder, std::vector<std::string>& list, int imageType)
{
    list.clear();
    if (!folder || !*folder)
        return true;
    std::string base = folder;
    // Trailing separators go, so "a/b//" becomes "a/b" and joined paths have a single slash. The
    // size check keeps a lone "/" as the root.
    while (base.size() > 1 && (base.back() == '/' || base.back() == '\\'))
        base.pop_back();
    DIR* dir = opendir(base.c_str());
    if (!dir)
        return false;
    std::vector<std::string> found;
    while (dirent* entry = readdir(dir)) {
        const std::string path = base + "/" + entry->d_name;
        struct stat info;
        // Entries that cannot be examined, such as broken links, are skipped, as are folders,
        // among them "." and "..".
        if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
            continue;
        // Type 0 asks for a picture of any type; a file of no picture type
        // (a note, an empty file, a FIFO) is never one.
        const int type = TImageGenerator::GetImageType(path.c_str(), 0xFFFF, 1);
        if (type != 0 && (imageType == 0 || type == imageType))
            found.push_back(path);
    }
    closedir(dir);
    // readdir promises no order. Sorting keeps the texture items in a steady order, which matters
    // because AddBuiltInPens picks the pen kind by position.
    std::sort(found.begin(), found.end(),
        [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    list = std::move(found);
    return !list.empty();
}

// Fills a TextStyle whose strings are plain pointers. The text lives in the strings of the same
// OwnedTextStyle, so the style is usable only while that object lives and those strings stay
// unchanged.
void EditDataStore::MakeTextSettings(const TextItem& t, OwnedTextStyle* out) const
{
    TextStyle& s = out->style;
    // Starting from a blank style keeps values from an earlier use of the same object from showing
    // through.
    s = TextStyle {};
    s.recordSize = TextStyle::kRecordSize;
    s.fontSize = t.size, s.color = t.color, s.bold = t.bold, s.italic = t.italic, s.alignment = t.alignment;
    s.lineHeight = t.lineHeight, s.autoSize = t.autoSize, s.shadow = t.shadow, s.shadowX = t.shadowX;
    s.shadowY = t.shadowY, s.shadowColor = t.shadowColor, s.edge1Width = t.edge1Width, s.edge2Width = t.edge2Width;
    s.edge1Color = t.edge1Color, s.edge2Color = t.edge2Color, s.fillKind = t.fillKind, s.gradation1 = t.gradation1;
    s.gradation2 = t.gradation2, s.trackNumber = t.trackNumber, s.trackWidth = t.trackWidth;
    s.trackColor = t.trackColor;
    out->face1 = t.face1, out->face2 = t.face2;
    // The pointers are taken after the strings are assigned, as an assignment may move their
    // storage.
    s.face1 = out->face1.c_str(), s.face2 = out->face2.c_str();
    if (!defaultText.empty()) {
        out->text = out->secondText = defaultText;
        s.text = out->text.c_str(), s.secondText = out->secondText.c_str();
    }
}

// Compares appearance only: category and name are left out, so a favourite can equal a built-in
// style. Size counts only without automatic sizing; two autosized styles of 700 and 900 match if
// the other compared fields do.
bool EditDataStore::TextStyleEquals(const TextItem& a, const TextItem& b)
{
    return a.alignment == b.alignment && a.bold == b.bold && a.edge1Color == b.edge1Color
        && a.edge1Width == b.edge1Width && a.textureFlag == b.textureFlag && a.color == b.color
        && a.gradation1 == b.gradation1 && a.gradation2 == b.gradation2 && a.fillKind == b.fillKind
        && a.italic == b.italic && a.kind == b.kind && a.shadow == b.shadow && a.shadowColor == b.shadowColor
        && a.shadowX == b.shadowX && a.shadowY == b.shadowY && a.trackColor == b.trackColor
        && a.autoSize == b.autoSize && (a.autoSize || a.size == b.size) && SameText(a.face1, b.face1)
        && SameText(a.face2, b.face2) && SameText(a.texturePath, b.texturePath);
}

// Width is not compared, so pens that differ only in being 250 or 550 wide count as equal.
bool EditDataStore::PenStyleEquals(const PenStyle& a, const PenStyle& b)
{
    return a.kind == b.kind && a.color == b.color && a.borderColor == b.borderColor && a.brushMode == b.brushMode
        && a.borderWidth == b.borderWidth && SameText(a.texturePath, b.texturePath);
}

bool EditDataStore::LoadToolSelectorPos(POINT* point) const
{
    RegKey key(RegKey::UserSuite, "2.0");
    DWORD x = 0, y = 0;
    // Both coordinates must be present; otherwise the caller's point keeps its value. Each one
    // goes through int32_t to regain its sign: 0xFFFFFFF8 comes back as -8, a position left of or
    // above the origin.
    if (!point || !key.GetDWORD("EditTool_Init_X", &x) || !key.GetDWORD("EditTool_Init_Y", &y))
        return false;
    *point = POINT { LONG(int32_t(x)), LONG(int32_t(y)) };
    return true;
}

bool EditDataStore::SaveToolSelectorPos(POINT point) const
{
    RegKey key(RegKey::UserSuite, "2.0");
    // Both values are written before the results are combined, so a failure of the first does not
    // skip the second.
    const bool x = key.SetDWORD("EditTool_Init_X", DWORD(point.x));
    const bool y = key.SetDWORD("EditTool_Init_Y", DWORD(point.y));
    return x && y;
}

// Adds 95 fixed pens in categories 1 to 7 and 9, plus one pen in category 8 for each texture, so
// 10 textures give 105. Name ids follow the category: category 3 has 18010.
void EditDataStore::AddBuiltInPens()
{
    auto add = [&](int32_t category, int32_t kind, uint32_t color, int32_t width = 250, int32_t border = 50,
                   uint32_t borderColor = 0, int32_t brushMode = 0, const std::string& texture = std::string()) {
        PenItem item;
        item.category = category, item.nameId = 18007 + category;
        item.pen = PenStyle { kind, width, border, borderColor, color, brushMode, texture };
        pens.push_back(std::move(item));
    };
    const char* basic[13] = { "PNSD", "PNSD", "PNAA", "PNSD", "PNSD", "PNSD", "PNAA", "PNSD", "PNSD", "PNSD", "PNAA",
        "PNSD", "PNRB" };
    const uint32_t basicColors[13] = { 0xFFC35555, 0xFF0000FF, 0xFF008DFF, 0xFF00C8FF, 0xFF00B400, 0xFFFF8000,
        0xFFFF0000, 0xFFC00080, 0xFF8000FF, 0xFF808080, 0xFFFFFFFF, 0xFF000000, 0xFF000000 };
    for (int i = 0; i < 13; ++i)
        add(1, GlyphTagAt(basic[i]), basicColors[i]);
    const uint32_t edgeColors[12] = { 0xFFCCFFF6, 0xFFCCE6FF, 0xFFFFE6CC, 0xFFE6FFCC, 0xFFFFCCF0, 0xFFCCF6FF,
        0xFFF0CCFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF };
    // The light colour is the pen's own and the palette colour is its border. As in the next two
    // groups, the first item has a colour of its own in place of the palette's.
    for (int i = 0; i < 12; ++i)
        add(2, GlyphTag("PNEG"), edgeColors[i], 550, 220, i == 0 ? 0x005555C3 : kPalette[i]);
    for (int i = 0; i < 12; ++i)
        add(3, GlyphTag("PNCR"), i == 0 ? 0xFF3C00FF : kPalette[i]);
    const char* patterns[9] = { "PNZZ", "PNSR", "PNHT", "PNK2", "PNHA", "PNST", "PNSQ", "PNCH", "PNFM" };
    for (int i = 0; i < 9; ++i)
        add(4, GlyphTagAt(patterns[i]), i == 0 ? 0xFF9BD99A : kPalette[i]);
    for (int i = 0; i < 12; ++i)
        add(5, GlyphTag("PNAN"), kPalette[i]);
    // Each translucent colour twice: as a marker, then as a plain translucent pen.
    for (int i = 0; i < 12; ++i)
        for (const char* kind : { "PNAO", "PNAA" })
            add(6, GlyphTagAt(kind), (kPalette[i] & 0xFFFFFF) | 0x96000000);
    add(7, GlyphTag("PNAE"), 0xFF000000, 250, 50, 0xFF000000);
    for (size_t i = 0; i < textures.size(); ++i)
        add(8, GlyphTag(i % 2 == 0 ? "PNAB" : "PNAL"), 0, 250, 50, 0x00FF9B9B, 4, textures[i]);
    for (int i = 0; i < 12; ++i)
        add(9, GlyphTag("PNAP"), kPalette[i], 250, 50, 0, 4, TexturePath() + "/Paper3.bmp");
}

// Adds 48 styles, twelve in each of categories 1 to 4, and one in category 5 for each texture.
// Each starts from the common base and changes only what sets its group apart.
void EditDataStore::AddBuiltInTexts()
{
    const bool japanese = IsJapaneseInstallation();
    auto face = [&](size_t i) {
        if (!japanese)
            return EditDataString(18028, "DejaVu Sans");
        // The texture group can have more than twelve items, so the font choice wraps: item 14 is
        // treated as 2 and uses string 18302.
        i %= 12;
        const UINT id = i <= 2 ? 18302 : i <= 5 ? 18026 : i <= 7 ? 18027 : i == 8 ? 18025 : 18026;
        return EditDataString(id, "Noto Sans CJK JP");
    };
    auto base = [&](int32_t category, size_t i) {
        TextItem t;
        t.category = category, t.nameId = 18019 + category;
        t.kind = GlyphTag("GETX"), t.alignment = 34, t.autoSize = true, t.size = 700, t.lineHeight = 0;
        t.shadowX = 100, t.shadowY = 100, t.trackNumber = 0, t.trackWidth = 20, t.trackColor = 0xFF000000;
        t.face1 = t.face2 = face(i);
        t.fillKind = 1, t.gradation1 = 0xFF0000FF, t.gradation2 = 0xFFFF0000;
        return t;
    };
    for (size_t i = 0; i < 12; ++i) {
        TextItem t = base(1, i);
        t.color = kPalette[i];
        t.italic = i >= 8;
        texts.push_back(t);
    }
    for (size_t i = 0; i < 12; ++i) {
        TextItem t = base(2, i);
        // Even items have a palette colour with a white edge, odd ones are white with a palette
        // edge.
        t.color = i % 2 ? 0xFFFFFFFF : kPalette[i];
        t.edge1Width = 100, t.edge1Color = i % 2 ? kPalette[i] : 0xFFFFFFFF;
        texts.push_back(t);
    }
    for (size_t i = 0; i < 12; ++i) {
        TextItem t = base(3, i);
        t.color = kPalette[i];
        t.shadow = true, t.shadowColor = 0x80808080;
        // The shadow offset cycles through 60, 80 and 100: item 4 has 60 + 1 * 20 = 80.
        t.shadowX = t.shadowY = 60 + int32_t(i % 3) * 20;
        texts.push_back(t);
    }
    const int32_t kinds[3] = { 5, 6, 3 };
    for (size_t i = 0; i < 12; ++i) {
        TextItem t = base(4, i);
        t.fillKind = kinds[i % 3];
        // The second colour lies five places further on and wraps at the end: item 9 runs from
        // kPalette[9] to kPalette[2].
        t.gradation1 = kPalette[i], t.gradation2 = kPalette[(i + 5) % 12];
        t.color = kPalette[i];
        t.shadow = true, t.shadowColor = 0x80808080;
        texts.push_back(t);
    }
    for (size_t i = 0; i < textures.size(); ++i) {
        TextItem t = base(5, i);
        t.bold = true, t.fillKind = 4, t.texturePath = textures[i], t.textureFlag = true;
        t.color = 0xFF000000;
        texts.push_back(t);
    }
}

// Makes 21 shapes in three runs of seven with different line widths, while the nine kinds repeat
// across the runs. Item 15, for example, is kind 6 (STHG) with line width 100, line colour
// kPalette[3] and fill colour kPalette[6].
void EditDataStore::AddBuiltInShapes()
{
    const char* kinds[9] = { "STRC", "STEL", "STRR", "STST", "STTR", "STPG", "STHG", "STAR", "STHT" };
    for (int i = 0; i < 21; ++i) {
        ShapeItem item;
        ShapeStyle& s = item.shape;
        s.kind = GlyphTagAt(kinds[i % 9]);
        s.lineWidth = i <= 6 ? 50 : i <= 13 ? 150 : 100;
        s.fillMode = i >= 7 && i <= 13 ? 0 : 2;
        s.lineColor = i <= 6 ? 0xFFFFFFFF : kPalette[i % 12];
        s.fillColor = i <= 6 ? 0xFFFFFFFF : kPalette[(i + 3) % 12];
        s.parameter = 300;
        shapes.push_back(std::move(item));
    }
}

// Rebuilds three sample calendars for months 7, 8 and 9 of 2002. Their styles point into
// calendarFaces, so the faces are set first, and changing those strings later would leave the
// styles with stale pointers.
void EditDataStore::LoadCalendarStyles()
{
    const bool japanese = IsJapaneseInstallation();
    calendarFaces[0] = japanese ? EditDataString(18285, "Noto Sans CJK JP") : "DejaVu Sans";
    calendarFaces[1] = japanese ? EditDataString(18286, "Noto Sans CJK JP") : "DejaVu Sans";
    calendars.clear();
    for (int i = 0; i < 3; ++i) {
        CalendarItem item;
        CalendarStyle& s = item.style;
        s.year = 2002, s.month = 7 + i, s.layoutKind = 0, s.layoutOptions = i;
        s.yearFormat = s.monthFormat = i == 2 ? 273 : 17;
        s.dayFormat = 256, s.weekdayFormat = 272;
        // Bit 0x100 names the weekdays and months in English. A Japanese
        // installation names them in Japanese, as its calendar pages and the
        // calendar palette's choice of local names do.
        if (japanese)
            for (int32_t* format : { &s.yearFormat, &s.monthFormat, &s.dayFormat, &s.weekdayFormat })
                *format &= ~0x100;
        s.rokuyouMask = japanese ? 24 : 0;
        s.colors = { 0xFF0000FF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000,
            japanese ? 0xFFCC2222u : 0xFF000000u, 0xFF0000FF };
        TextStyle& t = s.text;
        t.face1 = calendarFaces[0].c_str(), t.face2 = calendarFaces[1].c_str();
        t.autoSize = true, t.shadow = true, t.shadowX = t.shadowY = 50, t.shadowColor = 0x80808080;
        t.edge1Width = 100, t.edge1Color = 0x80FFFFFF, t.fillKind = 1, t.color = 0xFF000000;
        calendars.push_back(std::move(item));
    }
    EnumerateFonts();
}

// LoadTexts and LoadCalendarStyles both call this; the flag lets the enumeration run only once for
// the store.
void EditDataStore::EnumerateFonts()
{
    if (m_fontsEnumerated)
        return;
    m_fontsEnumerated = true;
    SplitFontLists(EnumerateFaces(), IsJapaneseInstallation(), japaneseFonts, otherFonts);
}

std::vector<EditDataStore::EnumeratedFace> EditDataStore::EnumerateFaces()
{
    std::vector<EnumeratedFace> found;
    HDC dc = GetDC(nullptr);
    LOGFONTA filter {};
    // DEFAULT_CHARSET with an empty face name asks for all faces in all character sets.
    filter.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExA(
        dc, &filter,
        [](const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM param) -> int {
            // The callback is a plain function pointer and cannot capture, so the result list
            // travels through the LPARAM.
            auto* list = reinterpret_cast<std::vector<EnumeratedFace>*>(param);
            // A face comes once for each character set it shows: only a
            // repeat of the same face and set is skipped, or a Japanese face
            // enumerated first for the Western set would never count as one.
            if ((type & TRUETYPE_FONTTYPE)
                && (list->empty() || list->back().name != font->lfFaceName || list->back().charset != font->lfCharSet))
                list->push_back({ font->lfFaceName, font->lfCharSet });
            // A nonzero result keeps the enumeration going.
            return 1;
        },
        LPARAM(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

// Works on its arguments alone, replacing both lists. Outside a Japanese installation the Japanese
// list stays empty, and a face that came only with the Japanese character set appears in neither
// list.
void EditDataStore::SplitFontLists(const std::vector<EnumeratedFace>& faces, bool japaneseInstallation,
    std::vector<FontEntry>& japaneseList, std::vector<FontEntry>& otherList)
{
    auto sorted = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
        // unique removes only neighbours, so it relies on the sort before it.
        names.erase(std::unique(names.begin(), names.end()), names.end());
        return names;
    };
    std::vector<std::string> japanese, others;
    for (const EnumeratedFace& f : faces) {
        // Names starting with "@" are the vertical variants; they are dropped here because the
        // Japanese list makes its own "@" names below.
        if (f.name.empty() || f.name[0] == '$' || f.name[0] == '@')
            continue;
        if (f.charset == SHIFTJIS_CHARSET)
            japanese.push_back(f.name);
        else if (f.charset != DEFAULT_CHARSET && f.charset != SYMBOL_CHARSET && f.charset != GB2312_CHARSET)
            others.push_back(f.name);
    }
    japaneseList.clear(), otherList.clear();
    if (japaneseInstallation) {
        // There are no vertical faces here: the "@" name asks the text engine to turn the characters.
        for (const std::string& name : sorted(japanese))
            japaneseList.push_back({ name, "@" + name });
        // In a Japanese installation the other list begins with one blank entry, ahead of the
        // sorted names.
        otherList.push_back({});
    }
    for (const std::string& name : sorted(others)) {
        // A face with both Japanese and Western sets was collected twice. It is kept in the
        // Japanese list only, which is why that list must be finished first.
        const bool inJapanese = std::any_of(japaneseList.begin(), japaneseList.end(),
            [&](const FontEntry& e) { return e.name == name; });
        if (!inJapanese)
            otherList.push_back({ name, name });
    }
}

} // namespace lum::editor
