/*
 * Checks the building of SQL conditions as a pair: text with named placeholders and a map of the
 * values bound to them. The table tests compare both halves through Show without running any SQL,
 * while SqlTextDbTest runs conditions against a database and looks at the rows found. Conditions
 * are joined with + or +=, so their placeholder names must stay distinct. The database type in the
 * run state picks the full-text form, which is why tests that build conditions by hand reset it
 * first.
 */
#include "core/SqlText.h"

#include "core/RunState.h"
#include "support/DbFixture.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace core;

namespace {
// Puts both halves into one string so that a failure prints them together, for example "F like :w
// | w=[%abc%]". QVariantMap iterates in key order, so the order of insertion has no effect, and
// the brackets make empty values visible.
std::string Show(const SqlCondition& c) {
    QString out = c.text + " |";
    for (auto it = c.params.constBegin(); it != c.params.constEnd(); ++it)
        out += ' ' + it.key() + "=[" + it.value().toString() + ']';
    return out.toStdString();
}
} // namespace

TEST(StripQuotes, RemovesQuotesKeepsBlanks) {
    // Text of blanks alone becomes empty, while blanks around other text stay, as the next check
    // shows.
    EXPECT_EQ(StripQuotes("   "), "");
    EXPECT_EQ(StripQuotes(" O'Bri\"en` "), " OBrien ");
    EXPECT_EQ(StripQuotes("光明书社"), "光明书社");
}

TEST(BuildMatchCondition, ModesGiveConditionAndBoundValues) {
    ResetRunState(); // Firebird
    struct Case {
        QString field, value, mode, andPos;
        QString text;
        QVariantMap params;
    };
    // andPos places the joiner: "0" puts " and " in front, "1" puts "   and " behind, "" and "2"
    // add none. The value is trimmed first, then split at single blanks in the word modes, so two
    // adjacent blanks leave an empty word whose pattern is "%%". A lone word keeps the bare name
    // v; several get v_1, v_2 and so on. Full text uses containing on b.book_name but like on
    // a.publish.
    const Case cases[] = {
        {"a.isbn", "978", "左匹配", "0", " and a.isbn like :v", {{"v", "978%"}}},
        {"a.isbn", " 978 ", "右匹配", "", "a.isbn like :v", {{"v", "%978"}}},
        {"a.isbn", " 9787 ", "精确查询", "1", "a.isbn = :v   and ", {{"v", "9787"}}},
        {"b.name", "x", "等于空", "0", " and (b.name='' or b.name is null)", {}},
        {"a.publish", "人民", "全文检索", "2", "a.publish like :v", {{"v", "%人民%"}}},
        {"b.name", "红楼", "模糊查询", "0", " and b.name like :v", {{"v", "%红楼%"}}},
        {"b.name", "红楼", "随便什么", "", "b.name like :v", {{"v", "%红楼%"}}}, // unknown mode
        {"b.name",
         " 红 楼 梦 ",
         "模糊查询",
         "",
         "b.name like :v_1 and b.name like :v_2 and b.name like :v_3",
         {{"v_1", "%红%"}, {"v_2", "%楼%"}, {"v_3", "%梦%"}}},
        {"b.name", "红楼", "不包含", "", "b.name not like :v", {{"v", "%红楼%"}}},
        {"b.name",
         "红  梦",
         "不包含",
         "0",
         " and b.name not like :v_1 and b.name not like :v_2 and b.name not like :v_3",
         {{"v_1", "%红%"}, {"v_2", "%%"}, {"v_3", "%梦%"}}}, // two blanks: an empty word
        {"b.book_name", " 红楼 ", "全文检索", "0", " and b.book_name containing :v", {{"v", "红楼"}}},
        {"b.book_name", "x'y", "精确查询", "", "b.book_name = :v", {{"v", "x'y"}}},
    };
    for (const Case& c : cases) {
        // The name "v" is passed so that the expected text can be written out; calls without it
        // get names of their own.
        const SqlCondition got = BuildMatchCondition(c.field, c.value, c.mode, c.andPos, "v");
        EXPECT_EQ(Show(got), Show({c.text, c.params}))
            << c.mode.toStdString() << " " << c.value.toStdString();
    }
}

TEST(BuildMatchCondition, FullTextOnSqlServerUsesContains) {
    ResetRunState();
    G().Gs_DbType = "Mssql";
    EXPECT_EQ(Show(BuildMatchCondition("b.book_name", "红楼", "全文检索", "", "v")),
              Show({"CONTAINS(b.book_name, :v)", {{"v", "红楼"}}}));
    // The type is kept outside this test, so without the reset a later test that does not reset it
    // would still build CONTAINS.
    ResetRunState();
}

TEST(BuildMultiLike, JoinersAndNegation) {
    EXPECT_EQ(Show(BuildMultiLike("abc", " ", "F", "0", "w")), Show({"F like :w", {{"w", "%abc%"}}}));
    // "1" joins the words with or; "2" negates them and joins with and, so a matching row must
    // lack both.
    EXPECT_EQ(Show(BuildMultiLike("a,b", ",", "F", "1", "w")),
              Show({"F like :w_1 or F like :w_2", {{"w_1", "%a%"}, {"w_2", "%b%"}}}));
    EXPECT_EQ(Show(BuildMultiLike("a b", " ", "F", "2", "w")),
              Show({"F not like :w_1 and F not like :w_2", {{"w_1", "%a%"}, {"w_2", "%b%"}}}));
}

