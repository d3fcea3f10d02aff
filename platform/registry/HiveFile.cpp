/*
 * Turns a tree of registry keys into the JSON text of a hive file and back. SerializeHive writes a
 * short header and lets Writer append the text key by key, recursing into the subkeys; ParseHive
 * has Qt parse the bytes, checks the header and lets Parser rebuild the tree from the JSON
 * objects. Both directions share the format name, the version and the table of type names, so a
 * change to one side needs its counterpart on the other. Value data takes a readable form only
 * when that form can give back the exact bytes, and hexadecimal otherwise. Parsing is strict: one
 * malformed or unknown entry fails the whole file.
 */
#include "registry/HiveFile.h"

#include "registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cmath>
#include <cstring>

namespace lum::registry {
namespace {

constexpr const char* kFormat = "lumarchive-registry";
// ParseHive accepts this number alone; a higher one is also reported to its caller as newer.
constexpr int kVersion = 1;

struct TypeName {
    DWORD type;
    const char* name;
};
// Read in both directions. A type missing here is written as its plain number, which the parser
// accepts for any type, so adding a row keeps old files readable while removing one makes files
// that use the name fail.
constexpr TypeName kTypeNames[] = {
    { REG_NONE, "REG_NONE" },       { REG_SZ, "REG_SZ" },
    { REG_EXPAND_SZ, "REG_EXPAND_SZ" }, { REG_BINARY, "REG_BINARY" },
    { REG_DWORD, "REG_DWORD" },     { REG_DWORD_BIG_ENDIAN, "REG_DWORD_BIG_ENDIAN" },
    { REG_LINK, "REG_LINK" },       { REG_MULTI_SZ, "REG_MULTI_SZ" },
    { REG_QWORD, "REG_QWORD" },
};


// The size is passed along so that zeros inside the text survive; the parser's checks for them
// depend on it.
std::string ToStd(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

// An odd count or a foreign character is refused here, because QByteArray::fromHex skips what it
// cannot read instead of failing. "0aFF" gives the bytes 0a ff, "0aF" fails, and an empty text
// succeeds with no bytes, so a caller that needs some must check for that.
bool FromHex(const QString& text, std::vector<BYTE>& out)
{
    if (text.size() % 2 != 0)
        return false;
    for (QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    out.assign(bytes.begin(), bytes.end());
    return true;
}

// The text of data that is UTF-8 without zeros, followed by exactly one zero.
bool AsTerminatedText(const BYTE* data, size_t size, std::string_view& text)
{
    // The size is tested first, as an empty buffer has no last byte to look at.
    if (size == 0 || data[size - 1] != 0)
        return false;
    text = std::string_view(reinterpret_cast<const char*>(data), size - 1);
    // A zero further in, as in "a\0b\0", sends the data to hexadecimal, since the parser refuses a
    // zero in string data. A lone zero passes as the empty text.
    return std::memchr(text.data(), 0, text.size()) == nullptr && IsValidUtf8(text);
}

// The strings of data that reads s1 \0 s2 \0 ... \0 with every string non-empty
// UTF-8; the empty list is a single zero.
bool AsStringList(const BYTE* data, size_t size, std::vector<std::string_view>& strings)
{
    if (size == 0 || data[size - 1] != 0)
        return false;
    size_t start = 0;
    while (start < size - 1) {
        // The last byte is known to be zero and start lies before it, so memchr finds an end and
        // the result needs no null check.
        const auto* end = static_cast<const BYTE*>(std::memchr(data + start, 0, size - start));
        const size_t length = static_cast<size_t>(end - (data + start));
        const std::string_view piece(reinterpret_cast<const char*>(data + start), length);
        // An empty string inside the list is refused because the parser does not accept an empty
        // entry either.
        if (length == 0 || !IsValidUtf8(piece))
            return false;
        // The pieces point into data and are valid only as long as it is left unchanged.
        strings.push_back(piece);
        start += length + 1;
    }
    // Tells whether the closing zero of the list is there. For "a\0b\0\0", of size 5, start goes
    // 0, 2, 4 and ends on the last byte; for "a\0", of size 2, it jumps to 2, past the last byte
    // at 1, and the data is kept in hexadecimal.
    return start == size - 1;
}

// The writer builds the text directly: Qt's document builder copies the
// whole document for every entry, which made each change of a large hive slow.
class Writer {
public:
    std::string out;

    // Appends one object and, through recursion, everything below it. Empty parts are left out,
    // and the parser reads a missing field as empty, so a root with nothing in it becomes "{}".
    void Key(const HiveKey& key, int depth)
    {
        Open('{', depth);
        // Handed by reference to each field writer: it decides whether a comma comes before the
        // field, and at the end tells Close whether the object stayed empty.
        bool first = true;
        Name(key.name, depth + 1, first);
        if (!key.keyClass.empty()) {
            // A class is whatever bytes the caller gave: kept in hexadecimal
            // when they are not UTF-8, as names are.
            if (IsValidUtf8(key.keyClass)) {
                Field("class", depth + 1, first);
                String(key.keyClass);
            } else {
                Field("classHex", depth + 1, first);
                Hex(reinterpret_cast<const BYTE*>(key.keyClass.data()), key.keyClass.size());
            }
        }
        const std::vector<HiveValue>& values = key.Values();
        if (!values.empty()) {
            Field("values", depth + 1, first);
            out += "[\n";
            for (size_t i = 0; i < values.size(); ++i) {
                Value(values[i], depth + 2);
                out += i + 1 < values.size() ? ",\n" : "\n";
            }
            Indent(depth + 1);
            out += ']';
        }
        if (!key.children.empty()) {
            Field("keys", depth + 1, first);
            out += "[\n";
            size_t i = 0;
            // The folded name is not written; the parser works it out again from the child's own
            // name.
            for (const auto& [folded, child] : key.children) {
                Key(*child, depth + 2);
                out += ++i < key.children.size() ? ",\n" : "\n";
            }
            Indent(depth + 1);
            out += ']';
        }
        Close('}', depth, first);
    }

    // The name goes out unescaped, so it must be a literal that needs no escaping.
    void Field(const char* name, int depth, bool& first)
    {
        out += first ? "\n" : ",\n";
        first = false;
        Indent(depth);
        out += '"';
        out += name;
        out += "\": ";
    }

    // Bytes from 0x80 up are copied as they stand, so the text must already be valid UTF-8;
    // callers check that and use Hex for the rest.
    void String(std::string_view text)
    {
        static const char* const kHex = "0123456789abcdef";
        out += '"';
        for (char ch : text) {
            // Where char is signed, a byte such as 0xC3 would be negative and pass for a control
            // character in the test below.
            const auto c = static_cast<unsigned char>(ch);
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += ch;
                }
            }
        }
        out += '"';
    }

private:
    void Indent(int depth) { out.append(static_cast<size_t>(depth) * 4, ' '); }

    void Open(char bracket, int depth)
    {
        Indent(depth);
        out += bracket;
    }

    // An empty object is closed on the line it was opened on.
    void Close(char bracket, int depth, bool empty)
    {
        if (!empty) {
            out += '\n';
            Indent(depth);
        }
        out += bracket;
    }

    // An empty name writes no field at all: the parser takes a missing name as empty but refuses a
    // name field with nothing in it.
    void Name(const std::string& name, int depth, bool& first)
    {
        if (name.empty())
            return;
        if (IsValidUtf8(name)) {
            Field("name", depth, first);
            String(name);
        } else {
            Field("nameHex", depth, first);
            Hex(reinterpret_cast<const BYTE*>(name.data()), name.size());
        }
    }

    void Hex(const BYTE* data, size_t size)
    {
        static const char* const kHex = "0123456789abcdef";
        out += '"';
        for (size_t i = 0; i < size; ++i) {
            out += kHex[data[i] >> 4];
            out += kHex[data[i] & 15];
        }
        out += '"';
    }

    // The type is written before the data and is never left out, so the object has at least one
    // field and Close is told it is not empty.
    void Value(const HiveValue& value, int depth)
    {
        Open('{', depth);
        bool first = true;
        Name(value.name, depth + 1, first);
        Field("type", depth + 1, first);
        const char* typeName = nullptr;
        for (const TypeName& t : kTypeNames)
            if (t.type == value.type)
                typeName = t.name;
        if (typeName) {
            out += '"';
            out += typeName;
            out += '"';
        } else {
            out += std::to_string(value.type);
        }
        Data(value, depth + 1, first);
        Close('}', depth, false);
    }

    // Writes exactly one data field, which the parser insists on. Each readable form is tried only
    // for its own types and only when the bytes fit it; a REG_SZ without its final zero, for
    // example, falls through to hexadecimal.
    void Data(const HiveValue& value, int depth, bool& first)
    {
        const BYTE* data = value.data.data();
        const size_t size = value.data.size();
        std::string_view text;
        if ((value.type == REG_SZ || value.type == REG_EXPAND_SZ) && AsTerminatedText(data, size, text)) {
            Field("string", depth, first);
            String(text);
            return;
        }
        // A REG_DWORD of any other size keeps its odd length by going to hexadecimal. The four
        // bytes are read in the machine's own order, and the parser stores them the same way.
        if (value.type == REG_DWORD && size == 4) {
            DWORD number;
            std::memcpy(&number, data, 4);
            Field("dword", depth, first);
            out += std::to_string(number);
            return;
        }
        std::vector<std::string_view> strings;
        if (value.type == REG_MULTI_SZ && AsStringList(data, size, strings)) {
            Field("strings", depth, first);
            // The list held as a single zero; the parser turns "[]" back into that one byte.
            if (strings.empty()) {
                out += "[]";
                return;
            }
            out += "[\n";
            for (size_t i = 0; i < strings.size(); ++i) {
                Indent(depth + 1);
                String(strings[i]);
                out += i + 1 < strings.size() ? ",\n" : "\n";
            }
            Indent(depth);
            out += ']';
            return;
        }
        // Takes whatever is left, including data of no bytes, which is written as an empty text.
        Field("hex", depth, first);
        Hex(data, size);
    }
};

class Parser {
public:
    // Holds the first failure: each caller returns as soon as a step fails, so no later reason
    // replaces it.
    std::string error;

