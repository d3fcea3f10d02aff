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
constexpr int kVersion = 1;

struct TypeName {
    DWORD type;
    const char* name;
};
constexpr TypeName kTypeNames[] = {
    { REG_NONE, "REG_NONE" },       { REG_SZ, "REG_SZ" },
    { REG_EXPAND_SZ, "REG_EXPAND_SZ" }, { REG_BINARY, "REG_BINARY" },
    { REG_DWORD, "REG_DWORD" },     { REG_DWORD_BIG_ENDIAN, "REG_DWORD_BIG_ENDIAN" },
    { REG_LINK, "REG_LINK" },       { REG_MULTI_SZ, "REG_MULTI_SZ" },
    { REG_QWORD, "REG_QWORD" },
};

QString ToQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string ToStd(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

QString ToHex(const BYTE* data, size_t size)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).toHex());
}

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

void PutName(QJsonObject& object, const std::string& name)
{
    if (name.empty())
        return;
    if (IsValidUtf8(name))
        object.insert(QStringLiteral("name"), ToQString(name));
    else
        object.insert(QStringLiteral("nameHex"), ToHex(reinterpret_cast<const BYTE*>(name.data()), name.size()));
}

// The text of data that is UTF-8 without zeros, followed by exactly one zero.
bool AsTerminatedText(const BYTE* data, size_t size, std::string_view& text)
{
    if (size == 0 || data[size - 1] != 0)
        return false;
    text = std::string_view(reinterpret_cast<const char*>(data), size - 1);
    return std::memchr(text.data(), 0, text.size()) == nullptr && IsValidUtf8(text);
}

void PutData(QJsonObject& object, const HiveValue& value)
{
    const BYTE* data = value.data.data();
    const size_t size = value.data.size();
    std::string_view text;
    if ((value.type == REG_SZ || value.type == REG_EXPAND_SZ) && AsTerminatedText(data, size, text)) {
        object.insert(QStringLiteral("string"), ToQString(text));
        return;
    }
    if (value.type == REG_DWORD && size == 4) {
        DWORD number;
        std::memcpy(&number, data, 4);
        object.insert(QStringLiteral("dword"), static_cast<double>(number));
        return;
    }
    if (value.type == REG_MULTI_SZ && size >= 1 && data[size - 1] == 0) {
        // s1 \0 s2 \0 ... \0, every string non-empty; the empty list is a single zero.
        QJsonArray strings;
        size_t start = 0;
        bool plain = true;
        while (start < size - 1) {
            const auto* end = static_cast<const BYTE*>(std::memchr(data + start, 0, size - 1 - start + 1));
            const size_t length = static_cast<size_t>(end - (data + start));
            std::string_view piece(reinterpret_cast<const char*>(data + start), length);
            if (length == 0 || !IsValidUtf8(piece)) {
                plain = false;
                break;
            }
            strings.append(ToQString(piece));
            start += length + 1;
        }
        if (plain && start == size - 1) {
            object.insert(QStringLiteral("strings"), strings);
            return;
        }
    }
    object.insert(QStringLiteral("hex"), ToHex(data, size));
}

QJsonObject KeyToJson(const HiveKey& key)
{
    QJsonObject object;
    PutName(object, key.name);
    if (!key.keyClass.empty())
        object.insert(QStringLiteral("class"), ToQString(key.keyClass));
    if (!key.values.empty()) {
        QJsonArray values;
        for (const HiveValue& value : key.values) {
            QJsonObject v;
            PutName(v, value.name);
            const char* typeName = nullptr;
            for (const TypeName& t : kTypeNames)
                if (t.type == value.type)
                    typeName = t.name;
            if (typeName)
                v.insert(QStringLiteral("type"), QString::fromLatin1(typeName));
            else
                v.insert(QStringLiteral("type"), static_cast<double>(value.type));
            PutData(v, value);
            values.append(v);
        }
        object.insert(QStringLiteral("values"), values);
    }
    if (!key.children.empty()) {
        QJsonArray keys;
        for (const auto& [folded, child] : key.children)
            keys.append(KeyToJson(*child));
        object.insert(QStringLiteral("keys"), keys);
    }
    return object;
}

class Parser {
public:
    std::string error;

    bool Key(const QJsonValue& json, HiveKey& key, bool isRoot)
    {
        if (!json.isObject())
            return Fail("a key is not an object");
        const QJsonObject object = json.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString field = it.key();
            if (field != u"name" && field != u"nameHex" && field != u"class" && field != u"values" && field != u"keys")
                return Fail("unknown field \"" + ToStd(field) + "\" in a key");
        }
        if (!Name(object, key.name))
            return false;
        if (!isRoot && key.name.empty())
            return Fail("a key has no name");
        if (key.name.find('\\') != std::string::npos)
            return Fail("a key name contains a backslash");
        if (object.contains(u"class")) {
            if (!object.value(u"class").isString())
                return Fail("a key class is not text");
            key.keyClass = ToStd(object.value(u"class").toString());
        }
        if (object.contains(u"values")) {
            if (!object.value(u"values").isArray())
                return Fail("the values of a key are not a list");
            for (const QJsonValue& v : object.value(u"values").toArray()) {
                HiveValue value;
                if (!Value(v, value))
                    return false;
                if (key.FindValue(value.name))
                    return Fail("a value is listed twice in key \"" + key.name + "\"");
                key.values.push_back(std::move(value));
            }
        }
        if (object.contains(u"keys")) {
            if (!object.value(u"keys").isArray())
                return Fail("the subkeys of a key are not a list");
            for (const QJsonValue& k : object.value(u"keys").toArray()) {
                auto child = std::make_unique<HiveKey>();
                if (!Key(k, *child, false))
                    return false;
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
            if (!known)
                return Fail("unknown value type \"" + ToStd(type.toString()) + "\"");
        } else if (!Number(type, value.type)) {
            return Fail("a value has no valid type");
        }
        if (dataFields != 1)
            return Fail("a value must have exactly one data field");

        if (object.contains(u"string")) {
            if (value.type != REG_SZ && value.type != REG_EXPAND_SZ)
                return Fail("text data for a value that is not a string");
            if (!object.value(u"string").isString())
                return Fail("string data is not text");
            const std::string text = ToStd(object.value(u"string").toString());
            if (text.find('\0') != std::string::npos)
                return Fail("string data contains a zero");
            value.data.assign(text.begin(), text.end());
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

    static bool Number(const QJsonValue& json, DWORD& out)
    {
        if (!json.isDouble())
            return false;
        const double d = json.toDouble();
        if (!(d >= 0 && d <= 4294967295.0) || std::floor(d) != d)
            return false;
        out = static_cast<DWORD>(d);
        return true;
    }
};

} // namespace

std::string SerializeHive(const HiveKey& root)
{
    QJsonObject document;
    document.insert(QStringLiteral("format"), QString::fromLatin1(kFormat));
    document.insert(QStringLiteral("version"), kVersion);
    document.insert(QStringLiteral("root"), KeyToJson(root));
    const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool ParseHive(const std::string& bytes, HiveKey& root, std::string& error)
{
    if (bytes.empty()) {
        error = "the file is empty";
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), &parseError);
    if (document.isNull()) {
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
    if (object.value(u"version").toInt(-1) != kVersion) {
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
    if (!parser.Key(object.value(u"root"), root, true)) {
        error = parser.error;
        root = HiveKey();
        return false;
    }
    return true;
}

} // namespace lum::registry
