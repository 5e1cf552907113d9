#include "core/ChineseText.h"

#include <QHash>
#include <QStringEncoder>
#include <array>
#include <cmath>

namespace core {

namespace {

// Level 2 of GB2312 is ordered by radical: its initials are looked up per lead byte.
constexpr std::array<const char*, 32> kLevel2Initials = {
#include "core/PinyinTable.inc"
};
constexpr int kLevel2FirstLead = 0xD8;
constexpr int kLevel2LastLead = 0xF7;

// Level 1 is ordered by pinyin: each bound is the position of the first character of the next
// initial (position 1 is 0xB0A1).
struct Level1Bound {
    int below;
    char letter;
};
constexpr std::array<Level1Bound, 23> kLevel1Bounds = {{
    {37, 'A'},   {221, 'B'},  {454, 'C'},  {638, 'D'},  {660, 'E'},  {785, 'F'},  {940, 'G'},  {1121, 'H'},
    {1416, 'J'}, {1516, 'K'}, {1764, 'L'}, {1915, 'M'}, {1996, 'N'}, {2004, 'O'}, {2126, 'P'}, {2283, 'Q'},
    {2342, 'R'}, {2628, 'S'}, {2784, 'T'}, {2904, 'W'}, {3127, 'X'}, {3433, 'Y'}, {3756, 'Z'},
}};

// The GBK bytes of the text. A character GBK cannot hold becomes the full-width blank, a
// symbol, instead of the encoder's '?', which would pass into the code as a character.
QByteArray ToGbk(const QString& text) {
    QStringEncoder whole("GBK");
    QByteArray bytes = whole(text);
    if (!whole.hasError())
        return bytes;
    bytes.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QStringEncoder one("GBK");
        const QByteArray part = one(QStringView(text).mid(i, len));
        bytes += one.hasError() ? QByteArray("\xA1\xA1") : part;
        i += len - 1;
    }
    return bytes;
}

// Level-2 characters whose generated initial follows a rare reading: the initial of the reading
// in everyday use, so titles are found by the initials their readers type.
char EverydayInitialOf(int lead, int trail) {
    static const QHash<int, char> table = [] {
        const std::pair<const char16_t*, char> readings[] = {
            {u"芎", 'X'}, // 川芎
            {u"丬", 'P'}, // as 爿
            {u"碡", 'Z'}, // 碌碡
            {u"蚵", 'K'}, // 蚵仔煎
            {u"豉", 'C'}, // 豆豉
            {u"蹒", 'P'}, // 蹒跚
        };
        QHash<int, char> t;
        for (const auto& [character, letter] : readings) {
            QStringEncoder gbk("GBK");
            const QByteArray b = gbk(QString::fromUtf16(character));
            if (b.size() == 2)
                t.insert(static_cast<unsigned char>(b[0]) << 8 | static_cast<unsigned char>(b[1]), letter);
        }
        return t;
    }();
    return table.value(lead << 8 | trail, 0);
}

char InitialOf(int lead, int trail) {
    if (const char everyday = EverydayInitialOf(lead, trail))
        return everyday;
    if (lead < 0xB0)
        return ' '; // symbols and full-width signs
    const int n = lead * 94 + trail - 16704;
    if (n < 3756) {
        for (const auto& bound : kLevel1Bounds)
            if (n < bound.below)
                return bound.letter;
    }
    if (trail < 0xA0 || trail == 0xFF || lead < kLevel2FirstLead || lead > kLevel2LastLead)
        return ' ';
    const int column = std::max(trail - 0xA0, 1);
    return kLevel2Initials[lead - kLevel2FirstLead][column - 1];
}

// Blanks and control characters at the ends go, as the codes were always made; a full-width
// blank is a character and stays.
QString TrimControl(const QString& text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from].unicode() <= 0x20)
        ++from;
    while (to > from && text[to - 1].unicode() <= 0x20)
        --to;
    return text.mid(from, to - from);
}

} // namespace

