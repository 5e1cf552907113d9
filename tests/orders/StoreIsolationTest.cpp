// The purchase window's saves and conversions on the own store leave a second store that
// mirrors the own store's rows exactly as it was, and show and save the own store's order as
// they do alone.
#include "orders/BookInForm.h"
#include "orders/BookSellForm.h"
#include "orders/FM_ClassOrder.h"
#include "orders/FM_DisbtBook.h"
#include "orders/Fm_OrderConvert.h"
#include "orders/Fm_UptOrderDiscount.h"
#include "orders/OrderConvertQuery.h"

#include "core/BookLookup.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "orders/SellLinesModel.h"
#include "printing/FM_PrintOrder.h"
#include "support/ModalDriver.h"
#include "support/StoreIsolation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

using namespace orders;

namespace {

class PurchaseIsolation : public test::StoreIsolation<test::DbTest> {
public:
    using DbTest::prompts;
    using DbTest::WQdb;

    QString own() const { return core::G().Gs_StoreNo; }
    // Two books, a second warehouse and a supplier.
    void seed() {
        core::G().Gs_Operator = QStringLiteral("管理员");
        core::G().Gs_OperatorId = QStringLiteral("01");
        core::G().Gi_LibCnt = 2;
        WQdb().execSql("insert into wq_lib_info(id,lib_name,store_no,remark) values(2,'二号仓',:s,'')",
                       {{"s", own()}});
        for (auto [id, isbn, name, price] :
             {std::tuple{101, "9787000000001", "红楼梦", 50.0}, {102, "9787000000002", "水浒传", 40.0}})
            WQdb().execSql(
                "insert into wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,publish,price,in_price,"
                "discount,in_discount,busi_class,self_class,pack,cover) values(:s,:id,:isbn,'',:n,'',"
                "'人民',:p,:ip,1,0.6,'图书','',10,0)",
                {{"s", own()},
                 {"id", id},
                 {"isbn", QLatin1String(isbn)},
                 {"n", QString::fromUtf8(name)},
                 {"p", price},
                 {"ip", price * 0.6}});
        WQdb().execSql("insert into wq_client(store_no,id,ctype,name,name_jp,ibdiscount,tot_money,sts) "
                       "values(:s,7,'P','新华书店','',0.6,0,'0')",
                       {{"s", own()}});
    }
    // An order of the kind by the window: 10 of book 101 and 4 of book 102 (a transfer from
    // warehouse 2 into 1).
    void saveOrder(const QString& kind) {
        auto f = std::make_unique<TBookInForm>(kind);
        if (kind != u"L") {
            f->CT_Client_ID->setText("7");
            f->CT_Client_IDEnter();
        }
        f->CT_Mode->setCurrentIndex(f->CT_Mode->findText(QStringLiteral("挂帐")));
        for (auto [code, num] : {std::pair{"9787000000001", 10}, {"9787000000002", 4}}) {
            f->CT_ISBN->setText(QLatin1String(code));
            f->CT_ISBNKeyPress();
            setCell(*f, "book_num", num);
            if (kind == u"L")
                setCell(*f, "tempnumber", 2);
        }
        prompts->answer(ui::Answer::Yes); // 确认保存吗？ (the standard print type asks nothing more)
        f->SaveBtnClick();
    }
    static void setCell(TBookInForm& f, const QString& field, const QVariant& value) {
        auto* m = f.LinesModel();
        EXPECT_TRUE(m->setData(m->index(f.TQ_BookInInfo.currentRow(), m->columnOfField(field)), value));
    }
    QString lastOrder(const QString& kind) {
        return WQdb()
            .scalar("select max(order_no) from wq_loading where store_no=:s and ctype=:k",
                    {{"s", own()}, {"k", kind}})
            .toString()
            .trimmed();
    }
    void seedOrder(const QString& kind) {
        seed();
        saveOrder(kind);
    }
    // A customer's return C1 of book 101 (marked converted until the case opens it again) and
    // two customer orders of both books.
    void seedSalesSide() {
        seed();
        WQdb().execSql("insert into wq_client(store_no,id,ctype,name,name_jp,ibdiscount,tot_money,sts) "
                       "values(:s,31,'C','甲单位','',1,0,'0')",
                       {{"s", own()}});
        int seq = 0;
        for (auto [no, kind, book, num] :
             {std::tuple{"C1", "C", 101, 3}, {"Y1", "Y", 101, 4}, {"Y2", "Y", 102, 2}}) {
            WQdb().execSql("insert into wq_sell(store_no,order_no,client_id,ctype,sts,order_date,sts_time) "
                           "values(:s,:o,31,:k,:sts,:d,:d)",
                           {{"s", own()},
                            {"o", QLatin1String(no)},
                            {"k", QLatin1String(kind)},
                            {"sts", kind == std::string_view("C") ? "2" : "0"},
                            {"d", when()}});
            WQdb().execSql(
                "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,isbn,book_name,publish,price,"
                "discount,book_num,money_m,money_s,lib_no,client_id,ctype,sts,sts_time) values(:s,:o,:q,"
                ":b,'9787','书','人民',50,0.7,:n,:n*50,:n*35,1,31,:k,'0',:d)",
                {{"s", own()},
                 {"o", QLatin1String(no)},
                 {"q", ++seq},
                 {"b", book},
                 {"n", num},
                 {"k", QLatin1String(kind)},
                 {"d", when()}});
        }
    }
    static QDateTime when() { return QDateTime(QDate(2026, 1, 5), QTime(9, 0)); }
    // Reopens the saved order of the kind, changes the first line's quantity and saves it.
    void changeOrder(const QString& kind) {
        auto f = std::make_unique<TBookInForm>(kind);
        f->OpenSavedOrder(lastOrder(kind), "update");
        f->TQ_BookInInfo.first();
        setCell(*f, "book_num", 6);
        prompts->answer(ui::Answer::Yes); // 确认保存吗？ (the standard print type asks nothing more)
        f->SaveBtnClick();
    }

