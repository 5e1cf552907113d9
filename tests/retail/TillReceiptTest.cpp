// A saved sale's receipt as the till prints it: through the print window into a PDF file when no
// receipt printer is set up, and byte for byte to a serial receipt printer on a pseudo-terminal.
#include "TillFixture.h"
#include "core/PosDevice.h"
#include "core/Settings.h"
#include "printing/FM_PrintOrder.h"
#include "printing/PdfText.h"
#include "support/ClockBounds.h"
#include "support/PseudoTerminal.h"

#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringEncoder>

using namespace retail;

namespace {

QByteArray Gbk(const QString& text) {
    QStringEncoder e("GBK");
    return e.encode(text);
}

class TillReceiptTest : public TillFixture {
protected:
    void SetUp() override {
        TillFixture::SetUp();
        core::G().Gs_OperatorId = QStringLiteral("07");
        addBook(1, QStringLiteral("9787000000001"), 25.5);
        addBook(2, QStringLiteral("9787000000002"), 10);
        // The own company of the store heads the receipt.
        ASSERT_EQ(WQdb().execSql("update wq_client set name='新华书店',address='人民路12号',phone='12345678' "
                                 "where store_no=:s and ctype='U'",
                                 {{"s", store_}}),
                  1);
        db::Dataset& corp = core::WQdata->TQ_Corp;
        corp.close();
        corp.setSql(QStringLiteral("select * from wq_client where store_no=:store_no and ctype='U'"));
        corp.setParam(QStringLiteral("store_no"), store_);
        corp.open();
        core::SetConfigValue(QStringLiteral("PRNSALEAUTO"), QStringLiteral("1"));
    }

    // Two copies of book 1 and one of book 2, paid with 100, saved (and so printed at once).
    QString sell(TBookSaleForm& f) {
        scan(f, QStringLiteral("9787000000001"));
        setCell(f, QStringLiteral("book_num"), 2);
        scan(f, QStringLiteral("9787000000002"));
        scan(f, QString());
        f.Et_Cash->setText(QStringLiteral("100"));
        f.Et_CashKeyPress();
        prompts->answer(ui::Answer::Yes); // 确认保存吗？
        f.SaveBtnClick();
        return WQdb()
            .scalar("select max(order_no) from wq_sell where store_no=:s", {{"s", store_}})
            .toString()
            .trimmed();
    }
};

} // namespace

TEST_F(TillReceiptTest, WithoutAReceiptPrinterTheSaleGoesThroughThePrintWindow) {
    const QString pdf = tempPath(QStringLiteral("sale.pdf"));
    auto previous = printing::TFM_PrintOrder::SetPrinterChooser([pdf](QWidget*) {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdf);
        return p;
    });
    QString no;
    {
        auto f = open();
        no = sell(*f);
        EXPECT_EQ(f->TQ_BookSInfo.recordCount(), 0) << "a new sale has started";
    }
    printing::TFM_PrintOrder::SetPrinterChooser(previous);
    ASSERT_FALSE(no.isEmpty());
    ASSERT_TRUE(QFile::exists(pdf));
    // The PDF text is read back compatibility-normalised: a full-width colon reads ":".
    // Runs of blanks are read as one.
    const QString text = test::PdfPages(pdf).join(u'\n').replace(QRegularExpression(QStringLiteral("[ \t]+")),
                                                                 QStringLiteral(" "));
    for (const QString& expected :
         {QStringLiteral("零售单号:") + no, QStringLiteral("品种数:2 总册数:3"),
          QStringLiteral("总码洋:61.00 总实洋:61.00"), QStringLiteral("应收:61.00 折让:0.00"),
          QStringLiteral("付款:100 找 赎:39.00"), QStringLiteral("书1 2 25.50 51.00"),
          QStringLiteral("书2 1 10.00 10.00")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("确认保存吗？")});
}