    // Fills key from json and recurses for the subkeys. On failure key is left partly filled, and
    // ParseHive discards the whole tree.
    bool Key(const QJsonValue& json, HiveKey& key, bool isRoot)
    {
        if (!json.isObject())
            return Fail("a key is not an object");
        const QJsonObject object = json.toObject();
        // An unknown field is an error rather than passed over, since the tree has no place for it
        // and it would vanish when the file is next written from the tree.
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString field = it.key();
            if (field != u"name" && field != u"nameHex" && field != u"class" && field != u"classHex" && field != u"values"
                && field != u"keys")
                return Fail("unknown field \"" + ToStd(field) + "\" in a key");
        }
        if (!Name(object, key.name))
            return false;
        // Only the root may go without a name.
        if (!isRoot && key.name.empty())
            return Fail("a key has no name");
        // A backslash separates the keys of a registry path, so it cannot be part of one key's
        // name. Value names are not held to this.
        if (key.name.find('\\') != std::string::npos)
            return Fail("a key name contains a backslash");
        if (object.contains(u"class") && object.contains(u"classHex"))
            return Fail("a key has two classes");
        if (object.contains(u"class")) {
            if (!object.value(u"class").isString())
                return Fail("a key class is not text");
            key.keyClass = ToStd(object.value(u"class").toString());
        } else if (object.contains(u"classHex")) {
            std::vector<BYTE> bytes;
            if (!object.value(u"classHex").isString() || !FromHex(object.value(u"classHex").toString(), bytes))
                return Fail("a hexadecimal key class is malformed");
            key.keyClass.assign(bytes.begin(), bytes.end());
        }
        if (object.contains(u"values")) {
            if (!object.value(u"values").isArray())
                return Fail("the values of a key are not a list");
            for (const QJsonValue& v : object.value(u"values").toArray()) {
                HiveValue value;
                if (!Value(v, value))
                    return false;
                // Looked up before adding, so a repeated name fails the file instead of one entry
                // silently winning.
                if (key.FindValue(value.name))
                    return Fail("a value is listed twice in key \"" + key.name + "\"");
                key.AddValue(std::move(value));
            }
        }
        if (object.contains(u"keys")) {
            if (!object.value(u"keys").isArray())
                return Fail("the subkeys of a key are not a list");
            for (const QJsonValue& k : object.value(u"keys").toArray()) {
                auto child = std::make_unique<HiveKey>();
                if (!Key(k, *child, false))
                    return false;
                // Siblings are compared by folded name, so two spellings that fold alike count as
                // the same key. The name is folded before the child is moved into the map.
                std::string folded = FoldName(child->name);
                if (key.children.count(folded))
                    return Fail("a key is listed twice under \"" + key.name + "\"");
                key.children.emplace(std::move(folded), std::move(child));
            }
        }
        return true;
    }

private:
    bool Fail(std::string reason)
    {
        error = std::move(reason);
        return false;
    }

