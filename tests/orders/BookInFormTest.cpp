#include "orders/BookInForm.h"

#include "core/DocumentWriter.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/TypedNumber.h"
#include "orders/PurchaseSave.h"
#include "orders/SellLinesModel.h"
#include "printing/FM_PrintOrder.h"
#include "support/ClockBounds.h"
#include "support/DbFixture.h"
#include "support/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyle>
#include <QTableView>
#include <QTest>

using namespace orders;

namespace {

class BookInFormTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        store_ = core::G().Gs_StoreNo;
        core::G().Gs_Operator = QStringLiteral("管理员");
        core::G().Gs_OperatorId = QStringLiteral("01");
        db().execSql("insert into wq_lib_info(id,lib_name,store_no,remark) values(2,'二号仓',:s,'')",
                     {{"s", store_}});
        core::G().Gi_LibCnt = 2;
        addBook(101, "9787000000001", "红楼梦", 50.0);
        addBook(102, "9787000000002", "水浒传", 40.0);
        addSupplier(7, "新华书店", 0.6);
    }
    db::Connection& db() { return core::MainDb(); }

    void addBook(int id, const QString& isbn, const QString& name, double price, double inDiscount = 0.6,
                 const QString& busiClass = QStringLiteral("图书")) {
        db().execSql(
            "insert into wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,publish,price,in_price,discount,"
            "in_discount,busi_class,self_class,pack,cover) values(:s,:id,:isbn,:sn,:n,'',:p,:price,:inp,1,"
            ":ind,:bc,'',10,0)",
            {{"s", store_},
             {"id", id},
             {"isbn", isbn},
             {"sn", QStringLiteral("S%1").arg(id)},
             {"n", name},
             {"p", QStringLiteral("人民")},
             {"price", price},
             {"inp", price * inDiscount},
             {"ind", inDiscount},
             {"bc", busiClass}});
    }
    void addSupplier(int id, const QString& name, double discount) {
        db().execSql("insert into wq_client(store_no,id,ctype,name,name_jp,ibdiscount,tot_money,sts) "
                     "values(:s,:id,'P',:n,'',:d,0,'0')",
                     {{"s", store_}, {"id", id}, {"n", name}, {"d", discount}});
    }
    int stock(int bookId, int libNo) {
        return db()
            .scalar("select lib from wq_libup where store_no=:s and book_id=:b and lib_no=:l",
                    {{"s", store_}, {"b", bookId}, {"l", libNo}})
            .toInt();
    }
    int count(const QString& sql, const QVariantMap& p = {}) { return db().scalar(sql, p).toInt(); }

    std::unique_ptr<TBookInForm> open(const QString& kind) { return std::make_unique<TBookInForm>(kind); }
    static void enterCode(TBookInForm& f, const QString& code) {
        f.CT_ISBN->setText(code);
        f.CT_ISBNKeyPress();
    }
    static void choosePartner(TBookInForm& f, int id) {
        f.CT_Client_ID->setText(QString::number(id));
        f.CT_Client_IDEnter();
    }
    static bool setCell(TBookInForm& f, const QString& field, const QVariant& value) {
        auto* m = f.LinesModel();
        return m->setData(m->index(f.TQ_BookInInfo.currentRow(), m->columnOfField(field)), value);
    }
    static void chooseMode(TBookInForm& f, const QString& mode) {
        f.CT_Mode->setCurrentIndex(f.CT_Mode->findText(mode));
    }
    // Saves and answers the confirmation; I orders reset afterwards unless PRNINSHOWMESG is "1".
    // With the standard print type nobody is asked to print.
    void save(TBookInForm& f) {
        prompts->answer(ui::Answer::Yes); // 确认保存吗？
        f.SaveBtnClick();
    }
    QString lastOrder(const QString& kind) {
        return db()
            .scalar("select max(order_no) from wq_loading where store_no=:s and ctype=:k",
                    {{"s", store_}, {"k", kind}})
            .toString()
            .trimmed();
    }
    // A saved order of one line of book 101, kind and quantity given, by the window.
    QString saveOneLine(const QString& kind, int qty, int lib = 1, int issuing = 1) {
        auto f = open(kind);
        if (kind != u"L")
            choosePartner(*f, 7);
        chooseMode(*f, QStringLiteral("挂帐"));
        enterCode(*f, QStringLiteral("9787000000001"));
        EXPECT_TRUE(setCell(*f, "book_num", qty));
        EXPECT_TRUE(setCell(*f, "lib_no", lib));
        if (kind == u"L") {
            EXPECT_TRUE(setCell(*f, "tempnumber", issuing));
        }
        save(*f);
        return lastOrder(kind);
    }

    QString store_;
};

