/*
 * Checks that text typed into a number box is either read to its value or refused with an error
 * naming the box, and that dataset columns keep the same limits. One table pairs each text with
 * the outcome expected for each kind of box, and both tests walk it. The first calls the reading
 * and checking functions directly; the second sets the texts into the columns of a one-row table
 * and reads them back by SQL. That row is shared by all the cases, so the order of the table
 * decides what it holds at the end.
 */
#include "db/TypedNumber.h"

#include "db/Dataset.h"
#include "support/DbFixture.h"

#include <cmath>
#include <optional>

namespace {

// The hostile texts a clerk (or a scanner) can put into a number box, and what each box kind must
// make of them: the value stored, or a refusal (nullopt).
struct TypedCase {
    const char* text;
    std::optional<double> asNumber;  // a price, discount or amount box (double column)
    std::optional<double> asInteger; // a quantity box (32-bit column)
    std::optional<double> asSmall;   // a warehouse or serial box (16-bit column)
    // The limit is the 32-bit one at two decimals, 2147483647 / 100 = 21474836.47, not nine
    // digits: 12345678 fits, 978702003 does not.
    std::optional<double> asScaled;  // a numeric(9,2) column
    // Whole numbers from -999999 to 999999: 1000000 and 12.5 are both refused.
    std::optional<double> asCount;   // a number of copies or a limit
};

const std::vector<TypedCase>& typedCases() {
    // Values sit on both sides of a limit, such as 32767 and 32768 for 16 bits. 1e400 is too large
    // for a double, so even the widest box refuses it, while 1e20 is finite and passes there. The
    // dataset test ends by expecting -3 in column s, so a row added after "-3" that a small box
    // accepts changes that expectation.
    static const std::vector<TypedCase> cases{
        {"nan", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"NaN", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"-inf", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"infinity", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"1e20", 1e20, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"1e400", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"9787000000001", 9787000000001.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"99999999999", 99999999999.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"2147483647", 2147483647.0, 2147483647.0, std::nullopt, std::nullopt, std::nullopt},
        {"-2147483648", -2147483648.0, -2147483648.0, std::nullopt, std::nullopt, std::nullopt},
        {"2147483648", 2147483648.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"21474836.47", 21474836.47, std::nullopt, std::nullopt, 21474836.47, std::nullopt},
        {"32767", 32767.0, 32767.0, 32767.0, 32767.0, 32767.0},
        {"32768", 32768.0, 32768.0, std::nullopt, 32768.0, 32768.0},
        {"abc", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"1,5", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"12.5", 12.5, std::nullopt, std::nullopt, 12.5, std::nullopt},
        {" 7 ", 7.0, 7.0, 7.0, 7.0, 7.0},
        {"-3", -3.0, -3.0, -3.0, -3.0, -3.0},
        {"0x10", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"999999", 999999.0, 999999.0, std::nullopt, 999999.0, 999999.0},
        {"-999999", -999999.0, -999999.0, std::nullopt, -999999.0, -999999.0},
        {"1000000", 1000000.0, 1000000.0, std::nullopt, 1000000.0, std::nullopt},
        {"12345678", 12345678.0, 12345678.0, std::nullopt, 12345678.0, std::nullopt}, // an EAN-8
        {"978702003", 978702003.0, 978702003.0, std::nullopt, std::nullopt, std::nullopt},
    };
    return cases;
}

} // namespace

TEST(TypedNumberTest, ReadsOnlyFiniteNumbersOfTheRangeAndNamesTheField) {
    for (const TypedCase& c : typedCases()) {
        SCOPED_TRACE(c.text);
        const struct {
            std::optional<double> expected;
            db::NumberRange range;
        } kinds[] = {{c.asNumber, db::AnyFiniteNumber()},
                     {c.asInteger, db::IntegerRange(32)},
                     {c.asSmall, db::IntegerRange(16)},
                     {c.asScaled, db::ScaledRange(32, 2)},
                     {c.asCount, db::BookCountRange()}};
        for (const auto& k : kinds) {
            // The same text goes through both functions: the problem must be empty exactly where
            // the read succeeds, and otherwise equal the text of the error thrown.
            const QString problem = db::TypedNumberProblem(c.text, "单价", k.range);
            if (k.expected) {
                EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
                // No row expects -1, so a read that returns no value cannot pass as a match.
                EXPECT_EQ(db::ReadTypedNumber(c.text, "单价", k.range).value_or(-1), *k.expected);
            } else {
                EXPECT_TRUE(problem.contains("“单价”")) << problem.toStdString();
                try {
                    db::ReadTypedNumber(c.text, "单价", k.range);
                    ADD_FAILURE() << "accepted in a box of " << k.range.low << ".." << k.range.high;
                } catch (const db::TypedNumberError& e) {
                    EXPECT_EQ(e.field(), "单价");
                    EXPECT_EQ(e.text(), problem);
                }
            }
        }
    }
    EXPECT_FALSE(db::ReadTypedNumber("  ", "单价").has_value()) << "a blank box holds no value";
    EXPECT_EQ(db::ReadTypedInteger("2147483647", "数量").value_or(0), 2147483647);
    // This is 2^53 + 1, which a double cannot hold: a detour through double would give
    // 9007199254740992.
    EXPECT_EQ(db::ReadTypedInteger("9007199254740993", "数量", db::IntegerRange(64)).value_or(0),
              9007199254740993LL)
        << "a 64-bit value keeps every digit";
    // Numbers that were computed, not typed, have no text to parse but meet the same limits; 3e9
    // is finite, yet above 2147483647.
    EXPECT_THROW(db::CheckNumber(std::nan(""), "折扣"), db::TypedNumberError);
    EXPECT_THROW(db::CheckNumber(HUGE_VAL, "折扣"), db::TypedNumberError);
    EXPECT_THROW(db::CheckNumber(3e9, "数量", db::IntegerRange(32)), db::TypedNumberError);
}

class TypedNumberDatasetTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A fatal assertion in the base set-up only leaves that function, so without this test the
        // statements below would still run.
        if (HasFatalFailure())
            return;
        // One column for each kind of limit, so a case can be tried on each without touching the
        // others' expectations.
        WQdb().exec("create table t_num (id integer not null primary key, d double precision, q integer,"
                    " s smallint, n numeric(9,2))");
        WQdb().exec("insert into t_num (id, d, q, s, n) values (1, 5, 5, 5, 5)");
        ds.setSql("select * from t_num");
        // The update writes all four value columns, so changing one also sends back the values the
        // dataset holds for the other three.
        ds.setUpdateSql({"insert into t_num (id, d, q, s, n) values (:id, :d, :q, :s, :n)",
                         "update t_num set d=:d, q=:q, s=:s, n=:n where id=:OLD_id",
                         "delete from t_num where id=:OLD_id"});
        ds.open();
    }
    db::Dataset ds;
};

// Typed text set into a dataset (a grid cell, a card's box): refused naming the column and the
// row untouched, or stored exactly as typed.
TEST_F(TypedNumberDatasetTest, TypedTextIsRefusedOrStoredExactly) {
    for (const TypedCase& c : typedCases()) {
        SCOPED_TRACE(c.text);
        // The count limit belongs to no column type, so asCount is left to the first test.
        const struct {
            const char* field;
            std::optional<double> expected;
        } columns[] = {{"d", c.asNumber}, {"q", c.asInteger}, {"s", c.asSmall}, {"n", c.asScaled}};
        for (const auto& col : columns) {
            SCOPED_TRACE(col.field);
            if (!col.expected) {
                try {
                    // The refusal has to come from setValue itself, before anything is posted.
                    ds.setValue(col.field, QString::fromUtf8(c.text));
                    ADD_FAILURE() << "accepted";
                } catch (const db::TypedNumberError& e) {
                    // Case is set aside because the error may spell the column differently from
                    // the caller.
                    EXPECT_EQ(e.field().toUpper(), QString(col.field).toUpper());
                }
                // Accepted cases are posted and committed before the next one, so an edit found
                // open here could only come from the refused value.
                EXPECT_EQ(ds.state(), db::Dataset::State::Browse) << "a refused value starts no edit";
                continue;
            }
            ds.setValue(col.field, QString::fromUtf8(c.text));
            ds.post();
            ds.applyUpdates();
            ds.commitUpdates();
            // A separate query reads the table itself, so a value held only in the dataset would
            // not satisfy the check.
            const double stored =
                WQdb().scalar(QString("select %1 from t_num where id=1").arg(col.field)).toDouble();
            EXPECT_DOUBLE_EQ(stored, *col.expected);
        }
    }
    // Computed values meet the same checks: a NaN price or a wrapped quantity never reaches a row.
    EXPECT_THROW(ds.setValue("d", std::nan("")), db::TypedNumberError);
    EXPECT_THROW(ds.setValue("d", -HUGE_VAL), db::TypedNumberError);
    EXPECT_THROW(ds.setValue("q", qint64(9787000000001)), db::TypedNumberError);
    // Cut to 16 bits, 40000 would turn into 40000 - 65536 = -25536, a plausible but false number.
    EXPECT_THROW(ds.setValue("s", 40000), db::TypedNumberError);
    EXPECT_EQ(ds.state(), db::Dataset::State::Browse);
    EXPECT_EQ(WQdb().scalar("select count(*) from t_num").toInt(), 1);
    // Of the texts a 16-bit column accepts, "-3" comes last in the table, after 32767 and " 7 ";
    // the refused texts after it and the 40000 above must leave it in place.
    EXPECT_DOUBLE_EQ(WQdb().scalar("select s from t_num").toDouble(), -3) << "the last value accepted";
}
