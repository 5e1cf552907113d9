/*
 * Deletes, voids and restores stored orders and vouchers, and edits single header fields, statuses
 * and line numbers, with each action in one retried transaction. A deletion or void writes the
 * header first, on condition that its sts_time is still the one the caller queried, and then
 * reverses stock, matched cost, payment and member spending from the rows it read before. A
 * restore takes a voided header back to its old type and applies the stock again.
 * OrderActionRefused, thrown inside the transaction body, carries the message for the user. A body
 * may run more than once, so accumulated results are reset at its start.
 */
#include "stock/OrderActions.h"

#include "core/CostMatching.h"
#include "core/Dialect.h"
#include "core/DocumentWriter.h"
#include "core/OpLog.h"
#include "core/OrderKinds.h"
#include "core/Payments.h"
#include "core/PreparedSql.h"
#include "core/RunState.h"
#include "core/Stock.h"
#include "core/StoreLibs.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/RetriedTransaction.h"
#include "stock/OrderFind.h"

#include <QSqlRecord>
#include <algorithm>
#include <optional>

namespace stock {

namespace {

// These names serve as bind parameter names too: the SQL texts below write them as :store_no and
// :order_no, so the two spellings must stay equal.
const QString kStore = QStringLiteral("store_no");
const QString kOrder = QStringLiteral("order_no");

// Fixed-width character columns come back padded with blanks, which would make comparisons such as
// ctype == u"B" fail. NULL becomes an empty string.
QString text(const QVariant& v) {
    return v.toString().trimmed();
}

// The remark columns of order headers are 60 characters wide.
constexpr int kRemarkWidth = 60;

// Holds just the two key parameters. A statement that binds more gets a copy with the extra names
// inserted, so the plain key stays usable for the other statements of the same action.
QVariantMap key(const QString& storeNo, const QString& orderNo) {
    return {{kStore, storeNo}, {kOrder, orderNo}};
}

// A header row read into a map of lower-case column names.
QVariantMap readRow(db::Connection& c, const QString& sql, const QVariantMap& params) {
    db::Query q = c.exec(sql, params);
    QVariantMap row;
    // An empty map stands for "no such row", which callers test with isEmpty(). A row that was
    // found has at least one column, so the two cases cannot be confused.
    if (!q.next())
        return row;
    const QSqlRecord r = q.record();
    // Firebird reports unquoted column names in upper case. Lower-casing them lets callers look up
    // "ctype" or "order_date" whatever the database is.
    for (int i = 0; i < r.count(); ++i)
        row.insert(r.fieldName(i).toLower(), q.value(i));
    return row;
}

// One saved line of an order. For wq_loadmemo, tempNumber is the warehouse a transfer takes its
// copies from; for the other line table it is 0, because the query selects a literal 0 in its
// place. num is the count of copies as stored.
struct Line {
    int seqNo = 0, bookId = 0, libNo = 0, tempNumber = 0, num = 0;
    QString bookName, position, sts;
    double price = 0, discount = 0;
};

std::vector<Line> readLines(db::Connection& c, const QString& memoTable, const QString& storeNo,
                            const QString& orderNo) {
    const bool loading = memoTable == u"wq_loadmemo";
    // The columns are read by position below, so a change to this select list must be matched in
    // the value() indexes. The literal 0 keeps the positions the same for both line tables.
    db::Query q =
        c.exec(QStringLiteral("select seq_no,book_id,lib_no,") +
                   (loading ? QStringLiteral("tempnumber") : QStringLiteral("0")) +
                   QStringLiteral(",book_num,book_name,lib_position,sts,price,discount from ") + memoTable +
                   QStringLiteral(" where store_no=:store_no and order_no=:order_no "
                                  "order by seq_no"),
               key(storeNo, orderNo));
    std::vector<Line> lines;
    // NULL numbers read as 0 here, and moveStock passes over a line whose count is 0. The rows are
    // copied out in full, so callers can delete or change them afterwards and still work from the
    // vector.
    while (q.next()) {
        Line l;
        l.seqNo = q.value(0).toInt();
        l.bookId = q.value(1).toInt();
        l.libNo = q.value(2).toInt();
        l.tempNumber = q.value(3).toInt();
        l.num = q.value(4).toInt();
        l.bookName = text(q.value(5));
        l.position = text(q.value(6));
        l.sts = text(q.value(7));
        l.price = q.value(8).toDouble();
        l.discount = q.value(9).toDouble();
        lines.push_back(l);
    }
    return lines;
}

// Applies (apply) or undoes the stock movements of an order's saved lines. A line of the own store
// that names a warehouse the store no longer has would bring that warehouse's stock row back: left
// unbooked, each named in *leftOut; without leftOut (deleting, voiding) the order is refused instead,
// as it can still be opened and its line given a warehouse of the store.
void moveStock(db::Connection& c, const QString& ctype, const QString& storeNo,
               const std::vector<Line>& lines, bool apply, bool withPositions,
               QStringList* leftOut = nullptr) {
    // Types that are unknown or do not move stock end here without an error, so callers need not
    // test for them first.
    const core::OrderKind* kind = ctype.isEmpty() ? nullptr : core::findOrderKind(ctype.front());
    if (!kind || !kind->movesStock())
        return;
    const QString op = apply ? kind->stockOp() : kind->reverseOp();
    // The second warehouse of a transfer gets the opposite sign. When op is "+", a line of 5
    // copies puts 5 into lib_no and takes 5 from tempnumber, which leaves the store's total
    // unchanged.
    const QString sourceOp = op == u"+" ? QStringLiteral("-") : QStringLiteral("+");
    const bool transfer = kind->stockEffect == core::StockEffect::Transfer;
    const bool ownStore = storeNo == core::G().Gs_StoreNo;
    // The list is searched with binary_search, so it has to be in ascending order. For another
    // store it stays empty and gone() answers false throughout: the warehouse check covers just
    // the store this program runs for.
    const std::vector<int> libs = ownStore ? core::StoreLibNosOn(c, storeNo) : std::vector<int>{};
    const auto gone = [&](int lib) { return ownStore && !std::binary_search(libs.begin(), libs.end(), lib); };
    struct Movement {
        const Line* line;
        int libNo;
        QString op, position;
    };
    // Movements are collected first and booked after the loop, so a refusal at the last line comes
    // before any stock row has been written. They point into lines, which is const and outlives
    // them.
    std::vector<Movement> movements;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        // A distribution line converted into a sale handed its copies on to the sale, which now
        // holds them like any sale line of its own: whichever of the two goes first, the copies come
        // back to stock exactly once, through the sale.
        if ((ctype == u"D" && l.sts == u"2") || l.num == 0)
            continue;
        // Books one warehouse of a line, or reports it missing. The sides of a transfer are judged
        // separately: with leftOut given, a line whose target warehouse is gone still takes its
        // copies out of the source warehouse, and the message names the side left out.
        const auto side = [&](int lib, const QString& sideOp, const QString& position,
                              const QString& caption) {
            if (!gone(lib)) {
                movements.push_back({&l, lib, sideOp, position});
                return;
            }
            if (!leftOut)
                throw OrderActionRefused(
                    QStringLiteral("第%1行《%2》的仓号不存在：%"
                                   "3，不能动它的库存。请先在单据里给这一行填本店的仓号并保存。")
                        .arg(i + 1)
                        .arg(l.bookName, QString::number(lib)));
            leftOut->append(QStringLiteral("第%1行《%2》的%3不存在：%4，没有动它在这个仓的库存。")
                                .arg(i + 1)
                                .arg(l.bookName, caption, QString::number(lib)));
        };
        // The shelf position belongs to lib_no alone and is handed over only when withPositions is
        // set, as it is for deleting and voiding but not for restoring. The source side of a
        // transfer gets an empty position.
        side(l.libNo, op, withPositions ? l.position : QString(),
             transfer ? QStringLiteral("转入仓") : QStringLiteral("仓号"));
        if (transfer)
            side(l.tempNumber, sourceOp, QString(), QStringLiteral("转出仓"));
    }
    // The direction is carried by op, while the count is passed as stored.
    for (const Movement& m : movements)
        core::UpdateLibOn(c, storeNo, m.line->bookId, m.libNo, m.line->num, m.op, m.position);
}

// Looks up the payment mode's name in the dictionary, as the cash test in core::IsCashPayMode
// works on the name and not on the number. A NULL mode gives an empty name without a query.
QString payModeName(db::Connection& c, const QVariant& modeId) {
    if (modeId.isNull())
        return {};
    return text(c.scalar(QStringLiteral("select key_word from wq_dict where name='WQ_BOOKOUT' and key_id=:k"),
                         {{QStringLiteral("k"), modeId.toInt()}}));
}

// The header's write found no row although it was read in this transaction: changed since the
// query (its sts_time moved on).
[[noreturn]] void refuseChanged(const QVariantMap& header, const QString& orderNo) {
    // The header is the row as this transaction read it, so last_uptname can already name the
    // person who changed it after the caller's query. Without one, the order's own operator is
    // named.
    QString who = text(header.value(QStringLiteral("last_uptname")));
    if (who.isEmpty())
        who = text(header.value(QStringLiteral("operator")));
    throw OrderActionRefused(
        QStringLiteral("单据 %1 已被操作员“%2”在其他工作站修改过，请重新查询!").arg(orderNo, who));
}

// The cost detail rows of a line (jx_moneypfmemo) follow it to a new number: a stock-in line on
// their in_ side, a sale, return or purchase return on their out_ side. Sales lines are never
// stock-ins.
class DetailRenumber {
public:
    DetailRenumber(db::Connection& c, bool purchaseLines)
        : out_(c,
               QStringLiteral("update jx_moneypfmemo set out_seq_no=:to_no where out_store_no=:store_no and "
                              "out_order_no=:order_no and out_seq_no=:from_no")) {
        // The in_ statement is prepared for wq_loadmemo lines only. Purchase returns share that
        // table but sit on the out_ side, so for purchase lines both statements run.
        if (purchaseLines)
            in_.emplace(
                c, QStringLiteral("update jx_moneypfmemo set in_seq_no=:to_no where in_store_no=:store_no "
                                  "and in_order_no=:order_no and in_seq_no=:from_no"));
    }
    // Both statements bind the same four names: store_no, order_no, from_no and to_no. No row
    // count is checked, because a line without matched cost has no detail rows to move.
    void exec(const QVariantMap& p) {
        if (in_)
            in_->execRows(p);
        out_.execRows(p);
    }

private:
    core::PreparedSql out_;
    std::optional<core::PreparedSql> in_;
};

// sts_time is written from the database server's clock, so its value is known only by reading it
// back. Callers return it so that the window can pass the guard of its next change without
// querying again.
QVariant storedStsTime(db::Connection& c, const QString& table, const QString& storeNo,
                       const QString& orderNo) {
    return c.scalar(QStringLiteral("select sts_time from ") + table +
                        QStringLiteral(" where store_no=:store_no and order_no=:order_no"),
                    key(storeNo, orderNo));
}

// The types a voided order may return to. "Z" is not among them, so a row whose cflag holds no
// earlier type is not restored.
bool isOrderType(const QString& t) {
    static const QStringList types{"I", "B", "X", "L", "S", "C", "Y", "D", "K"};
    return types.contains(t);
}

} // namespace

