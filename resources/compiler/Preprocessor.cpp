/*
 * Turns a script and the files it includes into one flat list of trimmed lines, each with the file
 * and line it came from, and gathers macros on the way. Prelude and Run both go through
 * ProcessFile, which reads a file, strips its comments, obeys its directives line by line and
 * calls itself for an #include. The macros and the set of once-only files live in the object, so
 * what Prelude defines is known to a later Run. Macros are stored but not expanded in the lines
 * handed out; here only #if and #elif read their values. Faults leave as CompileError.
 */
#include "Preprocessor.h"

#include "Tokens.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace rc {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path, const SourcePlace& from)
{
    // Binary mode hands over the bytes as they are, so carriage returns may still be there;
    // StripComments drops them.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw CompileError(from, "cannot read " + path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Joins continued lines and blanks out comments, keeping every newline so that
// line numbers stay right. Text inside strings is left alone.
std::string StripComments(const std::string& in, const SourcePlace& place)
{
    std::string out;
    out.reserve(in.size());
    enum { Code, String, Char, Line, Block } state = Code;
    int blockStart = 0;
    int line = 1;
    int joined = 0; // newlines of continued lines, given back after the logical line
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        char next = i + 1 < in.size() ? in[i + 1] : '\0';
        if (c == '\\' && (next == '\n' || (next == '\r' && i + 2 < in.size() && in[i + 2] == '\n'))) {
            i += next == '\r' ? 2 : 1;
            out += ' ';
            ++line;
            ++joined;
            continue;
        }
        if (c == '\r')
            continue;
        if (c == '\n') {
            ++line;
            // An unclosed string or character ends with its line, so one stray quote cannot hide
            // the comments of the lines below. A block comment goes on.
            if (state == Line || state == String || state == Char)
                state = Code;
            out.append(1 + joined, '\n');
            joined = 0;
            continue;
        }
        switch (state) {
        case Code:
            if (c == '/' && next == '/') {
                state = Line;
                ++i;
            } else if (c == '/' && next == '*') {
                state = Block;
                // Kept so that an unclosed comment is reported where it opened, not at the end of
                // the file.
                blockStart = line;
                out += ' ';
                ++i;
            } else {
                if (c == '"')
                    state = String;
                else if (c == '\'')
                    state = Char;
                out += c;
            }
            break;
        case String:
            out += c;
            // The escaped character is copied together with its backslash, so `\"` does not end
            // the string.
            if (c == '\\' && next && next != '\n') {
                out += next;
                ++i;
            } else if (c == '"') {
                state = Code;
            }
            break;
        case Char:
            out += c;
            if (c == '\\' && next && next != '\n') {
                out += next;
                ++i;
            } else if (c == '\'') {
                state = Code;
            }
            break;
        case Line: break;
        case Block:
            if (c == '*' && next == '/') {
                state = Code;
                ++i;
            }
            break;
        }
    }
    if (state == Block)
        throw CompileError({ place.file, blockStart }, "comment is not closed");
    return out;
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// The casts matter: char may be signed, and a negative value, as in UTF-8 text, is not allowed for
// the ctype functions.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Decides whether a file's ordinary lines are dropped. The extension's case does not matter, so
// `USER.H` counts as well.
bool IsHeader(const std::string& path)
{
    std::string ext = Lower(fs::path(path).extension().string());
    return ext == ".h" || ext == ".hpp" || ext == ".hh";
}

} // namespace

Preprocessor::Preprocessor(std::vector<std::string> includeDirs)
    : m_includeDirs(std::move(includeDirs))
{
}

// Takes over only what a header's directives leave behind. Passing true for `header` keeps its
// other lines out whatever its extension, so the list stays empty. It has to come before Run, as a
// condition sees only the macros defined so far.
void Preprocessor::Prelude(const std::string& header)
{
    std::vector<SourceLine> ignored;
    std::string path = Resolve(header, ".", true);
    if (path.empty())
        throw CompileError({ header, 0 }, "cannot find " + header);
    ProcessFile(path, { header, 0 }, true, ignored);
}

std::vector<SourceLine> Preprocessor::Run(const std::string& path)
{
    std::vector<SourceLine> out;
    ProcessFile(path, { path, 0 }, false, out);
    return out;
}

// A quoted name is looked for beside the including file first, then in the include directories in
// their order; the first regular file wins. The path is made canonical because m_onceFiles
// compares paths as text, so two spellings of one file must come out equal. An empty result means
// not found, and the caller decides whether that is a fault.
std::string Preprocessor::Resolve(const std::string& name, const std::string& fromDir, bool quoted) const
{
    std::vector<std::string> dirs;
    if (quoted)
        dirs.push_back(fromDir);
    dirs.insert(dirs.end(), m_includeDirs.begin(), m_includeDirs.end());
    for (const auto& dir : dirs) {
        fs::path candidate = fs::path(dir) / name;
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec))
            return fs::weakly_canonical(candidate, ec).string();
    }
    return {};
}