    // The sales side: stock of both books in warehouse 1, a stock-in of book 101 that sales are
    // costed against, and customer 31.
    void seedSaleSide() {
        seed();
        core::G().PROFIT_CAL = QStringLiteral("1");
        for (int book : {101, 102})
            WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) "
                           "values(:s,:b,1,100,'A-1')",
                           {{"s", own()}, {"b", book}});
        WQdb().execSql(
            "insert into wq_loadmemo(store_no,order_no,seq_no,book_id,book_name,ctype,book_num,sell_num,"
            "pay_num,price,discount,sts_time,client_id,lib_no,exch_rate) values(:s,'IN1',1,101,'红楼梦','I',"
            "50,0,0,50,0.5,:d,7,1,0)",
            {{"s", own()}, {"d", when()}});
        WQdb().execSql("insert into wq_client(store_no,id,ctype,name,name_jp,ibdiscount,tot_money,sts) "
                       "values(:s,31,'C','甲单位','',1,0,'0')",
                       {{"s", own()}});
    }
    // A line of the book as the book lookup hands it over (warehouse 1).
    void addSaleLine(TBookSellForm& f, int book, int quantity) {
        db::Dataset row;
        row.setSql(
            "select b.*, w.lib_no, w.lib_position, w.lib from wq_bookinfo b left join wq_libup w on "
            "w.store_no=b.store_no and w.book_id=b.id and w.lib_no=1 where b.store_no=:s and b.id=:id");
        row.setParam("s", own());
        row.setParam("id", book);
        row.open();
        f.AddMemo(row, quantity, 0, {}, {});
    }
    void saveSale(TBookSellForm& f) {
        prompts->answer(ui::Answer::Yes); // 确认保存吗？
        prompts->answer(ui::Answer::Ok);  // 成功保存记录
        f.SaveBtnClick();
    }
    // A new sale to customer 31 on account: 3 of book 101 and 4 of book 102.
    void newSale() {
        auto f = std::make_unique<TBookSellForm>(QStringLiteral("S"));
        f->CT_Client_ID->setText("31");
        f->CT_Client_IDEnter();
        f->CT_Mode->setCurrentIndex(f->CT_Mode->findText(QStringLiteral("挂帐")));
        addSaleLine(*f, 101, 3);
        addSaleLine(*f, 102, 4);
        saveSale(*f);
    }
    QString lastSale() {
        return WQdb()
            .scalar("select max(order_no) from wq_sell where store_no=:s and ctype='S'", {{"s", own()}})
            .toString()
            .trimmed();
    }
    void seedSale() {
        seedSaleSide();
        newSale();
    }

    // Distribution: customers 11 and 12 with customer orders of book 101 (3 and 2 copies, their
    // salesmen 张三 and 李四), a purchase order of 10 copies and stock to hand out.
    void seedDistribution() {
        seed();
        // The copies are checked against the stock: the own store's is raised to 20 once the other
        // store has copied the 4 it had.
        core::G().ORDERQRYNEGLIB = QStringLiteral("1");
        WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) "
                       "values(:s,101,1,4,'A-1')",
                       {{"s", own()}});
        WQdb().execSql(
            "insert into wq_client(store_no,id,ctype,name,name_jp,ibdiscount,tot_money,sts,member_no,"
            "cclass) values(:s,14,'C','东城分店','',1,0,'0','B1','分店')",
            {{"s", own()}});
        for (auto [id, name, no, qty, salesman] :
             {std::tuple{11, "甲书店", "Y1", 3, "张三"}, {12, "乙学校", "Y2", 2, "李四"}}) {
            WQdb().execSql("insert into wq_client(store_no,id,ctype,name,name_jp,ibdiscount,tot_money,sts) "
                           "values(:s,:id,'C',:n,'',1,0,'0')",
                           {{"s", own()}, {"id", id}, {"n", QString::fromUtf8(name)}});
            WQdb().execSql("insert into wq_sell(store_no,order_no,client_id,ctype,sts,salesman,order_date,"
                           "sts_time) values(:s,:o,:c,'Y','0',:m,:d,:d)",
                           {{"s", own()},
                            {"o", QLatin1String(no)},
                            {"c", id},
                            {"m", QString::fromUtf8(salesman)},
                            {"d", when()}});
            WQdb().execSql(
                "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,isbn,book_name,publish,price,"
                "book_num,discount,client_id,ctype,sts,sts_time) values(:s,:o,1,101,'9787000000001','红楼梦',"
                "'人民',50,:q,0.9,:c,'Y','0',:d)",
                {{"s", own()}, {"o", QLatin1String(no)}, {"q", qty}, {"c", id}, {"d", when()}});
        }
        WQdb().execSql("insert into wq_loading(store_no,order_no,client_id,ctype,sts,order_date,sts_time) "
                       "values(:s,'X1',7,'X','0',:d,:d)",
                       {{"s", own()}, {"d", when()}});
        WQdb().execSql(
            "insert into wq_loadmemo(store_no,order_no,seq_no,book_id,isbn,book_name,publish,price,"
            "book_num,discount,client_id,ctype,sts,sts_time) values(:s,'X1',1,101,'9787000000001',"
            "'红楼梦','人民',50,10,0.6,7,'X','0',:d)",
            {{"s", own()}, {"d", when()}});
    }

    // The sources a conversion settles: the customer orders of seedSalesSide, a distribution D1
    // to customer 31 (3 of book 101, 1 of book 102) and stock of both books.
    void seedConversionSources() {
        seedSalesSide();
        for (int book : {101, 102})
            WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) "
                           "values(:s,:b,1,100,'A-1')",
                           {{"s", own()}, {"b", book}});
        WQdb().execSql("insert into wq_sell(store_no,order_no,client_id,ctype,sts,order_date,sts_time) "
                       "values(:s,'D1',31,'D','0',:d,:d)",
                       {{"s", own()}, {"d", when()}});
        for (auto [seq, book, num] : {std::tuple{1, 101, 3}, {2, 102, 1}})
            WQdb().execSql(
                "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,isbn,book_name,publish,price,"
                "discount,book_num,money_m,money_s,lib_no,client_id,ctype,sts,sts_time) values(:s,'D1',:q,"
                ":b,'9787','书','人民',50,0.7,:n,:n*50,:n*35,1,31,'D','0',:d)",
                {{"s", own()}, {"q", seq}, {"b", book}, {"n", num}, {"d", when()}});
    }
    // Every open order of the kind (收订 or 分发; of customer 31 when `customer`) summarised and
    // converted whole into a new window of the target, which is saved to partner `partner`.
    // Returns what the conversion window showed.
    QStringList convertAndSave(QRadioButton* TFm_OrderConvert::*kind, const char* target, int partner,
                               bool customer) {
        QMdiArea area;
        auto* w = new TFm_OrderConvert;
        area.addSubWindow(w);
        w->FromDateCheck->setChecked(false);
        w->ToDateCheck->setChecked(false);
        (w->*kind)->setChecked(true);
        w->RG_OrderSelClick();
        w->cb_CovList->setCurrentText(QString::fromUtf8(target));
        w->cb_AddRecType->setCurrentText("新开窗口");
        if (customer) {
            w->CT_Client_ID->setText("31");
            w->CT_Client_IDEnter();
        }
        w->Btn_QueryClick();
        QStringList shown = test::ShownTexts(w);
        // The warehouse list offers every store's warehouses, as the window always has.
        shown.removeIf([](const QString& line) { return line.startsWith(u"cbx_Lib="); });
        w->Btn_ConvertClick();
        prompts->answer(ui::Answer::Yes); // 确认保存吗？
        if (w->IFM_BookIn) {
            w->IFM_BookIn->CT_Client_ID->setText(QString::number(partner));
            w->IFM_BookIn->CT_Client_IDEnter();
            w->IFM_BookIn->SaveBtnClick();
        } else if (w->IFM_BookSell) {
            w->IFM_BookSell->CT_Client_ID->setText(QString::number(partner));
            w->IFM_BookSell->CT_Client_IDEnter();
            prompts->answer(ui::Answer::Ok); // 成功保存记录
            w->IFM_BookSell->SaveBtnClick();
        } else {
            ADD_FAILURE() << "nothing converted";
        }
        EXPECT_EQ(prompts->pendingAnswers(), 0u) << prompts->texts().join(" | ").toStdString();
        return shown;
    }

    // Temporary order lines of a department, by book and partner name, not yet matched.
    void seedClassOrder() {
        seed();
        WQdb().execSql("insert into wq_client(store_no,id,ctype,name,name_jp,ibdiscount,tot_money,sts) "
                       "values(:s,31,'C','甲单位','',1,0,'0')",
                       {{"s", own()}});
        int seq = 0;
        for (auto [name, price, qty] : {std::tuple{"红楼梦", 50.0, 2}, {"水浒传", 40.0, 3}})
            WQdb().execSql(
                "insert into jx_classorder(store_no,order_no,seq_no,book_id,book_name,class_id,class_name,"
                "book_num,price,discount,sts,isbn,publish,department,sts_time) values(:s,'T1',:q,0,:n,0,"
                "'甲单位',:k,:p,0.8,'0','9787','人民','院系一',:d)",
                {{"s", own()},
                 {"q", ++seq},
                 {"n", QString::fromUtf8(name)},
                 {"k", qty},
                 {"p", price},
                 {"d", when()}});
    }

    // The sales return C1 opened for conversion into a purchase return to supplier 7 and
    // converted: what the window showed of it.
    QStringList salesReturnIntoPurchaseReturn() {
        auto b = std::make_unique<TBookInForm>(QStringLiteral("B"));
        b->OpenSalesReturnForConversion("C1");
        b->CT_Client_ID->setText("7");
        b->CT_Client_IDEnter();
        b->CT_Mode->setCurrentIndex(b->CT_Mode->findText(QStringLiteral("挂帐")));
        QStringList shown = test::ShownTexts(b.get());
        shown.removeIf([](const QString& line) { return line.startsWith(u"cb_LibList="); });
        prompts->answer(ui::Answer::Yes);
        b->Btn_CovInClick();
        return shown;
    }
    // A header and lines of an order of the sales side: (book, quantity) to customer 31, open.
    void sellOrder(const QString& kind, const QString& orderNo, const QList<QPair<int, int>>& lines) {
        WQdb().execSql(
            "insert into wq_sell(store_no,order_no,client_id,ctype,sts,salesman,operator,order_date,"
            "sts_time) values(:s,:o,31,:k,'0','系统管理员','管理员',:d,:d)",
            {{"s", own()}, {"o", orderNo}, {"k", kind}, {"d", when()}});
        int seq = 0;
        for (const auto& [book, num] : lines)
            WQdb().execSql(
                "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,isbn,book_name,publish,price,"
                "discount,book_num,money_m,money_s,lib_no,client_id,ctype,sts,sts_time,pack_num) "
                "values(:s,:o,"
                ":q,:b,'9787','书','人民',50,0.7,:n,:n*50,:n*35,1,31,:k,'0',:d,10)",
                {{"s", own()},
                 {"o", orderNo},
                 {"q", ++seq},
                 {"b", book},
                 {"n", num},
                 {"k", kind},
                 {"d", when()}});
    }
    // The header of the stock-in IN1 the sales side's stock came from.
    void seedStockInSource() {
        seedSaleSide();
        WQdb().execSql(
            "insert into wq_loading(store_no,order_no,client_id,ctype,sts,remark,order_date,sts_time) "
            "values(:s,'IN1',7,'I','0','来货',:d,:d)",
            {{"s", own()}, {"d", when()}});
    }
    // An order of the sales side opened as the source of a new sale to customer 31 and converted
    // whole: what the window showed of it.
    QStringList convertIntoASale(const QString& sourceKind, const QString& orderNo) {
        auto s = std::make_unique<TBookSellForm>(QStringLiteral("S"));
        s->OpenConvertSource(sourceKind, own(), orderNo);
        s->CT_Client_ID->setText("31");
        s->CT_Client_IDEnter();
        QStringList shown = test::ShownTexts(s.get());
        prompts->answer(ui::Answer::Yes); // 确认转批销单吗？
        s->Btn_CovOutClick();
        EXPECT_TRUE(s->Btn_CovOut->isHidden()) << prompts->texts().join(" | ").toStdString();
        return shown;
    }
};

