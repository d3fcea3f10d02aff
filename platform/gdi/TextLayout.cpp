#include "gdi/TextLayout.h"

#include "gdi/Font.h"

#include "gdi.h"

#include <cmath>

namespace lum::gdi {

TextFont CurrentTextFont(const DeviceContext& d)
{
    auto object = std::dynamic_pointer_cast<FontObject>(d.state.font);
    TextFont t = object ? object->Metrics() : FontObject().Metrics();
    t.charExtra = d.state.charExtra;
    return t;
}

int TabWidth(const TextFont& font, UINT format)
{
    int chars = (format & DT_TABSTOP) ? int((format >> 8) & 0xff) : 8;
    return std::max(1, chars) * font.aveCharWidth;
}

qreal TabbedAdvance(const TextFont& font, QStringView text, qreal tabWidth)
{
    qreal x = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\t') {
            x += font.Advance(text.mid(start, i - start));
            if (i < text.size())
                x = (std::floor(x / tabWidth) + 1) * tabWidth;
            start = i + 1;
        }
    }
    return x;
}

namespace {

// Removes "&" prefixes: "&&" is a literal ampersand; "&x" underlines x.
QString StripPrefixes(const QString& text, QList<int>* underlined, bool keepUnderlines)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != u'&' && keepUnderlines)
                underlined->append(int(out.size()));
        }
        out.append(text[i]);
    }
    if (out.endsWith(u'&') && text.endsWith(u'&') && !text.endsWith(u"&&"))
        out.chop(1); // a lone trailing prefix marks nothing
    return out;
}

qreal Width(const TextFont& font, const QString& text, UINT format, qreal tab)
{
    return (format & DT_EXPANDTABS) ? TabbedAdvance(font, text, tab) : font.Advance(text);
}

// The largest count in [low, high) that `fitsAt` accepts, or `low` when none
// above it does; a longer prefix is never narrower, so halving finds it.
// Measuring every shorter prefix in turn took time that grows with the
// square of the text's length: a line of 100,000 characters held the window
// for minutes at each paint.
template <typename FitsAt>
qsizetype LongestFitting(qsizetype low, qsizetype high, FitsAt fitsAt)
{
    while (high - low > 1) {
        const qsizetype middle = low + (high - low) / 2;
        if (fitsAt(middle))
            low = middle;
        else
            high = middle;
    }
    return low;
}

// Shortens `line`, wider than `width`, to fit it with "..." at its end, after
// its last fitting word (DT_WORD_ELLIPSIS), or in the middle of a path,
// keeping the last component (DT_PATH_ELLIPSIS).
void Shorten(const TextFont& font, TextLine& line, qreal width, UINT format, qreal tab)
{
    const QString ellipsis = QStringLiteral("...");
    auto fits = [&](const QString& s) { return Width(font, s, format, tab) <= width; };
    QString text = line.text;
    if (format & DT_PATH_ELLIPSIS) {
        qsizetype slash = std::max(text.lastIndexOf(u'\\'), text.lastIndexOf(u'/'));
        if (slash > 0) {
            QString tail = text.mid(slash);
            auto pathAt = [&](qsizetype keep) { return text.left(keep) + ellipsis + tail; };
            if (fits(pathAt(0))) {
                line.text = pathAt(LongestFitting(0, slash, [&](qsizetype keep) { return fits(pathAt(keep)); }));
                line.underlined.clear();
                return;
            }
            text = ellipsis + tail; // still too wide: shorten its end as well
            if (fits(text)) {
                line.text = text;
                line.underlined.clear();
                return;
            }
        }
    }
    // The walk below measures from the longest fitting prefix down, so that a
    // word ellipsis still ends at a word's end.
    qsizetype keep = LongestFitting(0, text.size(), [&](qsizetype k) { return fits(text.left(k).trimmed() + ellipsis); }) + 1;
    while (keep > 0) {
        --keep;
        if ((format & DT_WORD_ELLIPSIS) && keep > 0 && !text[keep].isSpace() && !text[keep - 1].isSpace())
            continue;
        QString candidate = text.left(keep).trimmed() + ellipsis;
        if (keep == 0 || fits(candidate))
            break;
    }
    if (keep > 0 && text[keep - 1].isHighSurrogate())
        --keep;
    line.text = text.left(keep).trimmed() + ellipsis;
    QList<int> kept;
    for (int u : line.underlined)
        if (u < keep)
            kept.append(u);
    line.underlined = kept;
}

} // namespace

