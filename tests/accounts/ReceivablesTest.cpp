#include "accounts/Receivables.h"
#include "accounts/FM_Account.h"
#include "core/Period.h"
#include "core/RunState.h"
#include "db/DatasetModel.h"
#include "support/DbFixture.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <tuple>

using namespace accounts;

namespace {

const QDateTime kFrom(QDate(2026, 1, 1), QTime(0, 0));
const QDateTime kTo(QDate(2026, 1, 31), QTime(23, 59, 59));

class ReceivablesTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        store_ = core::G().Gs_StoreNo;
        core::G().CHARGEACCOUNTDEFID = 9;
        for (auto [id, kind, name] :
             std::initializer_list<std::tuple<int, const char*, const char*>>{{1, "C", "零售客户"},
                                                                              {5, "C", "新华书店"},
                                                                              {6, "P", "人民供应社"},
                                                                              {7, "C", "预存书店"},
                                                                              {8, "C", "费用书店"},
                                                                              {9, "C", "边界书店"}})
            exec("update or insert into wq_client(store_no,id,ctype,name,name_jp,sts) "
                 "values(:s,:id,:k,:n,'','0') "
                 "matching (store_no,id)",
                 {{"id", id}, {"k", QLatin1String(kind)}, {"n", QString::fromUtf8(name)}});
        auto sell = [this](const char* no, int client, const char* kind, double open, const QDateTime& date) {
            exec("insert into wq_sell(store_no,order_no,client_id,ctype,money_s,money_no,order_date) "
                 "values(:s,:o,:c,:k,:m,:m,:d)",
                 {{"o", QLatin1String(no)},
                  {"c", client},
                  {"k", QLatin1String(kind)},
                  {"m", open},
                  {"d", date}});
        };
        const QDateTime mid(QDate(2026, 1, 10), QTime(9, 0));
        sell("S1", 5, "S", 300, mid);
        sell("S2", 5, "S", 200, mid.addDays(5));
        sell("C1", 5, "C", 80, mid.addDays(2));
        sell("S3", 9, "S", 1000, kFrom);          // exactly at the start: outside
        sell("S4", 9, "S", 7, kTo.addMSecs(500)); // the last half second of the end day: inside
        sell("S5", 1, "S", 50, mid);              // the walk-in client
        sell("S6", 5, "S", 0, mid);               // settled
        exec("insert into wq_loading(store_no,order_no,client_id,ctype,money_s,money_no,order_date) "
             "values(:s,'E1',6,'E',200,200,:d)",
             {{"d", mid}});
        auto payother = [this](int rec, int client, const char* kind, int payId, double m) {
            exec("insert into "
                 "jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,remark,operator,"
                 "trans_flag) values(:s,:r,:c,:p,:k,:m,:d,'','张三','0')",
                 {{"r", rec},
                  {"c", client},
                  {"p", payId},
                  {"k", QLatin1String(kind)},
                  {"m", m},
                  {"d", QDateTime(QDate(2026, 1, 5), QTime(8, 0))}});
        };
        payother(1, 5, "C", 4, 100);
        payother(2, 7, "C", 4, 50);
        payother(3, 8, "U", 9, 30);
        exec("insert into wq_pay(store_no,order_no,client_id,ctype,money_pay,order_date,sts_time) "
             "values(:s,'G1',8,'G',30,:d,:d)",
             {{"d", QDateTime(QDate(2026, 1, 8), QTime(8, 0))}});
        exec("insert into wq_paymemo(store_no,order_no,seq_no,sub_order_no,money_pay) "
             "values(:s,'G1',1,'其它费用',30)");
        // Another store's partner 5 and supplier 6 with orders, prepayments, fees and a voucher
        // settling fees, all under the same numbers: none of it counts in this store's list.
        const QVariantMap other{{"o", QStringLiteral("80009")}, {"d", mid}};
        exec("insert into wq_client(store_no,id,ctype,name,name_jp,sts) values(:o,5,'C','分店新华','','0')",
             other);
        exec("insert into wq_client(store_no,id,ctype,name,name_jp,sts) values(:o,6,'P','分店供应社','','0')",
             other);
        exec("insert into wq_client(store_no,id,ctype,name,name_jp,sts) values(:o,8,'C','分店费用','','0')",
             other);
        exec("insert into wq_sell(store_no,order_no,client_id,ctype,money_s,money_no,order_date) "
             "values(:o,'S1',5,'S',900,900,:d)",
             other);
        exec("insert into wq_sell(store_no,order_no,client_id,ctype,money_s,money_no,order_date) "
             "values(:o,'C1',5,'C',90,90,:d)",
             other);
        exec("insert into wq_loading(store_no,order_no,client_id,ctype,money_s,money_no,order_date) "
             "values(:o,'E1',6,'E',600,600,:d)",
             other);
        for (const auto& [rec, kind, payId] :
             {std::tuple{1, "C", 4}, std::tuple{2, "U", 9}, std::tuple{3, "P", 4}})
            exec("insert into "
                 "jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,remark,operator,"
                 "trans_flag) values(:o,:r,:c,:p,:k,70,:d,'','张三','0')",
                 {{"o", QStringLiteral("80009")},
                  {"r", rec},
                  {"c", QByteArray(kind) == "P" ? 6 : 5},
                  {"p", payId},
                  {"k", QLatin1String(kind)},
                  {"d", mid}});
        exec("insert into wq_pay(store_no,order_no,client_id,ctype,money_pay,order_date,sts_time) "
             "values(:o,'G1',5,'G',40,:d,:d)",
             other);
        exec("insert into wq_paymemo(store_no,order_no,seq_no,sub_order_no,money_pay) "
             "values(:o,'G1',1,'其它费用',40)",
             other);
    }
    void exec(const char* sql, QVariantMap p = {}) {
        p.insert("s", store_);
        WQdb().execSql(QString::fromUtf8(sql), p);
    }
    ReceivablesCriteria all(const char* side = "C") const {
        ReceivablesCriteria c;
        c.side = QLatin1String(side);
        c.storeNo = store_;
        c.from = kFrom;
        c.to = core::PeriodEnd(kTo.date());
        c.preMoney = c.otherFee = c.fstOrder = true;
        return c;
    }
    // id -> "tmoney_no/tbackmoney_no/pre_money/other_fee/fst_moneyno/tsubmoney_no"
    QMap<int, QString> run(const ReceivablesCriteria& c) {
        RunReceivables(c, list_);
        QMap<int, QString> rows;
        for (list_.first(); !list_.eof(); list_.next()) {
            QStringList v;
            for (const char* f :
                 {"tmoney_no", "tbackmoney_no", "pre_money", "other_fee", "fst_moneyno", "tsubmoney_no"})
                v << QString::number(list_.asFloat(QLatin1String(f)));
            EXPECT_FALSE(rows.contains(list_.asInteger("id")))
                << "partner listed twice: " << list_.asInteger("id");
            rows.insert(list_.asInteger("id"), v.join('/'));
        }
        return rows;
    }
    db::Dataset list_;
    QString store_;
};

} // namespace