QString GetPinyinInitials(const QString& text) {
    const QByteArray bytes = ToGbk(TrimControl(text));
    QString out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            if (lead != 0x20)
                out += QChar(lead);
            continue;
        }
        // A lead byte cut off at the end counts as if its trail were 0xA0.
        const int trail = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[++i]) : 0xA0;
        out += QChar(InitialOf(lead, trail));
    }
    return out.toUpper();
}

QString MoneyToChinese(double value) {
    static const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    // Units from the last digit of the amount in fen upwards.
    static const QString kUnits = QStringLiteral("分角元拾佰仟万拾佰仟亿拾佰仟万");

    const bool negative = value < 0;
    const QString fen = QString::asprintf("%.0f", std::fabs(value) * 100);
    QString out;
    for (qsizetype i = 0; i < fen.size(); ++i) {
        const int digit = fen[i].digitValue();
        if (digit < 0)
            continue; // "inf" or "nan" has no numerals
        out += kDigits[digit];
        const qsizetype place = fen.size() - 1 - i;
        if (place < kUnits.size())
            out += kUnits[place];
    }

    const auto replace = [&out](const char16_t* from, const char16_t* to) {
        out.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    };
    replace(u"零仟", u"零");
    replace(u"零佰", u"零");
    replace(u"零拾", u"零");
    replace(u"零角", u"零");
    replace(u"零分", u"整");
    replace(u"零零", u"零");
    replace(u"零零", u"零");
    replace(u"零亿", u"亿");
    replace(u"零万", u"万");
    replace(u"零元", u"元");
    if (out == QStringLiteral("整"))
        return QStringLiteral("零元整");
    // An empty ten-thousands group after the hundred millions reads as a zero; the zero this
    // puts before another zero or before 元 must go again (1e8 is 壹亿元整, not 壹亿零元整).
    replace(u"亿万", u"亿零");
    replace(u"零零", u"零");
    replace(u"零元", u"元");
    replace(u"零整", u"整");
    return negative ? QStringLiteral("负") + out : out;
}

QStringList SplitTextByWidth(const QString& text, int count) {
    QStringList pieces;
    if (text.isEmpty() || count < 2)
        return pieces;
    QString piece;
    int width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const int w = text[i].unicode() < 0x80 ? 1 : 2;
        if (width + w > count) {
            pieces << piece;
            piece.clear();
            width = 0;
        }
        piece += QStringView(text).mid(i, len);
        width += w;
        i += len - 1;
    }
    pieces << piece;
    return pieces;
}

double RoundFloat(int decimals, double value) {
    if (!std::isfinite(value))
        return value;
    decimals = std::max(decimals, 0);
    // 15 significant digits: d.dddddddddddddde±x
    const QString text = QString::number(value, 'e', 14);
    const bool negative = text.startsWith(u'-');
    const qsizetype e = text.indexOf(u'e');
    QString digits = text.mid(negative ? 1 : 0, e - (negative ? 1 : 0)).remove(u'.');
    int exponent = text.mid(e + 1).toInt();

    // Digits kept: those before the point and `decimals` after it.
    const int keep = exponent + 1 + decimals;
    if (keep < 0)
        return 0.0;
    if (keep < digits.size()) {
        const bool up = digits[keep] >= u'5';
        digits.truncate(keep);
        if (up) {
            int i = keep - 1;
            for (; i >= 0 && digits[i] == u'9'; --i)
                digits[i] = u'0';
            if (i >= 0) {
                digits[i] = QChar(digits[i].unicode() + 1);
            } else {
                digits.prepend(u'1');
                ++exponent;
            }
        }
        if (digits.isEmpty())
            return 0.0;
    }
    const QString rounded = (negative ? QStringLiteral("-0.") : QStringLiteral("0.")) + digits + u'e' +
                            QString::number(exponent + 1);
    return rounded.toDouble();
}

} // namespace core
