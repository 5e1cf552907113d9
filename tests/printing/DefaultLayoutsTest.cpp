// The standard layouts of a new installation: every window that prints through the print window
// finds columns that its own rows have, and the page shows their captions.
#include "PdfText.h"

#include "accounts/FM_CompAccount.h"
#include "accounts/MoneyPfQueries.h"
#include "accounts/OpeningOrders.h"
#include "accounts/PayOtherWork.h"
#include "accounts/Receivables.h"
#include "accounts/Settlement.h"
#include "accounts/VoucherLines.h"

#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/Transaction.h"
#include "masterdata/BooksFind.h"
#include "masterdata/ClientAnalysis.h"
#include "masterdata/PartnerFind.h"
#include "orders/ClassOrderWork.h"
#include "orders/FM_DisbtBook.h"
#include "orders/OrderConvertQuery.h"
#include "orders/PurchaseLines.h"
#include "orders/SellLines.h"
#include "printing/BandReport.h"
#include "printing/FM_PrintOrder.h"
#include "printing/PrintFonts.h"
#include "printing/PrintLayouts.h"
#include "printing/PrintSettings.h"
#include "stock/BookAnalysis.h"
#include "stock/BookHistory.h"
#include "stock/ClassTotals.h"
#include "stock/LibQuery.h"
#include "stock/OrderFind.h"
#include "support/DbFixture.h"

#include <QLineEdit>
#include <functional>

using namespace printing;

