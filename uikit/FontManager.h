// The user-interface fonts, built once from the machine's settings and the
// faces installed on the system, and read-only afterwards.
#pragma once

#include "afxgdi.h"

#include <string>

class FontManager {
public:
    // The process-wide manager, built on first use and deleted at exit.
    static FontManager* Instance();
    virtual ~FontManager() = default;
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    // The manager keeps ownership; a font that could not be made is empty.
    CFont* GetFont() { return &m_font; }
    CFont* GetBoldFont() { return &m_boldFont; }
    CFont* GetUnderlineFont() { return &m_underlineFont; }
    CFont* GetSmallFont() { return &m_smallFont; }

    // Copy the stored LOGFONT; FALSE (nothing copied) for a null pointer.
    BOOL GetLogFont(LOGFONT* font) const;
    BOOL GetSmallLogFont(LOGFONT* font) const;
    const char* GetFaceName() const { return m_faceName.c_str(); }

    // TRUE when the drawing layer answers a font of this face with this very name.
    static BOOL FaceExists(const char* faceName);

protected:
    // Reads the settings and makes the fonts; protected so that tests can make
    // a manager of their own after changing the settings.
    FontManager();

private:
    std::string m_faceName;
    LOGFONT m_logFont {};
    LOGFONT m_smallLogFont {};
    CFont m_font;
    CFont m_boldFont;
    CFont m_underlineFont;
    CFont m_smallFont;
};
