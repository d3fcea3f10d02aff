// Writing templates in the extended layout. Kept free of the rest of the layer
// so that the resource compiler builds it into its own program.
#include "user_dialog_template.h"

#include "dialog/TemplateText.h"

#include <cstring>

namespace lum {
namespace {

// Appends values to the caller's vector in their in-memory byte order, the same form Cursor::read
// copies back. It holds only a reference, so the vector must outlive it.
class Out {
public:
    explicit Out(std::vector<BYTE>& bytes)
        : m_bytes(bytes)
    {
    }
    template <typename T> void put(T value)
    {
        size_t at = m_bytes.size();
        m_bytes.resize(at + sizeof(T));
        std::memcpy(m_bytes.data() + at, &value, sizeof(T));
    }
    void text(const std::string& s)
    {
        for (char16_t c : lum::dialog::Utf8ToUtf16(s))
            put<char16_t>(c);
        put<char16_t>(0);
    }
    // The leading 0xFFFF is what tells a reader that a number follows and not a string.
    void ordinal(WORD value)
    {
        put<WORD>(0xFFFF);
        put<WORD>(value);
    }
    // Pads with zeros, so a size of 30 becomes 32. This matches Cursor::align only because the
    // vector starts out empty, which makes its size the offset in the template.
    void align4()
    {
        while (m_bytes.size() % 4)
            m_bytes.push_back(0);
    }

private:
    std::vector<BYTE>& m_bytes;
};

} // namespace

DialogTemplateWriter::DialogTemplateWriter(DWORD style, DWORD exStyle, short x, short y, short cx, short cy,
                                           const char* title)
    : m_style(style)
    , m_exStyle(exStyle)
    , m_x(x)
    , m_y(y)
    , m_cx(cx)
    , m_cy(cy)
    , m_title(title ? title : "")
{
}

void DialogTemplateWriter::SetFont(WORD pointSize, const char* face, WORD weight, BYTE italic, BYTE charSet)
{
    m_hasFont = true;
    // Bytes() decides by this style bit whether to write the font fields, so it has to be set
    // together with them.
    m_style |= DS_SETFONT;
    m_pointSize = pointSize;
    m_face = face ? face : "";
    m_weight = weight;
    m_italic = italic;
    m_charSet = charSet;
}

// The two SetMenu forms clear each other's value, so the last call wins; otherwise an old ordinal
// would hide a newer name in Bytes().
void DialogTemplateWriter::SetMenu(WORD id)
{
    m_menu = id;
    m_menuName.clear();
}

void DialogTemplateWriter::SetMenu(const char* name)
{
    m_menu = 0;
    m_menuName = name ? name : "";
}

void DialogTemplateWriter::SetHelpId(DWORD helpId) { m_helpId = helpId; }

// Applies to the item added last, so it must follow its AddItem; without items it does nothing. A
// nonzero ordinal is written in place of the item's text.
void DialogTemplateWriter::SetItemTextOrdinal(WORD ordinal)
{
    if (!m_items.empty())
        m_items.back().textOrdinal = ordinal;
}

// Also acts on the last item. The data is copied and must not include a size word, as Bytes()
// writes one in front of it.
void DialogTemplateWriter::SetItemCreationData(const void* data, WORD size)
{
    if (!m_items.empty() && data)
        m_items.back().creationData.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
}

void DialogTemplateWriter::SetClass(const char* className) { m_className = className ? className : ""; }

void DialogTemplateWriter::AddItem(DWORD id, const char* className, const char* text, DWORD style, short x, short y,
                                   short cx, short cy, DWORD exStyle, DWORD helpId)
{
    m_items.push_back({ helpId, exStyle, style, x, y, cx, cy, id, className ? className : "", 0, text ? text : "", 0, {} });
}

// Leaves the class name empty, which is how Bytes() knows to write the ordinal.
void DialogTemplateWriter::AddItem(DWORD id, WORD classOrdinal, const char* text, DWORD style, short x, short y,
                                   short cx, short cy, DWORD exStyle, DWORD helpId)
{
    m_items.push_back({ helpId, exStyle, style, x, y, cx, cy, id, std::string(), classOrdinal, text ? text : "", 0, {} });
}

// Rebuilds the template from the current settings on each call, so setters may still be used
// between calls. The result refers to m_bytes, which the next call clears and refills. The order
// of the fields must stay in step with the extended branch of ParseDialogTemplate.
const std::vector<BYTE>& DialogTemplateWriter::Bytes()
{
    m_bytes.clear();
    Out out(m_bytes);
    out.put<WORD>(1);
    out.put<WORD>(0xFFFF);
    out.put<DWORD>(m_helpId);
    out.put<DWORD>(m_exStyle);
    out.put<DWORD>(m_style);
    out.put<WORD>(static_cast<WORD>(m_items.size()));
    out.put<short>(m_x);
    out.put<short>(m_y);
    out.put<short>(m_cx);
    out.put<short>(m_cy);
    if (m_menu)
        out.ordinal(m_menu);
    else
        out.text(m_menuName);
    out.text(m_className);
    out.text(m_title);
    if (m_style & DS_SETFONT) {
        out.put<WORD>(m_pointSize);
        out.put<WORD>(m_weight);
        out.put<BYTE>(m_italic);
        out.put<BYTE>(m_charSet);
        out.text(m_face);
    }
    for (const Item& item : m_items) {
        out.align4();
        out.put<DWORD>(item.helpId);
        out.put<DWORD>(item.exStyle);
        out.put<DWORD>(item.style);
        out.put<short>(item.x);
        out.put<short>(item.y);
        out.put<short>(item.cx);
        out.put<short>(item.cy);
        out.put<DWORD>(item.id);
        if (item.className.empty())
            out.ordinal(item.classOrdinal);
        else
            out.text(item.className);
        if (item.textOrdinal)
            out.ordinal(item.textOrdinal);
        else
            out.text(item.text);
        // In the extended layout the size leaves out its own two bytes: 4 bytes of data are
        // written as 4, not 6.
        out.put<WORD>(static_cast<WORD>(item.creationData.size()));
        for (BYTE b : item.creationData)
            out.put<BYTE>(b);
    }
    out.align4();
    return m_bytes;
}

// Copies the bytes into m_aligned and points into that copy, so the pointer holds only until the
// next Template() call or the end of the writer.
LPCDLGTEMPLATE DialogTemplateWriter::Template()
{
    const auto& bytes = Bytes();
    // Rounds up to whole units of four bytes: 32 bytes give 35 / 4 = 8 units.
    m_aligned.assign((bytes.size() + 3) / 4, 0);
    std::memcpy(m_aligned.data(), bytes.data(), bytes.size());
    return reinterpret_cast<LPCDLGTEMPLATE>(m_aligned.data());
}

} // namespace lum