namespace {

// A serial receipt printer with the cash drawer hanging on it, on a pseudo-terminal.
class SerialTillReceiptTest : public TillReceiptTest {
protected:
    void SetUp() override {
        TillReceiptTest::SetUp();
        ASSERT_TRUE(printer_.isOpen());
        core::RegValue("POS_DEVICE_COM1", printer_.slavePath(), "1");
        core::RegValue("POS_COMPRINTER", "1", "1");
        core::RegValue("POS_PRNPORT", "COM1", "1");
        core::RegValue("POS_MONEYBOX", "1", "1");
    }
    QByteArray received() { return printer_.received(); }
    test::PseudoTerminal printer_;
};

} // namespace

// Each line goes out when the next book comes in; the save sends the last line, the drawer pulse
// and one closing write (summary, centred tail, the next receipt's head, the cut).
TEST_F(SerialTillReceiptTest, LinesPulseAndClosingByteForByte) {
    auto f = open();
    const QDateTime before = QDateTime::currentDateTime();
    const QString no = sell(*f);
    ASSERT_FALSE(no.isEmpty());
    const QByteArray got = received();
    const QDateTime after = QDateTime::currentDateTime();

    const QString fs = QStringLiteral("\x1c");
    const QString crlf = QStringLiteral("\r\n");
    QByteArray expected = Gbk(QStringLiteral("\r") + fs + QStringLiteral("&书") + fs + QStringLiteral(".1") +
                              crlf + fs + QStringLiteral(".9787000000001   25.5    2      51") + crlf);
    expected += Gbk(QStringLiteral("\r") + fs + QStringLiteral("&书") + fs + QStringLiteral(".2") + crlf +
                    fs + QStringLiteral(".9787000000002   10      1      10") + crlf);
    expected += QByteArray::fromHex("1b700096fa");
    // The printing time is the one thing the test cannot know in advance.
    const auto stamp = QRegularExpression(QStringLiteral("\\d{4}-\\d\\d-\\d\\d  \\d\\d:\\d\\d:\\d\\d"))
                           .match(QString::fromLatin1(got));
    ASSERT_TRUE(stamp.hasMatch()) << got.toHex(' ').toStdString();
    const QDateTime printed = QDateTime::fromString(stamp.captured(), QStringLiteral("yyyy-MM-dd  hh:mm:ss"));
    EXPECT_TRUE(test::TakenBetween(printed, before, after, test::ClockPrecision::Second))
        << stamp.captured().toStdString();
    expected +=
        Gbk(QString(40, u'-') + crlf + QStringLiteral("总数:　3　品种:　2") + crlf +
            QStringLiteral("应收:　61.00　折扣:　0.00") + crlf + QStringLiteral("付款:　100　找赎:　39.00") +
            crlf + crlf + QStringLiteral("单号:　") + no + crlf + stamp.captured() + crlf + crlf);
    expected += Gbk(fs + QStringLiteral("&") + QString(9, QChar(0x3000)) + QStringLiteral("欢迎惠顾") + fs +
                    QStringLiteral(".!") + crlf + crlf);
    expected +=
        Gbk(QString(18, u' ') + QStringLiteral("新华书店") + crlf + QStringLiteral("人民路12号　12345678") +
            crlf + QStringLiteral("收银员:　07") + crlf + QString(40, u'-') + crlf +
            QStringLiteral("　　名称　　单价　　数量　　金额") + QStringLiteral("\x1bi"));
    EXPECT_EQ(got.toHex(' '), expected.toHex(' '));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("确认保存吗？")});

    // The drawer and cutter buttons.
    f->Btn_OpenBoxClick();
    EXPECT_EQ(received().toHex(' '), QByteArray::fromHex("1b700096fa").toHex(' '));
    f->Btn_CutPClick();
    EXPECT_EQ(received(), QByteArray("\r\n\x1bi\r\n"));
}

