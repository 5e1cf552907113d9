#pragma once

namespace db {

// The values a number box or a numeric column may take.
struct NumberRange {
    double low;
    double high;
    bool integer = false;
};

// Every finite double.
NumberRange AnyFiniteNumber();
// What a 16, 32 or 64-bit integer column holds.
NumberRange IntegerRange(int bits);
// What a column holds whose values are integers of the given bits scaled by 10^-scale (Firebird's
// numeric and decimal columns).
NumberRange ScaledRange(int bits, int scale);

} // namespace db
