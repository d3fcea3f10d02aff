// The edit data store's favourite files, built-in entries, duplicate tests and
// previews, and the tool settings that create glyphs from them.
#include "editor/BrushTable.h"
#include "editor/EditDataStore.h"
#include "editor/Glyph.h"
#include "editor/MaterialStocker.h"
#include "editor/ToolSettings.h"

#include "env/AppEnv.h"

#include "duzo.h"
#include "gdi.h"
#include "user.h"

#include "MaterialTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace lum::editor {
namespace {

// The favourite files live in the user's data folder, which every test
// process of a run shares: the tests of this file take turns at them.
class FavouriteFilesTurn {
public:
    // The lock is taken on a separate file, since the favourite files themselves are deleted and
    // replaced during the tests. flock waits until the process holding the lock lets go. If the
    // file cannot be opened, m_fd stays -1 and the test runs without a turn.
    FavouriteFilesTurn()
    {
        const char* base = AppEnv::Instance()->GetUserDataPath();
        const std::string path = std::string(base ? base : "/tmp") + "/edit-data-tests.lock";
        m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            flock(m_fd, LOCK_EX);
    }
    ~FavouriteFilesTurn()
    {
        if (m_fd >= 0)
            close(m_fd); // lets go of the lock
    }
    // A copy would close the same descriptor a second time and could end the turn early.
    FavouriteFilesTurn(const FavouriteFilesTurn&) = delete;
    FavouriteFilesTurn& operator=(const FavouriteFilesTurn&) = delete;

private:
    int m_fd { -1 };
};

class EditDataStoreTest : public ::testing::Test {
protected:
    // As a member it is built before SetUp and destroyed after TearDown, so deleting the old files
    // and the saving done when the store closes both happen within the turn.
    FavouriteFilesTurn m_turn;

