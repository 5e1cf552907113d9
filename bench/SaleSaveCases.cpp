// Saving a retail sale of 200 lines to a member who pays from prepaid money: the till's save path
// beside plain SQL doing the same writes in one transaction.
#include "BenchCase.h"

#include "core/RunState.h"
#include "db/DbError.h"
#include "retail/BookSaleForm.h"
#include "retail/SaleSave.h"

#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace bench {
namespace {

constexpr int kLines = 200;
constexpr int kMember = 4000001;

struct SaleSaveBench {
    std::unique_ptr<retail::TBookSaleForm> till;
    int round = 0;
};
SaleSaveBench& sale() {
    static SaleSaveBench s;
    return s;
}

QString isbnOf(int id) {
    return QStringLiteral("978") + QString::number(id).rightJustified(10, u'0');
}

// Titles with one warehouse only (ids divisible by 10 have two and would open the pick list).
int titleOfLine(int line) {
    const int id = 2000 + line;
    return id % 10 == 0 ? id + 1001 : id;
}

retail::SaleSaveInput inputFor(const retail::TBookSaleForm& till, const BenchData& d) {
    retail::SaleSaveInput in;
    in.storeNo = d.storeNo;
    in.modeId = 1;
    in.discount = 1;
    in.sumSPre = till.TQ_BookSInfo.sum(QStringLiteral("money_s")).toDouble();
    in.memberNo = QStringLiteral("BM001");
    in.memberClientId = kMember;
    in.preMoneyShown = 1e9;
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
        core::G().SALEUSEPREMONEY = QStringLiteral("1");
        d.connection->execSql(
            QStringLiteral("insert into wq_client(store_no,id,ctype,member_no,name,ibdiscount,sub_money) "
                           "values(:s,:id,'M','BM001','会员',1,0)"),
            {{QStringLiteral("s"), d.storeNo}, {QStringLiteral("id"), kMember}});
        sale().till = std::make_unique<retail::TBookSaleForm>();
    },
    [](BenchData& d) {
        retail::TBookSaleForm& t = *sale().till;
        retail::SaleSave(t.TQ_BookSell, t.TQ_BookSInfo, inputFor(t, d)).run();
    },
    [](BenchData& d) {
        // The same rows: header, lines, stock, booking, spending and log, in one transaction.
        db::Connection& c = *d.connection;
        const QString no = QStringLiteral("P%1").arg(++sale().round, 9, 10, QChar(u'0'));
        // The sale's number and the booking's row number, each committed by its counter first.
        for (const char* counter : {"A", "PAYOTHER"}) {
            c.startTransaction();
            c.execSql(QStringLiteral("update wq_maxid set max_id=max_id+1 where ctype=:c"),
                      {{QStringLiteral("c"), QLatin1String(counter)}});
            c.commit();
        }
        c.startTransaction();
        QSqlQuery h(c.database());
        h.prepare(QStringLiteral(
            "insert into "
            "wq_sell(order_no,client_id,order_date,mode_id,other_fee,rate,to_date,discount,remark,"
            "book_sum,money_m,money_s,money_no,money_pf,rec_num,print_num,operator,salesman,store_no,ctype,"
            "cflag,client_ono) values(?,1,current_timestamp,1,0,12,current_timestamp,1,'',?,?,?,0,0,?,0,'b',"
            "'b',?,'S','','BM001')"));
        h.addBindValue(no);
        h.addBindValue(kLines);
        h.addBindValue(kLines * 20.0);
        h.addBindValue(kLines * 20.0);
        h.addBindValue(kLines);
        h.addBindValue(d.storeNo);
        exec(h);
        QSqlQuery l(c.database());
        l.prepare(QStringLiteral(
            "insert into wq_sellmemo(order_no,lib_no,seq_no,book_id,isbn,book_name,money_m,price,money_s,"
            "exch_rate,lib_position,publish,in_mode,book_num,discount,store_no,sts,sts_time,trans_flag,"
            "client_id,ctype) "
            "values(?,1,?,?,?,'书',20,20,20,0,'','','',1,1,?,'0',current_timestamp,'0',1,'S')"));
        QSqlQuery s(c.database());
        s.prepare(QStringLiteral("update wq_libup set sts='2',sts_time=current_timestamp,lib=lib-? where "
                                 "store_no=? and book_id=? and lib_no=1"));
        for (int i = 1; i <= kLines; ++i) {
            const int book = titleOfLine(i);
            l.addBindValue(no);
            l.addBindValue(i);
            l.addBindValue(book);
            l.addBindValue(isbnOf(book));
            l.addBindValue(d.storeNo);
            exec(l);
            s.addBindValue(1);
            s.addBindValue(d.storeNo);
            s.addBindValue(book);
            exec(s);
        }
        c.execSql(QStringLiteral("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,"
                                 "member_no,remark,log_time) values(:r,:c,1,'M',:s,-4000,'BM001',:o,"
                                 "current_timestamp)"),
                  {{QStringLiteral("r"), 900000000 + sale().round},
                   {QStringLiteral("c"), kMember},
                   {QStringLiteral("s"), d.storeNo},
                   {QStringLiteral("o"), no}});
        c.execSql(QStringLiteral("update wq_client set sub_money=sub_money+4000 where ctype='M' and "
                                 "member_no='BM001'"));
        c.execSql(
            QStringLiteral("insert into wq_log(op_name,op_type,order_no,op_date) values('b','新增零售单',"
                           ":o,current_timestamp)"),
            {{QStringLiteral("o"), no}});
        c.commit();
    },
    [] { sale() = {}; },
    [](BenchData&) {
        // A new sale of 200 scanned books to the member, ready to save.
        retail::TBookSaleForm& t = *sale().till;
        t.NewSale();
        t.Et_MemberNo->setText(QStringLiteral("BM001"));
        t.Et_MemberNoKeyPress();
        for (int i = 1; i <= kLines; ++i) {
            t.CT_ISBN->setText(isbnOf(titleOfLine(i)));
            t.CT_ISBNKeyPress();
        }
        if (t.TQ_BookSInfo.recordCount() != kLines)
            qFatal("the till holds %d lines", int(t.TQ_BookSInfo.recordCount()));
    },
}};

} // namespace
} // namespace bench
