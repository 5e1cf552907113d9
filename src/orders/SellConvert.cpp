/*
 * Turns the lines of an existing order or stock-in into a new S or D order. ConvertSellOrder draws
 * the order number, fills a header and a line dataset in memory and remembers in a small list what
 * was taken from each source line. That list then drives the database effects: stock, the source's
 * quantities and its status. The effects are handed to the document writer as a callback, and a
 * ConversionRefused thrown inside it stops the conversion. Totals come from the copied lines, so
 * the header can only be filled after the loop over the source.
 */
#include "orders/SellConvert.h"

#include "core/Counters.h"
#include "core/Dialect.h"
#include "core/DocumentWriter.h"
#include "core/OpLog.h"
#include "core/OrderKinds.h"
#include "core/OrderLines.h"
#include "core/Payments.h"
#include "core/PreparedSql.h"
#include "core/RunState.h"
#include "core/Stock.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "orders/LineAmounts.h"
#include "orders/OrderAmounts.h"
#include "orders/SellSave.h"

#include <QSqlQuery>

namespace orders {

namespace {

// Shared by the early status check and the guarded update in the effects, so the user reads the
// same text whichever of them finds the source closed.
const QString kRefusedAgain = QStringLiteral("已转为过销售/分发单，不能再转。");

// One line of the new order, copied from a source line.
struct CopiedLine {
    int sourceSeq = 0;
    int quantity = 0;
    int bookId = 0;
    int libNo = 0;
};

QString text(const QVariant& v) {
    return v.toString().trimmed();
}

// These two kinds are delivered in parts. The quantity then comes from tempnumber instead of
// book_num, and the source lines are lowered instead of the whole source being closed at once.
bool fromCustomerOrDistribution(const QString& kind) {
    return kind == u"Y" || kind == u"D";
}

} // namespace

// Source kinds other than I, C and K share the last wording, and each target other than D is
// announced as 批销单.
QString ConversionDoneText(const QString& sourceKind, const QString& targetKind) {
    QString head;
    if (sourceKind == u"I")
        head = QStringLiteral("已经成功将进货单转为");
    else if (sourceKind == u"C")
        head = QStringLiteral("已经成功将批销退货单转为");
    else if (sourceKind == u"K")
        head = QStringLiteral("已经成功将分发退货单转为");
    else
        head = QStringLiteral("已经成功将收订单转为");
    return head + (targetKind == u"D" ? QStringLiteral("分发单") : QStringLiteral("批销单"));
}

SellConvertResult ConvertSellOrder(const db::Dataset& sourceLines, const SellConvertInput& in) {
    core::RunState& g = core::G();
    const bool partial = fromCustomerOrDistribution(in.sourceKind);
    const QString target = in.targetKind;

    // Numbers first, each in its counter's own transaction.
    SellConvertResult result;
    // Drawn before the lines are built because each of them carries it in order_no, as does the
    // header.
    result.orderNo = core::NewOrderNo(target);
    QString clientOno;
    if (target == u"S" && g.USECLIENTONO.trimmed() == u"1")
        clientOno = core::NewClientSubNo(g.Gs_StoreNo, in.clientId, QStringLiteral("C"));

    // Both datasets are opened without rows: they supply the columns of their tables, and the rows
    // appended below are what gets saved.
    db::Dataset header;
    header.setSql(core::sql::NoRows(QStringLiteral("select * from wq_sell")));
    header.open();
    db::Dataset lines;
    lines.setSql(core::sql::NoRows(QStringLiteral("select * from wq_sellmemo")));
    lines.open();
    header.setUpdateSql(SellOrderSave::HeaderUpdateSql(target));
    // The copied lines store tempnumber and originnumber 0 and the server clock as sts_time.
    db::UpdateSql lineSql = SellOrderSave::LineUpdateSql(QStringLiteral("S"), true, false);
    // The match includes both commas, so only the bound value in the insert list is replaced, not
    // the column name. QString::replace does nothing when the text is absent, so a change to the
    // statement built by LineUpdateSql has to keep this piece or be followed here.
    lineSql.insertSql.replace(QStringLiteral(",:originnumber,"), QStringLiteral(",0,"));
    lines.setUpdateSql(lineSql);

    // The column positions are looked up once, before the loop. A column the window's dataset
    // lacks gives a negative index, which the next helper turns into an empty QVariant, read
    // further down as 0 or as empty text.
    auto field = [&](const char* name) { return sourceLines.fieldIndex(QLatin1String(name)); };
    auto at = [&](int row, int f) { return f >= 0 ? sourceLines.valueAt(row, f) : QVariant(); };
    const int fQty = field(partial ? "tempnumber" : "book_num");
    const int fBook = field("book_id"), fLib = field("lib_no"), fPos = field("lib_position"),
              fSeq = field("seq_no"), fPrice = field("price"), fDisc = field("discount"),
              fIsbn = field("isbn"), fName = field("book_name"), fPublish = field("publish"),
              fRemark = field("remark"), fAddMesg = field("add_mesg"), fInMode = field("in_mode"),
              fPackNum = field("pack_num");

    // Prepared once and run for each line. The pointer doubles as the switch in the loop: null
    // means that the position stored in the source line is kept.
    std::unique_ptr<core::PreparedSql> shelf;
    if (g.LIB_POSITION.trimmed() == u"1")
        shelf = std::make_unique<core::PreparedSql>(
            core::MainDb(), QStringLiteral("select lib_position from wq_libup where store_no=:store_no and "
                                           "book_id=:book_id and lib_no=:lib_no"));
    // A single moment is used for the order date and for the times set on the lines, so they agree
    // however long the loop takes.
    const QDateTime now = QDateTime::currentDateTime();
    std::vector<CopiedLine> copied;
    double moneyM = 0, moneyS = 0;
    qint64 bookSum = 0;
    for (int r = 0; r < sourceLines.recordCount(); ++r) {
        // Only a partial delivery leaves out lines with 0. A whole conversion keeps them, so its
        // new order has as many lines as the source shows.
        const int q = at(r, fQty).toInt();
        if (partial && q == 0)
            continue;
        CopiedLine c{at(r, fSeq).toInt(), q, at(r, fBook).toInt(), at(r, fLib).toInt()};
        const double price = at(r, fPrice).toDouble();
        const double discount = at(r, fDisc).toDouble();
        const int packNum = at(r, fPackNum).toInt();
        QString position = text(at(r, fPos));
        if (shelf) {
            db::Query found = shelf->exec({{QStringLiteral("store_no"), in.storeNo},
                                           {QStringLiteral("book_id"), c.bookId},
                                           {QStringLiteral("lib_no"), c.libNo}});
            // The looked-up position replaces the source's even when no row is found; the line
            // then has an empty position rather than one from another store.
            position = found.next() ? text(found.value(0)) : QString();
        }
        lines.append();
        // The seq_no relies on the list growing only at the end of each pass: its size plus one is
        // the number of the line being built, without gaps for skipped rows.
        const QList<std::pair<const char*, QVariant>> values{
            {"order_no", result.orderNo},
            {"seq_no", int(copied.size()) + 1},
            {"store_no", in.storeNo},
            {"lib_no", c.libNo},
            {"lib_position", position},
            {"trans_flag", QStringLiteral("0")},
            {"trans_time", now},
            {"sts_time", now},
            {"sts", QStringLiteral("0")},
            {"book_num", q},
            {"money_s", LineMoneyS(price, q, discount)},
            {"money_m", LineMoneyM(price, q)},
            {"tempnumber", 0},
            {"originnumber", 0},
            {"discount", discount},
            {"price", price},
            {"book_id", c.bookId},
            {"isbn", at(r, fIsbn)},
            {"book_name", at(r, fName)},
            {"publish", at(r, fPublish)},
            {"remark", at(r, fRemark)},
            {"add_mesg", at(r, fAddMesg)},
            {"in_mode", at(r, fInMode)},
            // The packing of what is delivered now, not of the source line.
            {"pack", LinePackText(q, packNum)},
            {"pack_num", packNum},
            {"exch_rate", 0.0},
            {"resp_no", in.sourceOrderNo},
            {"client_id", in.clientId},
            {"ctype", target},
        };
        for (const auto& [name, value] : values)
            lines.setValue(QLatin1String(name), value);
        lines.post();
        // Summed with the same two functions that filled the line's money fields, so the header
        // totals match the lines.
        moneyM += LineMoneyM(price, q);
        moneyS += LineMoneyS(price, q, discount);
        bookSum += q;
        copied.push_back(c);
    }
    result.lines = int(copied.size());
    // Reached with an empty source or when each quantity to deliver is 0. It stops here, before
    // the writer is called.
    if (copied.empty())
        throw ConversionRefused(QStringLiteral("请输入书目记录"));

    const OpenAmounts amounts = NewOrderOpenAmounts(moneyS + in.otherFee, in.settled, in.cashText);
    header.append();
    // The header discount is the average weighted by money: 200 at list price sold for 150 gives
    // 0.75. A list total of 0 gives 0 instead of a division by zero.
    const QList<std::pair<const char*, QVariant>> values{
        {"order_no", result.orderNo},
        {"client_ono", clientOno},
        {"resp_no", in.sourceOrderNo},
        {"client_id", in.clientId},
        {"sent_mode", in.sentMode},
        {"mode_id", in.modeId},
        {"order_date", now},
        {"rate", 12},
        {"to_date", in.toDate},
        {"discount", moneyM != 0 ? moneyS / moneyM : 0.0},
        {"remark", in.remark},
        {"book_sum", bookSum},
        {"money_no", amounts.money_no},
        {"other_fee", in.otherFee},
        {"money_m", moneyM},
        {"money_s", moneyS},
        {"invoice_mno", amounts.invoice_mno},
        {"money_pf", 0.0},
        {"rec_num", result.lines},
        {"print_num", 0},
        {"operator", g.Gs_Operator},
        {"salesman", in.salesman},
        {"store_no", in.storeNo},
        {"cflag", QStringLiteral("C")},
        {"ctype", target},
    };
    for (const auto& [name, value] : values)
        header.setValue(QLatin1String(name), value);
    header.post();

    // The lambda captures by reference, so it may only run while this function is active, that is,
    // during the write call below.
    auto effects = [&](db::Connection& c) {
        const QVariantMap source{{QStringLiteral("store_no"), in.sourceStore},
                                 {QStringLiteral("order_no"), in.sourceOrderNo}};
        const QString stamp = QStringLiteral("sts_time=") + core::sql::ServerClock();
        // A stock-in source is not looked up in wq_sell and gets no closing mark. For the others a
        // null status reads as empty text and passes.
        if (in.sourceKind != u"I") {
            // Another window may have converted it since this one checked.
            if (text(c.scalar(
                    QStringLiteral("select sts from wq_sell where store_no=:store_no and order_no=:order_no"),
                    source)) == u"2")
                throw ConversionRefused(kRefusedAgain);
        }
        // A distribution converted into a sale or another distribution has taken its copies
        // already: they only move from one order to the other.
        if (in.sourceKind != u"D") {
            // The copies leave the store of the new order, which can differ from the source's
            // store.
            std::vector<core::StockMove> moves;
            for (const CopiedLine& l : copied)
                moves.push_back({in.storeNo, l.bookId, l.libNo, l.quantity, QStringLiteral("-"), QString()});
            core::ApplyStockMoves(c, std::move(moves));
        }
        if (partial) {
            // Check and subtraction are one statement, so no other window can slip in between.
            // With 10 outstanding and 4 delivered, 6 remain; a second window asking for 7 then
            // fails book_num>=7, changes no row and is refused.
            core::PreparedSql lower(
                c, QStringLiteral(
                       "update wq_sellmemo set book_num=book_num-:pr_tempNumber where store_no=:store_no "
                       "and order_no=:PR_ORDER_NO and seq_no=:pr_SEQ_NO and book_num>=:pr_tempNumber"));
            for (const CopiedLine& l : copied)
                if (lower.execRows({{QStringLiteral("pr_tempNumber"), l.quantity},
                                    {QStringLiteral("store_no"), in.sourceStore},
                                    {QStringLiteral("PR_ORDER_NO"), in.sourceOrderNo},
                                    {QStringLiteral("pr_SEQ_NO"), l.sourceSeq}}) != 1)
                    throw ConversionRefused(
                        QStringLiteral(
                            "单据 %1 第 %2 行已没有这么多待发数量（可能已在其他窗口转过），不能再转。")
                            .arg(in.sourceOrderNo)
                            .arg(l.sourceSeq));
            // The source header is stamped even when quantities remain outstanding. Closing it is
            // a separate step, taken only after all lines have been lowered.
            c.execSql(QStringLiteral("update wq_sell set ") + stamp +
                          QStringLiteral(" where store_no=:store_no and order_no=:order_no"),
                      source);
            core::CloseOrderIfDone(in.sourceStore, in.sourceOrderNo, QStringLiteral("C"));
        } else if (in.sourceKind == u"C" || in.sourceKind == u"K") {
            QVariantMap params = source;
            params.insert(QStringLiteral("resp_no"), result.orderNo);
            // The null test is needed because sts<>'2' is not true for a null status in SQL. The
            // row count decides: anything but one row means that the source was closed after the
            // read above, and the conversion is refused.
            if (c.execSql(QStringLiteral("update wq_sell set sts='2',resp_no=:resp_no,") + stamp +
                              QStringLiteral(" where store_no=:store_no and order_no=:order_no and "
                                             "(sts is null or sts<>'2')"),
                          params) != 1)
                throw ConversionRefused(kRefusedAgain);
        }
        if (target == u"S" && in.settled)
            core::SyncOrderPayment(in.storeNo, result.orderNo, QStringLiteral("S"), QStringLiteral("insert"));
        core::WriteOpLog(SellOrderSave::LogText(target, true), result.orderNo);
    };

    core::DocumentSave save;
    save.header = &header;
    save.lines = &lines;
    save.effects = effects;
    // An exception from the effects leaves through this call, so the caller gets the new number
    // only after the write has returned normally.
    core::DocumentWriter().write(save);
    return result;
}

} // namespace orders
