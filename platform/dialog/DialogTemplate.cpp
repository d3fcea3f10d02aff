// Reading dialog templates: the extended layout (signature 0xFFFF, version 1)
// and the classic one, with every field read through a bounded cursor.
#include "dialog/DialogTemplate.h"

#include <cstring>

namespace lum::dialog {
namespace {

// Once a read does not fit, m_ok stays false and later reads give zero without moving, so a caller
// can read a run of fields and test ok() once after it.
class Cursor {
public:
    Cursor(const BYTE* base, size_t size)
        : m_base(base)
        , m_size(size)
    {
    }
    bool ok() const { return m_ok; }
    size_t offset() const { return m_pos; }

    template <typename T> T read()
    {
        T value {};
        // m_pos never passes m_size, so this subtraction cannot wrap below zero.
        if (!m_ok || m_size - m_pos < sizeof(T)) {
            m_ok = false;
            return value;
        }
        // Copied bytewise because a field may sit at an address not aligned for T.
        std::memcpy(&value, m_base + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return value;
    }
    void bytes(std::vector<BYTE>& out, size_t n)
    {
        if (!m_ok || m_size - m_pos < n) {
            m_ok = false;
            return;
        }
        out.assign(m_base + m_pos, m_base + m_pos + n);
        m_pos += n;
    }
    void align(size_t to)
    {
        // Rounds up, counted from the start of the template and not from the memory address: with
        // 4, offset 30 gives 33 / 4 * 4 = 32, and 32 stays 32.
        size_t next = (m_pos + to - 1) / to * to;
        if (next > m_size) {
            // Trailing padding may be missing after the last item.
            m_pos = m_size;
            return;
        }
        m_pos = next;
    }
    std::u16string text()
    {
        std::u16string out;
        for (;;) {
            char16_t c = read<char16_t>();
            if (!m_ok || c == 0)
                return out;
            out.push_back(c);
        }
    }
    // The first word decides: 0 means nothing, 0xFFFF puts an ordinal in the next word, and any
    // other value is already the first character of a name, so it is put in front of what text()
    // reads.
    NameOrOrdinal nameOrOrdinal()
    {
        NameOrOrdinal result;
        char16_t first = read<char16_t>();
        if (!m_ok || first == 0)
            return result;
        if (first == 0xFFFF) {
            result.isOrdinal = true;
            result.ordinal = read<WORD>();
            return result;
        }
        std::u16string s(1, first);
        s += text();
        result.name = Utf16ToUtf8(s);
        return result;
    }

private:
    const BYTE* m_base;
    size_t m_size;
    size_t m_pos { 0 };
    bool m_ok { true };
};

} // namespace

const char* OrdinalClassName(WORD ordinal)
{
    switch (ordinal) {
    case 0x80: return "Button";
    case 0x81: return "Edit";
    case 0x82: return "Static";
    case 0x83: return "ListBox";
    case 0x84: return "ScrollBar";
    case 0x85: return "ComboBox";
    default: return nullptr;
    }
}

std::optional<DialogTemplateData> ParseDialogTemplate(const void* data, size_t size)
{
    if (!data)
        return std::nullopt;
    Cursor in(static_cast<const BYTE*>(data), size);
    DialogTemplateData t;
    WORD version = in.read<WORD>();
    WORD signature = in.read<WORD>();
    WORD count = 0;
    // A classic template has no marker and opens with its style, so these two words are either the
    // extended marker or the halves of that style.
    if (in.ok() && version == 1 && signature == 0xFFFF) {
        t.extended = true;
        t.helpId = in.read<DWORD>();
        t.exStyle = in.read<DWORD>();
        t.style = in.read<DWORD>();
    } else {
        // The new cursor starts again at offset 0, so the four bytes just tested are read a second
        // time, now as the style.
        Cursor classic(static_cast<const BYTE*>(data), size);
        in = classic;
        t.style = in.read<DWORD>();
        t.exStyle = in.read<DWORD>();
    }
    count = in.read<WORD>();
    t.x = in.read<short>();
    t.y = in.read<short>();
    t.cx = in.read<short>();
    t.cy = in.read<short>();
    t.menu = in.nameOrOrdinal();
    t.className = in.nameOrOrdinal();
    t.title = Utf16ToUtf8(in.text());
    if (t.style & (DS_SETFONT | DS_FIXEDSYS)) {
        t.hasFont = (t.style & DS_SETFONT) != 0;
        // DS_FIXEDSYS alone brings no font fields; reading them without DS_SETFONT would shift
        // what follows.
        if (t.hasFont) {
            t.pointSize = in.read<WORD>();
            // The classic layout stores only size and face here, so weight, italic and charSet
            // keep their defaults of 400, 0 and 1.
            if (t.extended) {
                t.weight = in.read<WORD>();
                t.italic = in.read<BYTE>();
                t.charSet = in.read<BYTE>();
            }
            t.face = Utf16ToUtf8(in.text());
        }
    }
    if (!in.ok())
        return std::nullopt;
    for (WORD i = 0; i < count; ++i) {
        // Each item starts on a multiple of four, while the strings before it can end on any even
        // offset.
        in.align(4);
        DialogItem item;
        if (t.extended) {
            item.helpId = in.read<DWORD>();
            item.exStyle = in.read<DWORD>();
            item.style = in.read<DWORD>();
        } else {
            item.style = in.read<DWORD>();
            item.exStyle = in.read<DWORD>();
        }
        item.x = in.read<short>();
        item.y = in.read<short>();
        item.cx = in.read<short>();
        item.cy = in.read<short>();
        // The id takes four bytes in the extended layout and two in the classic one; only the
        // chosen read moves the cursor.
        item.id = t.extended ? in.read<DWORD>() : in.read<WORD>();
        item.className = in.nameOrOrdinal();
        item.text = in.nameOrOrdinal();
        WORD extra = in.read<WORD>();
        if (extra) {
            // The size word counts itself in the classic layout, not in the extended one.
            size_t n = t.extended ? extra : (extra >= 2 ? extra - 2u : 0u);
            std::vector<BYTE> bytes;
            in.bytes(bytes, n);
            // Both layouts end up in one form, a size word that counts itself and then the data:
            // an extended size of 4 and a classic size of 6 both give 6 bytes starting with the
            // word 6. With no data the vector stays empty, without even a size word.
            item.creationData.resize(2 + bytes.size());
            WORD sizeWord = static_cast<WORD>(2 + bytes.size());
            std::memcpy(item.creationData.data(), &sizeWord, 2);
            if (!bytes.empty())
                std::memcpy(item.creationData.data() + 2, bytes.data(), bytes.size());
        }
        // Tested per item, so a large count over short data stops at the first item that does not
        // fit.
        if (!in.ok())
            return std::nullopt;
        if (item.className.empty())
            return std::nullopt;
        t.items.push_back(std::move(item));
    }
    return t;
}

} // namespace lum::dialog
