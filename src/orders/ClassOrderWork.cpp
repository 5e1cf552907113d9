/*
 * Builds the SQL for a list of temporary order lines and carries out what can be done to that
 * list: filling in book and partner ids, saving, deleting, and turning lines into customer orders.
 * The functions keep no state between calls; they work on the dataset they are given and take the
 * store from core::G(). Ids have to be filled in before conversion, which refuses a line whose
 * book_id or class_id is 0, and edits have to be saved before it too. Matching, saving and
 * deleting write through core::ApplyUpdatesInTrans, while conversion runs its own prepared
 * statements in a retried transaction.
 */
#include "orders/ClassOrderWork.h"

#include "core/Counters.h"
#include "core/Dialect.h"
#include "core/DocumentWriter.h"
#include "core/PreparedSql.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/RetriedTransaction.h"
#include "db/Transaction.h"

#include <QHash>
#include <QSet>
#include <cmath>

namespace orders {

namespace {

// A null column comes out as an empty string, so null, empty and blank values all pass the same
// isEmpty() test below.
QString text(const QVariant& v) {
    return v.toString().trimmed();
}

// The grid's columns the title click may sort by.
const QStringList& sortableColumns() {
    // A column name cannot be bound as a parameter, so it has to go into the SQL as text, and
    // membership in this list decides which names may. The entries are lower case because
    // ClassOrderQuery lowers its argument before the lookup. A new sortable column must be added
    // here, or its title click falls back to department.
    static const QStringList columns{
        QStringLiteral("class_name"), QStringLiteral("publish"),    QStringLiteral("book_name"),
        QStringLiteral("price"),      QStringLiteral("isbn"),       QStringLiteral("book_num"),
        QStringLiteral("discount"),   QStringLiteral("remark"),     QStringLiteral("author"),
        QStringLiteral("money_m"),    QStringLiteral("money_s"),    QStringLiteral("pub_time"),
        QStringLiteral("sts_time"),   QStringLiteral("order_no"),   QStringLiteral("seq_no"),
        QStringLiteral("sts"),        QStringLiteral("department"), QStringLiteral("course_name"),
        QStringLiteral("course_type")};
    return columns;
}

// The defaults for null must stay the same as in RecalcClassOrderLine, or an amount would change
// when a line is edited. For example, 10 copies at 20.00 give money_m 200, and money_s 200 with a
// null discount or 150 with 0.75. The text ends after the table alias so that each user can add
// its own where clause.
const QString kSelect =
    QStringLiteral("select a.*,coalesce(a.book_num,0)*coalesce(a.price,0) money_m,"
                   "coalesce(a.book_num,0)*coalesce(a.price,0)*coalesce(a.discount,1) money_s "
                   "from jx_classorder a");

} // namespace

// The store condition comes first and is unconditional, so each filter after it can append " and
// ..." without asking whether a where clause exists yet.
core::SqlCondition ClassOrderQuery(const ClassOrderFilter& f, const QString& OrderBy) {
    core::SqlCondition q;
    q.text = kSelect + QStringLiteral(" where a.store_no=:store_no");
    q.params.insert(QStringLiteral("store_no"), core::G().Gs_StoreNo);
    // Adds a condition together with its value, so the two cannot get out of step. The name passed
    // here must equal the placeholder in the condition, without the colon.
    auto add = [&](const QString& condition, const QString& name, const QVariant& value) {
        q.text += condition;
        q.params.insert(name, value);
    };
    if (!f.department.trimmed().isEmpty())
        add(QStringLiteral(" and a.department=:department"), QStringLiteral("department"),
            f.department.trimmed());
    if (!f.orderNo.trimmed().isEmpty())
        add(QStringLiteral(" and a.order_no=:order_no"), QStringLiteral("order_no"), f.orderNo.trimmed());
    // The tick decides, not the id: ticked with clientId 0, this asks for the lines that have no
    // partner, the same rows clientNotIn selects.
    if (f.clientChecked)
        add(QStringLiteral(" and a.class_id=:class_id"), QStringLiteral("class_id"), f.clientId);
    // 0 stands for "no book matched"; MatchClassOrderNames looks for the same value when it picks
    // the lines to work on.
    if (f.bookNotIn)
        q.text += QStringLiteral(" and a.book_id=0");
    if (f.clientNotIn)
        q.text += QStringLiteral(" and a.class_id=0");
    if (!f.author.trimmed().isEmpty())
        add(QStringLiteral(" and a.author like :author"), QStringLiteral("author"),
            f.author.trimmed() + u'%');
    if (!f.publish.trimmed().isEmpty())
        add(QStringLiteral(" and a.publish=:publish"), QStringLiteral("publish"), f.publish.trimmed());
    // Any other text, "全部" included, adds no condition and lists converted and unconverted lines
    // together.
    if (f.covType == u"已转")
        q.text += QStringLiteral(" and a.sts='1'");
    else if (f.covType == u"未转")
        q.text += QStringLiteral(" and a.sts='0'");
    if (f.fromChecked)
        add(QStringLiteral(" and a.sts_time>=:pr_Date1"), QStringLiteral("pr_Date1"), f.from);
    // The end is exclusive while the start is inclusive. For a single day, from is its midnight
    // and to is the next midnight, so a line stamped in the last fraction of a second still falls
    // inside and one stamped at the next midnight does not.
    if (f.toChecked)
        add(QStringLiteral(" and a.sts_time<:pr_Date2"), QStringLiteral("pr_Date2"), f.to);
    // " ISBN " becomes "isbn" and is accepted; an unknown or empty name sorts by department, so
    // the statement has a valid order by in either case. The column is written without the "a."
    // prefix because money_m and money_s are aliases of the select, not columns of the table.
    const QString column = OrderBy.trimmed().toLower();
    q.text += QStringLiteral(" order by ") +
              (sortableColumns().contains(column) ? column : QStringLiteral("department")) +
              QStringLiteral(" asc");
    return q;
}

// Built on kSelect so that the list opens with the same columns, calculated amounts included, that
// ClassOrderQuery returns later.
QString EmptyClassOrderSql() {
    return kSelect + QStringLiteral(" where a.store_no=''");
}

// None of the three statements mentions money_m or money_s: they are calculated by the select and
// kept current in the list, but not stored in jx_classorder.
db::UpdateSql ClassOrderUpdateSql() {
    db::UpdateSql s;
    s.insertSql = core::ReplaceServerTime(
        QStringLiteral(
            "insert into jx_classorder(department,course_name,book_name,book_id,publish,author,"
            "pub_time,price,isbn,course_type,class_name,class_id,book_num,remark,store_no,order_no,"
            "seq_no,sts,sts_time,discount) values(:department,:course_name,:book_name,:book_id,"
            ":publish,:author,:pub_time,:price,:isbn,:course_type,:class_name,:class_id,:book_num,"
            ":remark,:store_no,:order_no,:seq_no,:sts,:sts_time,:discount)"),
        QStringLiteral(":sts_time"));
    // The key columns store_no, order_no and seq_no are searched by their old values and are not
    // in the set list, so a modification cannot move a line to another number or store. sts_time
    // is left out as well, which keeps the stamp from the insert and so the period filters of
    // ClassOrderQuery stable.
    s.modifySql = QStringLiteral(
        "update jx_classorder set department=:department,course_name=:course_name,book_name=:book_name,"
        "book_id=:book_id,publish=:publish,author=:author,pub_time=:pub_time,price=:price,isbn=:isbn,"
        "course_type=:course_type,class_name=:class_name,class_id=:class_id,book_num=:book_num,"
        "remark=:remark,sts=:sts,discount=:discount where store_no=:OLD_store_no and "
        "order_no=:OLD_order_no and seq_no=:OLD_seq_no");
    s.deleteSql = QStringLiteral("delete from jx_classorder where store_no=:OLD_store_no and "
                                 "order_no=:OLD_order_no and seq_no=:OLD_seq_no");
    return s;
}

// Reads and writes the current row, so a caller must position the dataset first. A null discount
// means full price, but a stored 0 is taken as it is and makes money_s 0. For example, 30 copies
// at 12.50 with discount 0.8 give money_m 375 and money_s 300.
void RecalcClassOrderLine(db::Dataset& Lines) {
    const double qty =
        Lines.isNull(QStringLiteral("book_num")) ? 0 : Lines.asFloat(QStringLiteral("book_num"));
    const double price = Lines.isNull(QStringLiteral("price")) ? 0 : Lines.asFloat(QStringLiteral("price"));
    const double discount =
        Lines.isNull(QStringLiteral("discount")) ? 1 : Lines.asFloat(QStringLiteral("discount"));
    Lines.setValue(QStringLiteral("money_m"), qty * price);
    Lines.setValue(QStringLiteral("money_s"), qty * price * discount);
}

// Makes each row current in turn, because setValue and RecalcClassOrderLine act on the current
// row. An id that is already set is left alone, so earlier matches and choices survive a second
// run. A line whose book is not found keeps book_id 0 and is tried again next time.
void MatchClassOrderNames(db::Dataset& Lines, const QString& PartnerType) {
    if (!Lines.isOpen() || Lines.isEmpty())
        return;
    db::Connection& c = core::MainDb();
    const QString store = core::G().Gs_StoreNo;
    // Both lookups are prepared once, ahead of the loop, and then executed per row with new
    // values.
    core::PreparedSql book(c, QStringLiteral("select id,price,isbn,publish from wq_bookinfo where "
                                             "store_no=:store_no and name=:name and price=:price"));
    core::PreparedSql partner(
        c,
        QStringLiteral("select id from wq_client where store_no=:store_no and name=:name and ctype=:ctype"));
    const int keep = Lines.currentRow();
    for (int row = 0; row < Lines.recordCount(); ++row) {
        Lines.setCurrentRow(row);
        if (Lines.asInteger(QStringLiteral("book_id")) == 0) {
            db::Query q = book.exec({{QStringLiteral("store_no"), store},
                                     {QStringLiteral("name"), Lines.asString(QStringLiteral("book_name"))},
                                     {QStringLiteral("price"), Lines.asFloat(QStringLiteral("price"))}});
            // The first row returned is taken when several books share the name and price. When
            // none matches, the line's price, isbn and publish stay as they were entered.
            if (q.next()) {
                Lines.setValue(QStringLiteral("book_id"), q.value(0));
                Lines.setValue(QStringLiteral("price"), q.value(1));
                Lines.setValue(QStringLiteral("isbn"), q.value(2));
                Lines.setValue(QStringLiteral("publish"), q.value(3));
                // The price has just been written again, so the amounts are worked out from it
                // before the row is posted.
                RecalcClassOrderLine(Lines);
            }
        }
        if (Lines.asInteger(QStringLiteral("class_id")) == 0) {
            db::Query q =
                partner.exec({{QStringLiteral("store_no"), store},
                              {QStringLiteral("name"), Lines.asString(QStringLiteral("class_name"))},
                              {QStringLiteral("ctype"), PartnerType}});
            // 0 is written explicitly when no partner has this name, since the clientNotIn filter
            // and the check in ConvertClassOrderToY both look for 0.
            Lines.setValue(QStringLiteral("class_id"), q.next() ? q.value(0).toInt() : 0);
        }
        // A row that needed no change is still in Browse state and is not posted. An edited one is
        // posted here, before the loop moves to the next row.
        if (Lines.state() != db::Dataset::State::Browse)
            Lines.post();
    }
    // Puts the list back on the row the operator was on. The range check covers a list that had no
    // current row.
    if (keep >= 0 && keep < Lines.recordCount())
        Lines.setCurrentRow(keep);
    core::ApplyUpdatesInTrans(Lines);
}

// Works in two passes: the first looks for a line without a number, the second hands out numbers.
// This way no number is drawn from the counter when nothing needs one.
QString SaveClassOrder(db::Dataset& Lines) {
    if (!Lines.isOpen())
        return {};
    // Ends an edit in progress first, so that its values take part in the search for blank numbers
    // and in the write.
    if (Lines.state() != db::Dataset::State::Browse)
        Lines.post();
    bool needsNumber = false;
    for (int row = 0; row < Lines.recordCount() && !needsNumber; ++row)
        needsNumber = text(Lines.valueAt(row, Lines.fieldIndex(QStringLiteral("order_no")))).isEmpty();
    QString orderNo;
    if (needsNumber) {
        // One number serves all the new lines, and seqNo counts only those. With a saved line
        // followed by two new ones, the saved line keeps its number and sequence and the new ones
        // get 1 and 2. Starting at 1 is possible because the order number is new.
        orderNo = core::NewOrderNo(QStringLiteral("TEMP"));
        int seqNo = 0;
        const int keep = Lines.currentRow();
        for (int row = 0; row < Lines.recordCount(); ++row) {
            Lines.setCurrentRow(row);
            if (!Lines.asString(QStringLiteral("order_no")).trimmed().isEmpty())
                continue;
            // These three fields are the key by which the update and delete statements find the
            // line later, so they are set together before the insert is written.
            Lines.setValue(QStringLiteral("seq_no"), ++seqNo);
            Lines.setValue(QStringLiteral("order_no"), orderNo);
            Lines.setValue(QStringLiteral("store_no"), core::G().Gs_StoreNo);
            Lines.post();
        }
        if (keep >= 0 && keep < Lines.recordCount())
            Lines.setCurrentRow(keep);
    }
    // Runs even when no line needed a number, because edits of saved lines may be pending.
    core::ApplyUpdatesInTrans(Lines);
    return orderNo;
}

// Checks the whole range first and removes rows only afterwards, so a refusal leaves the rows in
// the list.
void DeleteClassOrderLines(db::Dataset& Lines, bool All) {
    if (!Lines.isOpen() || Lines.isEmpty())
        return;
    // Posting turns an edit in progress into a pending update, which the updatesPending() check
    // below can then see.
    if (Lines.state() != db::Dataset::State::Browse)
        Lines.post();
    const QString store = core::G().Gs_StoreNo;
    const int fOrder = Lines.fieldIndex(QStringLiteral("order_no"));
    const int fStore = Lines.fieldIndex(QStringLiteral("store_no"));
    // Without All both ends are the current row, so the two loops below run over that one line.
    const int first = All ? 0 : Lines.currentRow();
    const int last = All ? Lines.recordCount() - 1 : Lines.currentRow();
    bool anySaved = false;
    for (int row = first; row <= last; ++row) {
        // A line without a number is treated as not saved: it needs no store check and no write to
        // the database.
        if (text(Lines.valueAt(row, fOrder)).isEmpty())
            continue;
        anySaved = true;
        if (text(Lines.valueAt(row, fStore)) != store)
            throw ClassOrderRefused(QStringLiteral("只能删除本店的临时单据!"));
    }
    // Deleting writes the change log; edits not yet saved would be written with it unasked.
    if (anySaved && Lines.updatesPending())
        throw ClassOrderRefused(QStringLiteral("请先保存修改，再删除已保存的临时单据!"));
    // Goes from the end because a removal shifts the rows behind it: after row 5 is gone, rows 0
    // to 4 still have their indexes.
    for (int row = last; row >= first; --row) {
        Lines.setCurrentRow(row);
        Lines.remove();
    }
    // When only unsaved lines were removed nothing is written, and edits pending on other rows
    // stay pending.
    if (anySaved)
        core::ApplyUpdatesInTrans(Lines);
}

// Goes through three stages: copy the open rows into plain structs while checking them, draw one
// order number per partner, then write everything in the transaction. The body of a retried
// transaction can run more than once, so it works from these copies and not from the dataset.
ClassOrderConversion ConvertClassOrderToY(db::Dataset& Lines) {
    ClassOrderConversion result;
    if (!Lines.isOpen() || Lines.isEmpty())
        return result;
    if (Lines.state() != db::Dataset::State::Browse)
        Lines.post();
    // Quantities and prices are taken from the list while the marks are set in the table by key,
    // so the two must agree before the conversion starts.
    if (Lines.updatesPending())
        throw ClassOrderRefused(QStringLiteral("请先保存临时单据，再转单!"));
    core::RunState& g = core::G();
    const QString store = g.Gs_StoreNo;

    // orderNo and seqNo are the key of the temporary line and serve to mark it; the other fields
    // go into the new customer order line.
    struct Line {
        QString orderNo;
        int seqNo = 0;
        int bookId = 0;
        int clientId = 0;
        QString isbn, bookName, publish;
        int qty = 0;
        double price = 0;
        double discount = 1;
    };
    QList<Line> lines;
    auto f = [&](const char* name) { return Lines.fieldIndex(QString::fromLatin1(name)); };
    for (int row = 0; row < Lines.recordCount(); ++row) {
        // Converted lines are skipped ahead of the checks, so one of them cannot block the
        // conversion of the rest.
        if (text(Lines.valueAt(row, f("sts"))) == u"1")
            continue;
        Line l;
        l.orderNo = text(Lines.valueAt(row, f("order_no")));
        l.seqNo = Lines.valueAt(row, f("seq_no")).toInt();
        l.bookId = Lines.valueAt(row, f("book_id")).toInt();
        l.clientId = Lines.valueAt(row, f("class_id")).toInt();
        l.isbn = Lines.valueAt(row, f("isbn")).toString();
        l.bookName = Lines.valueAt(row, f("book_name")).toString();
        l.publish = Lines.valueAt(row, f("publish")).toString();
        l.qty = Lines.valueAt(row, f("book_num")).toInt();
        l.price = Lines.valueAt(row, f("price")).toDouble();
        const QVariant d = Lines.valueAt(row, f("discount"));
        l.discount = d.isNull() ? 1.0 : d.toDouble();
        // Rows count from 0 here but from 1 for the operator, hence row + 1. All these checks come
        // before NewOrderNo, so a refusal uses up no order number.
        if (text(Lines.valueAt(row, f("store_no"))) != store)
            throw ClassOrderRefused(QStringLiteral("第%1行不是本店的临时单据，不能转单!").arg(row + 1));
        if (l.clientId == 0)
            throw ClassOrderRefused(
                QStringLiteral("第%1行的单位名称没有对应的客户，请先做数据处理!").arg(row + 1));
        if (l.bookId == 0)
            throw ClassOrderRefused(
                QStringLiteral("第%1行的书名没有对应的书目，请先做数据处理!").arg(row + 1));
        lines << l;
    }
    if (lines.isEmpty())
        throw ClassOrderRefused(QStringLiteral("没有未转的临时单据!"));

    // One customer order per partner, numbered before the transaction (counters keep their own).
    QList<int> partners;
    // A list instead of a set keeps the order of first appearance: client ids 7, 3, 7 give
    // partners 7 and 3, and two order numbers in that order.
    for (const Line& l : lines)
        if (!partners.contains(l.clientId))
            partners << l.clientId;
    QHash<int, QString> orderOf;
    // Since the numbers are drawn outside the transaction body, a repeated run writes under the
    // same ones and adds nothing twice to result.orderNos.
    for (int partner : partners) {
        orderOf.insert(partner, core::NewOrderNo(QStringLiteral("Y")));
        result.orderNos << orderOf.value(partner);
    }

    db::Connection& c = core::MainDb();
    // This is SQL text joined into the statements, not a bound value, so the database evaluates it
    // when a statement runs.
    const QString clock = core::sql::ServerClock();
    db::RunInRetriedTransaction(c, [&] {
        // :book_num appears twice, so originnumber starts out equal to the ordered quantity.
        core::PreparedSql insertLine(
            c,
            QStringLiteral("insert into wq_sellmemo(seq_no,store_no,order_no,isbn,book_name,publish,book_num,"
                           "tempnumber,originnumber,price,discount,lib_no,client_id,book_id,money_m,money_s,"
                           "exch_rate,lib_position,sts,trans_flag,ctype,sts_time,trans_time) values(:seq_no,"
                           ":store_no,:order_no,:isbn,:book_name,:publish,:book_num,0,:book_num,:price,"
                           ":discount,:lib_no,:client_id,:book_id,:money_m,:money_s,0,'','0','0','Y',") +
                clock + u',' + clock + u')');
        // The condition sts='0' makes this update a claim on the line. If another workstation has
        // converted or deleted it since the list was read, no row changes and the row count check
        // below notices.
        core::PreparedSql mark(c,
                               QStringLiteral("update jx_classorder set sts='1' where store_no=:store_no and "
                                              "order_no=:order_no and seq_no=:seq_no and sts='0'"));
        core::PreparedSql insertHeader(
            c,
            QStringLiteral("insert into wq_sell(order_no,client_id,order_date,mode_id,other_fee,rate,to_date,"
                           "discount,remark,book_sum,money_s,money_m,money_no,invoice_mno,rec_num,print_num,"
                           "operator,sts,sts_time,ctype,cflag,trans_flag,store_no) values(:order_no,"
                           ":client_id,") +
                clock + QStringLiteral(",1,0,0,") + clock +
                QStringLiteral(",:discount,'',:book_sum,:money_s,:money_m,0,0,:rec_num,0,:operator,'0',") +
                clock + QStringLiteral(",'Y','B','0',:store_no)"));
        struct Totals {
            int recNum = 0;
            qint64 bookSum = 0;
            double moneyM = 0, moneyS = 0;
        };
        // Declared inside the body so that a repeated run starts counting from zero again.
        QHash<int, Totals> totals;
        for (const Line& l : lines) {
            // The first access for a partner creates zeroed totals, so ++t.recNum numbers the
            // lines of each order 1, 2, ... and ends as its line count.
            Totals& t = totals[l.clientId];
            const double moneyM = l.qty * l.price;
            const double moneyS = moneyM * l.discount;
            insertLine.exec({{QStringLiteral("seq_no"), ++t.recNum},
                             {QStringLiteral("store_no"), store},
                             {QStringLiteral("order_no"), orderOf.value(l.clientId)},
                             {QStringLiteral("isbn"), l.isbn},
                             {QStringLiteral("book_name"), l.bookName},
                             {QStringLiteral("publish"), l.publish},
                             {QStringLiteral("book_num"), l.qty},
                             {QStringLiteral("price"), l.price},
                             {QStringLiteral("discount"), l.discount},
                             {QStringLiteral("lib_no"), g.Gi_LibNo},
                             {QStringLiteral("client_id"), l.clientId},
                             {QStringLiteral("book_id"), l.bookId},
                             {QStringLiteral("money_m"), moneyM},
                             {QStringLiteral("money_s"), moneyS}});
            t.bookSum += l.qty;
            t.moneyM += moneyM;
            t.moneyS += moneyS;
            // The throw leaves the transaction body, which takes back the order lines already
            // inserted along with the marks already set.
            if (mark.execRows({{QStringLiteral("store_no"), store},
                               {QStringLiteral("order_no"), l.orderNo},
                               {QStringLiteral("seq_no"), l.seqNo}}) != 1)
                throw ClassOrderRefused(QStringLiteral("单号%1序号%2的临时单据已被转单或删除，请重新查询!")
                                            .arg(l.orderNo)
                                            .arg(l.seqNo));
        }
        // Headers are written after the lines because their sums are known only then.
        for (int partner : partners) {
            const Totals& t = totals.value(partner);
            // The header discount is the average over the order, rounded to three places: lines of
            // 1000 at 800 and 500 at 450 give 1250 / 1500 = 0.833. An order whose list value is 0
            // gets 0, which avoids a division by zero.
            const double discount = t.moneyM != 0 ? std::round(t.moneyS / t.moneyM * 1000.0) / 1000.0 : 0.0;
            insertHeader.exec({{QStringLiteral("order_no"), orderOf.value(partner)},
                               {QStringLiteral("client_id"), partner},
                               {QStringLiteral("discount"), discount},
                               {QStringLiteral("book_sum"), t.bookSum},
                               {QStringLiteral("money_s"), t.moneyS},
                               {QStringLiteral("money_m"), t.moneyM},
                               {QStringLiteral("rec_num"), t.recNum},
                               {QStringLiteral("operator"), g.Gs_Operator},
                               {QStringLiteral("store_no"), store}});
        }
    });
    result.lines = int(lines.size());
    // Without this the rows would still show sts '0', and a second conversion would pick them up
    // again and be refused at the mark.
    Lines.refresh();
    return result;
}

} // namespace orders
