#include "core/CostMatching.h"

#include "core/Convert.h"
#include "core/DateFormat.h"
#include "core/Dialect.h"
#include "core/PreparedSql.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/DbError.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace core {

namespace {

// The settlement limits on which stock-in lines take part.
struct CostLimits {
    std::optional<QDateTime> storedAfter; // CAL_MONEYPFUSEFSTTIME "1": only lines stored after it
    std::optional<int> excludedLibNo;     // CAL_MONEYPFNOTINCLLIBNO: left out in the current store
};

QDateTime parseLimitTime(const QString& text) {
    const QDateTime parsed = ParseDateTimeText(text);
    if (!parsed.isValid())
        throw db::DbError(QStringLiteral("设置 CAL_LIBMONEYLASTTIME 的时间无法识别：") + text);
    return parsed;
}

// Read from wq_configure on every call (never inserted here: the settlement window writes
// them), with the settlement window's defaults for keys it has not written yet.
CostLimits readCostLimits(db::Connection& c) {
    db::Query q = c.exec(QStringLiteral("select name, myvalue from wq_configure where name in "
                                        "('CAL_MONEYPFUSEFSTTIME','CAL_LIBMONEYLASTTIME',"
                                        "'CAL_MONEYPFNOTINCLLIBNO')"));
    QHash<QString, QString> values;
    while (q.next())
        values.insert(q.value(0).toString().trimmed().toUpper(), q.value(1).toString());
    CostLimits limits;
    if (values.value(QStringLiteral("CAL_MONEYPFUSEFSTTIME"), QStringLiteral("0")).trimmed() == u"1")
        limits.storedAfter = parseLimitTime(
            values.value(QStringLiteral("CAL_LIBMONEYLASTTIME"), QStringLiteral("2000/01/01 00:00:00")));
    const QString lib = values.value(QStringLiteral("CAL_MONEYPFNOTINCLLIBNO")).trimmed();
    if (!lib.isEmpty())
        limits.excludedLibNo = StrToInt(lib);
    return limits;
}

struct StockInLine {
    QString storeNo;
    QString orderNo;
    int seqNo = 0;
    QString bookName;
    int bookNum = 0;
    int sellNum = 0;
    int payNum = 0;
    double price = 0;
    double discount = 0;
    QDateTime stsTime;
    int clientId = 0;
};

// The book's stock-in lines of the store that may take part, in matching order, read as the
// match goes: it stops once the copies are found. Condition is one of the fixed tails below;
// everything that comes from outside is bound.
class StockInLines {
public:
    StockInLines(db::Connection& c, const QString& storeNo, int bookId, std::optional<int> supplierId,
                 const QString& condition)
        : query_(open(c, storeNo, bookId, supplierId, condition)) {}

    bool next(StockInLine& line) {
        if (!query_.next())
            return false;
        line.storeNo = query_.value(0).toString();
        line.orderNo = query_.value(1).toString();
        line.seqNo = query_.value(2).toInt();
        line.bookName = query_.value(3).toString();
        line.bookNum = query_.value(4).toInt();
        line.sellNum = query_.value(5).toInt();
        line.payNum = query_.value(6).toInt();
        line.price = query_.value(7).toDouble();
        line.discount = query_.value(8).toDouble();
        line.stsTime = query_.value(9).toDateTime();
        line.clientId = query_.value(10).toInt();
        return true;
    }

private:
    static db::Query open(db::Connection& c, const QString& storeNo, int bookId,
                          std::optional<int> supplierId, const QString& condition) {
        const CostLimits limits = readCostLimits(c);
        QString sql = QStringLiteral("select store_no,order_no,seq_no,book_name,book_num,sell_num,pay_num,"
                                     "price,discount,sts_time,client_id from wq_loadmemo where "
                                     "store_no=:store_no and book_id=:book_id and ");
        QVariantMap params{{QStringLiteral("store_no"), storeNo}, {QStringLiteral("book_id"), bookId}};
        if (supplierId) {
            sql += QStringLiteral("client_id=:client_id and ");
            params.insert(QStringLiteral("client_id"), *supplierId);
        }
        sql += QStringLiteral("ctype='I' and ");
        if (limits.storedAfter) {
            // Not by the time index (+0): a database whose statistics are still those of its
            // installation would read every line stored since the opening that way, where the
            // book's own index finds its few lines.
            sql += QStringLiteral("sts_time+0>:last_time and ");
            params.insert(QStringLiteral("last_time"), *limits.storedAfter);
        }
        if (limits.excludedLibNo && storeNo.trimmed() == G().Gs_StoreNo.trimmed()) {
            sql += QStringLiteral("lib_no<>:lib_no and ");
            params.insert(QStringLiteral("lib_no"), *limits.excludedLibNo);
        }
        return c.exec(sql + condition, params);
    }