// A printer that cannot be opened is told once and skipped for the rest of the sale, which is
// saved all the same; the next sale tries the printer again.
TEST_F(SerialTillReceiptTest, DeadPrinterIsToldOnceAndSkippedUntilTheNextSale) {
    core::RegValue("POS_DEVICE_COM1", tempPath(QStringLiteral("no-dir/ttyS0")), "1");
    auto f = open();
    scan(*f, QStringLiteral("9787000000001"));
    scan(*f, QStringLiteral("9787000000002"));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("打开端口错误!")});
    // The printer comes back within the sale: the sale's receipt still skips it.
    core::RegValue("POS_DEVICE_COM1", printer_.slavePath(), "1");
    prompts->answer(ui::Answer::Yes);
    f->SaveBtnClick();
    const QString no = WQdb()
                           .scalar("select max(order_no) from wq_sell where store_no=:s", {{"s", store_}})
                           .toString()
                           .trimmed();
    ASSERT_FALSE(no.isEmpty());
    EXPECT_EQ(WQdb().scalar("select money_s from wq_sell where order_no=:o", {{"o", no}}).toDouble(), 35.5);
    EXPECT_TRUE(received().isEmpty());
    EXPECT_EQ(prompts->texts().count(QStringLiteral("打开端口错误!")), 1);

    scan(*f, QStringLiteral("9787000000001"));
    scan(*f, QStringLiteral("9787000000002"));
    EXPECT_TRUE(received().startsWith(Gbk(QStringLiteral("\r\x1c&书\x1c.1\r\n"))))
        << "the next sale prints again";
}

// With 小票打印预收款余额 ticked, the serial receipt of a member's sale carries her points and the
// prepaid balance left, as the other channels do.
TEST_F(SerialTillReceiptTest, AMembersPrepaidBalanceIsPrinted) {
    core::G().SALEUSEPREMONEY = QStringLiteral("1");
    core::SetConfigValue(QStringLiteral("PRNMEMPREMONEY"), QStringLiteral("1"));
    core::SetConfigValue(QStringLiteral("SALEPREMONEYTYPE"), QStringLiteral("0"));
    core::SetConfigValue(QStringLiteral("SALEPREMONEYCCLASS"), QStringLiteral("免扣"));
    addMember(30, QStringLiteral("M001"), 1);
    WQdb().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,member_no) "
                   "values(900,30,1,'M',:s,100,'M001')",
                   {{"s", store_}});
    auto f = open();
    f->Et_MemberNo->setText(QStringLiteral("M001"));
    f->Et_MemberNoKeyPress();
    ASSERT_FALSE(sell(*f).isEmpty()); // 61.00
    const QByteArray got = received();
    EXPECT_TRUE(got.contains(Gbk(QStringLiteral("会员编号:　M001　积分:　61.00\r\n预收款余额:　39.00\r\n"))))
        << got.toHex(' ').toStdString();
}

// Shared members: the receipt's balance after the sale is the shared balance less what this sale
// took from it, not this store's own part of the bookings.
TEST_F(SerialTillReceiptTest, TheSharedBalanceAfterTheSaleIsPrinted) {
    SharedMembers shared(tempPath(QStringLiteral("server.fdb")));
    core::SetConfigValue(QStringLiteral("PRNMEMPREMONEY"), QStringLiteral("1"));
    core::SetConfigValue(QStringLiteral("SALEPREMONEYTYPE"), QStringLiteral("1"));
    shared.server.database().execSql(
        "insert into wq_client(store_no,id,ctype,member_no,name,ibdiscount,sub_money,in_date) "
        "values('80009',30,'M','M001','共享会员',1,0,'2099-01-01')");
    shared.server.database().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,"
                                     "member_no) values(1,30,1,'M','80009',30,'M001')");
    shared.server.database().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,"
                                     "member_no) values(2,30,1,'M','80002',20,'M001')");
    auto f = open();
    f->Et_MemberNo->setText(QStringLiteral("M001"));
    f->Et_MemberNoKeyPress();
    ASSERT_EQ(f->Lbl_PreMoney->text(), QStringLiteral("50.00"));
    ASSERT_FALSE(sell(*f).isEmpty()); // 61.00: 50.00 from the balance, 11.00 in cash
    const QByteArray got = received();
    EXPECT_TRUE(
        got.contains(Gbk(QStringLiteral("原余额:50.00 现余额:0.00\r\n本单扣除:50.00 本单补交:11.00\r\n"))))
        << got.toHex(' ').toStdString();
}
