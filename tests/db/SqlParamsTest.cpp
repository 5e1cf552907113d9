/*
 * Checks how named SQL parameters are turned into positional ones and how their values are then
 * found by name, with no database involved.
 */
#include "db/SqlParams.h"

#include <gtest/gtest.h>

TEST(SqlParams, NamedParametersBecomePositional) {
    struct Case {
        QString sql;
        QString expected;
        QStringList names;
    };
    // A name used twice is listed twice, because each ? takes its own value by position: two :x
    // give {"x", "x"}. Colons inside quotes, comments or a :: cast stay as they are.
    const Case cases[] = {
        {"select * from t where a=:a and b = :OLD_b", "select * from t where a=? and b = ?", {"a", "OLD_b"}},
        {"insert into t values(:x, ':notparam', :x)", "insert into t values(?, ':notparam', ?)", {"x", "x"}},
        {"select 'it''s :no' from t where c=:c", "select 'it''s :no' from t where c=?", {"c"}},
        {"select a::int -- :comment\n from t", "select a::int -- :comment\n from t", {}},
        {"select \"A:b\" from t /* :x */ where d=:d1", "select \"A:b\" from t /* :x */ where d=?", {"d1"}},
    };
    for (const auto& c : cases) {
        const auto parsed = db::parseNamedParams(c.sql);
        EXPECT_EQ(parsed.sql, c.expected) << c.sql.toStdString();
        EXPECT_EQ(parsed.paramNames, c.names) << c.sql.toStdString();
    }
}

TEST(SqlParams, ValueLookupIgnoresCase) {
    const QVariantMap params{{"Store_No", "80001"}};
    EXPECT_EQ(db::paramValue(params, "STORE_NO").toString(), "80001");
    EXPECT_FALSE(db::paramValue(params, "other").isValid());
}
