// Saving a retail sale of 200 lines to a member who pays from prepaid money: the till's save path
// beside plain SQL doing the same writes in one transaction.
#include "BenchCase.h"
#include "BenchTitles.h"

#include "core/Payments.h"
#include "core/RunState.h"
#include "db/DbError.h"
#include "retail/BookSaleForm.h"
#include "retail/SaleSave.h"

#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace bench {
namespace {

constexpr int kLines = 200;
constexpr int kMember = 4000001;

// The sale's own titles, one per line, found by codes of their own: the generated codes meet
// other stores' titles and other warehouses' stock rows that other cases leave, and a scan that
// finds several rows asks for the pick window.
const OwnTitles kSaleTitles{.firstId = 7100001,
                            .count = kLines,
                            .isbnPrefix = QStringLiteral("9792"),
                            .selfPrefix = QStringLiteral("7"),
                            .name = QStringLiteral("零售书"),
                            .initials = QStringLiteral("LSS")};

struct SaleSaveBench {
    std::unique_ptr<retail::TBookSaleForm> till;
    BenchData* data = nullptr;
    int round = 0;
};
SaleSaveBench& sale() {
    static SaleSaveBench s;
    return s;
}

retail::SaleSaveInput inputFor(const retail::TBookSaleForm& till, const BenchData& d) {
    retail::SaleSaveInput in;
    in.storeNo = d.storeNo;
    in.modeId = 1;
    in.discount = 1;
    in.sumSPre = till.TQ_BookSInfo.sum(QStringLiteral("money_s")).toDouble();
    in.memberNo = QStringLiteral("BM001");
    in.memberClientId = kMember;
    in.memberStore = d.storeNo; // the store of the member's row, as the till passes it
    // What the till shows after the member's number: the save reads the balance again and
    // refuses a booking that differs from what the cashier saw.
    in.preMoneyShown = till.Lbl_PreMoney->text().toDouble();
    in.preMoneyType = QStringLiteral("1");
    return in;
}

void exec(QSqlQuery& q) {
    if (!q.exec())
        throw db::DbError(q.lastError(), q.lastQuery());
}

Registration saleSave{{
    QStringLiteral("Retail sale save, 200 lines, member with prepaid booking"),
    [](BenchData& d) {
        sale().data = &d;
        AddOwnTitles(d, kSaleTitles);
        core::G().SALEUSEPREMONEY = QStringLiteral("1");
        d.connection->execSql(
            QStringLiteral("insert into wq_client(store_no,id,ctype,member_no,name,ibdiscount,sub_money) "
                           "values(:s,:id,'M','BM001','会员',1,0)"),
            {{QStringLiteral("s"), d.storeNo}, {QStringLiteral("id"), kMember}});
        // Money paid in ahead, enough for every round's sale to come off it.
        core::AddPayOther(QStringLiteral("BM001"), kMember, QStringLiteral("insert"), 1, QStringLiteral("M"),
                          d.storeNo, QStringLiteral("10000000"), QStringLiteral("预存"), QString());
        sale().till = std::make_unique<retail::TBookSaleForm>(QStringLiteral("S"));
    },
    [](BenchData& d) {
        retail::TBookSaleForm& t = *sale().till;
        retail::SaleSave(t.TQ_BookSell, t.TQ_BookSInfo, inputFor(t, d)).run();
    },
    [](BenchData& d) {
        // The same statements as the save, in its order, through the driver alone: the server
        // clock and the order-number counter (committed first), the empty header opened; in one
        // transaction the header, the lines, the booking (its clock, its row and the member's
        // local balance), the stock in book order, the level table and the member's spending, the
        // log; after the commit the stored header read back. The booking's row number is drawn
        // in a transaction of its own, as the save does on its counter connection.
        db::Connection& c = *d.connection;
        const QString no = QStringLiteral("P%1").arg(++sale().round, 9, 10, QChar(u'0'));
        QSqlQuery q(c.database());
        q.setForwardOnly(true);
        auto run = [&q](const QString& sql, const QVariantList& values = {}) {
            q.prepare(sql);
            for (const QVariant& v : values)
                q.addBindValue(v);
            exec(q);
            QVariant first;
            if (q.isSelect() && q.next())
                first = q.value(0);
            while (q.isSelect() && q.next()) {
            }
            return first;
        };
        const QString day = run(QStringLiteral("select current_timestamp serv_sysdate from rdb$database"))
                                .toDateTime()
                                .toString(QStringLiteral("yyyyMMdd"));
        DriverTransaction tx(c);
        run(QStringLiteral(
                "update wq_ordermaxid set max_id=max_id+1 where ctype='ORDERHEAD01' and order_date=?"),
            {day});
        if (q.numRowsAffected() == 0)
            run(QStringLiteral(
                    "insert into wq_ordermaxid(ctype,order_date,max_id) values('ORDERHEAD01',?,1)"),
                {day});
        else
            run(QStringLiteral("select max_id from wq_ordermaxid where ctype='ORDERHEAD01' and order_date=?"),
                {day});
        tx.commit();
        run(QStringLiteral("select * from wq_sell rows 0"));
        tx.start();
        run(QStringLiteral("update wq_maxid set max_id=max_id+1 where ctype='PAYOTHER'"));
        const int recNo = run(QStringLiteral("select max_id from wq_maxid where ctype='PAYOTHER'")).toInt();
        tx.commit();

        tx.start();
        run(QStringLiteral(
                "insert into "
                "wq_sell(order_no,client_id,order_date,mode_id,other_fee,rate,to_date,discount,remark,"
                "book_sum,money_m,money_s,money_no,money_pf,rec_num,print_num,operator,salesman,store_no,"
                "ctype,"
                "cflag,client_ono) "
                "values(?,1,current_timestamp,1,0,12,current_timestamp,1,'',?,?,?,0,0,?,0,'b',"
                "'b',?,'S','','BM001')"),
            {no, kLines, kLines * 20.0, kLines * 20.0, kLines, d.storeNo});
        QSqlQuery l(c.database());
        l.prepare(QStringLiteral(
            "insert into wq_sellmemo(order_no,lib_no,seq_no,book_id,isbn,book_name,money_m,price,money_s,"
            "exch_rate,lib_position,publish,in_mode,book_num,discount,store_no,sts,sts_time,trans_flag,"
            "client_id,ctype) "
            "values(?,1,?,?,?,'书',20,20,20,0,'','','',1,1,?,'0',current_timestamp,'0',1,'S')"));
        for (int i = 1; i <= kLines; ++i) {
            l.addBindValue(no);
            l.addBindValue(i);
            l.addBindValue(kSaleTitles.id(i));
            l.addBindValue(kSaleTitles.isbn(i));
            l.addBindValue(d.storeNo);
            exec(l);
        }
        const QDateTime logTime =
            run(QStringLiteral("select current_timestamp serv_sysdate from rdb$database")).toDateTime();
        run(QStringLiteral(
                "insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,log_time,"
                "remark,operator,trans_flag,member_no) values(?,?,1,'M',?,-4000,?,?,'b','0','BM001')"),
            {recNo, kMember, d.storeNo, logTime, no});
        run(QStringLiteral(
                "select sum(money_m) from jx_payother where store_no=? and client_id=? and ctype='M'"),
            {d.storeNo, kMember});
        QSqlQuery s(c.database());
        s.prepare(QStringLiteral("update wq_libup set sts='2',sts_time=current_timestamp,lib=lib-? where "
                                 "store_no=? and book_id=? and lib_no=1"));
        for (int i = 1; i <= kLines; ++i) {
            s.addBindValue(1);
            s.addBindValue(d.storeNo);
            s.addBindValue(kSaleTitles.id(i));
            exec(s);
        }
        run(QStringLiteral("select name,taxrate from wq_busclass where id=3 order by taxrate desc"));
        run(QStringLiteral("update wq_client set sub_money=coalesce(sub_money,0)+4000,ibdiscount=1 where "
                           "member_no='BM001' and ctype='M'"));
        run(QStringLiteral("insert into wq_log(op_type,order_no,op_name,op_date) values('新增零售单',?,'b',"
                           "current_timestamp)"),
            {no});
        tx.commit();
        run(QStringLiteral("select * from wq_sell where store_no=? and order_no=?"), {d.storeNo, no});
    },
    [] {
        BenchData* d = sale().data;
        sale() = {};
        if (d)
            RemoveOwnTitles(*d, kSaleTitles);
    },
    [](BenchData&) {
        // A new sale of 200 scanned books to the member, ready to save.
        retail::TBookSaleForm& t = *sale().till;
        t.NewSale();
        t.Et_MemberNo->setText(QStringLiteral("BM001"));
        t.Et_MemberNoKeyPress();
        if (t.Lbl_PreMoney->text().toDouble() <= 0)
            Fail("the till shows no prepaid money for the member: %s", qPrintable(t.Lbl_PreMoney->text()));
        for (int i = 1; i <= kLines; ++i) {
            t.CT_ISBN->setText(kSaleTitles.isbn(i));
            t.CT_ISBNKeyPress();
        }
        if (t.TQ_BookSInfo.recordCount() != kLines)
            Fail("the till holds %d lines", int(t.TQ_BookSInfo.recordCount()));
    },
}};

} // namespace
} // namespace bench