TEST(BuildQuotedList, PlaceholdersForEveryItem) {
    // The empty item between the two commas keeps a placeholder, giving four and not three. The
    // outer blanks are trimmed, and the quote stays in the bound value.
    EXPECT_EQ(Show(BuildQuotedList(" A1,B'2,,C3 ", ",", "o")),
              Show({":o_1,:o_2,:o_3,:o_4", {{"o_1", "A1"}, {"o_2", "B'2"}, {"o_3", ""}, {"o_4", "C3"}}}));
    EXPECT_EQ(Show(BuildQuotedList("A1", ",", "o")), Show({":o", {{"o", "A1"}}}));
}

TEST(SqlCondition, ConditionsBuiltApartJoinWithoutClashes) {
    SqlCondition where{"where 1=1", {}};
    where += BuildMatchCondition("a.isbn", "978", "左匹配", "0");
    where += BuildMatchCondition("a.isbn", "7 5", "模糊查询", "0");
    where += BuildQuotedList("x,y", ",");
    // One value for 978, two for the words 7 and 5, two for x and y. A name used twice would
    // overwrite a map entry and lower the count.
    EXPECT_EQ(where.params.size(), 5);
    for (auto it = where.params.constBegin(); it != where.params.constEnd(); ++it)
        EXPECT_TRUE(where.text.contains(':' + it.key())) << it.key().toStdString();

    // The same explicit name for two different values is a programming error caught at once.
    SqlCondition a = BuildMatchCondition("a.isbn", "1", "精确查询", "", "v");
    // "v" and "V" differ only in case and still count as one name, here with the values 1 and 2.
    EXPECT_THROW(a += BuildMatchCondition("b.isbn", "2", "精确查询", "0", "V"), std::logic_error);
}

TEST(TextAfterDashAndReplace, NamePartAndReplaceAll) {
    EXPECT_EQ(TextAfterDash(" 12-光明书社 "), "光明书社");
    EXPECT_EQ(TextAfterDash("光明书社"), "光明书社");
    EXPECT_EQ(TextAfterDash("3-a-b"), "a-b");
    // Replaced text is not scanned again: the first two characters become one and the third
    // follows, leaving two. Repeated passes would shrink them to one.
    EXPECT_EQ(ReplaceAllText("零零零Aa", "零零", "零"), "零零Aa");
    EXPECT_EQ(ReplaceAllText("aAa", "a", "b"), "bAb");
    EXPECT_EQ(ReplaceAllText("abc", "", "x"), "abc");
}

class SqlTextDbTest : public test::DbTest {
protected:
    // The condition is appended to an existing where clause, so it must bring its own leading "
    // and ". The fixed order makes the lists comparable, and the X_ prefix keeps other rows out.
    QStringList Names(const SqlCondition& condition) {
        const SqlCondition sql = "select name from wq_configure where name starting with 'X_' " + condition +
                                 QStringLiteral(" order by name");
        db::Query q = WQdb().exec(sql.text, sql.params);
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};

TEST_F(SqlTextDbTest, ValuesAreMatchedAsPlainText) {
    for (const char* name : {"X_O'Brien 1 or 1=1", "X_plain", "X_1 or 1=1 红楼梦"})
        WQdb().execSql("insert into wq_configure(name, myvalue) values(:n, '')",
                       {{"n", QString::fromUtf8(name)}});

    // Spliced in, this value would make the whole clause true for every row; bound, it equals no
    // name.
    EXPECT_EQ(Names(BuildMatchCondition("name", "x' or '1'='1", "精确查询", "0")), QStringList());
    EXPECT_EQ(Names(BuildMatchCondition("name", "X_O'Brien 1 or 1=1", "精确查询", "0")),
              QStringList({"X_O'Brien 1 or 1=1"}));
    EXPECT_EQ(Names(BuildMatchCondition("name", "O'Brien", "模糊查询", "0")),
              QStringList({"X_O'Brien 1 or 1=1"}));
    // Three words, each a like-term of its own: only rows holding all three.
    EXPECT_EQ(Names(BuildMatchCondition("name", "1 or 1=1", "模糊查询", "0")),
              QStringList({"X_1 or 1=1 红楼梦", "X_O'Brien 1 or 1=1"}));
    EXPECT_EQ(Names(BuildMatchCondition("name", "1=1", "不包含", "0")), QStringList({"X_plain"}));
    EXPECT_EQ(Names(BuildMatchCondition("name", "X_pl", "左匹配", "0")), QStringList({"X_plain"}));
    // BuildQuotedList gives placeholders only, so the caller writes the in (...) around them. The
    // third item tries to close that bracket but is just a name that no row has.
    EXPECT_EQ(Names(" and name in (" + BuildQuotedList("X_plain,X_O'Brien 1 or 1=1,') or 1=1 --", ",") + ")"),
              QStringList({"X_O'Brien 1 or 1=1", "X_plain"}));
}

TEST_F(SqlTextDbTest, FullTextFallsBackToContainingOnFirebird) {
    WQdb().execSql("insert into wq_configure(name, myvalue) values('X_BOOK', 'Dream of the Red Chamber')");
    WQdb().execSql("insert into wq_configure(name, myvalue) values('X_OTHER', 'red')");
    // The phrase is searched whole and without regard to case, so the row holding only "red" does
    // not match. The subselect below supplies a column called book_name.
    const SqlCondition condition = BuildMatchCondition("t.book_name", "RED chamber", "全文检索", "0");
    const SqlCondition sql =
        "select t.name from (select name, myvalue as book_name from wq_configure) t where 1=1" + condition;
    db::Query q = WQdb().exec(sql.text, sql.params);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "X_BOOK");
    EXPECT_FALSE(q.next());
}
