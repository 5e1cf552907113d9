/*
 * Turns a 13-digit code into bars and digit texts measured in modules, and paints them at any
 * scale. EncodeEan13 lets zint lay the symbol out and divides its coordinates by the narrowest
 * bar; DrawEan13 multiplies them by the module width in device pixels. Because an EanSymbol
 * carries no device unit, one encoded symbol can be drawn on devices of different resolution.
 * Horizontal sizes keep the module scale, while the bars are stretched vertically to the height
 * asked for.
 */
#include "printing/EanBarcode.h"

#include "core/BookCodes.h"
#include "printing/PrintFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <memory>
#include <zint.h>

namespace printing {

namespace {

// Lets unique_ptr release the zint symbol on each early return of EncodeEan13 as well as at its
// end.
struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

} // namespace

std::optional<EanSymbol> EncodeEan13(const QString& code) {
    static const QRegularExpression digits13(QStringLiteral("^\\d{13}$"));
    if (!digits13.match(code).hasMatch() || core::IsbnChecksumError(code))
        return std::nullopt;
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return std::nullopt;
    symbol->symbology = BARCODE_EANX;
    const QByteArray data = code.toLatin1();
    // zint numbers its warnings below ZINT_ERROR; a symbol with a warning is still complete and is
    // accepted.
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                        int(data.size())) >= ZINT_ERROR ||
        ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector)
        return std::nullopt;

    // zint's vector units are a fixed multiple of the module; the guard bars are one module wide,
    // so the narrowest bar gives the unit.
    double unit = 0;
    // Zero stands for "no bar seen yet". Widths of 2, 4 and 2 give a unit of 2, so a bar at x 22
    // lies at module 11.
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
        unit = unit == 0 ? r->width : std::min<double>(unit, r->width);
    if (unit <= 0)
        return std::nullopt;

    EanSymbol out;
    out.width = symbol->vector->width / unit;
    out.height = symbol->vector->height / unit;
    // The guard bars reach further down, so the smallest height is that of the ordinary bars;
    // DrawEan13 splits its vertical scaling there.
    double shortest = 0;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next) {
        out.bars.emplace_back(r->x / unit, r->y / unit, r->width / unit, r->height / unit);
        shortest = shortest == 0 ? r->height / unit : std::min<double>(shortest, r->height / unit);
    }
    out.barHeight = shortest;
    for (const zint_vector_string* s = symbol->vector->strings; s; s = s->next) {
        EanSymbol::Digits d;
        d.text = QString::fromLatin1(reinterpret_cast<const char*>(s->text), s->length);
        d.x = s->x / unit;
        d.baseline = s->y / unit;
        d.size = s->fsize / unit;
        // zint's halign is 0 for centred, 1 for left and 2 for right.
        d.align = s->halign == 1 ? Qt::AlignLeft : s->halign == 2 ? Qt::AlignRight : Qt::AlignHCenter;
        out.digits.push_back(d);
    }
    return out;
}

double Ean13WidthModules() {
    // Encoded once, on the first call. The fallback is the standard's 95 modules plus quiet zones
    // of 11 and 7.
    static const double width = [] {
        const auto s = EncodeEan13(QStringLiteral("9787536600010"));
        return s ? s->width : 113.0;
    }();
    return width;
}

void DrawEan13(QPainter& painter, const EanSymbol& symbol, const QPointF& topLeft, double moduleWidth,
               double height) {
    // Below the ordinary bars everything (guard bars' ends, digits) keeps the module's scale;
    // the bars themselves stretch to the height asked for.
    const double below = (symbol.height - symbol.barHeight) * moduleWidth;
    // With a symbol 60 high, bars of 50, a module of 2 and a height of 120, 20 pixels stay below
    // and the bars get 100; y 25 maps to 50 and y 55 to 110. The floor of five modules keeps bars
    // visible when the height asked for is too small, and the symbol then exceeds it.
    const double barsPx = std::max(height - below, 5 * moduleWidth);
    auto mapY = [&](double y) {
        return y <= symbol.barHeight ? y * barsPx / symbol.barHeight
                                     : barsPx + (y - symbol.barHeight) * moduleWidth;
    };
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QRectF& bar : symbol.bars) {
        const double top = mapY(bar.top());
        const double bottom = mapY(bar.bottom());
        painter.drawRect(QRectF(topLeft.x() + bar.left() * moduleWidth, topLeft.y() + top,
                                bar.width() * moduleWidth, bottom - top));
    }
    painter.setPen(Qt::black);
    for (const EanSymbol::Digits& d : symbol.digits) {
        QFont font(InstalledFamily(QStringLiteral("Arial")));
        // Sized in pixels because the painter works in device pixels; QFont rejects a pixel size
        // of 0, hence the minimum of 1.
        font.setPixelSize(std::max(1, qRound(d.size * moduleWidth)));
        font = QFont(font, painter.device());
        painter.setFont(font);
        const QFontMetricsF fm(font);
        const double w = fm.horizontalAdvance(d.text);
        // drawText starts at the left end of the baseline, so centred and right-aligned digits are
        // moved left by half or all of their width.
        double x = topLeft.x() + d.x * moduleWidth;
        if (d.align == Qt::AlignHCenter)
            x -= w / 2;
        else if (d.align == Qt::AlignRight)
            x -= w;
        painter.drawText(QPointF(x, topLeft.y() + mapY(d.baseline)), d.text);
    }
    painter.restore();
}

} // namespace printing
