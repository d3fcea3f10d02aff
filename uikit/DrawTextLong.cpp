/*
 * Draws a long text piece by piece, measuring each piece to find where the next begins. Of 600
 * ASCII bytes, two pieces of 252 go out first and the remaining 96 last; the result is that of the
 * last call only.
 */
#include "uikit/DrawTextLong.h"

#include "gdi.h"

#include <cstring>

namespace {

constexpr int kLongText = 256;
constexpr int kPiece = 252;

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

int DrawTextLong(CDC* dc, const char* text, int length, LPRECT rect, UINT format)
{
    if (!dc || !text || !rect)
        return 0;
    if (length < 0)
        length = static_cast<int>(strlen(text));
    CRect remaining(rect);
    const UINT pieceFormat = format & ~DT_END_ELLIPSIS;
    while (length > kLongText) {
        if (remaining.Width() <= 0)
            break;
        // Texts are UTF-8: a piece never ends inside a character.
        int piece = kPiece;
        // Reading text[piece] stays in bounds, as more than 256 bytes remain. A three-byte
        // character starting at 251 shortens the piece to 251.
        while (piece > 1 && IsContinuationByte(text[piece]))
            --piece;
        CRect measured = remaining;
        dc->DrawText(text, piece, &measured, pieceFormat | DT_CALCRECT);
        // Near the right edge the whole rest goes to the final call, whose format still has the
        // ellipsis flag.
        if ((format & DT_END_ELLIPSIS) && measured.Width() + 32 >= remaining.Width())
            break;
        dc->DrawText(text, piece, &remaining, pieceFormat);
        remaining.left += measured.Width();
        text += piece;
        length -= piece;
    }
    if (remaining.Width() <= 0)
        return 0;
    return dc->DrawText(text, length, &remaining, format);
}
