/*
 * Turns script lines and macro bodies into tokens and works out integer expressions over them. One
 * scanner serves whole scripts and single texts, but only the whole-script form adds a closing
 * token. The expression reader descends one method per precedence level, from logical or down to a
 * single number, name or parenthesis, and all levels advance one shared position. A name leads
 * back to the top level, because its macro body is tokenized and evaluated as an expression of its
 * own. Values stay signed 64-bit throughout and are cut to 32 bits only on the way out. Bad input
 * throws CompileError with a source place.
 */
#include "Tokens.h"

#include "dialog/TemplateText.h"

#include <cctype>
#include <cstring>

namespace rc {
namespace {

using lum::dialog::AppendUtf8;

// The first match wins, so the two-character operators must stay ahead of their one-character
// beginnings. With "<" first, "<<" would come out as two tokens.
const char* const kPuncts[] = { "<<", ">>", "&&", "||", "==", "!=", "<=", ">=", ",", "|", "&", "^", "+", "-", "*",
    "/", "%", "~", "!", "(", ")", "{", "}", "<", ">", "=", ";", ":", "?", "." };

// Appends to out without an end token. A string must close within s, since the scan never looks
// past it.
void TokenizeLine(const std::string& s, const SourcePlace& place, std::vector<Token>& out)
{
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        Token t;
        t.place = place;
        // L is a prefix only when the quote follows directly; otherwise it starts an ordinary
        // name.
        bool wide = (c == 'L' || c == 'l') && i + 1 < s.size() && s[i + 1] == '"';
        if (c == '"' || wide) {
            if (wide)
                ++i;
            t.kind = Token::String;
            t.wide = wide;
            ++i;
            for (;;) {
                if (i >= s.size())
                    throw CompileError(place, "string is not closed");
                char d = s[i++];
                if (d == '"') {
                    // As a result, two strings written with nothing between them become one token:
                    // "ab""cd" gives ab"cd.
                    if (i < s.size() && s[i] == '"') { // "" stands for one quote
                        t.text += '"';
                        ++i;
                        continue;
                    }
                    break;
                }
                if (d != '\\') {
                    t.text += d;
                    continue;
                }
                if (i >= s.size())
                    throw CompileError(place, "string is not closed");
                char e = s[i++];
                switch (e) {
                case 'n': t.text += '\n'; break;
                case 't': t.text += '\t'; break;
                case 'r': t.text += '\r'; break;
                case 'a': t.text += '\a'; break;
                case 'b': t.text += '\b'; break;
                case '\\': t.text += '\\'; break;
                case '"': t.text += '"'; break;
                case '\'': t.text += '\''; break;
                // Takes one to four hexadecimal digits greedily, so \x41BC is the single value
                // 0x41BC and not \x41 followed by BC.
                case 'x': {
                    uint32_t v = 0;
                    int n = 0;
                    while (i < s.size() && n < 4 && std::isxdigit(static_cast<unsigned char>(s[i]))) {
                        v = v * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(s[i]))
                                                               ? s[i] - '0'
                                                               : std::tolower(s[i]) - 'a' + 10);
                        ++i;
                        ++n;
                    }
                    if (!n)
                        throw CompileError(place, "\\x needs hexadecimal digits");
                    AppendUtf8(t.text, v);
                    break;
                }
                default:
                    // Up to three octal digits, the first already in e: \101 gives 1 * 64 + 0 * 8
                    // + 1 = 65.
                    if (e >= '0' && e <= '7') {
                        uint32_t v = static_cast<uint32_t>(e - '0');
                        int n = 1;
                        while (i < s.size() && n < 3 && s[i] >= '0' && s[i] <= '7') {
                            v = v * 8 + static_cast<uint32_t>(s[i++] - '0');
                            ++n;
                        }
                        AppendUtf8(t.text, v);
                    } else {
                        throw CompileError(place, std::string("unknown escape \\") + e);
                    }
                }
            }
            out.push_back(t);
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t start = i;
            int base = 10;
            if (c == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
                base = 16;
                i += 2;
            } else if (c == '0') {
                // A leading zero means octal, so 010 is 8 and 08 is refused. A plain 0 also comes
                // this way and gives 0.
                base = 8;
            }
            uint64_t v = 0;
            size_t digits = 0;
            // Hexadecimal letters are gathered in every base, so that 12AB is reported as a bad
            // digit instead of splitting into a number and a name.
            while (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i]))) {
                int d = std::isdigit(static_cast<unsigned char>(s[i])) ? s[i] - '0' : std::tolower(s[i]) - 'a' + 10;
                if (d >= base)
                    throw CompileError(place, "bad digit in number " + s.substr(start, i - start + 1));
                v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
                // Checked after every digit: v is at most 32 bits before each step, so the
                // multiplication cannot overflow 64 bits.
                if (v > 0xFFFFFFFFull)
                    throw CompileError(place, "number too large: " + s.substr(start, i - start + 1));
                ++i;
                ++digits;
            }
            if (base == 16 && !digits)
                throw CompileError(place, "0x needs hexadecimal digits");
            while (i < s.size() && std::strchr("uUlL", s[i])) {
                // For a number, wide records an L suffix; for a string, it records the L prefix.
                if (s[i] == 'l' || s[i] == 'L')
                    t.wide = true;
                ++i;
            }
            // Stops 12z from being read as the number 12 followed by the name z.
            if (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_'))
                throw CompileError(place, "bad number " + s.substr(start, i - start + 1));
            t.kind = Token::Number;
            t.value = static_cast<int64_t>(v);
            t.text = s.substr(start, i - start);
            out.push_back(t);
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t start = i;
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_'))
                ++i;
            t.kind = Token::Ident;
            t.text = s.substr(start, i - start);
            out.push_back(t);
            continue;
        }
        bool matched = false;
        for (const char* p : kPuncts) {
            size_t n = std::strlen(p);
            if (s.compare(i, n, p) == 0) {
                t.kind = Token::Punct;
                t.text = p;
                i += n;
                out.push_back(t);
                matched = true;
                break;
            }
        }
        if (!matched) {
            // Such a byte is normally part of a longer UTF-8 sequence, so it is not quoted on its
            // own in the message.
            if (static_cast<unsigned char>(c) >= 0x80)
                throw CompileError(place, "text outside quotes");
            throw CompileError(place, std::string("unexpected character '") + c + "'");
        }
    }
}