    // Succeeds with the name left empty when neither field is present; the caller decides whether
    // that is allowed. A field that is present must not be empty, which leaves one way to write an
    // unnamed entry.
    bool Name(const QJsonObject& object, std::string& name)
    {
        if (object.contains(u"name") && object.contains(u"nameHex"))
            return Fail("an entry has two names");
        if (object.contains(u"name")) {
            if (!object.value(u"name").isString())
                return Fail("a name is not text");
            name = ToStd(object.value(u"name").toString());
            if (name.empty())
                return Fail("a name is empty");
        } else if (object.contains(u"nameHex")) {
            std::vector<BYTE> bytes;
            if (!object.value(u"nameHex").isString() || !FromHex(object.value(u"nameHex").toString(), bytes) || bytes.empty())
                return Fail("a hexadecimal name is malformed");
            name.assign(bytes.begin(), bytes.end());
        }
        if (name.find('\0') != std::string::npos)
            return Fail("a name contains a zero");
        return true;
    }

    bool Value(const QJsonValue& json, HiveValue& value)
    {
        if (!json.isObject())
            return Fail("a value is not an object");
        const QJsonObject object = json.toObject();
        // Counted so that two data fields cannot contradict each other; exactly one also means
        // that the last branch below can only be "hex".
        int dataFields = 0;
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString field = it.key();
            if (field == u"string" || field == u"strings" || field == u"dword" || field == u"hex")
                ++dataFields;
            else if (field != u"name" && field != u"nameHex" && field != u"type")
                return Fail("unknown field \"" + ToStd(field) + "\" in a value");
        }
        if (!Name(object, value.name))
            return false;
        const QJsonValue type = object.value(u"type");
        if (type.isString()) {
            bool known = false;
            for (const TypeName& t : kTypeNames) {
                if (type.toString() == QLatin1String(t.name)) {
                    value.type = t.type;
                    known = true;
                }
            }
            // A missing type is not a string either and ends up in Number, which refuses it.
            if (!known)
                return Fail("unknown value type \"" + ToStd(type.toString()) + "\"");
        } else if (!Number(type, value.type)) {
            return Fail("a value has no valid type");
        }
        if (dataFields != 1)
            return Fail("a value must have exactly one data field");

