#include "db/TypedNumber.h"

#include <QLocale>
#include <cfloat>
#include <cmath>

namespace db {

namespace {

QString shown(double v, bool integer) {
    if (integer)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

QString outOfRange(const QString& field, const QString& typed, const NumberRange& range) {
    return QStringLiteral("“%1”的值“%2”超出范围（%3 至 %4）")
        .arg(field, typed, shown(range.low, range.integer), shown(range.high, range.integer));
}

QString notANumber(const QString& field, const QString& typed, bool integer) {
    return integer ? QStringLiteral("“%1”的值“%2”不是有效的整数").arg(field, typed)
                   : QStringLiteral("“%1”的值“%2”不是有效的数字").arg(field, typed);
}

// The refusal for a value already read; empty when it is fine.
QString problemOf(double value, const QString& typed, const QString& field, const NumberRange& range) {
    if (!std::isfinite(value))
        return notANumber(field, typed, range.integer);
    if (range.integer && value != std::trunc(value))
        return notANumber(field, typed, true);
    // NaN never passes a comparison, so the range is tested by what is inside it.
    if (!(value >= range.low && value <= range.high))
        return outOfRange(field, typed, range);
    return {};
}

// Reads the text; empty problem when it is a number of the range. A refusal names display, the text
// when display is empty.
std::optional<double> read(const QString& text, const QString& field, const NumberRange& range,
                           QString& problem, const QString& display = {}) {
    const QString t = text.trimmed();
    const QString named = display.isEmpty() ? t : display.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    double value = 0;
    if (range.integer) {
        // A text of more digits than 64 bits hold, or with a fraction or an exponent, reads as a
        // double and meets the range and the whole-number test.
        const qint64 whole = t.toLongLong(&ok);
        value = ok ? double(whole) : t.toDouble(&ok);
    } else {
        value = t.toDouble(&ok); // C locale: "1,5" fails; "nan", "inf" succeed and are refused below
    }
    problem = ok ? problemOf(value, named, field, range) : notANumber(field, named, range.integer);
    return value;
}

} // namespace

NumberRange AnyFiniteNumber() {
    return {-DBL_MAX, DBL_MAX, false};
}

NumberRange IntegerRange(int bits) {
    const double high = std::ldexp(1.0, bits - 1);
    // 2^63-1 is no double; 2^63 stands for it, which is what a 64-bit value reads as.
    return {-high, bits >= 64 ? high : high - 1, true};
}

NumberRange ScaledRange(int bits, int scale) {
    if (scale <= 0)
        return IntegerRange(bits);
    const NumberRange whole = IntegerRange(bits);
    const double factor = std::pow(10.0, scale);
    return {whole.low / factor, whole.high / factor, false};
}

NumberRange MoneyRange() {
    return {-9999999999.99, 9999999999.99, false};
}

NumberRange BookCountRange() {
    return {-999999, 999999, true};
}

std::optional<qint64> ReadBookCount(const QString& text, const QString& field, const QString& typed) {
    QString problem;
    const std::optional<double> value = read(text, field, BookCountRange(), problem, typed);
    if (!problem.isEmpty())
        throw TypedNumberError(field, typed.isEmpty() ? text.trimmed() : typed.trimmed(), problem);
    return value ? std::optional<qint64>(qint64(*value)) : std::nullopt;
}

qint64 CheckBookCount(double value, const QString& field, const QString& typed) {
    const QString problem = problemOf(value, typed.trimmed(), field, BookCountRange());
    if (!problem.isEmpty())
        throw TypedNumberError(field, typed.trimmed(), problem);
    return qint64(value);
}

std::optional<double> ReadTypedNumber(const QString& text, const QString& field, const NumberRange& range) {
    QString problem;
    const std::optional<double> value = read(text, field, range, problem);
    if (!problem.isEmpty())
        throw TypedNumberError(field, text.trimmed(), problem);
    return value;
}

std::optional<qint64> ReadTypedInteger(const QString& text, const QString& field, const NumberRange& range) {
    NumberRange whole = range;
    whole.integer = true;
    QString problem;
    const std::optional<double> value = read(text, field, whole, problem);
    if (!problem.isEmpty())
        throw TypedNumberError(field, text.trimmed(), problem);
    if (!value)
        return std::nullopt;
    bool ok = false;
    const qint64 exact = text.trimmed().toLongLong(&ok);
    return ok ? exact : qint64(*value);
}

double CheckNumber(double value, const QString& field, const NumberRange& range) {
    const QString typed = shown(value, false);
    const QString problem = problemOf(value, typed, field, range);
    if (!problem.isEmpty())
        throw TypedNumberError(field, typed, problem);
    return value;
}

QString TypedNumberProblem(const QString& text, const QString& field, const NumberRange& range) {
    QString problem;
    read(text, field, range, problem);
    return problem;
}

} // namespace db