// Exact, case-sensitive match on one word, used to recognize casts; a two-word type such as
// (unsigned long) is not recognized.
bool IsTypeWord(const std::string& s)
{
    static const char* const kTypes[] = { "DWORD", "LONG", "UINT", "WORD", "int", "short", "BYTE", "ULONG",
        "unsigned", "long", "INT", "USHORT" };
    for (const char* t : kTypes)
        if (s == t)
            return true;
    return false;
}

} // namespace

// The kind is compared too, so a quoted "," is not taken for a comma.
bool IsPunct(const Token& t, const char* p) { return t.kind == Token::Punct && t.text == p; }

// Ignores case, and matches names only, not strings. Comparing the lengths first keeps word[i] in
// range.
bool IsWord(const Token& t, const char* word)
{
    if (t.kind != Token::Ident || t.text.size() != std::strlen(word))
        return false;
    for (size_t i = 0; i < t.text.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(t.text[i])) != std::toupper(static_cast<unsigned char>(word[i])))
            return false;
    return true;
}

// Adds no end token, so a caller that evaluates the result must append one.
std::vector<Token> TokenizeText(const std::string& text, const SourcePlace& place)
{
    std::vector<Token> out;
    TokenizeLine(text, place, out);
    return out;
}

std::vector<Token> Tokenize(const std::vector<SourceLine>& lines)
{
    std::vector<Token> out;
    for (const auto& line : lines)
        TokenizeLine(line.text, line.place, out);
    // The end token takes the last line's place, so that an error about a script that stops too
    // early has somewhere to point.
    Token end;
    if (!lines.empty())
        end.place = lines.back().place;
    out.push_back(end);
    return out;
}

// Starts from initial and lets the expression add or remove bits. With initial 0x50000000, "NOT
// 0x10000000 | 2" gives 0x40000002. The mask turns -1 into 0xFFFFFFFF. On return pos is at the
// first token that is not part of the expression. The tokens must finish with an end token,
// because the levels look at t[pos] without a bounds check.
int64_t ExpressionReader::Read(const std::vector<Token>& tokens, size_t& pos, int64_t initial) const
{
    return LogicalOr(tokens, pos, 0, initial, true) & 0xFFFFFFFF;
}

// Follows macros that name other macros until one is exactly one string. On false, out is left as
// it was.
bool ExpressionReader::MacroString(const std::string& name, std::string& out) const
{
    auto it = m_macros.find(name);
    if (it == m_macros.end() || it->second.functionLike)
        return false;
    auto tokens = TokenizeText(it->second.body, it->second.place);
    if (tokens.size() == 1 && tokens[0].kind == Token::String) {
        out = tokens[0].text;
        return true;
    }
    if (tokens.size() == 1 && tokens[0].kind == Token::Ident)
        return MacroString(tokens[0].text, out);
    return false;
}

