/*
 * Works out the price and discount of a purchase line and supplies the SQL that loads and stores
 * such lines and their header. PricePurchaseLine does no query itself: the settings, the last
 * purchase and the class flag come in as arguments, from PurchaseSettings::Read, FindLastPurchase
 * and GetInPriceClassFlag. SetupPurchaseLines gives the lines dataset its formats and update
 * statements. Further functions check a line and compose the text above a printed order. Several
 * rules also read the shared run state through core::G(), so their result depends on its values at
 * the time of the call.
 */
#include "orders/PurchaseLines.h"

#include "core/ChineseText.h"
#include "core/DocumentWriter.h"
#include "core/NonBookPrice.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "orders/OrderAmounts.h"
#include "orders/OrderGridParts.h"

#include <QLocale>
#include <QSqlQuery>
#include <cmath>

namespace orders {

namespace {

// Accepts a positive whole number, with blanks around it allowed. Text, zero and negative values
// fall back to def, so a bad entry such as "abc" for RMKLEN_ORDER gives 80 and not a length of 0.
int lengthSetting(const QString& key, const QString& def) {
    bool ok = false;
    const int n = core::GetConfigValue(key, def).trimmed().toInt(&ok);
    return ok && n > 0 ? n : def.toInt();
}

// The English locale is fixed so that the printed amount does not depend on the workstation:
// 12345.6 becomes "12,345.60".
QString grouped(double v) {
    return QLocale(QLocale::English).toString(v, 'f', 2);
}

} // namespace

PurchaseSettings PurchaseSettings::Read() {
    PurchaseSettings s;
    s.FstOrderCalFlag = core::GetConfigValue(QStringLiteral("ACCOUNT_FSTORDER"), QStringLiteral("0"));
    s.OnlyUseOrderFilter = core::GetConfigValue(QStringLiteral("ONLYUSEORDERFILTER"), QStringLiteral("1"));
    s.NoBookInSellCalPrice =
        core::GetConfigValue(QStringLiteral("USENOBOOKINSELLCALPRICE"), QStringLiteral("0"));
    // The two dependent settings are read only while the class rule is on; otherwise they keep the
    // defaults of the struct.
    if (s.NoBookInSellCalPrice != u"0") {
        s.NoBookInSellPriceSel =
            core::GetConfigValue(QStringLiteral("NOBOOKINSELLPRICESEL"), QStringLiteral("0"));
        s.NoBookInSellClass = core::GetConfigValue(QStringLiteral("NOBOOKINSELLCLASS"), QString());
        // A rule without classes has nothing to match, so it is switched off here.
        // PricePurchaseLine then needs to test NoBookInSellCalPrice alone.
        if (s.NoBookInSellClass.trimmed().isEmpty())
            s.NoBookInSellCalPrice = QStringLiteral("0");
    }
    s.InMusicInPrice = core::GetConfigValue(QStringLiteral("INMUSICINPRICE"), QStringLiteral("0"));
    s.PrnInShowMesg = core::GetConfigValue(QStringLiteral("PRNINSHOWMESG"), QStringLiteral("0"));
    s.SaveInUptInDisc = core::GetConfigValue(QStringLiteral("USESAVEINUPTINDISC"), QStringLiteral("0"));
    s.SellDiscGetInDiscP = core::GetConfigValue(QStringLiteral("SELLDISCGETINDISCP"), QStringLiteral("0"));
    s.NetStoreQrySts = core::GetConfigValue(QStringLiteral("NETSTORE_QRYSTS"), QStringLiteral("0"));
    s.InputInDiscSellDisc = core::GetConfigValue(QStringLiteral("INPUTINDISCSELLDISC"), QStringLiteral("0"));
    s.RmkLenOrder = lengthSetting(QStringLiteral("RMKLEN_ORDER"), QStringLiteral("80"));
    s.MemoRmkLenOrder = lengthSetting(QStringLiteral("MEMORMKLEN_ORDER"), QStringLiteral("60"));
    s.InModeLenOrder = lengthSetting(QStringLiteral("INMODELEN_ORDER"), QStringLiteral("20"));
    return s;
}

// Returns a reference into a static list, so it stays valid after the call. The kind must match
// exactly; an unknown one gets the first entry, I, which therefore has to stay in front.
const PurchaseKindLook& PurchaseLookOf(const QString& kind) {
    static const QList<PurchaseKindLook> looks{
        {QStringLiteral("I"), QStringLiteral("进货单"), QStringLiteral("进货单"),
         QStringLiteral("bmp/wq_in.bmp"), QStringLiteral("进货单明细"), QStringLiteral("&D分发"),
         QStringLiteral("结算期限"), false, false},
        {QStringLiteral("B"), QStringLiteral("进货退货单"), QStringLiteral("进货退货单"),
         QStringLiteral("bmp/wq_inback.bmp"), QStringLiteral("进货退货单明细"), QStringLiteral("&D分发退货"),
         QStringLiteral("结算期限"), true, false},
        {QStringLiteral("X"), QStringLiteral("报订单"), QStringLiteral("报订单"),
         QStringLiteral("bmp/wq_book.bmp"), QStringLiteral("报订单明细"), QStringLiteral("&D分发"),
         QStringLiteral("要书时间"), false, false},
        {QStringLiteral("L"), QStringLiteral("转仓单"), QStringLiteral("分发/转仓单"), QString(),
         QStringLiteral("分发/转仓单明细"), QStringLiteral("&D分发"), QStringLiteral("结算期限"), false,
         true},
    };
    for (const PurchaseKindLook& l : looks)
        if (l.kind == kind)
            return l;
    return looks.front();
}

// The condition is pasted into the statement as it is, so it must begin with "and" and carry its
// values as bound parameters. Columns such as lib_no_old, lib_no_old0 and discount_old select a
// stored value a second time under another name, which keeps it at hand while the first one is
// edited.
QString PurchaseLinesSql(const QString& condition) {
    QString join = QStringLiteral("a.book_id=b.id");
    // With MULTIBOOKIDTYPE "0" a book card is identified by id and store together. Joined by id
    // alone, a line would come back once for each store that has a card with that id.
    if (core::G().MULTIBOOKIDTYPE.trimmed() == u"0")
        join += QStringLiteral(" and b.store_no=a.store_no");
    // The stored line keeps its own price and names: a reopened order shows what was booked.
    return QStringLiteral(
               "select '0' covstsnum,a.tempnumber,a.originnumber,b.self_no,a.publish,b.self_class,"
               "b.publish_date,b.seq_no pub_no,b.pub_time,b.issue_no,b.author,b.media,a.order_no,"
               "a.tempnumber lib_no_old0,a.lib_no,a.lib_no lib_no_old,a.pack,a.pack_num,a.seq_no,a.book_id,"
               "a.isbn,a.book_name,a.exch_rate,a.lib_position,a.price,a.money_m,a.money_s,a.book_num,"
               "a.discount,a.discount sell_discount,a.discount discount_old,a.store_no,a.sts,a.sts_time,"
               "a.trans_flag,a.trans_time,a.sts uptprice_sts,a.remark,a.in_mode,a.add_mesg,a.client_id,"
               "a.ctype,0 number_c,a.price*a.discount discount_price,a.exch_rate tax_rate "
               "from wq_loadmemo a, wq_bookinfo b where ") +
           join + QLatin1Char(' ') + condition + QStringLiteral(" order by a.seq_no");
}

LineFigures PurchaseLineFigures(const db::Dataset& lines, int row) {
    // A field the dataset lacks yields an invalid QVariant, which the conversions below turn into
    // 0 or an empty string, so a lines query with fewer columns does not fail here.
    const auto at = [&](const char* field) {
        const int f = lines.fieldIndex(QLatin1String(field));
        return f < 0 ? QVariant() : lines.valueAt(row, f);
    };
    LineFigures f;
    f.bookId = at("book_id").toInt();
    f.storeNo = at("store_no").toString().trimmed();
    f.bookNum = at("book_num").toLongLong();
    f.moneyM = at("money_m").toDouble();
    f.storedMoneyS = at("money_s").toDouble();
    // Worked out afresh from price, quantity and discount, while storedMoneyS keeps what the row
    // holds: 20.00 * 3 * 0.75 gives 45.00 even if money_s still has an older amount. The product
    // is not rounded.
    f.moneyS = at("price").toDouble() * at("book_num").toDouble() * at("discount").toDouble();
    f.seqNo = at("seq_no").toInt();
    return f;
}

// The formatters change what the grid shows, not the stored value: a discount of 0.7 reads "0.70"
// and one of 0.785 reads "0.785". The update statements are attached here as well, so a dataset
// that is to be saved has to pass through this function.
void SetupPurchaseLines(db::Dataset& lines) {
    lines.setObjectName(QStringLiteral("TQ_BookInInfo"));
    lines.setDisplayFormatter(QStringLiteral("price"), DecimalFormatter(2, 3));
    lines.setDisplayFormatter(QStringLiteral("discount"), DecimalFormatter(2, 6));
    lines.setDisplayFormatter(QStringLiteral("sell_discount"), DecimalFormatter(2, 6));
    lines.setDisplayFormatter(QStringLiteral("money_m"), DecimalFormatter(2, 2));
    lines.setDisplayFormatter(QStringLiteral("money_s"), DecimalFormatter(2, 2));
    lines.setDisplayFormatter(QStringLiteral("discount_price"), DecimalFormatter(2, 2));
    lines.setUpdateSql(PurchaseLineUpdateSql());
}

db::UpdateSql PurchaseLineUpdateSql() {
    db::UpdateSql u;
    u.insertSql = QStringLiteral(
        "insert into wq_loadmemo(tempnumber,originnumber,order_no,lib_no,seq_no,book_id,isbn,price,exch_rate,"
        "lib_position,publish,pack,book_name,money_m,money_s,book_num,discount,store_no,sts,sts_time,"
        "trans_flag,trans_time,remark,in_mode,add_mesg,client_id,ctype,pack_num) values(:tempnumber,"
        ":originnumber,:order_no,:lib_no,:seq_no,:book_id,:isbn,:price,:exch_rate,:lib_position,:publish,"
        ":pack,:book_name,:money_m,:money_s,:book_num,:discount,:store_no,:sts,:sts_time,:trans_flag,"
        ":trans_time,:remark,:in_mode,:add_mesg,:client_id,:ctype,:pack_num)");
    // The row is found by store, order and line number through the :OLD_ parameters, and none of
    // these three is rewritten. sts_time is left out too: an edited line keeps its first date, by
    // which FindLastPurchase picks the newest stock-in.
    u.modifySql = QStringLiteral(
        "update wq_loadmemo set tempnumber=:tempnumber,originnumber=:originnumber,lib_no=:lib_no,"
        "book_id=:book_id,price=:price,isbn=:isbn,book_name=:book_name,pack=:pack,lib_position=:lib_position,"
        "publish=:publish,money_m=:money_m,money_s=:money_s,book_num=:book_num,discount=:discount,"
        "trans_flag=:trans_flag,remark=:remark,in_mode=:in_mode,add_mesg=:add_mesg,client_id=:client_id,"
        "ctype=:ctype,pack_num=:pack_num where store_no=:OLD_store_no and order_no=:OLD_order_no and "
        "seq_no=:OLD_seq_no");
    u.deleteSql = QStringLiteral("delete from wq_loadmemo where store_no=:OLD_store_no and "
                                 "order_no=:OLD_order_no and seq_no=:OLD_seq_no");
    return u;
}

// Insert and modify differ on purpose. The modify statement leaves operator, print_num and
// client_ono as they were first stored and records the person changing the order in last_uptname.
db::UpdateSql PurchaseHeaderUpdateSql(const QString& kind) {
    db::UpdateSql u;
    // order_date comes from the server clock, so a new header is dated by the server.
    u.insertSql = QStringLiteral(
        "insert into "
        "wq_loading(order_no,client_id,order_date,mode_id,sent_mode,other_fee,rate,to_date,discount,"
        "resp_no,remark,book_sum,money_m,money_s,money_no,invoice_mno,rec_num,print_num,operator,salesman,"
        "store_no,ctype,cflag,client_ono) values(:order_no,:client_id,current_timestamp,:mode_id,:sent_mode,"
        ":other_fee,:rate,:to_date,:discount,:resp_no,:remark,:book_sum,:money_m,:money_s,:money_no,"
        ":invoice_mno,:rec_num,:print_num,:operator,:salesman,:store_no,:ctype,:cflag,:client_ono)");
    // What was paid or invoiced meanwhile on another workstation stays paid and invoiced.
    const QString amounts = kind == u"I" || kind == u"B"
                                ? QStringLiteral("money_no=") + ChangedMoneyNoSql() +
                                      QStringLiteral(",invoice_mno=") + ChangedInvoiceMnoSql()
                                : QStringLiteral("money_no=:money_no,invoice_mno=:invoice_mno");
    u.modifySql =
        QStringLiteral("update wq_loading set client_id=:client_id,order_date=:order_date,mode_id=:mode_id,"
                       "sent_mode=:sent_mode,other_fee=:other_fee,rate=:rate,to_date=:to_date,"
                       "resp_no=:resp_no,remark=:remark,discount=:discount,book_sum=:book_sum,"
                       "money_m=:money_m,money_s=:money_s,") +
        amounts +
        QStringLiteral(",rec_num=:rec_num,salesman=:salesman,sts_time=:sts_time,ctype=:ctype,"
                       "last_uptname=:last_uptname,cflag='J' where store_no=:OLD_store_no and "
                       "order_no=:OLD_order_no and ") +
        core::StsTimeUnchangedCondition();
    u.deleteSql =
        QStringLiteral("delete from wq_loading where store_no=:OLD_store_no and order_no=:OLD_order_no");
    return u;
}

// A return (B) looks up the last purchase whatever SELLIN_LASTDISCOUNT says; that setting matters
// for I. Without a partner, meaning an id of 0 or less, there is no supplier to search by.
bool UsesLastPurchase(const QString& kind, int clientId) {
    if (clientId <= 0 || core::G().BUSI_TYPE != u"图书")
        return false;
    return kind == u"B" || (kind == u"I" && core::G().SELLIN_LASTDISCOUNT == u"1");
}

// Returns nullopt both when the rule does not apply and when no stock-in is found, so callers
// treat the two alike. The query looks for ctype 'I' even for a return, because goods go back on
// the terms on which they came in.
std::optional<LastPurchase> FindLastPurchase(const QString& kind, const QString& storeNo, int bookId,
                                             int clientId) {
    if (!UsesLastPurchase(kind, clientId))
        return std::nullopt;
    QString sql = QStringLiteral(
        "select price,discount from wq_loadmemo where store_no=:store_no and book_id=:book_id and "
        "client_id=:client_id and ctype='I'");
    QVariantMap params{{QStringLiteral("store_no"), storeNo},
                       {QStringLiteral("book_id"), bookId},
                       {QStringLiteral("client_id"), clientId}};
    // The date limit applies to stock-ins alone; a return may refer to a purchase of any age.
    if (kind == u"I" && core::G().SYS_LASTDISCDAYSEL != u"0") {
        sql += QStringLiteral(" and sts_time>:sts_time");
        params.insert(QStringLiteral("sts_time"), core::G().Gd_LastDiscDate);
    }
    // Newest first, since just the first row is read.
    sql += QStringLiteral(" order by sts_time desc");
    db::Query q = core::MainDb().exec(sql, params);
    if (!q.next())
        return std::nullopt;
    return LastPurchase{q.value(0).toDouble(), q.value(1).isNull() ? 1.0 : q.value(1).toDouble()};
}

bool GetInPriceClassFlag(const QString& busiClass) {
    db::Query q =
        core::MainDb().exec(QStringLiteral("select taxrate from wq_busclass where id=10 and name=:name"),
                            {{QStringLiteral("name"), busiClass}});
    // A class that is missing from the list gives false, the same as one whose taxrate is not "1".
    return q.next() && q.value(0).toString().trimmed() == u"1";
}

// The prices are inserted without padding, so 12.50 appears as 12.5.
QString LastPriceQuestion(double inPrice, double lastPrice) {
    return QStringLiteral("现有资料上此品种进货价[%1]和此供应商此品种上次进货价[%2]不一样，取上次进货价吗？")
        .arg(inPrice)
        .arg(lastPrice);
}

PurchasePricing PricePurchaseLine(const SellBook& book, const PurchaseSettings& settings, const QString& kind,
                                  const QString& headerDiscountText, bool inPriceClass,
                                  const std::optional<LastPurchase>& last, double handedDiscount,
                                  const std::function<bool(const QString&)>& askLastPrice) {
    const core::RunState& g = core::G();
    PurchasePricing p;
    const bool notBook = book.busi_class != u"图书";
    p.checkPrice = g.Gs_InUpdatePrice == u"1" && notBook;
    // 1. the price by the business type
    p.price = g.BUSI_TYPE == u"图书" ? book.price : book.in_price;
    // 2. goods that are not books, by their class
    if (settings.NoBookInSellCalPrice != u"0") {
        // Setting "1" compares the item's self_class with the configured classes; other values
        // except "0" compare its busi_class.
        const QString cls = settings.NoBookInSellCalPrice == u"1" ? book.self_class : book.busi_class;
        if (core::IsNoBookClass(settings.NoBookInSellClass, cls))
            p.price = settings.NoBookInSellPriceSel == u"0" ? book.in_price : book.price;
    }
    // 3. classes entered at purchase price
    if (settings.InMusicInPrice == u"1" && inPriceClass)
        p.price = book.in_price;
    // 4. the discount
    if (g.BOOK_DISCOUNT == u"0")
        p.discount = HeaderDiscountValue(headerDiscountText);
    else
        p.discount = book.in_discount > 1.0 ? 1.0 : book.in_discount;
    // Outside this case sellDiscount stays an invalid QVariant, so the caller can tell "not set"
    // from a discount of 0.
    if (kind == u"I" && settings.InputInDiscSellDisc == u"1")
        p.sellDiscount = book.discount;
    // 5. the last stock-in from this supplier
    if (last) {
        // The last discount is taken for books too and without a question; the price below changes
        // only for goods that are not books.
        p.discount = last->discount;
        if (notBook) {
            // A return takes the last price silently. A stock-in asks first, and only if a
            // callback was given and the prices differ by more than 1e-9, which keeps rounding
            // noise from raising the question. The comparison uses in_price and not p.price, so
            // with equal prices or a "no" the price from the earlier steps stands.
            if (kind == u"B") {
                p.price = last->price;
                p.tookLastPrice = true;
            } else if (kind == u"I" && std::abs(book.in_price - last->price) > 1e-9 && askLastPrice &&
                       askLastPrice(LastPriceQuestion(book.in_price, last->price))) {
                p.price = last->price;
                p.tookLastPrice = true;
            }
        }
    }
    // 6. a discount handed over by the sender
    if (handedDiscount != 0)
        p.discount = handedDiscount;
    return p;
}

// Looks at the dataset's current row and returns the message for the first empty field, so the
// user sees one problem at a time. Only null is refused: a quantity or price of 0 passes.
QString CheckPurchaseLine(const db::Dataset& lines) {
    if (lines.isNull(QStringLiteral("book_num")))
        return QStringLiteral("数量不能为空");
    if (lines.isNull(QStringLiteral("discount")))
        return QStringLiteral("折扣不能为空");
    if (lines.isNull(QStringLiteral("price")))
        return QStringLiteral("单价不能为空");
    if (lines.isNull(QStringLiteral("tempnumber")))
        return QStringLiteral("实到数量不能为空");
    if (lines.isNull(QStringLiteral("lib_no")))
        return QStringLiteral("仓号不能为空");
    return {};
}

PurchasePrintTitle PurchasePrintTitleOf(const QString& kind) {
    if (kind == u"X")
        return {QStringLiteral("报订单"), QStringLiteral("报订日期："), QStringLiteral("报订单号："),
                QStringLiteral("IN")};
    if (kind == u"B")
        return {QStringLiteral("进货退货单"), QStringLiteral("退货日期："), QStringLiteral("退货单号："),
                QStringLiteral("SELL")};
    if (kind == u"L")
        return {QStringLiteral("转仓单"), QStringLiteral("转仓日期："), QStringLiteral("转仓单号："),
                QStringLiteral("CHGLIB")};
    return {QStringLiteral("进货单"), QStringLiteral("进货日期："), QStringLiteral("进货单号："),
            QStringLiteral("SELL")};
}

// Each list entry is one line of the page, in print order. Which lines appear depends on the kind
// and on which optional texts are filled, so their number varies and no line has a fixed index.
QStringList PurchasePrintHeaderLines(const PurchasePrintInfo& in) {
    const PurchasePrintTitle t = PurchasePrintTitleOf(in.kind);
    QStringList out;
    out << t.numberLabel + in.orderNo + u' ' + t.dateLabel +
               in.orderDate.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 打印日期:") +
               in.now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (in.kind != u"L") {
        // Cuts at the first dash only, so a name with a dash of its own survives: "12-A-B" prints
        // "A-B". Text without a dash is printed whole.
        const int dash = in.partnerText.indexOf(u'-');
        QString line =
            QStringLiteral("单位名称:") + (dash >= 0 ? in.partnerText.mid(dash + 1) : in.partnerText);
        if (!in.clientOno.isEmpty())
            line += QStringLiteral("  单位流水:") + in.clientOno;
        out << line;
    } else {
        // Joined without a separator because each entry already ends in a blank.
        out << in.warehouses.join(QString());
    }
    if (in.kind != u"X") {
        out << QStringLiteral("支付方式:") + in.payMode + QStringLiteral("   发货方式:") + in.sendMode;
        if (!in.respNo.trimmed().isEmpty())
            out << QStringLiteral("对方单号:") + in.respNo.trimmed();
    } else if (in.sendMode == u"自提") {
        // When the supplier's goods are fetched by the buyer, the page names the own contact and
        // phone number so that the supplier knows who will come.
        out << QStringLiteral("支付方式:") + in.payMode;
        out << QStringLiteral("发货方式:自提   联系人:") + in.corpSalesman + QStringLiteral("  联系电话:") +
                   in.corpPhone;
    } else {
        out << QStringLiteral("支付方式:") + in.payMode + QStringLiteral("   发货方式:") + in.sendMode;
    }
    QString counts = QStringLiteral("品种数:%1  总册数:%2").arg(in.recNum).arg(in.bookSum);
    if (!in.feeText.trimmed().isEmpty())
        counts += QStringLiteral("  其它费用:") + in.feeText.trimmed();
    out << counts;
    QString money =
        QStringLiteral("总码洋:") + grouped(in.moneyM) + QStringLiteral("  总实洋:") + grouped(in.moneyS);
    if (in.printMoneyNo)
        money += QStringLiteral("  应结款:") + QString::number(in.moneyNo, 'f', 2);
    out << money;
    out << QStringLiteral("实洋合计:") + core::MoneyToChinese(in.moneyS);
    // A remark shorter than remarkMax stays on one line, and an empty one still prints its label.
    if (in.remark.size() < in.remarkMax)
        out << QStringLiteral("本单备注:") + in.remark;
    else {
        const QStringList pieces = core::SplitTextByWidth(in.remark, in.remarkMax);
        // The label goes in front of the first piece; the following pieces continue the remark as
        // lines of their own.
        for (int i = 0; i < pieces.size(); ++i)
            out << (i == 0 ? QStringLiteral("本单备注:") : QString()) + pieces.at(i);
    }
    return out;
}

} // namespace orders