// Each kind opens with its own caption, partner rule, columns and defaults.
TEST_F(BookInFormTest, LookAndDefaultsPerKind) {
    core::SetConfigValue("DEFMODEIDLOAD", "3");
    struct Case {
        const char* kind;
        const char* caption;
        const char* group;
        const char* toDate;
        int client;
        bool partnerEnabled;
        bool issuingShown;
        const char* mode;
        const char* libTitle;
    } cases[] = {
        {"I", "进货单 (按保存生成单号)", "进货单明细", "结算期限", 0, true, false, "汇款", "仓号"},
        {"B", "进货退货单 (按保存生成单号)", "进货退货单明细", "结算期限", 0, true, false, "汇款", "仓号"},
        {"X", "报订单 (按保存生成单号)", "报订单明细", "要书时间", 0, true, false, "挂帐", "仓号"},
        {"L", "转仓单 (按保存生成单号)", "分发/转仓单明细", "结算期限", 2, false, true, "挂帐", "转入仓"},
    };
    for (const Case& c : cases) {
        const QDate before = QDate::currentDate();
        auto f = open(c.kind);
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(f->ReadCtype(), QLatin1String(c.kind));
        EXPECT_EQ(f->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(f->GB_Lines->title(), QString::fromUtf8(c.group));
        EXPECT_EQ(f->Lb_ToDate->text(), QString::fromUtf8(c.toDate));
        EXPECT_EQ(f->Ii_ClientID, c.client);
        EXPECT_EQ(f->CT_Client_ID->isEnabled(), c.partnerEnabled);
        EXPECT_EQ(!f->Grid->isColumnHidden(f->ColumnOf("tempnumber")), c.issuingShown);
        EXPECT_EQ(f->CT_Mode->currentText(), QString::fromUtf8(c.mode));
        EXPECT_EQ(f->LinesModel()->headerData(f->ColumnOf("lib_no"), Qt::Horizontal).toString(),
                  QString::fromUtf8(c.libTitle));
        EXPECT_TRUE(f->Btn_Dist->isEnabled()); // opens the distribution window
        EXPECT_FALSE(f->PrintBtn->isEnabled());
        EXPECT_TRUE(test::DayTakenBetween(f->CT_To_Date->date(), before, QDate::currentDate(), 60));
    }
}

// The warehouse titles are the kind's own: the layout a transfer window saves as it closes gives
// the windows opened after it no 转入仓 or 转出仓.
TEST_F(BookInFormTest, WarehouseTitlesAreTheKindsWhateverLayoutWasSaved) {
    open("L")->close();
    struct Case {
        const char* kind;
        const char* warehouse;
        const char* issuing;
    } cases[] = {{"B", "仓号", "实到数量"},
                 {"I", "仓号", "实到数量"},
                 {"X", "仓号", "实到数量"},
                 {"L", "转入仓", "转出仓"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto f = open(c.kind);
        auto title = [&](const char* field) {
            return f->LinesModel()->headerData(f->ColumnOf(QLatin1String(field)), Qt::Horizontal).toString();
        };
        EXPECT_EQ(title("lib_no"), QString::fromUtf8(c.warehouse));
        EXPECT_EQ(title("tempnumber"), QString::fromUtf8(c.issuing));
        f->close(); // its own layout is saved in turn
    }
}

// A transfer's two warehouse columns hold their titles whole, in a large font too.
TEST_F(BookInFormTest, TransferWarehouseColumnsHoldTheirTitles) {
    const QFont usual = QApplication::font();
    QFont large = usual;
    large.setPixelSize(20);
    QApplication::setFont(large);
    auto f = open("L");
    QApplication::setFont(usual);
    const QHeaderView* header = f->Grid->horizontalHeader();
    const int margins = 2 * f->Grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (const char* field : {"lib_no", "tempnumber"}) {
        const int column = f->ColumnOf(QLatin1String(field));
        ASSERT_FALSE(f->Grid->isColumnHidden(column)) << field;
        const QString title = f->LinesModel()->headerData(column, Qt::Horizontal).toString();
        EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(title) + margins)
            << title.toStdString();
    }
}

// A new stock-in: lines numbered, stock in, the voucher of a cash order, the log; the window resets.
TEST_F(BookInFormTest, NewStockInBooksLinesStockVoucherAndLog) {
    auto f = open("I");
    choosePartner(*f, 7);
    EXPECT_EQ(f->CT_Discount->text(), "0.6");
    chooseMode(*f, QStringLiteral("现金"));
    enterCode(*f, "9787000000001");
    ASSERT_TRUE(setCell(*f, "book_num", 10));
    enterCode(*f, "9787000000002");
    ASSERT_TRUE(setCell(*f, "book_num", 5));
    ASSERT_TRUE(setCell(*f, "lib_no", 2));
    EXPECT_EQ(f->ST_MoneyS->text(), "420.00"); // 10*50*0.6 + 5*40*0.6
    f->Et_OtherFee->setText("10");
    f->Et_Cash->setText("100");
    save(*f);
    EXPECT_EQ(prompts->lastText(), "成功保存记录");
    const QString no = lastOrder("I");
    ASSERT_FALSE(no.isEmpty());
    EXPECT_EQ(
        count("select count(*) from wq_loadmemo where store_no=:s and order_no=:o and seq_no in (1,2) and "
              "client_id=7 and ctype='I' and trans_flag='0'",
              {{"s", store_}, {"o", no}}),
        2);
    db::Query h =
        db().exec("select money_s,money_no,invoice_mno,book_sum,rec_num,cflag,discount from wq_loading "
                  "where store_no=:s and order_no=:o",
                  {{"s", store_}, {"o", no}});
    ASSERT_TRUE(h.next());
    EXPECT_DOUBLE_EQ(h.value(0).toDouble(), 420.0);
    EXPECT_DOUBLE_EQ(h.value(1).toDouble(), 330.0); // 430 - 100 cash
    EXPECT_DOUBLE_EQ(h.value(2).toDouble(), 430.0);
    EXPECT_EQ(h.value(3).toInt(), 15);
    EXPECT_EQ(h.value(4).toInt(), 2);
    EXPECT_EQ(h.value(5).toString().trimmed(), "J");
    EXPECT_DOUBLE_EQ(h.value(6).toDouble(), 0.6);
    EXPECT_EQ(stock(101, 1), 10);
    EXPECT_EQ(stock(102, 2), 5);
    EXPECT_EQ(count("select count(*) from wq_paymemo where sub_order_no=:o", {{"o", no}}), 1);
    EXPECT_EQ(count("select count(*) from wq_log where op_type='新增进货单' and order_no=:o", {{"o", no}}),
              1);
    EXPECT_TRUE(f->TQ_BookInInfo.isEmpty()) << "an I order resets after the save";
}

// Another store's supplier of the same id and its stock-in of the same supplier number, written
// before this store's, are not this store's: a new stock-in is warned of the number only beside
// this store's stock-ins, and a saved one opens with this store's supplier name.
TEST_F(BookInFormTest, SupplierNumberWarningAndNameKeepToTheStore) {
    const QString warning = QStringLiteral("注意！有相同对方单号,此单可能已录过，请查实。");
    db().execSql("insert into wq_client(store_no,id,ctype,name,name_jp,ibdiscount,tot_money,sts) "
                 "values('80002',8,'P','分店供应','',0.6,0,'0')");
    db().execSql("insert into wq_loading(store_no,order_no,ctype,client_id,resp_no,order_date,sts_time) "
                 "values('80002','I9','I',8,'F-1',current_timestamp,current_timestamp)");
    addSupplier(8, "远方书社", 0.6);
    auto stockIn = [&](bool warned) {
        auto f = open("I");
        choosePartner(*f, 8);
        chooseMode(*f, QStringLiteral("挂帐"));
        enterCode(*f, "9787000000001");
        EXPECT_TRUE(setCell(*f, "book_num", 1));
        f->CT_Allot_no->setText("F-1");
        if (warned)
            prompts->answer(ui::Answer::Ok); // the warning comes before the confirmation
        save(*f);
        EXPECT_EQ(prompts->lastText(), "成功保存记录");
    };
    stockIn(false);
    EXPECT_FALSE(prompts->sawText(warning));
    const QString no = lastOrder("I");
    EXPECT_EQ(count("select count(*) from wq_loading where store_no=:s and resp_no='F-1'", {{"s", store_}}),
              1);
    prompts->clear();
    stockIn(true);
    EXPECT_TRUE(prompts->sawText(warning));

    auto f = open("I");
    f->OpenSavedOrder(no, "view");
    EXPECT_EQ(f->CT_Client_Name->currentText(), "8-远方书社");
}

// A stock-in writes its purchase and sale discounts back to the books of the order's store, in
// the save's transaction.
TEST_F(BookInFormTest, StockInWritesDiscountsBackToTheBooks) {
    core::SetConfigValue("USESAVEINUPTINDISC", "1");
    core::SetConfigValue("INPUTINDISCSELLDISC", "1");
    core::SetConfigValue("NETSTORE_QRYSTS", "1");
    db().execSql("update wq_bookinfo set trans_flag='1' where id=101");
    auto f = open("I");
    EXPECT_FALSE(f->Grid->isColumnHidden(f->ColumnOf("sell_discount")));
    choosePartner(*f, 7);
    chooseMode(*f, QStringLiteral("挂帐"));
    enterCode(*f, "9787000000001");
    ASSERT_TRUE(setCell(*f, "book_num", 2));
    ASSERT_TRUE(setCell(*f, "discount", 0.55));
    ASSERT_TRUE(setCell(*f, "sell_discount", 0.8));
    EXPECT_FALSE(setCell(*f, "sell_discount", 1.2)) << "a discount above 1 is refused";
    EXPECT_EQ(prompts->lastText(), "折扣不能大于1");
    f->SaveBtnClick(); // asks nothing: the refused line keeps the save from running
    EXPECT_EQ(count("select count(*) from wq_loading"), 0);
    ASSERT_TRUE(setCell(*f, "sell_discount", 0.8));
    save(*f);
    db::Query b = db().exec("select in_discount,discount,trans_flag,sts from wq_bookinfo where id=101");
    ASSERT_TRUE(b.next());
    EXPECT_DOUBLE_EQ(b.value(0).toDouble(), 0.55);
    EXPECT_DOUBLE_EQ(b.value(1).toDouble(), 0.8);
    EXPECT_EQ(b.value(2).toString().trimmed(), "2");
    EXPECT_EQ(b.value(3).toString().trimmed(), "5");
    EXPECT_DOUBLE_EQ(db().scalar("select discount from wq_bookinfo where id=102").toDouble(), 1.0);
}

// The checks refuse in their order and leave the window as it was.
TEST_F(BookInFormTest, SaveChecksRefuseWithTheirMessages) {
    auto f = open("B");
    f->SaveBtnClick();
    EXPECT_EQ(prompts->lastText(), "供货单位不能为空");
    choosePartner(*f, 7);
    f->CT_Mode->setCurrentIndex(-1);
    f->SaveBtnClick();
    EXPECT_EQ(prompts->lastText(), "请选择支付方式");
    chooseMode(*f, QStringLiteral("挂帐"));
    f->SaveBtnClick();
    EXPECT_EQ(prompts->lastText(), "请输入书目记录");
    enterCode(*f, "9787000000001");
    EXPECT_FALSE(setCell(*f, "discount", QVariant()));
    EXPECT_EQ(prompts->lastText(), "折扣不能为空");
    EXPECT_EQ(count("select count(*) from wq_loading"), 0);
}

// Stock of a changed order: a warehouse change moves the old quantity out of the old warehouse;
// a transfer moves both warehouses by the differences.
TEST_F(BookInFormTest, ChangedOrdersMoveStockByTheirDifferences) {
    struct Case {
        const char* kind;
        int qty, lib, issuing;          // saved
        int newQty, newLib, newIssuing; // changed to
        int lib1, lib2;                 // stock after the change
        double moneyNo;                 // open amount after the change
    } cases[] = {
        {"I", 10, 1, 0, 12, 2, 0, 0, 12, 360}, // I: warehouse 1 -> 2
        {"B", 5, 1, 0, 3, 1, 0, -3, 0, 90},    // B: 5 -> 3 gives 2 back
        {"L", 10, 1, 2, 12, 1, 2, 12, -12, 0}, // L quantity only: 2 more on each side
        {"L", 10, 1, 2, 12, 2, 1, -12, 12, 0}, // L both warehouses swapped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.newQty));
        db().execSql("delete from wq_libup");
        const QString no = saveOneLine(c.kind, c.qty, c.lib, c.issuing);
        auto f = open(c.kind);
        f->OpenSavedOrder(no, "update");
        ASSERT_EQ(f->TQ_BookInInfo.recordCount(), 1);
        ASSERT_TRUE(setCell(*f, "book_num", c.newQty));
        ASSERT_TRUE(setCell(*f, "lib_no", c.newLib));
        if (QLatin1String(c.kind) == QLatin1String("L")) {
            ASSERT_TRUE(setCell(*f, "tempnumber", c.newIssuing));
        }
        save(*f);
        EXPECT_EQ(stock(101, 1), c.lib1);
        EXPECT_EQ(stock(101, 2), c.lib2);
        EXPECT_DOUBLE_EQ(
            db().scalar("select money_no from wq_loading where order_no=:o", {{"o", no}}).toDouble(),
            c.moneyNo);
        EXPECT_EQ(
            count("select count(*) from wq_log where op_type like '修改%' and order_no=:o", {{"o", no}}), 1);
    }
}

// A transfer line from a warehouse into itself is refused at the save, the line named with the
// ways to set its warehouse, and nothing is written; the 转入仓 box acts only through 重置仓号.
TEST_F(BookInFormTest, TransferIntoTheIssuingWarehouseIsRefusedAndWritesNothing) {
    const QString refusal = QStringLiteral(
        "第2行《水浒传》的转出仓和转入仓都是1号仓，这样转仓不移动库存，不能保存。\n"
        "请在这一行的“转入仓”或“转出仓”列填另一个仓号；或在“仓库”处选“转入仓”或“转出仓”和仓库，再按"
        "“重置仓号”（改所有行）。");
    auto f = open("L");
    enterCode(*f, "9787000000001");
    ASSERT_TRUE(setCell(*f, "book_num", 3));
    ASSERT_TRUE(setCell(*f, "tempnumber", 2)); // 2 -> 1 moves
    enterCode(*f, "9787000000002");
    ASSERT_TRUE(setCell(*f, "book_num", 4)); // the new line's defaults: 1 -> 1
    f->cb_LibType->setCurrentText(QStringLiteral("转入仓"));
    f->cb_LibList->setCurrentText(QStringLiteral("二号仓")); // chosen, 重置仓号 not pressed
    f->TQ_BookInInfo.first();
    prompts->clear();
    f->SaveBtnClick();
    EXPECT_EQ(prompts->texts(), QStringList{refusal}) << "refused before the confirmation";
    EXPECT_EQ(f->TQ_BookInInfo.currentRow(), 1) << "the refused line is current";
    for (const char* table : {"wq_loading", "wq_loadmemo", "wq_libup", "wq_log"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from ") + QLatin1String(table)), 0) << table;
    EXPECT_TRUE(f->SaveBtn->isEnabled());

    f->Btn_ReSetLibClick(); // every line into 二号仓: line 1 is now 2 -> 2
    f->SaveBtnClick();
    EXPECT_EQ(prompts->lastText(),
              QString(refusal).replace("第2行《水浒传》", "第1行《红楼梦》").replace("1号仓", "2号仓"));
    EXPECT_EQ(count("select count(*) from wq_loading"), 0);
    ASSERT_TRUE(setCell(*f, "tempnumber", 1));
    save(*f);
    EXPECT_EQ(prompts->lastText(), "成功保存记录");
    EXPECT_EQ(stock(101, 1), -3);
    EXPECT_EQ(stock(101, 2), 3);
    EXPECT_EQ(stock(102, 1), -4);
    EXPECT_EQ(stock(102, 2), 4);

    // A saved transfer changed into itself is refused the same way and keeps its stock.
    const QString no = lastOrder("L");
    auto changed = open("L");
    changed->OpenSavedOrder(no, "update");
    changed->TQ_BookInInfo.first();
    ASSERT_TRUE(setCell(*changed, "tempnumber", 2));
    changed->SaveBtnClick();
    EXPECT_TRUE(prompts->lastText().startsWith("第1行《红楼梦》的转出仓和转入仓都是2号仓"))
        << prompts->lastText().toStdString();
    EXPECT_EQ(stock(101, 1), -3);
    EXPECT_EQ(stock(101, 2), 3);
    EXPECT_EQ(count("select count(*) from wq_log where op_type like '修改%'"), 0);
}

// Deleting a line of a saved transfer returns its quantity to the issuing warehouse and takes it
// from the receiving one.
TEST_F(BookInFormTest, DeletedTransferLineReversesBothWarehouses) {
    const QString no = saveOneLine("L", 7, 1, 2);
    EXPECT_EQ(stock(101, 1), 7);
    EXPECT_EQ(stock(101, 2), -7);
    auto f = open("L");
    f->OpenSavedOrder(no, "update");
    enterCode(*f, "9787000000002"); // a second line keeps the order non-empty
    ASSERT_TRUE(setCell(*f, "book_num", 1));
    ASSERT_TRUE(setCell(*f, "tempnumber", 2));
    f->TQ_BookInInfo.first();
    prompts->answer(ui::Answer::Yes);
    f->BTN_MDelClick();
    save(*f);
    EXPECT_EQ(stock(101, 1), 0);
    EXPECT_EQ(stock(101, 2), 0);
}

// A failure after header and lines (here the log refuses its row) leaves nothing stored, the
// window keeps the order, and saving again books it once.
TEST_F(BookInFormTest, FailureAfterTheLinesStoresNothingAndSavingAgainBooksOnce) {
    db().execSql("create exception e_test_fail 'log refused'");
    db().execSql("create trigger t_test_fail for wq_log before insert as begin exception e_test_fail; end");
    auto f = open("I");
    choosePartner(*f, 7);
    chooseMode(*f, QStringLiteral("现金"));
    enterCode(*f, "9787000000001");
    ASSERT_TRUE(setCell(*f, "book_num", 4));
    prompts->answer(ui::Answer::Yes);
    EXPECT_THROW(f->SaveBtnClick(), db::DbError);
    EXPECT_EQ(count("select count(*) from wq_loading"), 0);
    EXPECT_EQ(count("select count(*) from wq_loadmemo"), 0);
    EXPECT_EQ(count("select count(*) from wq_libup"), 0);
    EXPECT_EQ(count("select count(*) from wq_pay"), 0);
    EXPECT_EQ(f->TQ_BookInInfo.recordCount(), 1);
    EXPECT_TRUE(f->SaveBtn->isEnabled());
    db().execSql("drop trigger t_test_fail");
    save(*f);
    EXPECT_EQ(count("select count(*) from wq_loading"), 1);
    EXPECT_EQ(count("select count(*) from wq_loadmemo"), 1);
    EXPECT_EQ(stock(101, 1), 4);
    EXPECT_EQ(count("select count(*) from wq_pay"), 1);
}

// A saved order changed on another workstation meanwhile is refused.
TEST_F(BookInFormTest, ChangeOverAnotherWorkstationsNewerChangeIsRefused) {
    const QString no = saveOneLine("B", 3);
    auto f = open("B");
    f->OpenSavedOrder(no, "update");
    db().execSql(
        "update wq_loading set sts_time=dateadd(1 minute to sts_time),last_uptname='张三' where order_no=:o",
        {{"o", no}});
    ASSERT_TRUE(setCell(*f, "book_num", 9));
    prompts->answer(ui::Answer::Yes);
    EXPECT_THROW(f->SaveBtnClick(), core::DocumentChangedError);
    EXPECT_EQ(stock(101, 1), -3);
}

// X -> I: arrived quantities are booked (above the outstanding one too), the X lines are lowered
// by at most what is outstanding, and the X order closes when nothing is left.
TEST_F(BookInFormTest, PurchaseOrderConvertsArrivalsPartlyThenFully) {
    auto x = open("X");
    choosePartner(*x, 7);
    enterCode(*x, "9787000000001");
    ASSERT_TRUE(setCell(*x, "book_num", 10));
    enterCode(*x, "9787000000002");
    ASSERT_TRUE(setCell(*x, "book_num", 4));
    save(*x);
    const QString xno = lastOrder("X");
    EXPECT_EQ(count("select sum(originnumber) from wq_loadmemo where order_no=:o", {{"o", xno}}), 14);
    EXPECT_EQ(stock(101, 1), 0) << "an X order moves no stock";

    auto c = open("X");
    c->OpenSavedOrder(xno, "convert");
    choosePartner(*c, 7);
    ASSERT_TRUE(!c->Btn_CovIn->isHidden());
    ASSERT_EQ(c->TQ_BookInInfo.recordCount(), 2);
    c->TQ_BookInInfo.first();
    ASSERT_TRUE(setCell(*c, "tempnumber", 6)); // partial
    EXPECT_EQ(c->TQ_BookInInfo.asInteger("number_c"), -4);
    // 实到数量 is a number of copies: a code's first digits typed there are refused, the arrival kept.
    EXPECT_THROW(setCell(*c, "tempnumber", QStringLiteral("978702003")), db::TypedNumberError);
    EXPECT_EQ(c->TQ_BookInInfo.asInteger("tempnumber"), 6);
    c->TQ_BookInInfo.next();
    ASSERT_TRUE(setCell(*c, "tempnumber", 5)); // one above the outstanding 4
    prompts->answer(ui::Answer::Yes);
    c->Btn_CovInClick();
    EXPECT_TRUE(prompts->shown().at(prompts->shown().size() - 2).text.contains("水浒传"));
    EXPECT_EQ(prompts->lastText(), "已经成功转为进货单");
    EXPECT_EQ(stock(101, 1), 6);
    EXPECT_EQ(stock(102, 1), 5);
    EXPECT_EQ(count("select book_num from wq_loadmemo where order_no=:o and book_id=101", {{"o", xno}}), 4);
    EXPECT_EQ(count("select book_num from wq_loadmemo where order_no=:o and book_id=102", {{"o", xno}}), 0);
    EXPECT_EQ(db().scalar("select sts from wq_loading where order_no=:o", {{"o", xno}}).toString().trimmed(),
              "0");
    const QString ino = lastOrder("I");
    db::Query h =
        db().exec("select money_s,invoice_mno,book_sum,rate from wq_loading where order_no=:o", {{"o", ino}});
    ASSERT_TRUE(h.next());
    EXPECT_DOUBLE_EQ(h.value(0).toDouble(), 6 * 30.0 + 5 * 24.0);
    EXPECT_DOUBLE_EQ(h.value(1).toDouble(), h.value(0).toDouble());
    EXPECT_EQ(h.value(2).toInt(), 11);
    EXPECT_EQ(h.value(3).toInt(), 12);
    EXPECT_EQ(count("select count(*) from wq_log where op_type='新增进货单' and order_no=:o", {{"o", ino}}),
              1);

    // the rest arrives: the X order closes
    auto c2 = open("X");
    c2->OpenSavedOrder(xno, "convert");
    choosePartner(*c2, 7);
    ASSERT_EQ(c2->TQ_BookInInfo.recordCount(), 1);
    prompts->answer(ui::Answer::Yes);
    c2->Btn_CovInClick();
    EXPECT_EQ(stock(101, 1), 10);
    EXPECT_EQ(db().scalar("select sts from wq_loading where order_no=:o", {{"o", xno}}).toString().trimmed(),
              "2");
}

// Two conversion windows on one purchase order: the second finds the lines already lowered and
// stores nothing.
TEST_F(BookInFormTest, SecondConversionOfTheSameArrivalIsRefused) {
    auto x = open("X");
    choosePartner(*x, 7);
    enterCode(*x, "9787000000001");
    ASSERT_TRUE(setCell(*x, "book_num", 10));
    save(*x);
    const QString xno = lastOrder("X");
    auto a = open("X");
    a->OpenSavedOrder(xno, "convert");
    choosePartner(*a, 7);
    auto b = open("X");
    b->OpenSavedOrder(xno, "convert");
    choosePartner(*b, 7);
    prompts->answer(ui::Answer::Yes);
    a->Btn_CovInClick();
    prompts->answer(ui::Answer::Yes);
    EXPECT_THROW(b->Btn_CovInClick(), db::DbError);
    EXPECT_EQ(stock(101, 1), 10);
    EXPECT_EQ(count("select count(*) from wq_loading where ctype='I'"), 1);
}

// A sales return converts into a stock-in return once; the return is marked in the same
// transaction, so a second window cannot take it again.
TEST_F(BookInFormTest, SalesReturnConvertsIntoPurchaseReturnOnce) {
    db().execSql("insert into wq_sell(store_no,order_no,client_id,ctype,sts) values(:s,'C0001',1,'C','0')",
                 {{"s", store_}});
    db().execSql(
        "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,isbn,book_name,publish,price,discount,"
        "book_num,money_m,money_s,lib_no,ctype,sts,pack_num) "
        "values(:s,'C0001',1,101,'9787000000001','红楼梦',"
        "'人民',50,0.7,3,150,105,1,'C','0',10)",
        {{"s", store_}});
    auto first = open("B");
    first->OpenSalesReturnForConversion("C0001");
    auto second = open("B");
    second->OpenSalesReturnForConversion("C0001");
    EXPECT_EQ(first->Btn_CovIn->text(), "转进货退货");
    EXPECT_FALSE(first->SaveBtn->isEnabled());
    for (TBookInForm* f : {first.get(), second.get()}) {
        choosePartner(*f, 7);
        chooseMode(*f, QStringLiteral("挂帐"));
    }
    prompts->answer(ui::Answer::Yes);
    first->Btn_CovInClick();
    EXPECT_EQ(prompts->lastText(), "已经成功转为进货退货单");
    const QString bno = lastOrder("B");
    EXPECT_EQ(stock(101, 1), -3);
    db::Query s = db().exec("select sts,resp_no from wq_sell where order_no='C0001'");
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.value(0).toString().trimmed(), "2");
    EXPECT_EQ(s.value(1).toString().trimmed(), bno);
    prompts->answer(ui::Answer::Yes);
    try {
        second->Btn_CovInClick();
        ADD_FAILURE() << "converted twice";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.text(), "已转为过进货单，不能再转。");
    }
    EXPECT_EQ(stock(101, 1), -3);
    EXPECT_EQ(count("select count(*) from wq_loading where ctype='B'"), 1);
}

// Printing: the standard type says where it is printed; the custom type hands the header lines
// over and resets the window.
TEST_F(BookInFormTest, PrintingHandsTheHeaderLinesOver) {
    core::SetConfigValue("PRNINSHOWMESG", "1");
    auto f = open("I");
    auto enterOrder = [&] {
        choosePartner(*f, 7);
        chooseMode(*f, QStringLiteral("挂帐"));
        enterCode(*f, "9787000000001");
        ASSERT_TRUE(setCell(*f, "book_num", 2));
        f->CT_Remark->setText(QString(100, QChar(u'字')));
    };
    enterOrder();
    prompts->answer(ui::Answer::Yes); // 确认保存吗？
    f->SaveBtnClick();
    EXPECT_FALSE(prompts->sawText("打印单据吗？")) << "type 0 prints nothing: nobody is asked";
    EXPECT_TRUE(f->TQ_BookInInfo.isEmpty()) << "type 0 goes on to a new order";
    f->PrintBtnClick();
    EXPECT_TRUE(prompts->lastText().contains("打印类型")) << prompts->lastText().toStdString();

    core::G().PRN_ORDERTYPE = 1;
    enterOrder();
    prompts->answer(ui::Answer::Yes); // 确认保存吗？
    prompts->answer(ui::Answer::Ok);  // 成功保存记录
    prompts->answer(ui::Answer::Yes); // 打印单据吗？
    QString type, title, queryB;
    QStringList items;
    const bool shown =
        test::DriveModal<printing::TFM_PrintOrder>([&] { f->SaveBtnClick(); },
                                                   [&](printing::TFM_PrintOrder& prn) {
                                                       type = prn.Is_Type;
                                                       title = prn.edtHeaderFont->text();
                                                       queryB = prn.Is_QueryB;
                                                       items = prn.Is_Items;
                                                       EXPECT_EQ(prn.TQ_Print.data(), &f->TQ_BookInInfo)
                                                           << "自定义单 prints the window's lines";
                                                       prn.Btn_quitClick();
                                                   });
    ASSERT_TRUE(shown) << "the print window shows modally";
    EXPECT_EQ(type, "SELL");
    EXPECT_EQ(title, "进货单");
    EXPECT_EQ(queryB, "0");
    ASSERT_GE(items.size(), 7);
    EXPECT_TRUE(items.at(0).startsWith("进货单号：" + lastOrder("I")));
    EXPECT_EQ(items.at(1), "单位名称:新华书店");
    EXPECT_EQ(items.at(3), "品种数:1  总册数:2");
    EXPECT_EQ(items.at(4), "总码洋:100.00  总实洋:60.00");
    EXPECT_EQ(items.at(5), "实洋合计:陆拾元整");
    EXPECT_EQ(items.size(), 8) << "a 100-character remark prints on two lines";
    EXPECT_TRUE(f->TQ_BookInInfo.isEmpty()) << "printing resets to a new order";
}

// The clerk's keys go wherever the keyboard focus is. Code and Enter lead to the quantity, its
// Enter to the discount; the discount's Enter goes to 货位号 when shelves are kept, else back to the
// code, and 货位号's Enter to the code.
TEST_F(BookInFormTest, EnterAfterTheDiscountMovesOn) {
    auto type = [](const QString& keys) { QTest::keyClicks(QApplication::focusWidget(), keys); };
    auto enter = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };
    for (const char* shelves : {"0", "1"}) {
        SCOPED_TRACE(shelves);
        core::G().LIB_POSITION = QLatin1String(shelves);
        auto f = open("I");
        f->show();
        QApplication::setActiveWindow(f.get());
        choosePartner(*f, 7);
        f->CT_ISBN->setFocus();
        type("9787000000001");
        enter();
        ASSERT_EQ(f->TQ_BookInInfo.recordCount(), 1);
        EXPECT_TRUE(f->Grid->hasFocus());
        EXPECT_EQ(f->CurrentField(), "book_num");
        type("3");
        enter();
        EXPECT_EQ(f->TQ_BookInInfo.asInteger("book_num"), 3);
        EXPECT_EQ(f->CurrentField(), "discount");
        enter();
        if (QLatin1String(shelves) == u"1") {
            EXPECT_TRUE(f->Grid->hasFocus());
            EXPECT_EQ(f->CurrentField(), "lib_position");
            enter();
        }
        EXPECT_TRUE(f->CT_ISBN->hasFocus()) << "back to the code for the next book";
        prompts->answer(ui::Answer::Yes); // 确认退出吗？
        f->close();
    }
}

