// Every writing action of the stock folder on the own store leaves a second store that mirrors
// the own store's rows exactly as it was, and works on the own store as it does alone; the
// windows that read show the same with the mirror present.
#include "support/StoreIsolation.h"
#include "core/BookLookup.h"
#include "core/PackLabelOpener.h"
#include "core/Period.h"
#include "core/RunState.h"
#include "masterdata/ProviderForm.h"
#include "orders/BookInForm.h"
#include "stock/AnalysisPopups.h"
#include "stock/BookAnalysis.h"
#include "stock/BookHistory.h"
#include "stock/BookInFindForm.h"
#include "stock/CheckForm.h"
#include "stock/ClassToTForm.h"
#include "stock/ClassTotals.h"
#include "stock/FM_BookHistory.h"
#include "stock/LibAlertForm.h"
#include "stock/LibQuery.h"
#include "stock/OrderActions.h"
#include "stock/OrderFind.h"
#include "stock/SaleAnalyzingForm.h"
#include "stock/StockCheck.h"
#include "stock/StockFixture.h"
#include "stock/StockTaking.h"
#include "stock/StockValue.h"
#include "stock/StockWork.h"
#include "stock/TwoStoreFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>

using namespace stock;

namespace {

class StockIsolation : public test::StoreIsolation<test::StockTest> {
public:
    using DbTest::prompts;
    using StockTest::scalarInt;
    using StockTest::store_;
    using StockTest::WQdb;

    static QDateTime when() { return QDateTime(QDate(2024, 3, 10), QTime(10, 0)); }

    // A saved order with lines {book, warehouse, quantity, source warehouse, price}.
    struct L {
        int book, lib, num;
        int temp = 0;
        double price = 10;
    };
    void order(const QString& no, const QString& type, int clientId, const std::vector<L>& lines) {
        const bool loading = QStringLiteral("IBXL").contains(type);
        const QString head = loading ? "wq_loading" : "wq_sell",
                      memo = loading ? "wq_loadmemo" : "wq_sellmemo";
        WQdb().execSql(
            "insert into " + head +
                "(store_no,order_no,ctype,client_id,order_date,money_m,money_s,money_no,invoice_mno,book_sum,"
                "rec_num,other_fee,print_num,trans_flag,sts,operator,discount,remark,mode_id,cal_flag,sts_"
                "time)"
                " values(:s,:o,:t,:c,:d,100,80,80,80,0,:r,0,0,'1','0','管理员',0.8,'旧备注',1,'0',:d)",
            {{"s", store_},
             {"o", no},
             {"t", type},
             {"c", clientId},
             {"r", int(lines.size())},
             {"d", when()}});
        int seq = 1;
        for (const L& l : lines)
            WQdb().execSql(
                "insert into " + memo +
                    "(store_no,order_no,seq_no,book_id,book_name,isbn,publish,price,book_num,discount,money_"
                    "m,"
                    "money_s,exch_rate,lib_no,tempnumber,ctype,client_id,sts,sell_num,pay_num,lib_position,"
                    "sts_time) values(:s,:o,:q,:b,(select name from wq_bookinfo where store_no=:s and id=:b),"
                    "'9787','人民',:p,:n,0.8,:n*:p,:n*:p*0.8,:q,:l,:tmp,:t,:c,'0',1,0,'A-1',:d)",
                {{"s", store_},
                 {"o", no},
                 {"q", seq++},
                 {"b", l.book},
                 {"p", l.price},
                 {"n", l.num},
                 {"l", l.lib},
                 {"tmp", l.temp},
                 {"t", type},
                 {"c", clientId},
                 {"d", when()}});
    }
    void voucher(const QString& no, const QString& type, int clientId,
                 const std::vector<std::tuple<const char*, double, const char*>>& lines) {
        WQdb().execSql("insert into wq_pay(store_no,order_no,client_id,order_date,ctype,money_sum,money_pay,"
                       "money_no,operator,sts_time,cflag) values(:s,:o,:c,:d,:t,90,90,0,'管理员',:d,'0')",
                       {{"s", store_}, {"o", no}, {"c", clientId}, {"t", type}, {"d", when()}});
        int seq = 1;
        for (const auto& [sub, pay, kind] : lines)
            WQdb().execSql("insert into wq_paymemo(store_no,order_no,seq_no,sub_order_no,money_sum,money_pay,"
                           "money_no,ctype) values(:s,:o,:q,:sub,:p,:p,0,:t)",
                           {{"s", store_},
                            {"o", no},
                            {"q", seq++},
                            {"sub", QString::fromUtf8(sub)},
                            {"p", pay},
                            {"t", QLatin1String(kind)}});
    }