QString AlreadyDeletedText() {
    return QStringLiteral("此单此前已被删除，请重新查询!");
}

// The name becomes the first word of a voided order's remark, and RestoreOrder splits it off at
// the first blank. It must therefore contain no blank itself. Returns are named by their type,
// whatever kind they were listed under.
QString VoidKindName(int kind, const QString& ctype) {
    if (ctype == u"B")
        return QStringLiteral("进货退货单");
    if (ctype == u"C")
        return QStringLiteral("销售退货单");
    return OrderFindKindOf(kind).caption;
}

// The kind is the index into this array, so its entries must keep the order of the document kinds.
// Kinds 5 and 8, for example, both give BOOKOUT_DELE. A kind outside the range gives an empty
// string.
QString DeleteRight(int kind) {
    static const char* const rights[kOrderFindKindCount] = {
        "BOOKIN_DELE",       "BOOKBACK_DELE",      "PAYMONEY_DELE",       "BOOKBACK_DELE",
        "RECEIVEMONEY_DELE", "BOOKOUT_DELE",       "MADEORDER_DELE",      "RECEIVEORDER_DELE",
        "BOOKOUT_DELE",      "TRANSFERSTORE_DELE", "BOOKDIST_DELE",       "PAYMONEY_DELE",
        "RECEIVEMONEY_DELE", "ORDERINCANCEL_DELE", "ORDEROUTCANCEL_DELE", "BOOKDISTBACK_DELE",
        "ININVOICE_DELE",    "OUTINVOICE_DELE"};
    return kind >= 0 && kind < kOrderFindKindCount ? QLatin1String(rights[kind]) : QString();
}