QList<TextLine> LayoutText(const TextFont& font, const QString& input, int width, UINT format)
{
    QList<int> underlined;
    QString text = (format & DT_NOPREFIX) ? input : StripPrefixes(input, &underlined, !(format & DT_HIDEPREFIX));
    qreal tab = TabWidth(font, format);

    // Paragraphs: the line breaks of the text, or one line.
    struct Span { qsizetype start, length; };
    QList<Span> paragraphs;
    if (format & DT_SINGLELINE) {
        paragraphs.append({ 0, text.size() });
    } else {
        qsizetype start = 0;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == u'\r' || text[i] == u'\n') {
                paragraphs.append({ start, i - start });
                if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n')
                    ++i;
                start = i + 1;
            }
        }
    }

    QList<TextLine> lines;
    auto addLine = [&](qsizetype start, qsizetype length) {
        TextLine line;
        line.text = text.mid(start, length);
        if (format & DT_SINGLELINE)
            line.text.replace(u'\r', u' ').replace(u'\n', u' ');
        for (int u : underlined)
            if (u >= start && u < start + length)
                line.underlined.append(int(u - start));
        lines.append(line);
    };
    for (const Span& p : paragraphs) {
        if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE) || width <= 0) {
            addLine(p.start, p.length);
            continue;
        }
        // Greedy breaking between words; a word wider than the line keeps a
        // line of its own.
        qsizetype lineStart = p.start, end = p.start + p.length;
        while (true) {
            qsizetype breakAt = -1, i = lineStart;
            while (i < end) {
                qsizetype wordEnd = i;
                while (wordEnd < end && text[wordEnd] == u' ')
                    ++wordEnd;
                while (wordEnd < end && text[wordEnd] != u' ')
                    ++wordEnd;
                QString candidate = text.mid(lineStart, wordEnd - lineStart);
                while (candidate.endsWith(u' '))
                    candidate.chop(1);
                if (Width(font, candidate, format, tab) > width && breakAt > lineStart)
                    break;
                if ((format & DT_EDITCONTROL) && breakAt <= lineStart && Width(font, candidate, format, tab) > width) {
                    // As a multi-line edit control shows it: a word wider
                    // than the line is broken where the line ends (at least
                    // one character a line, never inside a surrogate pair).
                    qsizetype low = 1, high = wordEnd - lineStart;
                    while (low < high) {
                        const qsizetype middle = (low + high + 1) / 2;
                        if (Width(font, text.mid(lineStart, middle), format, tab) <= width)
                            low = middle;
                        else
                            high = middle - 1;
                    }
                    if (low > 1 && text[lineStart + low].isLowSurrogate())
                        --low;
                    breakAt = lineStart + low;
                    i = breakAt;
                    break;
                }
                breakAt = wordEnd;
                i = wordEnd;
            }
            if (i >= end) {
                addLine(lineStart, end - lineStart);
                break;
            }
            qsizetype lineEnd = breakAt;
            while (lineEnd > lineStart && text[lineEnd - 1] == u' ')
                --lineEnd;
            addLine(lineStart, lineEnd - lineStart);
            lineStart = breakAt;
            while (lineStart < end && text[lineStart] == u' ')
                ++lineStart;
            if (lineStart >= end)
                break;
        }
    }
    // Measuring shapes the text: a line that fits is measured once.
    for (TextLine& line : lines) {
        line.width = Width(font, line.text, format, tab);
        if ((format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) && line.width > width) {
            Shorten(font, line, width, format, tab);
            line.width = Width(font, line.text, format, tab);
        }
    }
    return lines;
}

} // namespace lum::gdi
