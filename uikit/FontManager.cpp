#include "uikit/FontManager.h"

#include "env/RegKey.h"
#include "kernel_locale.h"
#include "kernel_system.h"
#include "user.h"

#include <cstring>
#include <memory>

namespace {

constexpr DWORD kDefaultPoint = 9;
constexpr DWORD kDefaultSmallPoint = 8;
// The heights are for a fixed 96-pixel-per-inch screen, whatever the display says.
constexpr int kScreenDpi = 96;

void CopyFace(char (&target)[LF_FACESIZE], const char* face)
{
    strncpy(target, face, LF_FACESIZE - 1);
    target[LF_FACESIZE - 1] = '\0';
}

// The face the drawing layer really uses for `faceName` at a probe size; empty
// when no font can be made.
std::string ResolvedFace(const char* faceName)
{
    LOGFONT probe {};
    probe.lfHeight = 100;
    probe.lfCharSet = DEFAULT_CHARSET;
    probe.lfPitchAndFamily = 0;
    CopyFace(probe.lfFaceName, faceName);
    HFONT font = CreateFontIndirect(&probe);
    if (!font)
        return {};
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    HGDIOBJ old = SelectObject(dc, font);
    char face[LF_FACESIZE] {};
    GetTextFaceA(dc, LF_FACESIZE, face);
    SelectObject(dc, old);
    ReleaseDC(desktop, dc);
    DeleteObject(font);
    face[LF_FACESIZE - 1] = '\0';
    return face;
}

void SetFace(LOGFONT& font, const std::string& face)
{
    CopyFace(font.lfFaceName, face.c_str());
}

} // namespace

FontManager* FontManager::Instance()
{
    // The holder deletes the manager at exit through the virtual destructor.
    static const std::unique_ptr<FontManager> instance(new FontManager);
    return instance.get();
}

BOOL FontManager::FaceExists(const char* faceName)
{
    if (!faceName)
        return FALSE;
    const std::string face = ResolvedFace(faceName);
    return !face.empty() && _mbscmp(face.c_str(), faceName) == 0;
}

FontManager::FontManager()
{
    const RegKey machine(RegKey::MachineProgramVersion, nullptr);

    DWORD points = kDefaultPoint;
    machine.GetDWORD("DefaultFontPoint", &points);

    std::string face;
    if (!machine.GetString("DefaultFontName", face) || face.empty())
        face = FaceExists("MS UI Gothic") ? "MS UI Gothic" : "Tahoma";
    // These two faces look poor at the program's sizes; Tahoma is taken instead
    // when the system really has it. The comparison is exact on purpose.
    if (face == "Arial" || face == "MS Sans Serif") {
        if (ResolvedFace("Tahoma") == "Tahoma")
            face = "Tahoma";
    }
    m_faceName = face;

    LOGFONT font {};
    font.lfHeight = -MulDiv(static_cast<int>(points), kScreenDpi, 72);
    font.lfWidth = 0;
    font.lfEscapement = 0;
    font.lfOrientation = 0;
    font.lfWeight = FW_NORMAL;
    font.lfItalic = FALSE;
    font.lfUnderline = FALSE;
    font.lfStrikeOut = FALSE;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_LH_ANGLES;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = 0;
    SetFace(font, face);
    m_font.CreateFontIndirect(&font);

    LOGFONT bold = font;
    bold.lfWeight = 600;
    m_boldFont.CreateFontIndirect(&bold);

    LOGFONT underline = font;
    underline.lfUnderline = TRUE;
    m_underlineFont.CreateFontIndirect(&underline);
    m_logFont = font;

    DWORD smallPoints = kDefaultSmallPoint;
    machine.GetDWORD("DefaultSmallFontPoint", &smallPoints);
    LOGFONT small = font;
    small.lfHeight = -MulDiv(static_cast<int>(smallPoints), kScreenDpi, 72);
    small.lfQuality = ANTIALIASED_QUALITY;
    m_smallFont.CreateFontIndirect(&small);
    m_smallLogFont = small;
}

BOOL FontManager::GetLogFont(LOGFONT* font) const
{
    if (!font)
        return FALSE;
    *font = m_logFont;
    return TRUE;
}

BOOL FontManager::GetSmallLogFont(LOGFONT* font) const
{
    if (!font)
        return FALSE;
    *font = m_smallLogFont;
    return TRUE;
}