// Keyed by the type the order had before it was voided, since a voided document's kind no longer
// tells it. B and C share BOOKBACK_DELE, and an unknown type gives an empty string.
QString RestoreRight(const QString& oldType) {
    static const QHash<QString, QString> rights{
        {"I", "BOOKIN_DELE"},        {"X", "MADEORDER_DELE"}, {"B", "BOOKBACK_DELE"},
        {"L", "TRANSFERSTORE_DELE"}, {"S", "BOOKOUT_DELE"},   {"Y", "RECEIVEORDER_DELE"},
        {"C", "BOOKBACK_DELE"},      {"D", "BOOKDIST_DELE"},  {"K", "BOOKDISTBACK_DELE"}};
    return rights.value(oldType);
}

// There are three outcomes. A document of a voided kind is removed for good; any other is removed
// when clearData is set, and is otherwise voided: its rows stay with ctype 'Z' and the old type in
// cflag. For a voided kind the stock, cost, spending and payment steps are skipped, because
// voiding has already gone through them.
void DeleteOrder(const QueriedDocument& doc, const DeleteOptions& options) {
    const OrderFindKind& kind = OrderFindKindOf(doc.kind);
    const bool voided = IsVoidedKind(doc.kind);
    db::Connection& c = core::MainDb();
    db::RunInRetriedTransaction(c, [&] {
        const QVariantMap k = key(doc.storeNo, doc.orderNo);
        const QVariantMap header =
            readRow(c,
                    QStringLiteral("select * from ") + kind.table +
                        QStringLiteral(" where store_no=:store_no and order_no=:order_no and ") +
                        (voided ? QStringLiteral("ctype='Z'") : QStringLiteral("ctype<>'Z'")),
                    k);
        // The ctype condition matters here: an order that another workstation has voided since the
        // query is not found as a live one, and is reported as already deleted.
        if (header.isEmpty())
            throw OrderActionRefused(AlreadyDeletedText());
        const QString ctype = text(header.value(QStringLiteral("ctype")));
        // The header goes first: a second workstation deleting the same document meets this
        // row locked, and after our commit finds nothing, so the document is reversed once.
        QVariantMap guarded = k;
        // OLD_sts_time is the parameter that the unchanged condition binds. It goes into a copy,
        // since the statements on the line table further down bind the two key names only.
        guarded.insert(QStringLiteral("OLD_sts_time"), doc.stsTime);
        const QString where = QStringLiteral(" where store_no=:store_no and order_no=:order_no and ") +
                              core::StsTimeUnchangedCondition();
        const bool voiding = !voided && !options.clearData;
        // A kind outside this list touches no stock here, and no matched cost either, as
        // reversesCost builds on movesStock. The same list is used below for the print_num mark
        // and has to stay equal to it.
        const bool movesStock =
            !voided && !options.keepStock && QList<int>{0, 1, 3, 5, 8, 9, 10, 15}.contains(doc.kind);
        // Read before the line rows are deleted or marked further down; the stock and cost
        // reversals both work from this copy.
        const std::vector<Line> lines = readLines(c, kind.memoTable, doc.storeNo, doc.orderNo);
        // The matched cost is given back only while costing is on; only then is the order marked
        // as not costed, so that restoring it with costing on matches it once more.
        const bool reversesCost = movesStock && core::G().PROFIT_CAL.trimmed() != u"0" &&
                                  text(header.value(QStringLiteral("cal_flag"))) == u"1" &&
                                  (ctype == u"S" || ctype == u"C" || ctype == u"B");

        // Retail sale of a member: the prepaid rows that paid it go; a void that removed them
        // cannot be restored, which print_num 9998 marks.
        bool prepaidRemoved = false;
        const QString memberNo = text(header.value(QStringLiteral("client_ono")));
        // Order 1001 matches rows whose remark is "1001" as well as "自动:1001". The flag becomes
        // true only when a row was really deleted, so a sale without prepaid rows can still be
        // restored after a void.
        if (!voided && doc.kind == 8 && options.useMemberPrepay)
            prepaidRemoved =
                c.execSql(QStringLiteral("delete from jx_payother where store_no=:store_no and ctype='M' and "
                                         "(remark=:order_no or remark=:auto_remark)"),
                          {{kStore, doc.storeNo},
                           {kOrder, doc.orderNo},
                           {QStringLiteral("auto_remark"), QStringLiteral("自动:") + doc.orderNo}}) > 0;

        int written = 0;
        if (voiding) {
            QString remark =
                VoidKindName(doc.kind, ctype) + u' ' + text(header.value(QStringLiteral("remark")));
            // The kind name stands in front, so the cut falls on the end of the user's remark.
            // "进货退货单" and its blank take 6 of the 60 characters, which leaves 54 for the old text;
            // a longer remark does not come back whole on restoring.
            remark.truncate(kRemarkWidth);
            // print_num carries a mark for RestoreOrder: 9998 refuses the restore, 9999 tells it
            // that the stock was kept and must not be applied again. When both cases hold, 9998
            // wins. In other cases print_num is left alone.
            QString printNum;
            if (prepaidRemoved)
                printNum = QStringLiteral("print_num=9998,");
            else if (options.keepStock && QList<int>{0, 1, 3, 5, 8, 9, 10, 15}.contains(doc.kind))
                printNum = QStringLiteral("print_num=9999,");
            QVariantMap p = guarded;
            p.insert(QStringLiteral("remark"), remark);
            p.insert(QStringLiteral("cflag"), ctype);
            p.insert(QStringLiteral("last_uptname"), core::G().Gs_Operator);
            // cflag keeps the type that ctype loses, which is what makes a restore possible. When
            // no cost is given back, cal_flag is assigned to itself and so keeps its value.
            written = c.execSql(QStringLiteral("update ") + kind.table + QStringLiteral(" set ") + printNum +
                                    QStringLiteral("remark=:remark,cflag=:cflag,ctype='Z',cal_flag=") +
                                    (reversesCost ? QStringLiteral("'0'") : QStringLiteral("cal_flag")) +
                                    QStringLiteral(",last_uptname=:last_uptname,sts_time=") +
                                    core::sql::ServerClock() + where,
                                p);
        } else {
            written = c.execSql(QStringLiteral("delete from ") + kind.table + where, guarded);
        }
        // The row was read a moment ago in this transaction, so a count of 0 means that its
        // sts_time differs from the queried one. Throwing here comes before stock and lines are
        // touched.
        if (written != 1)
            refuseChanged(header, doc.orderNo);

        if (movesStock) {
            // No leftOut is passed, so a line naming a missing warehouse of the own store throws
            // and stops the whole deletion.
            moveStock(c, ctype, doc.storeNo, lines, false, true);
            if (reversesCost) {
                const QDateTime date = header.value(QStringLiteral("order_date")).toDateTime();
                const int client = header.value(QStringLiteral("client_id")).toInt();
                // Costs may be matched under another store than the one that holds the order. The
                // matching calls take both: costStore for the cost, doc.storeNo to identify the
                // order.
                const QString costStore =
                    options.costingStoreNo.isEmpty() ? doc.storeNo : options.costingStoreNo;
                // The negated count gives back what was matched: a line of 3 copies is passed as
                // -3. Purchase returns go through MatchReturnCost, sales and sales returns through
                // MatchSaleCost. seqNo identifies the line, so this has to use the stored numbers.
                for (const Line& l : lines) {
                    if (l.num == 0)
                        continue;
                    if (ctype == u"B")
                        core::MatchReturnCost(costStore, l.bookName, l.bookId, -l.num, l.price, l.discount,
                                              ctype, doc.storeNo, doc.orderNo, l.seqNo, date, client);
                    else
                        core::MatchSaleCost(costStore, l.bookName, l.bookId, -l.num, l.price, l.discount,
                                            ctype, doc.storeNo, doc.orderNo, l.seqNo, date, client);
                }
            }
        }

        // Voided lines stay in the table with ctype 'Z', because RestoreOrder reads them again to
        // rebuild the stock. Otherwise they are deleted along with their header.
        if (voiding)
            c.execSql(QStringLiteral("update ") + kind.memoTable +
                          QStringLiteral(" set ctype='Z' where store_no=:store_no and order_no=:order_no"),
                      k);
        else
            c.execSql(QStringLiteral("delete from ") + kind.memoTable +
                          QStringLiteral(" where store_no=:store_no and order_no=:order_no"),
                      k);

        // Takes the sale off the member's total: a sale of 120 is passed as -120. The amount comes
        // from the header map, which still holds it although the row itself may be gone by now.
        if (!voided && doc.kind == 8 && !memberNo.isEmpty())
            core::UpdateMemberSpending(memberNo, -header.value(QStringLiteral("money_s")).toDouble(), c);
        // Orders of these four kinds have a payment record when their mode counts as cash, and it
        // goes with the order. Retail sales, kind 8, are not in the list; RestoreOrder leaves them
        // out of this step in the same way.
        if (!voided && QList<int>{0, 1, 3, 5}.contains(doc.kind) &&
            core::IsCashPayMode(payModeName(c, header.value(QStringLiteral("mode_id")))))
            core::SyncOrderPayment(doc.storeNo, doc.orderNo, ctype, QStringLiteral("delete"));
        // Comes last in the body, so an order that is refused above does not reach the log.
        core::WriteOpLog(core::OpLogType::Delete + kind.caption, doc.orderNo);
    });
}