// The name after `defined` must be tested, not replaced by its value, so it is settled before
// ExpressionReader runs: with `#define A 0`, `defined(A)` is 1 while `A` is 0.
bool Preprocessor::Condition(const std::string& text, const SourcePlace& place) const
{
    // `defined NAME` and `defined(NAME)` become 1 or 0 before the expression is read.
    std::vector<Token> raw = TokenizeText(text, place);
    std::vector<Token> tokens;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i].kind == Token::Ident && raw[i].text == "defined") {
            size_t j = i + 1;
            bool paren = j < raw.size() && IsPunct(raw[j], "(");
            if (paren)
                ++j;
            if (j >= raw.size() || raw[j].kind != Token::Ident)
                throw CompileError(place, "defined needs a name");
            Token n;
            n.kind = Token::Number;
            n.value = m_macros.count(raw[j].text) ? 1 : 0;
            n.place = place;
            tokens.push_back(n);
            i = j + (paren ? 1 : 0);
            continue;
        }
        tokens.push_back(raw[i]);
    }
    Token end;
    end.place = place;
    tokens.push_back(end);
    ExpressionReader reader(m_macros, true);
    size_t pos = 0;
    int64_t value = reader.Read(tokens, pos);
    if (tokens[pos].kind != Token::End)
        throw CompileError(place, "unexpected '" + tokens[pos].text + "' in #if");
    return value != 0;
}

void Preprocessor::ProcessFile(const std::string& path, const SourcePlace& from, bool header,
                               std::vector<SourceLine>& out)
{
    if (m_onceFiles.count(path))
        return;
    // Stops files that include each other in a circle before the call stack runs out.
    if (++m_depth > 32)
        throw CompileError(from, "#include nested too deeply");
    const std::string display = path;
    const std::string text = StripComments(ReadFile(path, from), { display, 1 });
    const std::string dir = fs::path(path).parent_path().string();

    struct Branch {
        bool active;      // this branch's lines count
        bool taken;       // some branch of this #if was taken
        bool parentActive;
        int line;
    };
    std::vector<Branch> stack;
    auto active = [&] { return stack.empty() || stack.back().active; };

    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw)) {
        ++number;
        SourcePlace place { display, number };
        std::string line = Trim(raw);
        if (line.empty() || line[0] != '#') {
            if (active() && !header && !line.empty())
                out.push_back({ line, place });
            continue;
        }
        std::string rest = Trim(line.substr(1));
        size_t nameEnd = 0;
        while (nameEnd < rest.size() && IsIdentChar(rest[nameEnd]))
            ++nameEnd;
        const std::string directive = rest.substr(0, nameEnd);
        const std::string args = Trim(rest.substr(nameEnd));

        // Conditionals are followed in skipped regions too, so that a nested #endif closes its own
        // #if. The expression is not evaluated there and so cannot raise an error.
        if (directive == "if" || directive == "ifdef" || directive == "ifndef") {
            bool parent = active();
            bool value = false;
            if (parent) {
                if (directive == "if")
                    value = Condition(args, place);
                else
                    value = (m_macros.count(Trim(args)) != 0) == (directive == "ifdef");
            }
            stack.push_back({ parent && value, parent && value, parent, number });
            continue;
        }
        if (directive == "elif") {
            if (stack.empty())
                throw CompileError(place, "#elif without #if");
            // For `#if 0`, `#elif 1`, `#else` the branches are inactive, active, inactive: the
            // #elif sets `taken`, which bars the #else.
            Branch& b = stack.back();
            bool value = b.parentActive && !b.taken && Condition(args, place);
            b.active = value;
            b.taken = b.taken || value;
            continue;
        }
        if (directive == "else") {
            if (stack.empty())
                throw CompileError(place, "#else without #if");
            Branch& b = stack.back();
            b.active = b.parentActive && !b.taken;
            b.taken = true;
            continue;
        }
        if (directive == "endif") {
            if (stack.empty())
                throw CompileError(place, "#endif without #if");
            stack.pop_back();
            continue;
        }
        // The directives below act only in an active region, so a missing include or an #error in
        // a skipped branch has no effect.
        if (!active())
            continue;
        if (directive == "include") {
            if (args.size() < 2 || !((args.front() == '"' && args.back() == '"')
                                     || (args.front() == '<' && args.back() == '>')))
                throw CompileError(place, "#include needs a \"file\" or <file>");
            std::string name = args.substr(1, args.size() - 2);
            std::string found = Resolve(name, dir, args.front() == '"');
            if (found.empty() && args.front() == '<')
                continue; // the C and C++ library's headers define nothing a script uses
            if (found.empty())
                throw CompileError(place, "cannot find include file " + name);
            ProcessFile(found, place, header || IsHeader(found), out);
        } else if (directive == "define") {
            size_t end = 0;
            if (args.empty() || !IsIdentStart(args[0]))
                throw CompileError(place, "#define needs a name");
            while (end < args.size() && IsIdentChar(args[end]))
                ++end;
            Macro macro;
            macro.place = place;
            // Only a parenthesis right behind the name makes a macro function-like: `F(x)` is one,
            // while `F (x)` is a plain macro with the body `(x)`.
            macro.functionLike = end < args.size() && args[end] == '(';
            macro.body = Trim(args.substr(end));
            m_macros[args.substr(0, end)] = macro;
        } else if (directive == "undef") {
            m_macros.erase(Trim(args));
        } else if (directive == "pragma") {
            if (Trim(args) == "once")
                m_onceFiles.insert(path);
        } else if (directive == "error") {
            throw CompileError(place, "#error " + args);
        } else if (directive.empty() || directive == "line" || directive == "warning") {
            // nothing to do
        } else {
            throw CompileError(place, "unknown directive #" + directive);
        }
    }
    // The stack belongs to this call, so a conditional must end in the file that opened it.
    if (!stack.empty())
        throw CompileError({ display, stack.back().line }, "#if without #endif");
    --m_depth;
}

} // namespace rc
