// The purchase window's saves and conversions on the own store leave a second store that
// mirrors the own store's rows exactly as it was, and show and save the own store's order as
// they do alone.
#include "orders/BookInForm.h"
#include "orders/BookSellForm.h"
#include "orders/Fm_OrderConvert.h"
#include "orders/OrderConvertQuery.h"

#include "core/RunState.h"
#include "orders/SellLinesModel.h"
#include "printing/FM_PrintOrder.h"
#include "support/ModalDriver.h"
#include "support/StoreIsolation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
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
    {"SalesReturnIntoPurchaseReturn", &F::seedSalesSide,
     [](F& f) {
         auto b = std::make_unique<TBookInForm>(QStringLiteral("B"));
         b->OpenSalesReturnForConversion("C1");
         b->CT_Client_ID->setText("7");
         b->CT_Client_IDEnter();
         b->CT_Mode->setCurrentIndex(b->CT_Mode->findText(QStringLiteral("挂帐")));
         QStringList shown = test::ShownTexts(b.get());
         shown.removeIf([](const QString& line) { return line.startsWith(u"cb_LibList="); });
         f.prompts->answer(ui::Answer::Yes);
         b->Btn_CovInClick();
         return shown;
     },
     // The own store's C1 waits for its conversion; the other store's was converted.
     [](F& f) {
         f.WQdb().execSql("update wq_sell set sts='0' where store_no=:s and order_no='C1'", {{"s", f.own()}});
     }},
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
    // Reading: the summary and source lines of the open customer orders.
    {"OrderConvertSummary", &F::seedSalesSide,
     [](F&) {
         const OrderConvertStatements s = BuildOrderConvertStatements({});
         QStringList rows;
         for (const core::SqlCondition* q : {&s.summary, &s.sources, &s.publishers, &s.clients})
             rows << test::ResultRows(*q);
         return rows;
     }},
};

STORE_ISOLATION_SWEEP(PurchaseIsolation, PurchaseStoreIsolationTest, kCases);

} // namespace