// Deletes a payment or invoice voucher and gives its amounts back to the orders it covered. Kinds
// 2, 11 and 16 cover orders in wq_loading, the others orders in wq_sell. Invoices, 16 and 17,
// settle invoice_mno, and payments settle money_no.
void DeleteVoucher(const QueriedDocument& doc) {
    const OrderFindKind& kind = OrderFindKindOf(doc.kind);
    const bool invoice = doc.kind == 16 || doc.kind == 17;
    const QString paid =
        QList<int>{2, 11, 16}.contains(doc.kind) ? QStringLiteral("wq_loading") : QStringLiteral("wq_sell");
    const QString column = invoice ? QStringLiteral("invoice_mno") : QStringLiteral("money_no");
    db::Connection& c = core::MainDb();
    db::RunInRetriedTransaction(c, [&] {
        const QVariantMap k = key(doc.storeNo, doc.orderNo);
        const QVariantMap header = readRow(
            c, QStringLiteral("select * from wq_pay where store_no=:store_no and order_no=:order_no"), k);
        if (header.isEmpty())
            throw OrderActionRefused(AlreadyDeletedText());
        QVariantMap guarded = k;
        guarded.insert(QStringLiteral("OLD_sts_time"), doc.stsTime);
        // The voucher's header goes before anything else. A second workstation deleting the same
        // voucher then finds no row, and the amounts are given back once only.
        if (c.execSql(
                QStringLiteral("delete from wq_pay where store_no=:store_no and order_no=:order_no and ") +
                    core::StsTimeUnchangedCondition(),
                guarded) != 1)
            refuseChanged(header, doc.orderNo);
        db::Query q = c.exec(QStringLiteral("select sub_order_no,money_pay,ctype from wq_paymemo where "
                                            "store_no=:store_no and order_no=:order_no order by seq_no"),
                             k);
        struct PayLine {
            QString order, ctype;
            double pay;
        };
        // The lines are copied out and the query is finished before the updates start on the same
        // connection. They also have to be read before wq_paymemo is emptied below.
        std::vector<PayLine> payLines;
        while (q.next())
            payLines.push_back({text(q.value(0)), text(q.value(2)), q.value(1).toDouble()});
        q.finish();
        // Open amounts given back stamp no sts_time: the order saves work them out from the
        // stored row, as a voucher's own save does.
        core::PreparedSql reopen(c, QStringLiteral("update ") + paid + QStringLiteral(" set ") + column +
                                        QStringLiteral("=") + column +
                                        QStringLiteral("+:money_pay where store_no=:store_no and "
                                                       "order_no=:order_no"));
        bool otherRowsDeleted = false;
        for (const PayLine& l : payLines) {
            // These lines name a charge or a deduction instead of an order, so there is no open
            // amount to give back. Their rows in jx_payother share one remark, the caption
            // followed by the voucher number; a single delete covers them all and the flag keeps
            // it from running again.
            if (l.order == u"其它费用" || l.order.contains(QStringLiteral("扣除"))) {
                if (!otherRowsDeleted)
                    c.execSql(QStringLiteral("delete from jx_payother where store_no=:store_no and "
                                             "client_id=:client_id and remark=:remark"),
                              {{kStore, doc.storeNo},
                               {QStringLiteral("client_id"), header.value(QStringLiteral("client_id"))},
                               {QStringLiteral("remark"), kind.caption + doc.orderNo}});
                otherRowsDeleted = true;
                continue;
            }
            // Returns count against the other orders, so their sign is turned. A line paying 50 on
            // a sale adds 50 to the sale's open amount, while a line of 50 on a type "C" order
            // adds -50.
            const double amount = l.ctype == u"B" || l.ctype == u"C" ? -l.pay : l.pay;
            reopen.exec({{QStringLiteral("money_pay"), amount}, {kStore, doc.storeNo}, {kOrder, l.order}});
        }
        c.execSql(QStringLiteral("delete from wq_paymemo where store_no=:store_no and order_no=:order_no"),
                  k);
        core::WriteOpLog(core::OpLogType::Delete + kind.caption, doc.orderNo);
    });
}

