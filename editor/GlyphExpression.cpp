/*
 * Evaluates integer expressions written in prefix form, where an operator comes before its two
 * operands and no brackets are needed. EvaluateGlyphExpression reads one term from the start of
 * the text; ReadTerm calls itself for operands and hands their values to Apply. The nested calls
 * share one read position, so the right operand begins where the left one stopped. For example,
 * "-*#3#4#5" is 3 * 4 - 5 = 7.
 */
#include "editor/GlyphExpression.h"

#include "editor/Glyph.h"

#include <climits>

namespace lum::editor {

namespace {

class ExpressionReader {
public:
    ExpressionReader(const Glyph& glyph, const char* text, size_t length)
        : m_glyph(glyph), m_text(text), m_length(length) { }

    bool ReadTerm(int depth, uint32_t* value)
    {
        // Operators nest by recursion; a stored expression from a damaged file must
        // not be able to exhaust the stack.
        if (depth > kMaxExpressionDepth)
            return false;
        // Missing operands count as 0, so "+#5" gives 5, but "/#5" fails as a division by zero.
        if (m_pos >= m_length) {
            *value = 0;
            return true;
        }
        char c = m_text[m_pos++];
        switch (c) {
        case '#': {
            // Unsigned arithmetic makes long numbers wrap modulo 2^32: "#4294967297" reads as 1. A
            // '#' without digits is 0.
            uint32_t number = 0;
            while (m_pos < m_length && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')
                number = number * 10u + static_cast<uint32_t>(m_text[m_pos++] - '0');
            *value = number;
            return true;
        }
        case '$': {
            // A tag cut short by the end of the text is padded with zero bytes.
            char code[5] = { 0, 0, 0, 0, 0 };
            for (int i = 0; i < 4 && m_pos < m_length; ++i)
                code[i] = m_text[m_pos++];
            *value = static_cast<uint32_t>(m_glyph.GetInt(GlyphTagAt(code)));
            return true;
        }
        case '+': case '-': case '*': case '/': case '%': case '&': case '|': case '^': {
            uint32_t left = 0;
            uint32_t right = 0;
            // Left must be read before right, since each read advances the shared position.
            if (!ReadTerm(depth + 1, &left) || !ReadTerm(depth + 1, &right))
                return false;
            return Apply(c, left, right, value);
        }
        // An unknown character is consumed and counts as 0 instead of failing.
        default:
            *value = 0;
            return true;
        }
    }

private:
    static bool Apply(char op, uint32_t left, uint32_t right, uint32_t* value)
    {
        // Only division and remainder need the signed views; the other operators give the same
        // bits either way, and unsigned overflow is well defined.
        int32_t l = static_cast<int32_t>(left);
        int32_t r = static_cast<int32_t>(right);
        switch (op) {
        case '+': *value = left + right; return true;
        case '-': *value = left - right; return true;
        case '*': *value = left * right; return true;
        case '&': *value = left & right; return true;
        case '|': *value = left | right; return true;
        case '^': *value = left ^ right; return true;
        case '/':
        case '%':
            // Both cases are undefined in C++: INT32_MIN / -1 would be 2147483648, one above the
            // largest int32_t.
            if (r == 0 || (l == INT32_MIN && r == -1))
                return false;
            *value = static_cast<uint32_t>(op == '/' ? l / r : l % r);
            return true;
        }
        return false;
    }

    const Glyph& m_glyph;
    const char* m_text;
    size_t m_length;
    size_t m_pos { 0 };
};

} // namespace

bool EvaluateGlyphExpression(const Glyph& glyph, const char* text, size_t length, int32_t* result)
{
    ExpressionReader reader(glyph, text, length);
    uint32_t value = 0;
    // Text after the first complete term is ignored. On failure `*result` is left untouched.
    if (!reader.ReadTerm(0, &value))
        return false;
    *result = static_cast<int32_t>(value);
    return true;
}

} // namespace lum::editor
