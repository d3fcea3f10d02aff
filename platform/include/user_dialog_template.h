// Building a dialog template in memory, in the extended layout that
// CreateDialogIndirectParam and DialogBoxIndirectParam read and that the resource
// compiler writes.
#pragma once

#include "user_dialog.h"

#include <string>
#include <vector>

namespace lum {

// Builds a template in the extended layout. Units are dialog units. A class or
// text given as an ordinal is written as one (0xFFFF and the number).
class DialogTemplateWriter {
public:
    DialogTemplateWriter(DWORD style, DWORD exStyle, short x, short y, short cx, short cy, const char* title);
    void SetFont(WORD pointSize, const char* face, WORD weight = 400, BYTE italic = 0, BYTE charSet = 1);
    void SetMenu(WORD id);
    void SetMenu(const char* name);
    void SetClass(const char* className);
    void SetHelpId(DWORD helpId);
    // `className` may be a name or one of the ordinals 0x80 (Button) to 0x85 (ComboBox).
    void AddItem(DWORD id, const char* className, const char* text, DWORD style, short x, short y, short cx,
                 short cy, DWORD exStyle = 0, DWORD helpId = 0);
    void AddItem(DWORD id, WORD classOrdinal, const char* text, DWORD style, short x, short y, short cx, short cy,
                 DWORD exStyle = 0, DWORD helpId = 0);
    // The text of the item added last as an ordinal (an icon's resource number).
    void SetItemTextOrdinal(WORD ordinal);
    // Creation data the item added last hands to its control (up to 65535 bytes).
    void SetItemCreationData(const void* data, WORD size);
    // The template, DWORD aligned; valid until the writer changes.
    LPCDLGTEMPLATE Template();
    const std::vector<BYTE>& Bytes();

private:
    struct Item {
        DWORD helpId, exStyle, style;
        short x, y, cx, cy;
        DWORD id;
        std::string className;
        WORD classOrdinal;
        std::string text;
        WORD textOrdinal { 0 };
        std::vector<BYTE> creationData;
    };
    DWORD m_style { 0 };
    DWORD m_exStyle { 0 };
    short m_x { 0 }, m_y { 0 }, m_cx { 0 }, m_cy { 0 };
    std::string m_title;
    std::string m_className;
    WORD m_menu { 0 };
    std::string m_menuName;
    DWORD m_helpId { 0 };
    bool m_hasFont { false };
    WORD m_pointSize { 0 }, m_weight { 400 };
    BYTE m_italic { 0 }, m_charSet { 1 };
    std::string m_face;
    std::vector<Item> m_items;
    std::vector<BYTE> m_bytes;
    std::vector<DWORD> m_aligned;
};

} // namespace lum