// Brings a voided order back to the type kept in cflag. The result has restored false when the
// type does not fit the table, a case that writes nothing and throws nothing, so callers must look
// at it. leftOut names the lines whose stock was not booked.
RestoreResult RestoreOrder(const QueriedDocument& doc) {
    const OrderFindKind& kind = OrderFindKindOf(doc.kind);
    db::Connection& c = core::MainDb();
    RestoreResult restored;
    db::RunInRetriedTransaction(c, [&] {
        // A repeated run would otherwise add its leftOut messages to those of the run before.
        restored = {};
        const QVariantMap k = key(doc.storeNo, doc.orderNo);
        const QVariantMap header = readRow(c,
                                           QStringLiteral("select * from ") + kind.table +
                                               QStringLiteral(" where store_no=:store_no and "
                                                              "order_no=:order_no and ctype='Z'"),
                                           k);
        if (header.isEmpty())
            throw OrderActionRefused(QStringLiteral("此废单已被恢复或彻底删除!请重新查询"));
        const QString oldType = text(header.value(QStringLiteral("cflag")));
        const core::OrderKind* orderKind = oldType.isEmpty() ? nullptr : core::findOrderKind(oldType.front());
        // The type decides how the stock moves, so it must be a known one and belong to the table
        // the order is stored in. Nothing has been written at this point.
        if (!isOrderType(oldType) || !orderKind || orderKind->headerTable != kind.table)
            return;
        const int printNum = header.value(QStringLiteral("print_num")).toInt();
        if (printNum == 9998)
            throw OrderActionRefused(
                QStringLiteral("此零售单作废时已删除了会员的预收款付款记录，无法恢复，请重新做单!"));
        const QString stored = text(header.value(QStringLiteral("remark")));
        // Splits what DeleteOrder joined. "销售退货单 特价" gives the kind name "销售退货单" and the remark
        // "特价". An order voided with an empty remark is stored as the name and a blank; trimming
        // removes that blank, so the whole text is the name and the remark comes back empty.
        const int blank = stored.indexOf(u' ');
        const QString kindName = blank < 0 ? stored : stored.left(blank);
        const QString oldRemark = blank < 0 ? QString() : stored.mid(blank + 1);
        // The guard is ctype 'Z' itself: a second restore finds the row restored already and
        // would apply the stock twice.
        QVariantMap p = k;
        p.insert(QStringLiteral("remark"), oldRemark);
        p.insert(QStringLiteral("last_uptname"), core::G().Gs_Operator);
        // print_num goes back to 0 only where it held the 9999 mark. cflag is not cleared, and
        // cal_flag stays as the void left it. sts_time moves on, so a window still showing the
        // voided order holds an outdated value.
        const int written =
            c.execSql(QStringLiteral("update ") + kind.table + QStringLiteral(" set ") +
                          (printNum == 9999 ? QStringLiteral("print_num=0,") : QString()) +
                          QStringLiteral("remark=:remark,ctype=cflag,last_uptname=:last_uptname,sts_time=") +
                          core::sql::ServerClock() +
                          QStringLiteral(" where store_no=:store_no and order_no=:order_no and ctype='Z'"),
                      p);
        if (written != 1)
            throw OrderActionRefused(QStringLiteral("此废单已被恢复或彻底删除!请重新查询"));
        // Voiding marked the lines with 'Z' as well, and they must carry the same type as their
        // header again.
        QVariantMap lp = k;
        lp.insert(QStringLiteral("ctype"), oldType);
        c.execSql(QStringLiteral("update ") + kind.memoTable +
                      QStringLiteral(" set ctype=:ctype where store_no=:store_no and order_no=:order_no"),
                  lp);
        // Retail sales and other sales both have type "S", so only the name stored in the remark
        // tells them apart. A retail sale goes to the member's spending below, the others to the
        // payment record.
        const bool retail = kindName == u"零售单";
        if (!retail && QStringList{"I", "S", "B", "C"}.contains(oldType) &&
            core::IsCashPayMode(payModeName(c, header.value(QStringLiteral("mode_id")))))
            core::SyncOrderPayment(doc.storeNo, doc.orderNo, oldType, QStringLiteral("insert"));
        const QString memberNo = text(header.value(QStringLiteral("client_ono")));
        // The counterpart of the negative amount booked on deletion: a sale of 120 adds 120 to the
        // member's total again.
        if (retail && oldType == u"S" && !memberNo.isEmpty())
            core::UpdateMemberSpending(memberNo, header.value(QStringLiteral("money_s")).toDouble(), c);
        // A voided order cannot be opened to give a line another warehouse: a line in one deleted
        // since is restored without its stock, as its stock row went with the warehouse.
        if (printNum != 9999)
            moveStock(c, oldType, doc.storeNo, readLines(c, kind.memoTable, doc.storeNo, doc.orderNo), true,
                      false, &restored.leftOut);
        restored.restored = true;
    });
    return restored;
}