    // The own store's documents of every kind the actions work on.
    void seedDocuments() {
        core::G().PROFIT_CAL = QStringLiteral("1");
        core::G().SALEUSEPREMONEY = QStringLiteral("0");
        addBook(1, "红楼梦", 30, "文学");
        addBook(2, "数学", 10, "教辅");
        addBook(3, "三体", 20, "文学");
        for (int lib : {2, 3}) // beside the seed's warehouse 1
            WQdb().execSql("insert into wq_lib_info(id,lib_name,store_no,remark) values(:l,:n,:s,'')",
                           {{"l", lib}, {"n", QStringLiteral("%1号仓").arg(lib)}, {"s", store_}});
        for (int book : {1, 2, 3})
            for (int lib : {1, 2, 3})
                addStock(book, lib, 100, 5);
        client(101, "P", "新华供应", "");
        client(102, "C", "书店甲", "");
        client(201, "M", "张三", "M001", 500);
        order("I1", "I", 101, {{1, 1, 10}, {2, 2, 3}});
        order("B1", "B", 101, {{1, 1, 1}});
        order("S1", "S", 102, {{1, 1, 2}, {3, 3, 7}});
        order("C1", "C", 102, {{2, 1, 6}});
        order("X1", "X", 101, {{1, 1, 9}});
        order("Y1", "Y", 102, {{2, 1, 4}});
        order("L1", "L", 0, {{1, 3, 2, 1}, {1, 3, 3, 2}, {1, 3, 4, 1}});
        order("D1", "D", 102, {{1, 1, 4}});
        order("K1", "K", 102, {{2, 3, 8}});
        order("M1", "S", 102,
              {{1, 1, 2, 0, 30}, {1, 1, 3, 0, 30}, {1, 2, 4, 0, 30}, {1, 1, 1, 0, 25}, {3, 1, 6, 0, 20}});
        voucher("P1", "P", 101, {{"I1", 100, "I"}, {"B1", 20, "B"}, {"其它费用", 10, "P"}});
        voucher("N1", "N", 102, {{"S1", 80, "S"}});
        WQdb().execSql(
            "insert into jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,remark,"
            "operator,trans_flag) values(:s,9,101,1,'P',10,:d,'进货付款单P1','管理员','0')",
            {{"s", store_}, {"d", when()}});
        for (int seq : {1, 2})
            WQdb().execSql(
                "insert into jx_moneypfmemo(book_id,out_store_no,out_order_no,out_seq_no,in_store_no,"
                "in_order_no,in_seq_no,out_book_num,in_book_num) values(1,:s,'M1',:q,:s,'I1',1,1,1)",
                {{"s", store_}, {"q", seq}});
        for (int book : {1, 2})
            WQdb().execSql("insert into wq_libup_history(store_no,book_id,lib_no,lib,lib_low,sts,sts_time,"
                           "lib_position,operator,trans_flag) values(:s,:b,1,8,-3,'9',:d,'A-1','管理员','0')",
                           {{"s", store_}, {"b", book}, {"d", when()}});
    }

    QueriedDocument doc(int kind, const QString& no) {
        return {kind, store_, no,
                WQdb().scalar("select sts_time from " + OrderFindKindOf(kind).table +
                                  " where store_no=:s and order_no=:o",
                              {{"s", store_}, {"o", no}})};
    }
    // The kept line's figures after a merge, for the figure checks beside the isolation.
    QStringList lines(const QString& memo, const QString& no) {
        QStringList out;
        db::Query q = WQdb().exec("select seq_no,book_num,money_m,money_s,exch_rate,sell_num from " + memo +
                                      " where store_no=:s and order_no=:o order by seq_no",
                                  {{"s", store_}, {"o", no}});
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < 6; ++i)
                cells << QString::number(q.value(i).toDouble());
            out << cells.join(u',');
        }
        return out;
    }
};

using Case = test::IsolationCase<StockIsolation>;
using F = StockIsolation;

QStringList none() {
    return {};
}

// A stamp as the action returned it: the sweep reads one the action wrote as "<now>" in every run.
QString stamp(const QVariant& time) {
    return time.toDateTime().toString(Qt::ISODateWithMs);
}

DeleteOptions removal(bool clear, bool keepStock = false) {
    DeleteOptions o;
    o.clearData = clear;
    o.keepStock = keepStock;
    return o;
}

// An order window as the history and the analysis hand books to: it keeps each book's row as
// the lookup read it.
class BookTaker : public QWidget, public core::IBookReceiver {
public:
    core::BookReceiverKind BookReceiverKindOf() const override {
        return core::BookReceiverKind::PurchaseOrder;
    }
    QWidget* ReceiverWindow() override { return this; }
    void AddMemo(const db::Dataset& Books, const core::BookHandOver& Args) override {
        QStringList cells;
        for (const char* field : {"id", "name", "price", "lib_no", "lib", "lib_position"})
            cells << Books.value(QLatin1String(field)).toString().trimmed();
        taken << cells.join(u'|') + u'|' + QString::number(Args.Quantity);
    }
    QStringList taken;
};

// The texts of the window's widgets whose object names are listed.
QStringList texts(const QWidget& w, const QStringList& names) {
    QStringList all = test::ShownTexts(&w), out;
    for (const QString& line : all)
        for (const QString& name : names)
            if (line.startsWith(name + u'='))
                out << line;
    return out;
}

