/*
 * Saves a purchase order from its own window twice, once per print type, and reads the printed PDF
 * back as text. Each pass sets the print type in the shared run state, swaps in a printer chooser
 * that yields a PDF printer, enters a supplier and a book, then saves. Saving, its questions and
 * the modal print window all run inside that one save call, so the answers and the chooser must be
 * in place before it. Both passes share one database, so the print count carries over.
 */
#include "orders/OrderPrint.h"

#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "orders/BookInForm.h"
#include "orders/SellLinesModel.h"
#include "printing/FM_PrintOrder.h"
#include "printing/PdfText.h"
#include "support/DbFixture.h"
#include "support/ModalDriver.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>

class OrderPrintTest : public test::DbTest {};

// A saved stock-in printed from its window, the print window shown modally and its 直接打印
// pressed: the page shows the header lines and the lines, whether the window hands its lines over
// (自定义单) or the print window reads them itself (分类打印); the print counts on the header.
TEST_F(OrderPrintTest, PurchaseOrderPrintsItsHeaderLinesAndLinesToPdf) {
    const QString s = core::G().Gs_StoreNo;
    core::G().Gs_Operator = QStringLiteral("管理员");
    core::G().Gs_OperatorId = QStringLiteral("01");
    db::Connection& db = core::MainDb();
    // The prices agree with each other: 50 at the in_discount of 0.6 gives the in_price of 30.
    db.execSql(
        "insert into wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,publish,price,in_price,discount,"
        "in_discount,busi_class,self_class,pack,cover) values(:s,101,'9787000000001','','红楼梦','','人民',"
        "50,30,1,0.6,'图书','',10,0)",
        {{"s", s}});
    db.execSql("insert into wq_client(store_no,id,ctype,name,name_jp,ibdiscount,tot_money,sts) "
               "values(:s,7,'P','新华书店','',0.6,0,'0')",
               {{"s", s}});
    core::SetConfigValue("PRNINSHOWMESG", "1"); // I orders ask before printing

    struct Case {
        int printType;
        const char* queryB;
    };
    int printed = 0;
    for (const Case& c : {Case{1, "0"}, Case{2, "1"}}) {
        SCOPED_TRACE(c.printType);
        core::G().PRN_ORDERTYPE = c.printType;
        // A file per type, order1.pdf and order2.pdf, so the first pass's output cannot satisfy
        // the second's checks.
        const QString pdf = tempPath(QStringLiteral("order%1.pdf").arg(c.printType));
        auto previous = printing::TFM_PrintOrder::SetPrinterChooser([pdf](QWidget*) {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            return p;
        });
        orders::TBookInForm f(QStringLiteral("I"));
        f.CT_Client_ID->setText("7");
        // setText sends no key events, so the entry handlers are called directly.
        f.CT_Client_IDEnter();
        f.CT_ISBN->setText("9787000000001");
        f.CT_ISBNKeyPress();
        auto* m = f.LinesModel();
        // Row 0 exists only once the ISBN handler above has added the line.
        ASSERT_TRUE(m->setData(m->index(0, m->columnOfField("book_num")), 3));
        prompts->answer(ui::Answer::Yes); // 确认保存吗？
        prompts->answer(ui::Answer::Ok);  // 成功保存记录
        prompts->answer(ui::Answer::Yes); // 打印单据吗？
        QString queryB;
        const bool shown = test::DriveModal<printing::TFM_PrintOrder>([&] { f.SaveBtnClick(); },
                                                                      [&](printing::TFM_PrintOrder& prn) {
                                                                          // Copied out while the print window is open, for the
                                                                          // check after it closes.
                                                                          queryB = prn.Is_QueryB;
                                                                          prn.Btn_NewPrint->click();
                                                                      });
        // Restored ahead of the checks below, because a failing ASSERT leaves the test at once.
        printing::TFM_PrintOrder::SetPrinterChooser(previous);
        ASSERT_TRUE(shown);
        EXPECT_EQ(queryB, c.queryB);
        // QFileInfo gives size 0 for a missing file too, so this catches both no PDF and an empty
        // one.
        ASSERT_TRUE(QFileInfo(pdf).size() > 0);
        const QString text = test::PdfPages(pdf).join('\n');
        EXPECT_TRUE(text.contains("进货单")) << text.toStdString();
        EXPECT_TRUE(text.contains("单位名称:新华书店")) << text.toStdString();
        EXPECT_TRUE(text.contains("红楼梦")) << text.toStdString();
        ++printed;
        EXPECT_EQ(db.scalar("select sum(print_num) from wq_loading where ctype='I'").toInt(), printed);
        EXPECT_TRUE(f.TQ_BookInInfo.isEmpty()) << "printing resets to a new order";
    }
}
