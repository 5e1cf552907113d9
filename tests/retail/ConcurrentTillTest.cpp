// Two tills, each in its own process, selling to one member from her prepaid money at the same
// moment: the balance is spent once, never below zero.
#include "core/Counters.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "retail/BookSaleForm.h"
#include "support/SharedDbTest.h"
#include "support/Workers.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTextStream>
#include <QThread>

using namespace retail;

namespace {

// A till that loads member M001, scans book 1 (60.00) and, once the file args[2] appears, saves.
// Prints "saved" when the sale landed, else "refused " and the message the cashier saw.
int SellFromPrepaid(const QStringList& args) {
    auto data = test::OpenWorkstation(args.value(0), args.value(1));
    if (!data)
        return 2;
    core::G().Gs_Ctype = QStringLiteral("S");
    core::G().SALEUSEPREMONEY = QStringLiteral("1"); // start-up reads it from the store's settings
    QTextStream out(stdout);
    test::ScriptedPromptsGuard prompts;
    TBookSaleForm f(QStringLiteral("S"));
    f.Et_MemberNo->setText(QStringLiteral("M001"));
    f.Et_MemberNoKeyPress();
    f.CT_ISBN->setText(QStringLiteral("9787000000001"));
    f.CT_ISBNKeyPress();
    if (f.Lbl_PreMoney->text() != u"100.00" || f.TQ_BookSInfo.recordCount() != 1) {
        out << "not ready " << f.Lbl_PreMoney->text() << '\n';
        return 3;
    }
    out << "ready\n";
    out.flush();
    while (!QFile::exists(args.value(2)))
        QThread::msleep(2);
    prompts->answer(ui::Answer::Yes); // 确认保存吗？
    f.SaveBtnClick();
    if (f.TQ_BookSInfo.isEmpty())
        out << "saved\n";
    else
        out << "refused " << prompts->lastText() << '\n';
    return 0;
}
const bool kPrepaidTill = test::RegisterWorker("till-prepaid", SellFromPrepaid);

class ConcurrentTillTest : public test::SharedDbTest {
protected:
    void SetUp() override {
        test::SharedDbTest::SetUp();
        if (HasFatalFailure())
            return;
        const QString store = core::G().Gs_StoreNo;
        WQdb().execSql(
            "insert into wq_bookinfo(store_no,id,isbn,name,name_jp,publish,price,in_price,"
            "sale_discount,fst_price,busi_class,self_class,cover) values(:s,1,'9787000000001','书',"
            "'','人民',60,30,1,1,'图书','',0)",
            {{"s", store}});
        WQdb().execSql(
            "insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) values(:s,1,1,100,'A1')",
            {{"s", store}});
        WQdb().execSql("insert into wq_client(store_no,id,ctype,member_no,name,ibdiscount,sub_money,in_date) "
                       "values(:s,30,'M','M001','会员',1,0,:e)",
                       {{"s", store}, {"e", QDateTime(QDate(2099, 1, 1), {})}});
        core::SetConfigValue("NOTPRNSALE", "1");
        core::SetConfigValue("SALEPREMONEYCCLASS", "免扣"); // members without a class pay from the balance
    }
};

} // namespace

TEST_F(ConcurrentTillTest, TwoTillsSpendOneMembersPrepaidMoneyOnce) {
    struct Case {
        const char* mode;
        const char* refusal;
    } cases[] = {
        {"0", "预收款不够,请追加预收款!"},
        {"1", "此会员余额已发生变化，最新余额为:40.00,请在会员编号处回车读取最新数据!"},
    };
    const QString store = core::G().Gs_StoreNo;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        WQdb().execSql("delete from jx_payother");
        WQdb().execSql("delete from wq_sellmemo");
        WQdb().execSql("delete from wq_sell");
        WQdb().execSql("update wq_libup set lib=100");
        WQdb().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,member_no) "
                       "values(900,30,1,'M',:s,100,'M001')",
                       {{"s", store}});
        core::SetConfigValue("SALEPREMONEYTYPE", c.mode);

        const QString go = tempPath(QStringLiteral("go%1").arg(c.mode));
        WQdb().close(); // the file goes to the tills meanwhile
        core::CloseCounterConnection();
        QProcess tills[2];
        for (QProcess& till : tills) {
            till.setStandardErrorFile(tempPath(QStringLiteral("till%1.err").arg(&till - tills)));
            test::StartWorker(till, "till-prepaid", {databasePath(), dir_.path(), go}, workerEnvironment());
        }
        // Both tills up, the member loaded and the book scanned, before either saves.
        QByteArray early[2];
        for (int i = 0; i < 2; ++i)
            while (!early[i].contains("\n") && tills[i].waitForReadyRead(60000))
                early[i] += tills[i].readAllStandardOutput();
        QFile(go).open(QIODevice::WriteOnly);
        QStringList said;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(early[i].left(6), "ready\n");
            EXPECT_TRUE(tills[i].waitForFinished(120000));
            EXPECT_EQ(tills[i].exitCode(), 0);
            said << QString::fromUtf8(early[i].mid(6) + tills[i].readAllStandardOutput()).trimmed();
        }
        WQdb().open();

        said.sort();
        EXPECT_EQ(
            said.join(u'|'),
            (QStringList{QStringLiteral("refused ") + QString::fromUtf8(c.refusal), "saved"}.join(u'|')));
        EXPECT_EQ(WQdb().scalar("select count(*) from wq_sell").toInt(), 1);
        EXPECT_DOUBLE_EQ(WQdb().scalar("select sum(money_m) from jx_payother where client_id=30").toDouble(),
                         40);
        EXPECT_EQ(WQdb().scalar("select lib from wq_libup where book_id=1").toInt(), 99);
    }
}
