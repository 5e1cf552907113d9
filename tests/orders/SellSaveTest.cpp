#include "core/DocumentWriter.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "orders/BookSellForm.h"
#include "orders/SellLinesModel.h"
#include "printing/FM_PrintOrder.h"
#include "printing/PdfText.h"
#include "support/DbFixture.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>

using namespace orders;

namespace {

class SellSaveTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        store_ = core::G().Gs_StoreNo;
        core::G().Gs_Operator = QStringLiteral("管理员");
        core::G().Gs_OperatorId = QStringLiteral("01");
        for (int i = 1; i <= 3; ++i) {
            addBook(i, QStringLiteral("978700000000%1").arg(i), QStringLiteral("书%1").arg(i), 10.0 * i);
            addStock(i, 1, 100);
        }
        addClient(5, QStringLiteral("新华书店"));
    }

    void addBook(int id, const QString& isbn, const QString& name, double price) {
        WQdb().execSql(
            "insert into wq_bookinfo(store_no,id,isbn,name,name_jp,publish,price,in_price,discount,"
            "in_discount,busi_class,self_class,pack,cover) values(:s,:id,:isbn,:n,'','人民',:price,"
            ":inp,1,0.6,'图书','',10,0)",
            {{"s", store_}, {"id", id}, {"isbn", isbn}, {"n", name}, {"price", price}, {"inp", price * 0.6}});
    }
    void addStock(int bookId, int libNo, int quantity) {
        WQdb().execSql(
            "insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) values(:s,:b,:l,:q,'A-1')",
            {{"s", store_}, {"b", bookId}, {"l", libNo}, {"q", quantity}});
    }
    void addClient(int id, const QString& name) {
        WQdb().execSql("insert into wq_client(store_no,id,ctype,name,name_jp,ibdiscount,sts) "
                       "values(:s,:id,'C',:n,'',1,'0')",
                       {{"s", store_}, {"id", id}, {"n", name}});
    }
    int stock(int bookId, int libNo = 1) {
        return WQdb()
            .scalar("select lib from wq_libup where store_no=:s and book_id=:b and lib_no=:l",
                    {{"s", store_}, {"b", bookId}, {"l", libNo}})
            .toInt();
    }
    QVariant scalar(const QString& sql, const QVariantMap& params = {}) { return WQdb().scalar(sql, params); }

    std::unique_ptr<TBookSellForm> open(const QString& kind) { return std::make_unique<TBookSellForm>(kind); }
    static void choosePartner(TBookSellForm& f, int id) {
        f.CT_Client_ID->setText(QString::number(id));
        f.CT_Client_IDEnter();
    }
    static void chooseMode(TBookSellForm& f, const QString& mode) {
        f.CT_Mode->setCurrentIndex(f.CT_Mode->findText(mode));
    }
    // A line of the book with the quantity, as the book lookup hands it over (warehouse 1).
    void addLine(TBookSellForm& f, int book, int quantity) {
        db::Dataset row;
        row.setSql(
            "select b.*, w.lib_no, w.lib_position, w.lib from wq_bookinfo b left join wq_libup w on "
            "w.store_no=b.store_no and w.book_id=b.id and w.lib_no=1 where b.store_no=:s and b.id=:id");
        row.setParam("s", store_);
        row.setParam("id", book);
        row.open();
        f.AddMemo(row, quantity, 0, {}, {});
    }
    static bool setCell(TBookSellForm& f, const QString& field, const QVariant& value) {
        auto* m = f.LinesModel();
        return m->setData(m->index(f.TQ_BookSInfo.currentRow(), m->columnOfField(field)), value);
    }
    static void goToBook(TBookSellForm& f, int book) { ASSERT_TRUE(f.TQ_BookSInfo.locate("book_id", book)); }
    // Saves with Yes to the confirmation (the standard print type asks nothing about printing);
    // returns the order number.
    QString save(TBookSellForm& f) {
        prompts->answer(ui::Answer::Yes);
        prompts->answer(ui::Answer::Ok); // 成功保存记录
        f.SaveBtnClick();
        EXPECT_EQ(prompts->pendingAnswers(), 0u) << prompts->texts().join(" | ").toStdString();
        return f.Is_OrderNO;
    }
    // A new S order of partner 5 with books 1 and 2 (3 and 4 copies), pay mode as given.
    QString newSale(const QString& mode = QStringLiteral("挂帐"), const QString& kind = QStringLiteral("S")) {
        auto f = open(kind);
        choosePartner(*f, 5);
        chooseMode(*f, mode);
        addLine(*f, 1, 3);
        addLine(*f, 2, 4);
        return save(*f);
    }
    std::unique_ptr<TBookSellForm> openSaved(const QString& kind, const QString& orderNo,
                                             const QString& op = QStringLiteral("update"),
                                             const QString& caption = {}) {
        auto f = open(kind);
        f->OpenSavedOrder(orderNo, op, caption);
        return f;
    }
    // Everything a save writes, to compare before and after a failed one.
    QStringList snapshot() {
        QStringList out;
        for (const char* sql :
             {"select count(*)||'/'||coalesce(sum(money_s),0)||'/'||coalesce(sum(money_no),0)||'/'||"
              "coalesce(sum(money_pf),0) from wq_sell",
              "select count(*)||'/'||coalesce(sum(book_num),0)||'/'||coalesce(sum(exch_rate),0) from "
              "wq_sellmemo",
              "select coalesce(sum(lib),0)||'/'||count(*) from wq_libup", "select count(*) from wq_pay",
              "select count(*) from wq_paymemo", "select count(*) from wq_log",
              "select count(*) from jx_moneypfmemo",
              "select coalesce(sum(sell_num),0)||'/'||coalesce(sum(exch_rate),0) from wq_loadmemo"})
            out << scalar(QLatin1String(sql)).toString();
        return out;
    }
    // Makes the next write of a table fail inside the database.
    void failOn(const QString& table, const QString& event) {
        WQdb().execSql("create exception e_injected 'injected failure'");
        WQdb().execSql(
            QStringLiteral("create trigger t_injected for %1 before %2 as begin exception e_injected; end")
                .arg(table, event));
    }
    void stopFailing() {
        WQdb().execSql("drop trigger t_injected");
        WQdb().execSql("drop exception e_injected");
    }
    // A stock-in line that sales of the book are costed against.
    void addStockIn(int book, int quantity) {
        WQdb().execSql(
            "insert into wq_loadmemo(store_no,order_no,seq_no,book_id,book_name,ctype,book_num,sell_num,"
            "pay_num,price,discount,sts_time,client_id,lib_no,exch_rate) values(:s,:o,1,:b,'书','I',:q,0,0,"
            "10,0.5,current_timestamp,9,1,0)",
            {{"s", store_}, {"o", QStringLiteral("IN%1").arg(book)}, {"b", book}, {"q", quantity}});
    }

    QString store_;
};

} // namespace

