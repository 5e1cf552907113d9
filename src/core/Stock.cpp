#include "core/Stock.h"

#include "core/Dialect.h"
#include "core/DocumentWriter.h"
#include "core/PreparedSql.h"
#include "core/RunState.h"
#include "core/SqlText.h"
#include "core/StoreLibs.h"
#include "core/StoreNumbers.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/DbError.h"

#include <QHash>
#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace core {

namespace {

// Op is spliced into the statement as the operator, so nothing but the three known values may
// pass.
void requireOp(const QString& Op) {
    if (Op != u"+" && Op != u"-" && !Op.isEmpty())
        throw std::invalid_argument("stock movement operator must be \"+\", \"-\" or empty, got \"" +
                                    Op.toStdString() + "\"");
}

// "lib=lib + :qty", "lib=lib - :qty" or "lib=:qty".
QString assignment(const QString& column, const QString& Op) {
    return Op.isEmpty() ? column + QStringLiteral("=:qty")
                        : column + u'=' + column + u' ' + Op + QStringLiteral(" :qty");
}

int createdFigure(int Qty, const QString& Op) {
    return Op == u"-" ? -Qty : Qty;
}

// The shelf position an update writes: only an addition with a non-blank position moves the
// book to a new shelf, and the stored text goes without quotes.
QString positionForUpdate(const QString& Op, const QString& Position) {
    if (Op != u"+")
        return {};
    return StripQuotes(Position.trimmed());
}

QVariantMap keyParams(const QString& StoreNo, int BookId, int LibNo) {
    return {{QStringLiteral("store_no"), StoreNo},
            {QStringLiteral("book_id"), BookId},
            {QStringLiteral("lib_no"), LibNo}};
}

const QString kKeyCondition =
    QStringLiteral(" where store_no=:store_no and book_id=:book_id and lib_no=:lib_no");

// A moved row goes to the other site as changed ("2") when it had been sent ("1"); a row waiting
// as new ("0") or changed keeps its mark, and a copy of another site's stock the exchange keeps
// here ("3") is never sent back.
const QString kMarkMoved =
    QStringLiteral(",trans_flag=case when trans_flag='1' or trans_flag is null then '2' else trans_flag end");

QString clockOfDbType(const QString& DbType) {
    const QString type = DbType.toUpper();
    // MySQL has no getdate(); its clock reads as Firebird's.
    if (type == u"INTRBASE" || type == u"MYSQL")
        return QStringLiteral("current_timestamp");
    if (type == u"ORACLE")
        return QStringLiteral("sysdate");
    return QStringLiteral("getdate()");
}

// The engine's refusal of a figure beyond the integer stock column.
bool isNumericOverflow(const db::DbError& e) {
    // Firebird's text names truncation beside overflow in its first line; the detail tells.
    return e.text().contains(u"numeric value is out of range", Qt::CaseInsensitive) ||
           e.text().contains(u"integer overflow", Qt::CaseInsensitive);
}

// A book as the clerk knows it: ISBN and name, or its id when they cannot be read.
QString bookNamed(db::Connection& Db, int BookId) {
    try {
        db::Query q = Db.exec(QStringLiteral("select isbn,name from wq_bookinfo where id=:id"),
                              {{QStringLiteral("id"), BookId}});
        if (q.next())
            return QStringLiteral("%1 %2").arg(q.value(0).toString().trimmed(),
                                               q.value(1).toString().trimmed());
    } catch (const db::DbError&) {
        // The id names it well enough.
    }
    return QString::number(BookId);
}

// Said in the clerk's words, naming the book: the movement would take the stock past what the
// column holds (a scanned ISBN in a quantity cell), and the save is refused with nothing written.
QString stockOverflowMessage(db::Connection& Db, const QString& StoreNo, int BookId, int LibNo, int Qty,
                             const QString& Op) {
    return QStringLiteral("库存数量超出范围：书目“%1”在门店 %2 的 %3 号仓库存%4 %5 本后超出了库存能记录的数量"
                          "（-2147483648 至 2147483647），没有保存。请检查数量。")
        .arg(bookNamed(Db, BookId), StoreNo.trimmed())
        .arg(LibNo)
        .arg(Op == u"-" ? QStringLiteral("减去") : QStringLiteral("加上"))
        .arg(Qty);
}

// A stock row of a blank store number belongs to no store: the movement is refused, and with it the
// save that asked for it.
void requireStore(db::Connection& Db, const QString& StoreNo, int BookId) {
    if (StoreNo.trimmed().isEmpty())
        throw StoreRefusedError(QStringLiteral("库存的店号为空：书目“%1”的库存不能记入，本单没有保存。")
                                    .arg(bookNamed(Db, BookId)));
}

int toInt(const QVariant& value) {
    return value.isNull() ? 0 : value.toInt();
}

} // namespace