    db::Query query_;
};

// A match is costed to the cent, halves away from zero.
double roundCents(double value) {
    return std::round(value * 100.0) / 100.0;
}

QString sortKey() {
    return G().PROFIT_CAL.trimmed() == u"2" ? QStringLiteral("sts_time") : QStringLiteral("discount");
}

// The order lines give or take back their copies in: by the key, equal keys by the line's order
// and place, so that it is the same every time. A book has few stock-in lines: they are found
// by the book and sorted, rather than read along the whole store's time index.
QString matchingOrder(const QString& key, bool newestFirst) {
    const QString direction = newestFirst ? QStringLiteral(" desc") : QString();
    return QStringLiteral(" order by ") + key + direction + QStringLiteral(", order_no") + direction +
           QStringLiteral(", seq_no") + direction;
}

[[noreturn]] void copiesTakenMeanwhile(const StockInLine& line, const QString& sql) {
    // Worded so the save's retry treats it like the database's own update conflict.
    throw db::DbError(QStringLiteral("进货明细 %1 第 %2 行的册数已被其他工作站同时核算 "
                                     "(update conflicts with concurrent update)")
                          .arg(line.orderNo.trimmed())
                          .arg(line.seqNo),
                      sql);
}

// The sale side of a detail row, the same for every match of one call.
struct SaleSide {
    QString storeNo;
    QString orderNo;
    int seqNo = 0;
    QDateTime orderDate;
    QString ctype;
    double price = 0;
    double discount = 0;
    int clientId = 0;
};

const QString kDetailColumns = QStringLiteral(
    "insert into jx_moneypfmemo(cal_time,book_name,book_id,in_store_no,in_order_no,in_seq_no,in_order_date,"
    "in_ctype,in_book_num,in_price,in_discount,in_client_id,out_store_no,out_order_no,out_seq_no,"
    "out_order_date,out_ctype,out_book_num,out_price,out_discount,out_client_id) values(:cal_time,"
    ":book_name,:book_id,:in_store_no,:in_order_no,:in_seq_no,:in_order_date,'I',:in_book_num,:in_price,"
    ":in_discount,:in_client_id,:out_store_no,:out_order_no,:out_seq_no,:out_order_date,:out_ctype,"
    ":out_book_num,:out_price,:out_discount,:out_client_id)");

// Writes the detail rows of one call: matched lines with the stock-in line's date, the
// remainder with the server's.
class DetailWriter {
public:
    DetailWriter(db::Connection& c, int bookId, SaleSide sale)
        : c_(c), bookId_(bookId), sale_(std::move(sale)) {}

    void matched(const StockInLine& line, int inBookNum, int outBookNum) {
        if (!matched_)
            matched_.emplace(c_, ReplaceServerTime(kDetailColumns, QStringLiteral(":cal_time")));
        QVariantMap p = common(line.bookName, inBookNum, outBookNum);
        p.insert(QStringLiteral("in_store_no"), line.storeNo);
        p.insert(QStringLiteral("in_order_no"), line.orderNo);
        p.insert(QStringLiteral("in_seq_no"), line.seqNo);
        p.insert(QStringLiteral("in_order_date"), line.stsTime);
        p.insert(QStringLiteral("in_price"), line.price);
        p.insert(QStringLiteral("in_discount"), line.discount);
        p.insert(QStringLiteral("in_client_id"), line.clientId);
        matched_->exec(p);
    }

