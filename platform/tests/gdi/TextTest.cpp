/*
 * Checks text measuring, drawing and layout with DejaVu Sans, which must be installed for the
 * expected face. DejaVu makes the fonts and Ink finds the drawn pixels, so that a test can compare
 * where text landed with what the measuring calls or DrawTextA reported. Some tests go below the
 * GDI calls: LookupDC finds the context, CurrentTextFont reads the font selected in it, and
 * LayoutText returns the lines with their widths and underlined characters. The font must
 * therefore be selected before CurrentTextFont is called.
 */
#include "GdiTestSupport.h"
#include "gdi/DeviceContext.h"
#include "gdi/TextLayout.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A negative height asks for an em height and a positive one for a cell height. The escapement is
// in tenths of a degree and serves as the orientation too, so the glyphs turn with the baseline.
HFONT DejaVu(int height, int escapement = 0)
{
    return CreateFontA(height, 0, escapement, escapement, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH | FF_SWISS, "DejaVu Sans");
}

// The bounding box of pixels that differ from `background`.
QRect Ink(DibCanvas& c, COLORREF background)
{
    // Starts as a null rectangle, which |= replaces by the first differing pixel, so an empty
    // result means that nothing was drawn. right() and bottom() of a QRect are the last pixels
    // inside it, and faint antialiased pixels count as ink.
    QRect box;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (c.Pixel(x, y) != background)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(Text, MetricsAndExtentsAreThoseOfTheFaceUsed)
{
    DibCanvas c(10, 10);
    HFONT font = DejaVu(-20);
    SelectObject(c.dc, font);
    char face[64] {};
    ASSERT_GT(GetTextFaceA(c.dc, sizeof face, face), 0);
    EXPECT_STREQ(face, "DejaVu Sans");
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GE(tm.tmHeight, 20);
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 20) << "a negative height is the em height";
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH) << "set for a variable-pitch face";

    SIZE one, three;
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc, "W", 1, &one));
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc, "WWW", 3, &three));
    EXPECT_EQ(one.cy, tm.tmHeight);
    EXPECT_NEAR(three.cx, 3 * one.cx, 2);
    INT widthW = 0;
    GetCharWidth32A(c.dc, 'W', 'W', &widthW);
    EXPECT_NEAR(widthW, one.cx, 1);

    int fit = 0;
    INT dx[4] {};
    SIZE size;
    // The limit is the width of three letters, so three of the four fit, yet `dx` is filled for
    // the whole string: its last entry equals the full width.
    ASSERT_TRUE(GetTextExtentExPointA(c.dc, "WWWW", 4, three.cx, &fit, dx, &size));
    EXPECT_EQ(fit, 3);
    EXPECT_EQ(dx[3], size.cx);

    // A positive height is the cell height.
    HFONT cell = DejaVu(30);
    SelectObject(c.dc, cell);
    GetTextMetrics(c.dc, &tm);
    EXPECT_NEAR(tm.tmHeight, 30, 1);

    // A face the machine lacks falls back to one it has.
    HFONT missing = CreateFontA(-12, 0, 0, 0, FW_BOLD, 1, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "No Such Face Anywhere");
    SelectObject(c.dc, missing);
    ASSERT_GT(GetTextFaceA(c.dc, sizeof face, face), 1);
    EXPECT_TRUE(QFontDatabase::families().contains(QString::fromUtf8(face))) << face;
    // The substitute face must still carry the italic and bold asked for.
    GetTextMetrics(c.dc, &tm);
    EXPECT_EQ(tm.tmItalic, 1);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);

    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    DeleteObject(cell);
    DeleteObject(missing);
}

