// Tokens of a script and integer expressions over them, with macros expanded.
#pragma once

#include "Preprocessor.h"

#include <cstdint>

namespace rc {

struct Token {
    enum Kind { Ident, Number, String, Punct, End } kind { End };
    std::string text;  // identifier, punctuation, or the string's UTF-8 value
    int64_t value { 0 };
    bool wide { false };  // L"..." or a number with an L suffix
    SourcePlace place;
};

std::vector<Token> Tokenize(const std::vector<SourceLine>& lines);
std::vector<Token> TokenizeText(const std::string& text, const SourcePlace& place);

// Integer expressions: numbers, macros, ( ), unary - ~ ! and NOT, * / %,
// + -, << >>, &, ^, | (NOT inside | clears bits from what came before).
class ExpressionReader {
public:
    ExpressionReader(const std::map<std::string, Macro>& macros, bool undefinedIsZero = false)
        : m_macros(macros)
        , m_undefinedIsZero(undefinedIsZero)
    {
    }
    // Reads one expression from tokens[pos...]; stops before ',' or a token that
    // cannot continue it. `initial` is or-ed in first (a control's default style).
    int64_t Read(const std::vector<Token>& tokens, size_t& pos, int64_t initial = 0) const;
    // The string a macro stands for (`#define NAME "text"`), if it does.
    bool MacroString(const std::string& name, std::string& out) const;
    bool IsMacro(const std::string& name) const { return m_macros.count(name) != 0; }

private:
    int64_t LogicalOr(const std::vector<Token>& t, size_t& pos, int depth, int64_t initial, bool hasInitial) const;
    int64_t LogicalAnd(const std::vector<Token>& t, size_t& pos, int depth, int64_t initial, bool hasInitial) const;
    int64_t Or(const std::vector<Token>& t, size_t& pos, int depth, int64_t initial, bool hasInitial) const;
    int64_t Compare(const std::vector<Token>& t, size_t& pos, int depth) const;
    int64_t Xor(const std::vector<Token>& t, size_t& pos, int depth) const;
    int64_t And(const std::vector<Token>& t, size_t& pos, int depth) const;
    int64_t Shift(const std::vector<Token>& t, size_t& pos, int depth) const;
    int64_t Sum(const std::vector<Token>& t, size_t& pos, int depth) const;
    int64_t Product(const std::vector<Token>& t, size_t& pos, int depth) const;
    int64_t Unary(const std::vector<Token>& t, size_t& pos, int depth) const;
    int64_t Primary(const std::vector<Token>& t, size_t& pos, int depth) const;
    int64_t MacroValue(const Token& name, int depth) const;

    const std::map<std::string, Macro>& m_macros;
    bool m_undefinedIsZero;
};

bool IsPunct(const Token& t, const char* p);
bool IsWord(const Token& t, const char* word); // identifier, compared without regard to case

} // namespace rc
