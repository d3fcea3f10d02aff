// Private to the platform layer: the text metrics of a DC's font and the
// line layout DrawText draws (shared by measuring and drawing, so that
// DT_CALCRECT answers what drawing takes).
#pragma once

#include "gdi/DeviceContext.h"
#include "gdi/Font.h"

#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QString>

namespace lum::gdi {

TextFont CurrentTextFont(const DeviceContext& d);

struct TextLine {
    QString text;
    QList<int> underlined; // indexes into text of "&"-prefixed characters
    qreal width { 0 };
};

// Breaks, expands and shortens text as DrawText's format says, for a
// rectangle `width` wide.
QList<TextLine> LayoutText(const TextFont& font, const QString& text, int width, UINT format);
// Tab stops every `tabWidth` units from the line's start (expanded in LayoutText).
qreal TabbedAdvance(const TextFont& font, QStringView text, qreal tabWidth);
int TabWidth(const TextFont& font, UINT format);

} // namespace lum::gdi