TEST(Text, TextOutHonoursAlignmentBackgroundAndEscapement)
{
    DibCanvas c(200, 200);
    c.Fill(RGB(255, 255, 255));
    HFONT font = DejaVu(-20);
    SelectObject(c.dc, font);
    SIZE extent;
    GetTextExtentPoint32A(c.dc, "Hello", 5, &extent);

    SetBkMode(c.dc, OPAQUE);
    SetBkColor(c.dc, RGB(0, 255, 0));
    SetTextColor(c.dc, RGB(0, 0, 0));
    TextOutA(c.dc, 10, 10, "Hello", 5);
    EXPECT_EQ(c.Pixel(10, 10), RGB(0, 255, 0)) << "the background fills the text cell";
    // The cell spans `extent` from (10, 10); its last column and row are still background, and two
    // pixels further right the canvas is untouched.
    EXPECT_EQ(c.Pixel(10 + extent.cx - 1, 10 + extent.cy - 1), RGB(0, 255, 0));
    EXPECT_EQ(c.Pixel(10 + extent.cx + 1, 10), RGB(255, 255, 255));

    c.Fill(RGB(255, 255, 255));
    SetBkMode(c.dc, TRANSPARENT);
    // Makes (150, 100) the lower right corner of the text cell, so the ink lies left of and above
    // it.
    SetTextAlign(c.dc, TA_RIGHT | TA_BOTTOM);
    TextOutA(c.dc, 150, 100, "Hello", 5);
    QRect ink = Ink(c, RGB(255, 255, 255));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LE(ink.right(), 150);
    EXPECT_GE(ink.left(), 150 - extent.cx - 1);
    EXPECT_LT(ink.bottom(), 100);

    // Escapement 900 turns the text to run upwards from the reference point.
    c.Fill(RGB(255, 255, 255));
    SetTextAlign(c.dc, TA_LEFT | TA_TOP);
    HFONT turned = DejaVu(-20, 900);
    SelectObject(c.dc, turned);
    TextOutA(c.dc, 50, 150, "Hello", 5);
    ink = Ink(c, RGB(255, 255, 255));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(ink.height(), ink.width());
    EXPECT_LE(ink.bottom(), 151);
    // The line now runs from y = 150 up by its unturned width, `extent.cx`, with a few pixels of
    // slack.
    EXPECT_GE(ink.top(), 150 - extent.cx - 2);

    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    DeleteObject(turned);
}