// Puts each left-out line on its own row below the success message. result.restored is not looked
// at, so the text fits only a result in which it is true.
QString RestoredText(const RestoreResult& result) {
    return (QStringList{QStringLiteral("此废单已恢复，请重新查询。")} + result.leftOut).join(u'\n');
}

// --- header fields ---------------------------------------------------------------------------

QDateTime SetHeaderStatus(const QString& table, const QString& storeNo, const QString& orderNo,
                          const QString& status, bool mayChangeAudited) {
    db::Connection& c = core::MainDb();
    QDateTime stamped;
    db::RunInRetriedTransaction(c, [&] {
        // A missing order gives an empty status here, passes the next test and is then caught by
        // the row count of the update.
        const QString stored =
            text(c.scalar(QStringLiteral("select sts from ") + table +
                              QStringLiteral(" where store_no=:store_no and order_no=:order_no"),
                          key(storeNo, orderNo)));
        // Status "8" is the audited one. Without the right, "8" to any other status is refused,
        // while "8" to "8" passes and still writes a new sts_time and last_uptname.
        if (!mayChangeAudited && stored == u"8" && status != u"8")
            throw OrderActionRefused(QStringLiteral("已核状态不能再修改状态或没有修改权限!"));
        QVariantMap p = key(storeNo, orderNo);
        p.insert(QStringLiteral("sts"), status);
        p.insert(QStringLiteral("last_uptname"), core::G().Gs_Operator);
        if (c.execSql(QStringLiteral("update ") + table +
                          QStringLiteral(" set last_uptname=:last_uptname,sts=:sts,sts_time=") +
                          core::sql::ServerClock() +
                          QStringLiteral(" where store_no=:store_no and order_no=:order_no"),
                      p) != 1)
            throw OrderActionRefused(AlreadyDeletedText());
        // Read back within the transaction, so it is the stamp of this very change and not of a
        // later one.
        stamped = c.scalar(QStringLiteral("select sts_time from ") + table +
                               QStringLiteral(" where store_no=:store_no and order_no=:order_no"),
                           key(storeNo, orderNo))
                      .toDateTime();
    });
    return stamped;
}

QVariant SetLineStatus(const QString& memoTable, const QString& storeNo, const QString& orderNo, int seqNo,
                       const QString& status) {
    db::Connection& c = core::MainDb();
    QVariant stamped;
    db::RunInRetriedTransaction(c, [&] {
        QVariantMap p = key(storeNo, orderNo);
        p.insert(QStringLiteral("sts"), status);
        QString sql = QStringLiteral("update ") + memoTable + QStringLiteral(" set sts=:sts,sts_time=") +
                      core::sql::ServerClock() +
                      QStringLiteral(" where store_no=:store_no and order_no=:order_no");
        if (seqNo >= 0) {
            sql += QStringLiteral(" and seq_no=:seq_no");
            p.insert(QStringLiteral("seq_no"), seqNo);
        }
        c.execSql(sql, p);
        // The order changed with its line.
        const QString header =
            memoTable == u"wq_loadmemo" ? QStringLiteral("wq_loading") : QStringLiteral("wq_sell");
        // The guards of deleting and voiding look at the header's sts_time only. Without this
        // stamp, a workstation that queried earlier could delete the order without noticing the
        // line's new status.
        c.execSql(QStringLiteral("update ") + header + QStringLiteral(" set sts_time=") +
                      core::sql::ServerClock() +
                      QStringLiteral(" where store_no=:store_no and order_no=:order_no"),
                  key(storeNo, orderNo));
        stamped = storedStsTime(c, header, storeNo, orderNo);
    });
    return stamped;
}

HeaderFieldWrite UpdateHeaderField(const QString& table, const QString& storeNo, const QString& orderNo,
                                   const QString& field, const QVariant& value, bool prepend) {
    // A column name cannot be bound as a parameter and goes into the SQL text, so only the names
    // listed here are let through. Any other one is a mistake in the calling code and not a
    // refusal meant for the user, hence the different exception type.
    static const QStringList fields{"resp_no",   "invoice_nbr", "add_mesg", "add_mesg1",
                                    "add_mesg2", "remark",      "to_date"};
    if (!fields.contains(field))
        throw std::invalid_argument("UpdateHeaderField: unknown field");
    db::Connection& c = core::MainDb();
    HeaderFieldWrite stored;
    db::RunInRetriedTransaction(c, [&] {
        QVariantMap p = key(storeNo, orderNo);
        p.insert(QStringLiteral("value"), value);
        // The typed word goes in front of the stored remark, cut to the column's width.
        const QString joined =
            core::sql::Concat({QStringLiteral("cast(:value as varchar(60))"), QStringLiteral("' '"),
                               QStringLiteral("coalesce(") + field + QStringLiteral(",'')")});
        // Without prepend the value replaces the field. With it, "急" in front of a stored "周五送"
        // gives "急 周五送"; coalesce keeps a NULL remark from making the whole result NULL. The cut
        // drops the end of the old text. Firebird spells it substring ... from ... for, the other
        // databases left().
        const QString target =
            !prepend ? QStringLiteral(":value")
            : core::sql::IsFirebird()
                ? QStringLiteral("substring(%1 from 1 for %2)").arg(joined).arg(kRemarkWidth)
                : QStringLiteral("left(%1,%2)").arg(joined).arg(kRemarkWidth);
        // Voucher headers keep sts_time as their payment date.
        const QString stamp =
            table == u"wq_pay" ? QString() : QStringLiteral(",sts_time=") + core::sql::ServerClock();
        if (c.execSql(QStringLiteral("update ") + table + QStringLiteral(" set ") + field + u'=' + target +
                          stamp + QStringLiteral(" where store_no=:store_no and order_no=:order_no"),
                      p) != 1)
            throw OrderActionRefused(AlreadyDeletedText());
        // The stored text can differ from the typed one after joining and cutting, so the field is
        // read back with its sts_time for the window to show.
        db::Query q = c.exec(QStringLiteral("select ") + field + QStringLiteral(",sts_time from ") + table +
                                 QStringLiteral(" where store_no=:store_no and order_no=:order_no"),
                             key(storeNo, orderNo));
        if (q.next())
            stored = {q.value(0), q.value(1)};
    });
    return stored;
}