namespace {

// The fixture writes this name into the book, the order lines and the temporary order, so finding
// it in a printed page shows that a row was printed and not just the column captions.
const QString kBookName = QStringLiteral("默认书一");

// One window that prints: its print type, the layout the type prints with, and how it builds
// the rows it hands to the print window. An order print also names the order, whose lines the
// print window reads itself when the print type is "分类打印".
struct Caller {
    const char* what;
    QString printType;
    QString layout;
    // Fills the dataset that is handed in. Several of these functions first insert or change rows
    // the shared fixture lacks, so they must run inside a test with the fixture in place.
    std::function<void(db::Dataset&)> open;
    // An empty orderTable marks a list that is not an order; the test then skips SetOrderInfo.
    QString orderTable, orderNo, kind;
    // Left empty where the query may return nothing; the test then checks columns and captions
    // without asking for a row.
    QString shownValue;  // a value of the fixture that the page must show
    bool labels = false; // address labels: the fields without column captions
};

// Gives the tests a small store with orders, the list of printing windows and two helpers that
// load a layout and compare it with a dataset's fields.
class DefaultLayoutsTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The store number is read after the base SetUp and before MakeFixture, which writes it
        // into the rows. The callers later query with the same value, so a different order here
        // would leave them without matching rows.
        store_ = core::G().Gs_StoreNo;
        core::G().Gs_Operator = QStringLiteral("张三");
        core::G().Gs_OperatorId = QStringLiteral("01");
        MakeFixture();
    }

    // One book, a customer and a supplier, a purchase order X, a transfer L, a customer order Y,
    // a wholesale order S and a temporary-order line.
    void MakeFixture() {
        // The inserts form one transaction that ends with the commit at the bottom.
        db::Transaction tx(WQdb());
        // Adds the store number to the parameters, so the calls below name only their own values.
        // It is bound for the wq_log insert too, although that statement has no :s.
        auto exec = [this](const char* sql, QVariantMap params = {}) {
            params.insert(QStringLiteral("s"), store_);
            WQdb().execSql(QString::fromUtf8(sql), params);
        };
        exec("insert into wq_bookinfo (store_no,id,isbn,name,publish,author,price,discount,self_no) "
             "values(:s,1,'9787100000011',:n,'商务社','吴某',20,1,'Z1')",
             {{"n", kBookName}});
        // Partner 5 is the customer and has contact, phone, address and postcode; supplier 6 below
        // has none of them. An address on a printed page therefore comes from this row.
        exec("insert into wq_client (store_no,id,ctype,name,contact,phone,address,postcode,sts) "
             "values(:s,5,'C','新华书店','李四','020-1234','北京路1号','510000','0')");
        exec("insert into wq_client (store_no,id,ctype,name,sts) values(:s,6,'P','人民供应社','0')");
        // The kind letter is both the ctype and the start of the order number, giving X0001 and
        // L0001. The callers refer to the orders by these numbers.
        for (const char* kind : {"X", "L"})
            exec("insert into wq_loading (store_no,order_no,client_id,ctype,money_m,money_s,operator) "
                 "values(:s,:o,6,:k,60,48,'王五')",
                 {{"o", QLatin1String(kind) + QStringLiteral("0001")}, {"k", QLatin1String(kind)}});
        // The amounts follow from the line: 3 copies at 20 make 60 in money_m, and the discount
        // 0.8 brings that to 48 in money_s. The order heads above carry the same sums because they
        // have just this one line.
        for (const char* kind : {"X", "L"})
            exec("insert into wq_loadmemo (store_no,order_no,seq_no,book_id,isbn,book_name,publish,price,"
                 "discount,book_num,money_m,money_s,lib_no,tempnumber,client_id,ctype,sts) values(:s,:o,1,1,"
                 "'9787100000011',:n,'商务社',20,0.8,3,60,48,2,1,6,:k,'0')",
                 {{"o", QLatin1String(kind) + QStringLiteral("0001")},
                  {"k", QLatin1String(kind)},
                  {"n", kBookName}});
        // Y0001 and S0001 belong to customer 5 and have the same amounts as X0001 and L0001, but
        // live in wq_sell and wq_sellmemo. Y0001 is printed as an order, while S0001 is what the
        // log and voucher rows refer to.
        for (const char* kind : {"Y", "S"})
            exec("insert into wq_sell (store_no,order_no,client_id,ctype,money_m,money_s,book_sum,operator,"
                 "sts) values(:s,:o,5,:k,60,48,3,'王五','0')",
                 {{"o", QLatin1String(kind) + QStringLiteral("0001")}, {"k", QLatin1String(kind)}});
        for (const char* kind : {"Y", "S"})
            exec("insert into wq_sellmemo (store_no,order_no,seq_no,book_id,isbn,book_name,publish,price,"
                 "discount,book_num,money_m,money_s,lib_no,client_id,ctype,sts) values(:s,:o,1,1,"
                 "'9787100000011',:n,'商务社',20,0.8,3,60,48,1,5,:k,'0')",
                 {{"o", QLatin1String(kind) + QStringLiteral("0001")},
                  {"k", QLatin1String(kind)},
                  {"n", kBookName}});
        // The class fields repeat the name and id of customer 5, so the temporary order fits the
        // partner created above.
        exec("insert into jx_classorder (store_no,order_no,seq_no,department,class_name,class_id,book_id,"
             "book_name,isbn,publish,price,book_num,discount,sts) values(:s,'T1',1,'文学院','新华书店',5,1,"
             ":n,'9787100000011','商务社',20,3,0.8,'0')",
             {{"n", kBookName}});
        exec("insert into wq_log (op_type,order_no,op_name,op_date) values ('新增批销单','S0001','王五',"
             "current_timestamp)");
        // Committed here so that the datasets opened later in the test find the rows.
        tx.commit();
    }

    // Takes text and parameters as one value, so a statement can't be opened with the parameters
    // of another. The dataset is closed before its statement is replaced and opened last.
    static void OpenSql(db::Dataset& ds, const core::SqlCondition& sql) {
        ds.close();
        ds.setSql(sql.text);
        ds.setParams(sql.params);
        ds.open();
    }

    // Lists the windows in the order in which the test runs them. What one entry inserts stays in
    // the database for the entries after it, so a new entry must not clash with their keys, such
    // as F0001, G0001 or rec_no 7 in the paylist table.
    std::vector<Caller> Callers() {
        // The functions run after this method has returned, so they capture copies of the store
        // number and the other locals, not references.
        const QString store = store_;
        // Works for purchase and sales lines alike, since both statement builders take a condition
        // and return the text. The condition uses the alias a, so the builder's statement has to
        // give that alias to the table with store_no and order_no.
        auto lines = [store](QString (*sqlOf)(const QString&), const QString& orderNo) {
            return [store, sqlOf, orderNo](db::Dataset& ds) {
                OpenSql(ds, {sqlOf(QStringLiteral("and a.store_no=:store_no and a.order_no=:order_no")),
                             {{QStringLiteral("store_no"), store}, {QStringLiteral("order_no"), orderNo}}});
            };
        };
        // The source kind picks which orders are summed up. The fixture has orders of the kinds Y
        // and X but none of kind D, which is why the D entry below expects no value.
        auto summary = [](const QString& kind) {
            return [kind](db::Dataset& ds) {
                orders::OrderConvertFilter f;
                f.sourceKind = kind;
                OpenSql(ds, orders::BuildOrderConvertStatements(f).summary);
            };
        };
        // The fields stand in the order of Caller, and three empty ones after the function mean
        // that no order is named. X and Y both print as IN with the layout PRN_ORDER although
        // their lines come from different statements, so that layout may only use columns which
        // both return.
        return {
            {"purchase order X", "IN", "PRN_ORDER", lines(&orders::PurchaseLinesSql, "X0001"), "wq_loading",
             "X0001", "X", kBookName},
            {"transfer L", "CHGLIB", "PRN_CHGLIB", lines(&orders::PurchaseLinesSql, "L0001"), "wq_loading",
             "L0001", "L", kBookName},
            {"customer order Y", "IN", "PRN_ORDER", lines(&orders::SellLinesSql, "Y0001"), "wq_sell", "Y0001",
             "Y", kBookName},
            {"book search",
             "BOOKINFO",
             "PRN_BOOKINFO",
             [](db::Dataset& ds) {
                 // The criteria stay at their defaults, and the search still has to return the
                 // fixture's book, because the expected value makes the test ask for a row.
                 OpenSql(ds, masterdata::BuildBooksFindSql(masterdata::BookFindCriteria{}));
             },
             {},
             {},
             {},
             kBookName},
            {"stock query",
             "LIBUP",
             "PRN_LIBUP",
             [store](db::Dataset& ds) {
                 // The fixture has no stock rows, so one is made here. With "matching" the
                 // statement updates a row for the same store, book and warehouse or inserts it,
                 // and so works in either case.
                 core::MainDb().execSql(
                     "update or insert into wq_libup (store_no,book_id,lib_no,lib,lib_position)"
                     " values (:s,1,1,4,'A-1') matching (store_no,book_id,lib_no)",
                     {{QStringLiteral("s"), store}});
                 stock::LibQueryCriteria c;
                 OpenSql(ds, stock::BuildLibQuerySql(c).List);
             },
             {},
             {},
             {},
             kBookName},
            {"stock-taking statistics",
             "PRN_LIBUPSUM",
             "PRN_LIBUPSUM",
             [store](db::Dataset& ds) {
                 // The statistics read stock-taking records, of which the fixture has none. This
                 // one gets the current time so that it falls into the period set below.
                 core::MainDb().execSql(
                     "insert into wq_libup_history (store_no,book_id,lib_no,lib,lib_low,sts,"
                     "sts_time) values (:s,1,1,3,-1,'9',current_timestamp)",
                     {{QStringLiteral("s"), store}});
                 stock::LibQueryCriteria c;
                 c.Records = true;
                 c.CheckSum = true;
                 // A day on both sides keeps the record inside the period even if the clocks of
                 // database and test differ a little.
                 c.PeriodFrom = QDateTime::currentDateTime().addDays(-1);
                 c.PeriodTo = QDateTime::currentDateTime().addDays(1);
                 OpenSql(ds, stock::BuildLibQuerySql(c).List);
             },
             {},
             {},
             {},
             kBookName},
            {"book analysis",
             "ALY_BOOKNUM",
             "ALY_BOOKNUM",
             [store](db::Dataset& ds) {
                 stock::AnalysisCriteria c;
                 c.kind = stock::AnalysisKinds::Sale;
                 c.storeNo = store;
                 OpenSql(ds, stock::BuildAnalysisSql(c).list);
             },
             {},
             {},
             {},
             kBookName},
            {"category statistics",
             "ALY_CLASSTOT",
             "ALY_CLASSTOT",
             [store](db::Dataset& ds) {
                 stock::ClassTotalsCriteria c;
                 // The grouping is looked up by name in the program's own list. Grouped by
                 // publisher, the rows show 商务社 and no single book, hence the expected value of
                 // this entry.
                 for (const stock::Grouping& g : stock::ClassGroupings({}, {}))
                     if (g.name == u"出版社")
                         c.grouping = g;
                 c.storeNo = store;
                 OpenSql(ds, stock::BuildClassTotalsSql(c)->grouped);
             },
             {},
             {},
             {},
             QStringLiteral("商务社")},
            {"partner query",
             "CLIENT",
             "PRN_CLIENT",
             [](db::Dataset& ds) {
                 // Kind 1 has to bring back customer 5, the one partner with the expected address.
                 masterdata::PartnerCriteria c;
                 c.kind = 1;
                 OpenSql(ds, masterdata::BuildPartnerQuery(c).sql);
             },
             {},
             {},
             {},
             QStringLiteral("北京路1号")},
            {"envelope address list",
             "PRN_ENVCLIST",
             "PRN_ENVCLIST",
             [](db::Dataset& ds) {
                 // The envelope window hands the partner query's own list.
                 masterdata::PartnerCriteria c;
                 // Same rows as in the partner query, but another layout: the labels flag at the
                 // end of this entry makes the test demand that the captions are absent.
                 c.kind = 1;
                 OpenSql(ds, masterdata::BuildPartnerQuery(c).sql);
             },
             {},
             {},
             {},
             QStringLiteral("北京路1号"),
             true},
            {"partner analysis",
             "ORDERCLIENTLIST",
             "ORDERCLIENTLIST",
             [store](db::Dataset& ds) {
                 masterdata::AnalysisCriteria c;
                 c.storeNo = store;
                 OpenSql(ds, masterdata::BuildAnalysisSql(c));
             },
             {},
             {},
             {},
             QStringLiteral("新华书店")},
            {"trading history",
             "PRN_BMEMOHIST",
             "PRN_BMEMOHIST",
             [store](db::Dataset& ds) {
                 stock::HistoryCriteria c;
                 c.kind = stock::kKindReport;
                 c.storeNo = store;
                 OpenSql(ds, stock::BuildHistorySql(c).list);
             },
             {},
             {},
             {},
             kBookName},
            {"distribution list",
             "PRN_BMEMODIST",
             "PRN_BMEMODIST",
             [store](db::Dataset& ds) {
                 // The window appends the allotted lines to its empty statement.
                 OpenSql(ds, {orders::DistAllottedLinesSql(), {}});
                 // The statement must be open before a row is appended, since its result supplies
                 // the fields that setValue names. The values repeat the fixture's order line, and
                 // post completes the row.
                 ds.append();
                 ds.setValue(QStringLiteral("client_name"), QStringLiteral("新华书店"));
                 ds.setValue(QStringLiteral("store_no"), store);
                 ds.setValue(QStringLiteral("isbn"), QStringLiteral("9787100000011"));
                 ds.setValue(QStringLiteral("book_name"), kBookName);
                 ds.setValue(QStringLiteral("publish"), QStringLiteral("商务社"));
                 ds.setValue(QStringLiteral("price"), 20);
                 ds.setValue(QStringLiteral("book_num"), 3);
                 ds.setValue(QStringLiteral("discount"), 0.8);
                 ds.setValue(QStringLiteral("lib_no"), 1);
                 ds.post();
             },
             {},
             {},
             {},
             kBookName},
            {"conversion summary of Y",
             "PRN_COVMEMOLIST",
             "PRN_COVMEMOLIST",
             summary("Y"),
             {},
             {},
             {},
             kBookName},
            {"conversion summary of X",
             "PRN_COVMEMOLIST",
             "PRN_COVMEMOLIST",
             summary("X"),
             {},
             {},
             {},
             kBookName},
            {"conversion summary of D", "PRN_COVMEMOLIST", "PRN_COVMEMOLIST", summary("D"), {}, {}, {}, {}},
            {"operation log",
             "PRN_LOG",
             "PRN_LOG",
             [](db::Dataset& ds) {
                 OpenSql(ds, {QStringLiteral("select * from wq_log order by op_date"), {}});
             },
             {},
             {},
             {},
             QStringLiteral("S0001")},
            {"voucher lines",
             "MONEY",
             "PRN_MONEY",
             [](db::Dataset& ds) {
                 OpenSql(ds, {accounts::VoucherLinesSql(), {}});
                 // Again a row made by hand on an opened statement. It is a settled line for
                 // S0001: 48 due and 48 paid leave 0 in money_no.
                 ds.append();
                 ds.setValue(QStringLiteral("seq_no"), 1);
                 ds.setValue(QStringLiteral("sub_order_no"), QStringLiteral("S0001"));
                 ds.setValue(QStringLiteral("order_date"), QDateTime(QDate(2026, 1, 2), QTime(9, 0)));
                 ds.setValue(QStringLiteral("money_m"), 60);
                 ds.setValue(QStringLiteral("money_sum"), 48);
                 ds.setValue(QStringLiteral("money_pay"), 48);
                 ds.setValue(QStringLiteral("money_no"), 0);
                 ds.post();
             },
             {},
             {},
             {},
             QStringLiteral("S0001")},
            {"prepayment list",
             "PRN_PAYOTHER",
             "PRN_PAYOTHER",
             [store](db::Dataset& ds) {
                 // The ctype C in this row and the kind C in the criteria have to agree, or the
                 // list comes back empty. The page shows the name of customer 5, which the query
                 // has to find through client_id.
                 core::MainDb().execSql(
                     QStringLiteral(
                         "insert into jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,"
                         "remark,operator,trans_flag) values(:s,1,5,4,'C',88,current_timestamp,'预存',"
                         "'王五','0')"),
                     {{QStringLiteral("s"), store}});
                 accounts::PayOtherCriteria c;
                 c.kind = QStringLiteral("C");
                 OpenSql(ds, accounts::BuildPayOtherQuery(c).sql);
             },
             {},
             {},
             {},
             QStringLiteral("新华书店")},
            {"opening orders",
             "PRN_FSTORDER",
             "PRN_FSTORDER",
             [store](db::Dataset& ds) {
                 // An opening order is a wq_sell row of type F, a type the fixture does not
                 // create. The criteria below ask for the same type and store.
                 core::MainDb().execSql(
                     QStringLiteral(
                         "insert into wq_sell(store_no,order_no,client_id,ctype,money_m,money_s,money_no,"
                         "order_date,mode_id) values(:s,'F0001',5,'F',90,90,90,current_timestamp,1)"),
                     {{QStringLiteral("s"), store}});
                 accounts::OpeningListCriteria c;
                 c.ctype = QStringLiteral("F");
                 c.storeNo = store;
                 OpenSql(ds, accounts::OpeningOrderListSql(c));
             },
             {},
             {},
             {},
             QStringLiteral("F0001")},
            {"receivables",
             "PRN_CLIENTFUND",
             "PRN_CLIENTFUND",
             [store](db::Dataset& ds) {
                 // The fixture leaves money_no of S0001 unset. Setting it to 48, the order's full
                 // money_s, gives customer 5 an open amount to list.
                 core::MainDb().execSql(
                     QStringLiteral("update wq_sell set money_no=48 where order_no='S0001'"));
                 accounts::ReceivablesCriteria c;
                 c.storeNo = store;
                 // This one fills the dataset itself instead of returning a statement, so OpenSql
                 // is not used.
                 accounts::RunReceivables(c, ds);
             },
             {},
             {},
             {},
             QStringLiteral("新华书店")},
            {"reconciliation statement",
             "PRN_ACCOUNTLIST",
             "PRN_ACCOUNTLIST",
             [store](db::Dataset& ds) {
                 // The expected value 批销单 is the cctype text of this row. Record number 7 and
                 // client 5 return as parameters below and must stay the same in both places.
                 core::MainDb().execSql(
                     QStringLiteral(
                         "insert into jx_paylisttemp(rec_no,store_no,client_id,order_no,ctype,cctype,"
                         "order_date,pay_id,money_m,money_s,money_no,sts_time,remark) values(7,:s,5,"
                         "'S0001','S','批销单',current_timestamp,1,60,48,48,current_timestamp,'')"),
                     {{QStringLiteral("s"), store}});
                 OpenSql(ds, {accounts::StatementListSql(QStringLiteral("order_date")),
                              {{QStringLiteral("store_no"), store},
                               {QStringLiteral("client_id"), 5},
                               {QStringLiteral("rec_no"), 7}}});
             },
             {},
             {},
             {},
             QStringLiteral("批销单")},
            {"order query list",
             "PRN_ORDERLIST",
             "PRN_ORDERLIST",
             [store](db::Dataset& ds) {
                 stock::OrderFindCriteria c;
                 c.kind = 5;
                 c.storeNo = store;
                 // Both date limits are switched off because the fixture's orders are inserted
                 // without an order_date, which a period could exclude.
                 c.fromTicked = c.toTicked = false;
                 OpenSql(ds, stock::BuildOrderFindSql(c).list);
             },
             {},
             {},
             {},
             QStringLiteral("S0001")},
            {"voucher query list",
             "PRN_MONEYLIST",
             "PRN_MONEYLIST",
             [store](db::Dataset& ds) {
                 // Kind 4 lists vouchers, which come from wq_pay, so a voucher G0001 is added
                 // first: 48 in total, 48 paid, 0 left.
                 core::MainDb().execSql(
                     QStringLiteral(
                         "insert into wq_pay(store_no,order_no,client_id,order_date,ctype,money_sum,"
                         "money_pay,money_no,operator,sts_time) values(:s,'G0001',5,current_timestamp,"
                         "'G',48,48,0,'王五',current_timestamp)"),
                     {{QStringLiteral("s"), store}});
                 stock::OrderFindCriteria c;
                 c.kind = 4;
                 c.storeNo = store;
                 c.fromTicked = c.toTicked = false;
                 OpenSql(ds, stock::BuildOrderFindSql(c).list);
             },
             {},
             {},
             {},
             QStringLiteral("G0001")},
            {"voucher lines of the order query",
             "MONEY",
             "PRN_MONEY",
             [store](db::Dataset& ds) {
                 // Only a line is inserted for G0002, without a head in wq_pay, as the lines
                 // statement finds it by store and order number. Its rows print with the same
                 // layout as the voucher lines above, so the columns of that layout have to exist
                 // in both results.
                 core::MainDb().execSql(
                     QStringLiteral("insert into wq_paymemo(store_no,order_no,seq_no,sub_order_no,money_sum,"
                                    "money_pay,money_no,ctype) values(:s,'G0002',1,'S0001',48,48,0,'S')"),
                     {{QStringLiteral("s"), store}});
                 stock::OrderFindCriteria c;
                 c.kind = 4;
                 OpenSql(ds, {stock::BuildOrderFindSql(c).lines,
                              {{QStringLiteral("pr_store_no"), store},
                               {QStringLiteral("pr_order"), QStringLiteral("G0002")}}});
             },
             {},
             {},
             {},
             QStringLiteral("S0001")},
            {"settlement",
             "PRN_TOTCLASSSALE",
             "PRN_TOTCLASSSALE",
             [store](db::Dataset& ds) {
                 accounts::SettlementCriteria c;
                 // A span of a hundred years takes in whatever the fixture and the earlier entries
                 // have dated.
                 c.from = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
                 c.to = QDateTime(QDate(2100, 1, 1), QTime(0, 0));
                 c.storeNo = c.rentStoreNo = store;
                 // The settlement is computed in code and then turned into rows. The expected text
                 // is a label that the settlement itself supplies; it occurs nowhere in the
                 // fixture.
                 accounts::SettlementToDataset(accounts::Settlement(c).Run(), ds);
             },
             {},
             {},
             {},
             QStringLiteral("销售收取现金")},
            {"gross-profit details",
             "PRN_MONEYPFDTL",
             "PRN_MONEYPFDTL",
             [store](db::Dataset& ds) {
                 // For the three gross-profit lists no value is expected, so an empty result
                 // passes as long as it has the layout's columns.
                 accounts::MoneyPfCriteria c;
                 c.queryStore = store;
                 OpenSql(ds, accounts::MoneyPfDetailSql(c));
             },
             {},
             {},
             {},
             {}},
            {"gross profit per supplier",
             "PRN_MONEYPFALLPROVIDER",
             "PRN_MONEYPFALLPROVIDER",
             [store](db::Dataset& ds) {
                 accounts::MoneyPfCriteria c;
                 c.queryStore = store;
                 OpenSql(ds, accounts::MoneyPfPurchaseSql(c, false));
             },
             {},
             {},
             {},
             {}},
            {"gross profit per client",
             "PRN_MONEYPFALLCLIENT",
             "PRN_MONEYPFALLCLIENT",
             [store](db::Dataset& ds) {
                 accounts::MoneyPfCriteria c;
                 c.queryStore = store;
                 OpenSql(ds, accounts::MoneyPfClientSql(c));
             },
             {},
             {},
             {},
             {}},
            {"temporary orders",
             "CLASSORDER",
             "CLASSORDER",
             [](db::Dataset& ds) {
                 // The row comes from temporary order T1 of the fixture, found here without a
                 // filter.
                 OpenSql(ds, orders::ClassOrderQuery(orders::ClassOrderFilter{}, QString()));
             },
             {},
             {},
             {},
             kBookName},
        };
    }

    // Reads the stored layout from the database and returns its visible items by value, so they
    // remain usable after the local dataset is gone.
    std::vector<PrnItem> Layout(const QString& name) {
        db::Dataset items;
        OpenLayout(items, name);
        return VisibleItems(items);
    }

    // Returns the names of the layout columns that the rows lack, joined by commas, and an empty
    // string when none is missing. Comparing that string with "" makes a failed test print the
    // names. Blanks around a stored name are trimmed before the lookup.
    static std::string MissingFields(const std::vector<PrnItem>& layout, const db::Dataset& rows) {
        QStringList missing;
        for (const PrnItem& item : layout)
            if (rows.fieldIndex(item.field_name.trimmed()) < 0)
                missing << item.field_name.trimmed();
        return missing.join(QLatin1Char(',')).toStdString();
    }

    QString store_;
};