// The body is evaluated as a unit, as if in parentheses: with A defined as 1 + 2, A * 2 is 6,
// where pasting the text would give 5.
int64_t ExpressionReader::MacroValue(const Token& name, int depth) const
{
    auto it = m_macros.find(name.text);
    if (it == m_macros.end()) {
        if (m_undefinedIsZero)
            return 0;
        throw CompileError(name.place, "undefined name " + name.text);
    }
    if (it->second.functionLike)
        throw CompileError(name.place, name.text + " is a macro with arguments");
    // Depth grows by one for each macro inside a macro, not for parentheses. This ends cycles such
    // as A to B to A, and also refuses an honest chain at its 66th name.
    if (depth > 64)
        throw CompileError(name.place, name.text + " refers to itself");
    std::vector<Token> body;
    try {
        // Tokenized with the place of the use, so errors inside the body point to where the name
        // was written.
        body = TokenizeText(it->second.body, name.place);
    } catch (const CompileError&) {
        throw CompileError(name.place, "cannot evaluate " + name.text);
    }
    if (body.empty())
        throw CompileError(name.place, name.text + " has no value");
    Token end;
    end.place = name.place;
    body.push_back(end);
    size_t pos = 0;
    int64_t value = LogicalOr(body, pos, depth + 1, 0, false);
    // Leftover tokens mean the body is more than one expression, such as "1 2".
    if (body[pos].kind != Token::End)
        throw CompileError(name.place, "cannot evaluate " + name.text);
    return value;
}

// The right side is evaluated even when the left decides the result, since pos has to move past
// it; "1 || 1 / 0" therefore still fails. Only the leftmost operand receives initial.
int64_t ExpressionReader::LogicalOr(const std::vector<Token>& t, size_t& pos, int depth, int64_t initial,
                                    bool hasInitial) const
{
    int64_t v = LogicalAnd(t, pos, depth, initial, hasInitial);
    while (IsPunct(t[pos], "||")) {
        ++pos;
        int64_t r = LogicalAnd(t, pos, depth, 0, false);
        v = (v || r) ? 1 : 0;
    }
    return v;
}

int64_t ExpressionReader::LogicalAnd(const std::vector<Token>& t, size_t& pos, int depth, int64_t initial,
                                     bool hasInitial) const
{
    int64_t v = Or(t, pos, depth, initial, hasInitial);
    while (IsPunct(t[pos], "&&")) {
        ++pos;
        int64_t r = Or(t, pos, depth, 0, false);
        v = (v && r) ? 1 : 0;
    }
    return v;
}

// Applies the terms from left to right, so order matters: "3 | NOT 2" is 1, but "NOT 2 | 2" keeps
// bit 2. NOT covers the whole term up to the next "|", and is recognized only at the start of a
// term.
int64_t ExpressionReader::Or(const std::vector<Token>& t, size_t& pos, int depth, int64_t initial,
                             bool hasInitial) const
{
    int64_t value = initial;
    bool first = true;
    for (;;) {
        bool clear = IsWord(t[pos], "NOT");
        if (clear)
            ++pos;
        int64_t term = Xor(t, pos, depth);
        if (clear)
            value &= ~term;
        else if (first && !hasInitial)
            value = term;
        else
            value |= term;
        first = false;
        if (!IsPunct(t[pos], "|"))
            return value;
        ++pos;
    }
}

int64_t ExpressionReader::Xor(const std::vector<Token>& t, size_t& pos, int depth) const
{
    int64_t v = And(t, pos, depth);
    while (IsPunct(t[pos], "^")) {
        ++pos;
        v ^= And(t, pos, depth);
    }
    return v;
}

int64_t ExpressionReader::And(const std::vector<Token>& t, size_t& pos, int depth) const
{
    int64_t v = Compare(t, pos, depth);
    while (IsPunct(t[pos], "&")) {
        ++pos;
        v &= Compare(t, pos, depth);
    }
    return v;
}

