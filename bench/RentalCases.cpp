// The rental counter: a member's open loans found among two million sales lines, and a save of
// 20 returns and 20 new loans, each beside plain SQL doing the same database work.
#include "BenchCase.h"

#include "core/RunState.h"
#include "db/DbError.h"
#include "db/SqlParams.h"
#include "retail/RentalWork.h"

#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace bench {
namespace {

constexpr int kSalesLines = 2000000;
constexpr int kLinesPerOrder = 100;
// One line in ten is a rental, so 200 000 rental lines spread over 20 000 clients give ten to
// each.
constexpr int kRentClients = 20000; // every client with loans among the lines
// Must stay above kRentClients: addOpenLoans and the save case's cleanup delete by client_id, and
// an id within 1..20000 would take generated lines with it.
constexpr int kSaveClient = 9900001;
constexpr int kSaveLines = 20;
constexpr int kReturnBooks = 3001; // the open loans taken back: books 3001..3020
constexpr int kLoanBooks = 4001;   // the books lent: 4001..4020

// A failed statement leaves as an exception carrying the driver's error and the SQL text, so
// callers go on only after success.
void exec(QSqlQuery& q) {
    if (!q.exec())
        throw db::DbError(q.lastError(), q.lastQuery());
}

// Forward-only is set before the query runs, so that Qt need not keep rows already passed; results
// can then be walked only once, with next().
void prepare(QSqlQuery& q, const QString& sql) {
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        Fail("prepare failed: %s", qPrintable(q.lastError().text()));
}

// Two million lines under orders "BR…": nine in ten retail and wholesale lines, one in ten a
// rental line of one of 20 000 clients, a third of those still out. The rental lines are of the
// last 300 days; the others are three years old, before the generated two years of orders, so
// that the cases reading a period of sales (book analysis, category statistics, the stock check)
// read the same lines whether or not this case ran before them.
void addSalesLines(BenchData& d) {
    db::Connection& c = *d.connection;
    DriverTransaction tx(c);
    // The loop runs on the server, so two million inserts cost one round trip. For a rental line i
    // = 10k the client is k mod 20000 + 1, and the loan is still out when k divides by 3. Client 1
    // has k = 0, 20000, ..., 180000, of which four divide by 3; client 2 has three such lines.
    // Every client thus has three or four open loans, which the lookups rely on when they treat an
    // empty result as a failure.
    const QString block =
        QStringLiteral(
            "execute block as declare i integer = 0; declare t char(1); declare s char(1); begin "
            "while (i < %1) do begin "
            "t = case when mod(i, 10) = 0 then 'R' when mod(i, 2) = 0 then 'A' else 'S' end; "
            "s = case when t = 'R' and mod(i, 3) = 0 then '6' when t = 'R' then '7' else '0' end; "
            "insert into wq_sellmemo (store_no, order_no, seq_no, book_id, isbn, book_name, price, money_m, "
            "money_s, book_num, lib_no, sts, sts_time, client_id, ctype) values (%2, 'BR' || (:i / %3), "
            "mod(:i, %3) + 1, mod(:i, 100000) + 1, 'x', '书名', 20, 20, 0, 1, 1, :s, "
            "dateadd(iif(:t = 'R', 0, -1100) - mod(:i, 300) day to current_timestamp), mod(:i / 10, %4) + 1, "
            ":t); "
            "i = i + 1; end end")
            .arg(kSalesLines)
            .arg(db::QuoteLiteral(d.storeNo))
            .arg(kLinesPerOrder)
            .arg(kRentClients);
    // The names :i, :s and :t in the text are the block's own variables, not parameters to bind.
    RunAsItStands(c, block);
    tx.commit();
    // Firebird does not refresh an index's stored selectivity on insert. Without this the
    // optimizer would plan from figures taken before the two million lines came in.
    c.execSql(QStringLiteral("set statistics index wq_sellmemo_rent_idx"));
}

// Both sides of the lookup case advance the same round counter, so a lookup by one side does not
// repeat the client the other has just read.
struct OpenLoanLookup {
    std::unique_ptr<QSqlQuery> plain;
    int round = 0;
};
OpenLoanLookup& lookup() {
    static OpenLoanLookup l;
    return l;
}

// 7919 shares no factor with 20 000, so the rounds visit every client once before one repeats.
// Round 1 gives client 7920, round 2 gives 15839 and round 3 wraps to 3758. The product is taken
// in 64 bits because an int would overflow after some 271 000 rounds.
int clientOfRound(int round) {
    return 1 + int((quint64(round) * 7919u) % quint64(kRentClients));
}

// The cleanup functions take no argument, so each setup leaves its data here for them. It stays
// null if no setup ran, hence their checks.
BenchData* g_data = nullptr;

// The functions stand in this order: setup, the project's own lookup, the plain SQL lookup,
// cleanup.
Registration openLoans{{
    QStringLiteral("Rental open loans among 2 000 000 sales lines"),
    [](BenchData& d) {
        g_data = &d;
        // The lines and index statistics must be in place before the prepare below, since Firebird
        // chooses a statement's plan when it is prepared.
        addSalesLines(d);
        lookup().plain = std::make_unique<QSqlQuery>(d.connection->database());
        prepare(
            *lookup().plain,
            QStringLiteral("select store_no,order_no,seq_no,book_id,isbn,book_name,publish,price,money_m,"
                           "money_s,book_num,lib_no,lib_position,remark,sts,sts_time from wq_sellmemo where "
                           "store_no=? and ctype='R' and client_id=? and sts='6' order by "
                           "sts_time,order_no,seq_no"));
    },
    [](BenchData& d) {
        const std::vector<retail::RentalLine> loans =
            retail::OpenLoans(d.storeNo, clientOfRound(++lookup().round));
        if (loans.empty())
            Fail("no open loans found");
    },
    [](BenchData& d) {
        QSqlQuery& q = *lookup().plain;
        q.bindValue(0, d.storeNo);
        q.bindValue(1, clientOfRound(++lookup().round));
        exec(q);
        int found = 0;
        while (q.next()) {
            // Reads all 16 selected columns, so that the plain side also pays for fetching the
            // values. The bound must change together with the select list.
            for (int c = 0; c < 16; ++c)
                (void)q.value(c);
            ++found;
        }
        if (found == 0)
            Fail("plain: no open loans found");
    },
    [] {
        // Releases the prepared query, which the static would otherwise hold until the program
        // ends, and sets the round back to 0.
        lookup() = {};
        if (g_data)
            g_data->connection->execSql(
                QStringLiteral("delete from wq_sellmemo where order_no starting with 'BR'"));
    },
}};

// The member's 20 open loans, written afresh before every save.
void addOpenLoans(BenchData& d) {
    db::Connection& c = *d.connection;
    // Clears the previous round's returned lines and new loans alike. Left in place, the loans
    // would add 20 × 20 = 400 to the money held each round, until it passed the member's deposit
    // of 100000.
    c.execSql(QStringLiteral("delete from wq_sellmemo where store_no=:s and ctype='R' and client_id=:c"),
              {{QStringLiteral("s"), d.storeNo}, {QStringLiteral("c"), kSaveClient}});
    c.startTransaction();
    for (int i = 0; i < kSaveLines; ++i)
        c.execSql(
            QStringLiteral("insert into wq_sellmemo(store_no,order_no,seq_no,book_id,isbn,book_name,price,"
                           "money_m,money_s,book_num,lib_no,sts,sts_time,client_id,ctype) values(:s,'RLOAN',"
                           ":q,:b,'x','书名',20,20,0,1,1,'6',dateadd(-3 day to current_timestamp),:c,'R')"),
            {{QStringLiteral("s"), d.storeNo},
             {QStringLiteral("q"), i + 1},
             {QStringLiteral("b"), kReturnBooks + i},
             {QStringLiteral("c"), kSaveClient}});
    c.commit();
}

// The request is built once in setup and passed to every project save; plainRound only numbers the
// plain side's orders.
struct RentalSave {
    retail::RentalSaveRequest request;
    int plainRound = 0;
};
RentalSave& save() {
    static RentalSave s;
    return s;
}

Registration rentalSave{{
    QStringLiteral("Rental save of 20 returns and 20 loans"),
    [](BenchData& d) {
        g_data = &d;
        // The deposit, tot_money, is 100000 against the 400 of books held after a save, so the
        // deposit check passes.
        d.connection->execSql(
            QStringLiteral(
                "insert into wq_client(store_no,id,ctype,member_no,name,cclass,tot_money,ibdiscount,"
                "sub_money,trans_flag) values(:s,:id,'M','RBENCH','借书会员','普通',100000,1,0,'0')"),
            {{QStringLiteral("s"), d.storeNo}, {QStringLiteral("id"), kSaveClient}});
        retail::RentalSaveRequest& r = save().request;
        r.storeNo = d.storeNo;
        r.member.id = kSaveClient;
        r.member.member_no = QStringLiteral("RBENCH");
        r.operatorName = core::G().Gs_Operator;
        for (int i = 0; i < kSaveLines; ++i) {
            retail::RentalLine back;
            back.store_no = d.storeNo;
            back.order_no = QStringLiteral("RLOAN");
            back.seq_no = i + 1;
            back.book_id = kReturnBooks + i;
            back.lib_no = 1;
            back.price = back.money_m = 20;
            // The charge for a return: 20 × 1.5 = 30, the amount the plain side adds to the
            // member's spending.
            back.money_s = 1.5;
            back.sts = retail::kBackSts;
            back.book_name = QStringLiteral("书名");
            r.lines.push_back(back);
        }
        // The new loans carry no order or line number, unlike the returns. The ISBN is 978 plus
        // the book id padded to ten digits: book 4001 gives 9780000004001.
        for (int i = 0; i < kSaveLines; ++i) {
            retail::RentalLine loan;
            loan.book_id = kLoanBooks + i;
            loan.isbn = QStringLiteral("978") + QString::number(loan.book_id).rightJustified(10, u'0');
            loan.book_name = QStringLiteral("书名%1").arg(loan.book_id);
            loan.publish = QStringLiteral("人民");
            loan.price = loan.money_m = 20;
            loan.lib_no = 1;
            loan.sts = retail::kRentSts;
            r.lines.push_back(loan);
        }
    },
    [](BenchData&) {
        const retail::RentalSaveResult r = retail::SaveRental(save().request);
        // Both halves are counted, so a save that skipped returns or loans stops the case instead
        // of passing as a fast one.
        if (r.returns != kSaveLines || int(r.loans.size()) != kSaveLines)
            Fail("the rental save wrote too little");
    },
    [](BenchData& d) {
        // The same rows in one transaction: returns and their stock, loans and their stock, the
        // deposit check, spending and log.
        db::Connection& c = *d.connection;
        // Each round gets an order number of its own, from RPLAIN00000001 on.
        const QString orderNo = QStringLiteral("RPLAIN%1").arg(++save().plainRound, 8, 10, QLatin1Char('0'));
        DriverTransaction tx(c);
        QSqlQuery back(c.database()), lib(c.database()), line(c.database()), member(c.database()),
            log(c.database());
        // The sts='6' condition lets a loan be taken back only once; a second update of the same
        // line would affect no row and fail the check in the loop.
        prepare(back,
                QStringLiteral("update wq_sellmemo set money_s=?,sts='7',trans_time=current_timestamp where "
                               "store_no=? and order_no=? and seq_no=? and ctype='R' and sts='6'"));
        // One statement serves both directions: the returns bind +1 and the loans -1.
        prepare(lib,
                QStringLiteral("update wq_libup set sts='2',sts_time=current_timestamp,lib=lib + ? where "
                               "store_no=? and book_id=? and lib_no=?"));
        prepare(line,
                QStringLiteral("insert into wq_sellmemo(store_no,order_no,seq_no,book_id,isbn,book_name,"
                               "publish,price,money_m,money_s,book_num,discount,exch_rate,lib_no,"
                               "lib_position,remark,sts,sts_time,trans_flag,client_id,ctype) values(?,?,?,?,"
                               "?,?,?,?,?,0,1,1.0,0,1,'','','6',current_timestamp,'0',?,'R')"));
        // Values are bound by position, in the order of the question marks. Executing a query
        // restarts the count, so each pass binds the full set again.
        for (int i = 0; i < kSaveLines; ++i) {
            back.addBindValue(1.5);
            back.addBindValue(d.storeNo);
            back.addBindValue(QStringLiteral("RLOAN"));
            back.addBindValue(i + 1);
            exec(back);
            if (back.numRowsAffected() != 1)
                Fail("plain return found no loan");
            lib.addBindValue(1);
            lib.addBindValue(d.storeNo);
            lib.addBindValue(kReturnBooks + i);
            lib.addBindValue(1);
            exec(lib);
        }
        for (int i = 0; i < kSaveLines; ++i) {
            const int book = kLoanBooks + i;
            line.addBindValue(d.storeNo);
            line.addBindValue(orderNo);
            line.addBindValue(i + 1);
            line.addBindValue(book);
            line.addBindValue(QStringLiteral("978") + QString::number(book).rightJustified(10, u'0'));
            line.addBindValue(QStringLiteral("书名%1").arg(book));
            line.addBindValue(QStringLiteral("人民"));
            line.addBindValue(20.0);
            line.addBindValue(20.0);
            line.addBindValue(kSaveClient);
            exec(line);
            lib.addBindValue(-1);
            lib.addBindValue(d.storeNo);
            lib.addBindValue(book);
            lib.addBindValue(1);
            exec(lib);
        }
        // The deposit against every book the member then holds.
        QSqlQuery held(c.database());
        // Must run after both loops. The transaction sees its own changes, so the returned lines
        // no longer count and the new loans do; before the returns were marked, the sum would also
        // include the old 400.
        prepare(held, QStringLiteral("select c.tot_money,(select sum(m.money_m) from wq_sellmemo m where "
                                     "m.store_no=c.store_no and m.ctype='R' and m.client_id=c.id and "
                                     "m.sts='6') from wq_client c where c.store_no=? and c.id=?"));
        held.addBindValue(d.storeNo);
        held.addBindValue(kSaveClient);
        exec(held);
        if (!held.next() || held.value(0).toDouble() < held.value(1).toDouble())
            Fail("plain save over the deposit");
        prepare(member,
                QStringLiteral("update wq_client set sub_money=coalesce(sub_money,0)+?,ibdiscount=? where "
                               "member_no=? and ctype='M'"));
        member.addBindValue(30.0);
        member.addBindValue(1.0);
        member.addBindValue(QStringLiteral("RBENCH"));
        exec(member);
        prepare(log,
                QStringLiteral("insert into wq_log(op_type,order_no,op_name,op_date) values('新增借书单',?,?,"
                               "current_timestamp)"));
        log.addBindValue(orderNo);
        log.addBindValue(core::G().Gs_Operator);
        exec(log);
        tx.commit();
    },
    [] {
        if (g_data) {
            // Deleting by client covers the RLOAN lines and the loans of both sides, whatever
            // their order numbers.
            g_data->connection->execSql(QStringLiteral("delete from wq_sellmemo where client_id=:c"),
                                        {{QStringLiteral("c"), kSaveClient}});
            g_data->connection->execSql(QStringLiteral("delete from wq_client where id=:c"),
                                        {{QStringLiteral("c"), kSaveClient}});
        }
        // Empties the request too; setup appends its 40 lines, so a second setup on a filled
        // request would double them.
        save() = {};
    },
    [](BenchData& d) { addOpenLoans(d); },
    [](BenchData& d) { addOpenLoans(d); },
}};

} // namespace
} // namespace bench
