#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// The system symbols the views name ("checkmark", "wifi.slash") drawn from
// the freedesktop icon theme. The platform's theme is used when it names
// one, Adwaita otherwise; a symbol the table does not know, or one the
// theme lacks, is drawn as a neutral placeholder.
namespace tolva::symbols {

// The theme icon names for a symbol, best first; empty for an unknown symbol.
QStringList themeNames(const QString& symbol);

// Every symbol the table knows.
QStringList knownSymbols();

// The theme icon for the symbol; null when neither the table nor the theme
// has one.
QIcon icon(const QString& symbol);

// The symbol in one colour, `size` points square, at the given pixel ratio.
QPixmap pixmap(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio);

// Draws the symbol in one colour, centred in `rect` at the largest square
// size that fits.
void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& color);

} // namespace tolva::symbols