QVariant ResetTransferFlag(const QString& table, const QString& storeNo, const QString& orderNo) {
    db::Connection& c = core::MainDb();
    QVariant stamped;
    const QString stamp =
        table == u"wq_pay" ? QString() : QStringLiteral(",sts_time=") + core::sql::ServerClock();
    db::RunInRetriedTransaction(c, [&] {
        // Only the header's flag is set back; its lines are not touched. As for the other fields,
        // a voucher's sts_time is left alone because it is the payment date.
        if (c.execSql(QStringLiteral("update ") + table + QStringLiteral(" set trans_flag='0'") + stamp +
                          QStringLiteral(" where store_no=:store_no and order_no=:order_no"),
                      key(storeNo, orderNo)) != 1)
            throw OrderActionRefused(AlreadyDeletedText());
        core::WriteOpLog(core::OpLogType::ResetTransferState, storeNo + u':' + orderNo);
        stamped = storedStsTime(c, table, storeNo, orderNo);
    });
    return stamped;
}

// --- lines ----------------------------------------------------------------------------------

QString CheckNewLineNumbers(const QList<SeqPair>& pairs) {
    // In a pair, first is the new number and second the old one. Lines that keep their number
    // belong in the list too, since only then is a changed line found to collide with them. An
    // empty result means that the numbers can be used.
    QHash<int, int> seen; // new number -> old number of the first line that took it
    for (const SeqPair& p : pairs) {
        if (p.first < 1 || p.first > 32767)
            return QStringLiteral("原序号 %1 的新序号 %2 不对，序号须在 1 到 32767 之间!")
                .arg(p.second)
                .arg(p.first);
        if (seen.contains(p.first))
            return QStringLiteral("原序号 %1 与原序号 %2 的新序号都是 %3，序号不能重复!")
                .arg(seen.value(p.first))
                .arg(p.second)
                .arg(p.first);
        seen.insert(p.first, p.second);
    }
    return {};
}

QVariant RenumberLines(const QString& memoTable, const QString& storeNo, const QString& orderNo,
                       const QList<SeqPair>& input) {
    const QString bad = CheckNewLineNumbers(input);
    if (!bad.isEmpty())
        throw OrderActionRefused(bad);
    QList<SeqPair> pairs = input;
    // Largest new number first; a stable sort keeps lines of equal numbers in grid order.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const SeqPair& a, const SeqPair& b) { return a.first > b.first; });
    db::Connection& c = core::MainDb();
    const bool loading = memoTable == u"wq_loadmemo";
    const QString header = loading ? QStringLiteral("wq_loading") : QStringLiteral("wq_sell");
    QVariant stamped;
    db::RunInRetriedTransaction(c, [&] {
        // With no pairs the order is left untouched, and the returned value is an invalid QVariant
        // instead of a time.
        if (pairs.isEmpty())
            return;
        const int maxOld = c.scalar(QStringLiteral("select max(seq_no) from ") + memoTable +
                                        QStringLiteral(" where store_no=:store_no and order_no=:order_no"),
                                    key(storeNo, orderNo))
                               .toInt();
        const int base = pairs.first().first + maxOld + 1;
        core::PreparedSql move(c, QStringLiteral("update ") + memoTable +
                                      QStringLiteral(" set seq_no=:to_no where store_no=:store_no and "
                                                     "order_no=:order_no and seq_no=:from_no"));
        // The cost detail rows find their line by number.
        DetailRenumber moveDetail(c, loading);
        // Moves a line and its cost detail together. A count other than 1 means that the line went
        // away or was renumbered since the window read it, and the whole renumbering is refused.
        auto step = [&](int from, int to) {
            const QVariantMap p{{kStore, storeNo},
                                {kOrder, orderNo},
                                {QStringLiteral("from_no"), from},
                                {QStringLiteral("to_no"), to}};
            if (move.execRows(p) != 1)
                throw OrderActionRefused(
                    QStringLiteral("序号 %1 的明细已被其他工作站修改或删除，请重新查询!").arg(from));
            moveDetail.exec(p);
        };
        for (int i = 0; i < pairs.size(); ++i)
            if (pairs[i].first != pairs[i].second)
                step(pairs[i].second, base + i);
        for (int i = 0; i < pairs.size(); ++i)
            if (pairs[i].first != pairs[i].second)
                step(base + i, pairs[i].first);
        // The line table holds no stamp for this change, so the header's sts_time shows other
        // workstations that the order is different now.
        c.execSql(QStringLiteral("update ") +
                      (loading ? QStringLiteral("wq_loading") : QStringLiteral("wq_sell")) +
                      QStringLiteral(" set sts_time=") + core::sql::ServerClock() +
                      QStringLiteral(" where store_no=:store_no and order_no=:order_no"),
                  key(storeNo, orderNo));
        stamped = storedStsTime(c, header, storeNo, orderNo);
    });
    return stamped;
}