// All six operators share one level, unlike C: "2 == 1 < 3" is (2 == 1) < 3, which is 1. Operands
// are signed, so -1 < 0 holds.
int64_t ExpressionReader::Compare(const std::vector<Token>& t, size_t& pos, int depth) const
{
    int64_t v = Shift(t, pos, depth);
    for (;;) {
        const Token& op = t[pos];
        if (op.kind != Token::Punct
            || (op.text != "==" && op.text != "!=" && op.text != "<" && op.text != ">" && op.text != "<="
                && op.text != ">="))
            return v;
        ++pos;
        int64_t r = Shift(t, pos, depth);
        if (op.text == "==") v = v == r;
        else if (op.text == "!=") v = v != r;
        else if (op.text == "<") v = v < r;
        else if (op.text == ">") v = v > r;
        else if (op.text == "<=") v = v <= r;
        else v = v >= r;
    }
}

int64_t ExpressionReader::Shift(const std::vector<Token>& t, size_t& pos, int depth) const
{
    int64_t v = Sum(t, pos, depth);
    for (;;) {
        if (IsPunct(t[pos], "<<")) {
            ++pos;
            // The count is kept to 0..63 because larger shifts are undefined in C++, and the
            // unsigned cast lets bits move through the sign position.
            v = static_cast<int64_t>(static_cast<uint64_t>(v) << (Sum(t, pos, depth) & 63));
        } else if (IsPunct(t[pos], ">>")) {
            ++pos;
            // Shifts the signed value, so -8 >> 1 is -4.
            v >>= (Sum(t, pos, depth) & 63);
        } else {
            return v;
        }
    }
}

// Looping rather than recursing on the right keeps subtraction left to right: 10 - 4 - 3 is 3.
int64_t ExpressionReader::Sum(const std::vector<Token>& t, size_t& pos, int depth) const
{
    int64_t v = Product(t, pos, depth);
    for (;;) {
        if (IsPunct(t[pos], "+")) {
            ++pos;
            v += Product(t, pos, depth);
        } else if (IsPunct(t[pos], "-")) {
            ++pos;
            v -= Product(t, pos, depth);
        } else {
            return v;
        }
    }
}

int64_t ExpressionReader::Product(const std::vector<Token>& t, size_t& pos, int depth) const
{
    int64_t v = Unary(t, pos, depth);
    for (;;) {
        const Token& op = t[pos];
        if (!IsPunct(op, "*") && !IsPunct(op, "/") && !IsPunct(op, "%"))
            return v;
        ++pos;
        int64_t r = Unary(t, pos, depth);
        if (op.text == "*") {
            v *= r;
        } else {
            // Division truncates toward zero, so -7 / 2 is -3 and -7 % 2 is -1.
            if (r == 0)
                throw CompileError(op.place, "division by zero");
            v = op.text == "/" ? v / r : v % r;
        }
    }
}

int64_t ExpressionReader::Unary(const std::vector<Token>& t, size_t& pos, int depth) const
{
    if (IsPunct(t[pos], "-")) {
        ++pos;
        return -Unary(t, pos, depth);
    }
    if (IsPunct(t[pos], "+")) {
        ++pos;
        return Unary(t, pos, depth);
    }
    if (IsPunct(t[pos], "~")) {
        ++pos;
        return ~Unary(t, pos, depth);
    }
    if (IsPunct(t[pos], "!")) {
        ++pos;
        return !Unary(t, pos, depth);
    }
    return Primary(t, pos, depth);
}

int64_t ExpressionReader::Primary(const std::vector<Token>& t, size_t& pos, int depth) const
{
    const Token& tok = t[pos];
    if (tok.kind == Token::Number) {
        ++pos;
        return tok.value;
    }
    if (tok.kind == Token::Ident) {
        ++pos;
        return MacroValue(tok, depth);
    }
    if (IsPunct(tok, "(")) {
        // A C cast such as (DWORD) is passed over.
        if (t[pos + 1].kind == Token::Ident && IsTypeWord(t[pos + 1].text) && IsPunct(t[pos + 2], ")")) {
            // The cast changes nothing: (BYTE)300 stays 300. Going on with Unary allows (DWORD)-1.
            // Looking two tokens ahead stays in range, because the second is read only when the
            // first is a name and so not the end token.
            pos += 3;
            return Unary(t, pos, depth);
        }
        ++pos;
        // Starts afresh without initial, so a NOT inside parentheses cannot clear bits of the
        // starting value.
        int64_t v = LogicalOr(t, pos, depth, 0, false);
        if (!IsPunct(t[pos], ")"))
            throw CompileError(t[pos].place, "expected ')'");
        ++pos;
        return v;
    }
    if (tok.kind == Token::End)
        throw CompileError(tok.place, "expression expected at the end of the script");
    throw CompileError(tok.place, "expression expected before '" + tok.text + "'");
}

} // namespace rc