TEST_F(DefaultLayoutsTest, EveryCallerFindsItsColumnsAndThePageShowsTheirCaptions) {
    // One test runs through the whole list. A failed EXPECT lets it go on to the next window,
    // while a failed ASSERT ends it there; the trace tells which window it was.
    for (const Caller& c : Callers()) {
        SCOPED_TRACE(c.what);
        // Some print types have a layout of another name, such as IN with PRN_ORDER, and others
        // use their own name, such as PRN_LOG.
        ASSERT_EQ(LayoutNameOf(c.printType), c.layout);
        const std::vector<PrnItem> layout = Layout(c.layout);
        ASSERT_GE(layout.size(), 4u) << "the new installation has no layout " << c.layout.toStdString();
        // Columns stand 1 mm apart; the page is A4 between the print window's default margins.
        int width = -1;
        // Adding 1 per column counts one gap too many, which the start at -1 takes back: columns
        // of 20, 30 and 40 mm give -1 + 21 + 31 + 41 = 92, the 90 mm of columns plus two gaps.
        for (const PrnItem& item : layout)
            width += item.item_len + 1;
        const PrintSettings defaults;
        // The margins are stored as text. Margins of 10 and 10, for example, would leave 190 mm
        // for the columns.
        EXPECT_LE(width, 210 - defaults.LeftWidth.toInt() - defaults.RightWidth.toInt())
            << "the last column runs past the rules";

        db::Dataset rows;
        c.open(rows);
        EXPECT_EQ(MissingFields(layout, rows), "");
        // Without a row the search for the value in the page would fail with a less telling
        // message, so the row count is checked first.
        if (!c.shownValue.isEmpty()) {
            ASSERT_GT(rows.recordCount(), 0);
        }

        // The QPointer turns null if the window is destroyed on its own, and the delete at the end
        // of the loop then does nothing.
        QPointer<TFM_PrintOrder> prn = new TFM_PrintOrder(c.printType);
        // The window gets the address of the local dataset, so it has to be deleted before this
        // pass of the loop ends.
        prn->TQ_Print = &rows;
        prn->edtHeaderFont->setText(QStringLiteral("列表"));
        prn->Is_Items = {QStringLiteral("打印日期:2026-12-14 10:00:00")};
        // The "0" goes with the rows handed over above; the next test passes "1" and lets the
        // window read the lines itself.
        if (!c.orderTable.isEmpty())
            prn->SetOrderInfo(c.orderTable, store_, c.orderNo, c.kind, QStringLiteral("0"),
                              QStringLiteral("王五"), QString(), QString());
        // Entries with the same layout write to the same file, which works because the text is
        // read back before the next entry prints.
        const QString pdf = tempPath(QStringLiteral("%1.pdf").arg(c.layout));
        ASSERT_TRUE(prn->PrintToPdf(pdf));
        // The CJK font draws 户 and 戶 with one glyph, which the text extraction reads as 戶.
        const QString text = test::PdfPages(pdf).join(QLatin1Char('\n')).replace(u'戶', u'户');
        // For ordinary lists the caption must be on the page, for address labels it must not, and
        // one comparison with !labels covers both.
        for (const PrnItem& item : layout)
            EXPECT_EQ(text.contains(item.item_name.trimmed()), !c.labels)
                << item.item_name.toStdString() << " (caption) in\n"
                << text.toStdString();
        if (!c.shownValue.isEmpty()) {
            EXPECT_TRUE(text.contains(c.shownValue)) << text.toStdString();
        }
        delete prn.data();
    }
}

