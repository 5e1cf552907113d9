#pragma once

#include "db/DbError.h"
#include "db/NumberRange.h"

#include <QString>
#include <optional>

namespace db {

// A typed value that is not a number the field can hold. field names the box or column, so the
// refusal says where the bad value is.
class TypedNumberError : public DbError {
public:
    TypedNumberError(const QString& field, const QString& typed, const QString& text)
        : DbError(text), field_(field), typed_(typed) {}
    const QString& field() const { return field_; }
    const QString& typed() const { return typed_; }

private:
    QString field_;
    QString typed_;
};

// The one reading of typed numbers. Blanks around the text are ignored; a decimal point, no group
// separators (C locale), an exponent allowed. Refused, with a message naming the field: anything
// that is not a finite number ("nan", "inf", "infinity", "abc", "1,5"), a fraction where the
// range asks for a whole number, and a value outside the range ("9787000000001" in a 32-bit
// quantity). Blank text gives no value.
std::optional<double> ReadTypedNumber(const QString& text, const QString& field,
                                      const NumberRange& range = AnyFiniteNumber());

// The same for whole numbers, within a 32-bit column unless another range is given.
std::optional<qint64> ReadTypedInteger(const QString& text, const QString& field,
                                       const NumberRange& range = IntegerRange(32));

// A number already held (computed or handed over rather than typed) checked the same way: NaN,
// infinities and values outside the range are refused naming the field.
double CheckNumber(double value, const QString& field, const NumberRange& range = AnyFiniteNumber());

// What a money box takes: amounts of at most 10 integer digits, to the cent. A scanned book code
// (13 digits) typed into a money box is refused rather than booked.
NumberRange MoneyRange();

// What a box or cell takes that holds a number of copies (a line's quantity, a count of the shelf):
// no book trade comes near a million copies, so a scanned book code typed there is refused rather
// than booked. Negative, as far down, for returns and shortfalls.
NumberRange BookCountRange();

// The one reading of a number of copies or a limit, wherever it enters (a grid cell, a batch box,
// an imported row): a whole number of BookCountRange(), refused naming the field and the whole text
// typed. typed is that text when text is only a part of it (the number after a sign); empty, text
// itself. Blank text gives no value.
std::optional<qint64> ReadBookCount(const QString& text, const QString& field, const QString& typed = {});

// A number of copies worked out from what was typed (a batch's sum, a percentage of a line): outside
// BookCountRange() it is refused as the typed text would be, naming the field and that text.
qint64 CheckBookCount(double value, const QString& field, const QString& typed);

// The refusal text for the text, empty when the text reads as a number of the range (or is blank):
// for windows that show the message themselves and put the cursor back in the box.
QString TypedNumberProblem(const QString& text, const QString& field,
                           const NumberRange& range = AnyFiniteNumber());

} // namespace db