    void remainder(const QString& bookName, int inBookNum, int outBookNum, double fallbackDiscount) {
        const QString sql = ReplaceServerTime(ReplaceServerTime(kDetailColumns, QStringLiteral(":cal_time")),
                                              QStringLiteral(":in_order_date"));
        QVariantMap p = common(bookName, inBookNum, outBookNum);
        p.insert(QStringLiteral("in_store_no"), G().Gs_StoreNo);
        p.insert(QStringLiteral("in_order_no"), QString::fromLatin1(""));
        p.insert(QStringLiteral("in_seq_no"), 0);
        p.insert(QStringLiteral("in_price"), sale_.price);
        p.insert(QStringLiteral("in_discount"), fallbackDiscount);
        p.insert(QStringLiteral("in_client_id"), 0);
        c_.exec(sql, p);
    }

private:
    QVariantMap common(const QString& bookName, int inBookNum, int outBookNum) const {
        return {{QStringLiteral("book_name"), bookName},
                {QStringLiteral("book_id"), bookId_},
                {QStringLiteral("in_book_num"), inBookNum},
                {QStringLiteral("out_store_no"), sale_.storeNo},
                {QStringLiteral("out_order_no"), sale_.orderNo},
                {QStringLiteral("out_seq_no"), sale_.seqNo},
                {QStringLiteral("out_order_date"), sale_.orderDate},
                {QStringLiteral("out_ctype"), sale_.ctype},
                {QStringLiteral("out_book_num"), outBookNum},
                {QStringLiteral("out_price"), sale_.price},
                {QStringLiteral("out_discount"), sale_.discount},
                {QStringLiteral("out_client_id"), sale_.clientId}};
    }

    db::Connection& c_;
    int bookId_;
    SaleSide sale_;
    std::optional<PreparedSql> matched_;
};

bool writeDetails() {
    return G().USEMONEYPFDTLCAL.trimmed() == u"1";
}

// The discount and name that an unmatched remainder is costed at.
struct Fallback {
    double discount;
    QString bookName;
};

Fallback fallbackFor(db::Connection& c, const QString& storeNo, int bookId, const QString& bookName) {
    Fallback fallback{G().FSTLIBDISCOUNT, bookName};
    if (G().PROFCALUSEINDISC.trimmed() != u"1")
        return fallback;
    // Book ids are per store unless MULTIBOOKIDTYPE says they are shared.
    const bool byStore = G().MULTIBOOKIDTYPE.trimmed() == u"0";
    QVariantMap params{{QStringLiteral("id"), bookId}};
    QString sql = QStringLiteral("select in_discount,name from wq_bookinfo where id=:id");
    if (byStore) {
        sql += QStringLiteral(" and store_no=:store_no");
        params.insert(QStringLiteral("store_no"), storeNo);
    }
    db::Query q = c.exec(sql, params);
    // A book that is gone (or has no purchase discount) keeps the general fallback.
    if (q.next() && !q.value(0).isNull()) {
        fallback.discount = q.value(0).toDouble();
        fallback.bookName = q.value(1).toString();
    }
    return fallback;
}

} // namespace

double MatchSaleCost(const QString& StoreNo, const QString& BookName, int BookId, int Qty, double Price,
                     double Discount, const QString& CType, const QString& OutStoreNo,
                     const QString& OutOrderNo, int OutSeqNo, const QDateTime& OutOrderDate,
                     int OutClientId) {
    if (Qty == 0)
        return 0;
    db::Connection& c = MainDb();
    // A sale takes copies; a customer return gives them back. A negative quantity (a line
    // reduced later) reverses either, and then it walks the lines of the other direction.
    const int N = CType.trimmed() == u"S" ? Qty : -Qty;
    const bool take = N > 0;
    const QString condition =
        take ? QStringLiteral("book_num>(sell_num+pay_num)") + matchingOrder(sortKey(), false)
             : QStringLiteral("sell_num>0") + matchingOrder(sortKey(), true);
    StockInLines lines(c, StoreNo, BookId, std::nullopt, condition);

    // The update adds to what is stored and only while the line still has the copies (or, when
    // giving back, still holds them): another save may have taken them since the read.
    const QString updateSql =
        QStringLiteral("update wq_loadmemo set sell_num=sell_num+:sell_num,exch_rate=exch_rate+:moneys_sell "
                       "where store_no=:store_no and order_no=:order_no and seq_no=:seq_no and ") +
        (take ? QStringLiteral("book_num>=sell_num+pay_num+:sell_num")
              : QStringLiteral("sell_num+:sell_num>=0"));
    PreparedSql update(c, updateSql);
    const bool details = writeDetails();
    DetailWriter detail(
        c, BookId, {OutStoreNo, OutOrderNo, OutSeqNo, OutOrderDate, CType, Price, Discount, OutClientId});

    double cost = 0;
    int R = N;
    StockInLine line;
    while (R != 0 && lines.next(line)) {
        int T = 0;
        if (take) {
            const int available = line.bookNum - (line.sellNum + line.payNum);
            T = std::min(available, R);
        } else {
            T = line.sellNum >= -R ? R : -line.sellNum;
        }
        cost += roundCents(T * line.price * line.discount);
        if (update.execRows({{QStringLiteral("sell_num"), T},
                             {QStringLiteral("moneys_sell"), T * Price * Discount},
                             {QStringLiteral("store_no"), StoreNo},
                             {QStringLiteral("order_no"), line.orderNo},
                             {QStringLiteral("seq_no"), line.seqNo}}) != 1)
            copiesTakenMeanwhile(line, updateSql);
        if (details)
            detail.matched(line, T, T);
        R -= T;
    }
    if (R != 0) {
        const Fallback fallback = fallbackFor(c, StoreNo, BookId, BookName);
        if (details)
            detail.remainder(fallback.bookName, R, R, fallback.discount);
        cost += R * Price * fallback.discount;
    }
    return cost;
}