// A new S order: header, lines, stock, no cost yet, the automatic voucher of a cash sale, the log.
TEST_F(SellSaveTest, NewSaleBooksHeaderLinesStockVoucherAndLog) {
    const QString no = newSale(QStringLiteral("现金"));
    ASSERT_FALSE(no.isEmpty());
    const QVariantMap key{{"s", store_}, {"o", no}};
    db::Query h =
        WQdb().exec("select client_id,ctype,cflag,money_m,money_s,money_no,invoice_mno,money_pf,rec_num,"
                    "book_sum,operator,mode_id,sts,trans_flag from wq_sell where store_no=:s and order_no=:o",
                    key);
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toInt(), 5);
    EXPECT_EQ(h.value(1).toString().trimmed(), "S");
    EXPECT_EQ(h.value(2).toString().trimmed(), "J");
    EXPECT_DOUBLE_EQ(h.value(3).toDouble(), 110.0);
    EXPECT_DOUBLE_EQ(h.value(4).toDouble(), 110.0);
    EXPECT_DOUBLE_EQ(h.value(5).toDouble(), 0.0); // cash, nothing typed in 收取: paid
    EXPECT_DOUBLE_EQ(h.value(6).toDouble(), 110.0);
    EXPECT_DOUBLE_EQ(h.value(7).toDouble(), 0.0);
    EXPECT_EQ(h.value(8).toInt(), 2);
    EXPECT_EQ(h.value(9).toInt(), 7);
    EXPECT_EQ(h.value(10).toString(), "管理员");
    EXPECT_EQ(h.value(11).toInt(), 4);
    EXPECT_EQ(h.value(12).toString().trimmed(), "0");
    db::Query l = WQdb().exec(
        "select seq_no,book_id,book_num,trans_flag,client_id,ctype,tempnumber,sts from wq_sellmemo "
        "where store_no=:s and order_no=:o order by seq_no",
        key);
    for (int seq = 1; seq <= 2; ++seq) {
        ASSERT_TRUE(l.next());
        EXPECT_EQ(l.value(0).toInt(), seq);
        EXPECT_EQ(l.value(1).toInt(), seq);
        EXPECT_EQ(l.value(2).toInt(), seq + 2);
        EXPECT_EQ(l.value(3).toString().trimmed(), "0");
        EXPECT_EQ(l.value(4).toInt(), 5);
        EXPECT_EQ(l.value(5).toString().trimmed(), "S");
        EXPECT_EQ(l.value(6).toInt(), 0);
        EXPECT_EQ(l.value(7).toString().trimmed(), "0");
    }
    EXPECT_FALSE(l.next());
    EXPECT_EQ(stock(1), 97);
    EXPECT_EQ(stock(2), 96);
    EXPECT_EQ(scalar("select count(*) from jx_moneypfmemo").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from wq_paymemo where sub_order_no=:o", {{"o", no}}).toInt(), 1);
    EXPECT_EQ(
        scalar("select count(*) from wq_log where op_type='新增批销单' and order_no=:o", {{"o", no}}).toInt(),
        1);
    EXPECT_TRUE(prompts->sawText("成功保存记录"));
}

