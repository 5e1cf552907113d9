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

TEST(BookCodes, ChecksumErrorsOfIsbnAndEan) {
    struct Case {
        const char* code;
        bool error;
    };
    const Case cases[] = {
        {"7536600011", false},    {"080442957x", false}, // a lower-case x is the check character X
        {"080442957X", false},    {"7536600012", true},
        {"9787536600010", false}, {"9787536600011", true},
        {"978753660001", true}, // twelve characters: no valid length
        {"75366000111", true},    {"", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::IsbnChecksumError(QString::fromLatin1(c.code)), c.error) << c.code;
    EXPECT_THROW(core::IsbnChecksumError(QStringLiteral("75366A0011")), std::invalid_argument);
}

TEST(BookCodes, IssnCheckDigitAndEanToIssn) {
    EXPECT_EQ(core::IssnCheckDigit("0317847"), "1");
    EXPECT_EQ(core::IssnCheckDigit("2434561"), "X"); // remainder 1
    EXPECT_EQ(core::IssnCheckDigit("1000007"), "0"); // remainder 0
    EXPECT_THROW(core::IssnCheckDigit("03178"), std::invalid_argument);
    EXPECT_EQ(core::EanToIssn("9770317847001"), "03178471");
    EXPECT_EQ(core::EanToIssn("9772434561006"), "2434561X");
    EXPECT_EQ(core::EanToIssn("9787536600010"), "9787536600010");
    EXPECT_EQ(core::EanToIssn("97703178470"), "97703178470"); // too short for an ISSN inside
}

TEST(BookCodes, PublisherCodes) {
    struct Case {
        const char* code;
        const char* publisher;
    };
    const Case cases[] = {
        {"9787536600010", "5366"},
        {"7536600011", "5366"},
        {"978753660001", "5366"},
        {"9770317847001", "0317"}, // 977: the first four digits after the prefix
        {"9801234567890", "0123"},
        {"03178471", "0317"}, // an ISSN
        {"15001.123", "001"},
        {"15001", ""}, // old unified book numbers
        {"abcdefghij", "ABC"},
        {"7020000000", "02"},
        {"7100000000", "100"},
        {"7300000000", "300"},
        {"7400000000", "4000"},
        {"7600000000", "60000"},
        {"7700000000", "7000"},
        {"7800000000", "80000"},
        {"7900000000", "900000"},
        {"7X00000000", "-1"},
        {"7", "-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::GetIsbnPublisherCode(QString::fromLatin1(c.code)).toStdString(), c.publisher)
            << c.code;
}

TEST(BookCodes, FormatIsbn10) {
    EXPECT_EQ(core::FormatIsbn10("7536600011"), "7-5366-0001-1");
    EXPECT_EQ(core::FormatIsbn10("7020000019"), "7-02-000001-9");
    EXPECT_EQ(core::FormatIsbn10("7900000019"), "7-900000-01-9");
    for (const char* unchanged : {"9787536600010", "6536600011", "753660001", "7X00000000"})
        EXPECT_EQ(core::FormatIsbn10(unchanged), unchanged);
}

// Every form a book of an ISBN may be stored under comes from any one of them: the EAN-13 a scanner
// sends finds the book stored as its ISBN-10, hyphenated or not, and the other way round.
TEST(BookCodes, IsbnForms) {
    const QStringList group7{"9787536600010", "7536600011", "7-5366-0001-1", "978-7-5366-0001-0"};
    const struct {
        const char* code;
        QStringList forms;
    } cases[] = {
        {"9787536600010", group7},
        {"7536600011", {"7536600011", "9787536600010", "7-5366-0001-1", "978-7-5366-0001-0"}},
        {" 7-5366-0001-1 ", {"7-5366-0001-1", "9787536600010", "7536600011", "978-7-5366-0001-0"}},
        {"978-7-5366-0001-0", {"978-7-5366-0001-0", "9787536600010", "7536600011", "7-5366-0001-1"}},
        // a wrong check character: no ISBN, so no other form (its body is another book's)
        {"9787536600019", {"9787536600019"}},
        {"7-5366-0001-2", {"7-5366-0001-2"}},
        {"080442957x", {"080442957X", "9780804429573"}}, // not group 7: no hyphenated forms
        {"9790000000001", {"9790000000001"}},            // 979 has no ISBN-10
        {"97875366000", {"97875366000"}},
        {"abc", {"ABC"}},
        {"  ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::IsbnForms(QString::fromLatin1(c.code)), c.forms) << c.code;
}
