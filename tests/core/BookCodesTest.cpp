#include "core/BookCodes.h"

#include <gtest/gtest.h>
#include <stdexcept>

using core::IsbnCheckDigit;

TEST(IsbnCheckDigit, TenAndThirteenDigitCodes) {
    struct Case {
        const char* body;
        const char* check;
    };
    const Case cases[] = {
        {"753660001", "1"},    {"7536600011", "1"},   // a full ISBN-10: its first nine decide
        {"080442957", "X"},    {"730204006", "0"},    // remainder 1 gives X, remainder 0 gives 0
        {"711111111", "7"},    {"978753660001", "0"}, // EAN-13 over twelve digits
        {"978711111111", "5"}, {"9787536600010", "0"},
        {"978730204006", "4"}, {"97875366000109", "0"}, // longer codes: the first twelve
        {"97875366000", ""},                            // eleven characters have no check digit
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsbnCheckDigit(QString::fromLatin1(c.body)).toStdString(), c.check) << c.body;
}

TEST(IsbnCheckDigit, NonDigitsAndShortBodiesAreConversionErrors) {
    for (const char* body :
         {"75366000A", "7-5366-00", "7536", "", "97875366000X", "９７８７５３６６０００１"})
        EXPECT_THROW(IsbnCheckDigit(QString::fromUtf8(body)), std::invalid_argument) << body;
    // Only the weighed characters must be digits: the old check character is not one of them.
    EXPECT_EQ(IsbnCheckDigit(QStringLiteral("080442957X")), QStringLiteral("X"));
}
