// What the drawing window makes of dropped data: a bitmap at 72 pixels an inch,
// a picture with transparency as a stamp, the browser's photo list always as
// pictures, and nothing from files that are no images.
#include "EditorUiTestSupport.h"

#include "editor_ui/DrawDropTarget.h"

#include "editor/GlyphMaterial.h"
#include "editor/Material.h"
#include "editor/MaterialStocker.h"

#include "afxole.h"
#include "kernel_memory.h"
#include "shell.h"
#include "test_drop_files.h"
#include "user_clipboard.h"

#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <vector>
#include <fstream>

namespace {

using namespace edtest;

// A 24-bit bottom-up DIB of one colour.
HGLOBAL Bitmap(int width, int height)
{
    const int stride = (width * 3 + 3) & ~3;
    const size_t size = sizeof(BITMAPINFOHEADER) + static_cast<size_t>(stride) * height;
    HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE, size);
    auto* bytes = static_cast<BYTE*>(GlobalLock(global));
    BITMAPINFOHEADER header {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    std::memcpy(bytes, &header, sizeof header);
    std::memset(bytes + sizeof header, 0x80, size - sizeof header);
    GlobalUnlock(global);
    return global;
}

int32_t MaterialKindOf(Glyph* glyph)
{
    int32_t kind = 0, subKind = 0;
    glyph->GetTypeInfo(&kind, &subKind);
    return subKind;
}

class DrawDropData : public DrawWindowTest {
protected:
    // Drops what the source holds at the middle of the page; the target's answer.
    BOOL Drop(COleDataSource* source)
    {
        COleDataObject data;
        data.Attach(source->GetDataObject());
        DrawDropTarget* target = m_draw->GetDropTarget();
        const CPoint at(ToClient(POINT { 14000, 10500 }));
        const DROPEFFECT entered = target->OnDragEnter(m_draw.get(), &data, 0, at);
        if (target->OnDragOver(m_draw.get(), &data, 0, at) != entered)
            return FALSE;
        return entered == DROPEFFECT_COPY && target->OnDrop(m_draw.get(), &data, DROPEFFECT_COPY, at);
    }
};

TEST_F(DrawDropData, ABitmapBecomesAPictureAtSeventyTwoPixelsAnInch)
{
    auto* source = new COleDataSource;
    source->CacheGlobalData(CF_DIB, Bitmap(720, 360));
    EXPECT_TRUE(Drop(source));
    source->InternalRelease();
    ASSERT_EQ(Layer()->GetChildCount(), 1u);
    EXPECT_EQ(Layer()->GetChild(0)->GetInt(tag::PW), 25400);
    EXPECT_EQ(Layer()->GetChild(0)->GetInt(tag::PH), 12700);
}

TEST_F(DrawDropData, ATransparentPictureIsAStampUnlessItCameFromTheBrowser)
{
    const std::string png = (m_folder / "leaf.png").string();
    {
        TImage image;
        ASSERT_TRUE(image.Create(60, 40, DUZO_PF_32BIT));
        std::unique_ptr<TImage> writer(TImageGenerator::CreateByType(DUZO_IMAGE_PNG));
        ASSERT_GE(image.SetImage(writer.get(), png.c_str(), 1), 0);
    }
    const std::string text = (m_folder / "notes.txt").string();
    std::ofstream(text) << "not a picture";

    auto* files = new COleDataSource;
    files->CacheGlobalData(CF_HDROP, lum::test::DropFileList({ text, png, m_photo }));
    EXPECT_TRUE(Drop(files));
    files->InternalRelease();
    ASSERT_EQ(Layer()->GetChildCount(), 2u) << "the text file is skipped";
    Glyph* stamp = Layer()->GetChild(1);
    Glyph* photo = Layer()->GetChild(0);
    EXPECT_NE(MaterialKindOf(stamp), MaterialKindOf(photo)) << "a 32-bit picture is a stamp, a JPEG a picture";
    EXPECT_EQ(std::max(stamp->GetInt(tag::PW), stamp->GetInt(tag::PH)), 5000);
    EXPECT_EQ(photo->GetInt(tag::PX) - stamp->GetInt(tag::PX), 200) << "the second file lands 2 mm further";

    // The browser's list: the same picture is placed as a picture.
    auto* browser = new COleDataSource;
    browser->CacheGlobalData(static_cast<CLIPFORMAT>(RegisterClipboardFormat(DrawDropTarget::kPhotoListFormat)),
                             lum::test::DropFileList({ png }));
    EXPECT_TRUE(Drop(browser));
    browser->InternalRelease();
    ASSERT_EQ(Layer()->GetChildCount(), 3u);
    EXPECT_EQ(MaterialKindOf(Layer()->GetChild(0)), MaterialKindOf(photo));

    // Nothing that is a picture: the drop is refused.
    auto* none = new COleDataSource;
    none->CacheGlobalData(CF_HDROP, lum::test::DropFileList({ text }));
    EXPECT_FALSE(Drop(none));
    none->InternalRelease();
    EXPECT_EQ(Layer()->GetChildCount(), 3u);
}

// Files that only look like pictures are skipped without waiting on them: a
// pipe named like a photo (opening it for reading would wait for a writer), a
// folder named like one, a photo cut short after its first bytes and an empty
// file. The photo dropped with them still lands.
TEST_F(DrawDropData, PipesFoldersAndBrokenPicturesAreSkipped)
{
    const std::string pipe = (m_folder / "pipe.jpg").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = (m_folder / "folder.jpg").string();
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string cut = (m_folder / "cut.jpg").string();
    {
        std::ifstream in(m_photo, std::ios::binary);
        std::vector<char> head(64);
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        std::ofstream(cut, std::ios::binary).write(head.data(), in.gcount());
    }
    const std::string empty = (m_folder / "empty.png").string();
    std::ofstream(empty).close();

    auto* files = new COleDataSource;
    files->CacheGlobalData(CF_HDROP, lum::test::DropFileList({ pipe, folder, cut, empty, m_photo }));
    EXPECT_TRUE(Drop(files));
    files->InternalRelease();
    ASSERT_EQ(Layer()->GetChildCount(), 1u) << "only the photo is placed";
    EXPECT_EQ(std::max(Layer()->GetChild(0)->GetInt(tag::PW), Layer()->GetChild(0)->GetInt(tag::PH)), 5000);
    ::InvalidateRect(Draw(), nullptr, FALSE);
    uitest::Pump();
}

} // namespace
