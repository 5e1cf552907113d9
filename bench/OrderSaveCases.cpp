// Saving a new 500-line order through the order windows' save path, the window hidden and its
// questions answered by the benchmark, beside plain SQL writing the same rows in one transaction.
#include "BenchCase.h"
#include "BenchPrompts.h"

#include "core/BookLookup.h"
#include "core/RunState.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "orders/BookInForm.h"
#include "orders/BookSellForm.h"

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace bench {
namespace {

// Fills a hidden sales or purchase window with 500 titles and triggers its save, while the plain
// side writes header, lines, stock and log through prepared statements. Each kind of order keeps
// its titles, window and counters in one static record, which the setup fills and the cleanup
// resets. The last callback builds a new window before each save, entering the partner before the
// lines. It first checks that the earlier saves reached the database, so the checking stays out of
// the save itself.
constexpr int kLines = 500;
// Copies per line on both sides, so an order's book_sum is 500 * 2 = 1000.
constexpr int kQuantity = 2;
// The cases' own partners, set up as the generated ones: other cases write orders of the
// generated partners, which the check of the saves would count as these cases' own.
constexpr int kCustomer = 8200001;
constexpr int kSupplier = 8200002;
// Each path has its own titles, so that neither updates stock rows the other has just changed.
constexpr int kSellProjectBooks = 200001;
constexpr int kSellPlainBooks = 300001;
constexpr int kInProjectBooks = 400001;
// Each range covers 500 consecutive ids, here 500001 to 500500. The plain loops count upwards from
// the first id and need a stock row for each title in warehouse 1.
constexpr int kInPlainBooks = 500001;

// A failed statement throws with its text, so the caller never goes on to commit an order with
// lines missing.
void exec(QSqlQuery& q) {
    if (!q.exec())
        throw db::DbError(q.lastError(), q.lastQuery());
}

// The loops below prepare a statement once and then bind values by position, so the order of the
// bindings has to follow the question marks.
void prepare(QSqlQuery& q, const QString& sql) {
    if (!q.prepare(sql))
        throw db::DbError(q.lastError(), sql);
}

// 500 titles from First on, as the book lookup hands them to a window (warehouse 1).
std::unique_ptr<db::Dataset> bookRows(const BenchData& d, int first) {
    auto books = std::make_unique<db::Dataset>();
    // The left join keeps titles without a stock row in the result. Both bounds are included, so
    // first 200001 needs last 200500 for 500 titles.
    books->setSql(
        QStringLiteral("select ") + core::BookSelectColumns() +
        QStringLiteral(" from wq_bookinfo b left join wq_libup a on a.store_no=:s and b.id=a.book_id "
                       "and a.lib_no=1 where b.store_no=:s and b.id between :first and :last order by b.id"));
    books->setParam(QStringLiteral("s"), d.storeNo);
    books->setParam(QStringLiteral("first"), first);
    books->setParam(QStringLiteral("last"), first + kLines - 1);
    books->open();
    // Stops the case early if a title is missing, since a shorter order would make the comparison
    // with the plain side uneven.
    if (books->recordCount() != kLines)
        Fail("the generated titles do not reach %d", first + kLines - 1);
    return books;
}

// toInt() turns a NULL value into 0; the callers here pass count(*) queries.
int scalarInt(BenchData& d, const QString& sql, const QVariantMap& params) {
    return d.connection->scalar(sql, params).toInt();
}

// A bare insert with no delete first, so the id must not exist yet when the setup runs. Partner
// 8200001 gets the member number D8200001.
void addPartner(BenchData& d, int id, const QString& kind) {
    d.connection->execSql(
        QStringLiteral("insert into wq_client(store_no,id,ctype,name,name_jp,ibdiscount,member_no) "
                       "values(:s,:id,:k,:n,'DJ',0.9,:m)"),
        {{QStringLiteral("s"), d.storeNo},
         {QStringLiteral("id"), id},
         {QStringLiteral("k"), kind},
         {QStringLiteral("n"), QStringLiteral("单据客户%1").arg(id)},
         {QStringLiteral("m"), QStringLiteral("D%1").arg(id)}});
}

// After project saves (before the next round, untimed): the last save went through, and the
// partner has one order from the window (the plain side's are numbered PLAIN…) for every save,
// each with every line. The order is found by its partner, not by the number the window showed:
// a purchase window starts the next order once it has saved, and forgets the number.
void requireSaved(BenchData& d, const QString& headerTable, const QString& linesTable, int partner,
                  int savedOrders) {
    // Before the first save there is neither a message nor an order to check.
    if (savedOrders == 0)
        return;
    // The preparation empties the collected messages once the window is filled, so those found
    // here come from the save that followed.
    const QStringList texts = Prompts().takeTexts();
    if (!texts.contains(QStringLiteral("成功保存记录")))
        Fail("the save did not go through: %s", qPrintable(texts.join(u" | ")));
    // Leaves out the plain side's orders, which belong to the same partner and are told apart only
    // by their number's prefix.
    const QString own =
        QStringLiteral(" where h.store_no=:s and h.client_id=:c and h.order_no not starting with "
                       "'PLAIN'");
    const QVariantMap keys{{QStringLiteral("s"), d.storeNo}, {QStringLiteral("c"), partner}};
    const int orders = scalarInt(
        d, QStringLiteral("select count(*) from ") + headerTable + QStringLiteral(" h") + own, keys);
    // Lines are counted through their header, so the same partner and prefix conditions apply to
    // both counts.
    const int lines = scalarInt(
        d,
        QStringLiteral("select count(*) from ") + linesTable + QStringLiteral(" l join ") + headerTable +
            QStringLiteral(" h on h.store_no=l.store_no and h.order_no=l.order_no") + own,
        keys);
    // The counts add up over all rounds: after the third save there must be 3 orders and 1500
    // lines. A save that stored its header but lost a line is caught here.
    if (orders != savedOrders || lines != savedOrders * kLines)
        Fail("%d saves stored %d orders with %d lines", savedOrders, orders, lines);
}

// --- sales order ------------------------------------------------------------------------------

struct Sell {
    std::unique_ptr<db::Dataset> books;
    std::unique_ptr<orders::TBookSellForm> form;
    // Counts the completed SaveBtnClick calls; requireSaved takes it as the number of orders
    // expected in the database.
    int saved = 0;
    // Makes the plain side's order numbers unique. It is raised before use, so the first order is
    // PLAIN00000001.
    int plainRound = 0;
};

Sell& sell() {
    static Sell s;
    return s;
}

Registration sellSave{{
    QStringLiteral("Save a new 500-line S order"),
    [](BenchData& d) {
        addPartner(d, kCustomer, QStringLiteral("C"));
        sell().books = bookRows(d, kSellProjectBooks);
    },
    [](BenchData&) {
        // The counter goes up only after the click returns, so a save that throws is not counted.
        sell().form->SaveBtnClick();
        ++sell().saved;
    },
    [](BenchData& d) {
        // The rows the save writes: header, lines, stock, log, in one transaction.
        const QString orderNo = QStringLiteral("PLAIN%1").arg(++sell().plainRound, 8, 10, QLatin1Char('0'));
        db::Connection& c = *d.connection;
        DriverTransaction tx(c);
        QSqlQuery header(c.database());
        prepare(header, QStringLiteral(
                            "insert into wq_sell(store_no,order_no,client_id,order_date,mode_id,money_m,"
                            "money_s,money_no,invoice_mno,rec_num,book_sum,ctype,cflag,operator,print_num,"
                            "money_pf) values(?,?,?,current_timestamp,1,10000,10000,10000,10000,?,?,'S','J',"
                            "?,0,0)"));
        header.addBindValue(d.storeNo);
        header.addBindValue(orderNo);
        header.addBindValue(kCustomer);
        header.addBindValue(kLines);
        header.addBindValue(kLines * kQuantity);
        header.addBindValue(core::G().Gs_Operator);
        exec(header);
        QSqlQuery line(c.database());
        prepare(
            line,
            QStringLiteral(
                "insert into wq_sellmemo(tempnumber,originnumber,order_no,lib_no,seq_no,book_id,isbn,price,"
                "exch_rate,lib_position,publish,pack,book_name,money_m,money_s,book_num,discount,store_no,"
                "sts,sts_time,trans_flag,trans_time,remark,in_mode,add_mesg,resp_no,client_id,ctype,"
                "pack_num) values(0,0,?,1,?,?,?,?,0,?,'人民','0包2册',?,?,?,?,1,?,'0',current_timestamp,"
                "'0',?,'','','','',?,'S',0)"));
        QSqlQuery lib(c.database());
        prepare(lib,
                QStringLiteral("update wq_libup set sts='2',sts_time=current_timestamp,lib=lib - ? where "
                               "store_no=? and book_id=? and lib_no=?"));
        // One client-side time serves as trans_time for every line, while sts_time is taken from
        // the server.
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < kLines; ++i) {
            // Values are derived from the id, giving prices from 10 to 99. Title 300001 has 300001
            // % 90 = 31, so the price is 41, the line amount 82 and the position A-1.
            const int book = kSellPlainBooks + i;
            const double price = book % 90 + 10;
            line.addBindValue(orderNo);
            line.addBindValue(i + 1);
            line.addBindValue(book);
            // Pads the id to ten digits behind 978: title 300001 becomes 9780000300001.
            line.addBindValue(QStringLiteral("978") + QString::number(book).rightJustified(10, u'0'));
            line.addBindValue(price);
            line.addBindValue(QStringLiteral("A-%1").arg(book % 50));
            line.addBindValue(QStringLiteral("书名%1").arg(book));
            line.addBindValue(price * kQuantity);
            // money_s equals money_m because the statement writes a discount of 1.
            line.addBindValue(price * kQuantity);
            line.addBindValue(kQuantity);
            line.addBindValue(d.storeNo);
            line.addBindValue(now);
            line.addBindValue(kCustomer);
            exec(line);
            lib.addBindValue(kQuantity);
            lib.addBindValue(d.storeNo);
            lib.addBindValue(book);
            lib.addBindValue(1);
            exec(lib);
            // An update that matches no row is not an SQL error, so the row count is the only sign
            // that a title lacks its stock row.
            if (lib.numRowsAffected() != 1)
                Fail("plain stock update found no row");
        }
        QSqlQuery log(c.database());
        prepare(log,
                QStringLiteral("insert into wq_log(op_type,order_no,op_name,op_date) values('新增批销单',?,?,"
                               "current_timestamp)"));
        log.addBindValue(orderNo);
        log.addBindValue(core::G().Gs_Operator);
        exec(log);
        // One commit for the header, 500 lines, 500 stock updates and the log entry.
        tx.commit();
    },
    [] { sell() = {}; },
    [](BenchData& d) {
        Sell& s = sell();
        // Has to come first: filling a new window ends with taking the messages, and the check
        // needs those of the last save.
        requireSaved(d, QStringLiteral("wq_sell"), QStringLiteral("wq_sellmemo"), kCustomer, s.saved);
        // Destroys the old window before the next is built; the assignment alone would create the
        // new one while the old still existed.
        s.form.reset();
        s.form = std::make_unique<orders::TBookSellForm>(QStringLiteral("S"));
        s.form->CT_Client_ID->setText(QString::number(kCustomer));
        // Called by hand, since setting the text from code does not amount to the user entering
        // the field. The partner is in place before the first line is added.
        s.form->CT_Client_IDEnter();
        for (s.books->first(); !s.books->eof(); s.books->next())
            s.form->AddMemo(*s.books, kQuantity, 0, {}, {});
        // Lets pending events run now, so that they do not fall into the save, and then drops any
        // messages they and the filling caused.
        QApplication::processEvents();
        Prompts().takeTexts();
    },
}};

// --- purchase order ---------------------------------------------------------------------------

struct In {
    std::unique_ptr<db::Dataset> books;
    std::unique_ptr<orders::TBookInForm> form;
    int saved = 0;
    int plainRound = 0;
};

In& in() {
    // Separate from the sales record, so resetting one case leaves the other's window and counters
    // alone.
    static In s;
    return s;
}

Registration inSave{{
    QStringLiteral("Save a new 500-line I order"),
    [](BenchData& d) {
        addPartner(d, kSupplier, QStringLiteral("P"));
        in().books = bookRows(d, kInProjectBooks);
    },
    [](BenchData&) {
        in().form->SaveBtnClick();
        ++in().saved;
    },
    [](BenchData& d) {
        // Starts at PLAIN00000001 as for sales, but the orders go to wq_loading, so the equal
        // numbers do not meet. The prefix is what requireSaved excludes.
        const QString orderNo = QStringLiteral("PLAIN%1").arg(++in().plainRound, 8, 10, QLatin1Char('0'));
        db::Connection& c = *d.connection;
        DriverTransaction tx(c);
        QSqlQuery header(c.database());
        prepare(header, QStringLiteral(
                            "insert into wq_loading(store_no,order_no,client_id,order_date,mode_id,money_m,"
                            "money_s,money_no,invoice_mno,rec_num,book_sum,ctype,cflag,operator,print_num) "
                            "values(?,?,?,current_timestamp,1,10000,6000,6000,6000,?,?,'I','J',?,0)"));
        header.addBindValue(d.storeNo);
        header.addBindValue(orderNo);
        header.addBindValue(kSupplier);
        header.addBindValue(kLines);
        header.addBindValue(kLines * kQuantity);
        header.addBindValue(core::G().Gs_Operator);
        exec(header);
        QSqlQuery line(c.database());
        prepare(
            line,
            QStringLiteral(
                "insert into wq_loadmemo(tempnumber,originnumber,order_no,lib_no,seq_no,book_id,isbn,price,"
                "exch_rate,lib_position,publish,pack,book_name,money_m,money_s,book_num,discount,store_no,"
                "sts,sts_time,trans_flag,trans_time,remark,in_mode,add_mesg,client_id,ctype,pack_num) "
                "values(0,0,?,1,?,?,?,?,0,?,'人民','0包2册',?,?,?,?,0.6,?,'0',current_timestamp,'0',?,'',"
                "'','',?,'I',0)"));
        QSqlQuery lib(c.database());
        // A purchase adds its copies to the stock row, where the sale takes them off.
        prepare(lib,
                QStringLiteral("update wq_libup set sts='2',sts_time=current_timestamp,lib=lib + ? where "
                               "store_no=? and book_id=? and lib_no=?"));
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < kLines; ++i) {
            const int book = kInPlainBooks + i;
            // Title 500001 has 500001 % 90 = 51, so its price is 61 and money_m for 2 copies is
            // 122.
            const double price = book % 90 + 10;
            line.addBindValue(orderNo);
            line.addBindValue(i + 1);
            line.addBindValue(book);
            line.addBindValue(QStringLiteral("978") + QString::number(book).rightJustified(10, u'0'));
            line.addBindValue(price);
            line.addBindValue(QStringLiteral("A-%1").arg(book % 50));
            line.addBindValue(QStringLiteral("书名%1").arg(book));
            line.addBindValue(price * kQuantity);
            // The 0.6 repeats the discount written in the statement: 122 * 0.6 = 73.2 for title
            // 500001. Both must change together.
            line.addBindValue(price * kQuantity * 0.6);
            line.addBindValue(kQuantity);
            line.addBindValue(d.storeNo);
            line.addBindValue(now);
            line.addBindValue(kSupplier);
            exec(line);
            lib.addBindValue(kQuantity);
            lib.addBindValue(d.storeNo);
            lib.addBindValue(book);
            lib.addBindValue(1);
            exec(lib);
            // As for sales, a missing stock row shows only in the count; failing here leaves the
            // commit below unreached.
            if (lib.numRowsAffected() != 1)
                Fail("plain stock update found no row");
        }
        QSqlQuery log(c.database());
        prepare(log,
                QStringLiteral("insert into wq_log(op_type,order_no,op_name,op_date) values('新增进货单',?,?,"
                               "current_timestamp)"));
        log.addBindValue(orderNo);
        log.addBindValue(core::G().Gs_Operator);
        exec(log);
        tx.commit();
    },
    [] { in() = {}; },
    [](BenchData& d) {
        In& s = in();
        // Searches by partner, so it still works when the window has already moved on to its next
        // order. The purchase tables are passed in place of the sales ones.
        requireSaved(d, QStringLiteral("wq_loading"), QStringLiteral("wq_loadmemo"), kSupplier, s.saved);
        s.form.reset();
        s.form = std::make_unique<orders::TBookInForm>(QStringLiteral("I"));
        s.form->CT_Client_ID->setText(QString::number(kSupplier));
        s.form->CT_Client_IDEnter();
        // The dataset is opened once in the setup and walked again from the first row for each new
        // window.
        for (s.books->first(); !s.books->eof(); s.books->next())
            s.form->AddMemo(*s.books, kQuantity, 0, {}, {});
        QApplication::processEvents();
        Prompts().takeTexts();
    },
}};

} // namespace
} // namespace bench
