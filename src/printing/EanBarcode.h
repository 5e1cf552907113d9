#pragma once

#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

class QPainter;

namespace printing {

// An EAN-13 symbol as zint lays it out, in modules (the narrowest bar is one module wide): the
// bars from the top edge, the guard bars longer than the others, and the human-readable digits
// under them. Widths include the quiet zones, so symbols side by side never touch.
struct EanSymbol {
    struct Digits {
        QString text;
        double x = 0;        // anchor, see align
        double baseline = 0; // from the top edge
        double size = 0;     // font height
        Qt::Alignment align = Qt::AlignHCenter;
    };
    std::vector<QRectF> bars;
    std::vector<Digits> digits;
    double width = 0;     // modules, quiet zones included
    double height = 0;    // modules, digits included
    double barHeight = 0; // of the ordinary bars; guard bars reach further down
};

// The symbol of a 13-digit EAN code with a right check digit; nothing for any other text (a
// 12-digit code would print a check digit the book does not carry).
std::optional<EanSymbol> EncodeEan13(const QString& code);

// Width of an EAN-13 symbol in modules, quiet zones included.
double Ean13WidthModules();

// Draws the symbol with its top-left corner at topLeft (device pixels): each module moduleWidth
// pixels wide and the whole symbol, digits included, height pixels high. The bars take what the
// digits leave; the digits keep the module's proportions.
void DrawEan13(QPainter& painter, const EanSymbol& symbol, const QPointF& topLeft, double moduleWidth,
               double height);

} // namespace printing