TEST(Text, EndEllipsisShortensALongLineToTheRectangle)
{
    DibCanvas c(400, 40);
    c.Fill(RGB(255, 255, 255));
    HFONT font = DejaVu(-12);
    SelectObject(c.dc, font);
    // The running length makes the text vary, "photo album 0 photo album 14 " and so on, cut to
    // 600 characters, far wider than the 200 pixels of `r`.
    std::string text;
    while (text.size() < 600)
        text += "photo album " + std::to_string(text.size()) + " ";
    text.resize(600);
    RECT r { 10, 5, 210, 35 };
    // DT_NOCLIP matters here: text that was not shortened would run past column 210 and fail the
    // ink check, where clipping would hide it.
    UINT format = DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX | DT_NOCLIP;
    DrawTextA(c.dc, text.c_str(), int(text.size()), &r, format);
    QRect ink = Ink(c, RGB(255, 255, 255));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LT(ink.right(), 210) << "shortened, not merely clipped";
    EXPECT_GE(ink.left(), 10);

    auto dc = lum::gdi::LookupDC(c.dc);
    lum::gdi::TextFont f = lum::gdi::CurrentTextFont(*dc);
    auto lines = lum::gdi::LayoutText(f, QString::fromStdString(text), 200, format);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].text.endsWith(QStringLiteral("..."))) << lines[0].text.toStdString();
    EXPECT_LE(lines[0].width, 200);
    EXPECT_GT(lines[0].width, 150) << "keeps as much as fits";

    // DT_CALCRECT writes to the rectangle instead of drawing, so it gets a copy.
    RECT calc = r;
    DrawTextA(c.dc, text.c_str(), int(text.size()), &calc, format | DT_CALCRECT);
    EXPECT_LE(calc.right, 210);

    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST(Text, CalcRectGivesTheHeightDrawingUses)
{
    DibCanvas c(300, 400);
    c.Fill(RGB(255, 255, 255));
    HFONT font = DejaVu(-14);
    SelectObject(c.dc, font);
    SetBkMode(c.dc, TRANSPARENT);
    const char* paragraph =
        "Pictures from the summer trip to the coast, with the long walk along the cliffs, the lighthouse at "
        "dusk and the small harbour where the boats came in late.\nA second paragraph follows here.";
    // Only the width, 220 - 20 = 200, counts as input; the bottom starts equal to the top and is
    // set by the call.
    RECT calc { 20, 10, 220, 10 };
    int height = DrawTextA(c.dc, paragraph, -1, &calc, DT_WORDBREAK | DT_CALCRECT);
    TEXTMETRICA tm;
    GetTextMetrics(c.dc, &tm);
    EXPECT_EQ(height, calc.bottom - calc.top);
    EXPECT_GE(height, 4 * tm.tmHeight) << "the paragraph breaks into several lines";
    // Lines are one tmHeight apart with nothing added between them, so the height is a whole
    // number of lines.
    EXPECT_EQ(height % tm.tmHeight, 0);
    EXPECT_LE(calc.right, 220);

    RECT draw { 20, 10, 220, 390 };
    EXPECT_EQ(DrawTextA(c.dc, paragraph, -1, &draw, DT_WORDBREAK), height);
    QRect ink = Ink(c, RGB(255, 255, 255));
    EXPECT_LT(ink.bottom(), 10 + height);
    // Ink must reach into the last line's cell, which shows that the last line was drawn.
    EXPECT_GE(ink.bottom(), 10 + height - tm.tmHeight);
    EXPECT_LT(ink.right(), 220);

    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST(Text, LayoutHandlesPrefixesBreaksAndPathEllipsis)
{
    DibCanvas c(10, 10);
    HFONT font = DejaVu(-12);
    SelectObject(c.dc, font);
    lum::gdi::TextFont f = lum::gdi::CurrentTextFont(*lum::gdi::LookupDC(c.dc));
    // `underline` is the index of the underlined character in the first line, or -1 for none.
    struct Case { const char16_t* text; int width; UINT format; std::vector<const char16_t*> lines; int underline; };
    // A width of 500 leaves the lines unwrapped, while 1 is narrower than a letter and breaks at
    // each chance. The blank at a break is dropped; with DT_SINGLELINE the \r and the \n become a
    // blank each, hence the two between "one" and "two".
    const Case cases[] = {
        { u"&File", 500, DT_SINGLELINE, { u"File" }, 0 },
        { u"Save && close", 500, DT_SINGLELINE, { u"Save & close" }, -1 },
        { u"&File", 500, DT_SINGLELINE | DT_NOPREFIX, { u"&File" }, -1 },
        { u"one\r\ntwo\nthree", 500, 0, { u"one", u"two", u"three" }, -1 },
        { u"one\r\ntwo", 500, DT_SINGLELINE, { u"one  two" }, -1 },
        { u"aaaa bbbb cccc", 1, DT_WORDBREAK, { u"aaaa", u"bbbb", u"cccc" }, -1 },
        // As an edit control: a word wider than the line is broken in it.
        { u"abc de", 1, DT_WORDBREAK | DT_EDITCONTROL, { u"a", u"b", u"c", u"d", u"e" }, -1 },
    };
    for (const Case& k : cases) {
        auto lines = lum::gdi::LayoutText(f, QString::fromUtf16(k.text), k.width, k.format);
        ASSERT_EQ(lines.size(), qsizetype(k.lines.size())) << QString::fromUtf16(k.text).toStdString();
        for (size_t i = 0; i < k.lines.size(); ++i)
            EXPECT_EQ(lines[qsizetype(i)].text, QString::fromUtf16(k.lines[i]));
        if (k.underline >= 0) {
            ASSERT_EQ(lines[0].underlined.size(), 1);
            EXPECT_EQ(lines[0].underlined[0], k.underline);
        } else {
            EXPECT_TRUE(lines[0].underlined.isEmpty());
        }
    }

    QString path = QStringLiteral("C:\\Pictures\\2024\\Summer holiday by the sea\\IMG_0001.JPG");
    // The width is measured from a shortened form that fits, plus 2 pixels, so the middle folders
    // must give way while the drive and the file name stay.
    auto lines = lum::gdi::LayoutText(f, path, int(f.Advance(u"C:\\Pict...\\IMG_0001.JPG")) + 2, DT_SINGLELINE | DT_PATH_ELLIPSIS);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].text.startsWith(QStringLiteral("C:\\"))) << lines[0].text.toStdString();
    EXPECT_TRUE(lines[0].text.endsWith(QStringLiteral("...\\IMG_0001.JPG"))) << lines[0].text.toStdString();

    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST(Text, AVeryLongLineIsShortenedToTheWidthLikeAShortOne)
{
    // A holiday's name or a file's comment read from a file may be any
    // length; shortening it must not measure every shorter prefix in turn.
    DibCanvas c(40, 40);
    HFONT font = DejaVu(-12);
    SelectObject(c.dc, font);
    auto dc = lum::gdi::LookupDC(c.dc);
    lum::gdi::TextFont f = lum::gdi::CurrentTextFont(*dc);
    // 13 characters repeated 8000 times give 104000, about the length of the other two cases.
    const QString words = QStringLiteral("holiday name ").repeated(8000);
    struct Case {
        const char* name;
        QString text;
        UINT format;
        QString ends;
    };
    // The endings belong to this font and the width of 300: "name..." depends on the word at which
    // the cut falls. In the path case the file name stays whole and the cut falls in the long
    // folder name.
    const Case cases[] = {
        { "one word", QString(100000, u'L'), DT_END_ELLIPSIS, QStringLiteral("L...") },
        { "words", words, DT_WORD_ELLIPSIS, QStringLiteral("name...") },
        { "path", QStringLiteral("/") + QString(100000, u'p') + QStringLiteral("/IMG_0001.JPG"), DT_PATH_ELLIPSIS,
          QStringLiteral(".../IMG_0001.JPG") },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto lines = lum::gdi::LayoutText(f, k.text, 300, DT_SINGLELINE | DT_NOPREFIX | k.format);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].text.endsWith(k.ends)) << lines[0].text.toStdString();
        EXPECT_LE(lines[0].width, 300);
        EXPECT_GT(lines[0].width, 200) << "keeps as much as fits";
    }
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST(Text, EnumeratesTheInstalledFaces)
{
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTA filter {};
    filter.lfCharSet = DEFAULT_CHARSET;
    struct Seen { bool dejavu = false; int count = 0; } seen;
    // The lambda must not capture, to convert to a plain callback pointer, so its results travel
    // through the LPARAM; `seen` outlives the call.
    int result = EnumFontFamiliesExA(dc, &filter, [](const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM p) -> int {
        auto* s = reinterpret_cast<Seen*>(p);
        ++s->count;
        if (std::string(lf->lfFaceName) == "DejaVu Sans" && lf->lfCharSet == ANSI_CHARSET && type == TRUETYPE_FONTTYPE)
            s->dejavu = true;
        // Nonzero asks for the next face; the last value returned becomes the result of the whole
        // call.
        return 1;
    }, reinterpret_cast<LPARAM>(&seen), 0);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(seen.dejavu);

    // Filtered by face, stopped by the callback.
    std::strcpy(filter.lfFaceName, "DejaVu Sans");
    int calls = 0;
    result = EnumFontFamiliesExA(dc, &filter, [](const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM p) -> int {
        ++*reinterpret_cast<int*>(p);
        return 0;
    }, reinterpret_cast<LPARAM>(&calls), 0);
    // The callback's 0 ends the listing after one face and comes back as the result.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(calls, 1);
    DeleteDC(dc);
}