    void SetUp() override
    {
        EditDataStore& store = EditDataStore::Instance();
        // Files left by an earlier test would be loaded as favourites and upset the counts, so
        // each test starts without them.
        std::remove(store.PenFilePath().c_str());
        std::remove(store.TextFilePath().c_str());
    }
    void TearDown() override
    {
        EditDataStore& store = EditDataStore::Instance();
        // Destroying the store saves its lists. Emptying them first makes sure that no test
        // favourites are written for the next test to find.
        store.pens.clear(), store.texts.clear();
        EditDataStore::DestroyInstance();
        MaterialStocker::Release();
        BrushTable::Destroy();
    }
    // Tells only whether the path can be looked up. It needs no right to read the file, and it is
    // false for a missing one.
    static bool Exists(const std::string& path)
    {
        struct stat info;
        return ::stat(path.c_str(), &info) == 0;
    }
};

// Category 0 marks an entry as a favourite, and only such entries are written to the file. Without
// a texture, the entry takes 28 + 4 = 32 bytes there.
PenItem Favourite(int32_t kind, uint32_t color, const char* texture = "")
{
    PenItem item;
    item.category = 0, item.nameId = 18007;
    item.pen = PenStyle { kind, 300, 40, 0x00FFFFFF, color, 4, texture };
    return item;
}

// Sets many fields to distinct values, with two different faces and gradation colours, so that a
// field that is dropped or swapped while saving is likely to show in the comparison.
TextItem FavouriteText(uint32_t color)
{
    TextItem t;
    t.category = 0, t.nameId = 18007;
    t.face1 = "DejaVu Sans", t.face2 = "DejaVu Serif", t.size = 700, t.color = color, t.alignment = 34;
    t.bold = true, t.shadow = true, t.shadowX = 100, t.shadowY = -20, t.edge1Width = 100, t.fillKind = 5;
    t.gradation1 = 0xFF0000FF, t.gradation2 = 0xFFFF0000, t.trackWidth = 20, t.angle = 2700;
    t.kind = GlyphTag("GETX"), t.texturePath = "/textures/Linen.png", t.textureFlag = true;
    return t;
}

TEST_F(EditDataStoreTest, FavouriteFilesRoundTripByteForByte)
{
    EditDataStore& store = EditDataStore::Instance();
    store.LoadPens();
    // The built-in pens share the list with the favourites, so their number is kept to tell the
    // two apart after the second load.
    const size_t builtIn = store.pens.size();
    EXPECT_EQ(store.CountPens(0), 0u);
    store.pens.push_back(Favourite(GlyphTag("PNAB"), 0xFF112233, "/textures/Cloth.png"));
    store.pens.push_back(Favourite(GlyphTag("PNSD"), 0xFF445566));
    ASSERT_TRUE(store.SavePens());
    const std::vector<BYTE> pens = test::ReadAll(store.PenFilePath());
    // magic, count, 28 + 4 + 19 bytes, 28 + 4 bytes
    ASSERT_EQ(pens.size(), 8u + 51u + 32u);
    // The bytes are put together lowest first, which pins the byte order of the file whatever the
    // machine uses.
    EXPECT_EQ(pens[0] | pens[1] << 8 | pens[2] << 16 | pens[3] << 24, 20020711);
    // The count covers the two favourites only, although the list also holds the built-in pens.
    EXPECT_EQ(pens[4], 2);

    store.LoadTexts();
    store.texts.push_back(FavouriteText(0xFF0000FF));
    ASSERT_TRUE(store.SaveTexts());
    const std::vector<BYTE> texts = test::ReadAll(store.TextFilePath());
    // The sum is 195 bytes: the first 12 are the header and the 19 is the length of the texture
    // path. The other terms are fixed, so a longer path would change that one only.
    ASSERT_EQ(texts.size(), 12u + 4 * 4 + 4 * 4 + 15 * 4 + 64 + 4 + 19 + 4);

    // Read by a fresh store and written again: the same bytes.
    EditDataStore::DestroyInstance();
    EditDataStore& again = EditDataStore::Instance();
    again.LoadPens();
    again.LoadTexts();
    EXPECT_EQ(again.pens.size(), builtIn + 2);
    ASSERT_EQ(again.CountTexts(0), 1u);
    // The favourite is the last entry, since those from the file follow the built-in ones.
    EXPECT_TRUE(EditDataStore::TextStyleEquals(again.texts.back(), FavouriteText(0xFF0000FF)));
    // Compared separately, because TextStyleEquals can call two styles equal although their angles
    // differ.
    EXPECT_EQ(again.texts.back().angle, 2700);
    ASSERT_TRUE(again.SavePens());
    ASSERT_TRUE(again.SaveTexts());
    EXPECT_EQ(test::ReadAll(again.PenFilePath()), pens);
    EXPECT_EQ(test::ReadAll(again.TextFilePath()), texts);
}

TEST_F(EditDataStoreTest, SavingWithoutFavouritesDeletesTheFile)
{
    EditDataStore& store = EditDataStore::Instance();
    store.LoadPens();
    store.pens.push_back(Favourite(GlyphTag("PNSD"), 1));
    ASSERT_TRUE(store.SavePens());
    ASSERT_TRUE(Exists(store.PenFilePath()));
    store.ReloadPens();
    EXPECT_EQ(store.CountPens(0), 1u); // reloading does not double the favourites
    // Drops the favourites but leaves the built-in pens, so the list is not empty when it is
    // saved. The file has to go because no entry of category 0 is left.
    store.pens.erase(std::remove_if(store.pens.begin(), store.pens.end(), [](const PenItem& p) { return p.category == 0; }),
        store.pens.end());
    ASSERT_TRUE(store.SavePens());
    EXPECT_FALSE(Exists(store.PenFilePath()));
    // Reading a missing file adds nothing and succeeds.
    store.ReloadPens();
    EXPECT_EQ(store.CountPens(0), 0u);
}

TEST_F(EditDataStoreTest, DamagedFilesAreSetAsideAndForeignOnesKept)
{
    EditDataStore& store = EditDataStore::Instance();
    // A wrong magic: the file is moved aside, not read and not replaced unseen.
    std::ofstream(store.PenFilePath(), std::ios::binary) << "not a pen file";
    store.LoadPens();
    EXPECT_EQ(store.CountPens(0), 0u);
    EXPECT_FALSE(Exists(store.PenFilePath()));
    EXPECT_TRUE(Exists(store.PenFilePath() + ".damaged"));
    // SetUp clears only the two favourite files, so a file set aside has to be removed by the test
    // that caused it.
    std::remove((store.PenFilePath() + ".damaged").c_str());

    // A truncated file keeps the entries before the damage.
    store.pens.push_back(Favourite(GlyphTag("PNSD"), 1));
    store.pens.push_back(Favourite(GlyphTag("PNCR"), 2));
    ASSERT_TRUE(store.SavePens());
    std::vector<BYTE> bytes = test::ReadAll(store.PenFilePath());
    // Two plain pens make 8 + 32 + 32 = 72 bytes. Cutting 10 leaves 62: the first entry ends at
    // byte 40 and is whole, the second has 22 of its 32 bytes. The header still claims two.
    bytes.resize(bytes.size() - 10);
    std::ofstream(store.PenFilePath(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    store.ReloadPens();
    EXPECT_EQ(store.CountPens(0), 1u);
    std::remove((store.PenFilePath() + ".damaged").c_str());

    // A text file of the other installation's language is neither read nor deleted.
    const uint32_t header[3] = { 20020711, AppEnv::Instance()->IsJapanese() ? 0u : 1u, 0 };
    std::ofstream(store.TextFilePath(), std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
    store.LoadTexts();
    EXPECT_EQ(store.CountTexts(0), 0u);
    EXPECT_TRUE(Exists(store.TextFilePath()));
}

// The lists are saved when the program closes: a favourites file that was not
// read (another installation's, or one this user cannot open) holds entries the
// lists lack, so saving none leaves it and saving some keeps it under another
// name.
TEST_F(EditDataStoreTest, AFileThatWasNotReadIsNeitherDeletedNorWrittenOver)
{
    // A header alone, 12 bytes, with the other language's flag. Its size is what the test
    // recognises the file by later on.
    const uint32_t foreign[3] = { 20020711, AppEnv::Instance()->IsJapanese() ? 0u : 1u, 0 };
    const auto writeForeign = [&] {
        std::ofstream(EditDataStore::Instance().TextFilePath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(foreign), sizeof foreign);
    };
    writeForeign();
    EditDataStore::Instance().LoadTexts();
    // Copied into a string of its own, because the store is destroyed on the next line and the
    // path is still needed after that.
    const std::string texts = EditDataStore::Instance().TextFilePath();
    EditDataStore::DestroyInstance(); // the close saves
    // No favourites are in the list at this point, and saving none normally deletes the file. It
    // must stay because it was found but not read.
    EXPECT_EQ(test::ReadAll(texts).size(), sizeof foreign) << "the other installation's favourites were deleted";

    EditDataStore& store = EditDataStore::Instance();
    store.LoadTexts();
    store.texts.push_back(FavouriteText(0xFF00FF00));
    ASSERT_TRUE(store.SaveTexts());
    // With a favourite to save, the name is needed for the new file, so the foreign one is moved
    // aside with its 12 bytes intact.
    EXPECT_EQ(test::ReadAll(texts + ".damaged").size(), sizeof foreign);
    std::remove((texts + ".damaged").c_str());

    if (geteuid() == 0)
        return; // file permissions do not bind root
    store.LoadPens();
    store.pens.push_back(Favourite(GlyphTag("PNSD"), 1));
    ASSERT_TRUE(store.SavePens());
    // Kept to compare with later: the file must hold exactly these bytes after a save by a store
    // that could not read it.
    const std::vector<BYTE> mine = test::ReadAll(store.PenFilePath());
    ::chmod(store.PenFilePath().c_str(), 0);
    // The mode is 0 now, so opening fails. The list has no favourites although the file holds one.
    store.ReloadPens();
    EXPECT_EQ(store.CountPens(0), 0u);
    // An empty list is the case that would delete the file. The save reports success and leaves it
    // alone; the mode is then put back so that the file can be read for the comparison.
    store.pens.clear();
    ASSERT_TRUE(store.SavePens());
    ::chmod(store.PenFilePath().c_str(), 0600);
    EXPECT_EQ(test::ReadAll(store.PenFilePath()), mine) << "an unreadable file was deleted";
}

// A FIFO put where a favourites file belongs is not waited on: the palette
// opens without its favourites (in a child, so that a hang ends by alarm).
TEST_F(EditDataStoreTest, AFifoInPlaceOfAFavouritesFileIsNotWaitedOn)
{
    EditDataStore& store = EditDataStore::Instance();
    ASSERT_EQ(::mkfifo(store.PenFilePath().c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(store.TextFilePath().c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody
    // does here. In a child process such a wait cannot hang the whole run: the alarm ends it by a
    // signal, WIFEXITED is then false and the test fails. The child leaves through _exit, which
    // skips destructors and exit handlers, so its copy of the store saves nothing and the fixture
    // is not torn down twice.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(10);
        store.ReloadPens();
        store.ReloadTexts();
        ::_exit(store.CountPens(0) == 0 && store.CountTexts(0) == 0 ? 0 : 1);
    }
    int status = 0;
    // Waits for the child, so that the FIFOs are not removed while it may still be reading.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the read waited on the FIFO";
    // Removed before TearDown, so that the closing store and the next test do not meet a FIFO
    // under these names.
    std::remove(store.PenFilePath().c_str());
    std::remove(store.TextFilePath().c_str());
}

// The favourite files are shared with the suite's other programs: one may
// claim (and hold) any number of entries, a million pens in 32 MB. No more
// than the palettes' limit is read or offered, of pens or of texts, and the
// file itself stays as it is.
TEST_F(EditDataStoreTest, NoMoreFavouritesThanTheLimitAreRead)
{
    EditDataStore& store = EditDataStore::Instance();
    {
        // The inner block closes the stream, so all bytes are on disk before the size is taken.
        std::ofstream out(store.PenFilePath(), std::ios::binary);
        // The header tells the truth here: a million entries do follow, so the limit has to come
        // from the reader and not from the end of the file.
        const uint32_t header[2] = { EditDataStore::kMagic, 1000000 };
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        // A solid pen, its reserved word and an empty texture path: 32 bytes.
        const uint32_t entry[8] = { uint32_t(GlyphTag("PNSD")), 300, 0, 0, 0xFF0000FF, 1, 0, 0 };
        for (int i = 0; i < 1000000; ++i)
            out.write(reinterpret_cast<const char*>(entry), sizeof entry);
    }
    struct stat before {};
    ASSERT_EQ(stat(store.PenFilePath().c_str(), &before), 0);
    store.LoadPens();
    EXPECT_EQ(store.CountPens(0), EditDataStore::kMostFavourites);
    struct stat after {};
    ASSERT_EQ(stat(store.PenFilePath().c_str(), &after), 0) << "the file is kept";
    // Reading only a part of the entries must not lead to a shortened file, or the entries beyond
    // the limit would be lost to the other programs.
    EXPECT_EQ(after.st_size, before.st_size);

    // The number has to lie above kMostFavourites for the limit to show. The loop variable serves
    // as the colour, so the entries differ from each other.
    for (uint32_t i = 0; i < 1500; ++i)
        store.texts.push_back(FavouriteText(i));
    ASSERT_TRUE(store.SaveTexts());
    store.ReloadTexts();
    EXPECT_EQ(store.CountTexts(0), EditDataStore::kMostFavourites);
    // Takes the 32 MB out of the shared folder as soon as they are no longer needed.
    std::remove(store.PenFilePath().c_str());
}

TEST_F(EditDataStoreTest, DuplicateTests)
{
    PenItem a = Favourite(GlyphTag("PNSD"), 0xFF00FF00, "/x/Cloth.PNG");
    PenItem b = a;
    // The width, 900 against 300, does not count when pens are compared, and neither does the case
    // of the letters in the texture path. The border width does: 4 against 1 makes them different.
    b.pen.width = 900;
    b.pen.texturePath = "/x/cloth.png";
    EXPECT_TRUE(EditDataStore::PenStyleEquals(a.pen, b.pen));
    b.pen.borderWidth = 1;
    EXPECT_FALSE(EditDataStore::PenStyleEquals(a.pen, b.pen));
    PenItem empty = Favourite(GlyphTag("PNSD"), 1);
    PenItem none = empty;
    EXPECT_TRUE(EditDataStore::PenStyleEquals(empty.pen, none.pen));

    TextItem t = FavouriteText(1), u = FavouriteText(1);
    t.autoSize = u.autoSize = true;
    // Four fields differ, among them the size and the angle. With autoSize on, none of them
    // counts; with it off, at least one does, and the styles are no longer equal.
    u.size = 1200, u.lineHeight = 99, u.edge2Width = 7, u.angle = 0;
    EXPECT_TRUE(EditDataStore::TextStyleEquals(t, u));
    t.autoSize = u.autoSize = false;
    EXPECT_FALSE(EditDataStore::TextStyleEquals(t, u));
}

TEST_F(EditDataStoreTest, BuiltInEntriesAndPreviews)
{
    EditDataStore& store = EditDataStore::Instance();
    store.LoadPens();
    store.LoadTexts();
    store.LoadShapes();
    store.LoadCalendarStyles();
    // Indexed by category; entry 0 belongs to the favourites and is skipped by the loop, which
    // starts at 1. Category 8 has one pen for each texture found, so its number is taken from the
    // store instead of being fixed.
    const size_t perCategory[10] = { 0, 13, 12, 12, 9, 12, 24, 1, store.textures.size(), 12 };
    for (int32_t c = 1; c <= 9; ++c)
        EXPECT_EQ(store.CountPens(c), perCategory[c]) << c;
    EXPECT_EQ(store.CountTexts(1), 12u);
    EXPECT_EQ(store.shapes.size(), 21u);
    EXPECT_EQ(store.calendars.size(), 3u);
    EXPECT_EQ(store.calendars[2].style.layoutOptions, 2);
    // The translucent pens: each of twelve colours at opacity 0x96 twice, as
    // a marker and as a plain translucent pen, in turn.
    std::vector<const PenStyle*> translucent;
    // The pointers lead into store.pens and hold only as long as nothing is added to or removed
    // from that list.
    for (const PenItem& pen : store.pens)
        if (pen.category == 6)
            translucent.push_back(&pen.pen);
    ASSERT_EQ(translucent.size(), 24u);
    for (size_t i = 0; i < translucent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(translucent[i]->kind, GlyphTag(i % 2 == 0 ? "PNAO" : "PNAA"));
        EXPECT_EQ(translucent[i]->color >> 24, 0x96u);
        // i - i % 2 is the first index of the pair: 5 is compared with 4, and 4 with itself.
        EXPECT_EQ(translucent[i]->color, translucent[i - i % 2]->color) << "one colour per pair";
    }
    // Entries 0 and 2 start two different pairs. Without this check, one colour used for all the
    // pens would pass the loop.
    EXPECT_NE(translucent[0]->color, translucent[2]->color);

    for (const PenItem& pen : store.pens) {
        // Favourites and the pens of categories 8 and 9 are left out; the sizes below are checked
        // for categories 1 to 7 only.
        if (pen.category == 0 || pen.category == 8 || pen.category == 9)
            continue;
        auto image = store.RenderPenPreview(&pen.pen);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetWidth(), pen.pen.kind == GlyphTag("PNAE") ? 194 : 219);
        EXPECT_EQ(image->GetHeight(), 25);
    }
    auto text = store.RenderTextPreview(&store.texts[0]);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetWidth(), 220);
    EXPECT_EQ(text->GetHeight(), 26);
    auto shape = store.RenderShapePreview(&store.shapes[0].shape);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->GetWidth(), 67);
    // A white shape previews on light grey.
    EXPECT_EQ(shape->GetLine(1)[0], 0xC0);
    auto calendar = store.RenderCalendarPreview(&store.calendars[0].style);
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->GetWidth(), 92);

    // A sheet of previews in the test's temporary folder, for a look.
    TImage sheet;
    // Two columns of 220, twelve rows of 26 and a strip of 92 below for the calendar: 440 by 404
    // pixels.
    ASSERT_TRUE(sheet.Create(440, 26 * 12 + 92, 24));
    std::memset(sheet.GetBits(), 0x80, sheet.GetSize());
    // Copies pixel by pixel, because the parts may have more bytes per pixel than the sheet: n
    // steps through the part, and only the first three bytes are taken. Whatever reaches past the
    // right or lower edge is cut off.
    auto paste = [&](const TImage& part, LONG left, LONG top) {
        const int n = part.GetBitCount() / 8;
        for (LONG y = 0; y < part.GetHeight() && top + y < sheet.GetHeight(); ++y)
            for (LONG x = 0; x < part.GetWidth() && left + x < sheet.GetWidth(); ++x)
                std::memcpy(sheet.GetLine(top + y) + (left + x) * 3, part.GetLine(y) + x * n, 3);
    };
    for (int i = 0; i < 12; ++i) {
        // Steps through the texts in four groups of twelve: i = 0, 1, 2, 3 gives 0, 13, 26, 39,
        // and i = 11 gives 47, so at least 48 texts are needed.
        paste(*store.RenderTextPreview(&store.texts[size_t(12 * (i % 4) + i)]), 0, 26 * i);
        // The highest index is 77, which exists because categories 1 to 7 alone hold 83 pens.
        paste(*store.RenderPenPreview(&store.pens[size_t(i * 7)].pen), 220, 26 * i);
    }
    paste(*calendar, 0, 26 * 12);
    // The calendar is 92 wide, so a shape at 100 clears it. With a width of 67 it ends at 167,
    // just before the next one at 170.
    paste(*store.RenderShapePreview(&store.shapes[8].shape), 100, 26 * 12);
    paste(*store.RenderShapePreview(&store.shapes[16].shape), 170, 26 * 12);
    TImagePNG writer;
    sheet.SetImage(&writer, (std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/edit-data-previews.png").c_str(), 1);
}

// Faces come from the system once for each character set they show, the
// Western set first: a Japanese face is still a Japanese face (its Western
// entry, accepted first, hid its Shift-JIS one and left the Japanese list
// empty).
TEST(EditDataStoreFonts, AJapaneseFaceEnumeratedFirstForTheWesternSetIsJapanese)
{
    // Noto comes with the Western set first, as in the case described above. The names starting
    // with @ or $ and the symbol face are expected in neither list, and a face given with several
    // sets is expected once.
    const std::vector<EditDataStore::EnumeratedFace> faces {
        { "Noto Sans CJK JP", ANSI_CHARSET }, { "Noto Sans CJK JP", EASTEUROPE_CHARSET },
        { "Noto Sans CJK JP", SHIFTJIS_CHARSET }, { "Noto Sans CJK JP", GB2312_CHARSET },
        { "DejaVu Sans", ANSI_CHARSET }, { "DejaVu Sans", EASTEUROPE_CHARSET }, { "DejaVu Sans", RUSSIAN_CHARSET },
        { "@Vertical", SHIFTJIS_CHARSET }, { "$Hidden", ANSI_CHARSET }, { "Symbols", SYMBOL_CHARSET },
        { "arphic", ANSI_CHARSET },
    };
    // Joins both names of an entry, so that one comparison covers the order, the name and the
    // vertical name.
    auto names = [](const std::vector<FontEntry>& list) {
        std::vector<std::string> out;
        for (const FontEntry& e : list)
            out.push_back(e.name + "|" + e.verticalName);
        return out;
    };
    std::vector<FontEntry> japanese, others;
    EditDataStore::SplitFontLists(faces, true, japanese, others);
    // A Japanese face gets the @ form as its vertical name; the faces in the other list repeat
    // their plain name there.
    EXPECT_EQ(names(japanese), (std::vector<std::string> { "Noto Sans CJK JP|@Noto Sans CJK JP" }));
    // The list begins with a blank entry, and "arphic" comes before "DejaVu Sans", so the order
    // ignores case; by plain byte values the capital D would come first.
    EXPECT_EQ(names(others), (std::vector<std::string> { "|", "arphic|arphic", "DejaVu Sans|DejaVu Sans" }));
    // The same two lists are passed again, so the call also has to clear what the first one left.
    // Without the Japanese split, Noto moves to the other list and the blank entry is gone.
    EditDataStore::SplitFontLists(faces, false, japanese, others);
    EXPECT_TRUE(japanese.empty());
    EXPECT_EQ(names(others), (std::vector<std::string> { "arphic|arphic", "DejaVu Sans|DejaVu Sans",
                                 "Noto Sans CJK JP|Noto Sans CJK JP" }));
}

// Every face the system reports for the Japanese set is among the faces the
// store sorts, with that set (a machine without such a face checks nothing).
TEST(EditDataStoreFonts, EveryFaceThatShowsJapaneseIsSeenWithTheJapaneseSet)
{
    std::vector<std::string> shiftJis;
    HDC dc = GetDC(nullptr);
    // The zeroed face name asks for the faces of every name; only the character set narrows the
    // search.
    LOGFONTA filter {};
    filter.lfCharSet = SHIFTJIS_CHARSET;
    // The callback captures nothing, as it must to be passed as a plain function pointer, so the
    // vector travels through the LPARAM. Returning 1 keeps the enumeration going, while 0 would
    // end it.
    EnumFontFamiliesExA(
        dc, &filter,
        [](const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM param) -> int {
            if (type & TRUETYPE_FONTTYPE)
                reinterpret_cast<std::vector<std::string>*>(param)->push_back(font->lfFaceName);
            return 1;
        },
        LPARAM(&shiftJis), 0);
    ReleaseDC(nullptr, dc);
    if (shiftJis.empty())
        GTEST_SKIP() << "no face shows Japanese here";
    const std::vector<EditDataStore::EnumeratedFace> faces = EditDataStore::EnumerateFaces();
    for (const std::string& name : shiftJis) {
        // Name and set must match in the same entry. The face listed under the Western set alone
        // would not be enough.
        const bool seen = std::any_of(faces.begin(), faces.end(), [&](const EditDataStore::EnumeratedFace& f) {
            return f.name == name && f.charset == SHIFTJIS_CHARSET;
        });
        EXPECT_TRUE(seen) << name;
    }
}

TEST(EditDataStoreImages, AFolderListsOnlyItsPicturesAndNeverOpensAFifo)
{
    // mkdtemp writes the chosen name over the X characters, so this has to be an array that can be
    // changed and not a pointer to a literal.
    char pattern[] = "/tmp/lum-enum-images.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    };
    // The first eight bytes are the PNG signature and the rest is no valid image, so the files are
    // judged by how they begin, not by decoding them. The same goes for the JPEG below.
    write("a.png", std::string("\x89PNG\r\n\x1a\n", 8) + "rest");
    write("b.jpg", "\xFF\xD8\xFF\xE0 rest");
    write("notes.txt", "not a picture");
    // The name ends in .png but there are no bytes to recognise, so the name alone must not put it
    // on the list.
    write("empty.png", "");
    ASSERT_EQ(mkfifo((folder + "/pipe.png").c_str(), 0600), 0); // a reader of it would wait for ever
    // The link points to itself and cannot be resolved, so looking it up fails.
    ASSERT_EQ(symlink("loop.png", (folder + "/loop.png").c_str()), 0);
    ASSERT_EQ(mkdir((folder + "/sub.png").c_str(), 0700), 0);

    struct Case {
        int type;
        std::vector<std::string> names;
    };
    // Type 0 accepts pictures of any kind, a given type only its own. The last case has no match
    // and expects an empty list.
    const Case cases[] = { { 0, { "a.png", "b.jpg" } }, { DUZO_IMAGE_PNG, { "a.png" } }, { DUZO_IMAGE_BMP, {} } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The old entry must be gone afterwards, also when nothing is found. The return value
        // tells whether the list has any entry.
        std::vector<std::string> found { "left from before" };
        EXPECT_EQ(EditDataStore::EnumImageFiles(folder.c_str(), found, c.type), !c.names.empty());
        std::vector<std::string> expected;
        for (const std::string& name : c.names)
            expected.push_back(folder + "/" + name);
        // The order is compared too: a.png comes before b.jpg, whatever order the folder itself
        // gives.
        EXPECT_EQ(found, expected);
    }
    for (const char* name : { "a.png", "b.jpg", "notes.txt", "empty.png", "pipe.png", "loop.png" })
        std::remove((folder + "/" + name).c_str());
    // Directories are removed separately from the files, and the outer one last, because rmdir
    // takes only an empty one.
    rmdir((folder + "/sub.png").c_str());
    rmdir(folder.c_str());
}

TEST_F(EditDataStoreTest, ToolSelectorPositionIsKeptInTheSharedSettings)
{
    EditDataStore& store = EditDataStore::Instance();
    // The negative x checks that the sign survives being stored.
    ASSERT_TRUE(store.SaveToolSelectorPos(POINT { -40, 312 }));
    POINT back {};
    ASSERT_TRUE(store.LoadToolSelectorPos(&back));
    EXPECT_EQ(back.x, -40);
    EXPECT_EQ(back.y, 312);
    EXPECT_FALSE(store.LoadToolSelectorPos(nullptr));
}

TEST_F(EditDataStoreTest, ToolSettingsCreateWhatTheModeSays)
{
    ToolSettings& settings = ToolSettings::Instance();
    // The settings are shared by the whole process. Taking the mode clears whatever an earlier
    // test may have left.
    settings.TakeMode();
    TextStyle style;
    style.text = "Vertical";
    EXPECT_EQ(settings.SetText(&style, 2700, nullptr, false), 0);
    // Asked for 3000 by 1000. At an angle of 2700 the text lies on its side, so width and height
    // change places and the glyph still covers the area asked for.
    auto vertical = settings.CreateGlyph(5000, 5000, 3000, 1000, 0);
    ASSERT_TRUE(vertical);
    EXPECT_EQ(vertical->GetInt(tag::PW), 1000);
    EXPECT_EQ(vertical->GetInt(tag::PH), 3000);
    EXPECT_EQ(vertical->GetInt(tag::PA), 2700);

    ShapeStyle shape;
    shape.kind = GlyphTag("STEL"), shape.lineWidth = 50;
    settings.SetShape(shape);
    // No size is given here, as with a plain click, so the shape falls back to a width of 2500.
    auto ellipse = settings.CreateGlyph(5000, 5000, 0, 0, 0);
    ASSERT_TRUE(ellipse);
    EXPECT_EQ(ellipse->GetInt(tag::PW), 2500);
    shape.kind = GlyphTag("STLI");
    settings.SetShape(shape);
    // For a line the four numbers are its two ends, not a position and a size. From x = 1000 to
    // 3000 the centre is 2000, and the width is 2000 plus the line width of 50.
    auto line = settings.CreateGlyph(1000, 1000, 3000, 2000, 0);
    EXPECT_EQ(line->GetInt(tag::PX), 2000);
    EXPECT_EQ(line->GetInt(tag::PW), 2050);

    CalendarStyle calendar;
    calendar.text.face1 = "DejaVu Sans";
    settings.SetCalendar(2004, 2, &calendar);
    // The caller did not set this value, so SetCalendar fills it in the copy that the settings
    // keep.
    EXPECT_EQ(settings.GetCalendarStyle().text.recordSize, 104);
    // A width of 100 is too small for a calendar and is raised to 5000.
    auto made = settings.CreateGlyph(5000, 5000, 100, 0, 0);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetInt(tag::PW), 5000);

    EXPECT_EQ(settings.SetText(nullptr, 0, nullptr, true), 6);
    // The return value is not the mode: this call gives 0, while the mode stays at 6.
    EXPECT_EQ(settings.SetText(nullptr, 450, nullptr, false), 0);
    EXPECT_EQ(settings.mode, 6);
    EXPECT_EQ(settings.TakeMode(), 6);
    // Taking the mode also resets it, so the second call gives 0. With mode 0 there is nothing to
    // create, and CreateGlyph returns an empty pointer.
    EXPECT_EQ(settings.TakeMode(), 0);
    EXPECT_FALSE(settings.CreateGlyph(0, 0, 10, 10, 0));
}

} // namespace
} // namespace lum::editor
