// The order query's actions on a saved 500-line order: deleting a costed sale (stock and cost
// given back), renumbering its lines and merging them, beside plain SQL running the same
// statements in one transaction.
#include "BenchCase.h"

#include "core/RunState.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "stock/OrderActions.h"

#include <QSqlError>
#include <QSqlQuery>

namespace bench {
namespace {

// Builds saved sales of 500 lines straight in the database, then runs the stock module's delete,
// renumber and merge on one order and hand-written statements on a second one. Within a case the
// two sides share neither order number nor title, so their work is alike but kept apart. makeSale
// and makeStockIns first commit the header through the connection's own transaction, then write
// the lines in one server-side block. Deleting and merging use up their order, so those cases
// build it again in their last two callbacks; renumbering leaves an order it can work on again.
constexpr int kLines = 500;
// Titles of their own, so that neither path touches the stock rows of the other.
constexpr int kProjectBooks = 600001;
// With 500 lines the ranges are 600001 to 600500 and 610001 to 610500. They would start to overlap
// if kLines went above 10000.
constexpr int kPlainBooks = 610001;

// QSqlQuery reports a failure only through its return value. Throwing here stops the case at the
// failing statement, before the caller reaches its commit.
void exec(QSqlQuery& q) {
    if (!q.exec())
        throw db::DbError(q.lastError(), q.lastQuery());
}

// Callers prepare one query object several times over. Each new prepare drops the earlier result,
// so rows still needed must be copied out first.
void prepare(QSqlQuery& q, const QString& sql) {
    if (!q.prepare(sql))
        throw db::DbError(q.lastError(), sql);
}

// A saved sale of 500 lines (two copies each of the titles from firstBook, or of half as many
// titles twice when pairs is set), written server-side.
void makeSale(BenchData& d, const QString& orderNo, int firstBook, bool costed, bool pairs) {
    db::Connection& c = *d.connection;
    c.startTransaction();
    // Clears what the previous round left under this number: after a merge that is a header and
    // 250 lines, which would otherwise mix with the new 500.
    c.execSql(QStringLiteral("delete from wq_sellmemo where store_no=:s and order_no=:o"),
              {{QStringLiteral("s"), d.storeNo}, {QStringLiteral("o"), orderNo}});
    c.execSql(QStringLiteral("delete from wq_sell where store_no=:s and order_no=:o"),
              {{QStringLiteral("s"), d.storeNo}, {QStringLiteral("o"), orderNo}});
    c.execSql(
        QStringLiteral("insert into wq_sell (store_no, order_no, ctype, client_id, order_date, money_m, "
                       "money_s, money_no, book_sum, rec_num, print_num, trans_flag, sts, operator, "
                       "discount, cal_flag, mode_id, sts_time) values (:s, :o, 'S', 101, current_timestamp, "
                       "10000, 8000, 8000, 1000, 500, 0, '0', '0', '管理员', 0.8, :cal, 1, "
                       "current_timestamp)"),
        {{QStringLiteral("s"), d.storeNo},
         {QStringLiteral("o"), orderNo},
         {QStringLiteral("cal"), costed ? QStringLiteral("1") : QStringLiteral("0")}});
    // Ends the connection's own transaction, header included, before DriverTransaction opens one
    // on the same connection.
    c.commit();
    // The block goes to the driver as it stands, in a transaction of the driver's.
    DriverTransaction tx(c);
    // Only the program's own constants go into the block's text.
    const QString book = pairs ? QStringLiteral("%1 + mod(:j - 1, %2)").arg(firstBook).arg(kLines / 2)
                               : QStringLiteral("%1 + :j - 1").arg(firstBook);
    RunAsItStands(c, QStringLiteral(
                         "execute block as declare j integer = 1; begin while (j <= %1) do begin "
                         "insert into wq_sellmemo (store_no, order_no, seq_no, book_id, book_name, isbn, "
                         "publish, price, book_num, discount, money_m, money_s, exch_rate, lib_no, ctype, "
                         "client_id, sts, sell_num, pay_num, originnumber, sts_time) values (%2, %3, :j, %4, "
                         "'书名', '978', '人民', 10, 2, 0.8, 20, 16, 12, 1, 'S', 101, '0', 0, 0, 0, "
                         "current_timestamp); j = j + 1; end end")
                         .arg(kLines)
                         .arg(db::QuoteLiteral(d.storeNo), db::QuoteLiteral(orderNo), book));
    tx.commit();
}

// Stock-ins of the titles whose copies the costed sale took (two each).
void makeStockIns(BenchData& d, const QString& orderNo, int firstBook) {
    db::Connection& c = *d.connection;
    c.startTransaction();
    // Dated 30 days back, while makeSale dates the sale now, so the copies came in before they
    // were sold. Nothing is deleted first, unlike in makeSale: the function is meant for the
    // setup, not for every round.
    c.execSql(
        QStringLiteral("insert into wq_loading (store_no, order_no, ctype, client_id, order_date, money_m, "
                       "money_s, money_no, book_sum, rec_num, print_num, trans_flag, sts, operator, discount)"
                       " values (:s, :o, 'I', 105, dateadd(-30 day to current_timestamp), 0, 0, 0, 0, 500, 0,"
                       " '0', '0', '管理员', 0.6)"),
        {{QStringLiteral("s"), d.storeNo}, {QStringLiteral("o"), orderNo}});
    c.commit();
    DriverTransaction tx(c);
    RunAsItStands(c,
                  QStringLiteral(
                      "execute block as declare j integer = 1; begin while (j <= %1) do begin "
                      "insert into wq_loadmemo (store_no, order_no, seq_no, book_id, book_name, isbn, "
                      "publish, price, book_num, discount, money_m, money_s, lib_no, ctype, client_id, sts, "
                      "sell_num, pay_num, exch_rate) values (%2, %3, :j, %4 + :j - 1, '书名', '978', '人民', "
                      "10, 1000000, 0.6, 10, 6, 1, 'I', 105, '0', 0, 0, 0); j = j + 1; end end")
                      .arg(kLines)
                      .arg(db::QuoteLiteral(d.storeNo), db::QuoteLiteral(orderNo))
                      .arg(firstBook));
    tx.commit();
}

// The copies matched to the sale, as the costing left them.
void matchCopies(BenchData& d, const QString& stockIn) {
    // Sets the count outright instead of adding to it, so it can run before every round whatever
    // the last delete left. The 2 equals the book_num makeSale writes per line. At 0 the plain
    // side's search for sell_num>0 would pass these lines over and the give-back would not be
    // exercised.
    d.connection->execSql(
        QStringLiteral("update wq_loadmemo set sell_num=2 where store_no=:s and order_no=:o"),
        {{QStringLiteral("s"), d.storeNo}, {QStringLiteral("o"), stockIn}});
}

stock::QueriedDocument document(BenchData& d, const QString& orderNo, int kind) {
    stock::QueriedDocument doc;
    doc.kind = kind;
    doc.storeNo = d.storeNo;
    doc.orderNo = orderNo;
    // Read afresh for each delete, because makeSale writes a new current_timestamp every round and
    // a kept value would belong to an earlier row. The query runs within the delete callback, so
    // it is part of the module side's work.
    doc.stsTime = d.connection->scalar(QStringLiteral("select sts_time from wq_sell where store_no=:s and "
                                                      "order_no=:o"),
                                       {{QStringLiteral("s"), d.storeNo}, {QStringLiteral("o"), orderNo}});
    return doc;
}

// The stock-ins are written once in the setup and serve all rounds; only the sale and its matched
// copies are renewed. The stock rows are not put back, so on the plain side lib rises by 2 per
// title with each round.
Registration deleting{{
    QStringLiteral("Order query deleting a costed 500-line sale"),
    [](BenchData& d) {
        core::G().PROFIT_CAL = QStringLiteral("2");
        makeStockIns(d, QStringLiteral("BI600"), kProjectBooks);
        makeStockIns(d, QStringLiteral("BI610"), kPlainBooks);
    },
    [](BenchData& d) {
        stock::DeleteOptions o;
        o.costingStoreNo = d.storeNo;
        stock::DeleteOrder(document(d, QStringLiteral("BD600"), 5), o);
    },
    // The same statements: the header read and deleted, the lines read, per line the stock row
    // and the matched stock-in line given back, the lines deleted, the log.
    [](BenchData& d) {
        db::Connection& c = *d.connection;
        DriverTransaction tx(c);
        QSqlQuery q(c.database());
        prepare(q, QStringLiteral("select * from wq_sell where store_no=? and order_no=? and ctype<>'Z'"));
        q.addBindValue(d.storeNo);
        q.addBindValue(QStringLiteral("BD610"));
        exec(q);
        // The header's values are not used further; fetching the row makes this side carry the
        // header read as well.
        q.next();
        prepare(q, QStringLiteral("delete from wq_sell where store_no=? and order_no=?"));
        q.addBindValue(d.storeNo);
        q.addBindValue(QStringLiteral("BD610"));
        exec(q);
        prepare(q, QStringLiteral(
                       "select seq_no,book_id,lib_no,book_num,book_name,lib_position,sts,price,discount "
                       "from wq_sellmemo where store_no=? and order_no=? order by seq_no"));
        q.addBindValue(d.storeNo);
        q.addBindValue(QStringLiteral("BD610"));
        exec(q);
        // The lines are copied out because q is prepared again below to delete them. Only book_id
        // (column 1) and book_num (column 3) are needed for giving back.
        QList<QPair<int, int>> lines;
        while (q.next())
            lines.append({q.value(1).toInt(), q.value(3).toInt()});
        // Each of these is prepared once and run for every line, so only the values change across
        // the 500 rounds of the loop.
        QSqlQuery stockRow(c.database()), pick(c.database()), giveBack(c.database());
        prepare(stockRow,
                QStringLiteral("update wq_libup set lib=lib+?,sts='2' where store_no=? and book_id=? and "
                               "lib_no=1"));
        // Takes the latest stock-in line of the title that still has copies counted as sold, by
        // descending order number and then line number. When that is the title's line in BI610,
        // giving back lowers its sell_num from 2 to 0.
        prepare(pick, QStringLiteral(
                          "select first 1 order_no,seq_no,sell_num from wq_loadmemo where store_no=? and "
                          "book_id=? and ctype='I' and sell_num>0 order by order_no desc,seq_no desc"));
        prepare(giveBack, QStringLiteral("update wq_loadmemo set sell_num=sell_num-? where store_no=? and "
                                         "order_no=? and seq_no=?"));
        for (const auto& [book, num] : lines) {
            stockRow.addBindValue(num);
            stockRow.addBindValue(d.storeNo);
            stockRow.addBindValue(book);
            exec(stockRow);
            pick.addBindValue(d.storeNo);
            pick.addBindValue(book);
            exec(pick);
            // A title with no matched stock-in line skips this step, though its stock row has been
            // raised already.
            if (pick.next()) {
                // The key is copied before finish(), which makes the row unreadable. finish() also
                // closes the select before the same table is updated and before pick runs again
                // for the next title.
                const QVariant order = pick.value(0), seq = pick.value(1);
                pick.finish();
                giveBack.addBindValue(num);
                giveBack.addBindValue(d.storeNo);
                giveBack.addBindValue(order);
                giveBack.addBindValue(seq);
                exec(giveBack);
            }
        }
        prepare(q, QStringLiteral("delete from wq_sellmemo where store_no=? and order_no=?"));
        q.addBindValue(d.storeNo);
        q.addBindValue(QStringLiteral("BD610"));
        exec(q);
        prepare(q, QStringLiteral("insert into wq_log(op_type,order_no,op_name,op_date) values(?,?,?,"
                                  "current_timestamp)"));
        q.addBindValue(QStringLiteral("删除批销单"));
        q.addBindValue(QStringLiteral("BD610"));
        q.addBindValue(core::G().Gs_Operator);
        exec(q);
        // Header, stock, matched copies, lines and log entry become visible together; a throw
        // anywhere above leaves this commit unreached.
        tx.commit();
    },
    {},
    [](BenchData& d) {
        // The last delete removed the sale and took the copies back, so both are restored here.
        // Pairs is false, giving 500 different titles and thus 500 stock rows to update.
        makeSale(d, QStringLiteral("BD600"), kProjectBooks, true, false);
        matchCopies(d, QStringLiteral("BI600"));
    },
    [](BenchData& d) {
        makeSale(d, QStringLiteral("BD610"), kPlainBooks, true, false);
        matchCopies(d, QStringLiteral("BI610"));
    },
}};

// New numbers 500..1 for lines 1..500, and back again on the next run.
QList<stock::SeqPair> reversed(BenchData& d, const QString& orderNo) {
    QList<stock::SeqPair> pairs;
    db::Query q = d.connection->exec(QStringLiteral("select seq_no from wq_sellmemo where store_no=:s and "
                                                    "order_no=:o order by seq_no"),
                                     {{QStringLiteral("s"), d.storeNo}, {QStringLiteral("o"), orderNo}});
    while (q.next())
        pairs.append({kLines + 1 - q.value(0).toInt(), q.value(0).toInt()});
    return pairs;
}

// Needs no preparation between rounds: reversing 1 to 500 yields the same set of numbers, so one
// order per side from the setup is enough.
Registration renumbering{{
    QStringLiteral("Order query renumbering 500 lines"),
    [](BenchData& d) {
        makeSale(d, QStringLiteral("RN600"), kProjectBooks, false, false);
        makeSale(d, QStringLiteral("RN610"), kPlainBooks, false, false);
    },
    [](BenchData& d) {
        stock::RenumberLines(QStringLiteral("wq_sellmemo"), d.storeNo, QStringLiteral("RN600"),
                             reversed(d, QStringLiteral("RN600")));
    },
    // Both passes, each line through a temporary number, the cost rows with it, in one transaction.
    [](BenchData& d) {
        const QList<stock::SeqPair> pairs = reversed(d, QStringLiteral("RN610"));
        db::Connection& c = *d.connection;
        DriverTransaction tx(c);
        QSqlQuery max(c.database()), move(c.database()), detail(c.database());
        prepare(max, QStringLiteral("select max(seq_no) from wq_sellmemo where store_no=? and order_no=?"));
        max.addBindValue(d.storeNo);
        max.addBindValue(QStringLiteral("RN610"));
        exec(max);
        max.next();
        // With 500 lines numbered up to 500 this is 1001, so the temporary numbers run from 1001
        // to 1500. They lie above every old number and every new one, and neither pass can meet a
        // number in use.
        const int base = kLines + max.value(0).toInt() + 1;
        prepare(move, QStringLiteral("update wq_sellmemo set seq_no=? where store_no=? and order_no=? and "
                                     "seq_no=?"));
        prepare(detail, QStringLiteral("update jx_moneypfmemo set out_seq_no=? where out_store_no=? and "
                                       "out_order_no=? and out_seq_no=?"));
        auto step = [&](int from, int to) {
            // Both statements take new number, store, order and old number in the same sequence,
            // so one binding routine serves the line and its cost rows. Adding a placeholder to
            // one of them alone would break this.
            for (QSqlQuery* q : {&move, &detail}) {
                q->addBindValue(to);
                q->addBindValue(d.storeNo);
                q->addBindValue(QStringLiteral("RN610"));
                q->addBindValue(from);
                exec(*q);
            }
        };
        for (int i = 0; i < pairs.size(); ++i)
            step(pairs[i].second, base + i);
        for (int i = 0; i < pairs.size(); ++i)
            step(base + i, pairs[i].first);
        tx.commit();
    },
}};

// The setup is empty because a merge leaves nothing to merge again; the last two callbacks write a
// fresh order with pairs set before each round.
Registration merging{{
    QStringLiteral("Order query merging 500 lines into 250"),
    {},
    [](BenchData& d) {
        // The order holds 250 titles twice, so a full merge takes away 250 lines and keeps 250.
        // Any other result fails the case.
        if (stock::MergeSameBooks(QStringLiteral("wq_sell"), QStringLiteral("wq_sellmemo"), d.storeNo,
                                  QStringLiteral("BM600")) != kLines / 2)
            Fail("the lines did not merge");
    },
    // The lines read once, per removed line the kept line raised and the removed one deleted.
    [](BenchData& d) {
        db::Connection& c = *d.connection;
        DriverTransaction tx(c);
        QSqlQuery q(c.database()), add(c.database()), drop(c.database());
        prepare(q, QStringLiteral("select seq_no,book_id,book_num,money_m,money_s,exch_rate from wq_sellmemo "
                                  "where store_no=? and order_no=? order by seq_no"));
        q.addBindValue(d.storeNo);
        q.addBindValue(QStringLiteral("BM610"));
        exec(q);
        prepare(add, QStringLiteral("update wq_sellmemo set book_num=book_num+?,money_m=money_m+?,"
                                    "money_s=money_s+?,exch_rate=exch_rate+? where store_no=? and order_no=? "
                                    "and seq_no=?"));
        prepare(drop, QStringLiteral("delete from wq_sellmemo where store_no=? and order_no=? and seq_no=?"));
        QSqlQuery detail(c.database());
        prepare(detail, QStringLiteral("update jx_moneypfmemo set out_seq_no=? where out_store_no=? and "
                                       "out_order_no=? and out_seq_no=?"));
        // Maps a title to the line number that stays. As the rows come in seq_no order, that is
        // the lowest number of the title.
        QHash<int, int> kept;
        struct Row {
            int seq, book, num;
            double m, s, rate;
        };
        // All rows are read before the first update, so the changes below cannot affect what the
        // select returns.
        std::vector<Row> rows;
        while (q.next())
            rows.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toDouble(),
                            q.value(4).toDouble(), q.value(5).toDouble()});
        for (const Row& r : rows) {
            if (!kept.contains(r.book)) {
                kept.insert(r.book, r.seq);
                continue;
            }
            for (const QVariant& v :
                 {QVariant(r.num), QVariant(r.m), QVariant(r.s), QVariant(r.rate), QVariant(d.storeNo),
                  QVariant(QStringLiteral("BM610")), QVariant(kept.value(r.book))})
                add.addBindValue(v);
            exec(add);
            // The cost rows of the removed line move to the kept number, so none is left pointing
            // at a line that is about to go.
            detail.addBindValue(kept.value(r.book));
            detail.addBindValue(d.storeNo);
            detail.addBindValue(QStringLiteral("BM610"));
            detail.addBindValue(r.seq);
            exec(detail);
            drop.addBindValue(d.storeNo);
            drop.addBindValue(QStringLiteral("BM610"));
            drop.addBindValue(r.seq);
            exec(drop);
        }
        // Lowers the line count from 500 to 250. The fixed kLines / 2 holds only for orders made
        // with pairs set; the header's sums stay, since merging moves amounts between lines
        // without changing their total.
        prepare(q, QStringLiteral("update wq_sell set rec_num=rec_num-? where store_no=? and order_no=?"));
        q.addBindValue(kLines / 2);
        q.addBindValue(d.storeNo);
        q.addBindValue(QStringLiteral("BM610"));
        exec(q);
        tx.commit();
    },
    {},
    [](BenchData& d) { makeSale(d, QStringLiteral("BM600"), kProjectBooks, false, true); },
    [](BenchData& d) { makeSale(d, QStringLiteral("BM610"), kPlainBooks, false, true); },
}};

} // namespace
} // namespace bench