// Orders printed as "分类打印" hand no rows: the print window reads the order's lines itself, and
// the layout must name its columns too.
TEST_F(DefaultLayoutsTest, OrderLayoutsNameColumnsOfThePrintWindowsOwnLineQuery) {
    struct Order {
        QString printType, table, orderNo, kind;
    } const orders[] = {{"IN", "wq_loading", "X0001", "X"},
                        {"CHGLIB", "wq_loading", "L0001", "L"},
                        {"IN", "wq_sell", "Y0001", "Y"}};
    for (const Order& o : orders) {
        SCOPED_TRACE(o.orderNo.toStdString());
        QPointer<TFM_PrintOrder> prn = new TFM_PrintOrder(o.printType);
        prn->SetOrderInfo(o.table, store_, o.orderNo, o.kind, QStringLiteral("1"), QStringLiteral("王五"),
                          QString(), QString());
        // Sets TQ_Print to the window's own line query, so the pointer is checked before it is
        // used.
        prn->LoadOrderLines();
        ASSERT_TRUE(prn->TQ_Print);
        // Each of the three orders has exactly one line in the fixture; a different count would
        // mean that the query mixes orders or misses the line.
        ASSERT_EQ(prn->TQ_Print->recordCount(), 1);
        const std::vector<PrnItem> layout = Layout(LayoutNameOf(o.printType));
        ASSERT_FALSE(layout.empty());
        EXPECT_EQ(MissingFields(layout, *prn->TQ_Print), "");

        const QString pdf = tempPath(o.orderNo + QStringLiteral(".pdf"));
        ASSERT_TRUE(prn->PrintToPdf(pdf));
        const QString text = test::PdfPages(pdf).join(QLatin1Char('\n'));
        EXPECT_TRUE(text.contains(kBookName)) << text.toStdString();
        // The first caption stands for the header row here, since the columns as such are compared
        // above.
        EXPECT_TRUE(text.contains(layout.front().item_name.trimmed())) << text.toStdString();
        delete prn.data();
    }
}

// The stock list and the stock-taking lists print a seven-character publisher whole in the
// standard body font.
TEST_F(DefaultLayoutsTest, StockListsHoldAWholePublisherName) {
    // Measured in the body font of default settings, so a change of that default is checked
    // against the stored widths too. At 10 point, for example, a full-width character takes about
    // 3.5 mm, and the seven need nearly 25 mm.
    const double needed =
        TextWidthMm(QStringLiteral("人民文学出版社"), PrintFont(PrintSettings{}.BodyFont), 600);
    for (const char* layout : {"PRN_LIBUP", "PRN_LIBUPSUM"}) {
        // Column widths are kept in mm in wq_prn_dict, so the value can be compared directly with
        // the result of TextWidthMm.
        const double width =
            WQdb()
                .scalar(
                    QStringLiteral("select item_len from wq_prn_dict where name=:n and field_name='publish'"),
                    {{"n", QLatin1String(layout)}})
                .toDouble();
        EXPECT_GE(width, needed) << layout;
    }
}

} // namespace