void UpdateLib(const QString& StoreNo, int BookId, int LibNo, int Qty, const QString& Op,
               const QString& Position) {
    UpdateLibOn(MainDb(), StoreNo, BookId, LibNo, Qty, Op, Position);
}

void UpdateLibOn(db::Connection& Db, const QString& StoreNo, int BookId, int LibNo, int Qty,
                 const QString& Op, const QString& Position) {
    requireOp(Op);
    requireStore(Db, StoreNo, BookId);
    QVariantMap params = keyParams(StoreNo, BookId, LibNo);
    params.insert(QStringLiteral("qty"), Qty);
    QString update = QStringLiteral("update wq_libup set sts='2',sts_time=:sts_time,") +
                     assignment(QStringLiteral("lib"), Op) + kMarkMoved;
    const QString position = positionForUpdate(Op, Position);
    if (!position.isEmpty()) {
        update += QStringLiteral(",lib_position=:lib_position");
        params.insert(QStringLiteral("lib_position"), position);
    }
    update = ReplaceServerTime(update + kKeyCondition, QStringLiteral(":sts_time"));
    // Through the connection, which keeps each statement prepared for the rest of the caller's
    // transaction: a save moving hundreds of books prepares it once.
    try {
        if (Db.execSql(update, params) > 0)
            return;
    } catch (const db::DbError& e) {
        if (db::IsConcurrentWriteConflict(e))
            throw RowBusyError(
                e, QStringLiteral("书目“%1”在 %2 号仓的库存").arg(bookNamed(Db, BookId)).arg(LibNo));
        if (!isNumericOverflow(e))
            throw;
        throw db::DbError(stockOverflowMessage(Db, StoreNo, BookId, LibNo, Qty, Op));
    }
    CreateLibOn(Db, StoreNo, BookId, LibNo, Qty, Op, Position);
}

void CreateLibOn(db::Connection& Db, const QString& StoreNo, int BookId, int LibNo, int Qty,
                 const QString& Op, const QString& Position) {
    requireOp(Op);
    requireStore(Db, StoreNo, BookId);
    QVariantMap values = keyParams(StoreNo, BookId, LibNo);
    const int lib = createdFigure(Qty, Op);
    values.insert(QStringLiteral("lib"), lib);
    // A created row waits to go as new, unless it holds nothing: a zero row (the one a title
    // opens) tells the other site nothing it does not know without it.
    values.insert(QStringLiteral("trans_flag"), lib == 0 ? QStringLiteral("1") : QStringLiteral("0"));
    values.insert(QStringLiteral("lib_position"), Position);
    const QString insert = ReplaceServerTime(
        QStringLiteral(
            "insert into wq_libup(book_id,lib,lib_low,store_no,lib_no,sts,sts_time,trans_flag,lib_position)"
            " values(:book_id,:lib,0,:store_no,:lib_no,'0',:sts_time,:trans_flag,:lib_position)"),
        QStringLiteral(":sts_time"));
    Db.execSql(insert, values);
}

void ApplyStockMoves(db::Connection& Db, std::vector<StockMove> moves) {
    const QString own = G().Gs_StoreNo;
    if (std::any_of(moves.begin(), moves.end(),
                    [&](const StockMove& m) { return m.qty != 0 && m.storeNo == own; })) {
        const std::vector<int> libs = StoreLibNosOn(Db, own);
        const auto gone = [&](const StockMove& m) {
            return m.qty != 0 && m.storeNo == own && !std::binary_search(libs.begin(), libs.end(), m.libNo);
        };
        for (const StockMove& m : moves)
            if (gone(m) && !m.leavesLine)
                throw db::DbError(GoneLibSaveText(bookNamed(Db, m.bookId), m.libNo));
        std::erase_if(moves, gone);
    }
    std::stable_sort(moves.begin(), moves.end(), [](const StockMove& a, const StockMove& b) {
        return std::tie(a.storeNo, a.bookId, a.libNo) < std::tie(b.storeNo, b.bookId, b.libNo);
    });
    for (const StockMove& m : moves)
        if (m.qty != 0)
            UpdateLibOn(Db, m.storeNo, m.bookId, m.libNo, m.qty, m.op, m.position);
}