using Case = test::IsolationCase<PurchaseIsolation>;
using F = PurchaseIsolation;

const Case kCases[] = {
    {"NewStockIn", &F::seed, [](F& f) { return f.saveOrder("I"), QStringList{}; }},
    {"NewPurchaseReturn", &F::seed, [](F& f) { return f.saveOrder("B"), QStringList{}; }},
    {"NewTransfer", &F::seed, [](F& f) { return f.saveOrder("L"), QStringList{}; }},
    {"ChangedStockIn", [](F& f) { f.seedOrder("I"); },
     [](F& f) { return f.changeOrder("I"), QStringList{}; }},
    {"ChangedTransfer", [](F& f) { f.seedOrder("L"); },
     [](F& f) { return f.changeOrder("L"), QStringList{}; }},
    // The conversion shows the own store's book cards, then books the arrival.
    {"ConvertPurchaseOrder", [](F& f) { f.seedOrder("X"); },
     [](F& f) {
         auto c = std::make_unique<TBookInForm>(QStringLiteral("X"));
         c->OpenSavedOrder(f.lastOrder("X"), "convert");
         c->CT_Client_ID->setText("7");
         c->CT_Client_IDEnter();
         // The warehouse list offers every store's warehouses, as the window always has.
         QStringList shown = test::ShownTexts(c.get());
         shown.removeIf([](const QString& line) { return line.startsWith(u"cb_LibList="); });
         f.prompts->answer(ui::Answer::Yes);
         c->Btn_CovInClick();
         return shown;
     }},
    // The sales return opened for conversion shows the own store's return, then becomes a
    // purchase return.
    {"SalesReturnIntoPurchaseReturn", &F::seedSalesSide, &F::salesReturnIntoPurchaseReturn,
     // The own store's C1 waits for its conversion; the other store's was converted.
     [](F& f) {
         f.WQdb().execSql("update wq_sell set sts='0' where store_no=:s and order_no='C1'", {{"s", f.own()}});
     }},
    // The same with the other store's C1 waiting too: only the own one is marked converted.
    {"SalesReturnIntoPurchaseReturnBesideAnOpenOne",
     [](F& f) {
         f.seedSalesSide();
         f.WQdb().execSql("update wq_sell set sts='0' where store_no=:s and order_no='C1'", {{"s", f.own()}});
     },
     &F::salesReturnIntoPurchaseReturn},
    // A row of the purchase order taken into an open stock-in window by the conversion window:
    // four of its ten copies arrive and the order's line keeps the other six.
    {"PurchaseOrderRowIntoStockIn", [](F& f) { f.seedOrder("X"); },
     [](F& f) {
         QMdiArea area;
         auto* in = new TBookInForm(QStringLiteral("I"));
         area.addSubWindow(in);
         auto* w = new TFm_OrderConvert;
         area.addSubWindow(w);
         w->FromDateCheck->setChecked(false);
         w->ToDateCheck->setChecked(false);
         w->RB_X->setChecked(true);
         w->RG_OrderSelClick();
         w->cb_CovList->setCurrentText("转进货单");
         w->cb_AddRecType->setCurrentText("并到最近窗口");
         w->Btn_QueryClick();
         QStringList shown = test::ShownTexts(w);
         w->TQ_CovMemo.locate("book_id", 101);
         w->DBGrid2DblClick();
         in->TQ_BookInInfo.first();
         in->TQ_BookInInfo.setValue("book_num", 4);
         in->TQ_BookInInfo.post();
         in->CT_Client_ID->setText("7");
         in->CT_Client_IDEnter();
         f.prompts->answer(ui::Answer::Yes);
         in->SaveBtnClick();
         shown.removeIf([](const QString& line) { return line.startsWith(u"cbx_Lib="); });
         return shown;
     }},
    // A saved stock-in reopened and printed: the header's date, operator and amount owed are the
    // own order's.
    {"PrintStockIn", [](F& f) { f.seedOrder("I"); },
     [](F& f) {
         core::G().PRN_ORDERTYPE = 1;
         core::G().PRNORDERMONEYNO = QStringLiteral("1");
         auto in = std::make_unique<TBookInForm>(QStringLiteral("I"));
         in->OpenSavedOrder(f.lastOrder("I"), "update");
         QStringList printed;
         const bool shown = test::DriveModal<printing::TFM_PrintOrder>([&] { in->PrintBtnClick(); },
                                                                       [&](printing::TFM_PrintOrder& prn) {
                                                                           printed = prn.Is_Items;
                                                                           printed << prn.Is_Operator;
                                                                           prn.Btn_quitClick();
                                                                       });
         EXPECT_TRUE(shown);
         // The printing time is the clock's.
         printed.replaceInStrings(QRegularExpression(QStringLiteral(" 打印日期:.*$")), QString());
         return printed;
     }},
    // A customer order opened for conversion into a sale: the operator list and the lines filled
    // from the book cards are the own store's.
    {"CustomerOrderOpenedForConversion", &F::seedSalesSide,
     [](F& f) {
         auto s = std::make_unique<TBookSellForm>(QStringLiteral("Y"));
         s->SetStoreNO(f.own());
         s->OpenSavedOrder(QStringLiteral("Y1"), QStringLiteral("convert"), QStringLiteral("转批销"));
         return test::ShownTexts(s.get());
     }},
    // A purchase return of more copies than came from the supplier is warned of, by the own
    // store's stock-ins and returns of the book.
    {"PurchaseReturnBeyondTheStockIns",
     [](F& f) {
         f.seed();
         f.saveOrder("I");
     },
     [](F& f) {
         auto b = std::make_unique<TBookInForm>(QStringLiteral("B"));
         b->CT_Client_ID->setText("7");
         b->CT_Client_IDEnter();
         b->CT_ISBN->setText("9787000000001");
         b->CT_ISBNKeyPress();
         F::setCell(*b, "book_num", 15);
         f.prompts->clear();
         b->QuantityColumnLeft(QStringLiteral("book_num"));
         const QStringList shown = f.prompts->texts();
         b->TQ_BookInInfo.cancelUpdates();
         return shown;
     }},
    // A stock-in of a supplier's number already booked is warned of, by the own store's stock-ins
    // only: the other store still has the number the own one changed.
    {"StockInOfAKnownSupplierNumber",
     [](F& f) {
         f.seed();
         f.WQdb().execSql("insert into wq_loading(store_no,order_no,client_id,ctype,sts,resp_no,order_date,"
                          "sts_time) values(:s,'I0',7,'I','0','R1',:d,:d)",
                          {{"s", f.own()}, {"d", F::when()}});
     },
     [](F& f) {
         auto in = std::make_unique<TBookInForm>(QStringLiteral("I"));
         in->CT_Client_ID->setText("7");
         in->CT_Client_IDEnter();
         in->CT_Allot_no->setText("R1");
         in->CT_Mode->setCurrentIndex(in->CT_Mode->findText(QStringLiteral("挂帐")));
         in->CT_ISBN->setText("9787000000001");
         in->CT_ISBNKeyPress();
         F::setCell(*in, "book_num", 2);
         f.prompts->clear();
         f.prompts->answer(ui::Answer::Yes); // 确认保存吗？
         in->SaveBtnClick();
         return f.prompts->texts();
     },
     [](F& f) {
         f.WQdb().execSql("update wq_loading set resp_no='R2' where store_no=:s and order_no='I0'",
                          {{"s", f.own()}});
     }},
    {"NewSale", &F::seedSaleSide, [](F& f) { return f.newSale(), QStringList{}; }},
    // A costed sale changed: one line's quantity raised (its copies costed), the other deleted.
    // Only the own store's sale is costed: the other store's copy keeps the flag it had.
    {"ChangedCostedSale", &F::seedSale,
     [](F& f) {
         auto s = std::make_unique<TBookSellForm>(QStringLiteral("S"));
         s->OpenSavedOrder(f.lastSale(), QStringLiteral("update"), {});
         QStringList shown = test::ShownTexts(s.get());
         EXPECT_TRUE(s->TQ_BookSInfo.locate("book_id", 101));
         auto* m = s->LinesModel();
         EXPECT_TRUE(m->setData(m->index(s->TQ_BookSInfo.currentRow(), m->columnOfField("book_num")), 5));
         EXPECT_TRUE(s->TQ_BookSInfo.locate("book_id", 102));
         s->TQ_BookSInfo.remove();
         // Printed once saved: the header read back after the save is the own order's.
         core::G().PRN_ORDERTYPE = 1;
         f.prompts->answer(ui::Answer::Yes); // 确认保存吗？
         f.prompts->answer(ui::Answer::Ok);  // 成功保存记录
         f.prompts->answer(ui::Answer::Yes); // 打印单据吗？
         QStringList printed;
         EXPECT_TRUE(test::DriveModal<printing::TFM_PrintOrder>([&] { s->SaveBtnClick(); },
                                                                [&](printing::TFM_PrintOrder& prn) {
                                                                    printed = prn.Is_Items;
                                                                    prn.Btn_quitClick();
                                                                }));
         // The printing time is the clock's.
         printed.replaceInStrings(QRegularExpression(QStringLiteral(" 打印日期:.*$")), QString());
         core::G().PRN_ORDERTYPE = 0; // the next run's seed saves its sale unprinted
         return shown << printed;
     },
     [](F& f) {
         f.WQdb().execSql("update wq_sell set cal_flag='1' where store_no=:s and ctype='S'",
                          {{"s", f.own()}});
     }},
    // The discount of a saved sale changed in the rediscount window.
    {"RediscountSale", &F::seedSale,
     [](F& f) {
         std::unique_ptr<TFm_UptOrderDiscount> w(
             TFm_UptOrderDiscount::OpenForOrder(nullptr, "S", f.lastSale()));
         EXPECT_NE(w, nullptr);
         if (!w)
             return QStringList{};
         w->setAttribute(Qt::WA_DeleteOnClose, false);
         QStringList shown = test::ShownTexts(w.get());
         w->TQ_BookSInfo.first();
         w->TQ_BookSInfo.setValue("discount", 0.5);
         w->TQ_BookSInfo.post();
         w->Btn_SaveClick();
         return shown;
     }},
    // A stock-in's copies handed out to the customer orders as wholesale orders: the receivers
    // and the book shown, the customer-order and purchase-order lines lowered, the salesmen taken
    // over. The own customer order's salesman changed after the other store copied it.
    {"DistributionOfAStockIn", &F::seedDistribution,
     [](F& f) {
         TBookInForm in(QStringLiteral("I"));
         in.CT_Client_ID->setText("7");
         in.CT_Client_IDEnter();
         in.CT_ISBN->setText("9787000000001");
         in.CT_ISBNKeyPress();
         F::setCell(in, "book_num", 5);
         in.Btn_DistClick();
         QPointer<TFM_DisbtBook> d = in.IFM_DisbtBook;
         EXPECT_TRUE(d);
         if (!d)
             return QStringList{};
         d->cbx_DistType->setChecked(true);   // 存成批销单
         d->FromDateCheck->setChecked(false); // the customer orders are older than the default period
         d->cb_DistTypeClick();
         d->Btn_ReciveClick();
         QStringList shown = test::ShownTexts(d.data());
         // The receivers of the other types, listed only.
         for (const char* type : {"全部客户", "分店客户", "收订客户"}) {
             d->cb_DistType->setCurrentIndex(d->cb_DistType->findText(QString::fromUtf8(type)));
             d->cb_DistTypeClick();
             shown << test::ShownTexts(d.data());
         }
         f.prompts->answer(ui::Answer::Yes); // 确认修改收报订/生成分发单据吗？
         f.prompts->answer(ui::Answer::No);  // 打印分发列表吗？
         d->Btn_SaveClick();
         EXPECT_TRUE(f.prompts->pendingAnswers() == 0u) << f.prompts->texts().join(" | ").toStdString();
         in.TQ_BookInInfo.cancelUpdates();
         return shown;
     },
     [](F& f) {
         f.WQdb().execSql("update wq_sell set salesman='王五' where store_no=:s and order_no='Y1'",
                          {{"s", f.own()}});
         f.WQdb().execSql("update wq_libup set lib=20 where store_no=:s and book_id=101", {{"s", f.own()}});
     }},
    // Temporary order lines: the department list, the lines matched to the own store's books and
    // partner, then converted into a customer order. The own lines' department changed after the
    // other store copied them.
    {"ClassOrderMatchedAndConverted", &F::seedClassOrder,
     [](F& f) {
         TFM_ClassOrder w;
         w.setAttribute(Qt::WA_DeleteOnClose, false);
         QStringList shown = test::ShownTexts(&w);
         w.cb_CovType->setCurrentText(QStringLiteral("全部"));
         w.Btn_QueryClick();
         f.prompts->answer(ui::Answer::Yes); // 确认数据处理吗？
         w.Btn_ProcessClick();
         shown << test::ShownTexts(&w);
         f.prompts->answer(ui::Answer::Yes); // 确认转单吗？
         w.Btn_ConvertClick();
         EXPECT_TRUE(f.prompts->sawText(QStringLiteral("转单完毕!")));
         w.Btn_QueryClick();
         w.TQ_ClassOrder.first();
         f.prompts->answer(ui::Answer::Yes); // the deletion confirmed
         w.Btn_DelClick();
         return shown;
     },
     [](F& f) {
         f.WQdb().execSql("update jx_classorder set department='院系二' where store_no=:s", {{"s", f.own()}});
     }},
    // A customer order delivered by a new sale: its lines lowered, the copies taken from the stock.
    // The other store's order of the number was delivered already.
    {"CustomerOrderConvertedToSale",
     [](F& f) {
         f.seedSalesSide();
         for (int book : {101, 102})
             f.WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) "
                              "values(:s,:b,1,100,'A-1')",
                              {{"s", f.own()}, {"b", book}});
         f.WQdb().execSql("update wq_sell set sts='2' where store_no=:s and order_no='Y1'", {{"s", f.own()}});
     },
     [](F& f) {
         auto s = std::make_unique<TBookSellForm>(QStringLiteral("Y"));
         s->SetStoreNO(f.own());
         s->OpenSavedOrder(QStringLiteral("Y1"), QStringLiteral("convert"), QStringLiteral("转批销"));
         s->CT_Client_ID->setText("31");
         s->CT_Client_IDEnter();
         f.prompts->answer(ui::Answer::Yes);
         s->Btn_CovOutClick();
         EXPECT_TRUE(s->Btn_CovOut->isHidden()) << "not converted";
         return QStringList{};
     },
     [](F& f) {
         f.WQdb().execSql("update wq_sell set sts='0' where store_no=:s and order_no='Y1'", {{"s", f.own()}});
     }},
    // Conversions that settle their sources: customer orders into a purchase order and
    // distributions into a sale mark the source lines; customer orders and distributions into a
    // distribution take the copies off them. Each stamps the source headers. The other store's
    // orders of the same numbers and books keep their lines and stamps.
    {"CustomerOrdersMarkedByAPurchaseOrder", &F::seedConversionSources,
     [](F& f) { return f.convertAndSave(&TFm_OrderConvert::RB_Y, "转报订单", 7, false); }},
    {"DistributionMarkedByASale", &F::seedConversionSources,
     [](F& f) { return f.convertAndSave(&TFm_OrderConvert::RB_D, "转销售单", 31, true); }},
    {"CustomerOrdersLoweredByADistribution", &F::seedConversionSources,
     [](F& f) { return f.convertAndSave(&TFm_OrderConvert::RB_Y, "转分发单", 31, false); }},
    {"DistributionLoweredByADistribution", &F::seedConversionSources,
     [](F& f) { return f.convertAndSave(&TFm_OrderConvert::RB_D, "转分发单", 31, false); }},
    // Reading: the summary and source lines of the open customer orders.
    {"OrderConvertSummary", &F::seedSalesSide,
     [](F&) {
         const OrderConvertStatements s = BuildOrderConvertStatements({});
         QStringList rows;
         for (const core::SqlCondition* q : {&s.summary, &s.sources, &s.publishers, &s.clients})
             rows << test::ResultRows(*q);
         return rows;
     }},
    // A supplier picked by name in the purchase window: its purchase discount is the own card's.
    {"PartnerPickedByName", &F::seed,
     [](F&) {
         auto in = std::make_unique<TBookInForm>(QStringLiteral("I"));
         if (in->CT_Client_Name->findText(QStringLiteral("7-新华书店")) < 0)
             in->CT_Client_Name->addItem(QStringLiteral("7-新华书店"));
         in->CT_Client_Name->setCurrentIndex(in->CT_Client_Name->findText(QStringLiteral("7-新华书店")));
         in->CT_Client_NameSelect();
         return QStringList{in->CT_Client_ID->text(), in->CT_Discount->text()};
     }},
    // A stock-in with the discount write-back on: the own store's cards of its books take the
    // purchase and sale discounts.
    // The sale discount written is the line's discount raised by the supplier's own addition.
    {"StockInWritesDiscountsBackToTheBooks",
     [](F& f) {
         f.seed();
         f.WQdb().execSql("update wq_client set tot_money=0.1 where store_no=:s and id=7", {{"s", f.own()}});
         core::SetConfigValue(QStringLiteral("USESAVEINUPTINDISC"), QStringLiteral("1"));
         core::SetConfigValue(QStringLiteral("SELLDISCGETINDISCP"), QStringLiteral("1"));
     },
     [](F& f) { return f.saveOrder("I"), QStringList{}; }},
    // A stock-in opened as the source of a sale (shelf positions looked up) and converted.
    {"StockInOpenedAsASaleSource",
     [](F& f) {
         f.seedStockInSource();
         core::G().LIB_POSITION = QStringLiteral("1");
     },
     [](F& f) { return f.convertIntoASale(QStringLiteral("I"), QStringLiteral("IN1")); },
     // The own shelf and the own stock-in's remark changed after the other store copied them.
     [](F& f) {
         f.WQdb().execSql("update wq_libup set lib_position='B-2' where store_no=:s", {{"s", f.own()}});
         f.WQdb().execSql("update wq_loading set remark='本店来货' where store_no=:s and order_no='IN1'",
                          {{"s", f.own()}});
     }},
    // A customer's return opened as the source of a sale and converted: the own return is marked.
    {"ReturnOpenedAsASaleSource",
     [](F& f) {
         f.seedSaleSide();
         f.sellOrder(QStringLiteral("C"), QStringLiteral("C1"), {{101, 3}, {102, 1}});
     },
     [](F& f) { return f.convertIntoASale(QStringLiteral("C"), QStringLiteral("C1")); }},
    // A purchase return to a supplier takes the price and discount of the own store's last
    // stock-in of the book from it.
    {"PurchaseReturnPricedByTheLastStockIn", &F::seedStockInSource,
     [](F&) {
         auto b = std::make_unique<TBookInForm>(QStringLiteral("B"));
         b->CT_Client_ID->setText("7");
         b->CT_Client_IDEnter();
         b->CT_ISBN->setText("9787000000001");
         b->CT_ISBNKeyPress();
         QStringList shown = test::ShownTexts(b.get());
         shown.removeIf([](const QString& line) { return line.startsWith(u"cb_LibList="); });
         b->TQ_BookInInfo.cancelUpdates();
         return shown;
     },
     // The other store's copy of the stock-in is its latest: the own one is a day older.
     [](F& f) {
         f.WQdb().execSql("update wq_loadmemo set sts_time=:t where store_no=:s and order_no='IN1'",
                          {{"s", f.own()}, {"t", F::when().addDays(-1)}});
     }},
    // A customer's return takes the discount of the own store's last sale of the book to the
    // customer, and more copies than were sold are warned of by the own store's sales and returns.
    {"CustomerReturnPricedAndCheckedByTheSales", &F::seedSale,
     [](F& f) {
         auto c = std::make_unique<TBookSellForm>(QStringLiteral("C"));
         c->CT_Client_ID->setText("31");
         c->CT_Client_IDEnter();
         f.addSaleLine(*c, 101, 5);
         f.prompts->clear();
         c->QuantityColumnLeft(QStringLiteral("book_num"));
         QStringList shown = test::ShownTexts(c.get());
         shown << f.prompts->texts();
         c->TQ_BookSInfo.cancelUpdates();
         return shown;
     },
     // The other store's copy of the sale is its latest: the own one is older.
     [](F& f) {
         f.WQdb().execSql("update wq_sellmemo set sts_time=:t where store_no=:s and ctype='S'",
                          {{"s", f.own()}, {"t", F::when()}});
     }},
    // The conversion window on the distributions of customer 31 by the salesman: its operator
    // lists, the row's stock and the copies the customer ordered; the distributions then billed by
    // a sale, which takes no stock for them and stamps them.
    {"DistributionsBilledFromTheConversionWindow",
     [](F& f) {
         f.seedSaleSide();
         f.sellOrder(QStringLiteral("D"), QStringLiteral("D1"), {{101, 2}, {102, 1}});
         f.sellOrder(QStringLiteral("Y"), QStringLiteral("Y1"), {{101, 4}});
     },
     [](F& f) {
         QMdiArea area;
         auto* w = new TFm_OrderConvert;
         area.addSubWindow(w);
         w->FromDateCheck->setChecked(false);
         w->ToDateCheck->setChecked(false);
         w->RB_D->setChecked(true);
         w->RG_OrderSelClick();
         w->CT_Client_ID->setText("31");
         w->CT_Client_IDEnter();
         w->cbx_man->setCurrentIndex(w->cbx_man->findText(QStringLiteral("系统管理员")));
         w->Btn_QueryClick();
         w->TQ_CovMemo.locate("book_id", 101);
         QStringList shown = test::ShownTexts(w);
         shown.removeIf([](const QString& line) { return line.startsWith(u"cbx_Lib="); });
         w->Btn_ConvertClick();
         EXPECT_TRUE(w->IFM_BookSell);
         if (w->IFM_BookSell)
             f.saveSale(*w->IFM_BookSell);
         return shown;
     }},
    // A purchase line with 自动取进货对应分发记录 taken into the temporary order window brings the
    // own store's distribution lines of the book saved after it.
    {"ClassOrderTakesTheDistributionsOfAPurchase",
     [](F& f) {
         f.seedSaleSide();
         f.sellOrder(QStringLiteral("D"), QStringLiteral("D1"), {{101, 2}, {102, 1}});
     },
     [](F&) {
         TFM_ClassOrder w;
         w.setAttribute(Qt::WA_DeleteOnClose, false);
         core::HistoryLine line;
         line.BookId = 101;
         line.StsTime = F::when().addDays(-1);
         line.AutoInDist = true;
         EXPECT_TRUE(w.TakeHistoryLine(line));
         return test::ShownTexts(&w);
     },
     // The own distribution's customer renamed and the distribution renumbered after the other
     // store copied them: D1 is a number only the other store still has.
     [](F& f) {
         f.WQdb().execSql("update wq_client set name='丙单位' where store_no=:s and id=31", {{"s", f.own()}});
         for (const char* table : {"wq_sell", "wq_sellmemo"})
             f.WQdb().execSql(
                 QStringLiteral("update %1 set order_no='D2' where store_no=:s and order_no='D1'")
                     .arg(QLatin1String(table)),
                 {{"s", f.own()}});
     }},
    // The temporary order lines of a supplier printed: the heading names the supplier's number of
    // the own purchase order the lines' department names.
    {"ClassOrderPrintedForASupplier",
     [](F& f) {
         f.seedClassOrder();
         f.WQdb().execSql("insert into wq_loading(store_no,order_no,client_id,ctype,sts,resp_no,order_date,"
                          "sts_time) values(:s,'院系一',7,'X','0','R1',:d,:d)",
                          {{"s", f.own()}, {"d", F::when()}});
     },
     [](F&) {
         TFM_ClassOrder w;
         w.setAttribute(Qt::WA_DeleteOnClose, false);
         w.RB_Buy->setChecked(true);
         w.cb_CovType->setCurrentText(QStringLiteral("全部"));
         w.Btn_QueryClick();
         QStringList printed;
         const bool shown = test::DriveModal<printing::TFM_PrintOrder>([&] { w.Btn_PrintClick(); },
                                                                       [&](printing::TFM_PrintOrder& prn) {
                                                                           printed = prn.Is_Items;
                                                                           prn.Btn_quitClick();
                                                                       });
         EXPECT_TRUE(shown);
         printed.replaceInStrings(QRegularExpression(QStringLiteral("打印日期:.*$")), QString());
         return printed;
     },
     // The own purchase order's supplier number changed after the other store copied it.
     [](F& f) {
         f.WQdb().execSql("update wq_loading set resp_no='R2' where store_no=:s and order_no='院系一'",
                          {{"s", f.own()}});
     }},
    // A saved stock-in reopened with one of its lines deleted.
    {"StockInLineDeleted", [](F& f) { f.seedOrder("I"); },
     [](F& f) {
         auto in = std::make_unique<TBookInForm>(QStringLiteral("I"));
         in->OpenSavedOrder(f.lastOrder("I"), "update");
         EXPECT_TRUE(in->TQ_BookInInfo.locate("book_id", 102));
         f.prompts->answer(ui::Answer::Yes); // 真的要删除这条书目信息吗
         in->BTN_MDelClick();
         f.prompts->answer(ui::Answer::Yes); // 确认保存吗？
         in->SaveBtnClick();
         return QStringList{};
     }},
};

STORE_ISOLATION_SWEEP(PurchaseIsolation, PurchaseStoreIsolationTest, kCases);

} // namespace