// Each kind moves the stock of a new order its own way: sales and distributions take copies,
// customer and distribution returns (K) bring them back, a customer order moves none.
TEST_F(SellSaveTest, NewOrderStockDirectionByKind) {
    struct Case {
        const char* kind;
        int book1Delta; // 3 copies of book 1
        const char* logText;
    } cases[] = {{"S", -3, "新增批销单"},
                 {"C", 3, "新增销售退货单"},
                 {"D", -3, "新增分发单"},
                 {"K", 3, "新增分发退货单"},
                 {"Y", 0, "新增收订单"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const int before = stock(1);
        const QString no = newSale(QStringLiteral("挂帐"), QLatin1String(c.kind));
        EXPECT_EQ(stock(1) - before, c.book1Delta);
        EXPECT_EQ(scalar("select trim(ctype) from wq_sell where order_no=:o", {{"o", no}}).toString(),
                  QLatin1String(c.kind));
        EXPECT_EQ(scalar("select count(*) from wq_log where op_type=:t and order_no=:o",
                         {{"t", QString::fromUtf8(c.logText)}, {"o", no}})
                      .toInt(),
                  1);
    }
}

// What a new order leaves open by the pay mode and the cash typed in 收取 (total 110): a cash
// sale is settled by what was handed over, never to a negative open amount.
TEST_F(SellSaveTest, NewOrderOpenAmountByCashTyped) {
    struct Case {
        const char* mode;
        const char* cash;
        double moneyNo;
        int vouchers;
    } cases[] = {{"现金", "", 0, 1}, {"现金", "50", 60, 1}, {"现金", "500", 0, 1}, {"挂帐", "500", 110, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.cash);
        auto f = open("S");
        choosePartner(*f, 5);
        chooseMode(*f, QString::fromUtf8(c.mode));
        addLine(*f, 1, 3);
        addLine(*f, 2, 4);
        f->Et_Cash->setText(QString::fromUtf8(c.cash));
        const QString no = save(*f);
        EXPECT_DOUBLE_EQ(scalar("select money_no from wq_sell where order_no=:o", {{"o", no}}).toDouble(),
                         c.moneyNo);
        EXPECT_EQ(scalar("select count(*) from wq_paymemo where sub_order_no=:o", {{"o", no}}).toInt(),
                  c.vouchers);
    }
}

// A saved order changed under another pay mode (+2 copies of book 1: total 110 -> 130): its open
// amount and its automatic voucher follow the change, never as for a new order. What was paid
// stays paid.
TEST_F(SellSaveTest, ChangedOrderPayModeAndVoucher) {
    struct Case {
        const char* oldMode;
        const char* newMode;
        double moneyNo;
        int vouchers;
        double voucherSum; // of the one voucher left, when there is one
    } cases[] = {
        {"挂帐", "现金", 0, 1, 130},  // an unpaid order now paid in cash owes nothing
        {"现金", "现金", 20, 1, 130}, // the voucher is rewritten, not a second one made
        {"挂帐", "挂帐", 130, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.oldMode) + " -> " + c.newMode);
        const QString no = newSale(QString::fromUtf8(c.oldMode));
        auto f = openSaved("S", no);
        chooseMode(*f, QString::fromUtf8(c.newMode));
        goToBook(*f, 1);
        setCell(*f, "book_num", 5);
        save(*f);
        EXPECT_DOUBLE_EQ(scalar("select money_no from wq_sell where order_no=:o", {{"o", no}}).toDouble(),
                         c.moneyNo);
        EXPECT_EQ(scalar("select count(*) from wq_paymemo where sub_order_no=:o", {{"o", no}}).toInt(),
                  c.vouchers);
        if (c.vouchers == 1) {
            EXPECT_DOUBLE_EQ(
                scalar("select money_sum from wq_paymemo where sub_order_no=:o", {{"o", no}}).toDouble(),
                c.voucherSum);
        }
    }
}