void UpdateFstLib(const QString& StoreNo, int BookId, int LibNo, int Qty, const QString& Op,
                  const QString& Position) {
    UpdateFstLibOn(MainDb(), StoreNo, BookId, LibNo, Qty, Op, Position);
}

void UpdateFstLibOn(db::Connection& Db, const QString& StoreNo, int BookId, int LibNo, int Qty,
                    const QString& Op, const QString& Position) {
    requireOp(Op);
    QVariantMap params = keyParams(StoreNo, BookId, LibNo);
    params.insert(QStringLiteral("qty"), Qty);
    const QString update = ReplaceServerTime(QStringLiteral("update wq_libup set sts_time=:sts_time,") +
                                                 assignment(QStringLiteral("fst_lib"), Op) + kKeyCondition,
                                             QStringLiteral(":sts_time"));
    if (Db.execSql(update, params) > 0)
        return;

    // Opening stock is kept apart from the current figure: the created row starts with lib 0.
    QVariantMap values = keyParams(StoreNo, BookId, LibNo);
    values.insert(QStringLiteral("fst_lib"), createdFigure(Qty, Op));
    values.insert(QStringLiteral("lib_position"), Position);
    const QString insert = ReplaceServerTime(
        QStringLiteral(
            "insert into wq_libup(book_id,lib,fst_lib,lib_low,store_no,lib_no,sts,sts_time,trans_flag,"
            "lib_position) values(:book_id,0,:fst_lib,0,:store_no,:lib_no,'1',:sts_time,'0',:lib_position)"),
        QStringLiteral(":sts_time"));
    Db.execSql(insert, values);
}

void UpdateLibByQuery(const QString& DbType, db::Connection& Target, const QString& StoreNo, int BookId,
                      int LibNo, int Qty, const QString& Op, const QString& Position) {
    requireOp(Op);
    const QString clock = clockOfDbType(DbType);
    QVariantMap params = keyParams(StoreNo, BookId, LibNo);
    params.insert(QStringLiteral("qty"), Qty);
    QString update = QStringLiteral("update wq_libup set sts_time=:sts_time,") +
                     assignment(QStringLiteral("lib"), Op) + kMarkMoved;
    const QString position = positionForUpdate(Op, Position);
    if (!position.isEmpty()) {
        update += QStringLiteral(",lib_position=:lib_position");
        params.insert(QStringLiteral("lib_position"), position);
    }
    update = QString(update + kKeyCondition).replace(QStringLiteral(":sts_time"), clock);
    if (Target.execSql(update, params) > 0)
        return;

    QVariantMap values = keyParams(StoreNo, BookId, LibNo);
    values.insert(QStringLiteral("lib"), createdFigure(Qty, Op));
    const QString insert =
        QStringLiteral("insert into wq_libup(book_id,lib,lib_low,store_no,lib_no,sts,sts_time,trans_flag)"
                       " values(:book_id,:lib,0,:store_no,:lib_no,'0',:sts_time,'0')")
            .replace(QStringLiteral(":sts_time"), clock);
    Target.execSql(insert, values);
}

int GetLibQty(const QString& StoreNo, int BookId, int LibNo) {
    return GetLibQtyOn(MainDb(), StoreNo, BookId, LibNo);
}

int GetLibQtyOn(db::Connection& Db, const QString& StoreNo, int BookId, int LibNo) {
    if (LibNo == kAllWarehouses)
        return toInt(Db.scalar(
            QStringLiteral("select sum(lib) from wq_libup where store_no=:store_no and book_id=:book_id"),
            {{QStringLiteral("store_no"), StoreNo}, {QStringLiteral("book_id"), BookId}}));
    return toInt(Db.scalar(QStringLiteral("select lib from wq_libup") + kKeyCondition,
                           keyParams(StoreNo, BookId, LibNo)));
}