void MatchReturnCost(const QString& StoreNo, const QString& BookName, int BookId, int Qty, double Price,
                     double Discount, const QString& CType, const QString& OutStoreNo,
                     const QString& OutOrderNo, int OutSeqNo, const QDateTime& OutOrderDate,
                     int OutClientId) {
    if (Qty == 0)
        return;
    db::Connection& c = MainDb();
    // Copies go back to the supplier from its oldest lines; a negative quantity (a return
    // reduced or taken back) puts them back on its newest returned lines.
    const bool take = Qty > 0;
    const QString condition =
        take
            ? QStringLiteral("book_num>(sell_num+pay_num)") + matchingOrder(QStringLiteral("sts_time"), false)
            : QStringLiteral("pay_num>0") + matchingOrder(QStringLiteral("sts_time"), true);
    StockInLines lines(c, StoreNo, BookId, OutClientId, condition);
    const QString updateSql =
        QStringLiteral("update wq_loadmemo set pay_num=pay_num+:back_num where store_no=:store_no and "
                       "order_no=:order_no and seq_no=:seq_no and ") +
        (take ? QStringLiteral("book_num>=sell_num+pay_num+:back_num")
              : QStringLiteral("pay_num+:back_num>=0"));
    PreparedSql update(c, updateSql);
    const bool details = writeDetails();
    DetailWriter detail(
        c, BookId, {OutStoreNo, OutOrderNo, OutSeqNo, OutOrderDate, CType, Price, Discount, OutClientId});

    int R = Qty;
    StockInLine line;
    while (R != 0 && lines.next(line)) {
        const int T =
            take ? std::min(line.bookNum - (line.sellNum + line.payNum), R) : std::max(R, -line.payNum);
        if (update.execRows({{QStringLiteral("back_num"), T},
                             {QStringLiteral("store_no"), StoreNo},
                             {QStringLiteral("order_no"), line.orderNo},
                             {QStringLiteral("seq_no"), line.seqNo}}) != 1)
            copiesTakenMeanwhile(line, updateSql);
        if (details)
            detail.matched(line, -T, 0);
        R -= T;
    }
    if (R != 0 && details) {
        const Fallback fallback = fallbackFor(c, StoreNo, BookId, BookName);
        detail.remainder(fallback.bookName, R, R, fallback.discount);
    }
}

void UpdateMoneyPfMemo(const QString& StoreNo, const QString& OrderNo, int SeqNo, double Discount,
                       int ClientId, const QString& Kind) {
    const QString side = Kind.trimmed() == u"I" ? QStringLiteral("in_") : QStringLiteral("out_");
    QString sql = QStringLiteral("update jx_moneypfmemo set upt_date=:upt_date,") + side +
                  QStringLiteral("discount=:discount");
    QVariantMap params{{QStringLiteral("discount"), Discount},
                       {QStringLiteral("store_no"), StoreNo},
                       {QStringLiteral("order_no"), OrderNo},
                       {QStringLiteral("seq_no"), SeqNo}};
    if (ClientId > 0) {
        sql += QStringLiteral(",") + side + QStringLiteral("client_id=:client_id");
        params.insert(QStringLiteral("client_id"), ClientId);
    }
    sql += QStringLiteral(" where ") + side + QStringLiteral("store_no=:store_no and ") + side +
           QStringLiteral("order_no=:order_no and ") + side + QStringLiteral("seq_no=:seq_no");
    MainDb().execSql(ReplaceServerTime(sql, QStringLiteral(":upt_date")), params);
}

} // namespace core