// After a save the stock figure shows the current line's stock as the save left it.
TEST_F(BookInFormTest, StockFigureFollowsTheSave) {
    core::SetConfigValue("PRNINSHOWMESG", "1");
    core::G().PRN_ORDERTYPE = 1; // the print question keeps the saved order shown
    auto f = open("I");
    choosePartner(*f, 7);
    enterCode(*f, "9787000000001");
    ASSERT_TRUE(setCell(*f, "book_num", 4));
    EXPECT_TRUE(f->ST_LIB->text().startsWith("0")) << f->ST_LIB->text().toStdString();
    prompts->answer(ui::Answer::Yes); // 确认保存吗？
    prompts->answer(ui::Answer::Ok);  // 成功保存记录
    prompts->answer(ui::Answer::Yes); // 打印单据吗？
    QString figure;                   // as the print window opens over the saved order
    ASSERT_TRUE(test::DriveModal<printing::TFM_PrintOrder>([&] { f->SaveBtnClick(); },
                                                           [&](printing::TFM_PrintOrder& prn) {
                                                               figure = f->ST_LIB->text();
                                                               prn.Btn_quitClick();
                                                           }));
    ASSERT_EQ(stock(101, 1), 4);
    EXPECT_TRUE(figure.startsWith("4")) << figure.toStdString();
}

} // namespace

