/*
 * Places the texts of an envelope, a parcel form or an express form at fixed millimetre positions
 * and paints them. EnvelopeLayout needs no painter and yields a plain list; DrawEnvelope turns
 * that list into device dots with the two factors it is given, of the kind DotsPerMillimetre works
 * out. Positions stay whole numbers throughout, so one factor moves all texts consistently.
 */
#include "printing/Envelopes.h"

#include <QPainter>
#include <cmath>

namespace printing {

// Spreads a postcode over printed digit boxes: "1000" with two blanks gives "1  0  0  0". An empty
// text stays empty.
QString SpaceOutChars(const QString& text, const QString& sep) {
    QStringList chars;
    for (QChar c : text)
        chars << QString(c);
    return chars.join(sep).trimmed();
}

// At 300 dpi 11.811 becomes 12, so a text at 50 mm starts at dot 600.
int DotsPerMillimetre(int dpi) {
    // Rounded once to four decimals, then to the whole dot.
    return int(std::lround(std::lround(dpi * 10000.0 / 25.4) / 10000.0));
}

std::vector<EnvelopeText> EnvelopeLayout(const EnvelopeInput& in) {
    const int a = in.left, b = in.top;
    const EnvelopeParty& p = in.partner;
    const EnvelopeParty& s = in.self;
    std::vector<EnvelopeText> t;
    switch (in.form) {
    case EnvelopeForm::Envelope:
        t.push_back({a + 10, b + 12, SpaceOutChars(p.postcode, QStringLiteral("  ")), 16});
        t.push_back({a + 40, b + 30, p.address});
        t.push_back({a + 50, b + 40, in.contactInsteadOfName ? p.contact : p.name});
        if (in.printSelf) {
            t.push_back({a + 120, b + 85, s.name});
            t.push_back({a + 120, b + 90, QStringLiteral("联系地址: ") + in.selfAddress});
            // Two points smaller than the print font, 10 for a font of 12. A result of 0 or less
            // makes DrawEnvelope keep the print font's size.
            t.push_back({a + 170, b + 95, QStringLiteral("邮政编码: ") + s.postcode, in.fontSize - 2});
        }
        break;
    case EnvelopeForm::Parcel:
        t.push_back({a + 21, b + 18, SpaceOutChars(p.postcode, QStringLiteral("  ")), 16});
        t.push_back({a + 35, b + 25, p.address});
        t.push_back({a + 35, b + 34, p.name});
        t.push_back({a + 83, b + 34, p.phone});
        t.push_back({a + 35, b + 42, s.address});
        t.push_back({a + 120, b + 50, in.inObj});
        t.push_back({a + 35, b + 52, s.name});
        t.push_back({a + 35, b + 58, s.postcode});
        t.push_back({a + 83, b + 58, s.phone});
        t.push_back({a + 133, b + 58, in.objValue});
        t.push_back({a + 108, b + 83, in.signName});
        break;
    // Sender on the left half, partner on the right; the bottom row has its own size of 9.
    case EnvelopeForm::Express:
        t.push_back({a + 32, b + 30, s.contact});
        t.push_back({a + 72, b + 30, s.phone});
        t.push_back({a + 125, b + 30, p.contact});
        t.push_back({a + 172, b + 30, p.phone});
        t.push_back({a + 25, b + 40, s.name});
        t.push_back({a + 120, b + 40, p.name});
        t.push_back({a + 25, b + 50, s.address});
        t.push_back({a + 120, b + 50, p.address});
        t.push_back({a + 83, b + 63, SpaceOutChars(s.postcode, QStringLiteral(" ")), 9});
        t.push_back({a + 123, b + 63, p.city, 9});
        t.push_back({a + 175, b + 63, SpaceOutChars(p.postcode, QStringLiteral(" ")), 9});
        break;
    }
    return t;
}

void DrawEnvelope(QPainter& painter, const std::vector<EnvelopeText>& texts, const QFont& font,
                  int dotsPerMmX, int dotsPerMmY) {
    for (const EnvelopeText& t : texts) {
        if (t.text.trimmed().isEmpty())
            continue;
        // A fresh copy for each text, so one text's own size does not carry over to the next.
        QFont f = font;
        if (t.size > 0)
            f.setPointSize(t.size);
        painter.setFont(f);
        const QPoint at(t.x * dotsPerMmX, t.y * dotsPerMmY);
        // The text's top-left corner at the point, not its baseline.
        const QRect box(at, QSize(painter.device()->width() + 1, painter.device()->height() + 1));
        // The box is larger than the whole device, so its size never limits the text, and the
        // single-line flag turns line breaks into blanks.
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, t.text);
    }
}

} // namespace printing
