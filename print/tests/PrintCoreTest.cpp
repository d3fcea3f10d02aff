// The print layout: pages from print counts, photos turned to their frames,
// frames trimmed where their bleeds meet, unreadable photos, reloading, and
// the text layer.
#include "PrintTestSupport.h"

#include "print/PrintCore.h"

#include "appshared/GlobalValues.h"
#include "editor/GlyphPage.h"
#include "editor/GlyphTag.h"
#include "editor/GlyphMaterial.h"
#include "editor/MaterialImage.h"
#include "editor/MaterialStocker.h"

#include "test_cut_photos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

namespace lum::print::test {
namespace {

using editor::GlyphTag;

// Tests share one process-wide PrintCore. Photos and templates are real files in a temporary
// directory, because the core is given paths, not pictures.
class PrintCoreTest : public ::testing::Test {
protected:
    // Without this the pages and text settings of one test would still be in place when the next
    // one asks for the instance.
    void TearDown() override { PrintCore::DestroyInstance(); }

    std::string Photo(const char* name, int width, int height)
    {
        std::string path = m_dir / name;
        WriteBytes(path, EncodeJpeg(width, height));
        return path;
    }

    // A template of `count` frames of w x h (unturned, side by side with `gap`).
    std::string Template(int count, int w = 5000, int h = 3000, int angle = 0, int gap = 1000)
    {
        // A count of 0 leaves this empty, which gives a well-formed template with a paper but no
        // frame.
        std::string groups;
        // Frame i starts at 1000 + i * (w + gap): with the defaults the left edges are 1000, 7000
        // and 13000, so three frames end at 18000, inside the 21000 wide paper.
        for (int i = 0; i < count; ++i)
            groups += "<frame_group id=\"" + std::to_string(i) + "\"><frame type=\"0\"><origin left=\""
                + std::to_string(1000 + i * (w + gap)) + "\" top=\"1000\" angle=\"" + std::to_string(angle)
                + "\"/><size width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h)
                + "\"/></frame></frame_group>";
        // The counter gives each call its own file, so a later template in the same test does not
        // replace an earlier one.
        std::string path = m_dir / ("t" + std::to_string(m_templates++) + ".xml");
        TempDir::Write(path, "<label_template version=\"2.0\"><paper size=\"A4\" width=\"21000\" height=\"29700\"/>"
                + groups + "</label_template>");
        return path;
    }

    // The photo glyphs of a page in child order. The page must exist, since GetPage answers null
    // outside the layout. The pointers belong to the current layout, so fetch them again after
    // each LoadTemplate.
    static std::vector<editor::Glyph*> PhotosOn(int page)
    {
        // Child 1 of a page is its photo layer; child 0 is the text layer, which the last test
        // uses.
        editor::GlyphComposite* layer = editor::AsContainer(PrintCore::Instance()->GetPage(page)->GetChild(1));
        std::vector<editor::Glyph*> photos;
        for (size_t i = 0; i < layer->GetChildCount(); ++i)
            photos.push_back(layer->GetChild(i));
        return photos;
    }