// A customer order moves no stock and owes nothing; each line keeps the quantity ordered.
TEST_F(SellSaveTest, NewCustomerOrderMovesNoStock) {
    const QString no = newSale(QStringLiteral("挂帐"), QStringLiteral("Y"));
    EXPECT_EQ(stock(1), 100);
    EXPECT_EQ(
        scalar("select trim(cflag)||'/'||cast(money_no as integer)||'/'||cast(invoice_mno as integer) from "
               "wq_sell where order_no=:o",
               {{"o", no}})
            .toString(),
        "B/0/0");
    EXPECT_EQ(scalar("select sum(originnumber) from wq_sellmemo where order_no=:o", {{"o", no}}).toInt(), 7);
}

// A changed order moves only the differences, by the direction of its kind.
TEST_F(SellSaveTest, ChangedOrderMovesStockDifferences) {
    struct Case {
        const char* kind;
        const char* what;
        int book1Delta, book1OldLib, book1NewLib, book2Delta, book3Delta; // expected stock changes
    } cases[] = {
        {"S", "quantity 3 -> 5", -2, 0, 0, 0, 0},       {"S", "warehouse 1 -> 2, 3 -> 5", 3, 1, 2, 0, 0},
        {"S", "line of book 2 deleted", 0, 0, 0, 4, 0}, {"S", "line of book 3 added (6)", 0, 0, 0, 0, -6},
        {"C", "quantity 3 -> 5", 2, 0, 0, 0, 0},        {"C", "line of book 2 deleted", 0, 0, 0, -4, 0},
        {"K", "quantity 3 -> 5", 2, 0, 0, 0, 0},        {"K", "line of book 2 deleted", 0, 0, 0, -4, 0},
        {"D", "quantity 3 -> 5", -2, 0, 0, 0, 0},
    };
    // The store's second warehouse, the one a line is moved to.
    WQdb().execSql("insert into wq_lib_info(id,lib_name,store_no,remark) values(2,'二号仓',:s,'')",
                   {{"s", core::G().Gs_StoreNo}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ": " + c.what);
        const QString no = newSale(QStringLiteral("挂帐"), QLatin1String(c.kind));
        const int s1 = stock(1), s1lib2 = stock(1, 2), s2 = stock(2), s3 = stock(3);
        auto f = openSaved(QLatin1String(c.kind), no);
        const QString what = QLatin1String(c.what);
        if (what.startsWith("quantity")) {
            goToBook(*f, 1);
            setCell(*f, "book_num", 5);
        } else if (what.startsWith("warehouse")) {
            goToBook(*f, 1);
            setCell(*f, "lib_no", 2);
            setCell(*f, "book_num", 5);
        } else if (what.contains("deleted")) {
            goToBook(*f, 2);
            f->TQ_BookSInfo.remove();
        } else {
            addLine(*f, 3, 6);
        }
        save(*f);
        if (c.book1OldLib) {
            EXPECT_EQ(stock(1) - s1, c.book1Delta); // 3 back to warehouse 1
            EXPECT_EQ(stock(1, 2) - s1lib2, -5);    // 5 out of warehouse 2
        } else {
            EXPECT_EQ(stock(1) - s1, c.book1Delta);
        }
        EXPECT_EQ(stock(2) - s2, c.book2Delta);
        EXPECT_EQ(stock(3) - s3, c.book3Delta);
        EXPECT_EQ(
            scalar("select count(*) from wq_log where op_type like '修改%' and order_no=:o", {{"o", no}})
                .toInt(),
            1);
    }
}

