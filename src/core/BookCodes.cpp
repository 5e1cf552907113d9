/*
 * Computes and checks the check characters of ISBN-10, EAN-13 and ISSN codes, and derives other
 * texts from a code: its ISSN, its publisher part, its hyphenated form and the forms it may be
 * stored under. The check functions weigh digits through one helper that throws on a non-digit or
 * a short text. IsbnForms builds on the rest: it strips the hyphens, checks the code, then
 * rebuilds both forms from their nine common digits. No state is kept between calls.
 */
#include "core/BookCodes.h"

#include <stdexcept>

namespace core {

namespace {

int digitAt(const QString& text, qsizetype i) {
    // The length test comes first, so a body that is too short throws here instead of being
    // indexed past its end.
    if (i >= text.size() || text[i] < u'0' || text[i] > u'9')
        throw std::invalid_argument(QStringLiteral("'%1' is not a valid book code").arg(text).toStdString());
    return text[i].unicode() - u'0';
}

// The weighted modulo-11 check character of ISBN-10 and ISSN: the first `count` digits weighted
// count+1 down to 2; a remainder of 1 gives "X".
QString modulo11CheckChar(const QString& body, int count) {
    int sum = 0;
    // For 753660001 the products are 70, 45, 24, 42, 36, 0, 0, 0 and 2, together 219; 219 % 11 is
    // 10, so the check character is 1.
    for (int i = 0; i < count; ++i)
        sum += (count + 1 - i) * digitAt(body, i);
    const int r = sum % 11;
    if (r == 0)
        return QStringLiteral("0");
    if (r == 1)
        return QStringLiteral("X");
    return QString::number(11 - r);
}

} // namespace

QString IsbnCheckDigit(const QString& body) {
    const qsizetype length = body.size();
    if (length == 11)
        return {};
    if (length <= 10) {
        return modulo11CheckChar(body, 9);
    }
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (i % 2 == 0 ? 1 : 3) * digitAt(body, i);
    // The outer % 10 turns a 10 into 0: 978753660001 weighs to 100, which gives 10 - 0 = 10 and so
    // the digit 0.
    return QString::number((10 - sum % 10) % 10);
}

bool IsbnChecksumError(const QString& code) {
    // The whole code can be passed as the body, because its length picks the weighing and the
    // check character itself is not weighed.
    if (code.size() == 10)
        return IsbnCheckDigit(code) != code.mid(9, 1).toUpper();
    if (code.size() == 13)
        return IsbnCheckDigit(code) != code.mid(12, 1);
    return true;
}

QString IssnCheckDigit(const QString& body) {
    return modulo11CheckChar(body, 7);
}

QString EanToIssn(const QString& code) {
    if (!code.startsWith(u"977") || code.size() <= 12)
        return code;
    const QString body = code.mid(3, 7);
    return body + IssnCheckDigit(body);
}

QString GetIsbnPublisherCode(const QString& code) {
    // Tested before the length, so a code of any length that starts with 15 ends here; without a
    // dot the answer is empty, not "-1".
    if (code.startsWith(u"15")) {
        const qsizetype dot = code.indexOf(u'.');
        return dot < 0 ? QString() : code.mid(2, dot - 2);
    }
    QString isbn = code;
    if (code.size() == 12 || code.size() == 13) {
        if (code.startsWith(u"98"))
            return code.mid(2, 4);
        isbn = code.mid(3);
        if (code.startsWith(u"977"))
            return isbn.left(4);
    } else if (code.size() == 8) {
        return code.left(4);
    }

    if (isbn.size() == 10 && isbn[0] >= u'A' && isbn[0] <= u'z')
        return isbn.left(3).toUpper();
    // Group 7: the publisher code starts after the group digit, its first digit giving its
    // length.
    static const int kLength[10] = {2, 3, 3, 3, 4, 4, 5, 4, 5, 6};
    if (isbn.size() < 2 || isbn[1] < u'0' || isbn[1] > u'9')
        return QStringLiteral("-1");
    // The second digit picks the length: 7536600011 has 5 there, so four digits follow the group,
    // 5366.
    return isbn.mid(1, kLength[isbn[1].unicode() - u'0']);
}

QString FormatIsbn10(const QString& isbn) {
    if (isbn.size() != 10 || !isbn.startsWith(u'7'))
        return isbn;
    const QString publisher = GetIsbnPublisherCode(isbn);
    if (publisher == u"-1")
        return isbn;
    // Publisher and title share the eight digits between group and check character, so 5366 leaves
    // 0001.
    const QString title = isbn.mid(1 + publisher.size(), 8 - publisher.size());
    return QStringLiteral("7-") + publisher + u'-' + title + u'-' + isbn[9];
}

QStringList IsbnForms(const QString& code) {
    QStringList forms;
    const auto add = [&forms](const QString& form) {
        if (!form.isEmpty() && !forms.contains(form))
            forms << form;
    };
    const QString given = code.trimmed().toUpper();
    add(given);
    QString plain = given;
    plain.remove(u'-').remove(u' ');
    // Indexes without a bounds check, so the callers below test the size first.
    const auto digits = [&plain](qsizetype n) {
        for (qsizetype i = 0; i < n; ++i)
            if (plain[i] < u'0' || plain[i] > u'9')
                return false;
        return true;
    };
    QString body; // the nine digits both forms share
    if (plain.size() == 13 && plain.startsWith(u"978") && digits(13))
        body = plain.mid(3, 9);
    else if (plain.size() == 10 && digits(9) && (plain[9] == u'X' || digits(10)))
        body = plain.left(9);
    // A code whose check character is wrong is no ISBN: it names only what is stored under it.
    if (body.isEmpty() || IsbnChecksumError(plain))
        return forms;
    const QString isbn10 = body + IsbnCheckDigit(body);
    const QString ean13 = QStringLiteral("978") + body + IsbnCheckDigit(QStringLiteral("978") + body);
    const QString hyphenated10 = FormatIsbn10(isbn10);
    add(ean13);
    add(isbn10);
    if (hyphenated10 != isbn10) {
        add(hyphenated10);
        // The ISBN-10 check character is cut off and the EAN-13 one put in its place, as the two
        // are computed differently: 7-5366-0001-1 becomes 978-7-5366-0001-0.
        add(QStringLiteral("978-") + hyphenated10.chopped(1) + ean13.back());
    }
    return forms;
}

} // namespace core