TEST_F(ReceivablesTest, MergesOrdersPrepaymentsAndFeesPerPartner) {
    const QMap<int, QString> rows = run(all());
    EXPECT_EQ(rows.value(5), "500/80/100/0/0/320");
    EXPECT_EQ(rows.value(7), "0/0/50/0/0/-50"); // only a prepayment: appended
    EXPECT_EQ(rows.value(8), "0/0/0/0/0/0");    // fees booked and settled: the row stays
    EXPECT_EQ(rows.value(9), "7/0/0/0/0/7");    // start exclusive, end inclusive
    EXPECT_FALSE(rows.contains(1));             // the walk-in client
    EXPECT_FALSE(rows.contains(6));             // a supplier
    EXPECT_EQ(rows.size(), 4);

    ReceivablesCriteria noSwitches = all();
    noSwitches.preMoney = noSwitches.otherFee = false;
    const QMap<int, QString> plain = run(noSwitches);
    EXPECT_EQ(plain.value(5), "500/80/0/0/0/420");
    EXPECT_FALSE(plain.contains(7));
    EXPECT_FALSE(plain.contains(8));

    ReceivablesCriteria one = all();
    one.clientId = 7;
    EXPECT_EQ(run(one), (QMap<int, QString>{{7, "0/0/50/0/0/-50"}}));

    ReceivablesCriteria byName = all();
    byName.sortBy = QStringLiteral("名称");
    byName.ascending = true;
    run(byName);
    QStringList names;
    for (list_.first(); !list_.eof(); list_.next())
        if (list_.asInteger("id") != 7 && list_.asInteger("id") != 8) // appended after the orders
            names << list_.asString("name");
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);

    // A quote in the name match is a value like any other.
    ReceivablesCriteria quoted = all();
    quoted.nameMatch = QStringLiteral("新'华");
    EXPECT_TRUE(run(quoted).isEmpty());
    quoted.nameMatch = QStringLiteral("新华");
    EXPECT_EQ(run(quoted).keys(), QList<int>{5});
}

TEST_F(ReceivablesTest, SupplierOpeningOrdersOnBothDialects) {
    EXPECT_EQ(run(all("P")), (QMap<int, QString>{{6, "0/0/0/0/200/200"}}));
    ReceivablesCriteria noOpening = all("P");
    noOpening.fstOrder = false;
    EXPECT_TRUE(run(noOpening).isEmpty());

    const QString firebird = OpenOrderSql(all("P")).text;
    EXPECT_TRUE(firebird.contains("iif(")) << firebird.toStdString();
    core::G().Gs_DbType = QStringLiteral("Mssql");
    const QString server = OpenOrderSql(all("P")).text;
    core::G().Gs_DbType = QStringLiteral("Intrbase");
    EXPECT_FALSE(server.contains("iif(")) << server.toStdString();
    EXPECT_TRUE(server.contains("case when t.ctype='E' then t.money_sum else 0 end")) << server.toStdString();
}

TEST_F(ReceivablesTest, WindowHidesSwitchedOffColumnsByFieldNameAfterAMove) {
    TFM_Account f;
    f.cbx_From->setChecked(false);
    f.cbx_To->setChecked(false);
    f.cbx_MoneyPre->setChecked(true);
    f.cbx_OtherFee->setChecked(false);
    f.cbx_FstOrder->setChecked(false);
    f.DBGrid1->horizontalHeader()->moveSection(4, 0);
    f.Btn_QueryClick();
    auto* m = qobject_cast<db::DatasetModel*>(f.DBGrid1->model());
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(f.DBGrid1->isColumnHidden(m->columnOfField("pre_money")));
    EXPECT_TRUE(f.DBGrid1->isColumnHidden(m->columnOfField("other_fee")));
    EXPECT_TRUE(f.DBGrid1->isColumnHidden(m->columnOfField("fst_moneyno")));
    EXPECT_TRUE(f.Lbl_Sums->text().contains(QStringLiteral("预收款:150.00")))
        << f.Lbl_Sums->text().toStdString();
}