    TempDir m_dir { "printcore" };
    // Number for the next template's file name.
    int m_templates { 0 };
};

TEST_F(PrintCoreTest, PrintCountsFillFramesPageByPage)
{
    const std::string photo = Photo("a.jpg", 30, 20);
    PrintCore* core = PrintCore::Instance();

    // Seven single prints over three frames fill 3 + 3 + 1, so the third page holds one photo.
    PrintPhotoList seven(7, PrintPhotoEntry { photo, 1 });
    ASSERT_TRUE(core->LoadTemplate(Template(3).c_str(), seven));
    ASSERT_EQ(core->GetPageCount(), 3);
    EXPECT_EQ(PhotosOn(0).size(), 3u);
    ASSERT_EQ(PhotosOn(2).size(), 1u);
    // PX is the centre of the photo, not its left edge: frame 0 starts at 1000 and is 5000 wide,
    // which gives 3500.
    EXPECT_EQ(PhotosOn(2)[0]->GetInt(editor::tag::PX), 1000 + 2500) << "the last photo sits in frame 0";
    EXPECT_EQ(core->GetPageWidth(), 21000);
    EXPECT_EQ(core->GetPageHeight(), 29700);

    // Four prints of one photo on a one-frame template need four pages, and the entry with count 0
    // adds none. There is no Reset before this load, so it also shows that loading replaces the
    // three pages above.
    PrintPhotoList four { { photo, 4 }, { photo, 0 } };
    ASSERT_TRUE(core->LoadTemplate(Template(1).c_str(), four));
    EXPECT_EQ(core->GetPageCount(), 4) << "the earlier layout's pages are gone";
    for (int page = 0; page < 4; ++page)
        EXPECT_EQ(PhotosOn(page).size(), 1u);
}

TEST_F(PrintCoreTest, PhotosAreTurnedOnlyWhenTheyLieAcrossTheirFramesBox)
{
    // The frame size is given before its angle is applied; rotation is the value expected in the
    // glyph's PPOR, 0 for a photo left as it is.
    struct Case {
        const char* name;
        int photoWidth, photoHeight;
        int frameWidth, frameHeight, angle;
        int rotation;
    };
    // The box the frame covers on the paper decides, not its own sides: 3000 x 5000 at 900 covers
    // 5000 x 3000, so a landscape photo already fits and a portrait one is turned. The turn is 1
    // at angle 900, but 3 at 0 and 2700.
    const Case cases[] = {
        { "landscape photo, upright portrait frame", 30, 20, 3000, 5000, 0, 3 },
        { "landscape photo, portrait frame at 900 (landscape box)", 30, 20, 3000, 5000, 900, 0 },
        { "portrait photo, portrait frame at 900", 20, 30, 3000, 5000, 900, 1 },
        { "portrait photo, portrait frame at 2700", 20, 30, 3000, 5000, 2700, 3 },
        { "landscape photo, landscape frame", 30, 20, 5000, 3000, 0, 0 },
        // A square photo or frame never turns: it lies neither way.
        { "square photo, landscape frame", 30, 30, 5000, 3000, 0, 0 },
        { "square photo, portrait frame at 900 (landscape box)", 30, 30, 3000, 5000, 900, 0 },
        { "landscape photo, square frame", 30, 20, 4000, 4000, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path gets a photo of another size in each round, so the layout has to go by
        // what the file holds now.
        const std::string photo = Photo("p.jpg", c.photoWidth, c.photoHeight);
        PrintCore* core = PrintCore::Instance();
        ASSERT_TRUE(core->LoadTemplate(Template(1, c.frameWidth, c.frameHeight, c.angle).c_str(), { { photo, 1 } }));
        ASSERT_EQ(PhotosOn(0).size(), 1u);
        editor::Glyph* glyph = PhotosOn(0)[0];
        EXPECT_EQ(glyph->GetInt(GlyphTag("PPOR")), c.rotation);
        EXPECT_EQ(glyph->GetInt(GlyphTag("PPOU")), 1);
        const bool turned = c.angle == 900 || c.angle == 2700;
        // A bleed of 100 on each side adds 200, and a lone frame has no neighbour to trim it. A
        // 3000 x 5000 frame at 900 therefore gives a glyph 5200 wide and 3200 high.
        EXPECT_EQ(glyph->GetInt(editor::tag::PW), (turned ? c.frameHeight : c.frameWidth) + 200);
        EXPECT_EQ(glyph->GetInt(editor::tag::PH), (turned ? c.frameWidth : c.frameHeight) + 200);
    }
}

TEST_F(PrintCoreTest, FramesCloserThanTheBleedMeetHalfwayAcrossTheGap)
{
    PrintCore* core = PrintCore::Instance();
    TemplateLayoutRecord record;
    // The gap of 100 is smaller than the two bleeds of 100 that reach into it, so neighbouring
    // frames would overlap without trimming.
    ASSERT_TRUE(LabelTemplate().ReadXml(&record, Template(3, 5000, 3000, 0, 100).c_str()));
    std::vector<RECT> rects;
    core->ComputeFrameRects(record.frames.GetLive(), rects);
    ASSERT_EQ(rects.size(), 3u);
    // Frame 0 spans 1000..6000, frame 1 6100..11100, frame 2 11200..16200.
    EXPECT_EQ(rects[0].left, 900);
    // Untrimmed, frame 0 would reach 6100 and frame 1 would start at 6000. Both stop at 6050, the
    // middle of the gap, while the outer edges of the row keep their full bleed (900 and 16300).
    EXPECT_EQ(rects[0].right, 6050);
    EXPECT_EQ(rects[1].left, 6050);
    EXPECT_EQ(rects[1].right, 11150);
    EXPECT_EQ(rects[2].left, 11150);
    EXPECT_EQ(rects[2].right, 16300);
    // Nothing lies above or below the row, so the vertical bleed stays whole: 1000 - 100 and 4000
    // + 100.
    EXPECT_EQ(rects[1].top, 900);
    EXPECT_EQ(rects[1].bottom, 4100);

    // A turned frame gets its trimmed box turned back about its centre.
    TemplateLayoutRecord turned;
    ASSERT_TRUE(LabelTemplate().ReadXml(&turned, Template(1, 5000, 3000, 900).c_str()));
    // The vector still holds three rectangles from the call above; a size of 1 afterwards shows
    // that the result replaces the old content.
    core->ComputeFrameRects(turned.frames.GetLive(), rects);
    ASSERT_EQ(rects.size(), 1u);
    // On the paper this frame covers 3000 x 5000, or 3200 x 5200 with its bleed. Turned back, the
    // rectangle has the frame's own orientation again, 5200 x 3200.
    EXPECT_EQ(rects[0].right - rects[0].left, 5200);
    EXPECT_EQ(rects[0].bottom - rects[0].top, 3200);
}

TEST_F(PrintCoreTest, AnUnreadablePhotoLeavesItsFrameEmptyAndTheRestGoOn)
{
    const std::string good = Photo("good.jpg", 30, 20);
    const std::string damaged = m_dir / "damaged.jpg";
    TempDir::Write(damaged, "not a picture at all");
    PrintCore* core = PrintCore::Instance();
    // Each unreadable photo still uses up its frame: the damaged one takes frame 1 of the first
    // page, the missing one frame 0 of the second.
    PrintPhotoList photos { { good, 1 }, { damaged, 1 }, { m_dir / "missing.jpg", 1 }, { good, 1 } };
    ASSERT_TRUE(core->LoadTemplate(Template(2).c_str(), photos));
    ASSERT_EQ(core->GetPageCount(), 2);
    ASSERT_EQ(PhotosOn(0).size(), 1u);
    EXPECT_EQ(PhotosOn(0)[0]->GetInt(editor::tag::PX), 3500);
    ASSERT_EQ(PhotosOn(1).size(), 1u);
    // The last photo stays in frame 1, centred at 9500. If the readable photos closed up, both
    // would fit on one page.
    EXPECT_EQ(PhotosOn(1)[0]->GetInt(editor::tag::PX), 1000 + 6000 + 2500);
}

// The layout decodes no picture (a print of many camera photos would wait for
// all of them): it names only the files it cannot read, and a photo cut off
// where its picture data begins is left to the decode check, which a worker
// can ask (one cut further prints what its data holds, the rest grey).
TEST_F(PrintCoreTest, TheLayoutDecodesNoPictureAndTheCheckFindsThoseThatDoNotDecode)
{
    const std::string good = Photo("good.jpg", 640, 480);
    const std::string cut = m_dir / "cut.jpg";
    {
        const std::vector<BYTE> whole = EncodeJpegOf(
            640, 480, [](int x, int y) { return std::array<BYTE, 3> { BYTE(x * 7 ^ y * 13), BYTE(x * y), BYTE(x + y * 3) }; });
        // Keeps only the bytes before the picture data, so the file still starts like a whole JPEG
        // but has nothing to decode.
        WriteBytes(cut, std::vector<BYTE>(whole.begin(), whole.begin() + long(lum::test::PictureDataStart(whole))));
    }
    const std::string empty = m_dir / "empty.jpg";
    WriteBytes(empty, {});
    const std::string noise = m_dir / "noise.jpg";
    std::vector<BYTE> bytes(5000);
    // Scrambled but the same on every run. The first byte is 0, so the file cannot pass for a
    // JPEG, which starts with 0xFF 0xD8.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = BYTE(i * 2654435761u >> 13);
    WriteBytes(noise, bytes);
    const std::string missing = m_dir / "missing.jpg";

    PrintCore* core = PrintCore::Instance();
    PrintPhotoList photos { { good, 1 }, { cut, 1 }, { empty, 1 }, { good, 1 }, { noise, 1 }, { missing, 1 } };
    ASSERT_TRUE(core->LoadTemplate(Template(2).c_str(), photos));
    for (int page = 0; page < core->GetPageCount(); ++page)
        for (editor::Glyph* glyph : PhotosOn(page)) {
            // A glyph names its picture by material id; the cast gives null if the stocker has no
            // such material or one of another kind.
            auto* picture = dynamic_cast<editor::MaterialImage*>(
                editor::MaterialStocker::Instance().Get(glyph->GetInt(editor::tag::MaterialId)));
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->GetThumbnail(), nullptr) << "no preview picture made while laying out";
        }
    // Each path is listed once, in order of first use, although the good photo was given twice;
    // files that cannot be read are listed too.
    EXPECT_EQ(core->GetLaidOutPhotos(), (std::vector<std::string> { good, cut, empty, noise, missing }));
    // Only the two ends are fixed here: the good photo is not named and the missing one is.
    // Whether the other three are named is left open.
    for (const std::string& path : core->GetUnreadablePhotos())
        EXPECT_NE(path, good);
    EXPECT_NE(std::find(core->GetUnreadablePhotos().begin(), core->GetUnreadablePhotos().end(), missing),
        core->GetUnreadablePhotos().end());

    const struct {
        const std::string& path;
        bool decodes;
    } cases[] = { { good, true }, { cut, false }, { empty, false }, { noise, false }, { missing, false } };
    // The decode check takes just a path and needs no layout, and it answers false for a missing
    // file as it does for a damaged one.
    for (const auto& c : cases)
        EXPECT_EQ(PhotoDecodes(c.path), c.decodes) << c.path;
}

TEST_F(PrintCoreTest, NoTemplateOrNoFramesGivesNoPages)
{
    PrintCore* core = PrintCore::Instance();
    const std::string photo = Photo("a.jpg", 30, 20);
    EXPECT_FALSE(core->LoadTemplate(nullptr, { { photo, 1 } }));
    EXPECT_FALSE(core->LoadTemplate((m_dir / "missing.xml").c_str(), { { photo, 1 } }));
    // This template can be read and has a paper, yet without a frame there is nowhere to put a
    // photo, so loading fails as well.
    EXPECT_FALSE(core->LoadTemplate(Template(0).c_str(), { { photo, 1 } }));
    EXPECT_EQ(core->GetPageCount(), 0);
    EXPECT_EQ(core->GetPage(0), nullptr);
    EXPECT_EQ(core->GetPage(-1), nullptr);
}

// The shell reads "Current core" to know that a layout is being made.
TEST_F(PrintCoreTest, ALoadedLayoutIsTheCurrentCoreUntilItIsResetOrGone)
{
    GlobalValues values;
    PrintCore::SetGlobalValues(&values);
    auto core = [&values] {
        // Starts at a value the core does not write, so a failed read is not taken for 0 or 1.
        int value = -1;
        EXPECT_TRUE(values.GetInt32("Current core", &value));
        return value;
    };
    // Neither loading nor resetting writes 7, so the 1 read next must come from LoadTemplate. The
    // photo list is empty, which does not keep the layout from becoming current.
    values.SetInt32("Current core", 7);
    PrintCore::Instance()->LoadTemplate(Template(1).c_str(), {});
    EXPECT_EQ(core(), 1);
    PrintCore::Instance()->Reset();
    EXPECT_EQ(core(), 0);
    // Loaded again so that DestroyInstance has a 1 to clear; after Reset the value would be 0
    // already.
    PrintCore::Instance()->LoadTemplate(Template(1).c_str(), {});
    EXPECT_EQ(core(), 1);
    PrintCore::DestroyInstance();
    EXPECT_EQ(core(), 0);
    // The values object is local and TearDown calls DestroyInstance after it is gone, so the core
    // must let go of the pointer here.
    PrintCore::SetGlobalValues(nullptr);
}

TEST_F(PrintCoreTest, TextSettingsDefaultsFacesAndTheTextLayer)
{
    PrintCore* core = PrintCore::Instance();
    EXPECT_STREQ(core->GetTextSettings().latinFace, "Arial");
    PrintTextSettings settings;
    std::strcpy(settings.latinFace, "");
    // Must stay longer than 31 characters, or the length check below would not show the cut.
    std::strcpy(settings.japaneseFace, "A face name that is far longer than thirty-one");
    settings.fontSize = 900;
    core->SetTextSettings(&settings);
    EXPECT_STREQ(core->GetTextSettings().latinFace, "Arial");
    EXPECT_EQ(std::strlen(core->GetTextSettings().japaneseFace), 31u);
    EXPECT_EQ(core->GetTextSettings().fontSize, 900);

    const std::string photo = Photo("a.jpg", 30, 20);
    // One frame and two prints make two pages; the second is needed below.
    ASSERT_TRUE(core->LoadTemplate(Template(1).c_str(), { { photo, 2 } }));
    EXPECT_TRUE(core->IsTextLayerShown());
    core->ShowTextLayer(false);
    EXPECT_FALSE(core->IsTextLayerShown());

    auto* text = new editor::Glyph;
    // The glyph goes on the second page, and the layer is hidden by now, so the settings have to
    // reach past the first page and into a hidden layer.
    editor::AsContainer(core->GetPage(1)->GetChild(0))->AddChild(text);
    core->ApplyTextSettings(core->GetTextSettings());
    EXPECT_EQ(text->GetInt(GlyphTag("FSZ ")), 900);
    EXPECT_STREQ(text->GetString(GlyphTag("FF1 ")), "Arial");
    // The record states its own size, and 80 is below what the core accepts. The font size of 1 is
    // there to be noticed if the record were applied anyway.
    settings.size = 80;
    settings.fontSize = 1;
    core->ApplyTextSettings(settings);
    EXPECT_EQ(text->GetInt(GlyphTag("FSZ ")), 900) << "a record too small to be one changes nothing";
}

} // namespace
} // namespace lum::print::test