QString CheckOrderLibEnough(db::Dataset& LineQuery, const QString& Mode, const QString& /*OpType*/,
                            const QString& OrderKind, const QString& SourceFlag, const QString& StoreNo) {
    if (!LineQuery.isOpen() || LineQuery.isEmpty())
        return QStringLiteral("0");
    if (LineQuery.state() == db::Dataset::State::Edit || LineQuery.state() == db::Dataset::State::Insert)
        LineQuery.post();

    const int qtyField =
        LineQuery.fieldIndex(Mode == u"selltrans" && SourceFlag == u"1" ? QStringLiteral("tempnumber")
                                                                        : QStringLiteral("book_num"));
    const int bookField = LineQuery.fieldIndex(QStringLiteral("book_id"));
    const int libField = LineQuery.fieldIndex(QStringLiteral("lib_no"));
    if (qtyField < 0 || bookField < 0 || libField < 0)
        throw db::DbError(QStringLiteral("订单明细缺少检查库存所需的字段（book_id、lib_no、数量）"));
    const int markField =
        Mode == u"sell" && OrderKind == u"S" ? LineQuery.fieldIndex(QStringLiteral("covstsnum")) : -1;

    // Quantities per book and warehouse, in the order the pairs first appear; each pair
    // remembers its last line, where the operator is put when it is short.
    struct Demand {
        int bookId;
        int libNo;
        qint64 quantity = 0;
        int lastRow = -1;
    };
    std::vector<Demand> demands;
    QHash<QPair<int, int>, size_t> demandOf;
    for (int row = 0; row < LineQuery.recordCount(); ++row) {
        if (markField >= 0 && LineQuery.valueAt(row, markField).toString().trimmed() != u"0")
            continue;
        const QVariant book = LineQuery.valueAt(row, bookField);
        if (book.isNull())
            continue;
        const QPair<int, int> key(book.toInt(), toInt(LineQuery.valueAt(row, libField)));
        auto it = demandOf.constFind(key);
        if (it == demandOf.constEnd()) {
            it = demandOf.insert(key, demands.size());
            demands.push_back({key.first, key.second});
        }
        Demand& d = demands[*it];
        d.quantity += toInt(LineQuery.valueAt(row, qtyField));
        d.lastRow = row;
    }
    if (demands.empty())
        return QStringLiteral("0");

    // The stock of every book of the order in one statement (in slices that keep the IN list
    // within what the server takes).
    QHash<QPair<int, int>, qint64> stock;
    QList<int> bookIds;
    for (const Demand& d : demands)
        if (!bookIds.contains(d.bookId))
            bookIds << d.bookId;
    constexpr qsizetype kSlice = 500;
    for (qsizetype from = 0; from < bookIds.size(); from += kSlice) {
        QStringList holders;
        QVariantMap params{{QStringLiteral("store_no"), StoreNo}};
        for (qsizetype i = from; i < std::min(from + kSlice, bookIds.size()); ++i) {
            const QString name = QStringLiteral("b%1").arg(i);
            holders << u':' + name;
            params.insert(name, bookIds[i]);
        }
        db::Query q = LineQuery.connection().exec(
            QStringLiteral(
                "select book_id,lib_no,lib from wq_libup where store_no=:store_no and book_id in (") +
                holders.join(u',') + u')',
            params);
        while (q.next())
            stock.insert({q.value(0).toInt(), q.value(1).toInt()}, toInt(q.value(2)));
    }

    for (const Demand& d : demands) {
        if (d.quantity > stock.value({d.bookId, d.libNo}, 0)) {
            LineQuery.setCurrentRow(d.lastRow);
            return QStringLiteral("1");
        }
    }
    return QStringLiteral("0");
}

QString ShowBookLibQty(const QString& StoreNo, int BookId, int LibNo, const QString& BranchStoreNo,
                       QString& Label, const QString& Mode) {
    // One look at the book's rows gives every figure the label shows.
    db::Query q = MainDb().exec(
        QStringLiteral("select count(case when store_no=:store_no and lib_no=:lib_no then 1 end),"
                       " sum(case when store_no=:store_no and lib_no=:lib_no then lib end),"
                       " max(case when store_no=:store_no and lib_no=:lib_no then lib_position end),"
                       " sum(case when store_no=:store_no then lib end),"
                       " sum(case when store_no=:branch_no then lib end),"
                       " sum(lib) from wq_libup where book_id=:book_id"),
        {{QStringLiteral("store_no"), StoreNo},
         {QStringLiteral("lib_no"), LibNo},
         {QStringLiteral("branch_no"), BranchStoreNo},
         {QStringLiteral("book_id"), BookId}});
    q.next();
    QString position;
    if (Mode == u"0") {
        if (q.value(0).toInt() > 0) {
            Label = QString::number(toInt(q.value(1)));
            position = q.value(2).toString();
        } else {
            Label = QStringLiteral("0");
        }
    }
    if (G().Gi_LibCnt > 1)
        Label += u'/' + QString::number(toInt(q.value(3)));
    if (G().Gi_StoreCnt > 1) {
        if (!BranchStoreNo.isEmpty())
            Label += u'/' + QString::number(toInt(q.value(4)));
        Label += u'/' + QString::number(toInt(q.value(5)));
    }
    return position;
}

} // namespace core
