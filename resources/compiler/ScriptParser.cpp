/*
 * Reads a preprocessed script's tokens by recursive descent and turns each resource statement into
 * bytes in the ResourceTable. Run looks at a statement's name and type and passes it to the method
 * for that kind, which reads to its end and adds the result. The methods share m_pos as reading
 * position, and m_expr moves it on when it reads an expression. m_language holds for the
 * statements that follow, while m_resourceLanguage is set from it anew for each statement and may
 * be changed by that statement's own options. Whatever does not fit throws a CompileError, so
 * nothing is parsed after a fault.
 */
#include "ScriptParser.h"

#include "user.h"

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

namespace rc {
namespace {

// Resource types by number.
enum : uint32_t { kCursor = 1, kBitmap = 2, kMenu = 4, kDialog = 5, kAccelerator = 9, kRcData = 10,
    kGroupCursor = 12, kGroupIcon = 14, kVersion = 16, kHtml = 23 };

// These words tell how 16-bit Windows should load a resource. They are accepted and leave no trace
// in the output.
bool IsMemoryOption(const Token& t)
{
    static const char* const kOptions[] = { "PRELOAD", "LOADONCALL", "MOVEABLE", "FIXED", "PURE", "IMPURE",
        "DISCARDABLE", "SHARED", "NONSHARED" };
    for (const char* o : kOptions)
        if (IsWord(t, o))
            return true;
    return false;
}

// One BLOCK or VALUE of the version tree, or its root. valueLength counts UTF-16 units for a text
// and bytes for binary data, so it cannot be worked out from the size of `value` alone.
struct VersionNode {
    std::string key;
    bool text { true };
    std::vector<uint8_t> value;
    uint16_t valueLength { 0 };
    std::vector<VersionNode> children;
};

// Writes a node and, through itself, its children. The length is put down as 0 and filled in at
// the end, as it covers the children too. It counts from `start`, so the padding before a node
// belongs to its parent's length and not to its own. Padding follows the size of `out`, which must
// therefore hold nothing but this resource.
void WriteVersionNode(Bytes& out, const VersionNode& node)
{
    out.Align(4);
    size_t start = out.data.size();
    out.U16(0);
    out.U16(node.valueLength);
    out.U16(node.text ? 1 : 0);
    out.Utf16(node.key);
    out.Align(4);
    out.data.insert(out.data.end(), node.value.begin(), node.value.end());
    for (const auto& child : node.children)
        WriteVersionNode(out, child);
    out.Put16At(start, static_cast<uint16_t>(out.data.size() - start));
}

} // namespace

ScriptParser::ScriptParser(const std::vector<Token>& tokens, const ExpressionReader& expressions,
                           std::string scriptDir, ResourceTable& table)
    : m_tokens(tokens)
    , m_expr(expressions)
    , m_dir(std::move(scriptDir))
    , m_table(table)
{
}

// A position past the end gives the last token, so looking ahead needs no check by the caller. The
// list must not be empty, as size() - 1 would wrap around.
const Token& ScriptParser::Peek(size_t ahead) const
{
    size_t at = std::min(m_pos + ahead, m_tokens.size() - 1);
    return m_tokens[at];
}

// Stays on the last token once it is reached, so a loop must test for the end itself. The
// reference points into the token list and not at the position, so callers may keep it while they
// read on.
const Token& ScriptParser::Next()
{
    const Token& t = Peek();
    if (m_pos < m_tokens.size() - 1)
        ++m_pos;
    return t;
}

// Does not return, as both paths throw. Text and MenuOption rely on this: they have no return
// after their call.
void ScriptParser::Fail(const Token& at, const std::string& reason) const
{
    if (at.kind == Token::End)
        throw CompileError(at.place, reason + " (the script ends here)");
    throw CompileError(at.place, reason);
}

void ScriptParser::Expect(const char* punct, const char* what)
{
    if (!IsPunct(Peek(), punct))
        Fail(Peek(), std::string("expected '") + punct + "' " + what);
    Next();
}

// Also serves as the test for an optional argument: true means that a comma was there and has been
// read.
bool ScriptParser::SkipComma()
{
    if (IsPunct(Peek(), ",")) {
        Next();
        return true;
    }
    return false;
}

bool ScriptParser::AtBegin() const { return IsWord(Peek(), "BEGIN") || IsPunct(Peek(), "{"); }
bool ScriptParser::AtEnd() const { return IsWord(Peek(), "END") || IsPunct(Peek(), "}"); }

// Condition of the block loops. It throws at the end of the script, where Next no longer moves and
// a loop would not end. When it returns false the END is still unread, and the caller has to step
// over it.
bool ScriptParser::BlockGoesOn() const
{
    if (Peek().kind == Token::End)
        throw CompileError(Peek().place, "END missing at the end of the script");
    return !AtEnd();
}

void ScriptParser::ExpectBegin(const char* what)
{
    if (!AtBegin())
        Fail(Peek(), std::string("expected BEGIN ") + what);
    Next();
}

// Turns away what cannot start a number before the expression is read, so that the message can
// name the missing value. The result is cut to 32 bits: -1 becomes 0xFFFFFFFF, which a cast to
// short turns into -1 again.
uint32_t ScriptParser::Number(const char* what)
{
    const Token& t = Peek();
    if (t.kind == Token::String || t.kind == Token::End || AtEnd())
        Fail(t, std::string("expected a number for ") + what);
    return static_cast<uint32_t>(m_expr.Read(m_tokens, m_pos));
}

// Takes a quoted text or the name of a macro that stands for one; in the second case MacroString
// fills `value`.
std::string ScriptParser::Text(const char* what)
{
    const Token& t = Peek();
    std::string value;
    if (t.kind == Token::String) {
        Next();
        return t.text;
    }
    if (t.kind == Token::Ident && m_expr.MacroString(t.text, value)) {
        Next();
        return value;
    }
    Fail(t, std::string("expected a quoted text for ") + what);
}

// A word that is a macro is read as a number, another word as a text. With `#define IDD_MAIN 101`
// the name IDD_MAIN gives number 101; without it the same script compiles, but the resource is
// named by the text "IDD_MAIN".
ResId ScriptParser::Id(const char* what)
{
    const Token& t = Peek();
    if (t.kind == Token::String) {
        Next();
        return ResId::Text(t.text);
    }
    if (t.kind == Token::Ident && !m_expr.IsMacro(t.text)) {
        Next();
        return ResId::Text(t.text);
    }
    uint32_t n = Number(what);
    if (n > 0xFFFF)
        Fail(t, std::string(what) + " " + std::to_string(n) + " is above 65535");
    return ResId::Number(n);
}

// Relative names start from the script's directory, so the result does not depend on where the
// compiler is started.
std::string ScriptParser::FilePath(const Token& name) const
{
    namespace fs = std::filesystem;
    fs::path p(name.text);
    if (p.is_relative())
        p = fs::path(m_dir) / p;
    return p.string();
}

// Opening at the end makes tellg give the size. A failed tellg gives -1, which must not become a
// huge vector, hence the test for size > 0.
std::vector<uint8_t> ScriptParser::ReadFile(const Token& name) const
{
    std::ifstream in(FilePath(name), std::ios::binary | std::ios::ate);
    if (!in)
        Fail(name, "cannot read " + name.text);
    const std::streamoff size = in.tellg();
    std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        Fail(name, "cannot read " + name.text);
    return bytes;
}

// For statements that take only the memory words at this place; a dialog reads LANGUAGE and the
// rest among its own statements.
void ScriptParser::SkipOptions()
{
    while (IsMemoryOption(Peek()))
        Next();
}

// Takes options in any order and number and stops at the first other token. A LANGUAGE here holds
// for this resource alone, as Run sets m_resourceLanguage anew for the next statement.
void ScriptParser::ResourceOptions()
{
    for (;;) {
        if (IsMemoryOption(Peek())) {
            Next();
        } else if (IsWord(Peek(), "LANGUAGE")) {
            Next();
            m_resourceLanguage = Language();
        } else if (IsWord(Peek(), "CHARACTERISTICS") || IsWord(Peek(), "VERSION")) {
            // Numbers that change nothing here.
            Next();
            Number("the option");
        } else {
            return;
        }
    }
}

// Packs the sublanguage into the upper six bits and the primary language into the lower ten, which
// is where the limits 0x3F and 0x3FF come from. `LANGUAGE 9, 1` gives 1 << 10 | 9 = 0x0409.
uint16_t ScriptParser::Language()
{
    const Token& at = Peek();
    const uint32_t primary = Number("the language");
    SkipComma();
    const uint32_t sub = Number("the sublanguage");
    if (primary > 0x3FF || sub > 0x3F)
        Fail(at, "language " + std::to_string(primary) + ", " + std::to_string(sub) + " is out of range");
    return static_cast<uint16_t>(sub << 10 | primary);
}

void ScriptParser::Run()
{
    while (Peek().kind != Token::End) {
        const Token& first = Peek();
        m_resourceLanguage = m_language;
        // STRINGTABLE and LANGUAGE have no name in front of them, so they are tested before Id,
        // which would take the word for a resource's name.
        if (IsWord(first, "STRINGTABLE")) {
            Next();
            StringTable();
            continue;
        }
        if (IsWord(first, "LANGUAGE")) {
            Next();
            m_language = Language();
            continue;
        }
        if (IsPunct(first, ";")) {
            Next();
            continue;
        }
        // A parenthesis or a minus may begin a numeric expression, so these two are let through to
        // Id.
        if (first.kind == Token::Punct && !IsPunct(first, "(") && !IsPunct(first, "-"))
            Fail(first, "a resource statement cannot start with '" + first.text + "'");
        ResId name = Id("the resource name");
        const Token& type = Peek();
        if (type.kind == Token::End)
            Fail(type, "resource " + name.Describe() + " has no type");
        // A type given as a number, directly or through a macro, is taken as raw data, even if the
        // number is one that has a statement of its own, such as 5 for a dialog.
        if (type.kind == Token::Number || (type.kind == Token::Ident && m_expr.IsMacro(type.text))) {
            uint32_t number = Number("the resource type");
            if (number == 0 || number > 0xFFFF)
                Fail(type, "resource type " + std::to_string(number) + " is out of range");
            RawData(ResId::Number(number), name);
            continue;
        }
        Next();
        // `type` still refers to the token just read. A type that is not in this list has to be
        // quoted; an unquoted one is refused as a likely slip.
        if (IsWord(type, "DIALOG") || IsWord(type, "DIALOGEX"))
            Dialog(name, IsWord(type, "DIALOGEX"));
        else if (IsWord(type, "MENU") || IsWord(type, "MENUEX"))
            Menu(name, IsWord(type, "MENUEX"));
        else if (IsWord(type, "ACCELERATORS"))
            Accelerators(name);
        else if (IsWord(type, "BITMAP"))
            Bitmap(name);
        else if (IsWord(type, "ICON"))
            IconOrCursor(name, false);
        else if (IsWord(type, "CURSOR"))
            IconOrCursor(name, true);
        else if (IsWord(type, "RCDATA"))
            RawData(ResId::Number(kRcData), name);
        else if (IsWord(type, "HTML"))
            RawData(ResId::Number(kHtml), name);
        else if (IsWord(type, "VERSIONINFO"))
            VersionInfo(name);
        else if (type.kind == Token::String)
            RawData(ResId::Text(type.text), name);
        else
            Fail(type, "unknown resource type '" + type.text + "'");
    }
}

// Strings go to AddString and not to Add, because a block of sixteen can draw on several string
// tables and is built only when the file is written.
void ScriptParser::StringTable()
{
    ResourceOptions();
    if (!AtBegin())
        Fail(Peek(), "expected BEGIN after STRINGTABLE");
    Next();
    while (BlockGoesOn()) {
        const Token& at = Peek();
        uint32_t id = Number("the string id");
        SkipComma();
        std::string text = Text("the string");
        m_table.AddString(id, m_resourceLanguage, text, at.place);
    }
    Next();
}

// Reads position and size, then the option statements up to BEGIN, and only then creates the
// writer, whose constructor needs the final style and caption. Font, class and menu are set next,
// before the first control is added.
void ScriptParser::Dialog(const ResId& name, bool extended)
{
    const Token& start = Peek();
    SkipOptions();
    short x = static_cast<short>(Number("x"));
    Expect(",", "after x");
    short y = static_cast<short>(Number("y"));
    Expect(",", "after y");
    short cx = static_cast<short>(Number("the width"));
    Expect(",", "after the width");
    short cy = static_cast<short>(Number("the height"));
    DWORD helpId = 0;
    if (SkipComma())
        helpId = Number("the help id");
    // Used when the script has no STYLE statement; a STYLE replaces the whole value and adds
    // nothing to it.
    DWORD style = WS_POPUP | WS_BORDER | WS_SYSMENU;
    DWORD exStyle = 0;
    std::string caption;
    bool hasCaption = false;
    bool hasFont = false;
    WORD points = 0, weight = FW_NORMAL;
    BYTE italic = 0, charSet = DEFAULT_CHARSET;
    std::string face, className;
    ResId menu;
    bool hasMenu = false;
    // The options may come in any order, and the last of a repeated one counts. If the script ends
    // here, the end token itself is read as an option and refused, so the loop cannot run on.
    while (!AtBegin()) {
        const Token& option = Next();
        if (IsWord(option, "STYLE")) {
            style = Number("STYLE");
        } else if (IsWord(option, "EXSTYLE")) {
            exStyle = Number("EXSTYLE");
        } else if (IsWord(option, "CAPTION")) {
            caption = Text("CAPTION");
            hasCaption = true;
        } else if (IsWord(option, "FONT")) {
            hasFont = true;
            points = static_cast<WORD>(Number("the font size"));
            Expect(",", "after the font size");
            face = Text("the font name");
            // Weight, italic flag and character set can be left off from the end: `FONT 8,
            // "Arial"` keeps normal weight, no italics and the default character set.
            if (SkipComma())
                weight = static_cast<WORD>(Number("the font weight"));
            if (SkipComma())
                italic = static_cast<BYTE>(Number("the italic flag"));
            if (SkipComma())
                charSet = static_cast<BYTE>(Number("the character set"));
        } else if (IsWord(option, "CLASS")) {
            className = Text("CLASS");
        } else if (IsWord(option, "MENU")) {
            menu = Id("MENU");
            hasMenu = true;
        } else if (IsWord(option, "LANGUAGE")) {
            m_resourceLanguage = Language();
        } else if (IsWord(option, "CHARACTERISTICS") || IsWord(option, "VERSION")) {
            Number("the option");
        } else {
            Fail(option, "unknown dialog statement '" + option.text + "'");
        }
    }
    Next();
    // Done after the loop, so a caption brings WS_CAPTION whether it stands before or after STYLE.
    if (hasCaption)
        style |= WS_CAPTION;
    lum::DialogTemplateWriter writer(style, exStyle, x, y, cx, cy, caption.c_str());
    writer.SetHelpId(helpId);
    if (hasFont)
        writer.SetFont(points, face.c_str(), weight, italic, charSet);
    if (!className.empty())
        writer.SetClass(className.c_str());
    if (hasMenu) {
        if (menu.isNumber)
            writer.SetMenu(static_cast<WORD>(menu.number));
        else
            writer.SetMenu(menu.text.c_str());
    }
    while (BlockGoesOn()) {
        const Token& keyword = Next();
        if (keyword.kind != Token::Ident)
            Fail(keyword, "expected a control statement, not '" + keyword.text + "'");
        Control(writer, keyword);
    }
    Next();
    (void)extended;
    const auto& bytes = writer.Bytes();
    m_table.Add(ResId::Number(kDialog), name, m_resourceLanguage, std::vector<uint8_t>(bytes.begin(), bytes.end()),
                start.place);
}

// Reads the rest of one control statement and adds the control to the dialog. CONTROL spells out
// class and style ahead of the position; the shorthand words take both from the table and allow a
// further style after the size. Both may end with an extended style and a help id.
void ScriptParser::Control(lum::DialogTemplateWriter& dialog, const Token& keyword)
{
    struct Shorthand {
        const char* keyword;
        const char* className;
        DWORD style;
        bool hasText;
    };
    // A false hasText means that the statement begins with the id, as in `EDITTEXT 100, 5, 5, 60,
    // 12`.
    static const Shorthand kShorthands[] = {
        { "LTEXT", "Static", SS_LEFT | WS_GROUP, true },
        { "CTEXT", "Static", SS_CENTER | WS_GROUP, true },
        { "RTEXT", "Static", SS_RIGHT | WS_GROUP, true },
        { "PUSHBUTTON", "Button", BS_PUSHBUTTON | WS_TABSTOP, true },
        { "DEFPUSHBUTTON", "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, true },
        { "CHECKBOX", "Button", BS_CHECKBOX | WS_TABSTOP, true },
        { "AUTOCHECKBOX", "Button", BS_AUTOCHECKBOX | WS_TABSTOP, true },
        { "RADIOBUTTON", "Button", BS_RADIOBUTTON, true },
        { "AUTORADIOBUTTON", "Button", BS_AUTORADIOBUTTON, true },
        { "GROUPBOX", "Button", BS_GROUPBOX, true },
        { "EDITTEXT", "Edit", ES_LEFT | WS_BORDER | WS_TABSTOP, false },
        { "COMBOBOX", "ComboBox", CBS_SIMPLE | WS_TABSTOP, false },
        { "LISTBOX", "ListBox", LBS_NOTIFY | WS_BORDER, false },
        { "SCROLLBAR", "ScrollBar", SBS_HORZ, false },
        { "ICON", "Static", SS_ICON, true },
    };
    const DWORD always = WS_CHILD | WS_VISIBLE;
    // The text of a control: a quoted text, or a number naming a resource (icons).
    auto readText = [&](std::string& text, int& ordinal) {
        // MacroString has already filled `text` if the word is a text macro, so only a quoted
        // token still needs copying.
        if (Peek().kind == Token::String || (Peek().kind == Token::Ident && m_expr.MacroString(Peek().text, text))) {
            if (Peek().kind == Token::String)
                text = Peek().text;
            Next();
            return;
        }
        if (Peek().kind == Token::Ident && !m_expr.IsMacro(Peek().text)) {
            text = Next().text; // an icon named by text
            return;
        }
        ordinal = static_cast<int>(Number("the control's text"));
    };
    std::string text;
    // Stays -1 unless the text was given as a number, which is how the code below tells the two
    // apart.
    int ordinal = -1;
    if (IsWord(keyword, "CONTROL")) {
        readText(text, ordinal);
        Expect(",", "after the control's text");
        DWORD id = Number("the control id");
        Expect(",", "after the control id");
        std::string className;
        const Token& cls = Peek();
        if (cls.kind == Token::String || (cls.kind == Token::Ident && m_expr.MacroString(cls.text, className))) {
            if (cls.kind == Token::String)
                className = cls.text;
            Next();
        } else if (cls.kind == Token::Ident) {
            // A bare word must be one of these classes. Another class has to be quoted or named by
            // a text macro.
            static const char* const kClasses[] = { "Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox" };
            for (const char* known : kClasses)
                if (IsWord(cls, known))
                    className = known;
            if (className.empty())
                Fail(cls, "unknown control class " + cls.text);
            Next();
        } else {
            Fail(cls, "expected the control's class");
        }
        Expect(",", "after the control's class");
        DWORD style = static_cast<DWORD>(m_expr.Read(m_tokens, m_pos, always));
        Expect(",", "after the control's style");
        short x = static_cast<short>(Number("x"));
        Expect(",", "after x");
        short y = static_cast<short>(Number("y"));
        Expect(",", "after y");
        short w = static_cast<short>(Number("the width"));
        Expect(",", "after the width");
        short h = static_cast<short>(Number("the height"));
        DWORD exStyle = SkipComma() ? Number("the extended style") : 0;
        DWORD helpId = SkipComma() ? Number("the help id") : 0;
        dialog.AddItem(id, className.c_str(), text.c_str(), style, x, y, w, h, exStyle, helpId);
        // The call names no item, so it has to come straight after the AddItem it belongs to.
        if (ordinal >= 0)
            dialog.SetItemTextOrdinal(static_cast<WORD>(ordinal));
        return;
    }
    for (const Shorthand& s : kShorthands) {
        if (!IsWord(keyword, s.keyword))
            continue;
        if (s.hasText) {
            readText(text, ordinal);
            Expect(",", "after the control's text");
        }
        DWORD id = Number("the control id");
        Expect(",", "after the control id");
        short x = static_cast<short>(Number("x"));
        Expect(",", "after x");
        short y = static_cast<short>(Number("y"));
        short w = 0, h = 0;
        const bool icon = IsWord(keyword, "ICON");
        // An icon may leave out its size, which is then 0 by 0. A comma after y is read as leading
        // to the width, so an icon's style can be given only together with a size.
        if (!icon || IsPunct(Peek(), ",")) {
            Expect(",", "after y");
            w = static_cast<short>(Number("the width"));
            Expect(",", "after the width");
            h = static_cast<short>(Number("the height"));
        }
        DWORD style = always | s.style;
        // A combo box's kind is one of three values in its two lowest bits,
        // not flags: the simple kind is the default only when the script
        // names none, or a drop-down (2) would become a drop-down list (3).
        const bool combo = IsWord(keyword, "COMBOBOX");
        if (combo)
            style &= ~DWORD(3);
        if (SkipComma())
            style = static_cast<DWORD>(m_expr.Read(m_tokens, m_pos, style));
        // Covers both a script without a style and one whose style leaves the two kind bits at 0.
        // A drop-down has 2 there and is left alone.
        if (combo && (style & 3) == 0)
            style |= CBS_SIMPLE;
        DWORD exStyle = SkipComma() ? Number("the extended style") : 0;
        DWORD helpId = SkipComma() ? Number("the help id") : 0;
        dialog.AddItem(id, s.className, text.c_str(), style, x, y, w, h, exStyle, helpId);
        if (ordinal >= 0)
            dialog.SetItemTextOrdinal(static_cast<WORD>(ordinal));
        return;
    }
    Fail(keyword, "unknown control statement '" + keyword.text + "'");
}

void ScriptParser::Menu(const ResId& name, bool extended)
{
    const Token& start = Peek();
    ResourceOptions();
    Bytes header;
    // The extended header is a version of 1, the distance from the end of the second word to the
    // first item, and the menu's help id. The 4 is the size of that help id, written here as 0.
    if (extended) {
        header.U16(1);
        header.U16(4);
        header.U32(0);
    } else {
        header.U16(0);
        header.U16(0);
    }
    ExpectBegin("for the menu's items");
    // Items are built apart from the header. Its size is 4 or 8 bytes, so the 4-byte alignment
    // MenuExItems works out within `items` still holds when the header is put in front.
    std::vector<uint8_t> items;
    if (extended)
        MenuExItems(items, 0);
    else
        MenuItems(items, 0);
    header.data.insert(header.data.end(), items.begin(), items.end());
    m_table.Add(ResId::Number(kMenu), name, m_resourceLanguage, std::move(header.data), start.place);
}

// Gives the flag for one option word; `what` only words the message. A word that is not in the
// table throws, so a caller cannot get a flag of 0 by mistake.
uint16_t ScriptParser::MenuOption(const Token& option, const char* what) const
{
    static const std::pair<const char*, uint16_t> kOptions[] = { { "CHECKED", MF_CHECKED }, { "GRAYED", MF_GRAYED },
        { "INACTIVE", MF_DISABLED }, { "MENUBARBREAK", MF_MENUBARBREAK }, { "MENUBREAK", MF_MENUBREAK },
        { "HELP", MF_HELP } };
    for (const auto& [word, flag] : kOptions)
        if (IsWord(option, word))
            return flag;
    Fail(option, std::string("unknown ") + what + " option '" + option.text + "'");
}

// Classic items: WORD flags, WORD id (not for popups), UTF-16 text; MF_END on
// the last item of each level.
void ScriptParser::MenuItems(std::vector<uint8_t>& out, int depth)
{
    // Each popup adds a level of recursion, so the limit keeps a script from using up the call
    // stack.
    if (depth > 16)
        Fail(Peek(), "menus nested too deeply");
    // Where this level's items begin in `out`. Offsets are kept and not pointers, because the
    // vector may move as it grows.
    std::vector<size_t> starts;
    while (BlockGoesOn()) {
        const Token& keyword = Next();
        Bytes item;
        if (IsWord(keyword, "MENUITEM")) {
            if (IsWord(Peek(), "SEPARATOR")) {
                Next();
                // A separator is an item with flags 0, id 0 and an empty text, hence three zero
                // words.
                item.U16(0);
                item.U16(0);
                item.U16(0);
            } else {
                std::string text = Text("the menu item");
                Expect(",", "after the menu item's text");
                uint32_t id = Number("the command id");
                uint16_t flags = 0;
                // Options may follow one another without a comma, so the word after an item may
                // already be the next statement. The break leaves that word unread for the outer
                // loop.
                while (SkipComma() || Peek().kind == Token::Ident) {
                    if (IsWord(Peek(), "MENUITEM") || IsWord(Peek(), "POPUP") || IsWord(Peek(), "END"))
                        break;
                    flags |= MenuOption(Next(), "menu item");
                }
                item.U16(flags);
                item.U16(static_cast<uint16_t>(id));
                item.Utf16(text);
            }
            starts.push_back(out.size());
            out.insert(out.end(), item.data.begin(), item.data.end());
        } else if (IsWord(keyword, "POPUP")) {
            std::string text = Text("the popup");
            uint16_t flags = MF_POPUP;
            while (SkipComma())
                flags |= MenuOption(Next(), "popup");
            item.U16(flags);
            item.Utf16(text);
            // Noted before the popup's items are written, so the mark for the last item lands on
            // the popup itself and not on something inside it.
            starts.push_back(out.size());
            out.insert(out.end(), item.data.begin(), item.data.end());
            ExpectBegin("for the popup's items");
            // The popup's items follow its own record directly in the same buffer. This call also
            // reads the popup's END.
            MenuItems(out, depth + 1);
        } else {
            Fail(keyword, "expected MENUITEM or POPUP, not '" + keyword.text + "'");
        }
    }
    const SourcePlace end = Next().place;
    if (starts.empty())
        throw CompileError(end, "a menu needs at least one item");
    // MF_END is 0x80 and so fits into the low byte of the flags, which comes first in
    // little-endian order.
    out[starts.back()] |= MF_END;
}

// Extended items, DWORD aligned: type, state, id, WORD flags (0x01 popup, 0x80
// last), UTF-16 text; a popup adds its help id and its items.
void ScriptParser::MenuExItems(std::vector<uint8_t>& out, int depth)
{
    if (depth > 16)
        Fail(Peek(), "menus nested too deeply");
    // Offset of the flags of this level's latest item, or SIZE_MAX while there is none. Nested
    // levels have their own.
    size_t lastFlags = SIZE_MAX;
    while (BlockGoesOn()) {
        const Token& keyword = Next();
        const bool popup = IsWord(keyword, "POPUP");
        if (!popup && !IsWord(keyword, "MENUITEM"))
            Fail(keyword, "expected MENUITEM or POPUP, not '" + keyword.text + "'");
        std::string text;
        uint32_t id = 0, type = 0, state = 0, helpId = 0;
        if (!popup && IsWord(Peek(), "SEPARATOR")) {
            Next();
            type = MFT_SEPARATOR;
        } else {
            text = Text("the menu item");
            // A field may be left empty between two commas and then keeps 0: `"Open", 5, , 8`
            // gives id 5, type 0 and state 8. The comma that ends an empty field is read by the
            // next test.
            if (SkipComma() && !IsPunct(Peek(), ","))
                id = Number("the command id");
            if (SkipComma() && !IsPunct(Peek(), ","))
                type = Number("the item type");
            if (SkipComma() && !IsPunct(Peek(), ","))
                state = Number("the item state");
            if (popup && SkipComma())
                helpId = Number("the help id");
        }
        Bytes item;
        // Padding follows the item's place in the whole buffer, not its own length: if `out` holds
        // 30 bytes, two zeros come first and the item starts at 32.
        while ((out.size() + item.data.size()) % 4)
            item.U8(0);
        item.U32(type);
        item.U32(state);
        item.U32(id);
        // Taken after the padding and the three 32-bit fields, so it is the exact place of the
        // flags once `item` is appended.
        lastFlags = out.size() + item.data.size();
        item.U16(popup ? 0x01 : 0x00);
        item.Utf16(text);
        // Aligns what comes next, which for a popup is its 32-bit help id.
        while ((out.size() + item.data.size()) % 4)
            item.U8(0);
        if (popup)
            item.U32(helpId);
        out.insert(out.end(), item.data.begin(), item.data.end());
        if (popup) {
            ExpectBegin("for the popup's items");
            MenuExItems(out, depth + 1);
        }
    }
    const SourcePlace end = Next().place;
    if (lastFlags == SIZE_MAX)
        throw CompileError(end, "a menu needs at least one item");
    // Marks the last item of the level; the low byte of the flags comes first, so one byte is
    // enough.
    out[lastFlags] |= 0x80;
}

// Writes 8 bytes per key: flags, key, command id and a zero word. The last entry is found by its
// flag, so no count is stored.
void ScriptParser::Accelerators(const ResId& name)
{
    const Token& start = Peek();
    ResourceOptions();
    ExpectBegin("for the accelerator table");
    Bytes out;
    size_t last = SIZE_MAX;
    while (BlockGoesOn()) {
        const Token& event = Peek();
        std::string text;
        uint32_t key = 0;
        bool isText = false;
        if (event.kind == Token::String) {
            Next();
            text = event.text;
            isText = true;
        } else {
            key = Number("the key");
        }
        Expect(",", "after the key");
        uint32_t id = Number("the command id");
        uint16_t flags = 0;
        bool virtKey = false;
        while (SkipComma()) {
            const Token& option = Next();
            if (IsWord(option, "VIRTKEY")) { flags |= FVIRTKEY; virtKey = true; }
            else if (IsWord(option, "ASCII")) virtKey = false;
            else if (IsWord(option, "NOINVERT")) flags |= FNOINVERT;
            else if (IsWord(option, "SHIFT")) flags |= FSHIFT;
            else if (IsWord(option, "CONTROL")) flags |= FCONTROL;
            else if (IsWord(option, "ALT")) flags |= FALT;
            else Fail(option, "unknown accelerator option '" + option.text + "'");
        }
        // The text is turned into a key only now, because an option read after it, VIRTKEY,
        // changes what it means.
        if (isText) {
            std::u16string units = ToUtf16(text);
            if (units.size() == 2 && units[0] == u'^') {
                // "^X" is the control character Ctrl+X types.
                char16_t c = units[1];
                if (c >= u'a' && c <= u'z')
                    c = static_cast<char16_t>(c - u'a' + u'A');
                if (c < u'@' || c > u'_' || virtKey)
                    Fail(event, "\"" + text + "\" is no control character");
                // The character is its distance from '@': "^C" gives 0x43 - 0x40 = 3, and "^c" the
                // same after the change to upper case.
                key = static_cast<uint32_t>(c - u'@');
            } else if (units.size() == 1) {
                key = units[0];
                // The virtual key codes of letters are those of the capitals, so "a" with VIRTKEY
                // becomes 65; without it the key stays 97.
                if (virtKey && key >= 'a' && key <= 'z')
                    key = key - 'a' + 'A';
            } else {
                Fail(event, "an accelerator's text must be one character or \"^X\"");
            }
        } else if (!virtKey && (flags & (FSHIFT | FCONTROL | FALT))) {
            Fail(event, "SHIFT, CONTROL and ALT need VIRTKEY");
        }
        if (key > 0xFFFF)
            Fail(event, "key " + std::to_string(key) + " is above 65535");
        last = out.data.size();
        out.U16(flags);
        out.U16(static_cast<uint16_t>(key));
        out.U16(static_cast<uint16_t>(id));
        out.U16(0);
    }
    Next();
    // An empty table is allowed, unlike an empty menu, and then there is no entry to mark as the
    // last.
    if (last != SIZE_MAX)
        out.data[last] |= 0x80;
    m_table.Add(ResId::Number(kAccelerator), name, m_resourceLanguage, std::move(out.data), start.place);
}

// Checks only that the file starts with "BM" and has at least 12 bytes after its file header; the
// picture itself is stored unread.
void ScriptParser::Bitmap(const ResId& name)
{
    SkipOptions();
    const Token& file = Peek();
    Text("the bitmap file");
    std::vector<uint8_t> bytes = ReadFile(file);
    // A bitmap resource is the file without its 14-byte file header.
    if (bytes.size() < 14 + 12 || bytes[0] != 'B' || bytes[1] != 'M')
        Fail(file, file.text + " is not a BMP file");
    bytes.erase(bytes.begin(), bytes.begin() + 14);
    m_table.Add(ResId::Number(kBitmap), name, m_resourceLanguage, std::move(bytes), file.place);
}

void ScriptParser::IconOrCursor(const ResId& name, bool cursor)
{
    SkipOptions();
    const Token& file = Peek();
    Text(cursor ? "the cursor file" : "the icon file");
    std::vector<uint8_t> bytes = ReadFile(file);
    // The whole .ico/.cur file is kept: its directory and every image in it.
    uint16_t kind = bytes.size() >= 6 ? static_cast<uint16_t>(bytes[2] | (bytes[3] << 8)) : 0;
    uint16_t count = bytes.size() >= 6 ? static_cast<uint16_t>(bytes[4] | (bytes[5] << 8)) : 0;
    if (bytes.size() < 6 || bytes[0] || bytes[1] || kind != (cursor ? 2 : 1) || count == 0
        || bytes.size() < 6 + 16u * count)
        Fail(file, file.text + (cursor ? " is not a cursor file" : " is not an icon file"));
    // The size test above ensures that all directory entries can be read: three images need at
    // least 6 + 3 * 16 = 54 bytes.
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* e = &bytes[6 + 16u * i];
        // The top byte is cast before the shift, as it would otherwise be an int and a value from
        // 128 up would reach the sign bit.
        uint32_t size = e[8] | (e[9] << 8) | (e[10] << 16) | (static_cast<uint32_t>(e[11]) << 24);
        uint32_t offset = e[12] | (e[13] << 8) | (e[14] << 16) | (static_cast<uint32_t>(e[15]) << 24);
        // Subtracting avoids a sum that could wrap around in 32 bits: offset 16 and size
        // 0xFFFFFFF8 would add up to 8 and seem to fit.
        if (offset > bytes.size() || size > bytes.size() - offset)
            Fail(file, file.text + ": image " + std::to_string(i) + " reaches past the end of the file");
    }
    m_table.Add(ResId::Number(cursor ? kGroupCursor : kGroupIcon), name, m_resourceLanguage, std::move(bytes),
                file.place);
}

// Serves RCDATA, HTML and the types given by number or in quotes. The data is either a file taken
// byte for byte or a block of texts and numbers written one after another without padding.
void ScriptParser::RawData(const ResId& type, const ResId& name)
{
    ResourceOptions();
    const Token& start = Peek();
    if (start.kind == Token::String) {
        Next();
        m_table.Add(type, name, m_resourceLanguage, ReadFile(start), start.place);
        return;
    }
    ExpectBegin("or a file name for the data");
    Bytes out;
    while (BlockGoesOn()) {
        const Token& t = Peek();
        if (t.kind == Token::String) {
            Next();
            // A wide text goes out as UTF-16, another as the bytes it holds. No zero is added, so
            // a script that needs one has to write it.
            if (t.wide)
                for (char16_t c : ToUtf16(t.text))
                    out.U16(c);
            else
                out.data.insert(out.data.end(), t.text.begin(), t.text.end());
        } else {
            // The first token of an expression settles its width, 32 bits if it is marked wide and
            // 16 if not: `1, 2` gives the bytes 01 00 02 00.
            bool wide = t.wide;
            uint32_t v = Number("the data");
            if (wide)
                out.U32(v);
            else
                out.U16(static_cast<uint16_t>(v));
        }
        SkipComma();
    }
    Next();
    m_table.Add(type, name, m_resourceLanguage, std::move(out.data), start.place);
}

// Fills the fixed numbers first, then reads the nested blocks into a tree of VersionNode and
// writes the tree only when it is complete.
void ScriptParser::VersionInfo(const ResId& name)
{
    const Token& start = Peek();
    // Values without a statement in the script stay 0; the last two have no statement here at all.
    uint32_t fixed[13] = { 0xFEEF04BD, 0x00010000 };
    // Packs up to four 16-bit parts into two values, the earlier part in the upper half: `1,2,3,4`
    // gives 0x00010002 and 0x00030004. Reading stops where no comma follows, so `5` alone counts
    // as 5,0,0,0.
    auto version = [&](int at) {
        uint32_t part[4] = {};
        for (int i = 0; i < 4; ++i) {
            part[i] = Number("a version part") & 0xFFFF;
            if (i < 3 && !SkipComma())
                break;
        }
        fixed[at] = (part[0] << 16) | part[1];
        fixed[at + 1] = (part[2] << 16) | part[3];
    };
    while (!AtBegin()) {
        const Token& option = Next();
        if (IsWord(option, "FILEVERSION")) version(2);
        else if (IsWord(option, "PRODUCTVERSION")) version(4);
        else if (IsWord(option, "FILEFLAGSMASK")) fixed[6] = Number("FILEFLAGSMASK");
        else if (IsWord(option, "FILEFLAGS")) fixed[7] = Number("FILEFLAGS");
        else if (IsWord(option, "FILEOS")) fixed[8] = Number("FILEOS");
        else if (IsWord(option, "FILETYPE")) fixed[9] = Number("FILETYPE");
        else if (IsWord(option, "FILESUBTYPE")) fixed[10] = Number("FILESUBTYPE");
        else Fail(option, "unknown version statement '" + option.text + "'");
    }
    Next();
    VersionNode root;
    root.key = "VS_VERSION_INFO";
    root.text = false;
    Bytes value;
    for (uint32_t v : fixed)
        value.U32(v);
    root.value = value.data;
    // Counted in bytes, since the root's value is binary: 13 * 4 = 52.
    root.valueLength = static_cast<uint16_t>(value.data.size());

    // A std::function and not a plain lambda, because it calls itself for a nested BLOCK. It
    // expects BEGIN to have been read and reads the matching END itself, at the root as well.
    std::function<void(std::vector<VersionNode>&, int)> block = [&](std::vector<VersionNode>& into, int depth) {
        if (depth > 8)
            Fail(Peek(), "version blocks nested too deeply");
        while (BlockGoesOn()) {
            const Token& keyword = Next();
            VersionNode node;
            if (IsWord(keyword, "BLOCK")) {
                node.key = Text("the block name");
                ExpectBegin("for the block");
                block(node.children, depth + 1);
            } else if (IsWord(keyword, "VALUE")) {
                node.key = Text("the value name");
                Bytes data;
                bool text = false;
                size_t units = 0;
                // Several texts in one VALUE are joined without a gap, and a single zero ends
                // them: `"a", "b"` is stored as "ab" and its zero.
                while (SkipComma()) {
                    const Token& t = Peek();
                    if (t.kind == Token::String) {
                        Next();
                        text = true;
                        for (char16_t c : ToUtf16(t.text)) {
                            data.U16(c);
                            ++units;
                        }
                    } else {
                        bool wide = t.wide;
                        uint32_t v = Number("the value");
                        if (wide)
                            data.U32(v);
                        else
                            data.U16(static_cast<uint16_t>(v));
                    }
                }
                if (text) {
                    data.U16(0);
                    // The length of a text counts UTF-16 units with the closing zero, so "1.0"
                    // gives 4, though it takes 8 bytes.
                    node.valueLength = static_cast<uint16_t>(units + 1);
                } else {
                    // Without a text the length is in bytes: two plain numbers give 4.
                    node.valueLength = static_cast<uint16_t>(data.data.size());
                }
                node.text = text;
                node.value = data.data;
            } else {
                Fail(keyword, "expected BLOCK or VALUE, not '" + keyword.text + "'");
            }
            into.push_back(std::move(node));
        }
        Next();
    };
    // Called after the root's own value is set; the root takes the outermost blocks as its
    // children.
    block(root.children, 0);
    Bytes out;
    WriteVersionNode(out, root);
    m_table.Add(ResId::Number(kVersion), name, m_resourceLanguage, std::move(out.data), start.place);
}

} // namespace rc