const Case kCases[] = {
    {"DeletePurchase", &F::seedDocuments,
     [](F& f) { return DeleteOrder(f.doc(0, "I1"), removal(true)), none(); }},
    {"VoidPurchaseReturn", &F::seedDocuments,
     [](F& f) { return DeleteOrder(f.doc(1, "B1"), removal(false)), none(); }},
    // The voided sale's remark keeps the own header's words; the other store's header of that
    // number still has the old ones.
    {"VoidSale", &F::seedDocuments, [](F& f) { return DeleteOrder(f.doc(5, "S1"), removal(false)), none(); },
     [](F& f) {
         f.WQdb().execSql("update wq_sell set remark='本店备注' where store_no=:s and order_no='S1'",
                          {{"s", f.store_}});
     }},
    // A member's retail sale deleted with its prepaid rows.
    {"DeleteMembersRetailSale",
     [](F& f) {
         f.seedDocuments();
         f.order("T1", "S", 1, {{1, 1, 2}, {3, 2, 1}});
         f.WQdb().execSql("update wq_sell set client_ono='M001' where store_no=:s and order_no='T1'",
                          {{"s", f.store_}});
         int rec = 20;
         for (const char* remark : {"T1", "自动:T1", "T9"})
             f.WQdb().execSql(
                 "insert into jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,"
                 "remark,operator,trans_flag) values(:s,:r,201,1,'M',10,:d,:m,'管理员','0')",
                 {{"s", f.store_}, {"r", ++rec}, {"d", F::when()}, {"m", QString::fromUtf8(remark)}});
     },
     [](F& f) {
         DeleteOptions o = removal(true);
         o.useMemberPrepay = true;
         return DeleteOrder(f.doc(8, "T1"), o), none();
     }},
    {"DeleteSaleKeepingStock", &F::seedDocuments,
     [](F& f) { return DeleteOrder(f.doc(5, "S1"), removal(true, true)), none(); }},
    {"DeleteCustomerReturn", &F::seedDocuments,
     [](F& f) { return DeleteOrder(f.doc(3, "C1"), removal(true)), none(); }},
    {"DeleteSupplierOrder", &F::seedDocuments,
     [](F& f) { return DeleteOrder(f.doc(6, "X1"), removal(true)), none(); }},
    {"VoidCustomerOrder", &F::seedDocuments,
     [](F& f) { return DeleteOrder(f.doc(7, "Y1"), removal(false)), none(); }},
    {"DeleteTransfer", &F::seedDocuments,
     [](F& f) { return DeleteOrder(f.doc(9, "L1"), removal(true)), none(); }},
    {"DeleteDistribution", &F::seedDocuments,
     [](F& f) { return DeleteOrder(f.doc(10, "D1"), removal(true)), none(); }},
    {"VoidDistributionReturn", &F::seedDocuments,
     [](F& f) { return DeleteOrder(f.doc(15, "K1"), removal(false)), none(); }},
    {"RestoreVoidedSale",
     [](F& f) {
         f.seedDocuments();
         DeleteOrder(f.doc(5, "S1"), removal(false));
     },
     [](F& f) { return RestoreOrder(f.doc(14, "S1")), none(); }},
    {"DeletePaymentVoucher", &F::seedDocuments, [](F& f) { return DeleteVoucher(f.doc(2, "P1")), none(); }},
    {"DeleteInvoiceVoucher", &F::seedDocuments, [](F& f) { return DeleteVoucher(f.doc(17, "N1")), none(); }},
    // The header writes hand back the stamp they stored: this store's, made now.
    {"SetHeaderStatus", &F::seedDocuments,
     [](F& f) { return QStringList{stamp(SetHeaderStatus("wq_sell", f.store_, "S1", "1", false))}; }},
    {"SetLineStatus", &F::seedDocuments,
     [](F& f) { return QStringList{stamp(SetLineStatus("wq_loadmemo", f.store_, "I1", -1, "1"))}; }},
    {"PrependRemark", &F::seedDocuments,
     [](F& f) {
         const HeaderFieldWrite w = UpdateHeaderField("wq_sell", f.store_, "S1", "remark", "急", true);
         return QStringList{w.value.toString(), stamp(w.stsTime)};
     }},
    {"ResetTransferFlag", &F::seedDocuments,
     [](F& f) { return QStringList{stamp(ResetTransferFlag("wq_loading", f.store_, "I1"))}; }},
    {"RenumberLines", &F::seedDocuments,
     [](F& f) {
         return RenumberLines("wq_sellmemo", f.store_, "M1", {{5, 1}, {1, 5}}), none();
     }},
    // The merged figures are the sums of the merged lines: 码洋, 实洋, cost and the counts.
    {"MergeSaleLines", &F::seedDocuments,
     [](F& f) {
         EXPECT_EQ(MergeSameBooks("wq_sell", "wq_sellmemo", f.store_, "M1"), 1);
         const QStringList expected{"1,5,150,120,3,2", "3,4,120,96,3,1", "4,1,25,20,4,1", "5,6,120,96,5,1"};
         EXPECT_EQ(f.lines("wq_sellmemo", "M1"), expected);
         EXPECT_EQ(f.scalarInt("select rec_num from wq_sell where store_no=:s and order_no='M1'",
                               {{"s", f.store_}}),
                   4);
         return none();
     }},
    {"MergeTransferLines", &F::seedDocuments,
     [](F& f) {
         EXPECT_EQ(MergeSameBooks("wq_loading", "wq_loadmemo", f.store_, "L1"), 1);
         const QStringList expected{"1,6,60,48,4,2", "2,3,30,24,2,1"};
         EXPECT_EQ(f.lines("wq_loadmemo", "L1"), expected);
         EXPECT_EQ(f.scalarInt("select rec_num from wq_loading where store_no=:s and order_no='L1'",
                               {{"s", f.store_}}),
                   2);
         return none();
     }},
    {"SaveCounts", &F::seedDocuments,
     [](F& f) {
         SaveCounts(f.WQdb(), f.store_, "管理员", {{1, 1, 100, 97, "B-2"}, {3, 2, 100, 101, "C-1"}});
         return none();
     }},
    {"EndStockTaking", &F::seedDocuments,
     [](F& f) {
         EndRequest r;
         r.StoreNo = f.store_;
         r.Operator = "管理员";
         r.ConfirmedLines = OpenLineIds(f.WQdb(), f.store_);
         EndStockTaking(f.WQdb(), r);
         return none();
     }},
    {"EndStockTakingOfAClass", &F::seedDocuments,
     [](F& f) {
         EndRequest r;
         r.StoreNo = f.store_;
         r.Operator = "管理员";
         r.Scope = ZeroScope::BySelfClass;
         r.ClassValue = "文学";
         r.ConfirmedLines = OpenLineIds(f.WQdb(), f.store_);
         EndStockTaking(f.WQdb(), r);
         return none();
     }},
    {"DeleteCountLines", &F::seedDocuments,
     [](F& f) { return DeleteCountLines(f.WQdb(), f.store_, OpenLineIds(f.WQdb(), f.store_), "9"), none(); }},
    {"BatchUpdateBooks", &F::seedDocuments,
     [](F& f) {
         BatchEdit e;
         e.StoreNo = f.store_;
         e.BookIds = {1, 3};
         BatchUpdateBooks(f.WQdb(), e, "单价", "8");
         return none();
     }},
    {"SetBooksStatus", &F::seedDocuments,
     [](F& f) {
         return SetBooksStatus(f.WQdb(), f.store_, {1, 2}, 1), none();
     }},
    {"SetStockPositions", &F::seedDocuments,
     [](F& f) {
         return SetStockPositions(f.WQdb(), f.store_, {{1, 1, "Z-9"}, {2, 3, "Z-8"}}), none();
     }},
    {"SetLowLimits", &F::seedDocuments,
     [](F& f) {
         return SetLowLimits(f.WQdb(), {{f.store_, 1, 1, 7}, {f.store_, 3, 2, 9}}), none();
     }},
    {"HistoryRemarkAndStatus", &F::seedDocuments,
     [](F& f) {
         const int n =
             UpdateHistoryRemark(f.WQdb(), kKindSales, {f.store_, "S1", "S", 1, 1}, EditScope::WholeOrder,
                                 false, QStringLiteral("1"), QStringLiteral("已发"));
         return QStringList{QString::number(n)};
     }},
    {"HistoryField", &F::seedDocuments,
     [](F& f) {
         const int n =
             UpdateHistoryField(f.WQdb(), kKindPurchase, {f.store_, "I1", "I", 1, 1}, true, "add_mesg", "急");
         return QStringList{QString::number(n)};
     }},
    // Reading: whether a stock-taking is open here, when only the other store still has one.
    {"OpenStockTaking", &F::seedDocuments,
     [](F& f) {
         return QStringList{QString::number(HasOpenStockTaking(f.WQdb(), f.store_)),
                            QString::number(OpenLineIds(f.WQdb(), f.store_).size())};
     },
     [](F& f) {
         f.WQdb().execSql("update wq_libup_history set sts='0' where store_no=:s", {{"s", f.store_}});
     }},
    // Reading: the trading history of sales and purchases with their totals.
    {"History", &F::seedDocuments,
     [](F& f) {
         QStringList rows;
         for (int kind : {kKindPurchase, kKindSales, kKindTransfer}) {
             HistoryCriteria c;
             c.kind = kind;
             c.withReturns = true;
             c.storeNo = f.store_;
             const HistorySql sql = BuildHistorySql(c);
             rows << test::ResultRows(sql.list) << test::ResultRows(sql.totals);
         }
         return rows;
     }},
    // Reading: the partner card the trading history opens for the current line.
    {"HistoryPartnerCard", &F::seedDocuments,
     [](F&) {
         TFM_BookHistory w;
         w.setAttribute(Qt::WA_DeleteOnClose, false);
         w.LB_ItemSel->setCurrentRow(kKindPurchase);
         w.DateTimePicker1->setDateTime(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
         w.DateTimePicker2->setDateTime(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)));
         EXPECT_TRUE(w.BitBtn2Click());
         w.DBGrid1()->selectRow(0);
         w.Btn_ClientInfoClick();
         masterdata::TProviderForm* shown = nullptr;
         for (QWidget* top : QApplication::topLevelWidgets())
             if (auto* c = qobject_cast<masterdata::TProviderForm*>(top))
                 shown = c;
         QStringList card;
         if (shown)
             for (int i = 0; i < shown->TQ_Provider->fieldCount(); ++i)
                 card << shown->TQ_Provider->valueAt(0, i).toString();
         delete shown;
         EXPECT_FALSE(card.isEmpty()) << "no partner card";
         return card;
     }},
    // Reading: the stock-taking window's choices for every zeroing scope.
    {"StockTakingChoices", &F::seedDocuments,
     [](F&) {
         TCheckForm w;
         w.setAttribute(Qt::WA_DeleteOnClose, false);
         QStringList shown;
         for (const QString& scope : ZeroScopeTexts()) {
             w.cbb_ProcessData->setCurrentText(scope);
             w.cbb_ProcessDataChange();
             shown << scope << test::ShownTexts(&w);
         }
         return shown;
     }},
    {"SaleAnalysisWindow", &F::seedDocuments,
     [](F&) {
         TSaleAnalyzingForm w;
         w.setAttribute(Qt::WA_DeleteOnClose, false);
         return test::ShownTexts(&w);
     }},
    // Reading: the books the analysis window hands over to a new order, as their cards say.
    {"SaleAnalysisHandOver", &F::seedDocuments,
     [](F&) {
         TSaleAnalyzingForm w;
         w.FromDateCheck->setChecked(false);
         w.LB_ItemSel->setCurrentRow(AnalysisKinds::Purchase);
         w.BitBtn1->click();
         w.cb_CovOrder->setCurrentText(QStringLiteral("报订单"));
         w.Btn_CovOrder->click();
         auto* target = qobject_cast<orders::TBookInForm*>(w.IFM_Target.data());
         EXPECT_NE(target, nullptr);
         QStringList lines;
         if (!target)
             return lines;
         const db::Dataset& l = target->TQ_BookInInfo;
         for (int r = 0; r < l.recordCount(); ++r) {
             QStringList cells;
             for (const char* field : {"book_id", "book_name", "isbn", "price", "book_num"})
                 cells << l.valueAt(r, l.fieldIndex(QLatin1String(field))).toString();
             lines << cells.join(u'|');
         }
         EXPECT_FALSE(lines.isEmpty()) << "nothing handed over";
         target->setAttribute(Qt::WA_DeleteOnClose, false);
         delete target;
         return lines;
     }},
    // Reading: the order query's headers, totals and lines of every kind, within the own store.
    {"OrderQueryOfEveryKind", &F::seedDocuments,
     [](F& f) {
         QStringList rows;
         for (int kind = 0; kind < kOrderFindKindCount; ++kind) {
             OrderFindCriteria c;
             c.kind = kind;
             c.storeNo = f.store_;
             c.storeLimited = true;
             c.storeTicked = true;
             c.fromTicked = c.toTicked = false;
             const OrderFindSql sql = BuildOrderFindSql(c);
             QStringList list = test::ResultRows(sql.list);
             list.sort();
             rows << QString::number(kind) << list << test::ResultRows(sql.totals);
             for (const char* no : {"I1", "B1", "S1", "C1", "X1", "Y1", "L1", "D1", "K1", "M1", "P1", "N1"})
                 rows << test::ResultRows(
                     {sql.lines, {{"pr_store_no", f.store_}, {"pr_order", QString::fromLatin1(no)}}});
         }
         return rows;
     }},
    // Reading: the book analysis of every kind with partners shown, and the stock query of the
    // stock and of the stock-taking records, each of the own store.
    {"AnalysisAndStockQuery", &F::seedDocuments,
     [](F& f) {
         QStringList rows;
         // By partner, and by the headers' operator (the lines then join their headers).
         for (int kind = 0; kind < kAnalysisKindCount; ++kind)
             for (const auto& [showClient, byOperator] :
                  {std::pair{false, false}, {true, false}, {false, true}}) {
                 AnalysisCriteria c;
                 c.kind = kind;
                 c.storeNo = f.store_;
                 c.showClient = showClient;
                 if (byOperator)
                     c.operatorName = QStringLiteral("管理员");
                 c.perStoreIds = true;
                 const AnalysisSql sql = BuildAnalysisSql(c);
                 QStringList list = test::ResultRows(sql.list);
                 list.sort();
                 rows << QStringLiteral("%1/%2/%3").arg(kind).arg(showClient).arg(byOperator) << list
                      << test::ResultRows(sql.totals);
             }
         const QString item = f.store_ + QStringLiteral("-本店");
         for (bool records : {false, true}) {
             LibQueryCriteria c;
             c.Records = records;
             c.RecType = kRecAll;
             c.StoreItem = item;
             c.BookPerStore = true;
             const LibQuerySql sql = BuildLibQuerySql(c);
             QStringList list = test::ResultRows(sql.List);
             // A title's entry time is the clock's when the seed wrote it.
             list.replaceInStrings(QRegularExpression(QStringLiteral("\\d{4}-\\d\\d-\\d\\dT[\\d:.]+")),
                                   QStringLiteral("<time>"));
             list.sort();
             rows << list << test::ResultRows(sql.Totals);
         }
         return rows;
     }},
    // Reading: the category totals of every document kind and the stock by every grouping, the
    // titles joined by store.
    {"ClassTotalsOfEveryGrouping", &F::seedDocuments,
     [](F& f) {
         QStringList rows;
         for (int kind = 0; kind < kClassKindCount; ++kind)
             for (const Grouping& g : ClassGroupings("附加一", "附加二")) {
                 ClassTotalsCriteria c;
                 c.kind = kind;
                 c.grouping = g;
                 c.storeNo = f.store_;
                 c.perStoreIds = true;
                 c.order = DefaultClassOrder(g);
                 const std::optional<ClassTotalsSql> sql = BuildClassTotalsSql(c);
                 if (!sql)
                     continue;
                 // Groups of equal sums may come in either order.
                 QStringList grouped = test::ResultRows(sql->grouped);
                 grouped.sort();
                 rows << QStringLiteral("%1/%2").arg(kind).arg(g.name) << grouped
                      << test::ResultRows(sql->totals);
             }
         return rows;
     }},
    // Reading: the analysis window's lists and totals.
    {"ClassTotalsWindow", &F::seedDocuments,
     [](F&) {
         TFM_ClassToT w;
         w.FromDateCheck->setChecked(false);
         w.ToDateCheck->setChecked(false);
         w.BitBtn1->click();
         QStringList shown = test::ShownTexts(&w);
         w.cbx_storeClick(); // the store box ticked off again: the own store's operators
         return shown << test::ShownTexts(&w);
     }},
    // The history's own-order edits beyond the whole order: one line, every line of its book, and
    // a report order with the customer orders placed through it.
    {"HistoryRemarkOfLinesAndReportOrders",
     [](F& f) {
         f.seedDocuments();
         f.order("Y2", "Y", 102, {{1, 1, 5}, {2, 1, 1}});
         f.WQdb().execSql("update wq_sellmemo set resp_no='X1' where store_no=:s and order_no='Y2'",
                          {{"s", f.store_}});
     },
     [](F& f) {
         QStringList n;
         n << QString::number(UpdateHistoryRemark(f.WQdb(), kKindSales, {f.store_, "M1", "S", 2, 1},
                                                  EditScope::ThisBook, true, QStringLiteral("1"),
                                                  QString("行")));
         n << QString::number(UpdateHistoryRemark(f.WQdb(), kKindSales, {f.store_, "M1", "S", 1, 1},
                                                  EditScope::ThisBook, false, std::nullopt, QString("书")));
         n << QString::number(UpdateHistoryRemark(f.WQdb(), kKindReport, {f.store_, "X1", "X", 1, 1},
                                                  EditScope::ReportOrder, false, QStringLiteral("2"),
                                                  QString("报订")));
         return n;
     }},
    // A rental line taken back: its copy returns to the own store's stock only when the own line
    // says it is out (the other store's line of the same number is still in).
    {"DeleteRentalLine",
     [](F& f) {
         f.seedDocuments();
         f.order("R1", "R", 201, {{1, 1, 1}, {3, 2, 1}});
     },
     [](F& f) {
         return QStringList{QString::number(DeleteRentalLine(f.WQdb(), {f.store_, "R1", "R", 1, 1}))};
     },
     [](F& f) {
         f.WQdb().execSql("update wq_sellmemo set sts='6' where store_no=:s and order_no='R1'",
                          {{"s", f.store_}});
     }},
    // Reading: the history's pick into an order window and the order details beside the line, of
    // a purchase and of a customer order placed through a report order. The own store's header
    // texts change once mirrored: only the other store still has the old ones.
    {"HistoryPickAndOrderInfo",
     [](F& f) {
         f.seedDocuments();
         f.WQdb().execSql("update wq_sellmemo set resp_no='X1' where store_no=:s and order_no='Y1'",
                          {{"s", f.store_}});
     },
     [](F&) {
         BookTaker order;
         TFM_BookHistory w;
         w.setAttribute(Qt::WA_DeleteOnClose, false);
         w.SetFMInputOrder(&order);
         w.Btn_DispTotClick();
         QStringList shown = texts(w, {"cb_Operator", "cbx_man"});
         for (int kind : {kKindPurchase, kKindCustomerOrder}) {
             w.LB_ItemSel->setCurrentRow(kind);
             w.DateTimePicker1->setDateTime(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
             w.DateTimePicker2->setDateTime(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)));
             EXPECT_TRUE(w.BitBtn2Click());
             EXPECT_GT(w.TQ_InMemo.rowCount(), 0);
             w.DBGrid1()->selectRow(0);
             w.ShowOrderInfo();
             w.PickRow(0);
             shown << texts(w, {"Lbl_SentMode", "Lbl_MoneyNo", "Lbl_ToDate", "Lbl_Operator", "Lbl_BaoMan"});
         }
         EXPECT_EQ(order.taken.size(), 2);
         return shown << order.taken;
     },
     [](F& f) {
         for (const char* table : {"wq_loading", "wq_sell"})
             f.WQdb().execSql(QStringLiteral("update %1 set operator='本店甲',sent_mode='快递',to_date=:d "
                                             "where store_no=:s")
                                  .arg(QLatin1String(table)),
                              {{"s", f.store_}, {"d", QDate(2024, 4, 1)}});
         f.WQdb().execSql("update wq_libup set lib=lib+7,lib_position='Q-7' where store_no=:s",
                          {{"s", f.store_}});
     }},
    // Reading: the count window's line adds: a book from the lookup (with its earlier counts
    // asked about), a stock row by book and warehouse, and another warehouse typed on a line.
    // The own store's stock changes once mirrored.
    {"CountLineAdds", &F::seedDocuments,
     [](F& f) {
         f.prompts->clear();
         TCheckForm w;
         w.setAttribute(Qt::WA_DeleteOnClose, false);
         w.cbx_QryLibHist->setChecked(true);
         db::Dataset book;
         book.setSql("select id,isbn,self_no,name,publish,price,discount,in_discount,in_price,trans_flag "
                     "from wq_bookinfo where store_no=:s and id=1");
         book.setParams({{"s", f.store_}});
         book.open();
         f.prompts->answer(ui::Answer::Yes);
         w.AddMemo(book);
         w.AddMemo1(3, 2, "C-1");
         w.TQ_Check.setCurrentRow(w.TQ_Check.recordCount() - 1);
         w.TQ_Check.setValue("LIB_NO", 3);
         w.TQ_Check.post();
         QStringList shown = f.prompts->texts();
         for (int r = 0; r < w.TQ_Check.recordCount(); ++r) {
             QStringList cells;
             for (int i = 0; i < w.TQ_Check.fieldCount(); ++i)
                 cells << w.TQ_Check.valueAt(r, i).toString();
             shown << cells.join(u'|');
         }
         return shown;
     },
     [](F& f) {
         f.WQdb().execSql("update wq_libup set lib=lib+7 where store_no=:s", {{"s", f.store_}});
     }},
    // Reading: the stock alert's list holds every store's rows below their limits; the own
    // store's rows carry their own titles.
    {"StockAlertList",
     [](F& f) {
         f.seedDocuments();
         f.WQdb().execSql("update wq_libup set lib_low=150 where store_no=:s and lib_no=1",
                          {{"s", f.store_}});
     },
     [](F& f) {
         TLibAlertForm w;
         w.setAttribute(Qt::WA_DeleteOnClose, false);
         w.PageControl1->setCurrentIndex(1);
         QStringList own;
         const db::ResultList& l = w.TQ_LibAlertList;
         for (int r = 0; r < l.rowCount(); ++r)
             if (l.asString(r, "store_no").trimmed() == f.store_) {
                 QStringList cells;
                 for (int i = 0; i < l.fieldCount(); ++i)
                     cells << l.value(r, i).toString();
                 own << cells.join(u'|');
             }
         own.sort();
         EXPECT_EQ(own.size(), 3);
         return own;
     }},
    // Reading: the stock check of the own store, of every book and of one book's warehouse.
    {"StockCheck",
     [](F& f) {
         f.seedDocuments();
         core::G().MULTIBOOKIDTYPE = QStringLiteral("0");
     },
     [](F& f) {
         QStringList rows;
         const QDateTime from(QDate(2024, 3, 1), QTime(0, 0));
         const QDateTime to = core::PeriodEnd(QDate(2024, 3, 31));
         for (int book : {0, 1}) {
             CheckScope scope{f.store_, true, true, book, book == 0 ? 0 : 1};
             for (const CheckRow& r : RunStockCheck({1, 2, 3, 4}, scope, from, to))
                 rows << QStringLiteral("%1|%2|%3").arg(r.typeName).arg(r.quantity).arg(r.value);
         }
         return rows;
     }},
    // Reading: the stock value's opening from the stock and from the open counts, and the
    // period's movements.
    {"StockValue", &F::seedDocuments,
     [](F& f) {
         QStringList rows;
         for (OpeningSource source : {OpeningSource::Stock, OpeningSource::OpenCounts}) {
             const StockOpening o = ReadOpening(source, f.store_, 0.5);
             rows << QStringLiteral("%1|%2|%3")
                         .arg(o.listValue)
                         .arg(o.byPurchaseDiscount)
                         .arg(o.byUniformDiscount);
         }
         for (const ValueRow& r : StockMovements(f.store_, QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                                                 core::PeriodEnd(QDate(2024, 3, 31))))
             rows << r.typeName + u'|' + QString::number(r.amount);
         return rows;
     }},
    // Reading: the sales analysis's lookups of the current row (shelf, publication date), the
    // pick of every row into a new order, 设为不显 on the first row and a member looked up by a
    // number only the other store knows. The own store's shelves and dates change once
    // mirrored; 总库存 sums every store on purpose and is left out.
    {"SaleAnalysisRowLookups", &F::seedDocuments,
     [](F& f) {
         f.prompts->clear();
         TSaleAnalyzingForm w;
         w.setAttribute(Qt::WA_DeleteOnClose, false);
         w.show();
         w.FromDateCheck->setChecked(false);
         w.LB_ItemSel->setCurrentRow(AnalysisKinds::Purchase);
         w.BitBtn1->click();
         EXPECT_GT(w.TQ_BookLib.rowCount(), 0);
         w.Btn_DispPubDate->click();
         QStringList shown;
         for (int r = 0; r < w.TQ_BookLib.rowCount(); ++r) {
             w.DBGrid1()->selectRow(r);
             w.TQ_BookLibAfterScroll();
             shown << texts(w, {"ST_LibPosition", "ST_PubDate"});
         }
         w.DBGrid1()->selectRow(0);
         f.prompts->answer(ui::Answer::Yes);
         w.Btn_ShowTypeClick();
         w.LB_ItemSel->setCurrentRow(AnalysisKinds::Retail);
         w.CT_Client_ID->setText(test::kMirrorMemberPrefix + "M001");
         w.CT_Client_IDKeyPress();
         w.CT_Client_ID->setText("M001");
         w.CT_Client_IDKeyPress();
         shown << f.prompts->texts() << texts(w, {"CT_Client_Name"});
         w.close();
         return shown;
     },
     [](F& f) {
         f.WQdb().execSql("update wq_libup set lib_position='Q-7' where store_no=:s", {{"s", f.store_}});
         f.WQdb().execSql("update wq_bookinfo set publish_date=:d where store_no=:s",
                          {{"s", f.store_}, {"d", QDateTime(QDate(2023, 5, 6), QTime(0, 0))}});
     }},
    // Reading: the analysis pop-ups: every store's stock of a book (the own store's rows, named by
    // it) and the purchase and sale history of a book from a day on.
    {"AnalysisPopups", &F::seedDocuments,
     [](F& f) {
         QStringList shown;
         const QString own =
             f.WQdb()
                 .scalar("select store_name from wq_store where store_no=:s", {{"s", f.store_}})
                 .toString();
         TFM_StoreLib stores(nullptr);
         for (int book : {1, 2}) {
             stores.ShowBook(book);
             for (int r = 0; r < stores.TQ_List.recordCount(); ++r)
                 if (stores.TQ_List.valueAt(r, 0).toString() == own)
                     shown << QStringLiteral("%1|%2|%3")
                                  .arg(book)
                                  .arg(stores.TQ_List.valueAt(r, 1).toString(),
                                       stores.TQ_List.valueAt(r, 2).toString());
         }
         TFM_AlyInHist history(nullptr);
         for (const char* kind : {"I", "S"})
             for (const QDateTime& since : {QDateTime(), QDateTime(QDate(2024, 3, 1), QTime(0, 0))}) {
                 history.ShowBook(1, QLatin1String(kind), since);
                 for (int r = 0; r < history.TQ_List.recordCount(); ++r) {
                     QStringList cells;
                     for (int i = 0; i < history.TQ_List.fieldCount(); ++i)
                         cells << history.TQ_List.valueAt(r, i).toString();
                     shown << cells.join(u'|');
                 }
             }
         EXPECT_FALSE(shown.isEmpty());
         return shown;
     }},
    // Reading: the order lookup's package labels of a sale, the warehouses its transfer print
    // names, its operator lists and whether an order's maker is of the operator's group. The
    // own maker joins another group once mirrored; the other store's keeps the operator's.
    {"OrderLookupLabelsAndOperators",
     [](F& f) {
         f.seedDocuments();
         // The transfer is the supplier's delivery moved on: its lines name the partner.
         for (const char* table : {"wq_loading", "wq_loadmemo"})
             f.WQdb().execSql(
                 QStringLiteral("update %1 set client_id=101 where store_no=:s and order_no='L1'")
                     .arg(QLatin1String(table)),
                 {{"s", f.store_}});
         f.WQdb().execSql(
             "insert into wq_operator(store_no,id,name,rank,sts) values(:s,'0105','制单甲','0','0')",
             {{"s", f.store_}});
     },
     [](F&) {
         TBookInFindForm w;
         w.setAttribute(Qt::WA_DeleteOnClose, false);
         QStringList shown = texts(w, {"cb_Operator", "cbx_man"});
         shown << QString::number(w.IsSameOperatorGroup(QStringLiteral("制单甲")));
         core::PackLabelRequest seen;
         const auto kept = core::detail::openerSlot<core::PackLabelRequest>();
         core::SetPackLabelOpener([&](QWidget*, const core::PackLabelRequest& r) -> QWidget* {
             seen = r;
             return nullptr;
         });
         for (int kind : {5, 9}) {
             w.LB_ItemSel->setCurrentRow(kind);
             w.FromDateCheck->setChecked(false);
             w.ToDateCheck->setChecked(false);
             EXPECT_TRUE(w.BitBtn2Click());
             db::ResultList& heads = w.Headers();
             EXPECT_GT(heads.rowCount(), 0) << kind;
             for (int r = 0; r < heads.rowCount(); ++r) {
                 w.DBGrid1()->setCurrentIndex(w.DBGrid1()->model()->index(r, 0));
                 seen = {};
                 w.Btn_PrnLabelClick();
                 // The print's own time is the clock's.
                 QStringList print = w.SingleDocumentItems(r);
                 print.replaceInStrings(QRegularExpression(QStringLiteral("打印日期:.*$")),
                                        QStringLiteral("打印日期:"));
                 shown << test::ResultRows({seen.sql, seen.params}) << print;
             }
         }
         core::SetPackLabelOpener(kept);
         return shown;
     },
     [](F& f) {
         f.WQdb().execSql("update wq_operator set id='0205' where store_no=:s and id='0105'",
                          {{"s", f.store_}});
     }},
    // Reading: the customer orders placed through a report order of a maker. The own report
    // order's maker changes once mirrored; the other store's keeps the old one.
    {"HistoryOfCustomerOrdersByReportMaker",
     [](F& f) {
         f.seedDocuments();
         f.WQdb().execSql("update wq_sellmemo set resp_no='X1' where store_no=:s and order_no='Y1'",
                          {{"s", f.store_}});
     },
     [](F& f) {
         QStringList rows;
         for (const char* maker : {"本店甲", "管理员"}) {
             HistoryCriteria c;
             c.kind = kKindCustomerOrder;
             c.storeNo = f.store_;
             c.baoMan = QString::fromUtf8(maker);
             c.from = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
             c.to = core::PeriodEnd(QDate(2024, 3, 31));
             const HistorySql sql = BuildHistorySql(c);
             const QStringList lines = test::ResultRows(sql.list);
             // The own report order is the new maker's; the old one's has no lines here.
             EXPECT_EQ(lines.isEmpty(), c.baoMan == u"管理员") << maker;
             rows << c.baoMan << lines << test::ResultRows(sql.totals);
         }
         return rows;
     },
     [](F& f) {
         f.WQdb().execSql("update wq_loading set operator='本店甲' where store_no=:s and order_no='X1'",
                          {{"s", f.store_}});
     }},
};