// One Alt key, one button: Alt+S saves the order (with a second 保存 button also taking Alt+S,
// the key only moved the focus between the two). Enter on a focused button presses it.
TEST_F(BookInFormTest, AltSSavesAndEnterPressesTheFocusedButton) {
    auto f = open("I");
    f->show();
    QApplication::setActiveWindow(f.get());
    int altS = 0;
    for (QAbstractButton* b : f->findChildren<QAbstractButton*>())
        if (QKeySequence::mnemonic(b->text()) == QKeySequence(Qt::ALT | Qt::Key_S))
            ++altS;
    EXPECT_EQ(altS, 1);

    const QString before = lastOrder("I");
    choosePartner(*f, 7);
    enterCode(*f, QStringLiteral("9787000000001"));
    ASSERT_TRUE(setCell(*f, "book_num", 2));
    f->CT_ISBN->setFocus();
    prompts->answer(ui::Answer::Yes); // 确认保存吗？
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    // A mnemonic clicks the way a mouse does, shortly after the key: waits for the saved order
    // (the bound only ends the wait for a key that saved nothing).
    for (QDeadlineTimer bound(60000); lastOrder("I") == before && !bound.hasExpired();)
        QTest::qWait(50);
    ASSERT_NE(lastOrder("I"), before) << "Alt+S saved";
    const QString first = lastOrder("I");

    choosePartner(*f, 7);
    enterCode(*f, QStringLiteral("9787000000001"));
    ASSERT_TRUE(setCell(*f, "book_num", 1));
    f->SaveBtn2->setFocus();
    ASSERT_TRUE(f->SaveBtn2->hasFocus());
    prompts->answer(ui::Answer::Yes); // 确认保存吗？
    QTest::keyClick(f->SaveBtn2, Qt::Key_Return);
    EXPECT_NE(lastOrder("I"), first) << "Enter on the focused 保存 saved";
}