// A costed order that is changed costs the changed copies and adds the cost to money_pf; a
// deleted line gives its cost and its copies back to the stock-in it was matched against.
TEST_F(SellSaveTest, ChangedCostedOrderCostsTheDifference) {
    core::G().PROFIT_CAL = QStringLiteral("1");
    struct Case {
        const char* what;
        double moneyPf; // of the order: 15 before (3 copies of book 1 at 10 x 0.5)
        int sellNum;    // copies of the stock-in matched: 3 before
    } cases[] = {{"quantity 3 -> 5", 25.0, 5}, {"line of book 1 deleted", 0.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WQdb().execSql("delete from wq_loadmemo");
        addStockIn(1, 50);
        const QString no = newSale();
        // The order as the costing run leaves it.
        WQdb().execSql("update wq_sell set cal_flag='1', money_pf=15 where order_no=:o", {{"o", no}});
        WQdb().execSql("update wq_sellmemo set exch_rate=15 where order_no=:o and book_id=1", {{"o", no}});
        WQdb().execSql("update wq_loadmemo set sell_num=3 where book_id=1");
        auto f = openSaved("S", no);
        goToBook(*f, 1);
        if (QString::fromUtf8(c.what).contains("deleted"))
            f->TQ_BookSInfo.remove();
        else
            setCell(*f, "book_num", 5);
        save(*f);
        EXPECT_DOUBLE_EQ(scalar("select money_pf from wq_sell where order_no=:o", {{"o", no}}).toDouble(),
                         c.moneyPf);
        EXPECT_EQ(scalar("select sell_num from wq_loadmemo where book_id=1").toInt(), c.sellNum);
        if (c.sellNum > 0) {
            EXPECT_DOUBLE_EQ(
                scalar("select exch_rate from wq_sellmemo where order_no=:o and book_id=1", {{"o", no}})
                    .toDouble(),
                c.moneyPf);
        }
    }
}

// A failure at any late step leaves the database as it was and the window holding the order;
// saving again books it once.
TEST_F(SellSaveTest, AFailureAtAnyStepLeavesNothingBehind) {
    core::G().PROFIT_CAL = QStringLiteral("1");
    struct Case {
        const char* step;
        const char* table;
        const char* event;
        bool changed; // the failure needs a changed, costed order
    } cases[] = {
        {"stock", "wq_libup", "update", false},
        {"voucher", "wq_pay", "insert", false},
        {"log", "wq_log", "insert", false},
        {"cost", "wq_loadmemo", "update", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        std::unique_ptr<TBookSellForm> f;
        QString no;
        if (c.changed) {
            addStockIn(1, 50);
            no = newSale();
            WQdb().execSql("update wq_sell set cal_flag='1' where order_no=:o", {{"o", no}});
            f = openSaved("S", no);
            goToBook(*f, 1);
            setCell(*f, "book_num", 6);
        } else {
            f = open("S");
            choosePartner(*f, 5);
            chooseMode(*f, QStringLiteral("现金"));
            addLine(*f, 1, 3);
        }
        const QStringList before = snapshot();
        failOn(QLatin1String(c.table), QLatin1String(c.event));
        prompts->answer(ui::Answer::Yes);
        EXPECT_THROW(f->SaveBtnClick(), db::DbError);
        stopFailing();
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(f->SaveBtn->isEnabled());
        ASSERT_EQ(f->TQ_BookSInfo.recordCount(), 1 + (c.changed ? 1 : 0));
        EXPECT_TRUE(f->TQ_BookSInfo.updatesPending());

        save(*f);
        const QString saved = f->Is_OrderNO;
        EXPECT_EQ(scalar("select count(*) from wq_sell where order_no=:o", {{"o", saved}}).toInt(), 1);
        if (c.changed) {
            EXPECT_EQ(saved, no);
            EXPECT_EQ(scalar("select sell_num from wq_loadmemo where book_id=1").toInt(), 3);
            WQdb().execSql("delete from wq_loadmemo");
        } else {
            EXPECT_EQ(scalar("select count(*) from wq_sellmemo where order_no=:o", {{"o", saved}}).toInt(),
                      1);
            EXPECT_EQ(scalar("select count(*) from wq_paymemo where sub_order_no=:o", {{"o", saved}}).toInt(),
                      1);
        }
    }
}

// The walk-in client pays cash: the mode becomes 现金, nothing stays open, no voucher and no
// partner serial.
TEST_F(SellSaveTest, WalkInClientWithNonCashMode) {
    core::SetConfigValue("USECLIENTONO", "1");
    core::G().USECLIENTONO = QStringLiteral("1");
    auto f = open("S");
    choosePartner(*f, 1);
    chooseMode(*f, QStringLiteral("挂帐"));
    addLine(*f, 1, 2);
    const QString no = save(*f);
    db::Query h = WQdb().exec("select mode_id,money_no,invoice_mno,client_ono from wq_sell where order_no=:o",
                              {{"o", no}});
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toInt(), 4);
    EXPECT_DOUBLE_EQ(h.value(1).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(h.value(2).toDouble(), 20.0);
    EXPECT_TRUE(h.value(3).toString().trimmed().isEmpty());
    EXPECT_EQ(scalar("select count(*) from wq_pay").toInt(), 0);
    EXPECT_EQ(stock(1), 98);
}

// Another workstation changed the order since this window loaded it: the save is refused and
// names who changed it; a payment recorded meanwhile is never overwritten.
TEST_F(SellSaveTest, ConcurrentChangeIsRefusedAndPaymentsSurvive) {
    const QString no = newSale();
    {
        auto f = openSaved("S", no);
        WQdb().execSql("update wq_sell set sts_time=current_timestamp, last_uptname='张三' where order_no=:o",
                       {{"o", no}});
        goToBook(*f, 1);
        setCell(*f, "book_num", 5);
        const int before = stock(1);
        prompts->answer(ui::Answer::Yes);
        try {
            f->SaveBtnClick();
            ADD_FAILURE() << "saved over another workstation's change";
        } catch (const core::DocumentChangedError& e) {
            EXPECT_TRUE(e.text().contains("张三")) << e.text().toStdString();
        }
        EXPECT_EQ(stock(1), before);
    }
    // A voucher lowers money_no without touching sts_time: the change keeps the payment.
    WQdb().execSql("update wq_sell set money_no=money_no-50 where order_no=:o", {{"o", no}});
    auto f = openSaved("S", no);
    WQdb().execSql("update wq_sell set money_no=money_no-10 where order_no=:o", {{"o", no}});
    goToBook(*f, 1);
    setCell(*f, "book_num", 5); // +20
    save(*f);
    EXPECT_DOUBLE_EQ(scalar("select money_no from wq_sell where order_no=:o", {{"o", no}}).toDouble(),
                     130.0 - 60.0);
}

// Each source kind converts into a new order once; a stock-in order converts again.
TEST_F(SellSaveTest, ConversionsBySourceKind) {
    struct Case {
        const char* source;
        const char* caption;
        int stockTaken;     // copies of book 1 (3 converted); a distribution source took them already
        int bookSum;        // copies converted (Y and D deliver book 1 only)
        bool convertsAgain; // a second conversion of the same source is allowed
        const char* logText;
    } cases[] = {
        {"I", "转批销", 3, 3, true, "新增批销单"},  {"C", "转批销", 3, 7, false, "新增批销单"},
        {"K", "转分发", 3, 7, false, "新增分发单"}, {"Y", "转批销", 3, 3, false, "新增批销单"},
        {"D", "转批销", 0, 3, false, "新增批销单"}, {"D", "转分发", 0, 3, false, "新增分发单"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.caption);
        const QString source = QLatin1String(c.source);
        const QString target = QString::fromUtf8(c.caption) == u"转分发" ? "D" : "S";
        QString sourceNo;
        if (source == u"I") {
            sourceNo = QStringLiteral("I-%1").arg(QString::fromUtf8(c.caption));
            WQdb().execSql(
                "insert into wq_loading(store_no,order_no,client_id,ctype,remark) values(:s,:o,9,'I','来货')",
                {{"s", store_}, {"o", sourceNo}});
            WQdb().execSql("insert into "
                           "wq_loadmemo(store_no,order_no,seq_no,book_id,book_name,isbn,ctype,book_num,price,"
                           "discount,lib_no,pack_num) values(:s,:o,1,1,'书1','x','I',3,10,0.6,1,10)",
                           {{"s", store_}, {"o", sourceNo}});
        } else {
            // Y and D orders made in the window; C and K too (their stock is what they add).
            sourceNo = newSale(QStringLiteral("挂帐"), source);
        }
        auto convertOnce = [&]() -> std::unique_ptr<TBookSellForm> {
            std::unique_ptr<TBookSellForm> f;
            if (source == u"Y" || source == u"D") {
                f = openSaved(source, sourceNo, "convert", QString::fromUtf8(c.caption));
            } else {
                f = open(target);
                f->OpenConvertSource(source, store_, sourceNo);
            }
            choosePartner(*f, 5);
            if (source == u"Y" || source == u"D") {
                // Only book 1 is delivered now.
                goToBook(*f, 2);
                setCell(*f, "tempnumber", 0);
            }
            prompts->answer(ui::Answer::Yes);
            f->Btn_CovOutClick();
            return f;
        };
        const int before = stock(1);
        const int sellBefore = scalar("select count(*) from wq_sell").toInt();
        auto f = convertOnce();
        EXPECT_TRUE(f->Btn_CovOut->isHidden());
        EXPECT_EQ(scalar("select count(*) from wq_sell").toInt(), sellBefore + 1);
        EXPECT_EQ(before - stock(1), c.stockTaken);
        db::Query h =
            WQdb().exec("select order_no,ctype,rate,cflag,resp_no,money_no,invoice_mno,book_sum from wq_sell "
                        "where resp_no=:r and cflag='C'",
                        {{"r", sourceNo}});
        ASSERT_TRUE(h.next());
        const QString newNo = h.value(0).toString();
        EXPECT_EQ(h.value(1).toString().trimmed(), target);
        EXPECT_EQ(h.value(2).toInt(), 12);
        EXPECT_EQ(h.value(7).toInt(), c.bookSum);
        EXPECT_DOUBLE_EQ(h.value(5).toDouble(), h.value(6).toDouble());
        EXPECT_EQ(
            scalar("select pack from wq_sellmemo where order_no=:o and book_id=1", {{"o", newNo}}).toString(),
            "0包3册");
        EXPECT_EQ(scalar("select count(*) from wq_log where op_type=:t and order_no=:o",
                         {{"t", QString::fromUtf8(c.logText)}, {"o", newNo}})
                      .toInt(),
                  1);
        if (source == u"Y" || source == u"D") {
            EXPECT_EQ(
                scalar("select book_num from wq_sellmemo where order_no=:o and book_id=1", {{"o", sourceNo}})
                    .toInt(),
                0);
        }
        if (source == u"C" || source == u"K") {
            EXPECT_EQ(scalar("select trim(sts)||'/'||trim(resp_no) from wq_sell where order_no=:o",
                             {{"o", sourceNo}})
                          .toString(),
                      "2/" + newNo);
        }

        // The same source again (a second window that had it open, or reopened).
        prompts->clear();
        const int count = scalar("select count(*) from wq_sell").toInt();
        auto again = convertOnce();
        EXPECT_EQ(scalar("select count(*) from wq_sell").toInt(), count + (c.convertsAgain ? 1 : 0));
        if (!c.convertsAgain) {
            EXPECT_FALSE(again->Btn_CovOut->isHidden());
        }
    }
}

// A customer order stays open while a line forwarded to a purchase order still owes copies.
TEST_F(SellSaveTest, CustomerOrderClosesOnlyWhenNothingIsOwed) {
    const QString no = newSale(QStringLiteral("挂帐"), QStringLiteral("Y"));
    // Another store's customer order of the number (its number is known only now): left as it was.
    const QDateTime old(QDate(2020, 1, 1), QTime(0, 0));
    WQdb().execSql("insert into wq_sell(store_no,order_no,client_id,ctype,sts,sts_time) values('B9',:o,5,'Y',"
                   "'0',:t)",
                   {{"o", no}, {"t", old}});
    WQdb().execSql("update wq_sellmemo set sts='1' where order_no=:o and book_id=2", {{"o", no}});
    auto f = openSaved("Y", no, "convert", QStringLiteral("转批销"));
    choosePartner(*f, 5);
    goToBook(*f, 2);
    setCell(*f, "tempnumber", 0);
    prompts->answer(ui::Answer::Yes);
    f->Btn_CovOutClick();
    EXPECT_EQ(scalar("select sts from wq_sell where store_no=:s and order_no=:o", {{"s", store_}, {"o", no}})
                  .toString()
                  .trimmed(),
              "0");
    EXPECT_EQ(scalar("select sts_time from wq_sell where store_no='B9'").toDateTime(), old);
}

// The print hand-over writes the order's lines; with the standard print type the operator is told.
TEST_F(SellSaveTest, PrintHandOverMakesAPdfOfTheOrder) {
    const QString pdf = tempPath("order.pdf");
    auto previous = printing::TFM_PrintOrder::SetPrinterChooser([pdf](QWidget*) {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdf);
        return p;
    });
    core::SetConfigValue("PRNSELLAUTO", "1");
    core::G().PRN_ORDERTYPE = 0;
    {
        auto f = open("S");
        choosePartner(*f, 5);
        addLine(*f, 1, 3);
        addLine(*f, 3, 2);
        prompts->answer(ui::Answer::Yes);
        f->SaveBtnClick();
        EXPECT_TRUE(prompts->lastText().contains("打印类型")) << prompts->lastText().toStdString();
        EXPECT_FALSE(QFile::exists(pdf));
        EXPECT_EQ(f->TQ_BookSInfo.recordCount(), 2); // the window still shows the order

        core::G().PRN_ORDERTYPE = 1;
        f->PrintBtnClick();
    }
    printing::TFM_PrintOrder::SetPrinterChooser(previous);
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = test::PdfPages(pdf).join('\n');
    EXPECT_TRUE(text.contains("书1")) << text.toStdString();
    EXPECT_TRUE(text.contains("书3")) << text.toStdString();
    EXPECT_TRUE(text.contains("批销单"));
}