STORE_ISOLATION_SWEEP(StockIsolation, StockStoreIsolationTest, kCases);

// The popup of every store's stock names each stock row's own store, once.
using StoresStockTest = test::TwoStoreTest;

// The purchase history popup lists the own store's lines with their own store's partner.
TEST_F(StoresStockTest, PurchaseHistoryNamesTheOwnStoresPartner) {
    for (const QString& s : {other_, store_}) {
        WQdb().execSql(
            "update wq_client set name=:n where store_no=:s and id=102",
            {{"s", s}, {"n", s == store_ ? QStringLiteral("本店客户") : QStringLiteral("分店客户")}});
        WQdb().execSql(
            "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_name,book_num,ctype,client_id,"
            "sts_time) values(:s,'S1',1,1,'红楼梦',2,'S',102,:t)",
            {{"s", s}, {"t", countTime()}});
    }
    TFM_AlyInHist popup(nullptr);
    popup.ShowBook(1, "S", {});
    QStringList rows;
    for (int r = 0; r < popup.TQ_List.recordCount(); ++r)
        rows << popup.TQ_List.valueAt(r, 0).toString().trimmed() + u'|' +
                    popup.TQ_List.valueAt(r, 2).toString();
    EXPECT_EQ(rows, QStringList{"本店客户|2"});
}

TEST_F(StoresStockTest, EveryStoresStockNamesItsOwnStore) {
    TFM_StoreLib popup(nullptr);
    popup.ShowBook(1);
    auto at = [&](int r, const char* field) {
        return popup.TQ_List.valueAt(r, popup.TQ_List.fieldIndex(QLatin1String(field))).toString();
    };
    QStringList rows;
    for (int r = 0; r < popup.TQ_List.recordCount(); ++r)
        rows << QStringList{at(r, "store_name").trimmed(), at(r, "lib_no"), at(r, "lib")}.join(u'|');
    const QString own =
        WQdb().scalar("select store_name from wq_store where store_no=:s", {{"s", store_}}).toString();
    EXPECT_EQ(rows,
              QStringList({own.trimmed() + "|1|11", own.trimmed() + "|2|12", "分店|1|11", "分店|2|12"}));
}

} // namespace
