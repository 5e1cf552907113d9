// 导入单据: one order of the chosen kind from the rows of a sheet.
#include "retail/DataLoadRows.h"

#include "core/BookChanges.h"
#include "core/BookCodes.h"
#include "core/ChineseText.h"
#include "core/Counters.h"
#include "core/Dialect.h"
#include "core/Payments.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/SqlText.h"
#include "core/Stock.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/RetriedTransaction.h"
#include "db/SqlParams.h"
#include "retail/Workbook.h"
#include "ui/ColumnLength.h"

#include <QHash>

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QSet>
#include <QStringEncoder>
#include <cmath>
#include <functional>
#include <optional>

namespace retail {

using namespace load;

// Judges the order without the sheet and returns the clerk's text for the first thing wrong, or an
// empty string when the order may go on. Kind L may come without a client, because LoadOrder puts
// client 2 in its place.
QString OrderImportRefusal(const OrderImport& order, const QString& storeNo) {
    static const QStringList kindLetters{"I", "B", "X", "S", "C", "Y", "D", "L"};
    const QString& kind = order.kind;
    if (!kindLetters.contains(kind))
        return QStringLiteral("单据类型不对:") + kind;
    // Cash on the kinds S and C needs the right to enter received money, except for client 1. The
    // same order with a pay mode that is not cash passes.
    if (order.clientId != 1 && core::IsCashPayMode(order.payMode) && (kind == u"S" || kind == u"C") &&
        !core::HasRight(storeNo, QStringLiteral("RECEIVEMONEY_INPUT"), false))
        return QStringLiteral("注意！没有收款录入权限，支付方式请选挂帐方式。");
    if (kind != u"L" && order.clientId == 0)
        return QStringLiteral("单位不能为空");
    return {};
}

// Reads the whole range into memory first, then takes the numbers, then writes header and lines in
// one transaction, so a bad cell or a failed insert leaves no part of the order behind. Rows whose
// book is not found go to unmatched and do not stop the order. orderNo is set only on success.
LoadResult DataLoadWork::LoadOrder(int first, int last, const OrderImport& order,
                                   std::vector<UnmatchedRow>& unmatched, QString* orderNo) {
    LoadResult r;
    db::Connection& c = Db();
    const QString& store = o_.StoreNo;
    const QString kind = order.kind;
    auto stop = [&](const QString& text) {
        r.Stopped = true;
        r.Message = text;
        return r;
    };
    const QString refused = OrderImportRefusal(order, store);
    if (!refused.isEmpty())
        return stop(refused);
    const bool cash = core::IsCashPayMode(order.payMode);
    // S, C, Y and D are stored in wq_sell and wq_sellmemo; I, B, X and L go to wq_loading and
    // wq_loadmemo.
    const bool sellSide = kind == u"S" || kind == u"C" || kind == u"Y" || kind == u"D";
    const int clientId = kind == u"L" ? 2 : order.clientId;

    // Indexes into col. Their order must match the field list given to ColumnsOf below, or a cell
    // would be read as another field.
    enum {
        BookId,
        Isbn,
        SelfNo,
        BookName,
        Publish,
        Price,
        Discount,
        BookNum,
        LibPosition,
        Remark,
        AddMesg,
        InMode
    };
    static const QSet<QString> known{"book_id",      "isbn",   "self_no",  "book_name",
                                     "publish",      "price",  "discount", "book_num",
                                     "lib_position", "remark", "add_mesg", "in_mode"};
    // A field outside the set stops the load instead of being dropped silently, before any row is
    // read.
    for (const TemplateItem& t : items_)
        if (!known.contains(t.field_name))
            return stop(FieldRefused(t, QStringLiteral("单据")));
    const std::vector<const TemplateItem*> col =
        ColumnsOf(items_, {"book_id", "isbn", "self_no", "book_name", "publish", "price", "discount",
                           "book_num", "lib_position", "remark", "add_mesg", "in_mode"});
    if (!col[BookId]) {
        const QString missing = MissingSearchColumn(o_, col[BookName], col[Isbn], col[SelfNo]);
        if (!missing.isEmpty())
            return stop(missing);
    }
    if (o_.LibNo < 0)
        return stop(QStringLiteral("仓号不对，请重新选择仓库"));

    // Every row is read and its title found before anything is written.
    struct Line {
        int bookId = 0, num = 0;
        QString isbn, name, publish, libPosition, remark, addMesg, inMode;
        double price = 0, discount = 1;
    };
    std::vector<Line> lines;
    // The chosen price column serves twice: a price in the sheet is compared with it, and the line
    // takes its own price from it.
    const QString priceColumn = order.inPrice ? QStringLiteral("in_price") : QStringLiteral("price");
    QString find = QStringLiteral("select first 1 id,") + priceColumn +
                   QStringLiteral(",publish,name,isbn from wq_bookinfo where store_no=:s");
    // A condition needs both the ticked box and the column. The same flags decide below which
    // values are bound, so the statement and its parameters must change together. With only the
    // name ticked and a price column, the text ends in "and name=:name and price=:price".
    const bool byName = o_.BookName && col[BookName], byIsbn = o_.IsbnName && col[Isbn],
               bySelf = o_.SelfNoName && col[SelfNo];
    if (byName)
        find += QStringLiteral(" and name=:name");
    if (byIsbn)
        find += QStringLiteral(" and isbn=:isbn");
    if (bySelf)
        find += QStringLiteral(" and self_no=:self");
    if (col[Price])
        find += QStringLiteral(" and ") + priceColumn + QStringLiteral("=:price");
    const QString byId = QStringLiteral("select first 1 id,") + priceColumn +
                         QStringLiteral(",publish,name,isbn from wq_bookinfo where store_no=:s and id=:id");
    const QString lineTable = sellSide ? QStringLiteral("wq_sellmemo") : QStringLiteral("wq_loadmemo");
    QHash<QString, int> lengths;
    auto lineLength = [&](const QString& column) {
        if (!lengths.contains(column))
            lengths.insert(column, ui::ColumnLength(lineTable, column));
        return lengths.value(column);
    };
    // Nothing is written while reading: after a bad cell the whole range is imported again once
    // the cell is mended, so no restart row is set.
    RowRunner runner(book_, r, Writing::ReadOnly, QStringLiteral("没有导入任何单据"));
    // The callback returns true for a row that became a line, which the runner counts in Written,
    // and false for a row without a matching book or without copies.
    runner.Run(first, last, [&](const SheetRow& sheet) {
        const int row = sheet.index();
        auto text = [&](const TemplateItem* t) { return sheet.text(t); };
        auto integer = [&](const TemplateItem* t) { return sheet.integer(t); };
        Line l;
        db::Query hit;
        if (col[BookId]) {
            const QString idText = text(col[BookId]);
            const int id = integer(col[BookId]);
            hit = c.lookup(byId, {{QStringLiteral("s"), store}, {QStringLiteral("id"), id}});
            if (!hit.next()) {
                unmatched.push_back({row, QString(), QStringLiteral("书目编号:") + idText});
                return false;
            }
        } else {
            // Hyphens are dropped and letters raised before the search: 7-302-0123x is looked for
            // as 73020123X.
            QString isbn = text(col[Isbn]).toUpper().remove(u'-');
            // With this option the sheet's ISBNs lack their last character, so the check digit is
            // worked out and appended before the lookup. An empty cell stays empty; a text for
            // which no digit can be worked out refuses the cell.
            if (o_.NoneLastChar && !isbn.isEmpty()) {
                try {
                    isbn += core::IsbnCheckDigit(isbn);
                } catch (const std::exception&) {
                    sheet.refuse(*col[Isbn], isbn, QStringLiteral("不是书号"));
                }
            }
            const QString self = text(col[SelfNo]);
            // An empty ISBN takes the own number, which then also serves the ISBN condition if
            // that box is ticked, and gives the clerk something to recognise the row by if it ends
            // up in unmatched.
            if (bySelf && isbn.isEmpty())
                isbn = self;
            QString name = text(col[BookName]);
            name.remove(u'\'');
            QVariantMap q{{QStringLiteral("s"), store}};
            if (byName)
                q.insert(QStringLiteral("name"), name);
            if (byIsbn)
                q.insert(QStringLiteral("isbn"), isbn);
            if (bySelf)
                q.insert(QStringLiteral("self"), self);
            if (col[Price])
                q.insert(QStringLiteral("price"), sheet.decimal(*col[Price], text(col[Price])).value_or(0.0));
            hit = c.lookup(find, q);
            if (!hit.next()) {
                unmatched.push_back({row, isbn, name});
                return false;
            }
            // The sheet's name and ISBN go onto the line even where they were not search
            // conditions, so they are held to the lengths of the line table. Texts left empty are
            // filled from the book record below.
            l.name = col[BookName] ? name : QString();
            l.isbn = col[Isbn] ? isbn : QString();
            if (col[BookName])
                sheet.checkLength(*col[BookName], l.name, lineLength(QStringLiteral("book_name")));
            if (col[Isbn])
                sheet.checkLength(*col[Isbn], l.isbn, lineLength(QStringLiteral("isbn")));
        }
        // The indexes follow the select list that find and byId share: id, price, publish, name,
        // isbn.
        l.bookId = hit.value(0).toInt();
        l.price = hit.value(1).isNull() ? 0.0 : hit.value(1).toDouble();
        l.publish = hit.value(2).toString();
        if (l.name.isEmpty())
            l.name = hit.value(3).toString();
        if (l.isbn.isEmpty())
            l.isbn = hit.value(4).toString();
        hit.finish();
        l.num = sheet.count(col[BookNum]);
        // An empty or zero count makes no line. The lookup comes first, so a row with an unknown
        // title is listed in unmatched even when its count is zero.
        if (l.num == 0)
            return false;
        if (col[Discount]) {
            const QString d = text(col[Discount]);
            bool ok = true;
            l.discount = NormalizeDiscount(d, &ok);
            if (!ok)
                sheet.refuse(*col[Discount], d, QStringLiteral("不是折扣"));
        }
        // The line's texts as their columns hold them.
        auto lineText = [&](int field, const char* column) {
            const QString v = text(col[field]);
            if (col[field])
                sheet.checkLength(*col[field], v, lineLength(QLatin1String(column)));
            return v;
        };
        l.libPosition = lineText(LibPosition, "lib_position");
        l.remark = lineText(Remark, "remark");
        l.addMesg = lineText(AddMesg, "add_mesg");
        l.inMode = lineText(InMode, "in_mode");
        lines.push_back(l);
        return true;
    });
    if (r.Stopped)
        return r;
    if (lines.empty())
        return stop(QStringLiteral("没有一条相符记录"));

    // Numbers are taken before the transaction: their counters commit on their own.
    const QString number = core::NewOrderNo(kind);
    QString clientOno;
    if (core::GetConfigValue(QStringLiteral("USECLIENTONO"), QStringLiteral("0")) == u"1" && clientId != 1) {
        if (kind == u"S" || kind == u"C")
            clientOno = core::NewClientSubNo(store, clientId, QStringLiteral("C"));
        else if (kind == u"I" || kind == u"B")
            clientOno = core::NewClientSubNo(store, clientId, QStringLiteral("P"));
    }
    const QDateTime now = core::GetServerDateTime();
    double sumM = 0, sumS = 0;
    int books = 0;
    // Ten copies at 20.00 with factor 0.8 and five at 40.00 with factor 0.5 give sumM 400, sumS
    // 260 and books 15. The header's discount is then 260 / 400 = 0.65; it is set to 0 when sumM
    // is 0, which avoids the division.
    for (const Line& l : lines) {
        sumM += l.num * l.price;
        sumS += l.price * l.num * l.discount;
        books += l.num;
    }
    const QString head = sellSide ? QStringLiteral("wq_sell") : QStringLiteral("wq_loading");
    const QString memo = sellSide ? QStringLiteral("wq_sellmemo") : QStringLiteral("wq_loadmemo");
    // money_no is zero for kind Y and for cash orders, invoice_mno for kind Y alone; otherwise
    // both carry the discounted total. The names must match the placeholders in headerSql, where
    // the remaining columns get fixed literals.
    const QVariantMap header{
        {QStringLiteral("order_no"), number},
        {QStringLiteral("client_id"), clientId},
        {QStringLiteral("order_date"), now},
        {QStringLiteral("mode_id"), order.payModeId},
        {QStringLiteral("sent_mode"), order.sendMode},
        {QStringLiteral("to_date"), now.addDays(60)},
        {QStringLiteral("discount"), sumM != 0 ? sumS / sumM : 0.0},
        {QStringLiteral("remark"), core::StripQuotes(order.remark.trimmed())},
        {QStringLiteral("book_sum"), books},
        {QStringLiteral("money_m"), sumM},
        {QStringLiteral("money_s"), sumS},
        {QStringLiteral("money_no"), kind == u"Y" || cash ? 0.0 : sumS},
        {QStringLiteral("invoice_mno"), kind == u"Y" ? 0.0 : sumS},
        {QStringLiteral("rec_num"), int(lines.size())},
        {QStringLiteral("operator"), core::G().Gs_Operator},
        {QStringLiteral("store_no"), store},
        {QStringLiteral("ctype"), kind},
        {QStringLiteral("cflag"), kind == u"X"   ? QStringLiteral("A")
                                  : kind == u"Y" ? QStringLiteral("B")
                                                 : QStringLiteral("J")},
        {QStringLiteral("client_ono"), clientOno},
    };
    const QString headerSql =
        QStringLiteral("insert into ") + head +
        QStringLiteral(
            " (order_no,client_id,order_date,mode_id,sent_mode,other_fee,to_date,discount,remark,rate,"
            "book_sum,money_m,money_s,money_no,invoice_mno,money_pf,rec_num,print_num,operator,"
            "salesman,store_no,ctype,cflag,client_ono,resp_no) values (:order_no,:client_id,"
            ":order_date,:mode_id,:sent_mode,0,:to_date,:discount,:remark,'0',:book_sum,:money_m,"
            ":money_s,:money_no,:invoice_mno,0,:rec_num,0,:operator,'',:store_no,:ctype,:cflag,"
            ":client_ono,'')");
    const QString lineSql =
        QStringLiteral("insert into ") + memo +
        QStringLiteral(" (tempnumber,originnumber,order_no,lib_no,pack,seq_no,book_id,isbn,price,exch_rate,"
                       "lib_position,remark,add_mesg,in_mode,publish,book_name,money_m,money_s,book_num,"
                       "discount,store_no,sts,sts_time,trans_flag,client_id,ctype) values (:tempnumber,"
                       ":originnumber,:order_no,:lib_no,'',:seq_no,:book_id,:isbn,:price,0,:lib_position,"
                       ":remark,:add_mesg,:in_mode,:publish,:book_name,:money_m,:money_s,:book_num,:discount,"
                       ":store_no,'0',:sts_time,'0',:client_id,:ctype)");
    const bool adds = kind == u"I" || kind == u"C";
    const bool takes = kind == u"B" || kind == u"S" || kind == u"D";
    // Only a cash order of these four kinds, for a client other than 1, gets a payment record
    // along with it.
    const bool voucher =
        cash && clientId != 1 && (kind == u"I" || kind == u"B" || kind == u"S" || kind == u"C");
    // The insert being run and its values, kept outside the transaction so that the handler below
    // can show them to the clerk. They are cleared once the lines are in, so a failure in the
    // stock or payment step is reported without a statement.
    QString failing;
    QVariantMap failingParams;
    try {
        // The callback can run more than once, so whatever it builds up must start inside it: seq
        // begins at 1 again on each attempt, while the order number, the time and the totals stay
        // the same.
        db::RunInRetriedTransaction(c, [&] {
            failing = headerSql;
            failingParams = header;
            c.execSql(headerSql, header);
            int seq = 0;
            for (const Line& l : lines) {
                // tempnumber carries the warehouse for kind L alone, and originnumber the count
                // for X and Y alone; for the other kinds they are 0.
                const QVariantMap p{
                    {QStringLiteral("tempnumber"), kind == u"L" ? o_.LibNo : 0},
                    {QStringLiteral("originnumber"), kind == u"X" || kind == u"Y" ? l.num : 0},
                    {QStringLiteral("order_no"), number},
                    {QStringLiteral("lib_no"), o_.LibNo},
                    {QStringLiteral("seq_no"), ++seq},
                    {QStringLiteral("book_id"), l.bookId},
                    {QStringLiteral("isbn"), l.isbn},
                    {QStringLiteral("price"), l.price},
                    {QStringLiteral("lib_position"), l.libPosition},
                    {QStringLiteral("remark"), l.remark},
                    {QStringLiteral("add_mesg"), l.addMesg},
                    {QStringLiteral("in_mode"), l.inMode},
                    {QStringLiteral("publish"), l.publish},
                    {QStringLiteral("book_name"), l.name},
                    {QStringLiteral("money_m"), l.num * l.price},
                    {QStringLiteral("money_s"), l.num * l.price * l.discount},
                    {QStringLiteral("book_num"), l.num},
                    {QStringLiteral("discount"), l.discount},
                    {QStringLiteral("store_no"), store},
                    {QStringLiteral("sts_time"), now},
                    {QStringLiteral("client_id"), clientId},
                    {QStringLiteral("ctype"), kind}};
                failing = lineSql;
                failingParams = p;
                c.execSql(lineSql, p);
            }
            failing.clear();
            if (adds || takes)
                for (const Line& l : lines)
                    core::UpdateLibOn(c, store, l.bookId, o_.LibNo, l.num,
                                      adds ? QStringLiteral("+") : QStringLiteral("-"), l.libPosition);
            if (voucher)
                core::SyncOrderPayment(store, number, kind, QStringLiteral("insert"));
        });
    } catch (const db::DbError& e) {
        // Written still holds the number of lines read, which must not be reported as saved.
        r.Written = 0;
        if (!failing.isEmpty())
            r.Statement = ReadableStatement(failing, failingParams);
        return stop(QStringLiteral("单据保存失败，没有写入任何数据：") + e.text());
    } catch (const std::exception& e) {
        // Not a text for the clerk: it goes to the log; the order is not written.
        qWarning() << "order import failed:" << e.what();
        r.Written = 0;
        return stop(QStringLiteral("单据保存失败，没有写入任何数据"));
    }
    // A caller that does not need the number passes null. On this path Written equals the number
    // of lines in the saved order.
    if (orderNo)
        *orderNo = number;
    return r;
}

} // namespace retail