        // The readable fields are tied to their types, while "hex" is accepted for any type.
        if (object.contains(u"string")) {
            if (value.type != REG_SZ && value.type != REG_EXPAND_SZ)
                return Fail("text data for a value that is not a string");
            if (!object.value(u"string").isString())
                return Fail("string data is not text");
            const std::string text = ToStd(object.value(u"string").toString());
            if (text.find('\0') != std::string::npos)
                return Fail("string data contains a zero");
            value.data.assign(text.begin(), text.end());
            // Puts back the zero the writer cut off: "ab" becomes 61 62 00.
            value.data.push_back(0);
        } else if (object.contains(u"strings")) {
            if (value.type != REG_MULTI_SZ || !object.value(u"strings").isArray())
                return Fail("malformed multi-string data");
            for (const QJsonValue& piece : object.value(u"strings").toArray()) {
                if (!piece.isString())
                    return Fail("a multi-string entry is not text");
                const std::string text = ToStd(piece.toString());
                if (text.empty() || text.find('\0') != std::string::npos)
                    return Fail("a multi-string entry is empty or contains a zero");
                value.data.insert(value.data.end(), text.begin(), text.end());
                value.data.push_back(0);
            }
            // The zero that ends the list: ["a", "b"] gives 61 00 62 00 00, and an empty list
            // gives a single 00, as AsStringList expects.
            value.data.push_back(0);
        } else if (object.contains(u"dword")) {
            DWORD number;
            if (value.type != REG_DWORD || !Number(object.value(u"dword"), number))
                return Fail("malformed number data");
            value.data.resize(4);
            std::memcpy(value.data.data(), &number, 4);
        } else {
            if (!object.value(u"hex").isString() || !FromHex(object.value(u"hex").toString(), value.data))
                return Fail("malformed hexadecimal data");
        }
        return true;
    }

