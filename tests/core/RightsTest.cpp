#include "core/Rights.h"
#include "core/RunState.h"
#include "support/DbFixture.h"

using namespace core;

namespace {

// Operators and rights of the store: 02 holds his own rights; 03 belongs to the group 零售组,
// whose rights are his; names and ids with quotes must work like any other text.
class RightsTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        addOperator("02", "张三", "门市");
        addOperator("03", "李四", "零售组");
        addOperator("G1", "零售组", "分组");
        addOperator("0'4", "O'Neil", "O'Neil组");
        addOperator("G'2", "O'Neil组", "分组");
        addRight("02", "BOOKOUT_INPUT", "Y", "批销");
        addRight("02", "BOOKIN_INPUT", "N", "进货");
        addRight("02", "BOOKSALE_INPUT", "", "零售");
        addRight("03", "BOOKOUT_INPUT", "Y", "批销"); // his own row; the group's rights count
        addRight("G1", "BOOKSALE_INPUT", "Y", "零售");
        addRight("G'2", "QUERYORDER", "Y", "单据查询");
        addRight("0'4", "BROW_LOG", "Y", "日志查询");
        // The same group name in another store must not lend its rights.
        WQdb().execSql(
            "insert into wq_operator (store_no, id, name, department) values ('X9', 'G7', '门市', '分组')");
        addRight("G7", "ALLCHECK", "Y", "结算", "X9");
    }

    void addOperator(const QString& id, const QString& name, const QString& department) {
        WQdb().execSql(
            "insert into wq_operator (store_no, id, name, department) values (:s, :id, :name, :dept)",
            {{"s", G().Gs_StoreNo}, {"id", id}, {"name", name}, {"dept", department}});
    }
    void addRight(const QString& id, const QString& code, const QString& flag, const QString& caption,
                  const QString& store = {}) {
        WQdb().execSql("insert into wq_operatormemo (store_no, id, yourright, cflag, rightname) "
                       "values (:s, :id, :code, :flag, :caption)",
                       {{"s", store.isEmpty() ? G().Gs_StoreNo : store},
                        {"id", id},
                        {"code", code},
                        {"flag", flag},
                        {"caption", caption}});
    }
    void logIn(const QString& id, const QString& department) {
        G().Gs_OperatorId = id;
        G().Gs_Department = department;
    }
};

} // namespace

TEST_F(RightsTest, OwnRightsGroupRightsAndFlags) {
    struct Case {
        const char* id;
        const char* department;
        const char* code;
        bool granted;
    } cases[] = {
        {"02", "门市", "BOOKOUT_INPUT", true},    // own row "Y"
        {"02", "门市", "BOOKIN_INPUT", false},    // "N"
        {"02", "门市", "BOOKSALE_INPUT", false},  // empty flag
        {"02", "门市", "NO_SUCH_RIGHT", false},   // no row
        {"02", "门市", "ALLCHECK", false},        // the group of that name lives in another store
        {"03", "零售组", "BOOKSALE_INPUT", true}, // the group's right
        {"03", "零售组", "BOOKOUT_INPUT", false}, // his own right does not count inside a group
        {"0'4", "O'Neil组", "QUERYORDER", true},  // quoted group name and id
        {"0'4", "O'Neil组", "BROW_LOG", false},
        {"0'4", "门市'", "BROW_LOG", true}, // no such group: his own rows, quoted id
        {"01", "", "BOOKIN_INPUT", true},   // the seeded administrator
    };
    for (const Case& c : cases) {
        logIn(c.id, c.department);
        EXPECT_EQ(HasRight(G().Gs_StoreNo, c.code, false), c.granted) << c.id << " " << c.code;
    }
    EXPECT_TRUE(prompts->texts().isEmpty()) << "silent tests show nothing";
}

// The row's name, else the right's caption for an operator without a row for it; a code that is
// no right has no name.
TEST_F(RightsTest, RefusalNamesTheRightFromItsRowOrItsCaption) {
    logIn("02", "门市");
    EXPECT_FALSE(HasRight(G().Gs_StoreNo, "BOOKIN_INPUT", true));
    EXPECT_FALSE(HasRight(G().Gs_StoreNo, "BROW_LOG", true));
    EXPECT_FALSE(HasRight(G().Gs_StoreNo, "NO_SUCH_RIGHT", true));
    EXPECT_TRUE(HasRight(G().Gs_StoreNo, "BOOKOUT_INPUT", true));
    EXPECT_EQ(prompts->texts(), QStringList({"对不起，你没有[进货]这个权限！", "对不起，你没有[日志查询]这个权限！",
                                             "对不起，你没有[]这个权限！"}));
}

TEST_F(RightsTest, QuotesInValuesAreOrdinaryText) {
    logIn("x' or '1'='1", "x' or '1'='1");
    EXPECT_FALSE(HasRight(G().Gs_StoreNo, "BOOKOUT_INPUT", false));
    EXPECT_FALSE(HasRight("' or ''='", "BOOKOUT_INPUT' or 'a'='a", false));
}

TEST_F(RightsTest, RightsAreReadAtEveryCall) {
    logIn("02", "门市");
    EXPECT_FALSE(HasRight(G().Gs_StoreNo, "BOOKIN_INPUT", false));
    WQdb().execSql("update wq_operatormemo set cflag='Y' where id='02' and yourright='BOOKIN_INPUT'");
    EXPECT_TRUE(HasRight(G().Gs_StoreNo, "BOOKIN_INPUT", false));
}