// Adds up lines of the same book, name, price, warehouses and status into the first of them and
// removes the rest. Returns how many lines went. The remaining lines keep their numbers, so gaps
// can appear.
int MergeSameBooks(const QString& table, const QString& memoTable, const QString& storeNo,
                   const QString& orderNo, QVariant* stsTime) {
    db::Connection& c = core::MainDb();
    const bool loading = memoTable == u"wq_loadmemo";
    int removed = 0;
    db::RunInRetriedTransaction(c, [&] {
        // A repeated run starts counting afresh; otherwise rec_num would be lowered by the lines
        // of both runs.
        removed = 0;
        const QVariantMap k = key(storeNo, orderNo);
        db::Query h = c.exec(QStringLiteral("select sts from ") + table +
                                 QStringLiteral(" where store_no=:store_no and order_no=:order_no"),
                             k);
        if (!h.next())
            throw OrderActionRefused(AlreadyDeletedText());
        if (text(h.value(0)) == u"8")
            throw OrderActionRefused(QStringLiteral("已核状态单据不能再修改!"));
        h.finish();
        // Lines that take stock from the same place and stand in the same state; the rest stay
        // apart, as deleting the order reverses them by these columns.
        const QString source = loading ? QStringLiteral("tempnumber") : QStringLiteral("0");
        db::Query q = c.exec(QStringLiteral("select seq_no,book_id,book_name,price,lib_no,sts,") + source +
                                 QStringLiteral(",book_num,money_m,money_s,exch_rate,sell_num,pay_num,"
                                                "originnumber from ") +
                                 memoTable +
                                 QStringLiteral(" where store_no=:store_no and order_no=:order_no "
                                                "order by seq_no"),
                             k);
        struct Row {
            int seq;
            QString group;
            qint64 num, sell, pay, origin;
            double m, s, rate;
        };
        QHash<QString, int> first; // group -> index of its kept line
        std::vector<Row> rows;
        while (q.next()) {
            // The price is compared as text with four decimals, so 12.5 and 12.50001 both read
            // "12.5000" and fall together. The separator keeps neighbouring fields apart: without
            // it, "1" and "12" would join to the same text as "11" and "2". The book name is not
            // trimmed.
            const QString group =
                QStringList{
                    text(q.value(1)), q.value(2).toString(), QString::number(q.value(3).toDouble(), 'f', 4),
                    text(q.value(4)), text(q.value(5)),      text(q.value(6))}
                    .join(QChar(0x1f));
            // The members of Row are filled in the order they are declared, which is not that of
            // the select list: the four counts come from columns 7, 11, 12 and 13, the amounts
            // from 8, 9 and 10.
            rows.push_back({q.value(0).toInt(), group, q.value(7).toLongLong(), q.value(11).toLongLong(),
                            q.value(12).toLongLong(), q.value(13).toLongLong(), q.value(8).toDouble(),
                            q.value(9).toDouble(), q.value(10).toDouble()});
        }
        q.finish();
        // The sums are formed in the database on the stored values. coalesce is needed because
        // NULL plus a number is NULL, which would lose the added count.
        core::PreparedSql add(c,
                              QStringLiteral("update ") + memoTable +
                                  QStringLiteral(" set book_num=book_num+:book_num,money_m=money_m+:money_m,"
                                                 "money_s=money_s+:money_s,exch_rate=coalesce(exch_rate,0)+"
                                                 ":exch_rate,sell_num=coalesce(sell_num,0)+:sell_num,"
                                                 "pay_num=coalesce(pay_num,0)+:pay_num,originnumber="
                                                 "coalesce(originnumber,0)+:originnumber,sts_time=") +
                                  core::sql::ServerClock() +
                                  QStringLiteral(" where store_no=:store_no and order_no=:order_no and "
                                                 "seq_no=:seq_no"));
        core::PreparedSql drop(c, QStringLiteral("delete from ") + memoTable +
                                      QStringLiteral(" where store_no=:store_no and order_no=:order_no and "
                                                     "seq_no=:seq_no"));
        DetailRenumber moveDetail(c, loading);
        for (int i = 0; i < int(rows.size()); ++i) {
            const Row& r = rows[size_t(i)];
            auto it = first.constFind(r.group);
            if (it == first.constEnd()) {
                first.insert(r.group, i);
                continue;
            }
            const int kept = rows[size_t(*it)].seq;
            add.execRows({{QStringLiteral("book_num"), r.num},
                          {QStringLiteral("money_m"), r.m},
                          {QStringLiteral("money_s"), r.s},
                          {QStringLiteral("exch_rate"), r.rate},
                          {QStringLiteral("sell_num"), r.sell},
                          {QStringLiteral("pay_num"), r.pay},
                          {QStringLiteral("originnumber"), r.origin},
                          {kStore, storeNo},
                          {kOrder, orderNo},
                          {QStringLiteral("seq_no"), kept}});
            // The cost detail of the removed line must follow its copies to the kept line; left
            // behind, it would point at a number that no line has.
            moveDetail.exec({{kStore, storeNo},
                             {kOrder, orderNo},
                             {QStringLiteral("from_no"), r.seq},
                             {QStringLiteral("to_no"), kept}});
            // A line that another workstation has removed in the meantime has already been added
            // above. Throwing abandons the merge instead of counting its copies twice.
            if (drop.execRows({{kStore, storeNo}, {kOrder, orderNo}, {QStringLiteral("seq_no"), r.seq}}) != 1)
                throw OrderActionRefused(AlreadyDeletedText());
            ++removed;
        }
        // rec_num is the header's line count and drops by the removed lines, for example from 3 to
        // 2. When nothing was merged, the header and its sts_time stay as they were.
        if (removed > 0) {
            QVariantMap p = k;
            p.insert(QStringLiteral("rec_num"), removed);
            c.execSql(QStringLiteral("update ") + table +
                          QStringLiteral(" set rec_num=rec_num-:rec_num,sts_time=") +
                          core::sql::ServerClock() +
                          QStringLiteral(" where store_no=:store_no and order_no=:order_no"),
                      p);
        }
        // Callers that do not need the time pass null. It is read even when no line was merged, so
        // they get the current value either way.
        if (stsTime)
            *stsTime = storedStsTime(c, table, storeNo, orderNo);
    });
    return removed;
}

} // namespace stock