    // Takes a whole number from 0 to 4294967295 and leaves out alone otherwise. A double holds
    // every integer in that range exactly.
    static bool Number(const QJsonValue& json, DWORD& out)
    {
        if (!json.isDouble())
            return false;
        const double d = json.toDouble();
        // The range is tested before the cast, which is undefined for a double that does not fit.
        // 4294967296, -1 and 1.5 are all refused.
        if (!(d >= 0 && d <= 4294967295.0) || std::floor(d) != d)
            return false;
        out = static_cast<DWORD>(d);
        return true;
    }
};

} // namespace

// Builds the header by hand and has the root written at depth 1, inside the outer object.
std::string SerializeHive(const HiveKey& root)
{
    Writer writer;
    writer.out = "{\n    \"format\": ";
    writer.String(kFormat);
    writer.out += ",\n    \"version\": " + std::to_string(kVersion) + ",\n    \"root\": ";
    // Key begins with Indent(1), which is four spaces; they start at this mark and are removed
    // below. A different indent width must change the count erased there too.
    const size_t mark = writer.out.size();
    writer.Key(root, 1);
    // The root key follows its field name on the same line.
    writer.out.erase(mark, 4);
    writer.out += "\n}\n";
    return writer.out;
}

// The tree is added to root, so root should come in empty. On failure error holds the reason;
// newer may be null.
bool ParseHive(const std::string& bytes, HiveKey& root, std::string& error, bool* newer)
{
    // Cleared first, so that every early return but the one for a higher version reports false.
    if (newer)
        *newer = false;
    if (bytes.empty()) {
        error = "the file is empty";
        return false;
    }
    QJsonParseError parseError;
    // The byte array borrows the buffer without copying it, which holds because bytes outlives the
    // parsing.
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), &parseError);
    if (document.isNull()) {
        // The offset helps a person find the spot when mending the file by hand.
        error = ToStd(parseError.errorString()) + " at byte " + std::to_string(parseError.offset);
        return false;
    }
    if (!document.isObject()) {
        error = "the file is not a settings hive";
        return false;
    }
    const QJsonObject object = document.object();
    if (object.value(u"format").toString() != QLatin1String(kFormat)) {
        error = "the file is not a settings hive";
        return false;
    }
    // A version that is missing or not a whole number reads as -1 and is refused without counting
    // as newer; 2 would set newer, 0 would not. This comes before the check for unknown fields, so
    // a later version that added some is still recognised as newer.
    if (const int version = object.value(u"version").toInt(-1); version != kVersion) {
        if (newer)
            *newer = version > kVersion;
        error = "the file has an unknown version";
        return false;
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() != u"format" && it.key() != u"version" && it.key() != u"root") {
            error = "unknown field \"" + ToStd(it.key()) + "\"";
            return false;
        }
    }
    Parser parser;
    // A missing root is not an object, so Key refuses it.
    if (!parser.Key(object.value(u"root"), root, true)) {
        error = parser.error;
        // Drops the keys read before the failure, so the caller never gets half a tree.
        root = HiveKey();
        return false;
    }
    return true;
}

} // namespace lum::registry
